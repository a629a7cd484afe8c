// The personal centre through the root container, against a business server on the loopback: the
// drawn login state, logging out, and the account switch with its sheet, its answers and its
// failure, which keeps the rider logged in.
#include "AccountScreenTest.h"
#include "EnvelopeServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "data/UserInfo.h"
#include "platform/kit/ActionSheet.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/UserDefaults.h"
#include "platform/kit/ViewTag.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/MoreViewController.h"
#include "screens/account/SuggestViewController.h"
#include "store/FmdbHelper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
// Password column values for the three seeded accounts. The switch tests expect automaticLogin to
// receive one of these stored values, so each account needs its own distinct value.
const QString hashA = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
const QString hashB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
const QString hashC = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");

// Scans every saved row from chaxunzhanghao and returns the time column of the first row whose
// phonenum matches. If no row matches, it returns a null QString, so a comparison such as the one
// against "200" fails instead of crashing.
QString timeOf(const QString& phone)
{
    for (const QVariantMap& row : FmdbHelper().chaxunzhanghao())
        if (row.value("phonenum") == phone)
            return row.value("time").toString();
    return QString();
}
} // namespace

class TestMoreViewController : public AccountScreenTest {
    Q_OBJECT
private:
    // Pushes a fresh MoreViewController over whatever is on top and lets the transition settle. It
    // then returns the top cast back, which is nullptr if something else ended up on top; the
    // callers' QVERIFY catches that.
    MoreViewController* openMore()
    {
        app->root()->showPage(app->top(), new MoreViewController);
        app->settle();
        return qobject_cast<MoreViewController*>(app->top());
    }
    // After ScreenProbe::logIn, the root's Notification is called with an empty payload. This is
    // the same name the switch test expects to see posted, so the root has the login before any
    // screen is opened.
    void logInAs(const QString& phone)
    {
        ScreenProbe::logIn(phone);
        app->root()->Notification(QVariant());
    }

private Q_SLOTS:
    // The database file is deleted and rebuilt for every test function and data row. Each test
    // therefore starts with exactly three accounts, with times 100, 200 and 300. The failure test
    // relies on the second account's 200 surviving.
    void init()
    {
        startWorld();
        QFile::remove(FmdbHelper::databasePath());
        FmdbHelper store;
        store.creatPersonTable();
        QVERIFY(store.insert({ { "phonenum", "13800000001" }, { "password", hashA }, { "time", "100" } }));
        QVERIFY(store.insert({ { "phonenum", "13800000002" }, { "password", hashB }, { "time", "200" } }));
        QVERIFY(store.insert({ { "phonenum", "13800000003" }, { "password", hashC }, { "time", "300" } }));
    }
    void cleanup() { endWorld(1); }

    // Both rows run the same checks, and every expected value is derived from the single flag.
    void drawnState_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in") << true;
        QTest::newRow("logged out") << false;
    }
    void drawnState()
    {
        QFETCH(bool, loggedIn);
        if (loggedIn)
            logInAs("13800000001");
        MoreViewController* more = openMore();
        QVERIFY(more);
        // The view tagged 3000 inside the banner button must exist in both states. It is hidden
        // exactly when the rider is logged in.
        QWidget* invite = ViewTag::viewWithTag(more->loginBannerBtn(), 3000);
        QVERIFY(invite);
        QCOMPARE(invite->isHidden(), loggedIn);
        QCOMPARE(more->loginButton()->title(), loggedIn ? QStringLiteral("注销") : QStringLiteral("登录"));
        // The bottom offset is 72 while logged in and 14 while logged out. The next line ties the
        // login button to it.
        QCOMPARE(more->dengYueshu(), loggedIn ? 72.0 : 14.0);
        // geometry().bottom() is top + height - 1, hence the + 1. With dengYueshu 72, the button's
        // lower edge must meet getMyHeight() - 72, rounded.
        QCOMPARE(more->loginButton()->geometry().bottom() + 1, qRound(more->getMyHeight() - more->dengYueshu()));
        // On a 568-point screen the switch button lies at 446 while logged in, 668 (out of sight) not.
        QCOMPARE(more->qiehuanButtom()->geometry(), QRect(20, loggedIn ? 446 : 668, 280, 44));
        QCOMPARE(more->qiehuanButtom()->title(), QStringLiteral("切换账号"));
        // The logged-out text is rich text with a grey second line and is compared verbatim, so
        // any change to its markup fails here.
        const QString text = more->loginStatusLabel()->text();
        if (loggedIn)
            QCOMPARE(text, QStringLiteral("13800000001"));
        else
            QCOMPARE(text, QStringLiteral("未登录<br><br><span style=\"color:#AAAAAA\">登录后可同步收藏夹</span>"));
    }

    // The button column is the alert index clicked: 0 confirms and 1 cancels.
    void logout_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("loggedOut");
        QTest::newRow("确定") << 0 << true;
        QTest::newRow("取消") << 1 << false;
    }
    void logout()
    {
        QFETCH(int, button);
        QFETCH(bool, loggedOut);
        logInAs("13800000001");
        MoreViewController* more = openMore();
        QVERIFY(more);
        // While logged in, the login button only asks through an alert. Nothing changes until one
        // of its two buttons is clicked.
        QTest::mouseClick(more->loginButton(), Qt::LeftButton);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView* alert = AlertView::visibleAlerts().first();
        QCOMPARE(alert->message(), QStringLiteral("是否退出登录？"));
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
        QCOMPARE(alert->buttonTitleAtIndex(1), QStringLiteral("取消"));
        QTest::mouseClick(alert->buttonAtIndex(button), Qt::LeftButton);
        auto& defaults = UserDefaults::standardUserDefaults();
        // Confirming removes both defaults keys and clears the root's login. Cancelling leaves all
        // three as they were.
        QCOMPARE(defaults.contains("userPhone"), !loggedOut);
        QCOMPARE(defaults.contains("key_current_user_name"), !loggedOut);
        QCOMPARE(app->root()->isLogin(), !loggedOut);
        QCOMPARE(more->loginButton()->title(), loggedOut ? QStringLiteral("登录") : QStringLiteral("注销"));
        // In either case all three saved accounts remain, because logging out does not delete
        // rows.
        QCOMPARE(FmdbHelper().chaxunzhanghao().size(), 3);
    }

    // Logged out, the login button opens a LoginViewController with from flag 2. The login
    // succeeds because automaticLogin answers result 1. When that screen pops back, this one must
    // show the new number, which is not among the seeded rows.
    void loginButtonOpensTheLoginScreenAndItsReturnRedraws()
    {
        server->setAnswer("automaticLogin", "{\"result\":1}");
        MoreViewController* more = openMore();
        QVERIFY(more);
        QTest::mouseClick(more->loginButton(), Qt::LeftButton);
        app->settle();
        auto* login = qobject_cast<LoginViewController*>(app->top());
        QVERIFY(login);
        QCOMPARE(login->getFromFlag(), 2);
        login->usernameTF()->setText("13800000009");
        login->passwordTF()->setText("pw");
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // QTRY because the login reply arrives asynchronously and the pop follows it.
        QTRY_COMPARE(app->top(), more);
        QCOMPARE(more->loginStatusLabel()->text(), QStringLiteral("13800000009"));
        QCOMPARE(more->loginButton()->title(), QStringLiteral("注销"));
    }

    // The sheet leaves the current account out; index i takes row i - 1 of what it lists.
    void switchSheetIndices_data()
    {
        // chosen is the sheet index clicked. For the cancel row, phone and pwd are empty and
        // unused.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pwd");
        QTest::newRow("first of two, as 1") << "13800000001" << QStringList { "13800000002", "13800000003" } << 1
                                            << "13800000002" << hashB;
        QTest::newRow("second of two, as 1") << "13800000001" << QStringList { "13800000002", "13800000003" } << 2
                                             << "13800000003" << hashC;
        // With the second account current, the sheet lists the first and third. Index 1 therefore
        // picks the first account, and its stored hashA must be sent.
        QTest::newRow("around the current one, as 2")
            << "13800000002" << QStringList { "13800000001", "13800000003" } << 1 << "13800000001" << hashA;
        QTest::newRow("cancel") << "13800000002" << QStringList { "13800000001", "13800000003" } << 0 << "" << "";
    }
    void switchSheetIndices()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, listed);
        QFETCH(int, chosen);
        QFETCH(QString, phone);
        QFETCH(QString, pwd);
        server->setAnswer("automaticLogin", "{\"result\":1}");
        logInAs(current);
        MoreViewController* more = openMore();
        QVERIFY(more);
        // The spy is attached before the click so it records the Notification posted during the
        // switch.
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        QTest::mouseClick(more->qiehuanButtom(), Qt::LeftButton);
        QCOMPARE(ActionSheet::visibleSheets().size(), 1);
        ActionSheet* sheet = ActionSheet::visibleSheets().first();
        QCOMPARE(sheet->title(), QStringLiteral("切换账号"));
        QCOMPARE(sheet->buttonTitleAtIndex(0), QStringLiteral("取消"));
        QStringList titles;
        // Index 0 is the cancel button, so the listed accounts start at index 1.
        for (qint64 i = 1; i < sheet->numberOfButtons(); ++i)
            titles << sheet->buttonTitleAtIndex(i);
        QCOMPARE(titles, listed);
        // Taken in whole seconds before the click. The chosen row's time column must be at least
        // this value, which shows the switch wrote a fresh time in seconds since the epoch.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QTest::mouseClick(sheet->buttonAtIndex(chosen), Qt::LeftButton);
        // On cancel, the wait gives any stray request time to arrive. No automaticLogin must have
        // been sent, and the current phone is kept.
        if (chosen == 0) {
            QTest::qWait(100);
            QVERIFY(server->calls("automaticLogin").isEmpty());
            QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("userPhone"), current);
            return;
        }
        // QTRY because the defaults change only after the asynchronous reply is handled.
        QTRY_COMPARE(UserDefaults::standardUserDefaults().stringForKey("userPhone"), phone);
        // The request carries the phone and the stored password value, not a typed password.
        const QVariantMap sent = server->calls("automaticLogin").first();
        QCOMPARE(sent.value("phone").toString(), phone);
        QCOMPARE(sent.value("pwd").toString(), pwd);
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("key_current_user_name"), phone);
        QCOMPARE(app->root()->getUserInfo()->userId, phone);
        QCOMPARE(more->loginStatusLabel()->text(), phone);
        QVERIFY(timeOf(phone).toLongLong() >= before);
        QVERIFY(std::any_of(
            posted.cbegin(), posted.cend(), [](const QList<QVariant>& a) { return a.at(0) == "Notification"; }));
        // The switch refreshes the time only: the hash stays.
        for (const QVariantMap& row : FmdbHelper().chaxunzhanghao())
            if (row.value("phonenum") == phone)
                QCOMPARE(row.value("password").toString(), pwd);
    }

    // The table is rebuilt with only the current account, so the sheet would have nothing to list.
    // An alert is shown instead of any sheet.
    void switchWithoutOtherAccounts()
    {
        QFile::remove(FmdbHelper::databasePath());
        FmdbHelper store;
        store.creatPersonTable();
        QVERIFY(store.insert({ { "phonenum", "13800000001" }, { "password", hashA }, { "time", "100" } }));
        logInAs("13800000001");
        MoreViewController* more = openMore();
        QVERIFY(more);
        QTest::mouseClick(more->qiehuanButtom(), Qt::LeftButton);
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->message(), QStringLiteral("没有可以切换的账号"));
    }

    // A refused or unanswered switch shows the server's message and keeps the rider as before.
    void failedSwitchKeepsTheLogin_data()
    {
        // Rows with a null reply drop the answer. In the offline row the server is also destroyed.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("offline");
        QTest::newRow("result 0") << QByteArray("{\"result\":0,\"rltMsg\":\"密码错误\"}") << false;
        // A string "1" is expected to fail like result 0, so only a numeric 1 counts as success.
        QTest::newRow("result \"1\" as text") << QByteArray("{\"result\":\"1\",\"rltMsg\":\"文本\"}") << false;
        QTest::newRow("no answer") << QByteArray() << false;
        QTest::newRow("offline") << QByteArray() << true;
    }
    void failedSwitchKeepsTheLogin()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, offline);
        if (reply.isNull())
            server->dropAnswer("automaticLogin");
        else
            server->setAnswer("automaticLogin", reply);
        if (offline)
            server.reset(); // nothing listens any more
        logInAs("13800000001");
        MoreViewController* more = openMore();
        QVERIFY(more);
        QTest::mouseClick(more->qiehuanButtom(), Qt::LeftButton);
        // Index 1 is the first listed account, the second seeded one.
        QTest::mouseClick(ActionSheet::visibleSheets().first()->buttonAtIndex(1), Qt::LeftButton);
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView* alert = AlertView::visibleAlerts().first();
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        // The message is the reply's rltMsg, or an empty string when no reply came back.
        QCOMPARE(alert->message(),
            reply.isNull() ? QString() : QJsonDocument::fromJson(reply).object().value("rltMsg").toString());
        // The alert is dismissed before the checks, so they see the state after the failure has
        // been handled.
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
        auto& defaults = UserDefaults::standardUserDefaults();
        QCOMPARE(defaults.stringForKey("userPhone"), QStringLiteral("13800000001"));
        QCOMPARE(defaults.stringForKey("key_current_user_name"), QStringLiteral("13800000001"));
        QVERIFY(app->root()->isLogin());
        QCOMPARE(more->loginStatusLabel()->text(), QStringLiteral("13800000001"));
        // The failed switch left the chosen account's time at its seeded value.
        QCOMPARE(timeOf("13800000002"), QStringLiteral("200"));
    }

    // Each of the three rows must push a screen with its own position id and from flag 2. goBack
    // and settle restore this screen on top before the next row is clicked.
    void rowsOpenTheirScreens()
    {
        MoreViewController* more = openMore();
        QVERIFY(more);
        QCOMPARE(more->rowButtons().size(), 3);
        const QList<qint64> ids { 21, 22, 23 }; // feedback, help, about
        for (int row = 0; row < 3; ++row) {
            QTest::mouseClick(more->rowButtons().at(row), Qt::LeftButton);
            app->settle();
            QCOMPARE(app->top()->getMyViewPosition(), ids.at(row));
            QCOMPARE(app->top()->getFromFlag(), 2);
            app->root()->goBack();
            app->settle();
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMoreViewController)
#include "tst_moreviewcontroller.moc"
