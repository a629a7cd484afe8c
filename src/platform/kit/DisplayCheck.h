#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Whether the application object can open a display. Qt ends the process with SIGABRT ("Reinstalling
// the application may fix this problem") when no platform plugin could open one; a start without a
// display says so instead, names the addresses it was given and did not open, and ends with status 1.
// A start that hands over to a running program needs no display and never comes here.
class DisplayCheck {
public:
    // Why no display can be opened, as far as the environment tells before Qt starts: each platform
    // Qt would try (-platform, else QT_QPA_PLATFORM, else Wayland and X11) is Wayland or X11, and
    // nothing names a display for it. Empty when one may be opened.
    [[nodiscard]] static QString missingDisplay(const QStringList& arguments);
    // Says on standard error that no display could be opened, and why, and which URLs stay unopened.
    static void report(const QString& reason, const QList<QUrl>& urls);
    // From here until release(), a fatal error of Qt (a display named that does not answer) is
    // reported as above and ends the start with status 1.
    static void guard(const QList<QUrl>& urls);
    static void release();
};
