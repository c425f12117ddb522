/*
 * Runs the raw side's record-set statements straight on one sqlite3 handle, with the SQLite SQL
 * from rawStatements. Each method prepares its statement and holds it in a Finalizer, so it is
 * finalized on return or on throw. prepare, bindText, run and readIds throw through
 * RawSqlite::fail with the handle's error. Statements over "All Open Records" take its text
 * parameters at 1 to OpenRecords::parameterCount(), and any further parameter is numbered after
 * them. Reads step until SQLITE_DONE and treat any other code as a failure; the writes share one
 * BEGIN IMMEDIATE transaction, rolled back on any exception.
 */
#include "raw_sqlite_source.h"

#include "open_records.h"

#include "common/raw_sqlite.h"

#include <sqlite3.h>

namespace {

// Finalizes the statement however the reading ends.
struct Finalizer
{
    // Owned by the Finalizer; prepare either returns a statement or throws, so it is set whenever
    // a Finalizer exists.
    sqlite3_stmt *statement;
    ~Finalizer() { sqlite3_finalize(statement); }
};

} // namespace

RawSqliteSource::RawSqliteSource(const QString &file, const TCatalog &catalog)
    : m_db(RawSqlite::open(file)), m_layout(logLayout(catalog)), m_sql(rawStatements(Engine::Backend::SQLite, catalog))
{
}

RawSqliteSource::~RawSqliteSource()
{
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *RawSqliteSource::prepare(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // Passes the exact byte length. The tail pointer is null, so only the first statement of the
    // text is compiled.
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        RawSqlite::fail(m_db, "prepare");
    return statement;
}

void RawSqliteSource::bindText(sqlite3_stmt *statement, int parameter, const QByteArray &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass temporaries that die right
    // after the call.
    if (sqlite3_bind_text(statement, parameter, text.constData(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        RawSqlite::fail(m_db, "bind");
}

// Runs parameterless text such as transaction control; the failure message is the SQL itself.
void RawSqliteSource::run(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        RawSqlite::fail(m_db, sql);
}

// Parameters are numbered from 1, so value i binds to parameter i + 1; for example, two values
// fill ?1 and ?2.
void RawSqliteSource::bindOpenRecords(sqlite3_stmt *statement)
{
    const QStringList values = OpenRecords::parameters();
    for (int i = 0; i < values.size(); ++i)
        bindText(statement, i + 1, values.at(i).toUtf8());
}

// Collects column 0 of each row. Any code other than SQLITE_DONE after the last row, for example
// SQLITE_BUSY, fails with `what`.
QList<qint64> RawSqliteSource::readIds(sqlite3_stmt *statement, const char *what)
{
    QList<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(statement, 0));
    if (rc != SQLITE_DONE)
        RawSqlite::fail(m_db, what);
    return ids;
}

QList<qint64> RawSqliteSource::openRecordIds()
{
    const Finalizer select{prepare(m_sql.openRecords)};
    bindOpenRecords(select.statement);
    return readIds(select.statement, "open records");
}

QList<qint64> RawSqliteSource::overdueIds(const QDate &today)
{
    const Finalizer select{prepare(m_sql.overdueIds)};
    bindOpenRecords(select.statement);
    // Dates are "yyyy-MM-dd" texts in the file.
    bindText(select.statement, OpenRecords::parameterCount() + 1, today.toString(Qt::ISODate).toUtf8());
    return readIds(select.statement, "overdue records");
}

QList<TreePageRow> RawSqliteSource::treePage(int rows, const QString &userId)
{
    const Finalizer select{prepare(m_sql.treePage)};
    bindOpenRecords(select.statement);
    // The page size is bound as an integer, right after the open-records values, and the
    // upper-cased user follows it.
    sqlite3_bind_int(select.statement, OpenRecords::parameterCount() + 1, rows);
    bindText(select.statement, OpenRecords::parameterCount() + 2, userId.toUpper().toUtf8());
    QList<TreePageRow> page;
    int rc;
    // SQLite converts each column to the requested type, so the estimate reads as a double even
    // when stored as an integer.
    while ((rc = sqlite3_step(select.statement)) == SQLITE_ROW)
        page.append({sqlite3_column_int64(select.statement, 0), sqlite3_column_int64(select.statement, 1),
                     sqlite3_column_double(select.statement, 2), sqlite3_column_int(select.statement, 3),
                     sqlite3_column_int(select.statement, 4)});
    if (rc != SQLITE_DONE)
        RawSqlite::fail(m_db, "tree page");
    return page;
}

void RawSqliteSource::readFirstPage(int rows, ReadTotals &totals)
{
    const Finalizer select{prepare(m_sql.firstPage)};
    // The statement's only parameter is its LIMIT.
    sqlite3_bind_int(select.statement, 1, rows);
    int rc;
    while ((rc = sqlite3_step(select.statement)) == SQLITE_ROW) {
        ++totals.rows;
        for (int column = 0; column < m_layout.scanIndexes.size(); ++column)
            RawSqlite::addColumn(select.statement, column, m_layout.table.fields.at(m_layout.scanIndexes.at(column)).type,
                                 totals);
    }
    if (rc != SQLITE_DONE)
        RawSqlite::fail(m_db, "first page");
}

qint64 RawSqliteSource::countRecords()
{
    const Finalizer count{prepare(m_sql.count)};
    // COUNT yields one row; no row at all can only mean an error.
    if (sqlite3_step(count.statement) != SQLITE_ROW)
        RawSqlite::fail(m_db, "count");
    return sqlite3_column_int64(count.statement, 0);
}

QList<TitleAndStatus> RawSqliteSource::titlesAndStatuses(const QList<qint64> &ids)
{
    // Prepared once and reused for every identifier: bind, step, read, reset.
    const Finalizer select{prepare(m_sql.readTitleAndStatus)};
    QList<TitleAndStatus> records;
    for (qint64 id : ids) {
        // Rebinding parameter 1 replaces the previous identifier.
        sqlite3_bind_int64(select.statement, 1, id);
        // No row means the identifier matched nothing.
        if (sqlite3_step(select.statement) != SQLITE_ROW)
            RawSqlite::fail(m_db, "read title and status");
        // The column text is valid only until the next step or reset, so it is copied into QString
        // here, before the reset. A NULL column gives an empty string.
        const auto text = [&](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select.statement, column)),
                                     sqlite3_column_bytes(select.statement, column));
        };
        records.append({id, text(0), text(1)});
        // Reset lets the next identifier be stepped from the start.
        sqlite3_reset(select.statement);
    }
    return records;
}

void RawSqliteSource::writeTitlesAndStatuses(const QList<TitleAndStatus> &records)
{
    // Prepared before BEGIN, so a failing prepare leaves no transaction open.
    const Finalizer update{prepare(m_sql.writeTitleAndStatus)};
    // IMMEDIATE takes the write lock up front, so a lock conflict fails here rather than at the
    // first update.
    run("BEGIN IMMEDIATE");
    try {
        for (const TitleAndStatus &record : records) {
            bindText(update.statement, 1, record.title.toUtf8());
            bindText(update.statement, 2, record.status.toUtf8());
            sqlite3_bind_int64(update.statement, 3, record.id);
            // sqlite3_changes counts the rows of this update; anything but 1 means the identifier
            // matched nothing, and the batch rolls back.
            if (sqlite3_step(update.statement) != SQLITE_DONE || sqlite3_changes(m_db) != 1)
                RawSqlite::fail(m_db, "write title and status");
            sqlite3_reset(update.statement);
        }
    } catch (...) {
        // The ROLLBACK result is ignored, so the exception that caused it is the one rethrown.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    run("COMMIT");
}
