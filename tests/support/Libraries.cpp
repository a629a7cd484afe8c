/*
 * Runs ldd on a program with a 30-second limit, counting a timeout or non-zero exit as failure,
 * and searches this process's memory map text for a library name.
 */
#include "Libraries.h"

#include <QFile>
#include <QProcess>

QByteArray Libraries::lddOf(const QString& program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), { program });
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return {};
    return ldd.readAllStandardOutput();
}

bool Libraries::isMapped(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
