#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "platform/kit/AppState.h"
#include "platform/kit/DisplayCheck.h"
#include "platform/kit/DisplayScale.h"
#include "platform/kit/InstanceLink.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/TerminationSignals.h"
#include "platform/kit/URLOpener.h"
#include "platform/web/WebEngineLoader.h"

#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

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

// Status 1 with the reason when the program may not keep its data where it is set to (a data
// root just made is looked at again), or a server address it is given is no web address.
std::optional<int> refused()
{
    QString refusal = AppConfig::storageRefusal();
    if (refusal.isEmpty())
        refusal = AppConfig::serverAddressRefusal();
    if (refusal.isEmpty())
        return std::nullopt;
    std::fprintf(stderr, "velto: %s\n", refusal.toLocal8Bit().constData());
    return 1;
}

// Status 2 with the usage when an argument is neither a URL nor one of Qt's own options.
std::optional<int> refusedArguments(const QStringList& arguments)
{
    const QStringList others = InstanceLink::otherArguments(arguments);
    if (others.isEmpty())
        return std::nullopt;
    std::fprintf(stderr, "velto: %s is not an address velto opens\nusage: velto [URL...]\n",
        others.first().toLocal8Bit().constData());
    return 2;
}

// A later start on a data root that a running program holds hands its URLs (none for a plain
// start) to that program, which comes forward. The exit status when this start is to end (0 once
// they were taken); none when that program ended meanwhile and this start has taken its place.
std::optional<int> handOver(InstanceLink& link, const QString& dataRoot, const QList<QUrl>& urls)
{
    // The running program may itself be starting on a slow machine: it listens after its first
    // paint. Busy with a flood of other starts, it is waited for too.
    constexpr int handOverWaitMs = 10000;
    QStringList texts;
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    const InstanceLink::HandOver result = InstanceLink::sendToRunning(dataRoot, texts, handOverWaitMs);
    if (result.outcome == InstanceLink::HandOver::Taken)
        return 0;
    if (result.outcome == InstanceLink::HandOver::Refused) {
        std::fprintf(stderr, "velto: the Velto running on this data root refused the hand-over: %s\n",
            result.reason.toLocal8Bit().constData());
        return 1;
    }
    if (link.claim())
        return std::nullopt;
    std::fprintf(stderr, "velto: the Velto running on this data root does not answer\n");
    return 1;
}

// Claims the data root, made now when absent, or hands over to the program that holds it. The
// exit status when this start is to end; none when this start is the program.
std::optional<int> claimOrHandOver(std::optional<InstanceLink>& link, const QList<QUrl>& urls)
{
    const QString dataRoot = AppConfig::dataRoot();
    if (const auto status = refused())
        return status;
    link.emplace(dataRoot);
    if (link->claim())
        return std::nullopt;
    return handOver(*link, dataRoot, urls);
}
} // namespace

int main(int argc, char* argv[])
{
    // Nothing is read from a data root that another user could have prepared, nor made in it.
    if (const auto status = refused())
        return *status;

    // The URL schemes the application answers, one a line (for scripts/install-desktop-entry).
    if (argc == 2 && std::strcmp(argv[1], "--url-schemes") == 0) {
        std::printf("%s\n", AppConfig::text(QStringLiteral("keys/weChatAppId")).toUtf8().constData());
        return 0;
    }

    // Arguments are checked before anything needs the display, so that a refused one gets its
    // answer without one as well, and makes nothing.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (const auto status = refusedArguments(given))
        return *status;

    // One program per data root: two would each keep their own copy of the user defaults and
    // write it back over the other's. Whether one runs is known before Qt starts, and a later
    // start hands over from here, without loading the display.
    std::optional<InstanceLink> link;
    const QList<QUrl> urls = InstanceLink::urlArguments(given);
    if (const auto status = claimOrHandOver(link, urls))
        return *status;

    // Without a display the application object would abort the process.
    if (const QString missing = DisplayCheck::missingDisplay(given); !missing.isEmpty()) {
        DisplayCheck::report(missing, urls);
        return 1;
    }
    DisplayCheck::guard(urls);
    DisplayScale::applyBeforeApplication(argc, argv);
    WebEngineLoader::setEngineFlagsBeforeApplication();
    QApplication app(argc, argv);
    DisplayCheck::release();
    QApplication::setApplicationName(QStringLiteral("velto"));
    // The name desktop notifications and window lists show.
    QApplication::setApplicationDisplayName(QStringLiteral("Velto"));
    QApplication::setApplicationVersion(QStringLiteral(VELTO_VERSION));

    // Qt has taken its own options out: what is left must be URLs (an option that the platform in
    // use does not take, such as -geometry off X11, is left).
    if (const auto status = refusedArguments(QCoreApplication::arguments()))
        return *status;

    AppDelegate delegate;
    AppState::shared().followGuiApplication();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // The desktop session's SIGTERM, a terminal's SIGINT and a closed terminal's SIGHUP end the
    // loop, so the step above runs.
    if (!TerminationSignals::install())
        qWarning("SIGTERM, SIGINT and SIGHUP will end the application without its termination step");
    delegate.didFinishLaunchingWithOptions({});
    // URLs given to this start are handled once it is up; later starts bring it forward.
    for (const QUrl& url : urls)
        URLOpener::shared().openURL(url);
    // Later starts wait for the link, which opens once the first screen has painted: the socket
    // costs that paint nothing.
    delegate.window->afterFirstPaint(&*link, [&link]() {
        if (!link->listen())
            qWarning("the link for later starts could not be put in place: they will not reach this program");
    });
    QObject::connect(&*link, &InstanceLink::received, &app, [&delegate]() {
        if (delegate.window) {
            delegate.window->setWindowState(delegate.window->windowState() & ~Qt::WindowMinimized);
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
    const int status = app.exec();
    // The link's notifiers go while the loop is there; the claim stays until the process ends.
    link->close();
    return status;
}
