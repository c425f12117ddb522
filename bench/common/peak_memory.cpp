/*
 * Reads memory figures from /proc/self/status and resets the peak through /proc/self/clear_refs,
 * so it works only on Linux; every failure reads as 0 or false.
 */
#include "common/peak_memory.h"

#include <QByteArray>
#include <QFile>

namespace PeakMemory {

namespace {

// A "Name:     12345 kB" line of /proc/self/status, in MB.
double statusMb(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM:    12345 kB" gives "12345" after the name, and 12345 / 1024 is about
    // 12.1 MB.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

bool reset()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

double peakMb()
{
    return statusMb("VmHWM:");
}

double residentMb()
{
    return statusMb("VmRSS:");
}

} // namespace PeakMemory
