#include "platform/kit/ScrollView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
// One wheel notch, as the wheel reports it.
constexpr double notch = 120;
// How far one notch scrolls a view that does not page: three lines of text.
constexpr double notchDistance = 48;
// Touchpad travel, in points, that turns a page.
constexpr double swipeDistance = 40;
constexpr int pageTurnMs = 200;
} // namespace

ScrollView::ScrollView(QWidget* parent)
    : QWidget(parent)
    , content(new QWidget(this))
    , handoff(new DragHandoff(content, this))
{
}

void ScrollView::setPagingEnabled(bool enabled)
{
    paging = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void ScrollView::setContentSize(const QSizeF& size)
{
    contentArea = size;
    content->resize(qMax(qCeil(size.width()), width()), qMax(qCeil(size.height()), height()));
    // The offset stays where the program or the last drag put it.
    applyOffset(offset);
}

QPointF ScrollView::clamped(const QPointF& point) const
{
    const double maxX = qMax(0.0, contentArea.width() - width());
    const double maxY = qMax(0.0, contentArea.height() - height());
    return QPointF(qBound(0.0, point.x(), maxX), qBound(0.0, point.y(), maxY));
}

void ScrollView::applyOffset(const QPointF& point)
{
    offset = point;
    content->move(-qRound(point.x()), -qRound(point.y()));
    if (delegatePtr)
        delegatePtr->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const QPointF& target, bool animated)
{
    if (settling)
        settling->stop();
    // An offset set by the program is taken as it is, even beyond the content's edges (a short
    // content can be shown at the bottom with a negative offset); only drags settle inside them.
    if (animated)
        animateOffset(target, 250);
    else
        applyOffset(target);
}

QVariantAnimation* ScrollView::animateOffset(const QPointF& end, int durationMs)
{
    if (settling)
        settling->stop();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(offset);
    animation->setEndValue(end);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        applyOffset(value.toPointF());
    });
    settling = animation;
    settlingTarget = end;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void ScrollView::settleAt(const QPointF& target, int durationMs)
{
    connect(animateOffset(target, durationMs), &QVariantAnimation::finished, this, [this, target]() {
        applyOffset(target);
        if (delegatePtr)
            delegatePtr->scrollViewDidEndDecelerating(this);
    });
}

void ScrollView::settle(quint64 releaseTime)
{
    QPointF target = clamped(offset);
    if (paging && width() > 0) {
        const double page = width();
        const double startPage = std::round(pressOffset.x() / page);
        const double travelled = offset.x() - pressOffset.x();
        const double elapsed = qMax<double>(1, double(releaseTime) - double(pressTime));
        const bool flick = std::abs(travelled) > 20 && std::abs(travelled) / elapsed > 0.5;
        double next = startPage;
        if (travelled > page / 5 || (flick && travelled > 0))
            next = startPage + 1;
        else if (travelled < -page / 5 || (flick && travelled < 0))
            next = startPage - 1;
        target = clamped(QPointF(next * page, offset.y()));
    }
    settleAt(target, pageTurnMs);
}

bool ScrollView::turnPages(int pages)
{
    if (!paging || width() <= 0 || pages == 0)
        return false;
    const double page = width();
    // Notches that come while a page is still turning count from the page it is turning to.
    const QPointF from = settling ? settlingTarget : offset;
    const QPointF target = clamped(QPointF((std::round(from.x() / page) + pages) * page, from.y()));
    if (target == from)
        return false;
    settleAt(target, pageTurnMs);
    return true;
}

// ---- Dragging ----

void ScrollView::beginDrag(const QPointF& globalPos, quint64 timestamp)
{
    if (settling)
        settling->stop();
    dragging = true;
    moved = false;
    pressPos = globalPos;
    pressOffset = offset;
    pressTime = timestamp;
}

void ScrollView::dragTo(const QPointF& globalPos)
{
    const QPointF delta = globalPos - pressPos;
    if (delta.manhattanLength() > 3)
        moved = true;
    QPointF next = pressOffset - delta;
    if (!scrollsHorizontally())
        next.setX(pressOffset.x());
    if (!scrollsVertically())
        next.setY(pressOffset.y());
    applyOffset(bounces ? next : clamped(next));
}

void ScrollView::mousePressEvent(QMouseEvent* event)
{
    if (!scrollEnabled || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    beginDrag(event->globalPosition(), event->timestamp());
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return QWidget::mouseMoveEvent(event);
    dragTo(event->globalPosition());
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging)
        return QWidget::mouseReleaseEvent(event);
    dragging = false;
    if (moved)
        settle(event->timestamp());
}

bool ScrollView::canScroll() const
{
    return scrollEnabled && isVisible() && (scrollsHorizontally() || scrollsVertically());
}

void ScrollView::beginHandedDrag(const QPointF& globalPos, quint64 timestamp)
{
    // The drag goes on from where the handover happened, so the content does not jump.
    beginDrag(globalPos, timestamp);
    moved = true;
}

void ScrollView::moveHandedDrag(const QPointF& globalPos)
{
    if (dragging)
        dragTo(globalPos);
}

void ScrollView::endHandedDrag(const QPointF& globalPos, quint64 timestamp)
{
    if (!dragging)
        return;
    dragTo(globalPos);
    dragging = false;
    settle(timestamp);
}

// ---- Wheel and keys ----

void ScrollView::wheelEvent(QWheelEvent* event)
{
    if (!scrollEnabled || dragging) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    if (paging) {
        // The pages lie side by side: a wheel turned down or right goes forward.
        const bool touchpad = !pixels.isNull();
        const QPoint delta = touchpad ? pixels : angle;
        const double travel = -(std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y());
        if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd
            || event->phase() == Qt::ScrollMomentum) {
            // A swipe turns one page however far it goes; its momentum turns nothing more.
            if (event->phase() != Qt::ScrollMomentum)
                swipeTurned = false;
            wheelTravel = 0;
            if (event->phase() != Qt::ScrollBegin || travel == 0) {
                event->accept();
                return;
            }
        }
        if (swipeTurned) {
            event->accept();
            return;
        }
        if (wheelTravel != 0 && (wheelTravel > 0) != (travel > 0))
            wheelTravel = 0;
        wheelTravel += travel;
        const double step = touchpad ? swipeDistance : notch;
        if (std::abs(wheelTravel) < step) {
            event->accept();
            return;
        }
        const int pages = wheelTravel > 0 ? 1 : -1;
        wheelTravel = 0;
        swipeTurned = touchpad && event->phase() == Qt::ScrollUpdate;
        if (turnPages(pages))
            event->accept();
        else
            event->ignore();
        return;
    }

    QPointF delta = pixels.isNull() ? QPointF(angle) * (notchDistance / notch) : QPointF(pixels);
    // A plain wheel over content that only scrolls sideways moves it sideways.
    if (delta.x() == 0 && scrollsHorizontally() && !scrollsVertically())
        delta = QPointF(delta.y(), 0);
    if (!scrollsHorizontally())
        delta.setX(0);
    if (!scrollsVertically())
        delta.setY(0);
    if (delta.isNull()) {
        event->ignore();
        return;
    }
    if (settling)
        settling->stop();
    const QPointF next = clamped(offset - delta);
    if (next == offset) {
        // At the edge already: a view around this one may scroll instead.
        event->ignore();
        return;
    }
    applyOffset(next);
    event->accept();
}

void ScrollView::keyPressEvent(QKeyEvent* event)
{
    if (paging && scrollEnabled && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        turnPages(event->key() == Qt::Key_Right ? 1 : -1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScrollView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A paging view that fills its window takes the keys when nothing else holds the focus.
    if (paging && !window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setContentSize(contentArea);
}
