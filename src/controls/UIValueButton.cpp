/*
 * Both constructors only forward to KitButton; the index path starts default-constructed.
 */
#include "controls/UIValueButton.h"

UIValueButton::UIValueButton(QWidget* parent)
    : KitButton(parent)
{
}

UIValueButton::UIValueButton(const QRect& frame, QWidget* parent)
    : KitButton(frame, parent)
{
}
