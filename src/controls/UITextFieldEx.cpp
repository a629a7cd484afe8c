/*
 * A line edit with optional text padding and a clear-button mode. setPadding turns the padding
 * into text margins, and textRectForBounds computes the matching rectangle. The focus handlers
 * re-apply the mode so the clear button follows editing.
 */
#include "controls/UITextFieldEx.h"

#include <QtMath>

UITextFieldEx::UITextFieldEx(QWidget* parent)
    : QLineEdit(parent)
{
}

void UITextFieldEx::setPadding(bool enable, float top, float right, float bottom, float left)
{
    isEnablePadding = enable;
    paddingTop = top;
    paddingRight = right;
    paddingBottom = bottom;
    paddingLeft = left;
    // The line edit keeps its text inside its text margins.
    if (enable)
        setTextMargins(qRound(left), qRound(top), qRound(right), qRound(bottom));
    else
        setTextMargins(0, 0, 0, 0);
}

QRect UITextFieldEx::textRectForBounds(const QRect& bounds) const
{
    if (!isEnablePadding)
        return bounds;
    return QRectF(bounds.x() + paddingLeft, bounds.y() + paddingTop, bounds.width() - paddingLeft - paddingRight,
        bounds.height() - paddingTop - paddingBottom)
        .toRect();
}

void UITextFieldEx::setClearButtonMode(ClearButtonMode mode)
{
    clearMode = mode;
    updateClearButton();
}

void UITextFieldEx::updateClearButton()
{
    // WhileEditing shows the button from focus-in until focus-out.
    setClearButtonEnabled(clearMode == ClearButtonAlways || (clearMode == ClearButtonWhileEditing && hasFocus()));
}

void UITextFieldEx::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    updateClearButton();
}

void UITextFieldEx::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    updateClearButton();
}
