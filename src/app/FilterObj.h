#pragma once

#include <QString>

#include <any>
#include <memory>

// The parameters handed to a screen when it is opened or returned to. Objects are shared: an opener
// and the screen may both hold (and write into) the same mTag and mObjs.
class FilterObj {
public:
    qint64 mFlag = 0; // as a rule the opener's screen id
    qint64 mAction = 0; // an action number agreed between opener and screen
    QString mKey; // a key text (a station name, a keyword)
    std::any mTag; // the main object handed over (a place, a line result)
    std::any mObjs; // a second object (a list, a line id)
};

using FilterObjPtr = std::shared_ptr<FilterObj>;
