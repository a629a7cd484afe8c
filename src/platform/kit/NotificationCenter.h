#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The in-application notification centre: named notifications with an optional object, delivered
// synchronously to every observer of that name. An observer is tied to a context object and is
// dropped when the context is destroyed.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& defaultCenter();

    void postNotificationName(const QString& name, const QVariant& object = QVariant());
    QMetaObject::Connection addObserver(QObject* context, const QString& name,
        std::function<void(const QVariant& object)> handler);
    void removeObserver(QObject* context);

Q_SIGNALS:
    void posted(const QString& name, const QVariant& object);
};
