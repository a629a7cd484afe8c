#pragma once

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <functional>

// A centred text pop-up over a dimmed window, closed by a tap on it or on the dimmed area, or six
// seconds after it was shown.
//
// While shown, the pop-up and its dimming layer are children of the key window; at the end of its
// fade-out both are hidden again. Whoever made it keeps it (a QPointer, deleted when replaced); the
// window deletes it with itself otherwise.
class TSPopoverTextProgress : public QWidget {
    Q_OBJECT
public:
    explicit TSPopoverTextProgress(const QRect& frame, QWidget* parent = nullptr);
    ~TSPopoverTextProgress() override;

    void defalutInit();
    // Shows the pop-up centred on the key window (the application's key window, else the active
    // window, else the last visible top-level window).
    void show();
    void dismiss();
    void fadeIn();
    void fadeOut();

    QLabel* indicatorLabel() const { return _indicatorLabel; }
    void setIndicatorLabel(QLabel* label);
    bool isShowing() const { return isShow; }
    QWidget* overlayView() const;

    static constexpr int autoDismissMs = 6000;

private:
    static QWidget* keyWindow();
    void animate(double scale, double popupAlpha, double overlayAlpha, std::function<void()> finished);
    void setScale(double scale);

    QPointer<QPushButton> _overlayView;
    bool isShow = false;
    QPointer<QLabel> _indicatorLabel;
    QRect baseGeometry;
    QPointer<QParallelAnimationGroup> running;
};
