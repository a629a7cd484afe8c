// Accounts against velto-devserver, as a rider goes through them from the home screen: two
// registrations with the codes devserver writes to its log, logging out, a long press on the
// real-time screen without a login that leads through the login screen to the arrival alarm, an
// account switch in the personal centre, and feedback.
#include "DemoCity.h"
#include "DevServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "controls/CheckBox.h"
#include "data/UserInfo.h"
#include "controls/UITextFieldEx.h"
#include "data/AlarmInfo.h"
#include "net/MainViewProvider.h"
#include "net/Provider.h"
#include "platform/kit/ActionSheet.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/UserDefaults.h"
#include "platform/kit/ViewTag.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/MoreViewController.h"
#include "screens/account/RigesterViewController.h"
#include "screens/account/SuggestViewController.h"
#include "screens/bus/MainViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/SearchViewController.h"
#include "store/FmdbHelper.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

class TestAccountsEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServer> server;
    std::unique_ptr<RootHarness> app;
    FixedReachability online { 1 };

    // The home screen's personal-centre button in the title bar.
    KitButton* userButton()
    {
        return app->window()->findChild<KitButton*>(QStringLiteral("userButtonClick"));
    }
    // The city's first line through the search screen, as a rider opens it.
    RealBusViewController* openLineThroughSearch()
    {
        const QJsonObject line = DemoCity::firstLine();
        app->root()->showPage(app->top(), new SearchViewController);
        app->settle();
        auto* search = qobject_cast<SearchViewController*>(app->top());
        if (!search)
            return nullptr;
        search->keywordField()->setText(line.value(QStringLiteral("name")).toString().section(QLatin1Char('('), 0, 0));
        QTest::mouseClick(search->searchButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !search->getBuslines().isEmpty(); }))
            return nullptr;
        for (int row = 0; row < search->getBuslines().size(); ++row) {
            if (search->getBuslines().at(row).uid == line.value(QStringLiteral("uid")).toString())
                ScreenProbe::tapRow(search->buslineTable(), { 1, row });
        }
        return waitForTop<RealBusViewController>();
    }
    template <typename Screen>
    Screen* waitForTop()
    {
        (void)QTest::qWaitFor([&] {
            app->settle();
            return qobject_cast<Screen*>(app->top()) != nullptr;
        });
        return qobject_cast<Screen*>(app->top());
    }
    void dismissAlerts()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }

    // From the login screen: registers the number and comes back to the screen above home.
    bool registerFrom(LoginViewController* login, const QString& phone, const QString& password)
    {
        QTest::mouseClick(login->registerButton(), Qt::LeftButton);
        auto* screen = waitForTop<RigesterViewController>();
        if (!screen) {
            qWarning("registration screen did not open");
            return false;
        }
        QTest::keyClicks(screen->getUsernameTF(), phone);
        QTest::mouseClick(screen->getCodeButton(), Qt::LeftButton);
        // The answer first (the log read below does not run the event loop), then the code.
        const bool answered = QTest::qWaitFor([&] { return !ScreenProbe::isBusy(app->root()); });
        const QString code = server->verificationCode(phone);
        if (!answered || code.isEmpty()) {
            qWarning() << "no verification code for" << phone << server->log();
            return false;
        }
        QTest::keyClicks(screen->getSmsCodeTF(), code);
        QTest::keyClicks(screen->getPasswordTF(), password);
        QTest::keyClicks(screen->getRePasswordTF(), password);
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);
        const bool back = QTest::qWaitFor([&] {
            app->settle();
            return app->root()->getControllers().size() == 2;
        }, 10000);
        if (!back)
            qWarning() << "registration did not come back" << ScreenProbe::toastTexts(app->window())
                       << (AlertView::visibleAlerts().isEmpty() ? QString()
                                                                : AlertView::visibleAlerts().first()->message());
        return back;
    }
    // The code devserver sends for a number, asked for with the registration screen's code button.
    QString askCode(RigesterViewController* screen, const QString& phone)
    {
        screen->getUsernameTF()->clear();
        QTest::keyClicks(screen->getUsernameTF(), phone);
        QTest::mouseClick(screen->getCodeButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !ScreenProbe::isBusy(app->root()); }))
            return QString();
        dismissAlerts();
        return server->verificationCode(phone);
    }
    void logOutFrom(MoreViewController* more)
    {
        QTest::mouseClick(more->loginButton(), Qt::LeftButton);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QTest::mouseClick(AlertView::visibleAlerts().first()->buttonAtIndex(0), Qt::LeftButton);
        QVERIFY(!app->root()->isLogin());
    }

private Q_SLOTS:
    void initTestCase()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        Reachability::setShared(&online);
        server = std::make_unique<DevServer>();
        QVERIFY(server->isRunning());
        QVERIFY(server->setClock(8 * 3600));
        app = std::make_unique<RootHarness>(RootHarness::SecondLaunch,
            "[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\nbusinessBase=" + server->baseUrl().toUtf8()
                + "\n");
    }
    void cleanup()
    {
        QVERIFY(server->setFault(QStringLiteral("none")));
    }
    void cleanupTestCase()
    {
        dismissAlerts();
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    void riderPath()
    {
        const QString first = QStringLiteral("13912340001");
        const QString second = QStringLiteral("13912340002");

        // Register the first account: home, personal centre, login, registration.
        QVERIFY(userButton());
        QTest::mouseClick(userButton(), Qt::LeftButton);
        auto* more = waitForTop<MoreViewController>();
        QVERIFY(more);
        QTest::mouseClick(more->loginButton(), Qt::LeftButton);
        auto* login = waitForTop<LoginViewController>();
        QVERIFY(login);
        QVERIFY(registerFrom(login, first, QStringLiteral("first pass")));
        QCOMPARE(app->top(), more);
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("userPhone"), first);
        QCOMPARE(more->loginStatusLabel()->text(), first);

        // Log out, register the second account the same way.
        logOutFrom(more);
        QTest::mouseClick(more->loginButton(), Qt::LeftButton);
        login = waitForTop<LoginViewController>();
        QVERIFY(login);
        QVERIFY(registerFrom(login, second, QStringLiteral("second pass")));
        QCOMPARE(more->loginStatusLabel()->text(), second);
        QCOMPARE(FmdbHelper().chaxunzhanghao().size(), 2);
        logOutFrom(more);
        app->root()->goBack();
        app->settle();

        // Without a login, a long press on a station opens the login screen.
        auto* realBus = openLineThroughSearch();
        QVERIFY(realBus);
        const int index = realBus->getSelectedIndex();
        auto nameButton = [&] {
            return ViewTag::viewWithTag(ViewTag::viewWithTag(realBus->getStationContainerView(), index + 10000), index);
        };
        QVERIFY(nameButton());
        ScreenProbe::longPress(nameButton());
        QVERIFY(ScreenProbe::toastTexts(app->window()).contains(QStringLiteral("请登录后，再设置到站提醒！")));
        login = waitForTop<LoginViewController>();
        QVERIFY(login);
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        // Log in as the first account, keeping the password for next time.
        ScreenProbe::tap(login->baocunCheckBox());
        QVERIFY(login->baocunCheckBox()->choose());
        QTest::keyClicks(login->usernameTF(), first);
        QTest::keyClicks(login->passwordTF(), QStringLiteral("first pass"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QCOMPARE(waitForTop<RealBusViewController>(), realBus);
        QVERIFY(app->root()->isLogin());
        QCOMPARE(app->root()->getUserInfo()->userId, first);

        // Now the long press offers the alarm.
        ScreenProbe::longPress(nameButton());
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->buttonTitleAtIndex(0), QStringLiteral("设置提醒"));
        QTest::mouseClick(AlertView::visibleAlerts().first()->buttonAtIndex(0), Qt::LeftButton);
        QVERIFY(app->root()->getBusAlarmInfo());
        QCOMPARE(app->root()->getBusAlarmInfo()->stationUid.isEmpty(), false);
        app->root()->showPrevious(app->top(), 1, nullptr);
        app->settle();

        // Switch to the second account in the personal centre.
        QTest::mouseClick(userButton(), Qt::LeftButton);
        more = waitForTop<MoreViewController>();
        QVERIFY(more);
        QCOMPARE(more->loginStatusLabel()->text(), first);
        QTest::mouseClick(more->qiehuanButtom(), Qt::LeftButton);
        QCOMPARE(ActionSheet::visibleSheets().size(), 1);
        ActionSheet* sheet = ActionSheet::visibleSheets().first();
        QCOMPARE(sheet->numberOfButtons(), 2);
        QCOMPARE(sheet->buttonTitleAtIndex(1), second);
        QTest::mouseClick(sheet->buttonAtIndex(1), Qt::LeftButton);
        QTRY_COMPARE(UserDefaults::standardUserDefaults().stringForKey("userPhone"), second);
        QCOMPARE(app->root()->getUserInfo()->userId, second);
        QCOMPARE(more->loginStatusLabel()->text(), second);
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        // Feedback.
        QTest::mouseClick(more->rowButtons().at(0), Qt::LeftButton);
        auto* suggest = waitForTop<SuggestViewController>();
        QVERIFY(suggest);
        suggest->suggestTF()->insertPlainText(QStringLiteral("站牌上的时间不准"));
        QTest::mouseClick(suggest->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(ScreenProbe::toastTexts(app->window()).contains(QStringLiteral("非常感谢您的反馈！")));
        QVERIFY(suggest->suggestTF()->toPlainText().isEmpty());
        QTRY_VERIFY(server->log().join('\n').contains(QStringLiteral("站牌上的时间不准")));
        // No password or hash reached the server's log.
        const QString log = server->log().join('\n');
        QVERIFY(!log.contains(QStringLiteral("first pass")) && !log.contains(QStringLiteral("second pass")));
    }

    // While a slow code check is on its way, the rider changes the number and submits again: only
    // the last check counts. Its answer alone decides, for the number it went out with; the first
    // check's answer registers nothing, and the rider sees at most one alert.
    void secondSubmitDuringASlowCheck_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("secondHasCode");
        QTest::newRow("second number without a code")
            << QStringLiteral("13912340003") << QStringLiteral("13912340004") << false;
        QTest::newRow("second number with its own code")
            << QStringLiteral("13912340005") << QStringLiteral("13912340006") << true;
    }
    void secondSubmitDuringASlowCheck()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, secondHasCode);
        dismissAlerts();
        app->root()->goHome(false, 0);
        app->settle();
        app->root()->showPage(app->top(), new LoginViewController);
        auto* login = waitForTop<LoginViewController>();
        QVERIFY(login);
        QTest::mouseClick(login->registerButton(), Qt::LeftButton);
        auto* screen = waitForTop<RigesterViewController>();
        QVERIFY(screen);
        const QString secondCode = secondHasCode ? askCode(screen, second) : QString();
        QVERIFY(!secondHasCode || !secondCode.isEmpty());
        const QString firstCode = askCode(screen, first);
        QVERIFY(!firstCode.isEmpty());

        QVERIFY(server->setFault(QStringLiteral("slow"),
            QStringLiteral("vltBusinessServer/project/interfaces/Interface4Client/validVerifyCode"), 1500));
        QTest::keyClicks(screen->getSmsCodeTF(), firstCode);
        QTest::keyClicks(screen->getPasswordTF(), QStringLiteral("pass word"));
        QTest::keyClicks(screen->getRePasswordTF(), QStringLiteral("pass word"));
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);
        screen->getUsernameTF()->clear();
        QTest::keyClicks(screen->getUsernameTF(), second);
        if (secondHasCode) {
            screen->getSmsCodeTF()->clear();
            QTest::keyClicks(screen->getSmsCodeTF(), secondCode);
        }
        QTest::mouseClick(screen->getSubmitButton(), Qt::LeftButton);

        if (secondHasCode) {
            // The second check passes: the second number is registered and logged in, once.
            QVERIFY(QTest::qWaitFor([&] {
                app->settle();
                return app->root()->getControllers().size() == 2;
            }, 10000));
            QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("userPhone"), second);
            QVERIFY(AlertView::visibleAlerts().isEmpty());
        } else {
            // The second check fails; wait until every request of the screen has its answer.
            QPointer<RigesterViewController> shown(screen);
            QTRY_VERIFY_WITH_TIMEOUT(shown && !AlertView::visibleAlerts().isEmpty()
                    && shown->getMainViewProvider()->client().openTaskCount() == 0,
                10000);
            QStringList messages;
            for (AlertView* alert : AlertView::visibleAlerts())
                messages.append(alert->message());
            QCOMPARE(messages, QStringList { QStringLiteral("请先获取验证码") });
            QCOMPARE(app->top(), screen);
        }
        const QStringList log = server->log();
        QVERIFY2(!log.contains(QStringLiteral("registered ") + first), qPrintable(log.join('\n')));
        QCOMPARE(log.contains(QStringLiteral("registered ") + second), secondHasCode);
        dismissAlerts();
    }
};

QTEST_MAIN(TestAccountsEndToEnd)
#include "tst_accountsendtoend.moc"
