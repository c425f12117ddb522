/*
 * Runs the lookup benchmark's raw statements through the SQLite C API on one connection opened
 * from the database file. load prepares, steps and finalizes its statement on every call. check
 * and revision reuse the statements from prepareCheck and prepareRevision: each call binds the
 * text, steps once and resets, so the next call starts afresh. Failures of prepare or step go to
 * RawSqlite::fail.
 */
#include "raw_sqlite_lookups.h"

#include "common/raw_sqlite.h"

#include <sqlite3.h>

RawSqliteLookups::RawSqliteLookups(const QString &file) : m_db(RawSqlite::open(file)) {}

RawSqliteLookups::~RawSqliteLookups()
{
    // sqlite3_finalize on a null pointer does nothing, so this holds even if a prepare call never
    // ran; the statements are finalized before the connection is closed.
    sqlite3_finalize(m_check);
    sqlite3_finalize(m_revision);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *RawSqliteLookups::prepare(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // The byte length is passed, so SQLite need not look for a terminator; PERSISTENT tells it the
    // statement may be kept a long time.
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        RawSqlite::fail(m_db, "prepare");
    return statement;
}

void RawSqliteLookups::load(const QString &sql, const QList<Engine::FieldType> &types, const QString &sharedKey,
                            ReadTotals &values, ReadTotals &everything)
{
    sqlite3_stmt *statement = prepare(sql);
    const QByteArray key = sharedKey.toUtf8();
    // Bound only for the shared lookup. SQLITE_STATIC means SQLite does not copy the bytes, and
    // `key` lives until the statement is finalized.
    if (!sharedKey.isEmpty())
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        ++values.rows;
        values.characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                               sqlite3_column_bytes(statement, 0))
                                 .size();
        for (int c = 0; c < types.size(); ++c)
            RawSqlite::addColumn(statement, c, types.at(c), everything);
    }
    // The loop ends on SQLITE_DONE or an error; anything but DONE is a failure.
    if (step != SQLITE_DONE)
        RawSqlite::fail(m_db, "load");
    sqlite3_finalize(statement);
}

void RawSqliteLookups::prepareCheck(const QString &table, const QString &valueField, const QString &inactiveField)
{
    // The case-insensitive index leads with the inactive flag (itself
    // compared without regard to case there): both states are asked for.
    m_check =
        prepare(QStringLiteral("SELECT %2, %3 FROM %1 WHERE %3 COLLATE NOCASE IN (0, 1) AND %2 = ? COLLATE NOCASE "
                               "LIMIT 1")
                    .arg(table, valueField, inactiveField));
}

int RawSqliteLookups::check(const QString &typed)
{
    const QByteArray text = typed.toUtf8();
    // Rebound on every call, since each call's text buffer is a new one.
    sqlite3_bind_text(m_check, 1, text.constData(), int(text.size()), SQLITE_STATIC);
    int code = 1;
    const int step = sqlite3_step(m_check);
    if (step == SQLITE_ROW) {
        // The stored spelling, as the check hands it back.
        const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_check, 0)),
                                                 sqlite3_column_bytes(m_check, 0));
        // Same codes as the PostgreSQL side: empty value 1, nonzero inactive flag 4, otherwise 0.
        code = stored.isEmpty() ? 1 : sqlite3_column_int(m_check, 1) ? 4 : 0;
    } else if (step != SQLITE_DONE) {
        RawSqlite::fail(m_db, "check");
    }
    // Reset so the next call's step runs the query again from the start.
    sqlite3_reset(m_check);
    return code;
}

void RawSqliteLookups::prepareRevision(const QString &table, const QString &valueField, const QString &nameField)
{
    m_revision = prepare(QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?").arg(table, valueField, nameField));
}

double RawSqliteLookups::revision(const QString &name)
{
    const QByteArray text = name.toUtf8();
    sqlite3_bind_text(m_revision, 1, text.constData(), int(text.size()), SQLITE_STATIC);
    double value = 0;
    const int step = sqlite3_step(m_revision);
    if (step == SQLITE_ROW)
        value = sqlite3_column_double(m_revision, 0);
    else if (step != SQLITE_DONE)
        RawSqlite::fail(m_db, "revision");
    sqlite3_reset(m_revision);
    return value;
}
