#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QWidget;

// Hands a drag that begins on a child of a scrolling view over to the view, as a touch screen
// does: a press on a button (or anything else that keeps the press for itself) inside the view's
// content stays the child's while the pointer stays put; once it has moved past a small distance
// the child's press is cancelled (a release outside it, so a button gives no click and a pending
// long press gives up) and the rest of the drag scrolls the view. A long press that has already
// begun keeps the pointer. Presses the child lets through reach the view's own handlers and are
// left to them.
class DragHandoff : public QObject {
    Q_OBJECT
public:
    // What the scrolling view does with a drag handed to it.
    class Target {
    public:
        virtual ~Target() = default;
        // True while the view follows a press of its own (one the children let through).
        [[nodiscard]] virtual bool tracksOwnPress() const = 0;
        // Whether the view can scroll at all now.
        [[nodiscard]] virtual bool canScroll() const = 0;
        // The drag starts at this point (global coordinates; time in milliseconds).
        virtual void beginHandedDrag(const QPointF& globalPos, quint64 timestamp) = 0;
        virtual void moveHandedDrag(const QPointF& globalPos) = 0;
        virtual void endHandedDrag(const QPointF& globalPos, quint64 timestamp) = 0;
    };

    // How far, in points, a press on a child may move before the view takes it.
    static constexpr int handoffDistance = 8;

    // Watches the presses on the descendants of content; the target is the view that owns content.
    DragHandoff(QWidget* content, Target* target);
    ~DragHandoff() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool insideContent(QObject* object) const;
    [[nodiscard]] bool longPressUnderWay() const;
    void cancelChildPress();
    void reset();

    QPointer<QWidget> content;
    Target* target;
    QPointer<QWidget> pressed; // the child the press went to first
    QPointF pressGlobal;
    quint64 pressTime = 0;
    bool handedOver = false;
    bool cancelling = false;
};
