#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitWindow.h"

#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velto"));
    // The name desktop notifications and window lists show.
    QApplication::setApplicationDisplayName(QStringLiteral("Velto"));
    QApplication::setApplicationVersion(QStringLiteral(VELTO_VERSION));

    AppDelegate delegate;
    AppState::shared().followGuiApplication();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.didFinishLaunchingWithOptions({});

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
