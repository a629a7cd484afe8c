/*
 * Static helpers that the account screens share: builders that make widgets with the same fonts,
 * colours and geometry, and readers that judge a server answer's map by its "result" number and
 * pull its "rltMsg" for the alert that shows a refusal.
 */
#include "screens/account/AccountForm.h"

#include "controls/UITextFieldEx.h"
#include "net/BusinessEnvelope.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>

QLineEdit* AccountForm::createInputView(
    const QRectF& frame, QWidget* parent, const QString& text, const QString& hintText)
{
    // The row is owned by parent and is not returned; callers reach only the field, which lives
    // and goes with the row.
    auto* row = new KitView(frame.toRect(), Qt::white, 0, parent);
    const QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 16);
    // The label is as wide as its text rounded up plus 10: an advance of 63.2 gives 74, so the
    // label spans x 5 to 79 and the field takes the rest of the row from 79.
    const double labelWidth = std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 10;
    auto* label = new QLabel(text, row);
    label->setGeometry(QRectF(5, 0, labelWidth, frame.height()).toRect());
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    auto* field = new UITextFieldEx(row);
    const double x = 5 + labelWidth;
    field->setGeometry(QRectF(x, 0, frame.width() - x, frame.height()).toRect());
    styleField(field);
    field->setPlaceholderText(hintText);
    field->setClearButtonMode(UITextFieldEx::ClearButtonWhileEditing);
    return field;
}

void AccountForm::styleField(QLineEdit* field)
{
    field->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    field->setFrame(false);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setStyleSheet(QStringLiteral("QLineEdit { color: #333333; background: transparent; }"));
}

void AccountForm::setGreyPage(QWidget* page)
{
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(245, 245, 245));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
}

KitButton* AccountForm::greenButton(const QRectF& frame, const QString& title, QWidget* parent)
{
    auto* button = new KitButton(frame.toRect(), parent);
    button->setTitle(title);
    button->setBackgroundColor(Tools::colorWithHex(0x1B8A53));
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::gray, KitButton::Highlighted);
    button->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    button->setTitleShadowColor(Qt::lightGray, QPointF(0, 1));
    return button;
}

bool AccountForm::isResultOne(const QVariant& reply)
{
    return BusinessEnvelope::numberEquals(reply, QStringLiteral("result"), 1);
}

bool AccountForm::isFailed(const QVariant& reply)
{
    // An invalid QVariant, such as an absent answer, counts as failed before any "result" is read.
    return !reply.isValid() || BusinessEnvelope::numberEquals(reply, QStringLiteral("result"), 0);
}

QString AccountForm::rltMsg(const QVariant& reply)
{
    const QVariant message = reply.toMap().value(QStringLiteral("rltMsg"));
    // toMap of a non-map gives an empty map, so such an answer, a missing key and a null value all
    // yield a null text.
    return message.isValid() && !message.isNull() ? message.toString() : QString();
}

void AccountForm::showRefusal(const QVariant& reply)
{
    auto* alert = new AlertView(QStringLiteral("提示"), rltMsg(reply), nullptr, QStringLiteral("确定"));
    alert->show();
}

QString AccountForm::nowText()
{
    // Whole seconds only, written as decimal digits with no fraction.
    return QString::number(QDateTime::currentSecsSinceEpoch());
}
