/*
 * Shows the first-launch guide. viewDidLoad switches on the stored password and auto-login
 * choices, then builds a paged full-screen scroll view with one picture per imageArray name, a
 * page indicator, and a button on the last page. The guide is left through that button or through
 * Return/Enter on the last page. Both paths go through buttonClick, which acts only once and asks
 * AppDelegate::shared() to show the main view on a later event-loop turn. A page-view log runs
 * from viewWillAppear to viewWillDisappear.
 */
#include "app/GuideViewController.h"

#include "app/AppDelegate.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/HeldKeys.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/PageControl.h"
#include "platform/kit/UserDefaults.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

GuideViewController::GuideViewController(QWidget* parent)
    : KitViewController(parent)
{
}

ScrollView* GuideViewController::myscrollview()
{
    // The scroll view is made on first use, so viewDidLoad, createUIimageview and isOnLastPage all
    // share one screen-sized scroll view.
    if (!scrollView) {
        scrollView = new ScrollView(this);
        scrollView->setGeometry(MainScreen::bounds());
    }
    return scrollView;
}

void GuideViewController::viewDidLoad()
{
    KitViewController::viewDidLoad();
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("选中"), QStringLiteral("保存密码"));
    // AppDelegate::applicationWillTerminate compares this value under "自动登录"; while it is set, the
    // stored user name and phone survive termination.
    defaults.setObject(QStringLiteral("选中"), QStringLiteral("自动登录"));
    defaults.synchronize();

    imageArray = { QStringLiteral("引导页-01(480-800)"), QStringLiteral("引导页-02(480-800)"),
        QStringLiteral("引导页-IOS-新-03") };
    const double W = MainScreen::width();
    const double H = MainScreen::height();

    ScrollView* scroll = myscrollview();
    // Example: three pictures on a 320 x 568 screen give a 960 x 568 content area, one screen
    // width per page.
    scroll->setContentSize(QSizeF(W * imageArray.size(), H));
    scroll->setPagingEnabled(true);
    scroll->setBounces(false);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setDelegate(this);

    pagecontrol = new PageControl(this);
    // The indicator is 100 wide, centred, and 50 above the bottom edge; raise keeps it above the
    // scroll view made before it.
    pagecontrol->setGeometry(QRectF(W / 2 - 50, H - 50, 100, 30).toRect());
    pagecontrol->setNumberOfPages(imageArray.size());
    pagecontrol->raise();

    createUIimageview();
}

void GuideViewController::createUIimageview()
{
    const double W = MainScreen::width();
    const double H = MainScreen::height();
    for (qsizetype i = 0; i < imageArray.size(); ++i) {
        // After the loop, imageView points at the last page, which holds the button.
        imageView = new QLabel(myscrollview()->contentView());
        imageView->setGeometry(QRectF(i * W, 0, W, H).toRect());
        imageView->setScaledContents(true);
        // Each page is a full-screen picture that takes a while to decode: the pages after the
        // first are decoded once the first one is on screen, long before a swipe can reach them.
        QPointer<QLabel> page = imageView;
        const QString name = imageArray.at(i);
        const auto showPicture = [page, name]() {
            if (page)
                page->setPixmap(KitImage::named(name).toPixmap());
        };
        auto* shown = qobject_cast<KitWindow*>(window());
        // When the window is not a KitWindow, every picture loads at once.
        if (i == 0 || !shown)
            showPicture();
        else
            shown->afterFirstPaint(page, showPicture);
        if (i == imageArray.size() - 1) {
            // The button sits 90 in from each side and 90 above the bottom, and its height is a
            // twelfth of the screen width.
            lastButton = new KitButton(QRectF(90, H - 90, W - 180, W / 12).toRect(), imageView);
            lastButton->setBackgroundImage(KitImage::named(QStringLiteral("btn1")));
            lastButton->setTitleColor(Qt::red);
            connect(lastButton, &QAbstractButton::clicked, this, &GuideViewController::buttonClick);
        }
        imageView->show();
    }
}

void GuideViewController::scrollViewDidEndDecelerating(ScrollView* scroll)
{
    point = scroll->contentOffset();
    // Example: an offset of 640 on a 320-wide scroll view gives page 2; the width check avoids
    // dividing by zero before layout.
    if (scroll->width() > 0)
        pagecontrol->setCurrentPage(static_cast<qint64>(point.x() / scroll->width()));
}

void GuideViewController::buttonClick()
{
    // leaving stops a second click or key press from queuing the main view again.
    if (leaving)
        return;
    leaving = true;
    // The guide fades out at once; the main view then takes the window.
    setWindowOpacity(0);
    // A zero timer makes the root view change after this handler returns, not inside it.
    QTimer::singleShot(0, this, []() {
        if (AppDelegate* app = AppDelegate::shared())
            app->goIntoMainView();
    });
}

bool GuideViewController::isOnLastPage()
{
    ScrollView* scroll = myscrollview();
    // Example: with three pages 320 wide, the last page starts at offset 640.
    return !imageArray.isEmpty() && scroll->contentOffset().x() >= (imageArray.size() - 1) * scroll->width();
}

void GuideViewController::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !isOnLastPage()) {
        KitViewController::keyPressEvent(event);
        return;
    }
    event->accept();
    // Held-key repeats are swallowed, so only the first press leaves the guide.
    if (!HeldKeys::shared().isRepeat(event))
        buttonClick();
}

void GuideViewController::viewWillAppear(bool animated)
{
    KitViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(QStringLiteral("功能介绍"));
}

void GuideViewController::viewWillDisappear(bool animated)
{
    KitViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(QStringLiteral("功能介绍"));
}
