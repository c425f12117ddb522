#pragma once

#include "work_request_generator.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// What a scan or a run of key look-ups read, summed: raw and engine runs over
// the same rows must agree, which shows both really read the values.
struct ReadTotals
{
    qint64 rows = 0;
    qint64 integers = 0;
    qint64 characters = 0;
    double numbers = 0;

    void addText(const QString &text) { characters += text.size(); }
    bool operator==(const ReadTotals &) const = default;
};

// One side of the comparison on one database: the raw C library or the engine.
class BenchRunner
{
public:
    virtual ~BenchRunner() = default;

    // Each returns the milliseconds the database work took.
    // Rows 1..count in transactions of 1,000.
    virtual double insertRows(const WorkRequestGenerator &generator, int count) = 0;
    // Every row in key order, reading the ten list fields.
    virtual double scan(ReadTotals &totals) = 0;
    // The row of each key, read whole.
    virtual double findKeys(const QList<qint64> &keys, ReadTotals &totals) = 0;
};

constexpr int RowsPerTransaction = 1000;

// Makes the rows a transaction at a time with the clock stopped, so that only
// the storing is timed; returns milliseconds.
inline double timeStoringBatches(const WorkRequestGenerator &generator, int count,
                                 const std::function<void(const QList<QVariantList> &)> &store)
{
    qint64 nanoseconds = 0;
    QList<QVariantList> batch;
    for (int first = 1; first <= count; first += RowsPerTransaction) {
        batch.clear();
        for (int number = first; number < first + RowsPerTransaction && number <= count; ++number)
            batch.append(generator.row(number));
        QElapsedTimer clock;
        clock.start();
        store(batch);
        nanoseconds += clock.nsecsElapsed();
    }
    return double(nanoseconds) / 1e6;
}
