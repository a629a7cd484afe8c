#pragma once

#include <QLineEdit>
#include <QRect>

// A text field whose text can keep inner margins: with padding on, the text (and the text being
// edited) sits inside the bounds moved in by top, right, bottom and left.
class UITextFieldEx : public QLineEdit {
    Q_OBJECT
public:
    explicit UITextFieldEx(QWidget* parent = nullptr);

    // The enable flag, then top, right, bottom and left.
    void setPadding(bool enable, float top, float right, float bottom, float left);

    [[nodiscard]] QRect textRectForBounds(const QRect& bounds) const;
    [[nodiscard]] QRect editingRectForBounds(const QRect& bounds) const { return textRectForBounds(bounds); }

    // When the clear button shows (over a field that holds text): never, only while the field is
    // being edited (has the focus), or always. The mode alone decides: the line edit's own
    // setClearButtonEnabled is not for this class's users, as a change of focus would undo it.
    enum ClearButtonMode { ClearButtonNever, ClearButtonWhileEditing, ClearButtonAlways };
    void setClearButtonMode(ClearButtonMode mode);
    [[nodiscard]] ClearButtonMode clearButtonMode() const { return clearMode; }

    bool isEnablePadding = false;
    float paddingTop = 0;
    float paddingRight = 0;
    float paddingBottom = 0;
    float paddingLeft = 0;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using QLineEdit::setClearButtonEnabled;
    void updateClearButton();

    ClearButtonMode clearMode = ClearButtonNever;
};
