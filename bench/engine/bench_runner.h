#pragma once

#include "common/read_totals.h"

#include <QList>
#include <QString>
#include <QVariantList>

// One side of the comparison on one database: the raw C library or the engine.
// The driver times the calls and takes turns between the two sides, so that
// load from elsewhere on the machine falls on both alike.
class BenchRunner
{
public:
    virtual ~BenchRunner() = default;

    // Prepares what the inserts need (outside the clock).
    virtual void startInserting() = 0;
    // One transaction of rows (stored values in field order).
    virtual void insertBatch(const QList<QVariantList> &rows) = 0;
    virtual void finishInserting() = 0;

    // Every row in key order, reading the ten list fields.
    virtual void scan(ReadTotals &totals) = 0;

    virtual void startFinding() = 0;
    // The row of the key, read whole (the engine: its record made current).
    virtual void findKey(qint64 key, ReadTotals &totals) = 0;
    virtual void finishFinding() = 0;
};

constexpr int RowsPerTransaction = 1000;
