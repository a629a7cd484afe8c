#pragma once

#include "platform/kit/ScrollView.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>

class ImageView;
class PageControl;
class QLabel;
class QTimer;

// Answers of the carousel.
class EScrollerViewDelegate {
public:
    virtual ~EScrollerViewDelegate() = default;
    // A page was tapped; index counts from 0.
    virtual void EScrollerViewDidClicked(quint64 index) { Q_UNUSED(index) }
};

// A paged picture carousel that advances by itself: every fifth tick of a one-second timer it
// jumps to the next page, from the last back to the first. A picture text beginning "http://" is
// fetched through the image loader with cache, and only while its page is the current one or next
// to it (the last and the first are neighbours): a page farther away lets its picture go, so that
// however many pages a server lists, three pictures are held. Any other text is the name of a
// compiled-in image (never a file path), and a name that is none gives an empty page. Filling it
// again replaces the pages, the bottom bar and the timer.
class EScrollerView : public QWidget, public ScrollViewDelegate {
    Q_OBJECT
public:
    explicit EScrollerView(QWidget* parent = nullptr);
    ~EScrollerView() override;

    // titles: shown is only the first one; none when absent.
    void loadImageArray(const QStringList& imageArray, const std::optional<QStringList>& titleArray);
    void handleTimer();
    void updatePageNumberForScrollView(ScrollView* scrollView);
    void scrollViewDidScroll(ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ScrollView* scrollView) override { Q_UNUSED(scrollView) }
    void imagePressed(qint64 tag);

    void setDelegate(EScrollerViewDelegate* value) { delegate = value; }
    [[nodiscard]] EScrollerViewDelegate* getDelegate() const { return delegate; }
    [[nodiscard]] ScrollView* getScrollView() const { return scrollView; }

    // What the carousel holds, for its tests.
    [[nodiscard]] PageControl* getPageControl() const { return pageControl; }
    [[nodiscard]] QLabel* getNoteTitle() const { return noteTitle; }
    [[nodiscard]] QList<ImageView*> pages() const;
    [[nodiscard]] qint64 timeNum() const { return _timeNum; }
    [[nodiscard]] QTimer* advanceTimer() const { return timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isAddress(const QString& picture);
    // Gives the pages near page their pictures and takes them from the others.
    void showPicturesNear(qint64 page);

    QRectF viewSize;
    QStringList imageArray;
    std::optional<QStringList> titleArray;
    ScrollView* scrollView = nullptr;
    PageControl* pageControl = nullptr;
    QLabel* noteTitle = nullptr;
    QWidget* bottomBar = nullptr;
    QTimer* timer = nullptr;
    QList<ImageView*> pageViews;
    // The pages given their server picture.
    QList<qint64> picturePages;
    qint64 _timeNum = 0;
    EScrollerViewDelegate* delegate = nullptr;

    // A press on the pages that becomes a tap when its own release comes without dragging, while
    // the pages still show.
    bool pressing = false;
    QPointF pressAt;
    QPointF pressGlobal;
};
