#pragma once

#include <QString>

// Titles of the screens by screen id.
class Configs {
public:
    // The title of a screen id, or a null text for ids without a title.
    static QString getTitleByPos(qint64 pos);
};
