/*
 * Reads this process's memory figures from /proc text files, and resets the peak through
 * clear_refs.
 */
#include "PeakMemory.h"

#include <QFile>

namespace {

// A figure of /proc/self/status ("VmRSS", "VmHWM") in MB.
double statusMb(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // From a line like "VmHWM:  20480 kB" it takes the first number and divides by 1024, giving 20
    // MB; 0 when the key is absent.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

} // namespace

double peakRssMb() { return statusMb("VmHWM"); }

double residentMb() { return statusMb("VmRSS"); }

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
