#pragma once

#include <QString>

// One bulletin.
class NoticeInfo {
public:
    QString title;
    QString url; // address of the bulletin page
    QString uid; // the server's "id"
    bool isHot = false;
    bool isHead = false;
    QString summary;
    qint64 pubTime = 0; // milliseconds since 1970
    QString image; // address of the bulletin's image
};
