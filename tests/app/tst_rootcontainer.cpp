/*
 * Drives the root container (a ViewController) through RootHarness. The tests cover pushing and
 * popping screens, handing notices, responses and locations to screens, dialogs, toasts and the
 * busy indicator, and how overlays, the busy state and the payment window hold back keys and
 * clicks. The harness starts with the home screen, id 1, at the bottom of the stack. ProbeScreen
 * and its subclass record what the container calls on them, and deliveryLog keeps the deliveries
 * in order. app.settle() follows each push or pop whose finished slide a test depends on, and init
 * clears the log and any leftover alerts before each test.
 */
#include "RootHarness.h"

#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/Configs.h"
#include "data/UserInfo.h"
#include "app/ViewController.h"
#include "controls/EScrollerView.h"
#include "controls/Toast.h"
#include "platform/alipay/AlipaySDK.h"
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/ActionSheet.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NavigationBar.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NavigationItem.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/Transition.h"
#include "platform/kit/UserDefaults.h"
#include "platform/share/ShareSheet.h"
#include "platform/wechat/WXApi.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QtTest>

namespace {

// Shared by every ProbeScreen. Notices append "pos:hasNew" (the bool formats as 1 or 0) and
// responses append "response pos requestCode code", so a test can check which screens were reached
// and in what order. init empties it before each test and each data row.
QStringList deliveryLog;

// A screen that records what the root container tells it.
class ProbeScreen : public BaseViewController {
public:
    // pos is what the container reads as the screen's id. A null backTitle leaves the back
    // button's title to the container, and a rightWidth of 0 means the screen offers no right bar
    // view.
    explicit ProbeScreen(qint64 pos, QString backTitle = QString(), int rightWidth = 0)
        : pos(pos)
        , backTitle(std::move(backTitle))
        , rightWidth(rightWidth)
    {
    }
    qint64 getMyViewPosition() const override { return pos; }
    QString getBackTitle() override { return backTitle; }
    // Builds a fresh, unparented widget rightWidth by 30 on every call, so repeated calls never
    // share one. With rightWidth 0 it answers nullptr and the title bar gets no right view.
    QWidget* getRightBarView() override
    {
        if (rightWidth == 0)
            return nullptr;
        auto* view = new QWidget;
        view->resize(rightWidth, 30);
        return view;
    }
    // Counts calls and keeps the last filter and flag. showPage from the home screen is expected
    // to call this once, with flag 1 (the opener's id) and the filter passed in, or a null filter
    // when none is given.
    void setFilter(const FilterObjPtr& filter, qint64 flag) override
    {
        filterCalls++;
        lastFilter = filter;
        lastFlag = flag;
    }
    // Counted apart from setFilter but writing the same lastFilter and lastFlag, so after
    // showPrevious the flag read back is the id of the screen that was left.
    void onRestart(const FilterObjPtr& filter, qint64 flag) override
    {
        restarts++;
        lastFilter = filter;
        lastFlag = flag;
    }
    void onNoticeReceive(bool hasNew) override
    {
        deliveryLog.append(QStringLiteral("%1:%2").arg(pos).arg(hasNew));
    }
    // Only counts. locationFilter checks how many updates pass the container's filter, not what
    // they hold.
    void onLocationChanged(const std::any&) override { locations++; }
    // The task is dereferenced unchecked, so only a non-null request may reach here. The result is
    // not logged.
    void onProviderResponse(const NetRequestPtr& task, qint64 code, const std::any& result) override
    {
        deliveryLog.append(QStringLiteral("response %1 %2 %3").arg(pos).arg(task->requestCode).arg(code));
        Q_UNUSED(result)
    }

    qint64 pos;
    QString backTitle;
    int rightWidth;
    int filterCalls = 0;
    int restarts = 0;
    int locations = 0;
    FilterObjPtr lastFilter;
    qint64 lastFlag = -1;
};

// Keeps, in arrival order, each index an AlertView reports as clicked and as dismissing. Tests
// compare these lists to see which button a click or key chose and that exactly one was chosen.
class RecordingDelegate : public AlertViewDelegate {
public:
    void clickedButtonAtIndex(AlertView*, qint64 index) override { clicked.append(index); }
    void willDismissWithButtonIndex(AlertView*, qint64 index) override { dismissed.append(index); }
    QList<qint64> clicked;
    QList<qint64> dismissed;
};

// The buttons an action sheet's delegate was told of.
class SheetAnswers : public ActionSheetDelegate {
public:
    // With the sheets built in these tests (a cancel title plus one account entry), the cancel
    // button is expected to report index 0.
    void clickedButtonAtIndex(ActionSheet*, qint64 index) override { clicked.append(index); }
    QList<qint64> clicked;
};

// The ids of the root's controllers, bottom first, so home's 1 leads. Every controller must be a
// BaseViewController, since qobject_cast gives nullptr otherwise and the call would then crash.
QList<qint64> stackIds(ViewController* root)
{
    QList<qint64> ids;
    for (KitViewController* controller : root->getControllers())
        ids.append(qobject_cast<BaseViewController*>(controller)->getMyViewPosition());
    return ids;
}

// The back button is whatever the container set as the screen's left bar view. qobject_cast yields
// nullptr when there is none or it is no KitButton, which backTitleIsMeasured guards with QVERIFY.
KitButton* backButtonOf(BaseViewController* screen)
{
    return qobject_cast<KitButton*>(screen->navigationItem()->leftBarButtonView());
}

// A key as the platform delivers it (through the window to its focus widget), optionally a repeat
// of a held key.
void sendKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false)
{
    // An ordinary key goes through QTest::keyClick on the window handle, which sends both press
    // and release, so focus handling, filters and shortcuts on the way all see it.
    if (!autoRepeat) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        return;
    }
    // A repeat is a lone press with autoRepeat set and no release, as a platform sends while the
    // key is held. Its text is empty.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), true);
    QCoreApplication::sendEvent(window->windowHandle(), &press);
}

// A key event with the time stamp the window system gave it (milliseconds).
void sendTimedKey(QWidget* window, QEvent::Type type, Qt::Key key, quint64 timestamp, bool autoRepeat = false,
    Qt::KeyboardModifiers modifiers = {})
{
    // The stamp lets the receiver pair a release with a press carrying the same time, the X
    // server's way of repeating a held key. heldKeyActsOnce sends such pairs both with and without
    // the autoRepeat mark.
    QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// A screen that takes the shake and opens another screen (id 11) with it, as the home screen opens
// its nearby stations.
class ShakenScreen : public ProbeScreen {
public:
    using ProbeScreen::ProbeScreen;
    // Answering true makes the screen eligible for the window's motion events. The tests expect
    // Ctrl+Shift+S to end in screen 11 opening once nothing holds the window.
    bool canBecomeFirstResponder() const override { return true; }
    void motionEnded(int subtype) override
    {
        // getMyViewController() is null for a screen that is not on a root container, and the
        // check keeps a shake from dereferencing it then. Every subtype other than the shake is
        // ignored.
        if (subtype == EventSubtypeMotionShake && getMyViewController())
            getMyViewController()->showPage(this, new ProbeScreen(11));
    }
};

// A screen with a text field that holds the focus, pushed above the home screen.
struct FieldScreen {
    ProbeScreen* screen;
    QLineEdit* field;
};
// Pushes the screen from the current top and lets the slide finish before adding the field, then
// focuses the field, so the field is the focus widget on return. The field is a child of the
// screen and is deleted with it.
FieldScreen pushFieldScreen(RootHarness& app, ProbeScreen* screen)
{
    app.root()->showPage(app.top(), screen);
    app.settle();
    auto* field = new QLineEdit(screen);
    field->setGeometry(10, 10, 200, 40);
    field->show();
    field->setFocus();
    return { screen, field };
}
// The same, with a plain ProbeScreen of the given id.
FieldScreen pushFieldScreen(RootHarness& app, qint64 pos)
{
    return pushFieldScreen(app, new ProbeScreen(pos));
}

} // namespace

class TestRootContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and each of its data rows. Without it, log entries or an
    // alert still showing from an earlier row would change the counts compared against deliveryLog
    // and visibleAlerts().
    void init()
    {
        deliveryLog.clear();
        qDeleteAll(AlertView::visibleAlerts());
    }

    void showPageFromHomeHandsOverAndLaysOut()
    {
        RootHarness app;
        BaseViewController* home = app.top();
        // A new harness holds only the home screen, id 1.
        QCOMPARE(home->getMyViewPosition(), 1);
        auto* screen = new ProbeScreen(17);
        auto filter = std::make_shared<FilterObj>();
        filter->mKey = QStringLiteral("北陵公园");
        // Passing home as the opener makes home's id the screen's from flag and the flag given to
        // setFilter, 1 in both cases.
        app.root()->showPage(home, screen, filter);
        app.settle();

        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 17 }));
        QCOMPARE(screen->getFromFlag(), 1);
        QCOMPARE(screen->filterCalls, 1);
        QCOMPARE(screen->lastFlag, 1);
        QCOMPARE(screen->lastFilter, filter);
        // Below the 64-point title bar, the rest of the 568-point window.
        QCOMPARE(screen->geometry(), QRect(0, 64, 320, 504));
        QCOMPARE(screen->getMyHeight(), 504.0);
        QVERIFY(screen->isVisible());
        // The screen below is hidden, not removed: it stays on the stack.
        QVERIFY(!home->isVisible());
        // The expected text is the id table's title for 17, the one backTitleIsMeasured's first
        // row takes from Configs::getTitleByPos.
        QCOMPARE(backButtonOf(screen)->title(), QStringLiteral("公告栏"));

        // The back button returns; the screen is deleted once off screen.
        QPointer<ProbeScreen> gone(screen);
        QTest::mouseClick(backButtonOf(screen), Qt::LeftButton);
        app.settle();
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1 }));
        // gone is a QPointer, so it reads null once the screen is deleted instead of dangling. The
        // settle before it lets the slide out finish, which the deletion waits for.
        QVERIFY(gone.isNull());
        QVERIFY(home->isVisible());
    }

    // A replaced main controller, and its screens, go away; the new one fills the root. Nil only
    // removes the old one.
    void replacedMainControllerIsFreed()
    {
        RootHarness app;
        // The old main controller and the home screen inside it are both watched with QPointer,
        // because replacing the controller is expected to delete them.
        QPointer<KitViewController> first = app.root()->mainViewController();
        QPointer<BaseViewController> home = app.top();
        QVERIFY(first && home);
        auto* second = new KitViewController;
        app.root()->setMainViewController(second);
        app.settle();
        QVERIFY(first.isNull());
        QVERIFY(home.isNull());
        QCOMPARE(app.root()->mainViewController(), second);
        // The new controller is reparented to the root and sized to the root's whole rect.
        QCOMPARE(second->parentWidget(), app.root());
        QCOMPARE(second->geometry(), app.root()->rect());
        QVERIFY(second->isVisible());

        // Watches that passing nullptr still deletes the controller it replaces.
        QPointer<KitViewController> secondAlive = second;
        app.root()->setMainViewController(nullptr);
        app.settle();
        QVERIFY(secondAlive.isNull());
        QVERIFY(!app.root()->mainViewController());
    }

    void showPageWithoutFilterFromHome()
    {
        RootHarness app;
        auto* screen = new ProbeScreen(19);
        // No settle is needed, since setFilter runs inside showPage itself: flag 1 from home and a
        // null filter when none is passed.
        app.root()->showPage(app.top(), screen);
        QCOMPARE(screen->lastFlag, 1);
        QVERIFY(!screen->lastFilter);
    }

    void backTitleIsMeasured_data()
    {
        // Rows use a title from Configs' id table (null backTitle, id 17), a screen's own title, a
        // null title with id 7, and a title too long for the room beside a 100-wide right view,
        // which must be cut.
        QTest::addColumn<QString>("backTitle");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<int>("rightWidth");
        QTest::addColumn<bool>("cut");

        QTest::newRow("title from the id table") << QString() << qint64(17) << 0 << false;
        QTest::newRow("own title") << QStringLiteral("206路(北行)") << qint64(7) << 0 << false;
        QTest::newRow("no title at all") << QString() << qint64(7) << 0 << false;
        QTest::newRow("long title beside a 100-wide right view")
            << QStringLiteral("这是一个非常非常长的标题，长到标题栏里根本放不下它") << qint64(7) << 100 << true;
    }

    void backTitleIsMeasured()
    {
        QFETCH(QString, backTitle);
        QFETCH(qint64, pos);
        QFETCH(int, rightWidth);
        QFETCH(bool, cut);
        RootHarness app;
        auto* screen = new ProbeScreen(pos, backTitle, rightWidth);
        app.root()->showPage(app.top(), screen);
        app.settle();

        // The same choice the container makes: a null backTitle falls back to the id table's title
        // for the screen's id.
        const QString title = backTitle.isNull() ? Configs::getTitleByPos(pos) : backTitle;
        // The room left for the title is the 320-wide bar less the right view and 40. For the cut
        // row that is 320 − 100 − 40 = 180.
        const double room = 320 - rightWidth - 40;
        // measureBackTitle is the container's own measure, so the button is checked against its
        // arithmetic rather than fixed pixel sizes.
        const QSizeF measured = ViewController::measureBackTitle(title, room);
        KitButton* back = backButtonOf(screen);
        QVERIFY(back);
        QCOMPARE(back->title(), title);
        // The button is the measured text width plus 30, rounded to whole pixels.
        QCOMPARE(back->width(), qRound(measured.width() + 30));
        QVERIFY(measured.width() <= room);
        if (cut) {
            // A title that does not fit is measured at exactly the room. Its displayed text ends
            // in an ellipsis (U+2026), while title() keeps the full string.
            QCOMPARE(measured.width(), room);
            QVERIFY(back->displayedTitle().endsWith(QChar(0x2026)));
        } else {
            QCOMPARE(back->displayedTitle(), title);
        }
        // The button sits at the left edge pulled in by the -10 spacer.
        QCOMPARE(back->x(), NavigationBar::sideMargin - 10);
        // Without a right view the navigation item has none to check.
        if (rightWidth) {
            QWidget* right = screen->navigationItem()->rightBarButtonView();
            // The -5 spacer pulls the right view towards the edge.
            QCOMPARE(right->geometry().right() + 1, 320 - NavigationBar::sideMargin + 5);
        }
    }

    void showPreviousReturnsBelowTheTop_data()
    {
        QTest::addColumn<QList<qint64>>("pushed");
        QTest::addColumn<qint64>("wanted");
        QTest::addColumn<QList<qint64>>("stackAfter");
        QTest::addColumn<int>("restartedIndex"); // index in the stack of the screen that got onRestart

        // pushed lists the ids pushed above home, in order. A restartedIndex of -1 marks rows
        // where nothing is returned to. 0 is home, which is not a ProbeScreen and is not read.
        QTest::newRow("stack of one pops nothing") << QList<qint64>() << qint64(1) << QList<qint64>({ 1 }) << -1;
        QTest::newRow("back to the opener") << QList<qint64>({ 7, 19 }) << qint64(7) << QList<qint64>({ 1, 7 }) << 1;
        QTest::newRow("back past two screens") << QList<qint64>({ 7, 19, 50 }) << qint64(7)
                                               << QList<qint64>({ 1, 7 }) << 1;
        // The search starts below the top: with 7 and 7 pushed, asking for 7 lands on the lower 7.
        QTest::newRow("the top's own id returns to the one below")
            << QList<qint64>({ 7, 7 }) << qint64(7) << QList<qint64>({ 1, 7 }) << 1;
        // Home's id 1 pops every pushed screen, and an id found nowhere below leaves the stack as
        // it was.
        QTest::newRow("home at the bottom") << QList<qint64>({ 9, 19 }) << qint64(1) << QList<qint64>({ 1 }) << 0;
        QTest::newRow("id not on the stack changes nothing")
            << QList<qint64>({ 7, 19 }) << qint64(3) << QList<qint64>({ 1, 7, 19 }) << -1;
    }

    void showPreviousReturnsBelowTheTop()
    {
        QFETCH(QList<qint64>, pushed);
        QFETCH(qint64, wanted);
        QFETCH(QList<qint64>, stackAfter);
        QFETCH(int, restartedIndex);
        RootHarness app;
        QList<ProbeScreen*> screens;
        for (qint64 pos : pushed) {
            screens.append(new ProbeScreen(pos));
            app.root()->showPage(app.top(), screens.last());
            app.settle();
        }
        auto filter = std::make_shared<FilterObj>();
        // The top is passed as the screen being left, with a fresh filter. The screen returned to
        // gets that filter, and the left screen's id as the flag.
        app.root()->showPrevious(app.top(), wanted, filter);
        app.settle();
        QCOMPARE(stackIds(app.root()), stackAfter);
        if (restartedIndex >= 1) {
            // screens has no entry for home, so stack index n is screens[n - 1].
            ProbeScreen* target = screens.at(restartedIndex - 1);
            QCOMPARE(target->restarts, 1);
            QCOMPARE(target->lastFilter, filter);
            // The flag is the id of the screen that was left, which is the last one pushed.
            QCOMPARE(target->lastFlag, pushed.last());
        }
        // Only screens still on the stack are read (index < stackAfter.size() - 1), because the
        // popped ones are deleted. Of those, every one but the target must not have been
        // restarted.
        for (int index = 0; index < screens.size(); ++index)
            if (index != restartedIndex - 1 && index < stackAfter.size() - 1)
                QCOMPARE(screens.at(index)->restarts, 0);
    }

    void getPageObjByPosAnswersTheUpperOne()
    {
        RootHarness app;
        auto* lower = new ProbeScreen(7);
        auto* upper = new ProbeScreen(7);
        app.root()->showPage(app.top(), lower);
        // Opened from lower, which is the top at that moment. There is no settle between these
        // pushes.
        app.root()->showPage(lower, new ProbeScreen(19));
        app.root()->showPage(app.top(), upper);
        app.settle();
        // Two screens share id 7 in the stack 1, 7, 19, 7, and the search answers the upper one.
        // Id 1 answers home, and an id on no screen answers null.
        QCOMPARE(app.root()->getPageObjByPos(7), upper);
        QCOMPARE(app.root()->getPageObjByPos(1), app.root()->getControllers().first());
        QVERIFY(!app.root()->getPageObjByPos(3));
    }

    void deliveriesGoBottomFirstOrToTheTop()
    {
        RootHarness app;
        app.root()->showPage(app.top(), new ProbeScreen(9));
        app.root()->showPage(app.top(), new ProbeScreen(16));
        app.settle();

        // The home screen is at the bottom; it records nothing, the two probes do, bottom first.
        app.root()->onNoticeResult(nullptr, 0, true);
        QCOMPARE(deliveryLog, QStringList({ QStringLiteral("9:1"), QStringLiteral("16:1") }));
        deliveryLog.clear();
        // A non-zero code, 1 here, reaches no screen at all.
        app.root()->onNoticeResult(nullptr, 1, true);
        QVERIFY(deliveryLog.isEmpty());

        // A response goes to the top screen only (16), with the task's request code 9 and the code
        // 1 passed in. Screen 9 logs nothing.
        auto task = std::make_shared<NetRequestObj>();
        task->requestCode = 9;
        app.root()->providerResponse(task, 1);
        QCOMPARE(deliveryLog, QStringList({ QStringLiteral("response 16 9 1") }));
    }

    void locationFilter_data()
    {
        // Each row's positions are fed in order, and passedOn counts those the top screen
        // receives. A latitude or longitude of exactly 0 counts as no position, and a repeat of
        // the last one passed is dropped. So the moving row passes all three changes and the
        // repeated row one.
        QTest::addColumn<QList<QPointF>>("fixes"); // (lat, lng); NaN stands for a nil location
        QTest::addColumn<int>("passedOn");
        const double nil = qQNaN();
        QTest::newRow("no fix yet: latitude 0") << QList<QPointF>({ { 0, 123.4 } }) << 0;
        QTest::newRow("longitude 0") << QList<QPointF>({ { 41.7, 0 } }) << 0;
        QTest::newRow("nil location") << QList<QPointF>({ { nil, nil } }) << 0;
        QTest::newRow("first real fix") << QList<QPointF>({ { 0, 0 }, { 41.7, 123.4 } }) << 1;
        QTest::newRow("same position twice") << QList<QPointF>({ { 41.7, 123.4 }, { 41.7, 123.4 } }) << 1;
        QTest::newRow("moving") << QList<QPointF>({ { 41.7, 123.4 }, { 41.7, 123.5 }, { 41.8, 123.5 } }) << 3;
    }

    void locationFilter()
    {
        QFETCH(QList<QPointF>, fixes);
        QFETCH(int, passedOn);
        RootHarness app;
        auto* below = new ProbeScreen(9);
        auto* top = new ProbeScreen(8);
        app.root()->showPage(app.top(), below);
        app.root()->showPage(below, top);
        for (const QPointF& fix : fixes) {
            // A NaN row becomes an empty std::any with both coordinates 0, which is how a nil
            // location reaches the container.
            const std::any location = std::isnan(fix.x()) ? std::any() : std::any(fix);
            app.root()->didUpdateUserLocation(
                location, std::isnan(fix.x()) ? 0 : fix.x(), std::isnan(fix.y()) ? 0 : fix.y());
        }
        // Updates go to the top screen only. The screen below never gets one, even though no
        // settle ran after the pushes.
        QCOMPARE(top->locations, passedOn);
        QCOMPARE(below->locations, 0);
    }

    void dialogVariants_data()
    {
        // When custom is false, the three-argument showDialog with its default texts is used. A
        // null cancel text gives an alert with the confirming button alone.
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<QString>("cancelText");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("default texts") << false << QString() << QString()
                                       << QStringList({ QStringLiteral("确定"), QStringLiteral("取消") });
        QTest::newRow("alarm dialog") << true << QStringLiteral("设置提醒") << QStringLiteral("取消设置")
                                      << QStringList({ QStringLiteral("设置提醒"), QStringLiteral("取消设置") });
        QTest::newRow("no dismiss text") << true << QStringLiteral("知道了") << QString()
                                         << QStringList({ QStringLiteral("知道了") });
    }

    void dialogVariants()
    {
        QFETCH(bool, custom);
        QFETCH(QString, okText);
        QFETCH(QString, cancelText);
        QFETCH(QStringList, buttons);
        RootHarness app;
        RecordingDelegate delegate;
        auto* screen = new ProbeScreen(7);
        app.root()->showPage(app.top(), screen);
        if (custom)
            screen->showDialog(QStringLiteral("设置到站提醒？"), true, &delegate, okText, cancelText);
        else
            screen->showDialog(QStringLiteral("设置到站提醒？"), true, &delegate);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView* alert = AlertView::visibleAlerts().first();
        // showDialog leaves the title empty and puts the text in the message. In every variant the
        // cancel index is 0, the button with the confirming text.
        QVERIFY(alert->title().isEmpty());
        QCOMPARE(alert->message(), QStringLiteral("设置到站提醒？"));
        QCOMPARE(alert->cancelButtonIndex(), 0);
        QCOMPARE(alert->numberOfButtons(), buttons.size());
        for (int index = 0; index < buttons.size(); ++index)
            QCOMPARE(alert->buttonTitleAtIndex(index), buttons.at(index));

        // The confirming text is index 0: a click there tells the delegate 0.
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
        QCOMPARE(delegate.clicked, QList<qint64>({ 0 }));
        QCOMPARE(delegate.dismissed, QList<qint64>({ 0 }));
        // One click reports clicked and dismissing with the same index, and takes the alert out of
        // visibleAlerts.
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    void dialogWithoutAlertShowsNoAlert()
    {
        RootHarness app;
        RecordingDelegate delegate;
        // The false second argument shows no alert and calls no delegate.
        app.root()->showDialog(QStringLiteral("没有搜索到相关信息！"), false, &delegate);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(delegate.clicked.isEmpty());
        // A two-second message over the root container instead.
        const auto toasts = app.root()->findChildren<Toast*>();
        QCOMPARE(toasts.size(), 1);
        // QTRY_VERIFY polls until the toast's label exists before its text is read.
        QTRY_VERIFY(toasts.first()->toastLabel());
        QCOMPARE(toasts.first()->toastLabel()->text(), QStringLiteral("没有搜索到相关信息！"));
    }

    void busyIndicatorBlocksTouchesUntilOneHide()
    {
        RootHarness app;
        QWindow* window = app.window()->windowHandle();
        // The clicks below go to the window handle by position, so the window must be exposed for
        // them to be delivered.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* probe = new ProbeScreen(9);
        app.root()->showPage(app.top(), probe);
        app.settle();
        auto* button = new QPushButton(QStringLiteral("tap"), probe);
        button->setGeometry(10, 10, 100, 40);
        button->show();
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        // The button's centre in window coordinates, the point the window-level clicks aim at.
        const QPoint inWindow = button->mapTo(app.window(), button->rect().center());

        app.root()->showProgress(QStringLiteral("正在搜索中..."));
        // A second showProgress, this time without text. The single hideProgress below still hides
        // everything, so the calls are not counted.
        app.root()->showProgress();
        ActivityIndicatorView* indicator = app.root()->progressIndicator();
        QVERIFY(indicator->isVisible() && indicator->isAnimating());
        // The 80 by 80 indicator is centred in the 320 by 568 window: (320 − 80) / 2 = 120 and
        // (568 − 80) / 2 = 244.
        QCOMPARE(indicator->geometry(), QRect(120, 244, 80, 80));
        // The platform's network activity indicator goes on and off with the busy indicator.
        QVERIFY(AppState::shared().networkActivityIndicatorVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow);
        // The click at the button's point did not reach the button while busy.
        QCOMPARE(clicks.count(), 0);

        app.root()->hideProgress();
        QVERIFY(!indicator->isVisible());
        QVERIFY(!AppState::shared().networkActivityIndicatorVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow);
        QCOMPARE(clicks.count(), 1);
    }

    // While busy no key does anything: no typing, no Enter, no back key, no shortcut. One hide
    // gives them all back.
    void busyIndicatorBlocksKeys()
    {
        RootHarness app;
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.root()->showPage(app.top(), new ProbeScreen(9));
        // The stack is now 1, 9, 10, with the focus in screen 10's field.
        const auto [screen, field] = pushFieldScreen(app, 10);
        QSignalSpy returns(field, &QLineEdit::returnPressed);
        // A window-wide Ctrl+K shortcut shows whether shortcuts get through.
        QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), app.window());
        QSignalSpy shortcuts(&shortcut, &QShortcut::activated);

        app.root()->showProgress(QStringLiteral("正在登录中..."));
        // A, Return and Escape cover typing, the field's Enter and one back key. Alt+Left below is
        // the other back key.
        for (const Qt::Key key : { Qt::Key_A, Qt::Key_Return, Qt::Key_Escape })
            sendKey(app.window(), key);
        sendKey(app.window(), Qt::Key_Left, Qt::AltModifier);
        sendKey(app.window(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
        QCOMPARE(returns.count(), 0);
        QCOMPARE(shortcuts.count(), 0);
        // Neither Escape nor Alt+Left went back.
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 9, 10 }));

        // Each of the same inputs acts again once the indicator is hidden.
        app.root()->hideProgress();
        sendKey(app.window(), Qt::Key_A);
        sendKey(app.window(), Qt::Key_Return);
        sendKey(app.window(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("a"));
        QCOMPARE(returns.count(), 1);
        QCOMPARE(shortcuts.count(), 1);
    }

    // Escape, Alt+Left and the mouse's back button press the title bar's back button: one screen
    // per press, a held key included; nothing on the home screen, none under an alert or while busy.
    void backKeys_data()
    {
        // pushed is how many screens sit above home, cover what shows over them, and left how many
        // screens are expected above home afterwards. Each back press takes one, held rows still
        // take just one, and the Backspace, home, alert and busy rows take none.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<int>("left");
        QTest::newRow("Escape") << "Escape" << 2 << "" << 1;
        QTest::newRow("Alt+Left") << "Alt+Left" << 2 << "" << 1;
        QTest::newRow("mouse back button") << "mouse" << 2 << "" << 1;
        QTest::newRow("Escape held") << "Escape held" << 2 << "" << 1;
        QTest::newRow("Alt+Left held") << "Alt+Left held" << 2 << "" << 1;
        QTest::newRow("Backspace is no back key") << "Backspace" << 2 << "" << 2;
        QTest::newRow("Escape on the home screen") << "Escape" << 0 << "" << 0;
        QTest::newRow("mouse back on the home screen") << "mouse" << 0 << "" << 0;
        QTest::newRow("Alt+Left under an alert") << "Alt+Left" << 2 << "alert" << 2;
        QTest::newRow("mouse back under an alert") << "mouse" << 2 << "alert" << 2;
        QTest::newRow("mouse back while busy") << "mouse" << 2 << "busy" << 2;
    }
    void backKeys()
    {
        QFETCH(QString, input);
        QFETCH(int, pushed);
        QFETCH(QString, cover);
        QFETCH(int, left);
        RootHarness app;
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        for (int index = 0; index < pushed; ++index) {
            // Ids 30 and 31, each slide finished before the next push.
            app.root()->showPage(app.top(), new ProbeScreen(30 + index));
            app.settle();
        }
        // Where the back button is (or would be).
        const QPoint backInWindow(20, 42);
        // Checks that (20, 42) hits the top screen's back button, so the mouse rows land on it. On
        // the home screen there is none.
        if (pushed > 0)
            QCOMPARE(app.window()->childAt(backInWindow), backButtonOf(app.top()));
        RecordingDelegate delegate;
        if (cover == QLatin1String("alert"))
            app.top()->showDialog(QStringLiteral("确定要删除所选记录吗？"), true, &delegate);
        else if (cover == QLatin1String("busy"))
            app.root()->showProgress();

        if (input == QLatin1String("mouse")) {
            // The mouse's back button, not a left click, at the back button's point.
            QTest::mouseClick(app.window()->windowHandle(), Qt::BackButton, {}, backInWindow);
        } else {
            // Maps the row's name to its key. Backspace is the fallback, used by its own row.
            const Qt::Key key = input.startsWith(QLatin1String("Escape")) ? Qt::Key_Escape
                : input.startsWith(QLatin1String("Alt+Left"))               ? Qt::Key_Left
                                                                            : Qt::Key_Backspace;
            const Qt::KeyboardModifiers modifiers = key == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier;
            sendKey(app.window(), key, modifiers);
            // A held key is the press above followed by three repeats, with no releases in
            // between.
            if (input.endsWith(QLatin1String("held")))
                for (int repeat = 0; repeat < 3; ++repeat)
                    sendKey(app.window(), key, modifiers, true);
        }
        app.settle();
        QCOMPARE(app.root()->getControllers().size(), 1 + left);
        // No row reaches the alert's delegate: neither back key nor the mouse back button presses
        // an alert button.
        QCOMPARE(delegate.clicked, QList<qint64>());
        // Clears the busy row's indicator. For the other rows there is nothing to hide.
        app.root()->hideProgress();
    }

    // Enter presses the alert's first button (index 0, the confirming text), Escape its last (the
    // dismissing text, or the only button). No key reaches the screen under it, a held key presses
    // once, and the focus goes back where it was.
    void alertKeys_data()
    {
        QTest::addColumn<QString>("okText");
        QTest::addColumn<QString>("cancelText");
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("pressed");
        // pressed is the index the delegate must be told. With a single button, Escape presses
        // index 0 too.
        QTest::newRow("Enter: 确定 of 确定/取消") << "确定" << "取消" << int(Qt::Key_Return) << qint64(0);
        QTest::newRow("keypad Enter") << "确定" << "取消" << int(Qt::Key_Enter) << qint64(0);
        QTest::newRow("Escape: 取消 of 确定/取消") << "确定" << "取消" << int(Qt::Key_Escape) << qint64(1);
        QTest::newRow("Escape: 取消设置 of the alarm dialog") << "设置提醒"
                                                              << "取消设置" << int(Qt::Key_Escape) << qint64(1);
        QTest::newRow("Enter: the only button") << "知道了" << QString() << int(Qt::Key_Return) << qint64(0);
        QTest::newRow("Escape: the only button") << "知道了" << QString() << int(Qt::Key_Escape) << qint64(0);
    }
    void alertKeys()
    {
        QFETCH(QString, okText);
        QFETCH(QString, cancelText);
        QFETCH(int, key);
        QFETCH(qint64, pressed);
        RootHarness app;
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.root()->showPage(app.top(), new ProbeScreen(9));
        const auto [screen, field] = pushFieldScreen(app, 10);
        QSignalSpy returns(field, &QLineEdit::returnPressed);
        RecordingDelegate delegate;
        screen->showDialog(QStringLiteral("设置到站提醒？"), true, &delegate, okText, cancelText);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);

        // X first, to check that typing does not reach the field under the alert.
        sendKey(app.window(), Qt::Key_X);
        // The alert acts only on a fresh press. This repeat, with no press before it, clicks
        // nothing.
        sendKey(app.window(), Qt::Key(key), {}, true);
        QCOMPARE(delegate.clicked, QList<qint64>());
        // A fresh press clicks and dismisses with the same index.
        sendKey(app.window(), Qt::Key(key));
        QCOMPARE(delegate.clicked, QList<qint64>({ pressed }));
        QCOMPARE(delegate.dismissed, QList<qint64>({ pressed }));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // The key went no further than the alert: the screen is still on top, its field untouched.
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 9, 10 }));
        QCOMPARE(returns.count(), 0);
        QCOMPARE(field->text(), QString());
        // With the alert gone the field has the focus back, so B types into it.
        sendKey(app.window(), Qt::Key_B);
        QCOMPARE(field->text(), QStringLiteral("b"));
    }

    // A held key acts once: on an overlay, the press that closes it, and none of its repeats, on
    // what it uncovers (the form is not sent, no screen goes back) until the key is pressed anew;
    // on a screen, the press that goes back or sends the form. The X server repeats a held key as
    // a release and a press with one time stamp, which Qt marks as a repeat only when the two arrive
    // together; on a busy machine they come unmarked. Other window systems repeat the press alone.
    void heldKeyActsOnce_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("repeats"); // "marked", "unmarked" or "presses alone"
        QTest::newRow("Enter on an alert") << "alert" << int(Qt::Key_Return) << "marked";
        QTest::newRow("Enter on an alert, repeats unmarked") << "alert" << int(Qt::Key_Return) << "unmarked";
        QTest::newRow("Escape on an alert") << "alert" << int(Qt::Key_Escape) << "marked";
        QTest::newRow("Escape on an alert, repeats unmarked") << "alert" << int(Qt::Key_Escape) << "unmarked";
        QTest::newRow("Escape on an action sheet, repeats unmarked") << "sheet" << int(Qt::Key_Escape) << "unmarked";
        QTest::newRow("Escape on an alert, presses alone") << "alert" << int(Qt::Key_Escape) << "presses alone";
        QTest::newRow("Escape on a screen, repeats unmarked") << "none" << int(Qt::Key_Escape) << "unmarked";
        QTest::newRow("Escape on a screen, presses alone") << "none" << int(Qt::Key_Escape) << "presses alone";
        QTest::newRow("Alt+Left on a screen, repeats unmarked") << "none" << int(Qt::Key_Left) << "unmarked";
        QTest::newRow("Enter in a field, repeats unmarked") << "none" << int(Qt::Key_Return) << "unmarked";
        QTest::newRow("Enter in a field, presses alone") << "none" << int(Qt::Key_Return) << "presses alone";
    }
    void heldKeyActsOnce()
    {
        QFETCH(QString, overlay);
        QFETCH(int, key);
        QFETCH(QString, repeats);
        // Alt goes only with Left, making the Alt+Left back key.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier;
        SheetAnswers answers;
        RecordingDelegate delegate;
        // The delegates are declared before the harness, so they are destroyed after it.
        RootHarness app;
        // Every event of a row carries the row's key and modifiers. marked sets autoRepeat.
        const auto send = [&](QEvent::Type type, quint64 time, bool marked = false) {
            sendTimedKey(app.window(), type, Qt::Key(key), time, marked, modifiers);
        };
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.root()->showPage(app.top(), new ProbeScreen(9));
        const auto [screen, field] = pushFieldScreen(app, 10);
        QSignalSpy returns(field, &QLineEdit::returnPressed);
        // This alert has the confirming button only, so Enter and Escape both press index 0. The
        // sheet's Escape is its cancel.
        if (overlay == QLatin1String("alert"))
            screen->showDialog(QStringLiteral("密码错误"), true, &delegate, QStringLiteral("确定"), QString());
        else if (overlay == QLatin1String("sheet"))
            (new ActionSheet(
                 QStringLiteral("请选择账号"), &answers, QStringLiteral("取消"), { QStringLiteral("13800000000") }))
                ->showInView(screen);

        quint64 time = 1000;
        // The first press acts at once. On an overlay it closes it, so exactly one of the two
        // delegates has one click.
        send(QEvent::KeyPress, time);
        const bool onOverlay = overlay != QLatin1String("none");
        // Escape and Alt+Left are back keys. Return is the field's Enter.
        const bool backKey = key != Qt::Key_Return;
        QCOMPARE(delegate.clicked.size() + answers.clicked.size(), onOverlay ? 1 : 0);
        QVERIFY(AlertView::visibleAlerts().isEmpty() && ActionSheet::visibleSheets().isEmpty());
        // Held: the repeats begin after a while, one every 40 ms.
        time += 600;
        // Five repeats stamped 1600, 1640, …, 1760. In the marked and unmarked rows each is a
        // release and a press with the same stamp; in the presses-alone row it is a press only.
        // time ends at 1800, the stamp of the last release.
        for (int repeat = 0; repeat < 5; ++repeat, time += 40) {
            if (repeats != QLatin1String("presses alone"))
                send(QEvent::KeyRelease, time, repeats == QLatin1String("marked"));
            send(QEvent::KeyPress, time, repeats == QLatin1String("marked"));
        }
        send(QEvent::KeyRelease, time);
        app.settle();
        // The screen sees only the first press. Enter there sends the form once, and a back key
        // leaves screen 10 once; after an overlay neither happens.
        const int sent = !onOverlay && !backKey ? 1 : 0;
        const QList<qint64> stack = !onOverlay && backKey ? QList<qint64>({ 1, 9 }) : QList<qint64>({ 1, 9, 10 });
        QCOMPARE(returns.count(), sent);
        QCOMPARE(stackIds(app.root()), stack);
        // While screen 10 is on top, its field has the focus again.
        if (stack.size() == 3)
            QCOMPARE(QApplication::focusWidget(), field);

        // Pressed anew, the key acts on the screen again.
        time += 200;
        // A new press at 2000, with its release 80 later, well apart from the repeats.
        send(QEvent::KeyPress, time);
        send(QEvent::KeyRelease, time + 80);
        app.settle();
        // Enter sends the form once more, and a back key pops one more screen: 10 after an
        // overlay, 9 after the screen's own press.
        if (!backKey)
            QCOMPARE(returns.count(), sent + 1);
        else
            QCOMPARE(stackIds(app.root()), stack.first(stack.size() - 1));
    }

    // An action sheet holds the keys too: nothing reaches the field under it, and Escape is its
    // cancel button; the field has the focus back afterwards.
    void actionSheetKeys()
    {
        SheetAnswers answers;
        RootHarness app;
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        app.root()->showPage(app.top(), new ProbeScreen(9));
        const auto [screen, field] = pushFieldScreen(app, 10);
        // A cancel title and one entry. Escape is expected to report the cancel as index 0.
        auto* sheet = new ActionSheet(
            QStringLiteral("切换账号"), &answers, QStringLiteral("取消"), { QStringLiteral("13800000000") });
        sheet->showInView(screen);
        QCOMPARE(ActionSheet::visibleSheets().size(), 1);

        sendKey(app.window(), Qt::Key_X);
        // Return chooses nothing on the sheet and does not reach the field.
        sendKey(app.window(), Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        QVERIFY(answers.clicked.isEmpty());
        sendKey(app.window(), Qt::Key_Escape);
        QCOMPARE(answers.clicked, QList<qint64>({ 0 }));
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 9, 10 }));
        // The sheet is gone, so the field has the keys again.
        sendKey(app.window(), Qt::Key_B);
        QCOMPARE(field->text(), QStringLiteral("b"));
    }

    // While an alert, an action sheet or the share sheet shows, nothing from the keyboard reaches
    // the screen beneath it: Tab and Shift+Tab keep the focus in it, the window's shortcuts wait
    // (the shake opens no screen), neither typed nor input-method text reaches the field. Its own
    // Enter and Escape still work afterwards, and once it has gone the field has the keys again.
    void overlaysHoldEveryKey_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("input");
        // Fifteen rows: each of the three overlays with each of the five inputs.
        for (const QString overlay : { "alert", "action sheet", "share sheet" })
            for (const QString input : { "Tab", "Shift+Tab", "Ctrl+Shift+S", "text", "input method" })
                QTest::newRow(qPrintable(overlay + QStringLiteral(", ") + input)) << overlay << input;
    }
    void overlaysHoldEveryKey()
    {
        QFETCH(QString, overlay);
        QFETCH(QString, input);
        SheetAnswers answers;
        RecordingDelegate delegate;
        RootHarness app;
        // Focus and keyboard checks need the window active, which the wait confirms.
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // ShakenScreen is pushed directly above home (stack 1, 10) with its field focused.
        const auto [screen, field] = pushFieldScreen(app, new ShakenScreen(10));
        QSignalSpy returns(field, &QLineEdit::returnPressed);
        QCOMPARE(QApplication::focusWidget(), field);

        QPointer<QWidget> shown;
        if (overlay == QLatin1String("alert")) {
            // An alert built directly rather than through showDialog, with two buttons.
            auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("该手机号尚未注册"), &delegate,
                QStringLiteral("确定"), { QStringLiteral("取消") });
            alert->show();
            shown = alert;
        } else if (overlay == QLatin1String("action sheet")) {
            auto* sheet = new ActionSheet(QStringLiteral("切换账号"), &answers, QStringLiteral("取消"),
                { QStringLiteral("13800000000") });
            sheet->showInView(screen);
            shown = sheet;
        } else {
            // The share sheet is a shared instance presented over the screen with one platform,
            // and sheetView() is the widget it shows.
            ShareSheet::Presentation presentation;
            presentation.shareText = QStringLiteral("Velto");
            presentation.platforms = { ShareSheet::WechatSession };
            ShareSheet::shared().presentSnsIconSheetView(screen, presentation);
            shown = ShareSheet::shared().sheetView();
        }
        QVERIFY(shown && shown->isVisible());
        // True when the focus widget is the overlay or lies inside it, and false once the QPointer
        // is null.
        const auto focusInOverlay = [&shown] {
            QWidget* focused = QApplication::focusWidget();
            return shown && focused && (focused == shown || shown->isAncestorOf(focused));
        };
        QVERIFY(focusInOverlay());

        if (input == QLatin1String("Tab")) {
            sendKey(app.window(), Qt::Key_Tab);
        } else if (input == QLatin1String("Shift+Tab")) {
            sendKey(app.window(), Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (input == QLatin1String("Ctrl+Shift+S")) {
            sendKey(app.window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (input == QLatin1String("text")) {
            sendKey(app.window(), Qt::Key_X);
        } else {
            // An input method commits its text to the field it was composing in.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("中"));
            // Sent to the field directly, not through the window. The field must still stay empty.
            QCoreApplication::sendEvent(field, &commit);
        }
        app.settle();
        QCOMPARE(field->text(), QString());
        // The shortcut row opened no screen 11.
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 10 }));
        QVERIFY(shown && shown->isVisible());
        QVERIFY(focusInOverlay());

        // Enter confirms the alert; the sheets have no Enter, Escape cancels them.
        sendKey(app.window(), Qt::Key_Return);
        app.settle();
        // The alert reports 0 and is deleted. The sheets stay up on Enter.
        if (overlay == QLatin1String("alert")) {
            QCOMPARE(delegate.clicked, QList<qint64>({ 0 }));
            QVERIFY(!shown);
        } else {
            QVERIFY(shown && shown->isVisible());
            sendKey(app.window(), Qt::Key_Escape);
            app.settle();
            // A share sheet may be hidden rather than deleted, so either state counts as gone.
            QVERIFY(!shown || !shown->isVisible());
            if (overlay == QLatin1String("action sheet"))
                QCOMPARE(answers.clicked, QList<qint64>({ 0 }));
        }
        // None of the keys sent the field's form, and no screen was opened or closed.
        QCOMPARE(returns.count(), 0);
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 10 }));

        // Gone: the field has the keys back, and the shortcut works again.
        sendKey(app.window(), Qt::Key_B);
        QCOMPARE(field->text(), QStringLiteral("b"));
        sendKey(app.window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        app.settle();
        // Ctrl+Shift+S now ends in screen 11, opened by ShakenScreen.
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 10, 11 }));
    }

    // An alert over an action sheet (the arrival alarm firing while a sheet is open) holds the keys
    // first; whichever goes first, the field beneath has the keys back once both have gone.
    void stackedOverlaysTakeTurns_data()
    {
        QTest::addColumn<bool>("sheetGoesFirst");
        QTest::newRow("the alert goes first") << false;
        QTest::newRow("the sheet beneath goes first") << true;
    }
    void stackedOverlaysTakeTurns()
    {
        QFETCH(bool, sheetGoesFirst);
        SheetAnswers answers;
        RecordingDelegate delegate;
        RootHarness app;
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        const auto [screen, field] = pushFieldScreen(app, 10);
        // The sheet first, then an alert over it. Both are watched with QPointer, because closing
        // them is expected to delete them.
        QPointer<ActionSheet> sheet = new ActionSheet(QStringLiteral("切换账号"), &answers, QStringLiteral("取消"),
            { QStringLiteral("13800000000") });
        sheet->showInView(screen);
        QPointer<AlertView> alert = new AlertView(QStringLiteral("提示"), QStringLiteral("车辆即将到站"), &delegate,
            QStringLiteral("确定"));
        alert->show();
        // The newest overlay, the alert, takes the focus.
        QCOMPARE(QApplication::focusWidget(), alert.data());

        // Tab does not move the focus out of the alert to the sheet or the field.
        sendKey(app.window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), alert.data());
        if (sheetGoesFirst) {
            // Dismissed by code with index 0 and no animation. The alert keeps the focus.
            sheet->dismissWithClickedButtonIndex(0, false);
            QCOMPARE(QApplication::focusWidget(), alert.data());
            // Escape presses the alert's only button, 0.
            sendKey(app.window(), Qt::Key_Escape);
        } else {
            sendKey(app.window(), Qt::Key_Escape);
            // With the alert gone the focus moves to the sheet beneath, not the field, and the
            // Escape that closed the alert did not reach the sheet.
            QCOMPARE(QApplication::focusWidget(), sheet.data());
            QVERIFY(answers.clicked.isEmpty());
            sendKey(app.window(), Qt::Key_Escape);
        }
        app.settle();
        QCOMPARE(delegate.clicked, QList<qint64>({ 0 }));
        QCOMPARE(answers.clicked, QList<qint64>({ 0 }));
        // Both overlays are deleted, and the focus is back on the field that held it first.
        QVERIFY(!alert && !sheet);
        QCOMPARE(QApplication::focusWidget(), field);
        sendKey(app.window(), Qt::Key_B);
        QCOMPARE(field->text(), QStringLiteral("b"));
    }

    // While a payment window is open the payment app is in front: the application's window takes
    // no input, its title bar included, even when the rider brings it to the front. Once the
    // payment has answered, the same input acts again.
    void paymentWindowHoldsTheWindow_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QList<qint64>>("afterwards"); // the stack once the same input acts
        // gone is the stack with home alone, where each back input ends once the payment has
        // answered.
        const QList<qint64> gone { 1 };
        for (const QString service : { "WeChat Pay", "Alipay" }) {
            QTest::newRow(qPrintable(service + QStringLiteral(", Escape"))) << service << "Escape" << gone;
            QTest::newRow(qPrintable(service + QStringLiteral(", Alt+Left"))) << service << "Alt+Left" << gone;
        }
        QTest::newRow("title bar's back button") << "WeChat Pay" << "back button" << gone;
        QTest::newRow("mouse back button") << "WeChat Pay" << "mouse back" << gone;
        // The shortcut pushes 11 over 10, and text leaves the stack alone and types x.
        QTest::newRow("Ctrl+Shift+S") << "WeChat Pay" << "Ctrl+Shift+S" << QList<qint64>({ 1, 10, 11 });
        QTest::newRow("text") << "Alipay" << "text" << QList<qint64>({ 1, 10 });
    }
    void paymentWindowHoldsTheWindow()
    {
        QFETCH(QString, service);
        QFETCH(QString, input);
        QFETCH(QList<qint64>, afterwards);
        RootHarness app;
        // ShakenScreen directly above home, so one back leaves home alone.
        const auto [screen, field] = pushFieldScreen(app, new ShakenScreen(10));
        const QPoint backInWindow(20, 42);
        QCOMPARE(app.window()->childAt(backInWindow), backButtonOf(screen));

        if (service == QLatin1String("WeChat Pay")) {
            PayReq req;
            req.prepayId = QStringLiteral("wx201410272009395522657a690389285100");
            // sendReq must succeed, and it opens the PaySheet that PaySheet::current() returns
            // below.
            QVERIFY(WXApi::sendReq(req));
        } else {
            // The Alipay route opens the same PaySheet. The order string and the registered app id
            // are passed as given, with no callback.
            AlipaySDK::defaultService().payOrder(
                QStringLiteral("out_trade_no=\"VLT1\"&total_fee=\"0.01\"&sign=\"c2lnbg%3D%3D\"&sign_type=\"RSA\""),
                WXApi::registeredAppId(), nullptr);
        }
        QPointer<PaySheet> sheet = PaySheet::current();
        QVERIFY(sheet && sheet->isVisible());
        // The rider brings the application's window to the front, past the payment window.
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));

        // Sends the row's input once, then settles so any slide it started ends before the stack
        // is read.
        const auto act = [&] {
            if (input == QLatin1String("back button"))
                QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, backInWindow);
            else if (input == QLatin1String("mouse back"))
                QTest::mouseClick(app.window()->windowHandle(), Qt::BackButton, {}, backInWindow);
            else if (input == QLatin1String("Escape"))
                sendKey(app.window(), Qt::Key_Escape);
            else if (input == QLatin1String("Alt+Left"))
                sendKey(app.window(), Qt::Key_Left, Qt::AltModifier);
            else if (input == QLatin1String("Ctrl+Shift+S"))
                sendKey(app.window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            else
                sendKey(app.window(), Qt::Key_X);
            app.settle();
        };
        act();
        // The input did nothing: the stack is still 1, 10, the field is empty and the sheet still
        // shows.
        QCOMPARE(stackIds(app.root()), QList<qint64>({ 1, 10 }));
        QCOMPARE(field->text(), QString());
        QVERIFY(sheet && sheet->isVisible());

        // Answering Cancelled closes the payment. The window is then activated again and must give
        // the field its focus back.
        sheet->choose(PaySheet::Cancelled);
        app.settle();
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        QCOMPARE(QApplication::focusWidget(), field);
        act();
        QCOMPARE(stackIds(app.root()), afterwards);
        if (input == QLatin1String("text"))
            QCOMPARE(field->text(), QStringLiteral("x"));
    }

    // Screens that slide in or out take no click until they are in place: a double-click on an
    // entry opens one screen, and one on the back button goes back one. The slide is made long, so
    // the second click surely comes while it runs.
    void doubleClickDuringTheSlideActsOnce_data()
    {
        // (95, 300) and (31, 300) lie on two of the home screen's entries, each of which opens one
        // screen. (20, 42) is the back button.
        QTest::addColumn<QPoint>("at"); // in the window
        QTest::addColumn<int>("screensAbove"); // screens pushed above the home screen first
        QTest::addColumn<int>("screensAfter");
        QTest::newRow("到站查询") << QPoint(95, 300) << 0 << 2;
        QTest::newRow("我要去") << QPoint(31, 300) << 0 << 2;
        QTest::newRow("back button") << QPoint(20, 42) << 2 << 2;
    }
    void doubleClickDuringTheSlideActsOnce()
    {
        QFETCH(QPoint, at);
        QFETCH(int, screensAbove);
        QFETCH(int, screensAfter);
        RootHarness app;
        for (int i = 0; i < screensAbove; ++i) {
            app.root()->showPage(app.top(), new ProbeScreen(10 + i));
            app.settle();
        }
        auto* nav = qobject_cast<NavigationController*>(app.root()->mainViewController());
        QVERIFY(nav);
        // A Transition of duration 60, added to the navigation controller under the key
        // "animation", makes the slide long.
        auto slowSlide = std::make_shared<Transition>();
        slowSlide->duration = 60;
        nav->addAnimation(slowSlide, QStringLiteral("animation"));

        // The first click acts at once: the stack already has its new size while the slide still
        // runs.
        QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(app.root()->getControllers().size(), screensAfter);
        // A double-click and one more click at the same point arrive during the slide and change
        // nothing.
        QTest::mouseDClick(app.window()->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, at);
        app.settle();
        QCOMPARE(app.root()->getControllers().size(), screensAfter);

        // In place, the screen on top takes clicks again.
        QPointer<BaseViewController> top = app.top();
        QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, QPoint(20, 42));
        app.settle();
        QVERIFY(!top);
    }

    // Keys act while the screens slide: what the rider types right after opening a screen reaches
    // its field, not the field of the screen going away (nor nowhere).
    void typingDuringTheSlideReachesTheNewScreen()
    {
        RootHarness app;
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // Screen 10 with its focused field is the one going away.
        QLineEdit* leaving = pushFieldScreen(app, 10).field;
        QCOMPARE(QApplication::focusWidget(), leaving);
        auto* nav = qobject_cast<NavigationController*>(app.root()->mainViewController());
        QVERIFY(nav);
        auto slowSlide = std::make_shared<Transition>();
        slowSlide->duration = 60;
        nav->addAnimation(slowSlide, QStringLiteral("animation"));

        auto* screen = new ProbeScreen(11);
        // The test neither shows nor focuses the new field; showPage is expected to give it the
        // focus.
        auto* field = new QLineEdit(screen);
        field->setGeometry(10, 10, 200, 40);
        app.root()->showPage(app.top(), screen);
        // X is sent right after showPage, before any settle, while the slide runs.
        sendKey(app.window(), Qt::Key_X);
        QCOMPARE(field->text(), QStringLiteral("x"));
        QVERIFY(leaving->text().isEmpty());
        app.settle();
        // The focus stays on the new field once it is in place.
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // Closing the window while a payment window waits is refused: the payment window comes to the
    // front to be answered, and the window stays to show its result. Once it has answered, the
    // window closes as usual.
    void closingDuringAPaymentBringsThePaymentForward()
    {
        RootHarness app;
        PayReq req;
        req.prepayId = QStringLiteral("wx201410272009395522657a690389285100");
        QVERIFY(WXApi::sendReq(req));
        QPointer<PaySheet> sheet = PaySheet::current();
        QVERIFY(sheet && sheet->isVisible());
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));

        // As the window manager's close button asks.
        QCloseEvent close;
        // Sent to the window handle, the close event is refused: isAccepted() is false and the
        // window stays visible.
        QCoreApplication::sendEvent(app.window()->windowHandle(), &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(app.window()->isVisible());
        QVERIFY(sheet && sheet->isVisible());
        // QTRY_COMPARE waits until the payment sheet's window has become the focus window.
        QTRY_COMPARE(QGuiApplication::focusWindow(), sheet->windowHandle());

        sheet->choose(PaySheet::Paid);
        app.settle();
        QCloseEvent again;
        // After the Paid answer the close event, sent to the widget this time, is accepted.
        QCoreApplication::sendEvent(app.window(), &again);
        QVERIFY(again.isAccepted());
    }

    // Whichever of the share sheet's buttons closed it (a platform's copies the text and shows a
    // toast), the window's focus is back where it was, and the next screen's field takes the keys.
    void shareSheetGivesTheFocusBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("取消") << "取消";
        QTest::newRow("微信好友") << "微信好友";
    }
    void shareSheetGivesTheFocusBack()
    {
        QFETCH(QString, button);
        RootHarness app;
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // The home screen's carousel holds the focus for its arrow keys, as it takes it when it
        // shows first. Its pages come with the summary request's answer (here: its failure).
        auto* carousel = app.top()->findChild<EScrollerView*>();
        QVERIFY(carousel);
        // Waits up to 20000 ms for the scroll view, which appears once the summary request has
        // answered.
        QTRY_VERIFY_WITH_TIMEOUT(carousel->getScrollView(), 20000);
        QPointer<QWidget> before = carousel->getScrollView();
        before->setFocus();
        QCOMPARE(QApplication::focusWidget(), before.data());

        // (300, 42) is the share button on the home screen's title bar.
        QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, QPoint(300, 42)); // 分享
        QPointer<QWidget> sheet = ShareSheet::shared().sheetView();
        QVERIFY(sheet && sheet->isVisible());
        KitButton* chosen = nullptr;
        // Picks the sheet button whose title matches the row's. If several match, the last one
        // found wins.
        for (KitButton* candidate : sheet->findChildren<KitButton*>())
            if (candidate->title() == button)
                chosen = candidate;
        QVERIFY(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
        app.settle();
        // The sheet may be deleted or only hidden.
        QVERIFY(!sheet || !sheet->isVisible());
        QCOMPARE(QApplication::focusWidget(), before.data());

        auto* screen = new ProbeScreen(10);
        auto* field = new QLineEdit(screen);
        field->setGeometry(10, 10, 200, 40);
        app.root()->showPage(app.top(), screen);
        app.settle();
        // showPage gives the new screen's field the focus, and typing reaches it.
        QCOMPARE(QApplication::focusWidget(), field);
        sendKey(app.window(), Qt::Key_X);
        QCOMPARE(field->text(), QStringLiteral("x"));
    }

    void checkNetStatus()
    {
        RootHarness app;
        // A fixed status of 0, which checkNetStatus treats as offline.
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        // Offline gives false and one alert with a single button.
        QVERIFY(!app.root()->checkNetStatus());
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("网络错误"));
        QCOMPARE(AlertView::visibleAlerts().first()->message(), QStringLiteral("当前设备的网络状态不正常"));
        QCOMPARE(AlertView::visibleAlerts().first()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        QCOMPARE(AlertView::visibleAlerts().first()->numberOfButtons(), 1);
        // Deletes that alert so the online check starts with none visible.
        qDeleteAll(AlertView::visibleAlerts());
        FixedReachability online(Reachability::ReachableViaWiFi);
        Reachability::setShared(&online);
        QVERIFY(app.root()->checkNetStatus());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // Clears the shared instance before the local FixedReachability objects go out of scope.
        Reachability::setShared(nullptr);
    }

    void loginState_data()
    {
        // Login needs both the user name key and userPhone to be set. Every other row is logged
        // out.
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("userPhone");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("both keys") << QStringLiteral("13800000000") << QStringLiteral("13800000000") << true;
        QTest::newRow("no userPhone") << QStringLiteral("13800000000") << QString() << false;
        QTest::newRow("no user name") << QString() << QStringLiteral("13800000000") << false;
        QTest::newRow("neither") << QString() << QString() << false;
    }

    void loginState()
    {
        QFETCH(QString, userName);
        QFETCH(QString, userPhone);
        QFETCH(bool, loggedIn);
        RootHarness app;
        // The previous row's loginOut removed both keys, so a row begins logged out before its own
        // keys are written.
        QVERIFY(!app.root()->isLogin());
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(userName, QStringLiteral("key_current_user_name"));
        defaults.setObject(userPhone, QStringLiteral("userPhone"));
        // A login elsewhere is announced with "Notification".
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("Notification"));
        // The root and the home screen answer alike, and userId is the stored user name.
        QCOMPARE(app.root()->isLogin(), loggedIn);
        QCOMPARE(app.top()->isLogin(), loggedIn);
        QCOMPARE(app.root()->getUserInfo()->userId, userName);

        // guid is set directly to show that loginOut keeps it.
        app.root()->getUserInfo()->guid = QStringLiteral("g-1");
        // loginOut on a screen clears the root's login: userId goes null and both keys are
        // removed, while guid is untouched.
        app.top()->loginOut();
        QVERIFY(!app.root()->isLogin());
        QVERIFY(app.root()->getUserInfo()->userId.isNull());
        QCOMPARE(app.root()->getUserInfo()->guid, QStringLiteral("g-1"));
        QVERIFY(!defaults.contains(QStringLiteral("key_current_user_name")));
        QVERIFY(!defaults.contains(QStringLiteral("userPhone")));
    }

    void noticeTimeText()
    {
        // The value appears twice, joined by a comma, as given: 0 gives "0,0".
        QCOMPARE(ViewController::noticeTimeText(0), QStringLiteral("0,0"));
        QCOMPARE(ViewController::noticeTimeText(1700000000123LL), QStringLiteral("1700000000123,1700000000123"));
    }
};

// With QtWidgets in use, QTEST_MAIN builds main around a QApplication, which the widget tests
// need.
QTEST_MAIN(TestRootContainer)
#include "tst_rootcontainer.moc"
