// The feedback screen through the root container, with the bus-data server on the loopback: the
// text that goes out, and the toast for each answer.
#include "AccountScreenTest.h"
#include "EnvelopeServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ScrollView.h"
#include "screens/account/SuggestViewController.h"
#include "store/MQuellor.h"

#include <QPlainTextEdit>
#include <QtTest>

// Each row starts a fresh world in init and ends it in cleanup, and every test reaches the screen
// through openSuggest, so the loopback server's bus answers and recorded requests are set and read
// per row.
class TestSuggestViewController : public AccountScreenTest {
    Q_OBJECT
private:
    // Pushes a new feedback screen over the current top page and lets the harness settle so the
    // push completes; the cast yields null if something else ended on top, which every caller
    // checks with QVERIFY.
    SuggestViewController* openSuggest()
    {
        app->root()->showPage(app->top(), new SuggestViewController);
        app->settle();
        return qobject_cast<SuggestViewController*>(app->top());
    }

private Q_SLOTS:
    void init()
    {
        startWorld();
    }
    void cleanup() { endWorld(); }

    // The status column is the HTTP status and drop makes the server close the connection without
    // answering. The refused rows answer HTTP 200 with a JSON status other than 200, so only the
    // first row, JSON status 200, clears the text box.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("status 200") << 200 << QByteArray("{\"status\":200}") << false << "非常感谢您的反馈！" << true;
        QTest::newRow("refused with a reason")
            << 200 << QByteArray("{\"status\":400,\"reason\":\"反馈内容过长\"}") << false << "反馈内容过长" << false;
        QTest::newRow("refused without a reason") << 200 << QByteArray("{\"status\":500}") << false
                                                  << "服务器繁忙，请稍后重试！" << false;
        QTest::newRow("HTTP 500") << 500 << QByteArray("<html></html>") << false << "服务器繁忙，请稍后重试！" << false;
        QTest::newRow("no answer") << 200 << QByteArray() << true << "服务器繁忙，请稍后重试！" << false;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, toast);
        QFETCH(bool, cleared);
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.drop = drop;
        // Set before the screen opens, so the first and only submit meets this answer.
        server->setBusAnswer("bus/feed", reply);
        SuggestViewController* screen = openSuggest();
        QVERIFY(screen);
        // The ampersand, equals sign, space and non-ASCII characters make the body check below
        // prove percent-encoding: an unescaped & or = would split the form field.
        const QString text = QStringLiteral("车&站=慢 ");
        screen->suggestTF()->setPlainText(text);
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        // Checked straight after the click, before the event loop can deliver the reply; the next
        // line then waits for the busy state to end.
        QVERIFY(ScreenProbe::isBusy(app->root()));
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(ScreenProbe::toastTexts(app->window()).last(), toast);
        QCOMPARE(screen->suggestTF()->toPlainText(), cleared ? QString() : text);
        const auto sent = server->busRequests("bus/feed");
        // A dropped connection may be tried once more by the network layer.
        QVERIFY(sent.size() == 1 || (drop && sent.size() == 2));
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // For "车&站=慢 " the content field carries %26 for &, %3D for = and %20 for the trailing
        // space, with the Chinese characters as UTF-8 percent bytes.
        QCOMPARE(sent.first().body,
            "imei=" + MQuellor::getQuellor().toUtf8() + "&content=" + QUrl::toPercentEncoding(text));
    }

    void nothingToSend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << "" << false << false;
        // Text of blanks only still counts as something to send, unlike the empty row.
        QTest::newRow("blanks only are sent") << "   " << false << true;
        QTest::newRow("offline") << "有话说" << true << false;
    }
    void nothingToSend()
    {
        QFETCH(QString, text);
        QFETCH(bool, offline);
        QFETCH(bool, sent);
        SuggestViewController* screen = openSuggest();
        QVERIFY(screen);
        screen->suggestTF()->setPlainText(text);
        // Set after the text but before the click, since the reachability check happens on submit.
        online.status = offline ? 0 : 1;
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        if (sent) {
            // A sent row only checks that one request arrived; the toast path is covered by
            // answers.
            QTRY_COMPARE(server->busRequests("bus/feed").size(), 1);
            return;
        }
        if (offline)
            QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("网络错误"));
        else
            QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { "您不想说点什么吗？" });
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        // Gives a late request time to reach the server before the empty check.
        QTest::qWait(100);
        QVERIFY(server->busRequests("bus/feed").isEmpty());
    }

    void keyboardShrinksTheScrollView()
    {
        SuggestViewController* screen = openSuggest();
        QVERIFY(screen);
        const int H = qRound(screen->getMyHeight());
        NotificationCenter::defaultCenter().postNotificationName(
            "KeyboardWillShowNotification", QRectF(0, 0, 320, 253));
        QCOMPARE(screen->getScrollView()->height(), H - 253);
        NotificationCenter::defaultCenter().postNotificationName("KeyboardWillHideNotification", QRectF());
        QCOMPARE(screen->getScrollView()->height(), H);
        // The submit button keeps its place inside the scroll view whatever the keyboard did.
        QCOMPARE(screen->submitButton()->geometry(), QRect(10, 155, 300, 45));
    }
};

QTEST_MAIN(TestSuggestViewController)
#include "tst_suggestviewcontroller.moc"
