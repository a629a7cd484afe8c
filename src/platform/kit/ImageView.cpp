/*
 * Paints one image across the widget's whole rectangle. The widget takes the image's size when it
 * is built, a new image schedules a repaint, and a null image paints nothing.
 */
#include "platform/kit/ImageView.h"

#include <QPainter>

ImageView::ImageView(const KitImage& image, QWidget* parent)
    : QWidget(parent)
    , shown(image)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A null image leaves the widget's size as it is.
    if (!image.isNull())
        resize(image.size());
}

void ImageView::setImage(const KitImage& image)
{
    shown = image;
    update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (shown.isNull())
        return;
    QPainter painter(this);
    shown.draw(painter, QRectF(rect()));
}
