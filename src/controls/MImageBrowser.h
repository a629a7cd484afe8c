#pragma once

#include "platform/kit/KitImage.h"
#include "platform/kit/ScrollView.h"

#include <QList>
#include <QStringList>

class PageControl;
class QTimer;

// What the browser tells about its picture loads.
class MImageBrowserDelegate {
public:
    virtual ~MImageBrowserDelegate() = default;
    virtual void startLoadImage() = 0;
    virtual void finishLoadImage() = 0;
    // Whether loading may start.
    virtual bool checkNetState() = 0;
};

// A second paging carousel, with a page indicator of dot images that stays in place over the
// pictures and pictures loaded from addresses. It advances by one 320-point step every five
// seconds, and pauses while the user touches or drags it.
class MImageBrowser : public ScrollView, public ScrollViewDelegate {
    Q_OBJECT
public:
    // Scrolling and paging on; no pages, no indicator, no timer.
    explicit MImageBrowser(const QRect& frame, QWidget* parent = nullptr);
    MImageBrowser(const QRect& frame, const QList<KitImage>& images, const KitImage& pageIndicatorImage,
        const KitImage& currentPageIndicatorImage, QWidget* parent = nullptr);
    ~MImageBrowser() override;

    void setImageUrls(const QStringList& urls);
    void handleTimer();
    void checkFinishLoadImg();
    void setImgBrowserDelegate(MImageBrowserDelegate* value) { imgBrowserDelegate = value; }
    [[nodiscard]] MImageBrowserDelegate* getImgBrowserDelegate() const { return imgBrowserDelegate; }

    void scrollViewDidScroll(ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ScrollView* scrollView) override;

    [[nodiscard]] PageControl* indicator() const { return pc; }
    [[nodiscard]] bool getCanCheckScroll() const { return canCheckScroll; }
    [[nodiscard]] qint64 getTimeNum() const { return timeNum; }
    [[nodiscard]] qint64 getNetTaskNum() const { return netTaskNum; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initDefault();
    void layoutIndicator();
    void loadInto(class ImageView* view, const QString& url);

    PageControl* pc = nullptr;
    QTimer* timer = nullptr;
    bool canCheckScroll = true;
    qint64 timeNum = 1;
    qint64 netTaskNum = 0;
    MImageBrowserDelegate* imgBrowserDelegate = nullptr;
};
