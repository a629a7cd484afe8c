#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The window of a simulated payment component (the payment app the phone would switch to): the
// service's name in its colour, what is paid, and three choices: pay, fail, cancel. Closing the
// window cancels. One sheet is open at a time; a new one closes the previous without an answer.
// While it shows, the application's window takes no input at all (pointer, keys and shortcuts, its
// title bar included), as under an alert: the payment app is in front until it answers.
class PaySheet : public QWidget {
    Q_OBJECT
public:
    enum Choice { Paid, Failed, Cancelled };

    PaySheet(const QString& service, const QColor& color, const QList<QPair<QString, QString>>& details,
        std::function<void(Choice)> answer);
    ~PaySheet() override;

    // The sheet open now, or nullptr.
    static PaySheet* current();
    // Answers as if the payer had chosen, then closes.
    void choose(Choice choice);
    // Closes without an answer: the payment's result is already in.
    void dismiss();
    // Shows the window in front of the others, out of its minimised state, to be answered.
    void bringForward();
    [[nodiscard]] QString detailText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void(Choice)> answer;
    QString details;
    // Over the application's window while this sheet shows.
    QPointer<QWidget> shield;
};
