#pragma once

#include <QByteArray>
#include <QString>

// Which shared libraries a program links and this process has mapped, for the checks that the
// libraries kept in modules stay out of the application's start.
class Libraries {
public:
    // What `ldd program` prints; empty when ldd fails.
    static QByteArray lddOf(const QString& program);
    // Whether this process has a library whose file name contains name mapped now.
    static bool isMapped(const QByteArray& name);
};
