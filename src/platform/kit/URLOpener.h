#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

// How URLs reach the application, in place of the phone's URL schemes: the payment components
// open their returning URLs here, and so does a second start of the program that was given one
// (`velto URL`). Each URL is handed to the application's URL entry on a later turn of the main
// loop, as if it came from another program; URLs opened before the application has set its entry
// wait for it.
class URLOpener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const QUrl& url)>;

    static URLOpener& shared();

    // The application's URL entry, dropped when the context goes away.
    void setHandler(QObject* context, Handler handler);
    // Queues the URL for the application's entry.
    void openURL(const QUrl& url);

Q_SIGNALS:
    // A URL was handed to the application's entry.
    void delivered(const QUrl& url);

private:
    void flush();
    QPointer<QObject> handlerContext;
    Handler handler;
    QList<QUrl> pending;
    bool flushQueued = false;
};
