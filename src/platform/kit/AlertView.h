#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class AlertView;
class KeyGuard;
class QLabel;
class KitButton;

// Answers of an alert. Every operation is optional.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void willPresentAlertView(AlertView* alertView) { Q_UNUSED(alertView) }
    virtual void clickedButtonAtIndex(AlertView* alertView, qint64 buttonIndex)
    {
        Q_UNUSED(alertView) Q_UNUSED(buttonIndex)
    }
    virtual void willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex)
    {
        Q_UNUSED(alertView) Q_UNUSED(buttonIndex)
    }
    virtual void didDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex)
    {
        Q_UNUSED(alertView) Q_UNUSED(buttonIndex)
    }
};

// A modal alert over the key window: an optional title, a message and buttons. The cancel button,
// when given, has index 0; the other buttons follow in order. Two buttons stand side by side (the
// cancel button on the left), more stand one under the other. A click tells the delegate
// (clicked, will dismiss), removes the alert and tells it again (did dismiss); the alert then
// deletes itself. A delegate that is a QObject and goes away first is not called.
//
// While shown it holds the keyboard focus and the keys of its window (KeyGuard): no key, shortcut
// or input-method text reaches what lies under it, and the focus goes back when it goes. Enter
// presses the first button (index 0: in this kit the confirming text, drawn bold); Escape presses
// the last one (the dismissing text of a two-button alert, or the only button). A held key presses
// once.
class AlertView : public QWidget {
    Q_OBJECT
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
        const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    [[nodiscard]] QString title() const { return titleText; }
    [[nodiscard]] QString message() const { return messageText; }
    [[nodiscard]] AlertViewDelegate* delegate() const;
    [[nodiscard]] qint64 numberOfButtons() const { return buttonTitles.size(); }
    [[nodiscard]] QString buttonTitleAtIndex(qint64 index) const;
    // 0 when a cancel button was given, else -1.
    [[nodiscard]] qint64 cancelButtonIndex() const { return hasCancel ? 0 : -1; }
    [[nodiscard]] bool isVisibleAlert() const { return presented; }
    // The labels directly inside the alert's box (title and message).
    [[nodiscard]] QList<QLabel*> labels() const;
    [[nodiscard]] KitButton* buttonAtIndex(qint64 index) const;

    // Shows it over the key window (a window of its own when there is none).
    void show();
    void dismissWithClickedButtonIndex(qint64 buttonIndex, bool animated);
    // Takes no key (Enter, Escape) for this long from now: a key meant for what was in front a
    // moment ago (a payment window) goes nowhere rather than closing the alert unseen.
    void takeNoKeysFor(int ms);

    // Alerts being shown now, oldest first.
    static QList<AlertView*> visibleAlerts();

    // The buttons that Enter and Escape press; -1 without buttons.
    [[nodiscard]] qint64 defaultButtonIndex() const { return buttons.isEmpty() ? -1 : 0; }
    [[nodiscard]] qint64 escapeButtonIndex() const { return buttons.size() - 1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void layoutBox();
    QString titleText;
    QString messageText;
    QStringList buttonTitles;
    bool hasCancel = false;
    AlertViewDelegate* delegatePtr = nullptr;
    QPointer<QObject> delegateGuard;
    bool delegateIsObject = false;
    bool presented = false;
    bool dismissed = false;
    QWidget* box = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* messageLabel = nullptr;
    QList<KitButton*> buttons;
    KeyGuard* keys = nullptr;
};
