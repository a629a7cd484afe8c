#pragma once

#include <QByteArray>

// JPEG files made from a writer's, for pictures no writer makes.
class JpegBytes {
public:
    // jpeg with its last scan repeated until the file holds scans scans in all; the repeated scan
    // uses the tables of the last one. Empty when jpeg has no scan or more than scans.
    static QByteArray withScans(const QByteArray& jpeg, int scans);
};
