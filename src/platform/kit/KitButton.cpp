/*
 * Keeps title, title colour, background and image in two-slot arrays indexed by ControlState, and
 * paints from the slot of the drawn state (Highlighted while down), falling back to Normal where
 * the Highlighted slot is unset. Each setter calls update, so the next paint picks the change up.
 * Painting runs fill colour, background image, centred image, title shadow, then title.
 */
#include "platform/kit/KitButton.h"

#include <QPainter>

KitButton::KitButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

KitButton::KitButton(const QRect& frame, QWidget* parent)
    : KitButton(parent)
{
    setGeometry(frame);
}

void KitButton::setTitle(const QString& title, ControlState state)
{
    titles[state] = title;
    // Only the Normal title becomes QAbstractButton's text.
    if (state == Normal)
        setText(title);
    update();
}

QString KitButton::title(ControlState state) const
{
    // Only a null title falls back: an empty one set for Highlighted shows no title while pressed.
    return titles[state].isNull() && state != Normal ? titles[Normal] : titles[state];
}

void KitButton::setTitleColor(const QColor& color, ControlState state)
{
    colors[state] = color;
    update();
}

QColor KitButton::titleColor(ControlState state) const
{
    // colors starts white for Normal and invalid for Highlighted, so the pressed title stays white
    // until given its own colour.
    return colors[state].isValid() ? colors[state] : colors[Normal];
}

void KitButton::setTitleShadowColor(const QColor& color, const QPointF& offset)
{
    shadowColor = color;
    shadowOffset = offset;
    update();
}

void KitButton::setBackgroundImage(const KitImage& image, ControlState state)
{
    backgrounds[state] = image;
    update();
}

KitImage KitButton::backgroundImage(ControlState state) const
{
    return backgrounds[state].isNull() ? backgrounds[Normal] : backgrounds[state];
}

void KitButton::setImage(const KitImage& image, ControlState state)
{
    images[state] = image;
    update();
}

void KitButton::setBackgroundColor(const QColor& color)
{
    fill = color;
    update();
}

void KitButton::setTitleFont(const QFont& font)
{
    setFont(font);
    update();
}

QString KitButton::displayedTitle() const
{
    const QRect room = rect().marginsRemoved(titleInsets);
    // Insets wider than the button give a width of 0, not a negative one.
    return fontMetrics().elidedText(title(drawnState()), Qt::ElideRight, qMax(0, room.width()));
}

void KitButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ControlState state = drawnState();
    if (fill.isValid())
        painter.fillRect(rect(), fill);
    backgroundImage(state).draw(painter, rect());
    const KitImage image = images[state].isNull() ? images[Normal] : images[state];
    if (!image.isNull()) {
        // Each side is cut on its own: a 40x20 image in a 30x30 button draws into 30x20, squashed,
        // not scaled evenly.
        QRect target(QPoint(0, 0), image.size().boundedTo(size()));
        target.moveCenter(rect().center());
        image.draw(painter, target);
    }
    const QString text = displayedTitle();
    if (text.isEmpty())
        return;
    const QRect room = rect().marginsRemoved(titleInsets);
    Qt::Alignment align = Qt::AlignVCenter;
    align |= contentAlignment == AlignLeft ? Qt::AlignLeft
        : contentAlignment == AlignRight   ? Qt::AlignRight
                                           : Qt::AlignHCenter;
    painter.setFont(font());
    if (shadowColor.isValid()) {
        painter.setPen(shadowColor);
        // Drawn first with the same alignment, so the title covers it.
        painter.drawText(QRectF(room).translated(shadowOffset), align, text);
    }
    QColor color = titleColor(state);
    // Replaces whatever alpha the colour had.
    if (!isEnabled())
        color.setAlphaF(0.4);
    painter.setPen(color);
    painter.drawText(room, align, text);
}

QSize KitButton::sizeHint() const
{
    // Measures the Normal title whole, adding the side insets and 8 pixels; the height ignores the
    // insets.
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, title());
    return QSize(textSize.width() + titleInsets.left() + titleInsets.right() + 8,
        qMax(textSize.height(), backgroundImage().size().height()));
}
