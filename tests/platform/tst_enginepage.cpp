// The engine module's page as a rider meets it, in the real engine against servers on 127.0.0.1:
// its right-click menu, "Save link" on a link the page may not follow, redirect chains, a server
// that cannot be reached, and the language the engine speaks. The page view is made by the module
// as the application makes it; this test links Qt WebEngine only to look into that view.
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "platform/web/WebEngineLoader.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {
using Action = QWebEnginePage::WebAction;

// What the desktop's URL opener would hand an address to.
class UrlReceiver : public QObject {
    Q_OBJECT
public:
    explicit UrlReceiver(std::function<void(const QUrl&)> received)
        : received(std::move(received))
    {
    }
public Q_SLOTS:
    void receive(const QUrl& url) { received(url); }

private:
    std::function<void(const QUrl&)> received;
};

// A page whose first 300 x 200 pixels are one link, with a picture below it.
QByteArray linkPage(const QByteArray& href)
{
    return "<html><head><title>links</title></head><body style='margin:0'>"
           "<a id='link' href='"
        + href
        + "' style='display:block;width:300px;height:200px;background:#8cf'>link</a>"
          "<p style='height:100px'>text</p></body></html>";
}

LoopbackHttpServer::Reply html(const QByteArray& body)
{
    LoopbackHttpServer::Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = body;
    return reply;
}

QStringList targetsOf(const LoopbackHttpServer& server)
{
    QStringList targets;
    for (const LoopbackHttpServer::Request& request : server.requests)
        targets << QString::fromLatin1(request.target);
    return targets;
}

QWebEnginePage* pageOf(WebView* view)
{
    auto* engineView = view->findChild<QWebEngineView*>();
    return engineView ? engineView->page() : nullptr;
}

// Waits until the link page is drawn in the view, and tells whether it was: the engine takes the
// mouse once the page's first frame has reached the view (a click before it is lost on a busy
// machine).
bool waitForLinkPage(WebView* view)
{
    return QTest::qWaitFor(
        [view]() { return view->grab().toImage().pixelColor(100, 100) == QColor(0x88, 0xcc, 0xff); }, 30000);
}

// The menu the page shows for a right click at pos on the link page, or nullptr when none opened.
QMenu* rightClick(WebView* view, QPoint pos)
{
    if (!waitForLinkPage(view))
        return nullptr;
    auto* engineView = view->findChild<QWebEngineView*>();
    QWidget* target = engineView->focusProxy() ? engineView->focusProxy() : engineView;
    QTest::mouseMove(target, pos);
    QTest::mousePress(target, Qt::RightButton, {}, pos);
    QTest::mouseRelease(target, Qt::RightButton, {}, pos);
    QMenu* menu = nullptr;
    const bool shown = QTest::qWaitFor(
        [&menu]() { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 30000);
    return shown ? menu : nullptr;
}
} // namespace

class TestEnginePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void menuOffersOnlyWhatWorks_data();
    void menuOffersOnlyWhatWorks();
    void menuActionsWork();
    void saveLinkDownloadsNothing_data();
    void saveLinkDownloadsNothing();
    void refusedRedirectIsNeverRequested();
    void unreachablePageShowsNoEngineErrorPage();
    void failedLoadHidesTheEarlierPage();
    void engineSpeaksChinese();
    void onlyWebAddressesLoad_data();
    void onlyWebAddressesLoad();
    void scriptRedirectsTellWhoStartedThem_data();
    void scriptRedirectsTellWhoStartedThem();
    void newWindowsOpenInThePage_data();
    void newWindowsOpenInThePage();
    void scriptDialogs_data();
    void scriptDialogs();
    void viewGoesWhileADialogIsOpen_data();
    void viewGoesWhileADialogIsOpen();
    void consoleFloodIsLoggedOnce();
    void consoleIsBoundedAsAWhole();
    void endedRendererShowsTheNotice();
    void otherSchemesAreNeverHandedOut_data();
    void otherSchemesAreNeverHandedOut();
    void serviceWorkersCannotTakeNavigations();
    void dialogsLetTheRiderOutAcrossDocuments();
    void framesRefusalKeepsThePagesOwnLink_data();
    void framesRefusalKeepsThePagesOwnLink();

private:
    // Makes a page view of the module, shown at 320 x 480, whose handler refuses "/pay.do".
    std::unique_ptr<WebView> makeView();
    QList<WebNavigationRequest> asked;
    QTemporaryDir home;
    QTranslator translator;
};

void TestEnginePage::initTestCase()
{
    // Where the engine would save downloads (the user's Downloads folder) is a temporary one.
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DOWNLOAD_DIR");
    qunsetenv("XDG_CONFIG_HOME");
    // The application installs Qt's Chinese translations at start; the menu must keep them.
    QVERIFY(translator.load(QStringLiteral("qtwebengine_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&translator);
}

std::unique_ptr<WebView> TestEnginePage::makeView()
{
    std::unique_ptr<WebView> view(WebEngineLoader::shared().createWebView());
    if (!view)
        return view;
    asked.clear();
    view->setNavigationHandler([this](const WebNavigationRequest& request) {
        asked.append(request);
        return request.url.path() != QLatin1String("/pay.do");
    });
    view->resize(320, 480);
    view->show();
    return view;
}

// The page's menu holds what the application does: nothing that saves into the user's folders,
// opens another window or shows the page's source.
void TestEnginePage::menuOffersOnlyWhatWorks_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Action>("expected"); // an action the menu must hold there
    QTest::newRow("on a link") << QPoint(100, 100) << QWebEnginePage::CopyLinkToClipboard;
    QTest::newRow("on the page") << QPoint(100, 260) << QWebEnginePage::Reload;
}

void TestEnginePage::menuOffersOnlyWhatWorks()
{
    QFETCH(QPoint, pos);
    QFETCH(Action, expected);
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request&) {
        return html(linkPage("/next"));
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    QWebEnginePage* page = pageOf(view.get());
    QVERIFY(page);

    QPointer<QMenu> menu = rightClick(view.get(), pos);
    QVERIFY(menu);
    const QList<Action> unwanted { QWebEnginePage::SavePage, QWebEnginePage::ViewSource,
        QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk,
        QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
        QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::InspectElement };
    QStringList shown;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        shown << action->text();
        for (Action no : unwanted)
            QVERIFY2(action != page->action(no), qPrintable(action->text()));
    }
    QVERIFY2(menu->actions().contains(page->action(expected)), qPrintable(shown.join(QStringLiteral(", "))));
    QVERIFY2(page->action(expected)->text().contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
        qPrintable(page->action(expected)->text()));
    QVERIFY(!menu->actions().first()->isSeparator());
    QVERIFY(!menu->actions().last()->isSeparator());
    menu->close();
}

// What the menu offers does what it says, although requests that no navigation announced are
// blocked: back to the page before, and reload.
void TestEnginePage::menuActionsWork()
{
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request& request) {
        return html(request.target == "/next" ? QByteArray("<html><head><title>next</title></head></html>")
                                              : linkPage("/next"));
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("links"), 60000);
    QVERIFY(waitForLinkPage(view.get()));
    QTest::mouseClick(view->findChild<QWebEngineView*>()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("next"), 30000);
    // An action does nothing while disabled: Back until the engine has the page before in its
    // history, Reload while a page loads (its title comes before its load ends).
    QWebEnginePage* page = pageOf(view.get());
    QTRY_VERIFY_WITH_TIMEOUT(page->action(QWebEnginePage::Back)->isEnabled(), 30000);
    page->action(QWebEnginePage::Back)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("links"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(page->action(QWebEnginePage::Reload)->isEnabled(), 30000);
    const auto starts = [&server]() { return targetsOf(server).count(QStringLiteral("/start")); };
    const qsizetype before = starts();
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    page->action(QWebEnginePage::Reload)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(starts() > before && !finished.isEmpty(), 30000);
    QVERIFY(finished.last().first().toBool());
    QCOMPARE(view->title(), QStringLiteral("links"));
}

// "Save link" on a link (one the page may not follow, or any other) and "Save page", which the
// menu no longer offers: the link is not even requested, nothing is saved, the process lives on.
void TestEnginePage::saveLinkDownloadsNothing_data()
{
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<Action>("action");
    QTest::newRow("save a refused payment link") << QByteArray("/pay.do?orderId=7&payAmount=2.00")
                                                 << QWebEnginePage::DownloadLinkToDisk;
    QTest::newRow("save a plain link") << QByteArray("/file.bin") << QWebEnginePage::DownloadLinkToDisk;
    QTest::newRow("save the page") << QByteArray("/file.bin") << QWebEnginePage::SavePage;
}

void TestEnginePage::saveLinkDownloadsNothing()
{
    QFETCH(QByteArray, href);
    QFETCH(Action, action);
    LoopbackHttpServer server;
    server.setReplier([href](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        if (request.target == "/start")
            reply.body = linkPage(href);
        else if (request.target == "/file.bin")
            reply.contentType = "application/octet-stream", reply.body = QByteArray(4096, 'x');
        else
            reply.body = "<html><head><title>next</title></head></html>";
        return reply;
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    QWebEnginePage* page = pageOf(view.get());
    QVERIFY(page);
    QList<QPointer<QWebEngineDownloadRequest>> downloads;
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
        [&downloads](QWebEngineDownloadRequest* download) { downloads.append(download); });

    QPointer<QMenu> menu = rightClick(view.get(), QPoint(100, 100));
    QVERIFY(menu);
    menu->close();
    QCOMPARE(view->findChild<QWebEngineView*>()->lastContextMenuRequest()->linkUrl().path(),
        QString::fromLatin1(href).section(QLatin1Char('?'), 0, 0));
    LogCapture log;
    page->triggerAction(action);
    // Refused, or (wrongly) asked for or handed to the profile to save.
    QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("web: download refused: ")) || !downloads.isEmpty()
            || targetsOf(server).contains(QString::fromLatin1(href)),
        30000);
    // The page goes on: another page loads after it.
    finished.clear();
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("next")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 30000);
    QCOMPARE(view->title(), QStringLiteral("next"));

    QVERIFY2(!targetsOf(server).contains(QString::fromLatin1(href)), qPrintable(targetsOf(server).join(' ')));
    for (const QPointer<QWebEngineDownloadRequest>& download : std::as_const(downloads))
        QVERIFY(!download || download->state() == QWebEngineDownloadRequest::DownloadCancelled);
    const QStringList saved = QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QVERIFY2(saved.isEmpty(), qPrintable(saved.join(' ')));
    QVERIFY2(!QDir(home.path() + QStringLiteral("/Downloads")).exists()
            || QDir(home.path() + QStringLiteral("/Downloads")).isEmpty(),
        qPrintable(QDir(home.path() + QStringLiteral("/Downloads")).entryList().join(' ')));
}

// A link to another server that redirects back to the first one and on to an address the page may
// not follow: the handler sees every hop, and the refused one is never sent.
void TestEnginePage::refusedRedirectIsNeverRequested()
{
    LoopbackHttpServer business;
    LoopbackHttpServer other;
    other.setRedirect("/hop", (business.baseUrl() + QStringLiteral("go")).toLatin1());
    business.setRedirect("/go", "/pay.do?orderId=7&payAmount=2.00");
    business.setReplier([&other](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        if (request.target == "/start") {
            reply.body = "<html><head><title>start</title></head><body><a id='l' href='" + other.baseUrl().toLatin1()
                + "hop'>x</a><script>setTimeout(function() { document.getElementById('l').click(); }, 200);"
                  "</script></body></html>";
        } else {
            reply.body = "<html><head><title>paid</title></head></html>";
        }
        return reply;
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(QUrl(business.baseUrl() + QStringLiteral("start")));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::any_of(asked.begin(), asked.end(),
            [](const WebNavigationRequest& r) { return r.url.path() == QLatin1String("/pay.do"); }),
        60000);
    const auto pay = std::find_if(asked.begin(), asked.end(),
        [](const WebNavigationRequest& r) { return r.url.path() == QLatin1String("/pay.do"); });
    QCOMPARE(pay->redirectChain,
        (QList<QUrl> { QUrl(other.baseUrl() + QStringLiteral("hop")),
            QUrl(business.baseUrl() + QStringLiteral("go")) }));
    QCOMPARE(pay->initiator, QUrl(business.baseUrl()).adjusted(QUrl::RemovePath));
    // A page loaded afterwards comes after any request the refused address would have made.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 2, 30000);
    QCOMPARE(view->title(), QStringLiteral("start"));
    finished.clear();
    view->loadUrl(QUrl(business.baseUrl() + QStringLiteral("after")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 30000);
    QVERIFY2(!targetsOf(business).contains(QStringLiteral("/pay.do?orderId=7&payAmount=2.00")),
        qPrintable(targetsOf(business).join(' ')));
    QCOMPARE(targetsOf(other), QStringList { QStringLiteral("/hop") });
}

// A server that cannot be reached: no engine error page (English, with its own buttons), but the
// notice the screens show when there is no engine.
void TestEnginePage::unreachablePageShowsNoEngineErrorPage()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy failed(view.get(), &WebView::loadFailed);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(address);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty() && !finished.isEmpty(), 60000);
    QWebEnginePage* page = pageOf(view.get());
    QVERIFY(page);
    QString text = QStringLiteral("(none)");
    page->toPlainText([&text](const QString& plain) { text = plain; });
    QTRY_VERIFY(text != QStringLiteral("(none)"));
    QVERIFY2(!text.contains(QStringLiteral("ERR_CONNECTION_REFUSED")) && !text.contains(QStringLiteral("reached")),
        qPrintable(text));
    auto* notice = view->findChild<QLabel*>(QStringLiteral("webUnavailable"));
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("网页无法打开"));
    QCOMPARE(notice->geometry(), view->rect());

    // A page that loads afterwards takes its place.
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>back</title></head></html>");
    });
    finished.clear();
    view->loadUrl(QUrl(server.baseUrl()));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 30000);
    QVERIFY(!notice->isVisible());
}

// A page that can no longer be fetched leaves the notice alone in the view: what the page before it
// drew there does not show through.
void TestEnginePage::failedLoadHidesTheEarlierPage()
{
    auto server = std::make_unique<LoopbackHttpServer>();
    server->setReplier([](const LoopbackHttpServer::Request&) {
        return html("<html><body style='margin:0;background:#ff0000'></body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    QSignalSpy failed(view.get(), &WebView::loadFailed);
    const QUrl address(server->baseUrl());
    view->loadUrl(address);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 60000);
    const QPoint corner(10, 10); // away from the notice's text
    QTRY_COMPARE_WITH_TIMEOUT(view->grab().toImage().pixelColor(corner), QColor(Qt::red), 30000);

    server.reset();
    view->loadUrl(address);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 60000);
    auto* notice = view->findChild<QLabel*>(QStringLiteral("webUnavailable"));
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QTRY_COMPARE(view->grab().toImage().pixelColor(corner), QColor(Qt::white));
}

// Pages are asked for in Chinese, and the engine's own texts (a form's check) are Chinese.
void TestEnginePage::engineSpeaksChinese()
{
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>form</title></head><body><input id='i' required></body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(QUrl(server.baseUrl()));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 60000);
    QVERIFY(!server.requests.isEmpty());
    const QByteArray language = server.requests.first().headers.value("accept-language");
    QVERIFY2(language.startsWith("zh-CN"), language.constData());
    QVariant message;
    pageOf(view.get())->runJavaScript(QStringLiteral("document.getElementById('i').validationMessage"),
        [&message](const QVariant& value) { message = value; });
    QTRY_VERIFY(message.isValid());
    QVERIFY2(message.toString().contains(QStringLiteral("请")), qPrintable(message.toString()));
}

// Addresses that are not web addresses, from whatever gave them: nothing loads (the engine's crash
// page would end the process, a local file or a page's source would show), the notice shows and
// one line is logged; the page shown before stays.
void TestEnginePage::onlyWebAddressesLoad_data()
{
    QTest::addColumn<QString>("address"); // "SERVER" stands for the loopback server's base address
    QTest::newRow("the engine's crash page") << QStringLiteral("chrome://inducebrowsercrashforrealz");
    QTest::newRow("an engine page") << QStringLiteral("chrome://gpu");
    QTest::newRow("a local file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("a page's source") << QStringLiteral("view-source:SERVERsecret");
    QTest::newRow("a script") << QStringLiteral("javascript:document.title='script'");
    QTest::newRow("no host") << QStringLiteral("http:///start");
}

void TestEnginePage::onlyWebAddressesLoad()
{
    QFETCH(QString, address);
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>shown</title></head></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    const QUrl shown(server.baseUrl() + QStringLiteral("start"));
    view->loadUrl(shown);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 60000);

    LogCapture log;
    finished.clear();
    view->loadUrl(QUrl(address.replace(QStringLiteral("SERVER"), server.baseUrl())));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QCOMPARE(finished.last().first().toBool(), false);
    auto* notice = view->findChild<QLabel*>(QStringLiteral("webUnavailable"));
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(log.lines.filter(QStringLiteral("web: not a web address, not opened: ")).size(), 1);
    // Whatever the engine would have done with it shows up before a page loaded after it.
    finished.clear();
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("after")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 30000);
    QCOMPARE(view->title(), QStringLiteral("shown"));
    const QStringList pages = targetsOf(server).filter(QRegularExpression(QStringLiteral("^/(?!favicon)")));
    QCOMPARE(pages, (QStringList { QStringLiteral("/start"), QStringLiteral("/after") }));
}

// A payment may start only from a navigation the business page started. Frames of another origin
// that replace the page (location.replace, the location set while the frame loads, a sandboxed
// frame allowed to navigate the page, a replace to an address of the page's server that redirects
// on) are reported by the engine as redirects of the page's own load: the handler must hear who
// started them, also when they come while the page's own request is out (a frame told by
// beforeunload that the page's slow link is being followed). The page's own replace and link, and
// a server's redirect of the application's load, still count as the page's.
void TestEnginePage::scriptRedirectsTellWhoStartedThem_data()
{
    QTest::addColumn<QByteArray>("page"); // the business page's body; FRAME is the other origin's frame
    QTest::addColumn<QByteArray>("frame"); // the frame's script; PAY is the payment address
    QTest::addColumn<bool>("byThePage"); // whether the payment request is the business page's own
    QTest::addColumn<QByteArray>("then"); // what the application loads once the page's title is "ready"
    const QByteArray framed = "<iframe src='FRAME'></iframe>";
    // Once the page is left, the frame loads a page of its own, which replaces the page.
    const QByteArray onLeaving = "if (location.search == '?then') { top.location.replace('PAY'); } else {"
                                 "  addEventListener('beforeunload', function() {"
                                 "    setTimeout(function() { location.href = '?then'; }, 200); });"
                                 "  parent.postMessage('ready', '*'); }";
    const QByteArray whenReady = "<script>window.onmessage = function() { document.title = 'ready';"
                                 "  var link = document.getElementById('l'); if (link) link.click(); };</script>";
    QTest::newRow("frame: top.location.replace")
        << framed << QByteArray("setTimeout(function() { top.location.replace('PAY'); }, 300);") << false
        << QByteArray();
    QTest::newRow("frame: top.location set while it loads")
        << framed << QByteArray("top.location = 'PAY';") << false << QByteArray();
    QTest::newRow("sandboxed frame allowed to navigate the page")
        << QByteArray("<iframe sandbox='allow-scripts allow-top-navigation' src='FRAME'></iframe>")
        << QByteArray("setTimeout(function() { top.location.replace('PAY'); }, 300);") << false << QByteArray();
    QTest::newRow("frame: replace to the page's server, redirected on")
        << framed << QByteArray("setTimeout(function() { top.location.replace('REDIRECT'); }, 300);") << false
        << QByteArray();
    QTest::newRow("the page's own replace")
        << QByteArray("<script>setTimeout(function() { location.replace('PAY'); }, 300);</script>") << QByteArray()
        << true << QByteArray();
    QTest::newRow("the page's own link")
        << QByteArray("<a id='l' href='PAY'>pay</a>"
                      "<script>setTimeout(function() { document.getElementById('l').click(); }, 300);</script>")
        << QByteArray() << true << QByteArray();
    QTest::newRow("frame: replace while the page's slow link loads")
        << QByteArray("<a id='l' href='SLOW'>slow</a>" + framed + whenReady) << onLeaving << false << QByteArray();
    QTest::newRow("the application's load, redirected by the server")
        << QByteArray("<script>document.title = 'ready';</script>") << QByteArray() << true << QByteArray("REDIRECT");
}

void TestEnginePage::scriptRedirectsTellWhoStartedThem()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, frame);
    QFETCH(bool, byThePage);
    QFETCH(QByteArray, then);
    LoopbackHttpServer business;
    LoopbackHttpServer other;
    const QByteArray pay = business.baseUrl().toLatin1() + "pay.do?orderId=EVIL&payAmount=999";
    const auto addresses = [&business, &pay](QByteArray text) {
        return text.replace("PAY", pay)
            .replace("REDIRECT", business.baseUrl().toLatin1() + "redirect")
            .replace("SLOW", business.baseUrl().toLatin1() + "slow");
    };
    business.setRedirect("/redirect", pay);
    business.setReplier([&](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply
            = html("<html><head><title>business</title></head><body>"
                + addresses(page).replace("FRAME", other.baseUrl().toLatin1() + "frame") + "</body></html>");
        if (request.target == "/slow")
            reply.delayMs = 3000;
        return reply;
    });
    other.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><body>partner<script>" + addresses(frame) + "</script></body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(business.baseUrl() + QStringLiteral("start")));
    if (!then.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready"), 60000);
        view->loadUrl(QUrl(QString::fromLatin1(addresses(then))));
    }
    const auto isPay = [](const WebNavigationRequest& r) { return r.url.path() == QLatin1String("/pay.do"); };
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(asked.begin(), asked.end(), isPay), 60000);
    const QUrl businessOrigin = QUrl(business.baseUrl()).adjusted(QUrl::RemovePath);
    for (const WebNavigationRequest& request : std::as_const(asked)) {
        if (!isPay(request))
            continue;
        // What the payment check relies on: the page's main frame, started by the page (or by the
        // application, whose own loads have no initiator).
        const bool passesForThePage
            = request.isMainFrame && (request.initiator.isEmpty() || request.initiator == businessOrigin);
        QVERIFY2(passesForThePage == byThePage,
            qPrintable(QStringLiteral("main frame %1, started by '%2'")
                           .arg(request.isMainFrame)
                           .arg(request.initiator.toString())));
    }
    QVERIFY2(!targetsOf(business).contains(QString::fromLatin1(pay.mid(business.baseUrl().size() - 1))),
        qPrintable(targetsOf(business).join(' ')));
}

// A link to another window and window.open open in the page view, as a navigation whose initiator
// is not known ("null"): a page loads, a payment address never passes for the page's own.
void TestEnginePage::newWindowsOpenInThePage_data()
{
    QTest::addColumn<QByteArray>("body"); // TARGET is the address opened
    QTest::newRow("target=_blank link")
        << QByteArray("<a id='l' target='_blank' href='TARGET'>next</a>"
                      "<script>setTimeout(function() { document.getElementById('l').click(); }, 300);</script>");
    QTest::newRow("window.open")
        << QByteArray("<script>setTimeout(function() { window.open('TARGET'); }, 300);</script>");
}

void TestEnginePage::newWindowsOpenInThePage()
{
    QFETCH(QByteArray, body);
    LoopbackHttpServer server;
    server.setReplier([&](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        reply.contentType = "text/html; charset=utf-8";
        if (request.target == "/start")
            reply.body = "<html><head><title>start</title></head><body>"
                + QByteArray(body).replace("TARGET", server.baseUrl().toLatin1() + "next") + "</body></html>";
        else
            reply.body = "<html><head><title>next</title></head></html>";
        return reply;
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("next"), 60000);
    const auto next = std::find_if(asked.begin(), asked.end(),
        [](const WebNavigationRequest& r) { return r.url.path() == QLatin1String("/next"); });
    QVERIFY(next != asked.end());
    QVERIFY(next->isMainFrame);
    QCOMPARE(next->initiator, QUrl(QStringLiteral("null")));
}

// A page's dialogs: in Chinese, the second in a row offers to stop the document's dialogs (taken
// here), and then no more show, also when the page changes its address between them
// (history.pushState); another document shows its own; a confirm and a prompt give the rider's
// answers; a frame of another origin shows none. Dialogs are modal: a timer answers each while it
// shows.
void TestEnginePage::scriptDialogs_data()
{
    QTest::addColumn<QByteArray>("page"); // the page's script; FRAME is a frame of another origin
    QTest::addColumn<QByteArray>("frame"); // that frame's script
    QTest::addColumn<QList<bool>>("offered"); // for each dialog shown, whether it offered to stop
    QTest::addColumn<QString>("title"); // the page's title at the end
    QTest::newRow("a page's alerts in a row")
        << QByteArray("for (var i = 0; i < 6; ++i) alert('第' + i + '条'); document.title = 'done';") << QByteArray()
        << QList<bool> { false, true } << QStringLiteral("done");
    QTest::newRow("a page's alerts in a row, its address changed between them")
        << QByteArray("for (var i = 0; i < 6; ++i) { history.pushState({}, '', '/step' + i); alert('第' + i + '条'); }"
                      "document.title = 'done';")
        << QByteArray() << QList<bool> { false, true } << QStringLiteral("done");
    // Stopped, the dialogs stay stopped in the documents that follow while they keep coming; once
    // the page has been quiet a while, another document shows its own.
    QTest::newRow("another document right after the dialogs were stopped")
        << QByteArray("if (location.pathname == '/next') { alert('下一页'); document.title = 'next'; }"
                      "else { for (var i = 0; i < 3; ++i) alert('第' + i + '条'); location.href = '/next'; }")
        << QByteArray() << QList<bool> { false, true } << QStringLiteral("next");
    QTest::newRow("another document after a quiet while")
        << QByteArray("if (location.pathname == '/next') { alert('下一页'); document.title = 'next'; }"
                      "else { for (var i = 0; i < 3; ++i) alert('第' + i + '条');"
                      "  setTimeout(function() { location.href = '/next'; }, 3500); }")
        << QByteArray() << QList<bool> { false, true, false } << QStringLiteral("next");
    QTest::newRow("a page's confirm and prompt")
        << QByteArray("document.title = confirm('确认？') + ',' + prompt('输入', '默认');") << QByteArray()
        << QList<bool> { false, true } << QStringLiteral("true,默认");
    QTest::newRow("a frame of another origin")
        << QByteArray("window.onmessage = function(e) { document.title = e.data; };"
                      "document.body.innerHTML = \"<iframe src='FRAME'></iframe>\";")
        << QByteArray("alert('合作方'); var c = confirm('合作方'); var p = prompt('合作方', 'x');"
                      "parent.postMessage('frame:' + c + ',' + p, '*');")
        << QList<bool>() << QStringLiteral("frame:false,null");
}

void TestEnginePage::scriptDialogs()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, frame);
    QFETCH(QList<bool>, offered);
    QFETCH(QString, title);
    LoopbackHttpServer server;
    LoopbackHttpServer other;
    server.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>start</title></head><body><script>setTimeout(function() {"
            + QByteArray(page).replace("FRAME", other.baseUrl().toLatin1() + "frame")
            + "}, 300);</script></body></html>");
    });
    other.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><body><script>" + frame + "</script></body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    // Answers each dialog: 确定, after ticking "stop" where it is offered.
    QList<bool> offeredStop;
    QStringList buttons;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* stop = dialog->findChild<QCheckBox*>(QStringLiteral("stopDialogs"));
            offeredStop.append(stop != nullptr);
            if (stop) {
                QVERIFY(stop->text().contains(QStringLiteral("对话框")));
                stop->setChecked(true);
            }
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                buttons << button->text();
            dialog->accept();
        }
    });
    answer.start();
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, 60000);
    QCOMPARE(offeredStop, offered);
    if (!offered.isEmpty())
        QVERIFY2(buttons.contains(QStringLiteral("确定")), qPrintable(buttons.join(' ')));
}

// A page that shows a dialog again 300 ms after each one closes, or a file chooser, whose view goes
// while it is open or as it closes (as the screen goes at the end of the back animation, inside the
// dialog's loop): the dialog goes with it, nothing is freed under its loop, and pages go on loading.
void TestEnginePage::viewGoesWhileADialogIsOpen_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("asItCloses"); // the view goes right after the dialog is answered
    const QByteArray again
        = "<script>function again() { setTimeout(function() { DIALOG; again(); }, 300); } again();</script>";
    QTest::newRow("alert") << QByteArray(again).replace("DIALOG", "alert('又一条')") << false;
    QTest::newRow("alert, as it closes") << QByteArray(again).replace("DIALOG", "alert('又一条')") << true;
    QTest::newRow("confirm") << QByteArray(again).replace("DIALOG", "confirm('确认？')") << false;
    QTest::newRow("prompt") << QByteArray(again).replace("DIALOG", "prompt('输入', '默认')") << false;
    QTest::newRow("file chooser") << QByteArray("<input type='file' style='display:block;width:300px;height:200px;"
                                                "background:#8cf;border:0'>")
                                  << false;
}

void TestEnginePage::viewGoesWhileADialogIsOpen()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, asItCloses);
    LoopbackHttpServer server;
    server.setReplier([&body](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>dialogs</title></head><body style='margin:0'>" + body + "</body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    // Dialogs run their own loops: a timer closes the first script dialog and then lets the view go.
    const bool script = !body.contains("type='file'");
    int answered = 0;
    QPointer<QDialog> shown;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible() || !view)
                continue;
            if (script && answered++ == 0) {
                dialog->accept();
                return;
            }
            shown = dialog;
            if (asItCloses)
                dialog->accept();
            view.reset();
            return;
        }
    });
    watch.start();
    if (!script) {
        QVERIFY(waitForLinkPage(view.get()));
        QTest::mouseClick(view->findChild<QWebEngineView*>()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!view, 60000);
    QTRY_VERIFY(!shown);
    watch.stop();

    view = makeView();
    QVERIFY(view);
    server.setReplier(
        [](const LoopbackHttpServer::Request&) { return html("<html><head><title>after</title></head></html>"); });
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("after")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("after"), 30000);
}

// A frame writing 5 KB to the console again and again: logged once, shortened, then with its count.
void TestEnginePage::consoleFloodIsLoggedOnce()
{
    LoopbackHttpServer server;
    LoopbackHttpServer other;
    server.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>start</title></head><body><script>"
                     "window.onmessage = function(e) { document.title = e.data; };</script><iframe src='"
            + other.baseUrl().toLatin1() + "frame'></iframe></body></html>");
    });
    other.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><body><script>var text = 'FLOOD' + 'x'.repeat(5000);"
                     "for (var i = 0; i < 300; ++i) console.error(text + i);"
                     "parent.postMessage('written', '*');</script></body></html>");
    });
    LogCapture log;
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("written"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.filter(QStringLiteral("FLOOD")).size() >= 2, 30000);
    const QStringList lines = log.lines.filter(QStringLiteral("FLOOD"));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().endsWith(QStringLiteral("(299 more times)")), qPrintable(lines.last().right(100)));
    for (const QString& line : lines)
        QVERIFY2(line.size() < 600, qPrintable(line.left(100)));
}

// A page that gives each console message a source of its own ("//# sourceURL="), so that no run of
// one source is repeated: the page's lines are bounded as a whole, and the rest counted.
void TestEnginePage::consoleIsBoundedAsAWhole()
{
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>start</title></head><body><script>var text = 'FLOOD' + 'x'.repeat(5000);"
                    "for (var i = 0; i < 300; ++i)"
                    "  eval('console.error(text + ' + i + ')\\n//# sourceURL=http://h' + i + '.example/s.js');"
                    "document.title = 'written';</script></body></html>");
    });
    LogCapture log;
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("written"), 60000);
    const QString more = QStringLiteral("web: page: more lines than are logged");
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.filter(more + QStringLiteral(" (")).size() == 1, 30000);
    QVERIFY2(log.lines.filter(QStringLiteral("FLOOD")).size() <= 20, qPrintable(QString::number(log.lines.size())));
    QVERIFY2(log.lines.filter(more).size() == 2, qPrintable(log.lines.filter(more).join('\n')));
}

// A page whose renderer ends (out of memory, crashed, killed): not a black page, but the notice of a
// page that could not be fetched, reported as a failed load; a page loaded afterwards shows.
void TestEnginePage::endedRendererShowsTheNotice()
{
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request& request) {
        return html("<html><head><title>" + request.target.mid(1) + "</title></head></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    QSignalSpy failed(view.get(), &WebView::loadFailed);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("first")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("first"), 60000);
    QWebEnginePage* page = pageOf(view.get());
    QTRY_VERIFY(page->renderProcessPid() > 0);
    QCOMPARE(::kill(pid_t(page->renderProcessPid()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 30000);
    QVERIFY2(failed.first().first().toString().startsWith(QStringLiteral("renderer killed")),
        qPrintable(failed.first().first().toString()));
    auto* notice = view->findChild<QLabel*>(QStringLiteral("webUnavailable"));
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());

    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("second")));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("second"), 30000);
    QTRY_VERIFY(!notice->isVisible());
}

// A tap on the page or on a frame of another origin, whose script then navigates (again and again)
// to an address of another scheme, the application's own among them: nothing is handed to the
// desktop's URL opener (which would give it to whichever program takes the scheme), the handler is
// not even asked, and the refusal is logged once.
void TestEnginePage::otherSchemesAreNeverHandedOut_data()
{
    QTest::addColumn<QByteArray>("frame"); // the script a tap on the frame runs; OTHER is the address
    QTest::addColumn<QByteArray>("page"); // the script a tap on the page runs
    const QByteArray repeat = "setInterval(function() { NAVIGATE; }, 20);";
    QTest::newRow("a frame navigates itself")
        << QByteArray(repeat).replace("NAVIGATE", "location.href = 'OTHER'") << QByteArray();
    QTest::newRow("a frame navigates the page")
        << QByteArray(repeat).replace("NAVIGATE", "top.location.href = 'OTHER'") << QByteArray();
    QTest::newRow("a frame opens a window") << QByteArray("window.open('OTHER');") << QByteArray();
    QTest::newRow("the page's own link") << QByteArray() << QByteArray("location.href = 'OTHER';");
    QTest::newRow("the page's form")
        << QByteArray()
        << QByteArray("var f = document.createElement('form'); f.action = 'OTHER'; f.method = 'get';"
                      "document.body.appendChild(f); f.submit();");
}

void TestEnginePage::otherSchemesAreNeverHandedOut()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, page);
    const QByteArray other = "velto-test://pay/?ret=0";
    LoopbackHttpServer server;
    LoopbackHttpServer partner;
    // The page: a frame of another origin over the top half, the page's own area below it.
    server.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>page</title></head><body style='margin:0'>"
                    "<iframe src='"
            + partner.baseUrl().toLatin1()
            + "frame' style='display:block;border:0;width:320px;height:200px'></iframe>"
              "<div id='own' style='width:320px;height:200px;background:#8cf'></div><script>"
              "document.getElementById('own').onclick = function() { "
            + QByteArray(page).replace("OTHER", other) + " };</script></body></html>");
    });
    partner.setReplier([&](const LoopbackHttpServer::Request&) {
        return html("<html><body style='margin:0;background:#8cf;height:200px'><script>"
                    "document.body.onclick = function() { "
            + QByteArray(frame).replace("OTHER", other) + " };</script></body></html>");
    });
    QList<QUrl> handedOut;
    UrlReceiver receiver([&handedOut](const QUrl& url) { handedOut << url; });
    QDesktopServices::setUrlHandler(QStringLiteral("velto-test"), &receiver, "receive");
    LogCapture log;
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QVERIFY(QTest::qWaitFor(
        [&view]() {
            const QImage shown = view->grab().toImage();
            return shown.pixelColor(100, 100) == QColor(0x88, 0xcc, 0xff)
                && shown.pixelColor(100, 300) == QColor(0x88, 0xcc, 0xff);
        },
        60000));
    QTest::mouseClick(
        view->findChild<QWebEngineView*>()->focusProxy(), Qt::LeftButton, {}, QPoint(100, frame.isEmpty() ? 300 : 100));
    const QRegularExpression refused(QStringLiteral("^web: .*not a web address.*: velto-test:"));
    QTRY_VERIFY_WITH_TIMEOUT(!log.lines.filter(refused).isEmpty() || !handedOut.isEmpty(), 30000);
    // A frame that keeps trying tries some more.
    QTest::qWait(500);
    QDesktopServices::unsetUrlHandler(QStringLiteral("velto-test"));
    QVERIFY2(handedOut.isEmpty(), qPrintable(handedOut.value(0).toString()));
    QVERIFY2(std::none_of(asked.begin(), asked.end(),
                 [](const WebNavigationRequest& r) { return r.url.scheme() == QLatin1String("velto-test"); }),
        "the handler was asked");
    QCOMPARE(log.lines.filter(refused).size(), 1);
    QCOMPARE(view->title(), QStringLiteral("page"));
}

// A business page that registers a service worker passing every request through (its scope the
// whole server), and then follows a link the handler refuses: the worker never takes the page's
// navigations from the handler, and the refused address is never requested.
void TestEnginePage::serviceWorkersCannotTakeNavigations()
{
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        if (request.target == "/sw.js") {
            reply.contentType = "text/javascript";
            reply.body = "self.addEventListener('install', function(e) { self.skipWaiting(); });"
                         "self.addEventListener('activate', function(e) { e.waitUntil(clients.claim()); });"
                         "self.addEventListener('fetch', function(e) { e.respondWith(fetch(e.request)); });";
            return reply;
        }
        reply.contentType = "text/html; charset=utf-8";
        if (request.target.startsWith("/pay.do") || request.target == "/after") {
            reply.body = "<html><head><title>" + request.target.mid(1, 5) + "</title></head></html>";
            return reply;
        }
        // Registered, the page loads again under its worker (once), then follows the link.
        reply.body = "<html><head><title>start</title></head><body><script>"
                     "function go() { document.title = 'going'; location.href = '/pay.do?orderId=1'; }"
                     "if (navigator.serviceWorker.controller || sessionStorage.again) { go(); } else {"
                     "  navigator.serviceWorker.register('/sw.js', { scope: '/' })"
                     "    .then(function() { return navigator.serviceWorker.ready; })"
                     "    .then(function() { sessionStorage.again = 1; location.reload(); }, go); }"
                     "</script></body></html>";
        return reply;
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_VERIFY_WITH_TIMEOUT(view->title() == QLatin1String("pay.d")
            || std::any_of(asked.begin(), asked.end(),
                [](const WebNavigationRequest& r) { return r.url.path() == QLatin1String("/pay.do"); }),
        60000);
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("after")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && finished.last().first().toBool(), 30000);
    QCOMPARE(view->title(), QStringLiteral("after"));
    QVERIFY2(targetsOf(server).filter(QStringLiteral("/pay.do")).isEmpty(), qPrintable(targetsOf(server).join(' ')));
}

// A page that shows an alert as each of its documents loads and loads itself again as the alert
// closes: a rider who presses Escape at each gets out after a few, as the way out holds across the
// documents of the view.
void TestEnginePage::dialogsLetTheRiderOutAcrossDocuments()
{
    LoopbackHttpServer server;
    server.setReplier([](const LoopbackHttpServer::Request&) {
        return html("<html><head><title>start</title></head><body><script>"
                    "var n = Number(sessionStorage.n || 0) + 1; sessionStorage.n = n; document.title = 'doc' + n;"
                    "setTimeout(function() { alert('第' + n + '次'); location.reload(); }, 50);"
                    "</script></body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    int shown = 0;
    QTimer escape;
    escape.setInterval(20);
    connect(&escape, &QTimer::timeout, this, [&shown]() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            ++shown;
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    escape.start();
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    QTRY_VERIFY_WITH_TIMEOUT(view->title().startsWith(QLatin1String("doc")) && view->title().mid(3).toInt() >= 20,
        60000);
    escape.stop();
    QVERIFY2(shown <= 3, qPrintable(QString::number(shown)));
}

// The page's own link, followed (by the rider's tap, or by the page's script) while a frame of
// another origin, told by beforeunload, navigates itself or the page to an address the handler
// refuses: the frame's refusal does not stop the page's link.
void TestEnginePage::framesRefusalKeepsThePagesOwnLink_data()
{
    QTest::addColumn<QByteArray>("onLeaving"); // the frame's script on beforeunload; REFUSED is refused
    QTest::addColumn<bool>("tapped"); // the rider taps the link (else the page's script follows it)
    QTest::newRow("the frame's location") << QByteArray("location.href = 'REFUSED';") << false;
    QTest::newRow("the frame's location, redirected") << QByteArray("location.href = 'HOP';") << false;
    QTest::newRow("the page's location") << QByteArray("top.location.href = 'REFUSED';") << false;
    QTest::newRow("the page's location, from the frame's next page")
        << QByteArray("setTimeout(function() { location.href = '?then'; }, 200);") << false;
    QTest::newRow("the frame's location, another scheme") << QByteArray("location.href = 'velto-test://x';")
                                                          << false;
    QTest::newRow("the frame's location, the rider's tap") << QByteArray("location.href = 'REFUSED';") << true;
    QTest::newRow("the page's location, the rider's tap") << QByteArray("top.location.href = 'REFUSED';") << true;
}

void TestEnginePage::framesRefusalKeepsThePagesOwnLink()
{
    QFETCH(QByteArray, onLeaving);
    QFETCH(bool, tapped);
    LoopbackHttpServer server;
    LoopbackHttpServer partner;
    partner.setRedirect("/hop", "/pay.do?orderId=2");
    server.setReplier([&](const LoopbackHttpServer::Request& request) {
        if (request.target == "/next") {
            LoopbackHttpServer::Reply reply = html("<html><head><title>next</title></head></html>");
            reply.delayMs = 500;
            return reply;
        }
        return html("<html><head><title>start</title></head><body style='margin:0'><a id='l' href='/next' "
                    "style='display:block;width:300px;height:200px;background:#8cf'>next</a><iframe src='"
            + partner.baseUrl().toLatin1() + "frame'></iframe><script>window.onmessage = function() {"
            + (tapped ? "document.title = 'ready';" : "document.getElementById('l').click();")
            + "};</script></body></html>");
    });
    partner.setReplier([&](const LoopbackHttpServer::Request& request) {
        if (request.target.endsWith("?then"))
            return html("<html><body><script>top.location.replace('" + partner.baseUrl().toLatin1()
                + "pay.do?orderId=3');</script></body></html>");
        return html("<html><body>partner<script>addEventListener('beforeunload', function() { "
            + QByteArray(onLeaving)
                  .replace("REFUSED", partner.baseUrl().toLatin1() + "pay.do?orderId=1")
                  .replace("HOP", partner.baseUrl().toLatin1() + "hop")
            + " }); parent.postMessage('ready', '*');</script></body></html>");
    });
    std::unique_ptr<WebView> view = makeView();
    QVERIFY(view);
    view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("start")));
    if (tapped) {
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("ready"), 60000);
        QVERIFY(waitForLinkPage(view.get()));
        QTest::mouseClick(view->findChild<QWebEngineView*>()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    }
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("next"), 60000);
}

// As the application starts: the engine's flags are set before the application object.
int main(int argc, char* argv[])
{
    WebEngineLoader::setEngineFlagsBeforeApplication();
    QApplication app(argc, argv);
    TestEnginePage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_enginepage.moc"
