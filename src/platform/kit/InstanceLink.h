#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// One running program per data root: a later start that was given URLs (a returning URL opened
// through the desktop's scheme handler runs `velto URL`) hands them to the running program over a
// local socket keyed to the data root, and ends. The running program opens them through
// URLOpener. The socket lies in the user's runtime folder and only its owner may connect.
class InstanceLink : public QObject {
    Q_OBJECT
public:
    explicit InstanceLink(const QString& dataRoot, QObject* parent = nullptr);
    ~InstanceLink() override;

    // The socket's path for a data root.
    [[nodiscard]] static QString serverPath(const QString& dataRoot);
    // Hands the URLs to the program running on the data root; true once it has taken them.
    static bool sendToRunning(const QString& dataRoot, const QStringList& urls, int timeoutMs = 3000);
    // The arguments that are URLs (a scheme followed by "://").
    [[nodiscard]] static QList<QUrl> urlArguments(const QStringList& arguments);

    // Starts taking URLs from later starts. False when another program already takes them.
    bool listen();
    [[nodiscard]] bool isListening() const { return server.isListening(); }

Q_SIGNALS:
    // URLs from a later start were handed to URLOpener.
    void received(const QList<QUrl>& urls);

private:
    void onConnection();
    QString path;
    QLocalServer server;
};
