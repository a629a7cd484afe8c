// The login screen through the root container, against a business server on the loopback: the
// pre-fill from the saved accounts, which hash goes out as "pwd", the field checks, the answers,
// the rows written for each check-box combination, the account sheet and the keyboard.
#include "AccountScreenTest.h"
#include "EnvelopeServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "controls/CheckBox.h"
#include "platform/kit/ActionSheet.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/LoginViewController.h"
#include "store/FmdbHelper.h"
#include "util/WXUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
// The screen that opens the login screen: it records the flag it is returned to with.
class OpenerScreen : public BaseViewController {
public:
    qint64 getMyViewPosition() const override { return 25; }
    // Each return to this screen appends its flag in arrival order, so answers() can check that
    // exactly one restart arrived and that it carried 19.
    void onRestart(const FilterObjPtr& filter, qint64 flag) override
    {
        Q_UNUSED(filter)
        restartFlags.append(flag);
    }
    QList<qint64> restartFlags;
};

using Rows = QList<QStringList>; // phone, hash, time

// Two fixed stored hashes, written into the store as they are; tests compare the sent "pwd"
// against them to show that a saved account sends its stored value unchanged.
const QString hashA = QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E");
const QString hashB = QStringLiteral("25F9E794323B453885F5181F1B624D0B");

// Creates the person table first, because init() deletes the database file before every test. Each
// row is phone, hash, time in that order. A failed insert is recorded as a failure but returns
// only from this helper, so the calling test keeps running.
void saveRows(const Rows& rows)
{
    FmdbHelper store;
    store.creatPersonTable();
    for (const QStringList& row : rows)
        QVERIFY(store.insert({ { "phonenum", row.at(0) }, { "password", row.at(1) }, { "time", row.at(2) } }));
}

// Reads every saved account back in the same phone, hash, time order that saveRows() takes, so
// whole tables can be compared with QCOMPARE; the row order is whatever chaxunzhanghao() returns.
Rows storedRows()
{
    Rows rows;
    for (const QVariantMap& row : FmdbHelper().chaxunzhanghao())
        rows << QStringList { row.value("phonenum").toString(), row.value("password").toString(),
            row.value("time").toString() };
    return rows;
}

// A null QString removes the key instead of storing it, which lets prefill tell an absent 保存密码
// apart from an explicit 未选中. The defaults are synchronized before returning, so they are written
// before the test opens the login screen.
void setBoxes(const QString& savePassword, const QString& autoLogin)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    for (const auto& [key, value] : { std::pair { QStringLiteral("保存密码"), savePassword },
             std::pair { QStringLiteral("自动登录"), autoLogin } }) {
        if (value.isNull())
            defaults.removeObjectForKey(key);
        else
            defaults.setObject(value, key);
    }
    defaults.synchronize();
}
} // namespace

// Every test starts from a fresh world with an empty database and an OpenerScreen on top. The
// login screen is pushed over it, so a successful login can be seen as the opener coming back to
// the top.
class TestLoginViewController : public AccountScreenTest {
    Q_OBJECT
private:
    // Pushes a new login screen over the current top and settles. It returns the top cast to
    // LoginViewController, which is null if something else ended up on top; every caller checks
    // this with QVERIFY.
    LoginViewController* openLogin()
    {
        app->root()->showPage(app->top(), new LoginViewController);
        app->settle();
        return qobject_cast<LoginViewController*>(app->top());
    }
    void clickLogin(LoginViewController* screen)
    {
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
    }
    // Waits for the login request and its answer.
    QVariantMap loginSent()
    {
        // If no request arrives within qWaitFor's default timeout, an empty map comes back, and
        // the caller's comparisons then fail on empty values. The second wait only lets the answer
        // be handled before returning; its timeout is not counted as a failure.
        if (!QTest::qWaitFor([&] { return !server->calls("automaticLogin").isEmpty(); }))
            return {};
        (void)QTest::qWaitFor([&] { return !ScreenProbe::isBusy(app->root()); });
        // The latest request is taken, so it is the one the click just sent.
        return server->calls("automaticLogin").last();
    }

private Q_SLOTS:
    void init()
    {
        startWorld();
        // The file is removed after startWorld(), so no saved account carries over from an earlier
        // test or data row.
        QFile::remove(FmdbHelper::databasePath());
        app->root()->showPage(app->top(), new OpenerScreen);
        app->settle();
    }
    void cleanup() { endWorld(); }

    // Columns are the 保存密码 value, the saved rows, and the phone and hash the screen should then
    // show and send. An empty phone means nothing is prefilled.
    void prefill_data()
    {
        QTest::addColumn<QString>("savePassword");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pwd");
        // Times 100 and 200 are saved, so the row with 200, 13800000002 with hashB, wins.
        const Rows two { { "13800000001", hashA, "100" }, { "13800000002", hashB, "200" } };
        QTest::newRow("the largest time") << "选中" << two << "13800000002" << hashB;
        // Compared as text, "99" would sort after "100" because '9' > '1'; expecting 13800000002
        // shows the times are compared as numbers.
        QTest::newRow("times compared as integers")
            << "选中" << Rows { { "13800000001", hashA, "99" }, { "13800000002", hashB, "100" } } << "13800000002"
            << hashB;
        // Both rows have time 200, and the expectation is the first saved row, 13800000001.
        QTest::newRow("a tie keeps the earlier row")
            << "选中" << Rows { { "13800000001", hashA, "200" }, { "13800000002", hashB, "200" } } << "13800000001"
            << hashA;
        QTest::newRow("保存密码 off fills nothing") << "未选中" << two << "" << "";
        QTest::newRow("保存密码 absent fills nothing") << QString() << two << "" << "";
        QTest::newRow("no saved account") << "选中" << Rows() << "" << "";
    }
    void prefill()
    {
        QFETCH(QString, savePassword);
        QFETCH(Rows, rows);
        QFETCH(QString, phone);
        QFETCH(QString, pwd);
        // 自动登录 is always 选中 here, so only 保存密码 and the rows decide what is prefilled.
        setBoxes(savePassword, "选中");
        saveRows(rows);
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        QCOMPARE(screen->usernameTF()->text(), phone);
        // A prefilled account shows the class's fixed filler text, not the stored hash, and an
        // empty prefill leaves the field empty. In every case the field stays masked.
        QCOMPARE(screen->passwordTF()->text(),
            phone.isEmpty() ? QString() : QString::fromLatin1(LoginViewController::passwordFiller));
        QCOMPARE(screen->passwordTF()->echoMode(), QLineEdit::Password);
        // With nothing prefilled, a click would stop at the field checks, so there is no request
        // to inspect.
        if (phone.isEmpty())
            return;
        // Logging in at once sends the saved hash, never the filler or its hash.
        clickLogin(screen);
        const QVariantMap sent = loginSent();
        QCOMPARE(sent.value("phone").toString(), phone);
        QCOMPARE(sent.value("pwd").toString(), pwd);
    }

    // What goes out as "pwd" after the rider's edits.
    void passwordSent_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("pwd");
        // Typed text goes out as the md5 of what was typed.
        QTest::newRow("typed into empty fields") << "type" << "13900000009" << WXUtil::md5("secret");
        QTest::newRow("picked from the sheet") << "pick" << "13800000002" << hashB;
        // Changing only the number after a pick still sends the picked account's stored hash.
        QTest::newRow("picked, then the phone edited") << "pick+phone" << "13800000007" << hashB;
        // Once the filler has been edited, it counts as typed text: the md5 of the filler plus "1"
        // goes out, not hashB.
        QTest::newRow("picked, then a character appended")
            << "pick+append"
            << "13800000002" << WXUtil::md5(QString::fromLatin1(LoginViewController::passwordFiller) + "1");
        QTest::newRow("picked, cleared, then typed") << "pick+clear" << "13800000002" << WXUtil::md5("new");
    }
    void passwordSent()
    {
        QFETCH(QString, edit);
        QFETCH(QString, phone);
        QFETCH(QString, pwd);
        // Both boxes are off, so nothing is prefilled and the sheet is the only way to reach a
        // saved account.
        setBoxes("未选中", "未选中");
        saveRows({ { "13800000001", hashA, "100" }, { "13800000002", hashB, "200" } });
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        QVERIFY(screen->usernameTF()->text().isEmpty());
        if (edit == "type") {
            QTest::keyClicks(screen->usernameTF(), phone);
            QTest::keyClicks(screen->passwordTF(), "secret");
        } else {
            ScreenProbe::tap(screen->accountArrow());
            QCOMPARE(ActionSheet::visibleSheets().size(), 1);
            ActionSheet* sheet = ActionSheet::visibleSheets().first();
            QCOMPARE(sheet->title(), QStringLiteral("请选择账号"));
            // Index 0 is the cancel button and the saved rows follow; with these two rows, index 2
            // holds the second one.
            QCOMPARE(sheet->buttonTitleAtIndex(0), QStringLiteral("取消"));
            QCOMPARE(sheet->buttonTitleAtIndex(2), QStringLiteral("13800000002"));
            QTest::mouseClick(sheet->buttonAtIndex(2), Qt::LeftButton);
            QCOMPARE(screen->usernameTF()->text(), QStringLiteral("13800000002"));
            // After a pick isMingwen() is false, whereas after a cancel in
            // accountSheetCancelChangesNothing it is true.
            QVERIFY(!screen->isMingwen());
            if (edit == "pick+phone") {
                // Selecting everything first makes the typed number replace the picked one instead
                // of being inserted into it.
                screen->usernameTF()->selectAll();
                QTest::keyClicks(screen->usernameTF(), phone);
            } else if (edit == "pick+append") {
                // end(false) moves the cursor past the filler without selecting it, so the "1" is
                // appended rather than replacing the text.
                screen->passwordTF()->end(false);
                QTest::keyClicks(screen->passwordTF(), "1");
            } else if (edit == "pick+clear") {
                // The field's clear button, which shows while the field is being edited.
                QTest::mouseClick(screen->passwordTF(), Qt::LeftButton);
                // QTRY is used because the button shows only once editing has begun. Only the
                // password field may be showing one.
                QTRY_COMPARE(ScreenProbe::fieldsShowingClearButton(screen), QList<QLineEdit*> { screen->passwordTF() });
                // The first button child of the field is taken to be its clear button.
                auto* clear = screen->passwordTF()->findChild<QAbstractButton*>();
                QVERIFY(clear);
                QTest::mouseClick(clear, Qt::LeftButton);
                QVERIFY(screen->passwordTF()->text().isEmpty());
                QTest::keyClicks(screen->passwordTF(), "new");
            }
        }
        clickLogin(screen);
        const QVariantMap sent = loginSent();
        QCOMPARE(sent.value("phone").toString(), phone);
        QCOMPARE(sent.value("pwd").toString(), pwd);
        // Device fields go out with every login request along with phone and pwd.
        QVERIFY(sent.contains("imei") && sent.contains("version") && sent.contains("model"));
    }

    // The answer is applied to the number and password that went out: keys typed while the login
    // runs go nowhere, and a field changed by other means does not change whom it logs in.
    void answerKeepsToWhatWasSent_data()
    {
        // true sends keystrokes through the window, as a user would; false sets the texts
        // directly, which bypasses any input handling.
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed while the login runs") << true;
        QTest::newRow("set while the login runs") << false;
    }
    void answerKeepsToWhatWasSent()
    {
        QFETCH(bool, typed);
        setBoxes("选中", "未选中");
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        // Key events are sent to the window handle, so the window must be exposed for them to
        // reach the focused field.
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QTest::keyClicks(screen->usernameTF(), "13800000001");
        QTest::keyClicks(screen->passwordTF(), "secret");
        clickLogin(screen);
        // The root is busy right after the click, before the event loop has run, so the edits
        // below happen while the request is pending.
        QVERIFY(ScreenProbe::isBusy(app->root()));
        // The answer cannot come before the loop runs again.
        if (typed) {
            screen->usernameTF()->setFocus();
            QTest::keyClick(app->window()->windowHandle(), Qt::Key_Backspace);
            QTest::keyClick(app->window()->windowHandle(), Qt::Key_2);
            // The Backspace and the 2 did not reach the field; its text is still the number that
            // was sent.
            QCOMPARE(screen->usernameTF()->text(), QStringLiteral("13800000001"));
        } else {
            screen->usernameTF()->setText("13800000002");
            screen->passwordTF()->setText("other");
        }
        // Waits for the screen to close back to the opener; this happens only after the answer has
        // been applied.
        QTRY_VERIFY(dynamic_cast<OpenerScreen*>(app->top()));
        QCOMPARE(server->calls("automaticLogin").first().value("phone").toString(), QStringLiteral("13800000001"));
        auto& defaults = UserDefaults::standardUserDefaults();
        QCOMPARE(defaults.stringForKey("key_current_user_name"), QStringLiteral("13800000001"));
        QCOMPARE(defaults.stringForKey("userPhone"), QStringLiteral("13800000001"));
        // Exactly one row is saved, and it holds the sent number and md5("secret"), not
        // "13800000002" or "other". mid(0, 2) leaves out the time, which varies.
        QCOMPARE(storedRows().size(), 1);
        QCOMPARE(storedRows().first().mid(0, 2), (QStringList { "13800000001", WXUtil::md5("secret") }));
    }

    // Enter in the password field does what the login button does; in the phone field it does not.
    void enterInThePasswordFieldLogsIn_data()
    {
        QTest::addColumn<bool>("inPassword");
        QTest::newRow("password field") << true;
        QTest::newRow("phone field") << false;
    }
    void enterInThePasswordFieldLogsIn()
    {
        QFETCH(bool, inPassword);
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QTest::keyClicks(screen->usernameTF(), "13800000001");
        QTest::keyClicks(screen->passwordTF(), "secret");
        (inPassword ? screen->passwordTF() : screen->usernameTF())->setFocus();
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_Return);
        // The login starts at once or not at all.
        QCOMPARE(ScreenProbe::isBusy(app->root()), inPassword);
        if (!inPassword)
            return;
        QCOMPARE(loginSent().value("pwd").toString(), WXUtil::md5("secret"));
        QTRY_VERIFY(dynamic_cast<OpenerScreen*>(app->top()));
    }

    // toast is the one toast text expected for each failed check. The offline row expects an alert
    // instead, so its toast is empty.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("toast");
        QTest::newRow("phone empty") << "" << "secret" << false << "手机号码";
        QTest::newRow("phone invalid") << "12345" << "secret" << false << "手机号码格式不正确！";
        QTest::newRow("password empty") << "13800000001" << "" << false << "密码";
        QTest::newRow("offline") << "13800000001" << "secret" << true << "";
    }
    void fieldChecks()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(bool, offline);
        QFETCH(QString, toast);
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        screen->usernameTF()->setText(phone);
        screen->passwordTF()->setText(password);
        // online is a fixture member; here 0 stands for offline and 1 for online.
        online.status = offline ? 0 : 1;
        clickLogin(screen);
        if (offline) {
            QCOMPARE(AlertView::visibleAlerts().size(), 1);
            QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("网络错误"));
        } else {
            // Exactly one toast is shown, carrying the expected text.
            QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
        }
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        // The 100 ms wait gives any request that did slip out time to reach the server before
        // checking that none arrived.
        QTest::qWait(100);
        QVERIFY(server->calls("automaticLogin").isEmpty());
    }

    // Only the number 1 logs in; everything else shows the server's message and keeps all as it was.
    void answers_data()
    {
        // reply is the body the server returns; a null array means the server sends no answer at
        // all.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("result 1") << QByteArray("{\"result\":1,\"rltMsg\":\"登录成功\"}") << true << "";
        QTest::newRow("result 0") << QByteArray("{\"result\":0,\"rltMsg\":\"密码错误\"}") << false << "密码错误";
        // The text "1" is not the number 1, so the login fails and the alert shows rltMsg.
        QTest::newRow("result \"1\" as text")
            << QByteArray("{\"result\":\"1\",\"rltMsg\":\"文本\"}") << false << "文本";
        // Without a result the login fails, and the expected alert message is empty.
        QTest::newRow("result missing") << QByteArray("{\"rltMsg\":\"没有结果\"}") << false << "";
        QTest::newRow("no answer") << QByteArray() << false << "";
    }
    void answers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, success);
        QFETCH(QString, message);
        setBoxes("选中", "未选中");
        saveRows({ { "13800000001", hashA, "100" } });
        // Only the "no answer" row has a null reply; each other row installs its body as the
        // answer to automaticLogin.
        if (reply.isNull())
            server->dropAnswer("automaticLogin");
        else
            server->setAnswer("automaticLogin", reply);
        // The spy is attached before the screen opens, so no post is missed.
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        // This is the saved number, so the filler prefilled in the password field stays in place
        // and the typed "x" lands after it.
        screen->usernameTF()->setText("13800000001");
        QTest::keyClicks(screen->passwordTF(), "x"); // typed: the hash of the whole field goes out
        clickLogin(screen);
        QTRY_VERIFY(!server->calls("automaticLogin").isEmpty());
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        app->settle();
        auto& defaults = UserDefaults::standardUserDefaults();
        if (success) {
            QCOMPARE(defaults.stringForKey("key_current_user_name"), QStringLiteral("13800000001"));
            QCOMPARE(defaults.stringForKey("userPhone"), QStringLiteral("13800000001"));
            // Success is shown by a post whose first argument is "Notification".
            QVERIFY(std::any_of(posted.cbegin(), posted.cend(),
                [](const QList<QVariant>& args) { return args.at(0) == "Notification"; }));
            QVERIFY(app->root()->isLogin());
            // Back to the opener, which hears the flag 19.
            QTRY_VERIFY(dynamic_cast<OpenerScreen*>(app->top()));
            QCOMPARE(static_cast<OpenerScreen*>(app->top())->restartFlags, QList<qint64> { 19 });
            // The saved row's hash becomes md5 of the filler plus "x", replacing hashA.
            QCOMPARE(storedRows().first().at(1),
                WXUtil::md5(QString::fromLatin1(LoginViewController::passwordFiller) + "x"));
            QVERIFY(AlertView::visibleAlerts().isEmpty());
        } else {
            QCOMPARE(AlertView::visibleAlerts().size(), 1);
            AlertView* alert = AlertView::visibleAlerts().first();
            QCOMPARE(alert->title(), QStringLiteral("提示"));
            QCOMPARE(alert->message(), message);
            QCOMPARE(alert->numberOfButtons(), 1);
            QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
            // On failure nothing of the login is recorded. The keys are absent, no "Notification"
            // is posted, and the saved row keeps hashA with time 100.
            QVERIFY(!defaults.contains("key_current_user_name"));
            QVERIFY(!defaults.contains("userPhone"));
            QVERIFY(std::none_of(posted.cbegin(), posted.cend(),
                [](const QList<QVariant>& args) { return args.at(0) == "Notification"; }));
            QCOMPARE(storedRows(), (Rows { { "13800000001", hashA, "100" } }));
            // The login screen stays on top, and the password field keeps the text that was sent.
            QCOMPARE(app->top(), screen);
            QCOMPARE(screen->passwordTF()->text(), QString::fromLatin1(LoginViewController::passwordFiller) + "x");
        }
    }

    // The saved rows after a successful login, for each check-box combination.
    void rowsWritten_data()
    {
        // rowCount is the number of rows afterwards. refreshed says whether the typed number ends
        // up saved with md5("newpass") and a fresh time.
        QTest::addColumn<QString>("savePassword");
        QTest::addColumn<QString>("autoLogin");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("refreshed");
        // The old row plus the new number gives 2 rows.
        QTest::newRow("both on, new number") << "选中" << "选中" << "13900000009" << 2 << true;
        // The saved number's row is replaced, so there is still 1 row.
        QTest::newRow("保存密码 only, saved number") << "选中" << "未选中" << "13800000001" << 1 << true;
        QTest::newRow("自动登录 only, new number") << "未选中" << "选中" << "13900000009" << 2 << true;
        // The new number is not saved, and only the old row remains.
        QTest::newRow("both off, new number") << "未选中" << "未选中" << "13900000009" << 1 << false;
        QTest::newRow("both off, saved number") << "未选中" << "未选中" << "13800000001" << 1 << false;
    }
    void rowsWritten()
    {
        QFETCH(QString, savePassword);
        QFETCH(QString, autoLogin);
        QFETCH(QString, phone);
        QFETCH(int, rowCount);
        QFETCH(bool, refreshed);
        setBoxes(savePassword, autoLogin);
        saveRows({ { "13800000001", hashA, "100" } });
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        // The check boxes follow the defaults written by setBoxes().
        QCOMPARE(screen->baocunCheckBox()->choose(), savePassword == "选中");
        QCOMPARE(screen->zhidongCheckBox()->choose(), autoLogin == "选中");
        // Clearing drops any prefilled number and filler, so the typed values alone go out.
        screen->usernameTF()->clear();
        screen->passwordTF()->clear();
        QTest::keyClicks(screen->usernameTF(), phone);
        QTest::keyClicks(screen->passwordTF(), "newpass");
        // Taken before the click, this is the lower bound for the time written into the row.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        clickLogin(screen);
        QTRY_VERIFY(dynamic_cast<OpenerScreen*>(app->top()));
        const Rows rows = storedRows();
        QCOMPARE(rows.size(), rowCount);
        const auto row
            = std::find_if(rows.cbegin(), rows.cend(), [&](const QStringList& r) { return r.at(0) == phone; });
        // The number is found only if it was refreshed, or if it is the one saved before the test.
        QCOMPARE(row != rows.cend(), refreshed || phone == "13800000001");
        if (refreshed) {
            QCOMPARE(row->at(1), WXUtil::md5("newpass"));
            // The time is stored as text in seconds since the epoch, between the click and now.
            QVERIFY(row->at(2).toLongLong() >= before && row->at(2).toLongLong() <= QDateTime::currentSecsSinceEpoch());
        } else if (row != rows.cend()) {
            // When the boxes are off, the saved number's row stays exactly as it was.
            QCOMPARE(*row, (QStringList { "13800000001", hashA, "100" }));
        }
    }

    // With no saved account, the arrow shows an alert instead of a sheet.
    void accountSheetWithoutAccounts()
    {
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        ScreenProbe::tap(screen->accountArrow());
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("提示"));
        QCOMPARE(AlertView::visibleAlerts().first()->message(), QStringLiteral("没有可以切换的账号"));
    }

    void accountSheetCancelChangesNothing()
    {
        setBoxes("选中", "未选中");
        // Time 100 is larger than 50, so 13800000001 is prefilled.
        saveRows({ { "13800000001", hashA, "100" }, { "13800000002", hashB, "50" } });
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        QTest::keyClicks(screen->passwordTF(), "typed");
        ScreenProbe::tap(screen->accountArrow());
        QCOMPARE(ActionSheet::visibleSheets().size(), 1);
        // Three buttons: cancel plus one for each of the two saved rows.
        QCOMPARE(ActionSheet::visibleSheets().first()->numberOfButtons(), 3);
        QTest::mouseClick(ActionSheet::visibleSheets().first()->buttonAtIndex(0), Qt::LeftButton);
        // Cancel leaves the prefill as it was. The number is unchanged, isMingwen() is true, and
        // zhanweifu() still equals hashA even though text was typed.
        QCOMPARE(screen->usernameTF()->text(), QStringLiteral("13800000001"));
        QVERIFY(screen->isMingwen());
        QCOMPARE(screen->zhanweifu(), hashA);
    }

    // Typing in the password field, a click on the arrow and Escape on the sheet: the focus is back
    // in the password field, and what is typed next goes on there.
    void accountSheetLeavesTheFocusWhereItWas()
    {
        setBoxes("选中", "未选中");
        saveRows({ { "13800000001", hashA, "100" } });
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        QWidget* window = screen->window();
        // Keys sent to the window handle reach a field only if the window is active.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        screen->usernameTF()->clear();
        screen->passwordTF()->clear();
        screen->passwordTF()->setFocus();
        // The keys go through the window, not to the field, so the focus decides where they land.
        for (const char key : { 't', 'y', 'p' })
            QTest::keyClick(window->windowHandle(), key);
        QCOMPARE(screen->passwordTF()->text(), QStringLiteral("typ"));
        // A click as the window system delivers it (the focus follows clicks).
        ImageView* arrow = screen->accountArrow();
        // The click is sent to the window at the arrow's centre in window coordinates, so the
        // normal routing of clicks, and the focus changes it brings, apply.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, arrow->mapTo(window, arrow->rect().center()));
        QCOMPARE(ActionSheet::visibleSheets().size(), 1);
        // Escape dismisses the sheet without a choice.
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(QApplication::focusWidget(), screen->passwordTF());
        QTest::keyClick(window->windowHandle(), 'e');
        QCOMPARE(screen->passwordTF()->text(), QStringLiteral("type"));
        // The number field was never touched; the typed keys landed only in the password field.
        QCOMPARE(screen->usernameTF()->text(), QString());
    }

    // Only the password field has a clear button, and only while it is being edited.
    void clearButtonWhileEditing()
    {
        setBoxes("未选中", "未选中");
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        // An empty string means no fault was found; the list names the only field allowed to have
        // a clear button.
        QCOMPARE(ScreenProbe::clearButtonWhileEditingFault(screen, { screen->passwordTF() }), QString());
        // A click inside the number field at (20, 20) starts editing there.
        QTest::mouseClick(screen->usernameTF(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClick(screen->window()->windowHandle(), '1');
        QTRY_COMPARE(screen->usernameTF()->text(), QStringLiteral("1"));
        // While the number field is being edited, no field shows a clear button.
        QTRY_COMPARE(ScreenProbe::fieldsShowingClearButton(screen), QList<QLineEdit*>());
    }

    void keyboardMovesTheView_data()
    {
        // Each height is posted as the keyboard's frame.
        QTest::addColumn<double>("keyboardHeight");
        QTest::newRow("216") << 216.0;
        QTest::newRow("253") << 253.0;
    }
    void keyboardMovesTheView()
    {
        QFETCH(double, keyboardHeight);
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        const QRect resting = screen->geometry();
        NotificationCenter::defaultCenter().postNotificationName(
            "KeyboardWillShowNotification", QRectF(0, 568 - keyboardHeight, 320, keyboardHeight));
        // The view moves up by the height less 60: for 216 it moves by -156, and for 253 by -193.
        QCOMPARE(screen->geometry(), resting.translated(0, qRound(60 - keyboardHeight)));
        NotificationCenter::defaultCenter().postNotificationName("KeyboardWillHideNotification", QRectF());
        // Hiding the keyboard puts the view back exactly where it was.
        QCOMPARE(screen->geometry(), resting);
    }

    void layout()
    {
        LoginViewController* screen = openLogin();
        QVERIFY(screen);
        // Every position below is measured from the screen's own height.
        const double H = screen->getMyHeight();
        // The login button sits 105 above the bottom, with the register button 55 above it and
        // both check boxes 130 above it, on the left and the right. toRect() rounds the expected
        // floats the same way for every widget.
        QCOMPARE(screen->loginButton()->geometry(), QRectF(10, H - 105, 300, 45).toRect());
        QCOMPARE(screen->loginButton()->title(), QStringLiteral("登录"));
        QCOMPARE(screen->forgetButton()->title(), QStringLiteral("忘记密码"));
        QCOMPARE(screen->registerButton()->geometry(), QRectF(210, H - 55, 100, 45).toRect());
        QCOMPARE(screen->baocunCheckBox()->geometry(), QRectF(10, H - 130, 80, 15).toRect());
        QCOMPARE(screen->zhidongCheckBox()->geometry(), QRectF(230, H - 130, 80, 15).toRect());
        QCOMPARE(screen->usernameTF()->placeholderText(), QStringLiteral("手机号码"));
        QCOMPARE(screen->passwordTF()->placeholderText(), QStringLiteral("密码"));
    }
};

// Runs every private slot as a test function, with init() and cleanup() around each function and
// each data row.
QTEST_MAIN(TestLoginViewController)
#include "tst_loginviewcontroller.moc"
