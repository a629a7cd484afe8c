#include "platform/kit/DesktopNotifier.h"

#include "platform/kit/SystemSound.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QVariantMap>

#include <utility>

namespace {

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationCall(const QString& method)
{
    return QDBusMessage::createMethodCall(notificationService, notificationPath, notificationInterface, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(const QString& busConnectionName, QObject* parent)
    : QObject(parent)
    , busConnectionName(busConnectionName)
{
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(const LocalNotification& notification)
{
    // The first line of the alert is the bubble's title, the rest its text.
    const qsizetype lineEnd = notification.alertBody.indexOf(QLatin1Char('\n'));
    const QString summary = lineEnd < 0 ? notification.alertBody : notification.alertBody.left(lineEnd);
    const QString body = lineEnd < 0 ? QString() : notification.alertBody.mid(lineEnd + 1);
    showBubble(notification, summary, body);
    if (!notification.soundName.isEmpty())
        playSound(notification.soundName);
}

void DesktopNotifier::closeAll()
{
    ++closeRound;
    for (uint id : std::exchange(shownNotificationIds, {}))
        closeBubble(id);
}

const SystemSound* DesktopNotifier::sound(const QString& soundName) const
{
    const auto found = sounds.find(soundName);
    return found == sounds.end() ? nullptr : found->second.get();
}

QDBusConnection DesktopNotifier::bus() const
{
    return busConnectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busConnectionName);
}

void DesktopNotifier::showBubble(const LocalNotification& notification, const QString& summary, const QString& body)
{
    if (noBus) {
        Q_EMIT notShown(notification);
        return;
    }
    QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        // Asking again would only repeat the failed connect (and its autolaunch attempt).
        noBus = true;
        reportUnavailable(QStringLiteral("no D-Bus session bus"));
        Q_EMIT notShown(notification);
        return;
    }

    QString appName = QGuiApplication::applicationDisplayName();
    if (appName.isEmpty())
        appName = QCoreApplication::applicationName();
    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's)
    call << appName << uint(0) << QString() << summary << body << QStringList() << QVariantMap() << int(-1);
    // A service that hangs must not hold the news back for D-Bus's default 25 seconds: past this,
    // the notification counts as not shown.
    constexpr int answerTimeoutMs = 5000;
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, answerTimeoutMs), this);
    const quint64 sentIn = closeRound;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, sentIn, notification](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            // A notification service may still come up: the next notification asks again.
            reportUnavailable(reply.error().message());
            Q_EMIT notShown(notification);
            return;
        }
        if (sentIn != closeRound)
            closeBubble(reply.value());
        else
            shownNotificationIds << reply.value();
    });
}

void DesktopNotifier::closeBubble(uint id)
{
    QDBusMessage call = notificationCall(QStringLiteral("CloseNotification"));
    call << id;
    // Nothing in the answer matters: a bubble the rider already closed is no fault of ours.
    bus().send(call);
}

void DesktopNotifier::playSound(const QString& soundName)
{
    auto found = sounds.find(soundName);
    if (found == sounds.end()) {
        // "alarm.wav" is the resource sound "alarm" of type "wav".
        const QFileInfo file(soundName);
        std::unique_ptr<SystemSound> sound = SystemSound::create(file.completeBaseName(), file.suffix());
        if (!sound)
            return;
        found = sounds.emplace(soundName, std::move(sound)).first;
    }
    found->second->play();
}

void DesktopNotifier::reportUnavailable(const QString& reason)
{
    if (std::exchange(reported, true))
        return;
    qInfo("Desktop notifications are not shown: %s", qPrintable(reason));
}
