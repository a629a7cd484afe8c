#pragma once

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// A check box whose state is kept in the user defaults under its title: "选中" when chosen,
// "未选中" when not. A tap anywhere on the box flips it.
class CheckBox : public QWidget {
    Q_OBJECT
public:
    // An image at (0, 0, 15, 15), the title at (15, 0, 65, 15); the state read from the user
    // defaults (anything but "选中", or nothing, is not chosen).
    CheckBox(const QRect& frame, const QString& title, QWidget* parent = nullptr);

    // Flips the state, shows its image and stores it under the label's text.
    void changeChoose();

    // Plain accessors: setChoose changes neither the image nor the stored value.
    bool choose() const { return _choose; }
    void setChoose(bool choose) { _choose = choose; }
    QLabel* imgView() const { return _imgView; }
    void setImgView(QLabel* view) { _imgView = view; }
    QLabel* textLabel() const { return _textLabel; }
    void setTextLabel(QLabel* label) { _textLabel = label; }

    static constexpr const char* chosenText = "选中";
    static constexpr const char* notChosenText = "未选中";

private:
    void showImage();

    bool _choose = false;
    QPointer<QLabel> _imgView;
    QPointer<QLabel> _textLabel;
};
