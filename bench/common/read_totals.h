#pragma once

#include <QString>
#include <QtGlobal>

// What a scan or a run of reads took in, summed: the raw side and the
// system's side over the same rows must agree, which shows both really read
// the values.
struct ReadTotals
{
    qint64 rows = 0;
    qint64 integers = 0;
    qint64 characters = 0;
    double numbers = 0;

    void addText(const QString &text) { characters += text.size(); }
    bool operator==(const ReadTotals &) const = default;
};

// Throws std::runtime_error naming the case and both totals when they differ;
// `measured` names the other side ("the engine").
void checkSameTotals(const char *what, const ReadTotals &raw, const ReadTotals &measured, const char *measuredName);
