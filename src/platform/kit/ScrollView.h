#pragma once

#include "platform/kit/DragHandoff.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;
class ScrollView;

// Answers of a scroll view. Every operation is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // The content moved: a drag, a settling or an offset set by the program.
    virtual void scrollViewDidScroll(ScrollView* scrollView) { Q_UNUSED(scrollView) }
    // Scrolling came to rest after a drag.
    virtual void scrollViewDidEndDecelerating(ScrollView* scrollView) { Q_UNUSED(scrollView) }
};

// A view showing a part of a larger content area, dragged with the pointer. With paging on, a
// drag comes to rest on a whole page (the view's width): a drag of more than a fifth of a page,
// or a quick flick, moves one page that way; a shorter one returns. Without bouncing the content
// never moves past its edges under a drag; an offset set by the program is taken as it is.
// Children go into contentView(), placed in content coordinates.
//
// A drag may begin on a child that takes presses (a button): past a few points it becomes the
// view's (DragHandoff). The wheel and the touchpad scroll the content within its edges; with
// paging on, each wheel notch (or touchpad swipe) and the left and right arrow keys turn one page.
class ScrollView : public QWidget, private DragHandoff::Target {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);

    [[nodiscard]] QWidget* contentView() const { return content; }
    void setContentSize(const QSizeF& size);
    [[nodiscard]] QSizeF contentSize() const { return contentArea; }
    [[nodiscard]] QPointF contentOffset() const { return offset; }
    void setContentOffset(const QPointF& offset, bool animated = false);

    // A paging view takes the keyboard focus, for its arrow keys.
    void setPagingEnabled(bool enabled);
    [[nodiscard]] bool isPagingEnabled() const { return paging; }
    void setBounces(bool enabled) { bounces = enabled; }
    void setShowsHorizontalScrollIndicator(bool shows) { horizontalIndicator = shows; }
    void setScrollEnabled(bool enabled) { scrollEnabled = enabled; }
    void setDelegate(ScrollViewDelegate* delegate) { delegatePtr = delegate; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A drag handed over from a child.
    bool tracksOwnPress() const override { return dragging; }
    bool canScroll() const override;
    void beginHandedDrag(const QPointF& globalPos, quint64 timestamp) override;
    void moveHandedDrag(const QPointF& globalPos) override;
    void endHandedDrag(const QPointF& globalPos, quint64 timestamp) override;

    [[nodiscard]] bool scrollsHorizontally() const { return contentArea.width() > width(); }
    [[nodiscard]] bool scrollsVertically() const { return contentArea.height() > height(); }
    void beginDrag(const QPointF& globalPos, quint64 timestamp);
    void dragTo(const QPointF& globalPos);
    // Turns by pages (negative: back) from the page shown or being turned to; true when it moved.
    bool turnPages(int pages);
    // Animates to target and tells the delegate once it is there.
    void settleAt(const QPointF& target, int durationMs);
    [[nodiscard]] QPointF clamped(const QPointF& point) const;
    void applyOffset(const QPointF& point);
    void settle(quint64 releaseTime);
    // Moves the content to end over durationMs, stopping any move under way; the animation ends
    // itself.
    QVariantAnimation* animateOffset(const QPointF& end, int durationMs);
    QWidget* content;
    QSizeF contentArea;
    QPointF offset;
    bool paging = false;
    bool bounces = true;
    bool horizontalIndicator = true;
    bool scrollEnabled = true;
    ScrollViewDelegate* delegatePtr = nullptr;
    bool dragging = false;
    bool moved = false;
    QPointF pressPos;
    QPointF pressOffset;
    quint64 pressTime = 0; // event time of the press, in milliseconds
    QPointer<QVariantAnimation> settling;
    QPointF settlingTarget;
    // Wheel travel not yet turned into a page, and whether the touchpad swipe under way has
    // turned its page already.
    double wheelTravel = 0;
    bool swipeTurned = false;
    DragHandoff* handoff;
};
