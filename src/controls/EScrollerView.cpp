#include "controls/EScrollerView.h"

#include "net/ImageLoader.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/PageControl.h"
#include "platform/kit/ViewTag.h"
#include "util/Fonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace {
// Farther than this between press and release is a drag, not a tap.
constexpr double tapSlop = 8;
} // namespace

EScrollerView::EScrollerView(QWidget* parent)
    : QWidget(parent)
{
}

EScrollerView::~EScrollerView() = default;

void EScrollerView::loadImageArray(const QStringList& images, const std::optional<QStringList>& titles)
{
    // A second load replaces the pages, the bar and the timer of the first.
    pageViews.clear();
    picturePages.clear();
    delete timer;
    delete scrollView;
    delete bottomBar;

    const qint64 n = images.size();
    const double w = width();
    const double h = height();

    // 1.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    titleArray = titles;
    imageArray = images;
    _timeNum = 1;
    viewSize = QRectF(geometry());

    // 2.
    scrollView = new ScrollView(this);
    scrollView->setGeometry(QRectF(0, 0, w, h).toRect());
    scrollView->setPagingEnabled(true);
    scrollView->setContentSize(QSizeF(n * w, h));
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setScrollEnabled(true);
    scrollView->setDelegate(this);
    scrollView->installEventFilter(this);

    // 3.
    for (qint64 i = 0; i < n; ++i) {
        const QString& picture = images.at(i);
        auto* page = new ImageView(KitImage(), scrollView->contentView());
        page->setGeometry(QRectF(i * w, 0, w, h).toRect());
        ViewTag::setTag(page, i);
        // Taps are read off the scroll view, so that a drag begun on a page still scrolls.
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!isAddress(picture) && !picture.contains(QLatin1Char('/')) && !picture.contains(QLatin1Char(':')))
            page->setImage(KitImage::named(picture));
        page->show();
        pageViews.append(page);
    }
    showPicturesNear(0);
    scrollView->show();

    // 4.
    const double bw = width();
    const double bh = height();
    bottomBar = new QWidget(this);
    bottomBar->setGeometry(QRectF(0, bh - 33, bw, 33).toRect());
    bottomBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    const double pw = 10.0 * double(n) + 20;
    pageControl = new PageControl(bottomBar);
    pageControl->setGeometry(QRectF(w - pw, 6, pw, 20).toRect());
    pageControl->setNumberOfPages(n);
    pageControl->setCurrentPage(0);
    noteTitle = new QLabel(bottomBar);
    noteTitle->setGeometry(QRectF(5, 6, w - pw - 15, 20).toRect());
    if (titles && !titles->isEmpty())
        noteTitle->setText(titles->first());
    noteTitle->setFont(Fonts::systemFontOfSize(13));
    bottomBar->show();

    // 5.
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &EScrollerView::handleTimer);
    timer->start();
}

void EScrollerView::handleTimer()
{
    if (!scrollView)
        return;
    if (_timeNum % 5 == 0) {
        qint64 page = pageControl->currentPage() + 1;
        if (page == pageControl->numberOfPages())
            page = 0;
        scrollView->setContentOffset(QPointF(double(page) * viewSize.width(), 0));
    }
    ++_timeNum;
}

void EScrollerView::updatePageNumberForScrollView(ScrollView* view)
{
    if (!pageControl || view->width() <= 0)
        return;
    const float page = std::floor(float(view->contentOffset().x()) / float(view->width()));
    pageControl->setCurrentPage(qint64(page));
    showPicturesNear(qint64(page));
}

bool EScrollerView::isAddress(const QString& picture)
{
    return picture.startsWith(QLatin1String("http://"));
}

void EScrollerView::showPicturesNear(qint64 page)
{
    const qint64 n = pageViews.size();
    if (n == 0)
        return;
    // The page and its neighbours either way; the last page's next is the first, as the timer
    // goes round.
    QList<qint64> near;
    for (const qint64 offset : { qint64(0), qint64(1), qint64(-1) }) {
        const qint64 index = ((page + offset) % n + n) % n;
        if (isAddress(imageArray.at(index)) && !near.contains(index))
            near.append(index);
    }
    for (const qint64 index : std::as_const(picturePages)) {
        if (near.contains(index))
            continue;
        // Its picture, when not yet come, is not fetched for it, nor shown.
        ImageLoader::shared().cancel(pageViews.at(index));
        pageViews.at(index)->setImage(KitImage());
    }
    for (const qint64 index : std::as_const(near)) {
        if (!picturePages.contains(index))
            ImageLoader::shared().setImage(pageViews.at(index), imageArray.at(index), KitImage());
    }
    picturePages = near;
}

void EScrollerView::scrollViewDidScroll(ScrollView* view)
{
    updatePageNumberForScrollView(view);
}

void EScrollerView::imagePressed(qint64 tag)
{
    if (delegate)
        delegate->EScrollerViewDidClicked(quint64(tag));
}

QList<ImageView*> EScrollerView::pages() const
{
    QList<ImageView*> views;
    if (!scrollView)
        return views;
    for (QObject* child : scrollView->contentView()->children()) {
        if (auto* page = qobject_cast<ImageView*>(child))
            views.append(page);
    }
    return views;
}

bool EScrollerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != scrollView)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressing = mouse->button() == Qt::LeftButton;
        pressAt = mouse->position();
        pressGlobal = mouse->globalPosition();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressing || mouse->button() != Qt::LeftButton)
            break;
        pressing = false;
        // A tap is a press and its own release, both on the pages: a release that closes another
        // press (one the carousel never saw, its own being lost) is none.
        if (mouse->points().isEmpty() || mouse->points().first().globalPressPosition() != pressGlobal)
            break;
        if ((mouse->position() - pressAt).manhattanLength() > tapSlop)
            break;
        const QPoint inContent = scrollView->contentView()->mapFrom(scrollView, mouse->position().toPoint());
        for (ImageView* page : pages()) {
            if (page->geometry().contains(inContent)) {
                imagePressed(ViewTag::tag(page));
                break;
            }
        }
        break;
    }
    case QEvent::Hide:
        // Pages that went out of sight while pressed (another screen over them) take no tap from
        // that press.
        pressing = false;
        break;
    default:
        break;
    }
    return false;
}
