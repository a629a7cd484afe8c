/*
 * Runs a paging picture carousel on a ScrollView. The full constructor lays the pictures side by
 * side, adds a dot indicator outside the moving content and starts a one-second timer. handleTimer
 * advances one fixed step on every fifth tick. A press sets canCheckScroll false, which stops both
 * advancing and page tracking until release. setImageUrls matches the page views to an address
 * list and counts the loads in netTaskNum, so the delegate hears finishLoadImage when the count
 * falls back to zero.
 */
#include "controls/MImageBrowser.h"

#include "net/ImageLoader.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/PageControl.h"
#include "platform/kit/Reachability.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
constexpr double step = 320; // the advance's fixed step, whatever the browser's width
}

MImageBrowser::MImageBrowser(const QRect& frame, QWidget* parent)
    : ScrollView(parent)
{
    setGeometry(frame);
    initDefault();
}

MImageBrowser::MImageBrowser(const QRect& frame, const QList<KitImage>& images, const KitImage& pageIndicatorImage,
    const KitImage& currentPageIndicatorImage, QWidget* parent)
    : ScrollView(parent)
{
    setGeometry(frame);
    // 1.
    initDefault();
    // 2.
    const double w = frame.width();
    const double h = frame.height();
    for (qsizetype i = 0; i < images.size(); ++i) {
        auto* view = new ImageView(images.at(i), contentView());
        view->setGeometry(QRectF(double(i) * w, 0, w, h).toRect());
    }
    setContentSize(QSizeF(double(images.size()) * w, h));
    // 3.
    timeNum = 1;
    canCheckScroll = true;
    setDelegate(this);
    // 4.
    pc = new PageControl(this);
    pc->setGeometry(QRectF(10, h - 40, w - 20, 20).toRect());
    pc->setEnabled(false);
    pc->setNumberOfPages(images.size());
    pc->setCurrentPage(0);
    pc->setDotImages(pageIndicatorImage, currentPageIndicatorImage);
    // 5.
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &MImageBrowser::handleTimer);
    timer->start();
}

MImageBrowser::~MImageBrowser() = default;

void MImageBrowser::initDefault()
{
    setScrollEnabled(true);
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
}

void MImageBrowser::handleTimer()
{
    if (!canCheckScroll)
        return;
    if (timeNum % 5 == 0 && pc) {
        // With four pages, page 3 is last and the offset goes back to 0; from page 1 it goes to 2
        // × 320 = 640. With no pages the limit is -1, so any page counts as last.
        const bool last = pc->currentPage() >= pc->numberOfPages() - 1;
        setContentOffset(QPointF(last ? 0 : double(pc->currentPage() + 1) * step, 0), true);
    }
    ++timeNum;
}

void MImageBrowser::scrollViewDidScroll(ScrollView*)
{
    layoutIndicator();
    // A move has come to rest on a page: the program's animated scroll ends here.
    if (canCheckScroll && pc && width() > 0) {
        const double page = contentOffset().x() / width();
        // Only a whole page moves the indicator: on a 320-wide view, offset 480 gives 1.5 and is
        // skipped, while 640 gives page 2.
        if (page == std::floor(page))
            pc->setCurrentPage(qint64(page));
    }
}

void MImageBrowser::scrollViewDidEndDecelerating(ScrollView*)
{
    if (canCheckScroll && pc && width() > 0)
        pc->setCurrentPage(qint64(std::floor(contentOffset().x() / width())));
}

void MImageBrowser::mousePressEvent(QMouseEvent* event)
{
    canCheckScroll = false;
    ScrollView::mousePressEvent(event);
}

void MImageBrowser::mouseReleaseEvent(QMouseEvent* event)
{
    canCheckScroll = true;
    // Resetting the count puts the next automatic advance five ticks after the release.
    timeNum = 1;
    ScrollView::mouseReleaseEvent(event);
}

void MImageBrowser::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    layoutIndicator();
}

void MImageBrowser::layoutIndicator()
{
    // The indicator lives outside the moving content, so it stays put while the pictures move.
    if (pc)
        pc->move(10, pc->y());
}

void MImageBrowser::setImageUrls(const QStringList& urls)
{
    netTaskNum = 0;
    bool loading = false;
    // Without a delegate, or when checkNetState refuses, the page views are still matched to the
    // list but get no new pictures.
    if (imgBrowserDelegate && imgBrowserDelegate->checkNetState()) {
        loading = true;
        imgBrowserDelegate->startLoadImage();
    }
    const double w = width();
    const double h = height();
    QList<ImageView*> views;
    for (QObject* child : contentView()->children()) {
        if (auto* view = qobject_cast<ImageView*>(child))
            views.append(view);
    }
    const qsizetype n = urls.size();
    const qsizetype m = views.size();
    auto assign = [&](ImageView* view, const QString& url) {
        if (loading)
            loadInto(view, url);
    };
    if (m < n) {
        for (qsizetype i = 0; i < m; ++i)
            assign(views.at(i), urls.at(i));
        for (qsizetype k = m; k < n; ++k) {
            auto* view = new ImageView(KitImage(), contentView());
            view->setGeometry(QRectF(double(k) * w, 0, w, h).toRect());
            view->show();
            assign(view, urls.at(k));
        }
        if (pc)
            pc->raise();
    } else {
        for (qsizetype i = 0; i < n; ++i)
            assign(views.at(i), urls.at(i));
        // Deleting from the end down to n keeps the first n views, which were just given their
        // addresses.
        for (qsizetype i = m - 1; i >= n; --i)
            delete views.at(i);
    }
    timeNum = 1;
    if (pc) {
        pc->setNumberOfPages(n);
        pc->setCurrentPage(0);
    }
    setContentSize(QSizeF(double(n) * w, h));
    setContentOffset(QPointF(0, 0));
}

void MImageBrowser::loadInto(ImageView* view, const QString& url)
{
    // With no reachable connection the load is neither started nor counted.
    if (Reachability::reachabilityForInternetConnection().currentReachabilityStatus() == 0)
        return;
    ++netTaskNum;
    QPointer<ImageView> target(view);
    // The count drops in the callback before the view is checked, so a load whose view is gone or
    // whose image is null still counts as finished.
    ImageLoader::shared().loadImage(url, ImageLoader::drawnSize(view), this, [this, target](const QImage& image) {
        checkFinishLoadImg();
        if (target && !image.isNull())
            target->setImage(KitImage(QPixmap::fromImage(image)));
    });
}

void MImageBrowser::checkFinishLoadImg()
{
    --netTaskNum;
    if (netTaskNum == 0 && imgBrowserDelegate)
        imgBrowserDelegate->finishLoadImage();
}
