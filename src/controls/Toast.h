#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QString>

#include <functional>

class QWidget;

// A short message: a one-line dark strip near the bottom of the root view that fades in, stays two
// seconds and fades out. It is placed over the on-screen keyboard when one is shown.
//
// The toast belongs to the root view (QObject parent) and deletes itself once it has faded out, so
// callers need not keep it: Toast::makeText(text, 2000, rootView)->show().
class Toast : public QObject {
    Q_OBJECT
public:
    // A new toast over rootView; the duration is not used: every toast made here stays two seconds.
    static Toast* makeText(const QString& text, qint64 duration, QWidget* rootView);

    // Builds the strip, measured against rootView; it is not shown yet.
    Toast(const QString& text, QWidget* rootView);
    ~Toast() override;

    void setDuration(qint64 duration) { _duration = duration; }
    void show();
    void dismiss();

    // The strip while it exists (null before show has a host and after the toast was dismissed).
    QLineEdit* toastLabel() const { return _toastLabel; }

private:
    QWidget* keyboardHost() const;
    void animateAlpha(double to, std::function<void()> done);

    QPointer<QLineEdit> _toastLabel;
    qint64 _duration = 2000;
    QPointer<QWidget> rootView;
    QPointer<QPropertyAnimation> fade;
    bool dismissing = false;
};
