#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "platform/kit/AppState.h"
#include "platform/kit/DisplayScale.h"
#include "platform/kit/InstanceLink.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/TerminationSignals.h"
#include "platform/kit/URLOpener.h"

#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
// "first_paint_ns: N" (steady clock) and "peak_rss_kb: N" on standard output.
void reportFirstPaint()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("first_paint_ns: %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("peak_rss_kb: %s\n", line.mid(6).trimmed().split(' ').first().constData());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char* argv[])
{
    // The URL schemes the application answers, one a line (for scripts/install-desktop-entry).
    if (argc == 2 && std::strcmp(argv[1], "--url-schemes") == 0) {
        std::printf("%s\n", AppConfig::text(QStringLiteral("keys/weChatAppId")).toUtf8().constData());
        return 0;
    }

    DisplayScale::applyBeforeApplication(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velto"));
    // The name desktop notifications and window lists show.
    QApplication::setApplicationDisplayName(QStringLiteral("Velto"));
    QApplication::setApplicationVersion(QStringLiteral(VELTO_VERSION));

    // `velto URL` while the application runs on the same data root hands the URL over and ends.
    const QList<QUrl> urls = InstanceLink::urlArguments(QCoreApplication::arguments());
    const QString dataRoot = AppConfig::dataRoot();
    if (!urls.isEmpty()) {
        QStringList texts;
        for (const QUrl& url : urls)
            texts.append(url.toString(QUrl::FullyEncoded));
        if (InstanceLink::sendToRunning(dataRoot, texts))
            return 0;
    }
    InstanceLink link(dataRoot);

    AppDelegate delegate;
    AppState::shared().followGuiApplication();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // The desktop session's SIGTERM and a terminal's SIGINT end the loop, so the step above runs.
    if (!TerminationSignals::install())
        qWarning("SIGTERM and SIGINT will end the application without its termination step");
    delegate.didFinishLaunchingWithOptions({});
    // URLs given to this start are handled once it is up; URLs of later starts bring it forward.
    for (const QUrl& url : urls)
        URLOpener::shared().openURL(url);
    // Later starts find this one once its first screen has painted: the socket costs that paint
    // nothing.
    delegate.window->afterFirstPaint(&link, [&link]() {
        if (!link.listen())
            qInfo("another Velto runs on this data root: URLs given to later starts go to it");
    });
    QObject::connect(&link, &InstanceLink::received, &app, [&delegate]() {
        if (delegate.window) {
            delegate.window->show();
            delegate.window->raise();
            delegate.window->activateWindow();
        }
    });

    // For the start-up benchmark: report and quit once the main view has painted for the first time.
    if (qEnvironmentVariableIsSet("VELTO_EXIT_AFTER_FIRST_PAINT")) {
        QObject::connect(delegate.window, &KitWindow::rootPainted, &app, [](KitViewController* root) {
            if (!qobject_cast<ViewController*>(root))
                return;
            reportFirstPaint();
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
