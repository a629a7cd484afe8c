#pragma once

#include <QString>

// The usage summary, for all lines or for one.
class SummaryInfo {
public:
    qint32 allAccessNum = 0; // requests handled in the last ten minutes (all lines)
    qint32 busAccessNum = 0; // users who followed the line in the last ten minutes (one line)
    qint32 activeNum = 0; // current users
    bool isBusAccess = false; // the summary is for one line
    QString url; // the request address that produced it
};
