#pragma once

#include <QJsonObject>

// The demo city file as JSON (resources/city/shenyang.json, docs/city-format.md), for tests that
// pick lines and stations from it.
class DemoCity {
public:
    static QJsonObject data();
    // The first line of the file: "113路(北站-南塔)", whose last station buses approach all day.
    static QJsonObject firstLine();
};
