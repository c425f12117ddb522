#pragma once

// Small helpers for the tests that read statements row by row.

#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"

#include <QList>
#include <QVariantList>

#include <functional>

// Binds the values in order and runs the statement.
inline void execute(Engine::Statement &statement, const QVariantList &parameters = {})
{
    for (int i = 0; i < parameters.size(); ++i)
        statement.bind(i, parameters.at(i));
    statement.execute();
}

// The first column of the next `count` rows (of every row left when -1), as integers.
inline QList<qlonglong> readIds(Engine::Statement &statement, int count = -1)
{
    QList<qlonglong> ids;
    while (count-- != 0 && statement.next())
        ids << statement.value(0).toLongLong();
    return ids;
}

// first..last; empty when last comes before first.
inline QList<qlonglong> idRange(qlonglong first, qlonglong last)
{
    QList<qlonglong> ids;
    for (qlonglong id = first; id <= last; ++id)
        ids << id;
    return ids;
}

// The code of the EngineError `work` throws; 0 when it throws none.
inline int errorCodeOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Engine::EngineError &error) {
        return error.code();
    }
    return 0;
}
