/*
 * Implements a modal action sheet: a dimmed overlay across the host window with an optional title,
 * a rounded box of choice buttons and, when given, a separate cancel button below it. The cancel
 * button is index 0 when there is one, and other buttons follow in the order added. Every click
 * goes through dismissWithClickedButtonIndex, which hides the sheet, tells the delegate and
 * deletes the sheet later. A file-wide list of QPointers tracks the sheets on screen for
 * visibleSheets; a KeyGuard maps Escape to the cancel button while shown. layoutSheet places
 * everything from the bottom up, on show and on every resize.
 */
#include "platform/kit/ActionSheet.h"

#include "platform/kit/KeyGuard.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Entries are QPointers, so a destroyed sheet reads null here; the destructor also removes it, and
// visibleSheets skips nulls.
QList<QPointer<ActionSheet>>& shownSheets()
{
    static QList<QPointer<ActionSheet>> list;
    return list;
}

constexpr int margin = 8;
constexpr int buttonHeight = 44;
} // namespace

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
    const QStringList& otherButtonTitles)
    : titleText(title)
    , delegatePtr(delegate)
{
    // A delegate that is also a QObject is watched through a QPointer, so a deleted one is not
    // called; any other delegate is called as given, with no check.
    if (auto* object = dynamic_cast<QObject*>(delegate)) {
        delegateGuard = object;
        delegateIsObject = true;
    }
    if (!titleText.isEmpty()) {
        titleLabel = new QLabel(titleText, this);
        titleLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 13));
        titleLabel->setAlignment(Qt::AlignCenter);
        Tools::setTextColor(titleLabel, Tools::colorWithHex(0x8F8F8F));
    }
    // A null title means no cancel button, but an empty non-null title still makes one.
    if (!cancelButtonTitle.isNull()) {
        hasCancel = true;
        buttonTitles.append(cancelButtonTitle);
        // Added before the other titles, so the cancel button is always index 0; hasCancel is
        // already set, so makeButton draws it bold.
        buttons.append(makeButton(0));
    }
    for (const QString& other : otherButtonTitles)
        addButtonWithTitle(other);
    setFocusPolicy(Qt::StrongFocus);
    // Made here but engaged only in showInView and released on dismissal.
    keys = new KeyGuard(this);
}

ActionSheet::~ActionSheet()
{
    shownSheets().removeAll(this);
}

ActionSheetDelegate* ActionSheet::delegate() const
{
    if (delegateIsObject && !delegateGuard)
        return nullptr;
    return delegatePtr;
}

qint64 ActionSheet::addButtonWithTitle(const QString& title)
{
    buttonTitles.append(title);
    const qint64 index = buttonTitles.size() - 1;
    buttons.append(makeButton(index));
    return index;
}

KitButton* ActionSheet::makeButton(qint64 index)
{
    auto* button = new KitButton(this);
    button->setTitle(buttonTitles.at(index));
    button->setTitleColor(QColor(0x00, 0x7A, 0xFF));
    button->setTitleColor(QColor(0x00, 0x4A, 0x9F), KitButton::Highlighted);
    QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 19);
    font.setBold(index == 0 && hasCancel);
    button->setTitleFont(font);
    // Index captured by value: each button reports the position it had when it was made.
    connect(button, &QAbstractButton::clicked, this, [this, index]() { dismissWithClickedButtonIndex(index, true); });
    return button;
}

QString ActionSheet::buttonTitleAtIndex(qint64 index) const
{
    return index >= 0 && index < buttonTitles.size() ? buttonTitles.at(index) : QString();
}

KitButton* ActionSheet::buttonAtIndex(qint64 index) const
{
    return index >= 0 && index < buttons.size() ? buttons.at(index) : nullptr;
}

void ActionSheet::layoutSheet()
{
    // Example: a 320x568 sheet with a title, a cancel button and two choices gives boxWidth 304
    // and choicesHeight 44+88=132. y = 568-8-52-132 = 376, the choices sit at 420 and 464, and the
    // cancel button at 516 to 560, leaving an 8-pixel margin at the bottom.
    const int boxWidth = width() - 2 * margin;
    const int choices = int(buttons.size()) - (hasCancel ? 1 : 0);
    const int titleHeight = titleLabel ? 44 : 0;
    const int choicesHeight = titleHeight + choices * buttonHeight;
    int y = height() - margin - (hasCancel ? buttonHeight + margin : 0) - choicesHeight;
    choicesBox = QRectF(margin, y, boxWidth, choicesHeight);
    if (titleLabel) {
        titleLabel->setGeometry(margin, y, boxWidth, titleHeight);
        y += titleHeight;
    }
    for (qint64 index = hasCancel ? 1 : 0; index < buttons.size(); ++index) {
        buttons[index]->setGeometry(margin, y, boxWidth, buttonHeight);
        y += buttonHeight;
    }
    if (hasCancel) {
        y += margin;
        cancelBox = QRectF(margin, y, boxWidth, buttonHeight);
        buttons[0]->setGeometry(cancelBox.toRect());
    }
}

void ActionSheet::showInView(QWidget* view)
{
    // A dismissed sheet, or one already on screen, is not shown again.
    if (dismissed || shownSheets().contains(this))
        return;
    // The sheet covers the view's top-level window, or the key window; with neither, it stays a
    // top-level widget of 320x568.
    QWidget* host = view ? view->window() : KitWindow::keyWindow();
    if (host) {
        setParent(host);
        setGeometry(host->rect());
    } else {
        resize(320, 568);
    }
    shownSheets().append(this);
    layoutSheet();
    QWidget::show();
    raise();
    // buttonAtIndex gives nullptr for an index out of range, so Escape then has no button.
    keys->setEscapeButton(buttonAtIndex(cancelButtonIndex()));
    keys->engage();
}

void ActionSheet::dismissWithClickedButtonIndex(qint64 buttonIndex, bool animated)
{
    Q_UNUSED(animated)
    if (dismissed)
        return;
    // Set first, so a second click or a nested call during the delegate callback returns at once.
    dismissed = true;
    keys->release();
    hide();
    shownSheets().removeAll(this);
    // The delegate is told after hiding and removal, so visibleSheets no longer lists this sheet
    // during its callback.
    if (ActionSheetDelegate* target = delegate())
        target->clickedButtonAtIndex(this, buttonIndex);
    // Deleted later, since this runs inside the clicked signal of one of the sheet's own child
    // buttons.
    deleteLater();
}

QList<ActionSheet*> ActionSheet::visibleSheets()
{
    QList<ActionSheet*> list;
    for (const auto& sheet : shownSheets())
        if (sheet)
            list.append(sheet);
    return list;
}

void ActionSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    // cancelBox stays an empty QRectF without a cancel button and is skipped.
    for (const QRectF& box : { choicesBox, cancelBox }) {
        if (box.isEmpty())
            continue;
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter.fillPath(path, QColor(0xF4, 0xF4, 0xF4));
    }
    painter.setPen(QColor(0xC8, 0xC8, 0xCC));
    for (qint64 index = hasCancel ? 1 : 0; index < buttons.size(); ++index) {
        const QRectF button = buttons[index]->geometry();
        // A separator goes above each choice button except one at the very top of the box; with a
        // title, the first button gets a line under the title.
        if (button.top() > choicesBox.top() + 0.5)
            painter.drawLine(QPointF(button.left(), button.top() + 0.5), QPointF(button.right(), button.top() + 0.5));
    }
}

void ActionSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout depends on the sheet's size, so it is redone on every resize.
    layoutSheet();
}

void ActionSheet::mousePressEvent(QMouseEvent* event)
{
    // A touch on the dimmed part outside the sheet changes nothing; the sheet waits for a button.
    event->accept();
}
