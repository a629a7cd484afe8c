#pragma once

#include <QObject>

class QSocketNotifier;

// The desktop session ends an application with SIGTERM (log-out, shutdown) and a terminal with
// SIGINT. Once installed, either signal asks the event loop to quit instead of killing the
// process, so the application's termination step (QCoreApplication::aboutToQuit) runs as on a
// clean quit. The handler only writes a byte into a socket; the loop reads it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers for SIGTERM and SIGINT once; false when they could not be installed.
    static bool install();

private:
    explicit TerminationSignals(int readFd);
    void onSignal();
    QSocketNotifier* notifier = nullptr;
    int readFd = -1;
};
