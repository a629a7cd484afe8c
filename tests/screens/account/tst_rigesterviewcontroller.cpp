// Registration through the root container, against a business server on the loopback: the field
// checks, the chain of four steps and where it stops, the row it saves whatever the check boxes
// hold, the return to the second screen, and the keyboard's scroll arithmetic.
#include "AccountScreenTest.h"
#include "EnvelopeServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "data/UserInfo.h"
#include "platform/kit/KitWindow.h"
#include "controls/UITextFieldEx.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/RigesterViewController.h"
#include "store/FmdbHelper.h"
#include "util/WXUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

// Every test runs through the root container, with the server's answers set per test before the
// submit or code button is pressed.
class TestRigesterViewController : public AccountScreenTest {
    Q_OBJECT
private:
    // Kept so chainSucceeds can check that registration returns to this very login screen.
    // QPointer turns null if that screen is destroyed, so the comparison fails instead of
    // dangling.
    QPointer<LoginViewController> login;

    // Home, login, registration: as a rider gets there.
    RigesterViewController* openRegistration()
    {
        // Pushes the login screen, then presses its register button. Either step returns nullptr
        // if the expected screen is not on top.
        app->root()->showPage(app->top(), new LoginViewController);
        app->settle();
        login = qobject_cast<LoginViewController*>(app->top());
        if (!login)
            return nullptr;
        QTest::mouseClick(login->registerButton(), Qt::LeftButton);
        app->settle();
        return qobject_cast<RigesterViewController*>(app->top());
    }
    // Fills the four fields in screen order: phone, code, password, repeat.
    void fill(RigesterViewController* screen, const QString& phone, const QString& code, const QString& password,
        const QString& repeat)
    {
        screen->getUsernameTF()->setText(phone);
        screen->getSmsCodeTF()->setText(code);
        screen->getPasswordTF()->setText(password);
        screen->getRePasswordTF()->setText(repeat);
    }

private Q_SLOTS:
    void init()
    {
        startWorld();
        // By default the code check passes, which needs both result 1 and verifyResult 1. Tests
        // that go past it need not set it.
        server->setAnswer("validVerifyCode", "{\"result\":1,\"verifyResult\":1}");
        // The database is removed so each test's saved-row checks start from an empty table.
        QFile::remove(FmdbHelper::databasePath());
    }
    // cleanup runs after every test function and data row.
    void cleanup() { endWorld(); }

    void submitChecks_data()
    {
        // Each row makes exactly one field wrong, and the expected toast is the one for that
        // field.
        QTest::addColumn<QStringList>("fields"); // phone, code, password, repeat
        QTest::addColumn<QString>("toast");
        QTest::newRow("phone empty") << QStringList { "", "123456", "pw", "pw" } << "请输入手机号码";
        QTest::newRow("phone invalid") << QStringList { "1380000", "123456", "pw", "pw" } << "手机号码格式不正确！";
        QTest::newRow("code empty") << QStringList { "13800000001", "", "pw", "pw" } << "请输入验证码";
        QTest::newRow("password empty") << QStringList { "13800000001", "123456", "", "pw" } << "请输入密码";
        QTest::newRow("repeat empty") << QStringList { "13800000001", "123456", "pw", "" } << "请输入确认密码";
        // The two passwords differ in a single character and must still be rejected.
        QTest::newRow("one character differs") << QStringList { "13800000001", "123456", "secret1", "secret2" }
                                               << "密码不一致，请重试！";
    }
    void submitChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, toast);
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        fill(screen, fields.at(0), fields.at(1), fields.at(2), fields.at(3));
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);
        // Exactly one toast is expected, so a check must stop at the first failure.
        QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
        // The wait lets any stray request arrive. None must have, because every field check
        // happens before the network.
        QTest::qWait(100);
        QVERIFY(server->functions().isEmpty());
    }

    void codeButton_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("alert");
        QTest::newRow("phone empty") << "" << false << QByteArray() << "请输入手机号码" << "";
        // Eleven digits, the length of a valid number, is still rejected, so the format check
        // looks beyond length alone.
        QTest::newRow("phone invalid") << "12345678901" << false << QByteArray() << "手机号码格式不正确！" << "";
        QTest::newRow("offline") << "13800000001" << true << QByteArray() << "" << "";
        QTest::newRow("sent") << "13800000001" << false << QByteArray("{\"result\":1}")
                              << "验证码已发送到您的手机上，请查收！"
                              << "";
        QTest::newRow("refused") << "13800000001" << false << QByteArray("{\"result\":0,\"rltMsg\":\"该手机号已注册\"}")
                                 << ""
                                 << "该手机号已注册";
    }
    void codeButton()
    {
        QFETCH(QString, phone);
        QFETCH(bool, offline);
        QFETCH(QByteArray, reply);
        QFETCH(QString, toast);
        QFETCH(QString, alert);
        // Rows without a reply expect no request, so no answer is set for them.
        if (!reply.isNull())
            server->setAnswer("sendVerifyCode", reply);
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        screen->getUsernameTF()->setText(phone);
        // The offline row is made by setting online.status to 0, while the server keeps running.
        // The screen must therefore consult this status before sending.
        online.status = offline ? 0 : 1;
        QTest::mouseClick(screen->getCodeButton(), Qt::LeftButton);
        // With no reply, no request must reach the server. Offline shows an alert with the network
        // error title, and the field rows show their toast.
        if (reply.isNull()) {
            QTest::qWait(100);
            QVERIFY(server->functions().isEmpty());
            if (offline)
                QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("网络错误"));
            else
                QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
            return;
        }
        // The busy indicator clearing means the reply has been handled.
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        const auto calls = server->calls("sendVerifyCode");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().value("phone").toString(), phone);
        // The code request must name the ADD_ASSOCIATOR type along with the phone.
        QCOMPARE(calls.first().value("verifyType").toString(), QStringLiteral("ADD_ASSOCIATOR"));
        if (!toast.isEmpty())
            QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
        else
            QCOMPARE(AlertView::visibleAlerts().first()->message(), alert);
        // No countdown: a second press sends a second request.
        for (AlertView* shown : AlertView::visibleAlerts())
            shown->dismissWithClickedButtonIndex(0, false);
        // The loop above has dismissed any alert, including the refused row's. A second press must
        // again reach the server, giving two calls.
        QTest::mouseClick(screen->getCodeButton(), Qt::LeftButton);
        QTRY_COMPARE(server->calls("sendVerifyCode").size(), 2);
    }

    // The chain stops at the first step that fails, with that step's message.
    void chainStops_data()
    {
        // sent is the list of functions that must have reached the server, in order, before the
        // chain stops.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("code check refused")
            << "validVerifyCode" << QByteArray("{\"result\":0,\"rltMsg\":\"验证码错误\",\"verifyResult\":0}")
            << QStringList { "validVerifyCode" };
        // Result 1 alone is not enough: a verifyResult of 0 still stops the chain after the code
        // check.
        QTest::newRow("code check passed without verifyResult 1")
            << "validVerifyCode" << QByteArray("{\"result\":1,\"rltMsg\":\"验证码错误\",\"verifyResult\":0}")
            << QStringList { "validVerifyCode" };
        QTest::newRow("code check not answered")
            << "validVerifyCode" << QByteArray() << QStringList { "validVerifyCode" };
        QTest::newRow("register refused") << "register" << QByteArray("{\"result\":0,\"rltMsg\":\"注册失败\"}")
                                          << QStringList { "validVerifyCode", "register" };
        QTest::newRow("register not answered")
            << "register" << QByteArray() << QStringList { "validVerifyCode", "register" };
        QTest::newRow("login refused") << "automaticLogin" << QByteArray("{\"result\":0,\"rltMsg\":\"密码错误\"}")
                                       << QStringList { "validVerifyCode", "register", "automaticLogin" };
    }
    void chainStops()
    {
        QFETCH(QString, function);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, sent);
        // A null reply drops that function's answer, so the step gets no usable reply.
        if (reply.isNull())
            server->dropAnswer(function);
        else
            server->setAnswer(function, reply);
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        fill(screen, "13800000001", "123456", "secret", "secret");
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);
        // One alert appears, and by then the busy indicator must be gone.
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("提示"));
        // The message is the failing step's rltMsg, or an empty string when it was not answered.
        QCOMPARE(AlertView::visibleAlerts().first()->message(),
            reply.isNull() ? QString() : QJsonDocument::fromJson(reply).object().value("rltMsg").toString());
        // A dropped connection may be tried once more by the network layer.
        QStringList called = server->functions();
        // removeDuplicates keeps the first occurrences in order, so a retried step does not change
        // the order being compared.
        called.removeDuplicates();
        QCOMPARE(called, sent);
        // On any failure the rider stays on this screen with the fields intact, and nothing is
        // saved to defaults or the table.
        QCOMPARE(app->top(), screen);
        QCOMPARE(screen->getPasswordTF()->text(), QStringLiteral("secret"));
        QVERIFY(!UserDefaults::standardUserDefaults().contains("userPhone"));
        QVERIFY(FmdbHelper().chaxunzhanghao().isEmpty());
    }

    void chainSucceeds()
    {
        // Both stored check-box settings are set to the unselected value. A row must still be
        // saved, with the hashed password.
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("未选中"), QStringLiteral("保存密码"));
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("未选中"), QStringLiteral("自动登录"));
        // The spy is attached before the chain starts so it records the Notification posted at its
        // end.
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        // The login screen's field holds another number, so the test can check that the return
        // leaves it untouched.
        login->usernameTF()->setText("13900000000");
        fill(screen, "13800000001", "123456", "old", "old");
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);
        // The rider changes the password while the code check is on its way: the checks of its
        // answer and the registration take the new texts.
        screen->getPasswordTF()->setText("Secret 1");
        // These texts replace "old" before the code check's reply is handled.
        screen->getRePasswordTF()->setText("Secret 1");
        // QTRY because the chain runs over three asynchronous replies before the pop.
        QTRY_VERIFY(qobject_cast<LoginViewController*>(app->top()));
        // Exactly three calls, in chain order, with no retries.
        QCOMPARE(server->functions(), (QStringList { "validVerifyCode", "register", "automaticLogin" }));
        QCOMPARE(
            server->calls("validVerifyCode").first().value("inputVerifyCode").toString(), QStringLiteral("123456"));
        const QVariantMap registered = server->calls("register").first();
        QCOMPARE(registered.value("phone").toString(), QStringLiteral("13800000001"));
        // register receives the plain new password, while automaticLogin, next line, receives its
        // md5.
        QCOMPARE(registered.value("pwd").toString(), QStringLiteral("Secret 1"));
        QVERIFY(registered.contains("imei") && registered.contains("version") && registered.contains("model"));
        QCOMPARE(server->calls("automaticLogin").first().value("pwd").toString(), WXUtil::md5("Secret 1"));

        auto& defaults = UserDefaults::standardUserDefaults();
        QCOMPARE(defaults.stringForKey("key_current_user_name"), QStringLiteral("13800000001"));
        QCOMPARE(defaults.stringForKey("userPhone"), QStringLiteral("13800000001"));
        const auto rows = FmdbHelper().chaxunzhanghao();
        QCOMPARE(rows.size(), 1);
        // The single saved row holds the md5, like the password sent to automaticLogin.
        QCOMPARE(rows.first().value("password").toString(), WXUtil::md5("Secret 1"));
        // Back on the login screen as it was; "Notification" told the root container, as after a
        // login, so the rider counts as logged in everywhere.
        QCOMPARE(app->top(), login.data());
        QCOMPARE(login->usernameTF()->text(), QStringLiteral("13900000000"));
        QVERIFY(std::any_of(
            posted.cbegin(), posted.cend(), [](const QList<QVariant>& a) { return a.at(0) == "Notification"; }));
        QVERIFY(app->root()->isLogin());
        QCOMPARE(app->root()->getUserInfo()->userId, QStringLiteral("13800000001"));
    }

    // Once a step is out, the steps after it and their answers keep to the number it went out
    // with, whatever the phone field holds by then: a number whose code was never checked is never
    // registered or logged in. (A password changed during the code check is taken: see above.)
    void lastStepsKeepToTheRegisteredAccount_data()
    {
        // The row names the function whose arrival triggers the refill, and the password expected
        // to be sent.
        QTest::addColumn<QString>("changedDuring");
        QTest::addColumn<QString>("password");
        // The refill during the code check changes the password to "other", which is taken. The
        // phone is not taken.
        QTest::newRow("fields changed while the code is checked") << QStringLiteral("validVerifyCode")
                                                                  << QStringLiteral("other");
        // During registration the password has already gone out, so "secret" stays.
        QTest::newRow("fields changed while registering") << QStringLiteral("register") << QStringLiteral("secret");
    }
    void lastStepsKeepToTheRegisteredAccount()
    {
        QFETCH(QString, changedDuring);
        QFETCH(QString, password);
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        fill(screen, "13800000001", "123456", "secret", "secret");
        // Fires on every request. It refills the fields only when the latest function received is
        // the named one. The lambda captures locals by reference.
        connect(&server->http, &LoopbackHttpServer::requestReceived, this, [&] {
            if (server->functions().endsWith(changedDuring))
                fill(screen, "13800000002", "123456", "other", "other");
        });
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LoginViewController*>(app->top()));
        // Disconnected before the captured screen and changedDuring leave scope.
        disconnect(&server->http, nullptr, this, nullptr);
        QCOMPARE(server->calls("register").first().value("phone").toString(), QStringLiteral("13800000001"));
        const QVariantMap loggedIn = server->calls("automaticLogin").first();
        QCOMPARE(loggedIn.value("phone").toString(), QStringLiteral("13800000001"));
        // The login carries the md5 of the password the row expects.
        QCOMPARE(loggedIn.value("pwd").toString(), WXUtil::md5(password));
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("userPhone"), QStringLiteral("13800000001"));
        const auto rows = FmdbHelper().chaxunzhanghao();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("phonenum").toString(), QStringLiteral("13800000001"));
        QCOMPARE(rows.first().value("password").toString(), WXUtil::md5(password));
    }

    // Enter in the repeat field does what the submit button does.
    void enterInTheRepeatFieldSubmits()
    {
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        // The window must be exposed so the key event reaches the focused field.
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        fill(screen, "13800000001", "123456", "secret", "secret");
        screen->getRePasswordTF()->setFocus();
        // Sent to the window handle, the key goes to the widget with focus, which is the repeat
        // field.
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<LoginViewController*>(app->top()));
        QCOMPARE(server->functions(), (QStringList { "validVerifyCode", "register", "automaticLogin" }));
    }

    // Each of the four fields, the code field among them, shows its clear button only while it is
    // being edited and holds text.
    void clearButtonWhileEditing()
    {
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        // An empty QString means no field failed. Otherwise the returned text names the fault, and
        // QCOMPARE shows it.
        QCOMPARE(ScreenProbe::clearButtonWhileEditingFault(screen,
                     { screen->getUsernameTF(), screen->getSmsCodeTF(), screen->getPasswordTF(),
                         screen->getRePasswordTF() }),
            QString());
    }

    void scrollArithmetic_data()
    {
        QTest::addColumn<double>("fieldBottom");
        QTest::addColumn<double>("H");
        QTest::addColumn<double>("keyboard");
        // -1 means scrollOffsetFor returns no value.
        QTest::addColumn<double>("offset"); // -1: none
        QTest::newRow("repeat row above a 216 keyboard") << 225.0 << 455.0 << 216.0 << -1.0;
        // Visible height is 455 - 253 = 202. The field ends at 225, so the offset is 225 - 202 =
        // 23.
        QTest::newRow("repeat row under a 253 keyboard") << 225.0 << 455.0 << 253.0 << 23.0;
        // 455 - 216 = 239 equals the field's bottom exactly. Equality does not scroll.
        QTest::newRow("exactly at the keyboard's top") << 239.0 << 455.0 << 216.0 << -1.0;
        // 504 - 253 = 251 lies well below 60, so no offset.
        QTest::newRow("phone row never scrolls") << 60.0 << 504.0 << 253.0 << -1.0;
    }
    void scrollArithmetic()
    {
        QFETCH(double, fieldBottom);
        QFETCH(double, H);
        QFETCH(double, keyboard);
        QFETCH(double, offset);
        const auto computed = RigesterViewController::scrollOffsetFor(fieldBottom, H, keyboard);
        // value_or(-1) maps an empty result to the -1 used by the rows.
        QCOMPARE(computed.value_or(-1), offset);
    }

    void keyboardScrollsTheFocusedRow()
    {
        RigesterViewController* screen = openRegistration();
        QVERIFY(screen);
        // The repeat field begins editing.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        // A focus-in event is sent directly instead of a click. The field becomes the screen's
        // current field, which the keyboard handler scrolls for.
        QCoreApplication::sendEvent(screen->getRePasswordTF(), &focusIn);
        QCOMPARE(screen->getCurrentField(), screen->getRePasswordTF());
        const double H = screen->getMyHeight();
        // The repeat row ends at 225: a keyboard leaving less than that scrolls by the difference.
        const double keyboard = H - 200;
        NotificationCenter::defaultCenter().postNotificationName(
            "KeyboardWillShowNotification", QRectF(0, 0, 320, keyboard));
        // The scroll view shrinks to the height above the keyboard.
        QCOMPARE(screen->getScrollView()->height(), 200);
        // QTRY because the offset is reached asynchronously rather than at once.
        QTRY_COMPARE(screen->getScrollView()->contentOffset(), QPointF(0, 25));
        // Hiding the keyboard restores the full height and scrolls back to the top.
        NotificationCenter::defaultCenter().postNotificationName("KeyboardWillHideNotification", QRectF());
        QCOMPARE(screen->getScrollView()->height(), qRound(H));
        QTRY_COMPARE(screen->getScrollView()->contentOffset(), QPointF(0, 0));
    }
};

// Creates the application and runs every private slot. The moc include is needed for the Q_OBJECT
// class in this .cpp.
QTEST_MAIN(TestRigesterViewController)
#include "tst_rigesterviewcontroller.moc"
