#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "net/BusinessEnvelope.h"
#include "platform/kit/UserDefaults.h"
#include "screens/bus/MainViewController.h"
#include "store/MQuellor.h"

#include <QLabel>
#include <QtTest>

// The servers' clients as the running application uses them: the launch record, the usage summary
// reaching the home screen every interval, the new-bulletin check and feedback with the identifier.
class TestRootWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchRecordSummaryNoticeAndFeedback()
    {
        TestHome home;
        LoopbackHttpServer server;
        int summaries = 0;
        server.setReplier([&summaries](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply;
            if (request.target.startsWith("/bus/summary"))
                reply.body = "{\"access\":" + QByteArray::number(100 + summaries++) + ",\"active\":7}";
            else if (request.target.startsWith("/bus/notice/check"))
                reply.body = "{\"hasNew\":true}";
            else if (request.target == "/bus/feed")
                reply.body = "{\"status\":200}";
            else
                reply.body = "{\"interResult\":\""
                    + BusinessEnvelope::encryptUseDES("{\"result\":1}", BusinessEnvelope::keyText()).toLatin1() + "\"}";
            return reply;
        });
        home.writeConfig("[servers]\nbusDataBase=" + server.baseUrl().toUtf8()
            + "\nbusinessBase=" + server.baseUrl().toUtf8() + "\n");
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
        MQuellor::resetRunCache();

        AppDelegate app;
        QVERIFY(app.didFinishLaunchingWithOptions({}));
        QVERIFY(app.viewController);
        ViewController* root = app.viewController;
        QVERIFY(root->summaryTrackProvider());
        root->summaryTrackProvider()->setTrackInterval(100);
        auto* homeScreen = qobject_cast<MainViewController*>(root->getControllers().value(0));
        QVERIFY(homeScreen);
        root->startSummaryTrack(); // as the home screen does when it comes on screen

        // The launch record: identifier, version and model in the envelope, no reachability check.
        QTRY_VERIFY(std::any_of(server.requests.cbegin(), server.requests.cend(),
            [](const auto& r) { return r.target.endsWith("/recordUnAssociatorInfoAndOpenFlow.json"); }));
        const auto record = *std::find_if(server.requests.cbegin(), server.requests.cend(),
            [](const auto& r) { return r.target.endsWith("/recordUnAssociatorInfoAndOpenFlow.json"); });
        const QVariantMap params = BusinessEnvelope::dictionaryWithJsonString(BusinessEnvelope::decryptUseDES(
            QJsonDocument::fromJson(record.body).object().value("interParams").toString(), BusinessEnvelope::keyText()))
                                       .toMap();
        QCOMPARE(params.value("imei").toString(), MQuellor::getQuellor());
        QVERIFY(params.contains("version") && params.contains("model"));

        // The summary reaches the home screen, and again after the interval.
        QTRY_VERIFY(homeScreen->tickerSummaryLabel()->text().contains(QStringLiteral("100")));
        QTRY_VERIFY_WITH_TIMEOUT(summaries >= 3, 3000);
        QTRY_VERIFY(!homeScreen->tickerSummaryLabel()->text().contains(QStringLiteral("100")));

        root->doCheckNotice();
        QTRY_VERIFY(std::any_of(server.requests.cbegin(), server.requests.cend(),
            [](const auto& r) { return r.target == "/bus/notice/check?_en=1&time=0,0"; }));

        root->submitSuggest(9, QStringLiteral("车来得太慢"));
        QTRY_VERIFY(std::any_of(server.requests.cbegin(), server.requests.cend(),
            [](const auto& r) { return r.target == "/bus/feed"; }));
        const auto feed = *std::find_if(server.requests.cbegin(), server.requests.cend(),
            [](const auto& r) { return r.target == "/bus/feed"; });
        QVERIFY(feed.body.startsWith("imei=" + MQuellor::getQuellor().toLatin1() + "&content=%E8%BD%A6"));
    }
};

QTEST_MAIN(TestRootWiring)
#include "tst_rootwiring.moc"
