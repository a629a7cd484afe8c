#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class ActionSheet;
class KeyGuard;
class KitButton;
class QLabel;

// Answers of an action sheet.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet* actionSheet, qint64 buttonIndex) = 0;
};

// A sheet of choices over the bottom of a view: an optional title, one button per choice and a
// cancel button set apart at the foot. The cancel button, when given, has index 0; the choices
// follow from 1 in the order given. A click tells the delegate, removes the sheet and deletes it.
// A delegate that is a QObject and goes away first is not called. While shown it holds the
// keyboard focus and the keys of its window (KeyGuard): no key, shortcut or input-method text
// reaches what lies under it, Escape presses the cancel button, and the focus goes back when it
// goes.
class ActionSheet : public QWidget {
    Q_OBJECT
public:
    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
        const QStringList& otherButtonTitles = {});
    ~ActionSheet() override;

    // Appends a choice; answers its index.
    qint64 addButtonWithTitle(const QString& title);
    [[nodiscard]] QString title() const { return titleText; }
    [[nodiscard]] qint64 numberOfButtons() const { return buttonTitles.size(); }
    [[nodiscard]] QString buttonTitleAtIndex(qint64 index) const;
    // 0 when a cancel button was given, else -1.
    [[nodiscard]] qint64 cancelButtonIndex() const { return hasCancel ? 0 : -1; }
    [[nodiscard]] KitButton* buttonAtIndex(qint64 index) const;
    [[nodiscard]] ActionSheetDelegate* delegate() const;

    // Covers the view's window and shows the sheet at its foot.
    void showInView(QWidget* view);
    void dismissWithClickedButtonIndex(qint64 buttonIndex, bool animated);

    // Sheets being shown now, oldest first.
    static QList<ActionSheet*> visibleSheets();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutSheet();
    KitButton* makeButton(qint64 index);
    QString titleText;
    QStringList buttonTitles;
    bool hasCancel = false;
    ActionSheetDelegate* delegatePtr = nullptr;
    QPointer<QObject> delegateGuard;
    bool delegateIsObject = false;
    bool dismissed = false;
    QLabel* titleLabel = nullptr;
    QList<KitButton*> buttons;
    QRectF choicesBox;
    QRectF cancelBox;
    KeyGuard* keys = nullptr;
};
