// The page view and its loader: the web engine is loaded only when the first page view is made,
// pages load from a server on 127.0.0.1 in the real engine, every navigation passes the handler,
// and a module that cannot be loaded gives a null view instead of a crash.
#include "Libraries.h"
#include "LoopbackHttpServer.h"
#include "platform/web/WebEngineLoader.h"
#include "platform/web/WebView.h"

#include <QFile>
#include <QLibraryInfo>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {
// Pages of the little site the tests browse. The first page follows its payment link by itself
// once loaded, then (later) its plain link.
LoopbackHttpServer::Reply page(const LoopbackHttpServer::Request& request)
{
    LoopbackHttpServer::Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    if (request.target == "/start") {
        reply.body = "<html><head><title>公告</title></head><body>"
                     "<a id='pay' href='/pay.do?orderId=7&payAmount=2.00'>pay</a>"
                     "<a id='next' href='/next'>next</a>"
                     "<script>window.onload = function() {"
                     "  setTimeout(function() { document.getElementById('pay').click(); }, 300);"
                     "  setTimeout(function() { document.getElementById('next').click(); }, 900);"
                     "};</script></body></html>";
    } else if (request.target == "/next") {
        reply.body = "<html><head><title>Next page</title></head><body>next</body></html>";
    } else {
        reply.status = 404;
        reply.body = "<html><head><title>missing</title></head></html>";
    }
    return reply;
}
} // namespace

class TestWebView : public QObject {
    Q_OBJECT
    // The engine's flags as the test started.
    const std::optional<QByteArray> flagsAtStart = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")
        ? std::optional<QByteArray>(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
        : std::nullopt;
private Q_SLOTS:
    void executablesLinkNoWebEngine();
    void pageLoadsAndNavigationsAreDecided();
    void engineLeavesTheEnvironmentAlone();
    void failedLoadSaysWhy_data();
    void failedLoadSaysWhy();
    void htmlIsShown();
    void viewGoesAwayWhileLoading();
    void engineMenuTextsAreChinese();
    void unloadableModuleGivesNullView_data();
    void unloadableModuleGivesNullView();
};

// Neither velto nor anything linking velto_core (this test) needs the web engine to start, and
// making a page view is what loads it.
void TestWebView::executablesLinkNoWebEngine()
{
    const QByteArray velto = Libraries::lddOf(QStringLiteral(VELTO_BINARY_DIR "/velto"));
    QVERIFY2(velto.contains("libQt6Core"), "ldd of velto gave nothing");
    QVERIFY2(!velto.contains("WebEngine"), velto.constData());
    const QByteArray self = Libraries::lddOf(QCoreApplication::applicationFilePath());
    QVERIFY(self.contains("libQt6Core"));
    QVERIFY2(!self.contains("WebEngine"), self.constData());
    QVERIFY(!Libraries::isMapped("libQt6WebEngineCore"));
}

void TestWebView::pageLoadsAndNavigationsAreDecided()
{
    QVERIFY(!Libraries::isMapped("libQt6WebEngineCore"));
    LoopbackHttpServer server;
    server.setReplier(page);

    std::unique_ptr<WebView> view(WebEngineLoader::shared().createWebView());
    QVERIFY2(view, qPrintable(WebEngineLoader::shared().errorString()));
    QVERIFY(Libraries::isMapped("libQt6WebEngineCore"));
    QList<WebNavigationRequest> asked;
    view->setNavigationHandler([&asked](const WebNavigationRequest& request) {
        asked.append(request);
        return !request.url.path().endsWith(QLatin1String(".do"));
    });
    QSignalSpy started(view.get(), &WebView::loadStarted);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    QSignalSpy titles(view.get(), &WebView::titleChanged);
    QSignalSpy failed(view.get(), &WebView::loadFailed);
    view->resize(320, 480);
    view->show();

    const QUrl start(server.baseUrl() + QStringLiteral("start"));
    view->loadUrl(start);
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 1, 60000);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!started.isEmpty());
    QTRY_COMPARE(view->title(), QStringLiteral("公告"));
    QVERIFY(titles.contains(QVariantList { QStringLiteral("公告") }));

    // The refused payment link never reaches the server; the plain link after it loads.
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Next page"), 30000);
    QCOMPARE(view->url().path(), QStringLiteral("/next"));
    QStringList targets;
    for (const LoopbackHttpServer::Request& request : std::as_const(server.requests))
        targets << QString::fromLatin1(request.target);
    QVERIFY2(!targets.contains(QStringLiteral("/pay.do?orderId=7&payAmount=2.00")), qPrintable(targets.join(' ')));
    QVERIFY2(targets.contains(QStringLiteral("/next")), qPrintable(targets.join(' ')));

    // A refused navigation ends as a failed load; the page stays until the next one.
    QVERIFY(finished.contains(QVariantList { false }));
    QTRY_VERIFY_WITH_TIMEOUT(finished.last().first().toBool(), 30000);
    QVERIFY(asked.size() >= 3);
    QCOMPARE(asked[0].url, start);
    QVERIFY(asked[0].isMainFrame);
    // The application's own load has no initiator; the page's links have the page's origin.
    QCOMPARE(asked[0].initiator, QUrl());
    // A refused navigation is no load error.
    QVERIFY(failed.isEmpty());
    const auto pay = std::find_if(asked.begin(), asked.end(),
        [](const WebNavigationRequest& request) { return request.url.path() == QLatin1String("/pay.do"); });
    QVERIFY(pay != asked.end());
    QCOMPARE(pay->url.query(), QStringLiteral("orderId=7&payAmount=2.00"));
    QCOMPARE(pay->type, WebNavigationRequest::LinkClicked);
    QVERIFY(pay->isMainFrame);
    QCOMPARE(pay->initiator, QUrl(server.baseUrl()).adjusted(QUrl::RemovePath));
}

// A load that fails says why: the server's status or the engine's network error.
// The engine's flags are the application's to set at the start of main, before any thread: the
// page views made so far (which started the engine and its threads) changed no environment variable.
void TestWebView::engineLeavesTheEnvironmentAlone()
{
    QVERIFY(WebEngineLoader::shared().isLoaded());
    QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"), flagsAtStart.has_value());
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flagsAtStart.value_or(QByteArray()));
}

void TestWebView::failedLoadSaysWhy_data()
{
    QTest::addColumn<bool>("serverAnswers");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing page") << true << QStringLiteral("HTTP 404");
    QTest::newRow("nobody listening") << false << QStringLiteral("net::ERR_CONNECTION_REFUSED");
}

void TestWebView::failedLoadSaysWhy()
{
    QFETCH(bool, serverAnswers);
    QFETCH(QString, error);
    QString address;
    LoopbackHttpServer server;
    server.setReplier(page);
    if (serverAnswers) {
        address = server.baseUrl() + QStringLiteral("missing");
    } else {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        address = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
    }
    std::unique_ptr<WebView> view(WebEngineLoader::shared().createWebView());
    QVERIFY(view);
    QSignalSpy failed(view.get(), &WebView::loadFailed);
    view->loadUrl(QUrl(address));
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    QVERIFY2(failed.first().first().toString().startsWith(error), qPrintable(failed.first().first().toString()));
}

void TestWebView::htmlIsShown()
{
    std::unique_ptr<WebView> view(WebEngineLoader::shared().createWebView());
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadHtml(QStringLiteral("<html><head><title>支付成功</title></head><body>ok</body></html>"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 1, 60000);
    QCOMPARE(finished.first().first().toBool(), true);
    QTRY_COMPARE(view->title(), QStringLiteral("支付成功"));
}

// A view deleted with a load in flight (the rider leaves the screen) reports nothing afterwards.
void TestWebView::viewGoesAwayWhileLoading()
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply slow;
    slow.contentType = "text/html";
    slow.body = "<html><head><title>late</title></head></html>";
    slow.delayMs = 500;
    server.setReply(slow);

    QPointer<WebView> view = WebEngineLoader::shared().createWebView();
    QVERIFY(view);
    int reports = 0;
    QObject::connect(view, &WebView::loadFinished, [&reports](bool) { ++reports; });
    QObject::connect(view, &WebView::titleChanged, [&reports](const QString&) { ++reports; });
    view->setNavigationHandler([&reports](const WebNavigationRequest&) {
        ++reports;
        return true;
    });
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("slow")));
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty(), 30000);
    const int before = reports;
    delete view;
    QTest::qWait(1000);
    QCOMPARE(reports, before);
}

// The page's context menu takes its texts from the web engine's catalogue, which comes with the
// engine's module: once a page view is made, its entries read in Chinese.
void TestWebView::engineMenuTextsAreChinese()
{
    std::unique_ptr<WebView> view(WebEngineLoader::shared().createWebView());
    QVERIFY(view);
    for (const char* entry : { "Back", "Forward", "Reload", "Copy", "Save page" }) {
        const QString text = QCoreApplication::translate("RenderViewContextMenuQt", entry);
        QVERIFY2(text != QLatin1String(entry), entry);
    }
    QCOMPARE(QCoreApplication::translate("RenderViewContextMenuQt", "Reload"), QStringLiteral("重新加载"));
}

void TestWebView::unloadableModuleGivesNullView_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/velto-webengine.so") << QStringLiteral("no module at");
    QTest::newRow("relative name") << QStringLiteral("velto-webengine.so") << QStringLiteral("no module at");
    QTest::newRow("not a library") << QStringLiteral(VELTO_SOURCE_DIR "/README.md") << QString();
    QTest::newRow("another library")
        << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6")
        << QStringLiteral("has no velto_webengine_create");
}

void TestWebView::unloadableModuleGivesNullView()
{
    QFETCH(QString, path);
    QFETCH(QString, why);
    WebEngineLoader loader(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^web: cannot load the web engine: ")));
    QWidget parent;
    QCOMPARE(loader.createWebView(&parent), nullptr);
    QVERIFY(!loader.isLoaded());
    QVERIFY(loader.errorString().contains(why));
    QVERIFY(parent.children().isEmpty());
    // Asking again fails the same way, without another attempt to load.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^web: cannot load the web engine: ")));
    QCOMPARE(loader.createWebView(&parent), nullptr);
}

QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
