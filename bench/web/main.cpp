// bench_web: opening a business web page.
//   web_first_open_ms: from the tap on the home screen's 4G+ entry to the devserver page loaded and
//     the window painted, the first time (the web engine module and the engine start with it);
//   web_open_ms: the same for the later opens (median);
//   bare_web_open_ms: a bare QWebEngineView in a program of its own loading the same page, later
//     opens (median), run in blocks interleaved with ours;
//   web_open_ratio: web_open_ms / bare_web_open_ms.
#include "DevServer.h"

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/UserDefaults.h"
#include "platform/web/WebView.h"
#include "screens/account/KSTWebViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

KitButton* entryButton(QWidget* home, const QString& title)
{
    for (KitButton* button : home->findChildren<KitButton*>())
        if (button->title() == title)
            return button;
    return nullptr;
}

// One open from the tap: milliseconds, or a negative number when the page did not load.
double openOnce(AppDelegate& delegate)
{
    ViewController* root = delegate.viewController;
    QWidget* home = root->getControllers().first();
    KitButton* entry = entryButton(home, QStringLiteral("我的4G+"));
    if (!entry)
        return -1;
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(entry, Qt::LeftButton);
    auto* screen = qobject_cast<KSTWebViewController*>(root->getControllers().last());
    if (!screen || !screen->webView())
        return -1;
    // An event loop, not QTest::qWaitFor: its sleeps between turns would hold up the engine, whose
    // work runs on this thread too.
    bool loaded = false;
    QEventLoop loop;
    QObject::connect(screen->webView(), &WebView::loadFinished, &loop, [&loaded, &loop](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!loaded)
        return -1;
    delegate.window->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    // The next open starts from the home screen: wait for the page's slide to end and the screen
    // to go.
    const QPointer<KSTWebViewController> leaving = screen;
    root->goBack();
    if (!QTest::qWaitFor([&leaving]() { return !leaving; }, 60000)) {
        std::fprintf(stderr, "the page screen did not go\n");
        return -1;
    }
    return ms;
}

std::vector<double> bareOpens(const QString& page, int opens)
{
    QProcess bare;
    bare.start(QStringLiteral(VELTO_BASELINE), { page, QString::number(opens) });
    std::vector<double> times;
    if (!bare.waitForFinished(300000))
        return times;
    for (const QByteArray& line : bare.readAllStandardOutput().split('\n'))
        if (line.startsWith("open_ms: "))
            times.push_back(line.mid(9).toDouble());
    return times;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    DevServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "velto-devserver did not start\n");
        return 1;
    }
    {
        QFile ini(AppConfig::dataRoot() + QStringLiteral("/velto.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(
                ("[servers]\nbusDataBase=" + server.baseUrl() + "\nbusinessBase=" + server.baseUrl() + "\n").toUtf8());
    }
    AppConfig::reload();
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("notFirstLaunch"));
    defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
    defaults.setObject(QStringLiteral("13800000000"), QStringLiteral("userPhone"));
    defaults.synchronize();

    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions({});
    if (!QTest::qWaitFor([&delegate]() { return delegate.window->isPastFirstPaint(); }, 5000)) {
        std::fprintf(stderr, "the home screen did not paint\n");
        return 1;
    }
    QTest::qWait(200);

    const double first = openOnce(delegate);
    if (first < 0) {
        std::fprintf(stderr, "the page did not open\n");
        return 1;
    }
    const QString page = AppConfig::businessBase()
        + QStringLiteral("vltBusinessServer/project/foreground/invoicePrinting/introduction.do?assPhone=13800000000");
    std::vector<double> ours, bare;
    const int blocks = 3, perBlock = 5;
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < perBlock; ++i) {
            const double ms = openOnce(delegate);
            if (ms < 0) {
                std::fprintf(stderr, "the page did not open\n");
                return 1;
            }
            ours.push_back(ms);
        }
        const std::vector<double> times = bareOpens(page, perBlock);
        if (times.size() != size_t(perBlock)) {
            std::fprintf(stderr, "the bare view did not report its opens\n");
            return 1;
        }
        bare.insert(bare.end(), times.begin(), times.end());
    }
    const double open = median(ours);
    const double bareOpen = median(bare);
    std::printf("web_first_open_ms: %.1f ms\n", first);
    std::printf("web_open_ms: %.1f ms\n", open);
    std::printf("bare_web_open_ms: %.1f ms\n", bareOpen);
    std::printf("web_open_ratio: %.2f x\n", bareOpen > 0 ? open / bareOpen : 0.0);
    return 0;
}
