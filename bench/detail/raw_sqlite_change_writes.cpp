/*
 * Writes and reads change-history rows through the SQLite C library. prepare compiles six
 * statements on the open handle, BEGIN IMMEDIATE, COMMIT and ROLLBACK among them, and each use
 * steps and resets a statement rather than compiling it again, so prepare must run before write or
 * readHistory. Each write is one immediate transaction that raises the counter, reads the new
 * number and inserts the row with it. Any failure rolls back and rethrows.
 */
#include "raw_sqlite_change_writes.h"

#include "common/raw_day_text.h"
#include "common/raw_sqlite.h"

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>

RawSqliteChangeWrites::RawSqliteChangeWrites(const QString &file) : m_db(RawSqlite::open(file)) {}

RawSqliteChangeWrites::~RawSqliteChangeWrites()
{
    // Statements are finalized before the handle is closed.
    for (sqlite3_stmt *s : {m_begin, m_raise, m_insert, m_commit, m_rollback, m_history})
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *RawSqliteChangeWrites::statement(const QString &sql)
{
    return RawSqlite::prepare(m_db, sql);
}

void RawSqliteChangeWrites::prepare(const QString &changeTable, const QString &idField, const QString &changeIdField,
                                    const QString &changeInfoField, const QString &updatedField,
                                    const QString &updatedByField, const QString &revTable, const QString &valueField,
                                    const QString &nameField, const QString &counterName)
{
    // IMMEDIATE takes the write lock at BEGIN, so the counter raise inside never has to upgrade a
    // read lock.
    m_begin = statement(QStringLiteral("BEGIN IMMEDIATE"));
    m_commit = statement(QStringLiteral("COMMIT"));
    m_rollback = statement(QStringLiteral("ROLLBACK"));
    m_raise = statement(QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3 = ? RETURNING %2")
                            .arg(revTable, valueField, nameField));
    m_insert = statement(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                             .arg(changeTable, idField, changeIdField, changeInfoField, updatedField, updatedByField));
    m_history = statement(QStringLiteral("SELECT %2, %3, %4, %5 FROM %1 WHERE %6 = ? ORDER BY %6, %2")
                              .arg(changeTable, changeIdField, updatedField, updatedByField, changeInfoField, idField));
    m_counterName = counterName.toUtf8();
}

qint64 RawSqliteChangeWrites::readHistory(qint64 id, qint64 &characters)
{
    // Binding replaces the previous call's identifier; the reset below keeps the statement
    // reusable.
    sqlite3_bind_int64(m_history, 1, id);
    qint64 rows = 0;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(m_history)) == SQLITE_ROW) {
        ++rows;
        // What a page needs of each row: its number, date, author and text.
        const auto text = [this](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_history, column)),
                                     sqlite3_column_bytes(m_history, column));
        };
        (void)sqlite3_column_int64(m_history, 0);
        (void)text(1);
        (void)text(2);
        // Only the text column counts: its UTF-16 length after decoding from UTF-8.
        characters += text(3).size();
    }
    // Reset happens before the result check, so the statement can run again even after fail
    // throws.
    sqlite3_reset(m_history);
    if (result != SQLITE_DONE)
        RawSqlite::fail(m_db, "history");
    return rows;
}

void RawSqliteChangeWrites::step(sqlite3_stmt *prepared, const char *what)
{
    const int result = sqlite3_step(prepared);
    // Reset comes first for the same reason; any result but DONE, a returned row included, counts
    // as a failure, so this suits only statements that finish without rows.
    sqlite3_reset(prepared);
    if (result != SQLITE_DONE)
        RawSqlite::fail(m_db, what);
}

void RawSqliteChangeWrites::rollback()
{
    // The ROLLBACK result is ignored so the caller's exception is the one rethrown.
    sqlite3_step(m_rollback);
    sqlite3_reset(m_rollback);
}

qint64 RawSqliteChangeWrites::write(const Row &row)
{
    step(m_begin, "begin");
    try {
        // SQLITE_STATIC is used because the member's bytes stay unchanged while bound.
        sqlite3_bind_text(m_raise, 1, m_counterName.constData(), int(m_counterName.size()), SQLITE_STATIC);
        if (sqlite3_step(m_raise) != SQLITE_ROW) {
            sqlite3_reset(m_raise);
            throw std::runtime_error("the raw change writes found no counter row");
        }
        // The value is read before the next step, which ends the row.
        const qint64 number = std::llround(sqlite3_column_double(m_raise, 0));
        // The second step must reach DONE after the single returned row, and resets the statement.
        step(m_raise, "counter");

        const QByteArray text = row.text.toUtf8();
        const QByteArray user = row.updatedBy.toUtf8();
        char updated[32];
        const int updatedLength = RawDayText::format(row.updated, true, updated);
        // The local texts bound with SQLITE_STATIC outlive the step that reads them below.
        sqlite3_bind_int64(m_insert, 1, row.id);
        sqlite3_bind_int64(m_insert, 2, number);
        sqlite3_bind_text(m_insert, 3, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 4, updated, updatedLength, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 5, user.constData(), int(user.size()), SQLITE_STATIC);
        step(m_insert, "insert");
        // COMMIT makes the raised counter and the new row visible together.
        step(m_commit, "commit");
        return number;
    } catch (...) {
        // Any failure after BEGIN rolls back, so the counter keeps its old value.
        rollback();
        throw;
    }
}
