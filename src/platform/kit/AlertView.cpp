/*
 * Builds the alert's box of labels and KitButtons once, in the constructor, and lays it out
 * centred in a dimmed overlay that covers the window, again on every resize. Shown alerts are
 * tracked in a file-wide list of guarded pointers. show parents the alert to the key window,
 * registers it, tells the delegate and engages the KeyGuard. A button click calls the delegate and
 * then dismissWithClickedButtonIndex, which releases the keys, unregisters the alert and schedules
 * its deletion.
 */
#include "platform/kit/AlertView.h"

#include "platform/kit/KeyGuard.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "util/Fonts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
// Held as QPointer, so an alert deleted without being dismissed reads as null, and visibleAlerts
// skips it.
QList<QPointer<AlertView>>& shownAlerts()
{
    static QList<QPointer<AlertView>> list;
    return list;
}

constexpr int boxWidth = 270;
constexpr int buttonHeight = 44;
} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
    const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : titleText(title)
    , messageText(message)
    , delegatePtr(delegate)
{
    // Only a delegate that is also a QObject can be watched. A plain delegate is kept as a raw
    // pointer and delegate() always returns it.
    if (auto* object = dynamic_cast<QObject*>(delegate)) {
        delegateGuard = object;
        delegateIsObject = true;
    }
    // A null cancel title means no cancel button, while an empty but non-null one still makes
    // button 0. Null other titles are skipped, so the indices close up.
    if (!cancelButtonTitle.isNull()) {
        hasCancel = true;
        buttonTitles.append(cancelButtonTitle);
    }
    for (const QString& other : otherButtonTitles)
        if (!other.isNull())
            buttonTitles.append(other);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // Created before build; show configures and engages it.
    keys = new KeyGuard(this);
    build();
}

AlertView::~AlertView()
{
    shownAlerts().removeAll(this);
}

AlertViewDelegate* AlertView::delegate() const
{
    if (delegateIsObject && !delegateGuard)
        return nullptr;
    return delegatePtr;
}

QString AlertView::buttonTitleAtIndex(qint64 index) const
{
    return index >= 0 && index < buttonTitles.size() ? buttonTitles.at(index) : QString();
}

QList<QLabel*> AlertView::labels() const
{
    return box->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

KitButton* AlertView::buttonAtIndex(qint64 index) const
{
    return index >= 0 && index < buttons.size() ? buttons.at(index) : nullptr;
}

void AlertView::build()
{
    box = new QWidget(this);
    box->setObjectName(QStringLiteral("alertBox"));
    const QFont titleFont = Fonts::boldSystemFontOfSize(17);
    const QFont textFont = Fonts::systemFontOfSize(14);
    if (!titleText.isEmpty()) {
        titleLabel = new QLabel(titleText, box);
        titleLabel->setFont(titleFont);
        titleLabel->setAlignment(Qt::AlignCenter);
        titleLabel->setWordWrap(true);
    }
    if (!messageText.isEmpty()) {
        messageLabel = new QLabel(messageText, box);
        messageLabel->setFont(textFont);
        messageLabel->setAlignment(Qt::AlignCenter);
        messageLabel->setWordWrap(true);
    }
    const QFont buttonFont = Fonts::systemFontOfSize(17);
    for (qint64 index = 0; index < buttonTitles.size(); ++index) {
        auto* button = new KitButton(box);
        button->setTitle(buttonTitles.at(index));
        button->setTitleColor(QColor(0x00, 0x7A, 0xFF));
        button->setTitleColor(QColor(0x00, 0x4A, 0x9F), KitButton::Highlighted);
        QFont font = buttonFont;
        // Only the cancel button's title is bold.
        font.setBold(index == 0 && hasCancel);
        button->setTitleFont(font);
        // index is captured by value, so each button reports its own. The delegate hears the click
        // before dismissal begins.
        connect(button, &QAbstractButton::clicked, this, [this, index]() {
            if (AlertViewDelegate* target = delegate())
                target->clickedButtonAtIndex(this, index);
            dismissWithClickedButtonIndex(index, true);
        });
        buttons.append(button);
    }
}

void AlertView::layoutBox()
{
    // 20 px of padding above and below the text and 16 at the sides. With a 30-px title and a
    // 40-px message, y goes 20 → 56 → 96, then 116 before the buttons.
    int y = 20;
    const int inner = boxWidth - 32;
    if (titleLabel) {
        const int h = titleLabel->heightForWidth(inner);
        titleLabel->setGeometry(16, y, inner, h);
        y += h + 6;
    }
    if (messageLabel) {
        const int h = messageLabel->heightForWidth(inner);
        messageLabel->setGeometry(16, y, inner, h);
        y += h;
    }
    y += 20;
    // Exactly two buttons share one row. The second button gets whatever is left, so the widths
    // always add up to boxWidth (135 + 135 here).
    if (buttons.size() == 2) {
        buttons[0]->setGeometry(0, y, boxWidth / 2, buttonHeight);
        buttons[1]->setGeometry(boxWidth / 2, y, boxWidth - boxWidth / 2, buttonHeight);
        y += buttonHeight;
    } else {
        for (KitButton* button : buttons) {
            button->setGeometry(0, y, boxWidth, buttonHeight);
            y += buttonHeight;
        }
    }
    box->resize(boxWidth, y);
    // Centred in the overlay; the offsets go negative when the overlay is smaller than the box.
    box->move((width() - boxWidth) / 2, (height() - y) / 2);
}

void AlertView::show()
{
    // A dismissed alert cannot be shown again, and a second show while it is already shown does
    // nothing.
    if (presented || dismissed)
        return;
    KitWindow* window = KitWindow::keyWindow();
    if (window) {
        setParent(window);
        setGeometry(window->rect());
    } else {
        // With no key window the alert stays parentless and opens as a top-level window of its
        // own, 320 x 568.
        resize(320, 568);
    }
    presented = true;
    shownAlerts().append(this);
    // The alert is already registered here, so visibleAlerts lists it inside this callback.
    if (AlertViewDelegate* target = delegate())
        target->willPresentAlertView(this);
    layoutBox();
    QWidget::show();
    raise();
    // Enter presses button 0 and Escape the last. With no buttons both indices are -1, and
    // buttonAtIndex gives null.
    keys->setEnterButton(buttonAtIndex(defaultButtonIndex()));
    keys->setEscapeButton(buttonAtIndex(escapeButtonIndex()));
    keys->engage();
}

void AlertView::dismissWithClickedButtonIndex(qint64 buttonIndex, bool animated)
{
    Q_UNUSED(animated)
    if (dismissed)
        return;
    dismissed = true;
    if (AlertViewDelegate* target = delegate())
        target->willDismissWithButtonIndex(this, buttonIndex);
    // The keys go back before hiding and before didDismiss, so the delegate's callback runs with
    // the window's keys restored.
    keys->release();
    hide();
    presented = false;
    shownAlerts().removeAll(this);
    if (AlertViewDelegate* target = delegate())
        target->didDismissWithButtonIndex(this, buttonIndex);
    // deleteLater rather than delete, because this usually runs inside a child button's clicked
    // signal.
    deleteLater();
}

QList<AlertView*> AlertView::visibleAlerts()
{
    QList<AlertView*> list;
    for (const auto& alert : shownAlerts())
        if (alert)
            list.append(alert);
    return list;
}

void AlertView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims the whole window with black at 100/255. The box's rounded background is painted here,
    // not by the box widget.
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    const QRectF frame = box->geometry();
    QPainterPath path;
    path.addRoundedRect(frame, 8, 8);
    painter.fillPath(path, QColor(0xF4, 0xF4, 0xF4));
    painter.setPen(QColor(0xC8, 0xC8, 0xCC));
    for (qsizetype index = 0; index < buttons.size(); ++index) {
        // Button geometry is relative to the box, so it is shifted by the box's top-left. A
        // hairline is drawn along each button's top, offset half a pixel to fall on one pixel row.
        const QRectF button = QRectF(buttons[index]->geometry()).translated(frame.topLeft());
        painter.drawLine(QPointF(button.left(), button.top() + 0.5), QPointF(button.right(), button.top() + 0.5));
        // The divider between the two side-by-side buttons.
        if (buttons.size() == 2 && index == 1)
            painter.drawLine(QPointF(button.left() + 0.5, button.top()), QPointF(button.left() + 0.5, button.bottom()));
    }
}

void AlertView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the box centred whenever the overlay's size changes, including the setGeometry in
    // show.
    layoutBox();
}

void AlertView::takeNoKeysFor(int ms)
{
    keys->takeNoKeysFor(ms);
}
