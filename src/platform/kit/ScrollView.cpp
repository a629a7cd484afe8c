#include "platform/kit/ScrollView.h"

#include <QMouseEvent>
#include <QVariantAnimation>

ScrollView::ScrollView(QWidget* parent)
    : QWidget(parent)
    , content(new QWidget(this))
{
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
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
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
    connect(animateOffset(target, 200), &QVariantAnimation::finished, this, [this, target]() {
        applyOffset(target);
        if (delegatePtr)
            delegatePtr->scrollViewDidEndDecelerating(this);
    });
}

void ScrollView::mousePressEvent(QMouseEvent* event)
{
    if (!scrollEnabled || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (settling)
        settling->stop();
    dragging = true;
    moved = false;
    pressPos = event->globalPosition();
    pressOffset = offset;
    pressTime = event->timestamp();
    event->accept();
}

void ScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return QWidget::mouseMoveEvent(event);
    const QPointF delta = event->globalPosition() - pressPos;
    if (delta.manhattanLength() > 3)
        moved = true;
    QPointF next = pressOffset - delta;
    if (contentArea.width() <= width())
        next.setX(pressOffset.x());
    if (contentArea.height() <= height())
        next.setY(pressOffset.y());
    applyOffset(bounces ? next : clamped(next));
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging)
        return QWidget::mouseReleaseEvent(event);
    dragging = false;
    if (moved)
        settle(event->timestamp());
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setContentSize(contentArea);
}
