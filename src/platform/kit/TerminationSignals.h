#pragma once

#include <QObject>

class QSocketNotifier;

// The desktop session ends an application with SIGTERM (log-out, shutdown), a terminal with SIGINT
// (Ctrl+C) and, when it is closed, with SIGHUP. Once installed, each of them asks the event loop
// to quit instead of killing the process, so the application's termination step
// (QCoreApplication::aboutToQuit) runs as on a clean quit; a SIGHUP that was ignored at start
// (nohup) stays ignored. The handler only writes a byte into a socket; the loop reads it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for SIGTERM, SIGINT and SIGHUP once; false when they could not be
    // installed.
    static bool install();

private:
    explicit TerminationSignals(int readFd);
    void onSignal();
    QSocketNotifier* notifier = nullptr;
    int readFd = -1;
};
