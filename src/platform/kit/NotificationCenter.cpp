/*
 * One centre, built on first use. Each observer is a connection to posted() filtered by name, so a
 * post reaches every observer whose name matches exactly.
 */
#include "platform/kit/NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object)
{
    Q_EMIT posted(name, object);
}

QMetaObject::Connection NotificationCenter::addObserver(QObject* context, const QString& name,
    std::function<void(const QVariant& object)> handler)
{
    return connect(this, &NotificationCenter::posted, context,
        [name, handler = std::move(handler)](const QString& posted, const QVariant& object) {
            if (posted == name)
                handler(object);
        });
}

void NotificationCenter::removeObserver(QObject* context)
{
    // Drops every connection from this centre to the context, whatever names it watched.
    disconnect(this, nullptr, context, nullptr);
}
