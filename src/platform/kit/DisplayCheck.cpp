/*
 * Finds out before Qt starts whether a display can be found, and later turns Qt's fatal platform
 * error into a plain report. missingDisplay() reads only the arguments and the environment, and
 * report() writes to standard error. guard() installs a message handler that passes each message
 * except a fatal one to the handler it replaced; release() puts that handler back. The URLs and
 * the earlier handler sit in one function-local static, because the handler is a plain function
 * and can reach nothing else.
 */
#include "platform/kit/DisplayCheck.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {
struct Guard {
    QtMessageHandler before = nullptr;
    QList<QUrl> urls;
};

// One state shared by guard(), release() and the handler; it is made at first use.
Guard& guarded()
{
    static Guard state;
    return state;
}

void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        guarded().before(type, context, message);
        return;
    }
    Q_UNUSED(message) // Qt's own advice (reinstalling) does not fit
    QStringList named;
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY" })
        if (!qEnvironmentVariableIsEmpty(variable))
            named.append(QString::fromLatin1(variable) + QLatin1Char('=') + qEnvironmentVariable(variable));
    DisplayCheck::report(named.isEmpty() ? QStringLiteral("Qt could not start its platform plugin")
                                         : QStringLiteral("nothing answers at ") + named.join(QStringLiteral(" or ")),
        guarded().urls);
    // _Exit ends the process at once, without exit handlers or destructors, so nothing of the
    // half-started application runs after the report.
    std::_Exit(1);
}
} // namespace

QString DisplayCheck::missingDisplay(const QStringList& arguments)
{
    QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    bool displayArgument = false;
    // Starts at 1 to skip the program name. A -platform option replaces QT_QPA_PLATFORM, and when
    // several are given the last one counts.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if ((argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            && i + 1 < arguments.size())
            platforms = arguments.at(i + 1);
        displayArgument = displayArgument || argument == QLatin1String("-display")
            || argument == QLatin1String("--display");
    }
    if (platforms.isEmpty())
        platforms = QStringLiteral("wayland;xcb");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the part before the first ':' names the platform, and startsWith also matches names
        // such as "wayland-egl".
        const QString name = platform.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb")) {
            if (displayArgument || !qEnvironmentVariableIsEmpty("DISPLAY"))
                return QString();
        } else if (name.startsWith(QLatin1String("wayland"))) {
            // Without WAYLAND_DISPLAY a Wayland client looks for the compositor's default socket.
            if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0"))))
                return QString();
        } else {
            // Another platform (offscreen, vnc, eglfs...): Qt tells.
            return QString();
        }
    }
    // Reached only when every listed platform was X11 or Wayland and none found a display. For
    // example, with no arguments, no QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY unset and no
    // wayland-0 socket, both default platforms fail and this reason is returned.
    return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
}

void DisplayCheck::report(const QString& reason, const QList<QUrl>& urls)
{
    std::fprintf(stderr, "velto: no display could be opened (%s), and no Velto runs on this data root to take over\n",
        reason.toLocal8Bit().constData());
    for (const QUrl& url : urls)
        std::fprintf(stderr, "velto: %s was not opened\n", url.toString(QUrl::FullyEncoded).toLocal8Bit().constData());
    std::fflush(stderr);
}

void DisplayCheck::guard(const QList<QUrl>& urls)
{
    guarded().urls = urls;
    // The handler it replaces is kept, so that release() can reinstall it and endOnFatal can pass
    // non-fatal messages on to it.
    guarded().before = qInstallMessageHandler(endOnFatal);
}

void DisplayCheck::release()
{
    qInstallMessageHandler(guarded().before);
}
