/*
 * Wraps the sqlite3 C API for the raw benchmark side. open sets the connection up and prepare
 * keeps statements for reuse. fail throws SQLite's last message, and addColumn reads a column of
 * the current row into ReadTotals by field kind.
 */
#include "common/raw_sqlite.h"

#include "common/raw_day_text.h"
#include "common/raw_field_kind.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace RawSqlite {

sqlite3 *open(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // A handle may exist even when opening fails, so it is closed; with no handle, the failure
        // was out of memory.
        const std::string message = std::string("raw SQLite open: ") + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        throw std::runtime_error(message);
    }
    // Waits up to 10 seconds on a locked database before a call returns busy.
    sqlite3_busy_timeout(db, 10000);
    if (sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = std::string("raw SQLite journal mode: ") + sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw std::runtime_error(message);
    }
    return db;
}

void fail(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string("raw SQLite ") + what + ": " + sqlite3_errmsg(db));
}

void addColumn(sqlite3_stmt *statement, int column, Engine::FieldType type, ReadTotals &totals)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return;
    switch (rawFieldKind(type)) {
    case RawFieldKind::Integer:
    // Booleans are read as the integers SQLite stores them as.
    case RawFieldKind::Boolean:
        totals.integers += sqlite3_column_int64(statement, column);
        break;
    case RawFieldKind::Date: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        totals.numbers += RawDayText::parse(text, size_t(sqlite3_column_bytes(statement, column)));
        break;
    }
    case RawFieldKind::Float:
        totals.numbers += sqlite3_column_double(statement, column);
        break;
    case RawFieldKind::Text: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        totals.addText(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
        break;
    }
    }
}

sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *prepared = nullptr;
    const QByteArray text = sql.toUtf8();
    // Passing the byte length spares SQLite a search for the end of the text; the statement
    // belongs to the caller, who must finalize it.
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr)
        != SQLITE_OK)
        fail(db, "prepare");
    return prepared;
}

} // namespace RawSqlite
