/*
 * Draws centred 7-point dots with 9-point gaps and takes no mouse events, so presses reach
 * whatever lies beneath.
 */
#include "platform/kit/PageControl.h"

#include <QPainter>

PageControl::PageControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(qint64 count)
{
    pages = qMax<qint64>(0, count);
    // A count that shrinks pulls the current page back into range; with no pages the current page
    // is 0.
    current = qBound<qint64>(0, current, qMax<qint64>(0, pages - 1));
    update();
}

void PageControl::setCurrentPage(qint64 page)
{
    current = qBound<qint64>(0, page, qMax<qint64>(0, pages - 1));
    update();
}

void PageControl::setDotImages(const KitImage& normal, const KitImage& selected)
{
    normalDot = normal;
    currentDot = selected;
    update();
}

void PageControl::paintEvent(QPaintEvent*)
{
    if (pages <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double dot = 7;
    const double gap = 9;
    // For example, 3 pages need 3·7 + 2·9 = 39 points, so in a control 100 wide the first dot
    // starts at 30.5.
    const double total = pages * dot + (pages - 1) * gap;
    double x = (width() - total) / 2;
    const double y = (height() - dot) / 2;
    for (qint64 page = 0; page < pages; ++page) {
        const QRectF frame(x, y, dot, dot);
        const KitImage& image = page == current ? currentDot : normalDot;
        // An image for that state replaces the drawn dot; without one, a filled circle in the tint
        // is drawn.
        if (!image.isNull()) {
            image.draw(painter, frame);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(page == current ? currentColor : dotColor);
            painter.drawEllipse(frame);
        }
        x += dot + gap;
    }
}
