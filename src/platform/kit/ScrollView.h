#pragma once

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
    // Scrolling came to rest after a drag.
    virtual void scrollViewDidEndDecelerating(ScrollView* scrollView) { Q_UNUSED(scrollView) }
};

// A view showing a part of a larger content area, dragged with the pointer. With paging on, a
// drag comes to rest on a whole page (the view's width): a drag of more than a fifth of a page,
// or a quick flick, moves one page that way; a shorter one returns. Without bouncing the content
// never moves past its edges under a drag; an offset set by the program is taken as it is.
// Children go into contentView(), placed in content coordinates.
class ScrollView : public QWidget {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);

    [[nodiscard]] QWidget* contentView() const { return content; }
    void setContentSize(const QSizeF& size);
    [[nodiscard]] QSizeF contentSize() const { return contentArea; }
    [[nodiscard]] QPointF contentOffset() const { return offset; }
    void setContentOffset(const QPointF& offset, bool animated = false);

    void setPagingEnabled(bool enabled) { paging = enabled; }
    [[nodiscard]] bool isPagingEnabled() const { return paging; }
    void setBounces(bool enabled) { bounces = enabled; }
    void setShowsHorizontalScrollIndicator(bool shows) { horizontalIndicator = shows; }
    void setScrollEnabled(bool enabled) { scrollEnabled = enabled; }
    void setDelegate(ScrollViewDelegate* delegate) { delegatePtr = delegate; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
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
};
