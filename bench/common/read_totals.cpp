/*
 * Compares the totals of the raw side and the measured side, and throws a message with both values
 * of each sum when any of them differs.
 */
#include "common/read_totals.h"

#include <stdexcept>

void checkSameTotals(const char *what, const ReadTotals &raw, const ReadTotals &measured, const char *measuredName)
{
    if (raw == measured)
        return;
    // Numbers print with 17 significant digits, enough to show a difference in the last bit of a
    // double.
    throw std::runtime_error(QStringLiteral("%1: the raw run and %2 read different values "
                                            "(rows %3/%4, integers %5/%6, characters %7/%8, numbers %9/%10)")
                                 .arg(QLatin1String(what), QLatin1String(measuredName))
                                 .arg(raw.rows).arg(measured.rows)
                                 .arg(raw.integers).arg(measured.integers)
                                 .arg(raw.characters).arg(measured.characters)
                                 .arg(raw.numbers, 0, 'g', 17).arg(measured.numbers, 0, 'g', 17)
                                 .toStdString());
}
