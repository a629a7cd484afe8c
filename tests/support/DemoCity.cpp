/*
 * Reads the demo city JSON from the resources once and gives tests that object or its first line.
 */
#include "DemoCity.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

QJsonObject DemoCity::data()
{
    static const QJsonObject city = [] {
        QFile file(QStringLiteral(":/city/shenyang.json"));
        // A file that fails to open caches an empty object.
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }();
    return city;
}

QJsonObject DemoCity::firstLine()
{
    return data().value(QStringLiteral("lines")).toArray().first().toObject();
}
