#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>

class KitButton;
class QLineEdit;
class QWidget;

// What the account screens build and read alike: the labelled input row, the green button, the
// business answers' "result" tests and the alert that shows a refused answer's "rltMsg".
class AccountForm {
public:
    // A white row at frame in parent: a label (Helvetica 16, 0x333333) at x 5 as wide as its text
    // plus 10, and to its right up to the row's edge a text field with that placeholder and a clear
    // button while it is being edited. Returns the field.
    static QLineEdit* createInputView(
        const QRectF& frame, QWidget* parent, const QString& text, const QString& hintText);
    // A text field's look on these screens: Helvetica 16, 0x333333, no frame, clear background.
    static void styleField(QLineEdit* field);
    // The green (0x1B8A53) button: white title, grey while pressed, Helvetica 16, a light grey shadow
    // one point down.
    static KitButton* greenButton(const QRectF& frame, const QString& title, QWidget* parent);
    // The light grey (245, 245, 245) page of the password-recovery screens.
    static void setGreyPage(QWidget* page);

    // A login, a switch or a code check succeeds only on the number 1.
    [[nodiscard]] static bool isResultOne(const QVariant& reply);
    // The other steps fail on the number 0 and on no answer; anything else passes.
    [[nodiscard]] static bool isFailed(const QVariant& reply);
    // The answer's "rltMsg", or a null text.
    [[nodiscard]] static QString rltMsg(const QVariant& reply);
    // The alert "提示" with the answer's "rltMsg" and the button "确定".
    static void showRefusal(const QVariant& reply);

    // Whole seconds since 1970, as the saved accounts keep them ("%ld").
    [[nodiscard]] static QString nowText();
};
