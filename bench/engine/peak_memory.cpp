/*
 * Reads the VmHWM figure from /proc/self/status as megabytes and writes to /proc/self/clear_refs;
 * failures come back as false or 0 rather than throwing.
 */
#include "peak_memory.h"

#include <QByteArray>
#include <QFile>

namespace PeakMemory {

bool reset()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opened and exactly one byte was written.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // "VmHWM:     12345 kB"
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace PeakMemory
