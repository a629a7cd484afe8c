// Password recovery in its two steps, through the root container and against a business server on
// the loopback: the checks, the code check's two numbers, and the return past the login screen to
// the screen that opened it.
#include "AccountScreenTest.h"
#include "EnvelopeServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "controls/UITextFieldEx.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/ForgetPassViewController.h"
#include "screens/account/ForgetSecondViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/MoreViewController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The screen that opens the login screen: it records the flag it is returned to with.
class OpenerScreen : public BaseViewController {
public:
    qint64 getMyViewPosition() const override { return 25; }
    void onRestart(const FilterObjPtr& filter, qint64 flag) override
    {
        Q_UNUSED(filter)
        restartFlags.append(flag);
    }
    QList<qint64> restartFlags;
};

class TestForgetPassword : public AccountScreenTest {
    Q_OBJECT
private:
    // Opener (a screen or the personal centre), login, step 1.
    ForgetPassViewController* openStepOne(bool fromMore)
    {
        app->root()->showPage(
            app->top(), fromMore ? static_cast<BaseViewController*>(new MoreViewController) : new OpenerScreen);
        // Settles after each push so that app->top() is read only after the new screen is in
        // place.
        app->settle();
        app->root()->showPage(app->top(), new LoginViewController);
        app->settle();
        // If the top is not a login screen, qobject_cast yields nullptr and the caller's QVERIFY
        // fails instead of forgetButton() being called on null.
        auto* login = qobject_cast<LoginViewController*>(app->top());
        if (!login)
            return nullptr;
        QTest::mouseClick(login->forgetButton(), Qt::LeftButton);
        app->settle();
        return qobject_cast<ForgetPassViewController*>(app->top());
    }
    // Fills a valid phone and code, submits, and waits for step 2. The wait's own result is
    // dropped because the final cast returns nullptr on timeout, and callers check that.
    ForgetSecondViewController* passStepOne(ForgetPassViewController* first)
    {
        // This number is what later tests expect in phoneNum and in the phone field of the
        // validVerifyCode and resetPassword calls.
        first->shoujiTextField()->setText("13800000001");
        first->smsCodeTF()->setText("123456");
        QTest::mouseClick(first->submitButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return qobject_cast<ForgetSecondViewController*>(app->top()) != nullptr; });
        app->settle();
        return qobject_cast<ForgetSecondViewController*>(app->top());
    }

private Q_SLOTS:
    // Before each test: startWorld, then a passing code-check answer so any test can reach step 2.
    // codeCheck and reset replace answers per row.
    void init()
    {
        startWorld();
        server->setAnswer("validVerifyCode", "{\"result\":1,\"verifyResult\":1}");
    }
    void cleanup() { endWorld(); }

    // codeButton picks the button clicked: true for the code request, false for submit. Every row
    // should fail a local check, so no server function may be called.
    void stepOneChecks_data()
    {
        QTest::addColumn<bool>("codeButton");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::newRow("code: phone empty") << true << "" << "" << "请输入手机号码";
        QTest::newRow("code: phone invalid") << true << "2380000000" << "" << "手机号码格式不正确！";
        QTest::newRow("submit: phone empty") << false << "" << "1" << "请输入手机号码";
        QTest::newRow("submit: phone invalid") << false << "138" << "1" << "手机号码格式不正确！";
        QTest::newRow("submit: code empty") << false << "13800000001" << "" << "请输入验证码";
    }
    void stepOneChecks()
    {
        QFETCH(bool, codeButton);
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        ForgetPassViewController* first = openStepOne(false);
        QVERIFY(first);
        first->shoujiTextField()->setText(phone);
        first->smsCodeTF()->setText(code);
        QTest::mouseClick(codeButton ? first->codeButton() : first->submitButton(), Qt::LeftButton);
        // Comparing the whole toast list fails on a missing toast and also on any extra toast.
        QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
        // Waits 100 ms so a request sent asynchronously would have reached the server before
        // checking that no function was called at all.
        QTest::qWait(100);
        QVERIFY(server->functions().isEmpty());
    }

    void codeRequest()
    {
        ForgetPassViewController* first = openStepOne(false);
        QVERIFY(first);
        QVERIFY(!first->provider());
        first->shoujiTextField()->setText("13800000001");
        QTest::mouseClick(first->codeButton(), Qt::LeftButton);
        // Waits until the root is no longer busy, so the answer has been handled before calls and
        // toasts are counted.
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        // Exactly one call: a double send would make this 2.
        QCOMPARE(server->calls("sendVerifyCode").size(), 1);
        QCOMPARE(
            server->calls("sendVerifyCode").first().value("verifyType").toString(), QStringLiteral("RESET_PASSWORD"));
        QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { "验证码已发送到您的手机上，请查收！" });
    }

    // Step 2 opens only on result 1 and verifyResult 1.
    void codeCheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("opens");
        // Only numeric 1 in both fields opens step 2. The text "1" and a missing verifyResult
        // count as failures, like either 0.
        QTest::newRow("1 and 1") << QByteArray("{\"result\":1,\"verifyResult\":1}") << true;
        QTest::newRow("1 and 0") << QByteArray("{\"result\":1,\"verifyResult\":0,\"rltMsg\":\"验证码错误\"}") << false;
        QTest::newRow("0 and 1") << QByteArray("{\"result\":0,\"verifyResult\":1,\"rltMsg\":\"验证码错误\"}") << false;
        QTest::newRow("1 and \"1\" as text")
            << QByteArray("{\"result\":1,\"verifyResult\":\"1\",\"rltMsg\":\"文本\"}") << false;
        QTest::newRow("no verifyResult") << QByteArray("{\"result\":1,\"rltMsg\":\"缺少\"}") << false;
        // QByteArray() is null, unlike QByteArray(""). codeCheck uses isNull() to remove the
        // answer instead of setting an empty one.
        QTest::newRow("no answer") << QByteArray() << false;
    }
    void codeCheck()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, opens);
        // A null reply drops the answer, so the check gets no reply at all.
        if (reply.isNull())
            server->dropAnswer("validVerifyCode");
        else
            server->setAnswer("validVerifyCode", reply);
        ForgetPassViewController* first = openStepOne(false);
        QVERIFY(first);
        // Submitted without a code requested on this screen: the check still goes out.
        first->shoujiTextField()->setText("13800000001");
        first->smsCodeTF()->setText("123456");
        QTest::mouseClick(first->submitButton(), Qt::LeftButton);
        // Waits for the call itself first, so the busy check that follows refers to this request.
        QTRY_VERIFY(!server->calls("validVerifyCode").isEmpty());
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        app->settle();
        auto* second = qobject_cast<ForgetSecondViewController*>(app->top());
        // Step 2 must be on top exactly when the row says it opens.
        QCOMPARE(second != nullptr, opens);
        if (opens) {
            // Step 2 carries the phone number that was checked.
            QCOMPARE(second->phoneNum, QStringLiteral("13800000001"));
            return;
        }
        // A failed check shows one alert with a fixed title. Its message is the reply's rltMsg,
        // e.g. the text given in row "1 and 0", or an empty QString when there was no answer.
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("提示"));
        QCOMPARE(AlertView::visibleAlerts().first()->message(),
            reply.isNull() ? QString() : QJsonDocument::fromJson(reply).object().value("rltMsg").toString());
    }

    // Step 2 resets the number whose code was checked, whatever the field holds when the check's
    // answer comes.
    void stepTwoGetsTheCheckedNumber()
    {
        ForgetPassViewController* first = openStepOne(false);
        QVERIFY(first);
        // Runs on every request the server receives. When the latest function is validVerifyCode,
        // the check has already left with 13800000001, so the field is changed while its answer is
        // pending.
        connect(&server->http, &LoopbackHttpServer::requestReceived, this, [&] {
            if (server->functions().endsWith("validVerifyCode"))
                first->shoujiTextField()->setText("13800000002");
        });
        ForgetSecondViewController* second = passStepOne(first);
        // Removes every connection from the server's http object to this test before the lambda's
        // by-reference locals go out of scope.
        disconnect(&server->http, nullptr, this, nullptr);
        QVERIFY(second);
        QCOMPARE(server->calls("validVerifyCode").first().value("phone").toString(), QStringLiteral("13800000001"));
        // Step 2 holds the number sent for checking, not 13800000002, which the field held when
        // the answer came.
        QCOMPARE(second->phoneNum, QStringLiteral("13800000001"));
    }

    // Enter in the last field of each step does what its submit button does.
    void enterInTheLastFieldSubmits_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("function");
        QTest::newRow("step 1: the code field") << 1 << "validVerifyCode";
        QTest::newRow("step 2: the repeat field") << 2 << "resetPassword";
    }
    void enterInTheLastFieldSubmits()
    {
        QFETCH(int, step);
        QFETCH(QString, function);
        ForgetPassViewController* first = openStepOne(false);
        QVERIFY(first);
        // The window must be exposed for focus and the key click to reach a field.
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QLineEdit* last = nullptr;
        if (step == 1) {
            first->shoujiTextField()->setText("13800000001");
            first->smsCodeTF()->setText("123456");
            last = first->smsCodeTF();
        } else {
            ForgetSecondViewController* second = passStepOne(first);
            QVERIFY(second);
            second->passwordTF()->setText("new one");
            second->rePasswordTF()->setText("new one");
            last = second->rePasswordTF();
        }
        last->setFocus();
        // Return is sent to the window, so it goes to the focused field as a real key press would.
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_Return);
        // Exactly one call: Enter submits once.
        QTRY_COMPARE(server->calls(function).size(), 1);
    }

    // Each field shows its clear button only while it is being edited and holds text; the code
    // field of step 1 has one too.
    void clearButtonWhileEditing_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("step 1") << 1;
        QTest::newRow("step 2") << 2;
    }
    void clearButtonWhileEditing()
    {
        QFETCH(int, step);
        ForgetPassViewController* first = openStepOne(false);
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QWidget* screen = first;
        QList<QLineEdit*> fields { first->shoujiTextField(), first->smsCodeTF() };
        if (step == 2) {
            ForgetSecondViewController* second = passStepOne(first);
            QVERIFY(second);
            screen = second;
            fields = { second->passwordTF(), second->rePasswordTF() };
        }
        // The probe returns an empty string when every field behaves, or a description of the
        // first fault, which QCOMPARE then prints.
        QCOMPARE(ScreenProbe::clearButtonWhileEditingFault(screen, fields), QString());
    }

    void stepTwoChecks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("toast");
        QTest::newRow("password empty") << "" << "x" << "请输入密码";
        QTest::newRow("repeat empty") << "x" << "" << "请输入确认密码";
        QTest::newRow("the two differ") << "abc" << "abd" << "密码不一致，请重试！";
    }
    void stepTwoChecks()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, toast);
        ForgetSecondViewController* second = passStepOne(openStepOne(false));
        QVERIFY(second);
        second->passwordTF()->setText(password);
        second->rePasswordTF()->setText(repeat);
        QTest::mouseClick(second->submitButton(), Qt::LeftButton);
        // Only the last toast is compared, so any toast still showing from step 1 does not fail
        // the row.
        QCOMPARE(ScreenProbe::toastTexts(app->window()).last(), toast);
        QTest::qWait(100);
        // After the same 100 ms grace as step 1, no reset request may have been sent.
        QVERIFY(server->calls("resetPassword").isEmpty());
    }

    // A reset returns past the login screen to its opener, which hears the flag 19; nobody is
    // logged in. A refused reset keeps step 2 with its fields.
    void reset_data()
    {
        QTest::addColumn<bool>("fromMore");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("opened from another screen") << false << QByteArray("{\"result\":1}");
        QTest::newRow("opened from the personal centre") << true << QByteArray("{\"result\":1}");
        // A result of 0 keeps step 2, like an unanswered request.
        QTest::newRow("refused") << false << QByteArray("{\"result\":0,\"rltMsg\":\"请先验证手机号码\"}");
        QTest::newRow("not answered") << false << QByteArray();
    }
    void reset()
    {
        QFETCH(bool, fromMore);
        QFETCH(QByteArray, reply);
        if (reply.isNull())
            server->dropAnswer("resetPassword");
        else
            server->setAnswer("resetPassword", reply);
        ForgetSecondViewController* second = passStepOne(openStepOne(fromMore));
        QVERIFY(second);
        second->passwordTF()->setText("new one");
        second->rePasswordTF()->setText("new one");
        QTest::mouseClick(second->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!server->calls("resetPassword").isEmpty());
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        const QVariantMap sent = server->calls("resetPassword").first();
        // The reset carries the checked number from step 1 and the password typed in both fields.
        QCOMPARE(sent.value("phone").toString(), QStringLiteral("13800000001"));
        QCOMPARE(sent.value("pwd").toString(), QStringLiteral("new one"));
        app->settle();
        // Matches the raw reply text. Row "refused" contains "result":0, and row "not answered" is
        // null; both keep step 2 on top with its fields filled.
        if (reply.isNull() || reply.contains("\"result\":0")) {
            QCOMPARE(AlertView::visibleAlerts().size(), 1);
            QCOMPARE(app->top(), second);
            QCOMPARE(second->passwordTF()->text(), QStringLiteral("new one"));
            return;
        }
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        if (fromMore) {
            QTRY_VERIFY(qobject_cast<MoreViewController*>(app->top()));
            // Of the More, login and two step screens pushed, login and both steps are gone, which
            // leaves two controllers.
            QCOMPARE(app->root()->getControllers().size(), 2);
            auto* more = qobject_cast<MoreViewController*>(app->top());
            QVERIFY(more->loginStatusLabel()->text().startsWith(QStringLiteral("未登录")));
        } else {
            // dynamic_cast, because OpenerScreen has no Q_OBJECT and qobject_cast requires one.
            QTRY_VERIFY(dynamic_cast<OpenerScreen*>(app->top()));
            // The opener was restarted once, with 19.
            QCOMPARE(dynamic_cast<OpenerScreen*>(app->top())->restartFlags, QList<qint64> { 19 });
        }
        // After a reset, neither a stored userPhone nor the root's login state remains.
        QVERIFY(!UserDefaults::standardUserDefaults().contains("userPhone"));
        QVERIFY(!app->root()->isLogin());
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because a Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestForgetPassword)
#include "tst_forgetpassword.moc"
