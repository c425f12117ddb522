/*
 * Runs the same insert, scan and key lookup phases through the sqlite3 C API on a file opened by
 * RawSqlite::open. startInserting prepares the insert, BEGIN IMMEDIATE and COMMIT statements that
 * insertBatch reuses and finishInserting finalizes; startFinding prepares the lookup that findKey
 * reuses until finishFinding. The destructor finalizes whatever is still set, since finalizing a
 * null statement does nothing. Errors go through RawSqlite::fail, declared noreturn.
 */
#include "raw_sqlite_runner.h"

#include "common/raw_day_text.h"
#include "common/raw_field_kind.h"
#include "common/raw_sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

using Engine::FieldType;

RawSqliteRunner::RawSqliteRunner(const QString &file, const LogLayout &layout)
    : m_db(RawSqlite::open(file)), m_layout(layout)
{
}

RawSqliteRunner::~RawSqliteRunner()
{
    // Statements already finalized were set to null, so none is finalized twice.
    for (sqlite3_stmt *statement : {m_insert, m_begin, m_commit, m_find})
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

void RawSqliteRunner::fail(const char *what)
{
    RawSqlite::fail(m_db, what);
}

sqlite3_stmt *RawSqliteRunner::prepare(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept and reused; the byte count
    // spares it a scan for the terminator.
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        fail("prepare");
    return statement;
}

void RawSqliteRunner::step(sqlite3_stmt *statement)
{
    // Only fits statements that return no rows, since anything but SQLITE_DONE fails; the reset
    // makes the statement ready for its next run.
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail("step");
    sqlite3_reset(statement);
}

void RawSqliteRunner::run(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

void RawSqliteRunner::startInserting()
{
    // One ? per field, joined as ?,?,? for three fields.
    const QStringList placeholders(m_layout.table.fields.size(), QStringLiteral("?"));
    m_insert = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(m_layout.table.name, m_layout.columnList(), placeholders.join(u',')));
    // BEGIN IMMEDIATE takes the write lock when the transaction starts, not at the first insert.
    m_begin = prepare(QStringLiteral("BEGIN IMMEDIATE"));
    m_commit = prepare(QStringLiteral("COMMIT"));
    m_texts.resize(size_t(m_layout.table.fields.size()));
}

void RawSqliteRunner::insertBatch(const QList<QVariantList> &rows)
{
    const QList<Engine::FieldDef> &fields = m_layout.table.fields;
    step(m_begin);
    for (const QVariantList &row : rows) {
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant &value = row.at(i);
            const FieldType type = fields.at(i).type;
            const RawFieldKind kind = rawFieldKind(type);
            const int parameter = i + 1;
            if (value.isNull()) {
                sqlite3_bind_null(m_insert, parameter);
            } else if (kind == RawFieldKind::Integer || kind == RawFieldKind::Boolean) {
                sqlite3_bind_int64(m_insert, parameter, value.toLongLong());
            } else if (kind == RawFieldKind::Date) {
                char text[24];
                const int length = RawDayText::format(value.toDouble(), type == FieldType::DateTime, text);
                // SQLITE_TRANSIENT makes SQLite copy the text, as the stack buffer ends with this
                // branch.
                sqlite3_bind_text(m_insert, parameter, text, length, SQLITE_TRANSIENT);
            } else if (kind == RawFieldKind::Float) {
                sqlite3_bind_double(m_insert, parameter, value.toDouble());
            } else {
                // SQLITE_STATIC binds without copying, so m_texts[i] must keep the bytes until
                // step; the next row overwrites them only after that.
                QByteArray &text = m_texts[size_t(i)];
                text = value.toString().toUtf8();
                sqlite3_bind_text(m_insert, parameter, text.constData(), int(text.size()), SQLITE_STATIC);
            }
        }
        // Every parameter was rebound above, so nothing from the previous row carries over.
        step(m_insert);
    }
    step(m_commit);
}

void RawSqliteRunner::finishInserting()
{
    for (sqlite3_stmt **statement : {&m_insert, &m_begin, &m_commit}) {
        // Set to null so the destructor does not finalize the same statement again.
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

void RawSqliteRunner::scan(ReadTotals &totals)
{
    // The scan statement is prepared for each call and finalized before the result is checked, so
    // a failed step does not leak it.
    sqlite3_stmt *select = prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                       .arg(m_layout.scanFields.join(QLatin1String(", ")), m_layout.table.name,
                                            m_layout.keyField));
    QList<FieldType> types;
    for (int index : std::as_const(m_layout.scanIndexes))
        types.append(m_layout.table.fields.at(index).type);
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        ++totals.rows;
        for (int column = 0; column < types.size(); ++column)
            RawSqlite::addColumn(select, column, types.at(column), totals);
    }
    sqlite3_finalize(select);
    // rc holds the first code other than SQLITE_ROW; only SQLITE_DONE means every row was read.
    if (rc != SQLITE_DONE)
        fail("scan");
}

void RawSqliteRunner::startFinding()
{
    m_find = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                         .arg(m_layout.columnList(), m_layout.table.name, m_layout.keyField));
}

void RawSqliteRunner::findKey(qint64 key, ReadTotals &totals)
{
    const QList<Engine::FieldDef> &fields = m_layout.table.fields;
    const int idColumn = m_layout.scanIndexes.at(0);
    const int titleColumn = m_layout.scanIndexes.at(1);
    ReadTotals wholeRow;
    // Binding parameter 1 replaces the previous call's key.
    sqlite3_bind_int64(m_find, 1, key);
    // Only the first matching row is read.
    if (sqlite3_step(m_find) != SQLITE_ROW)
        fail("find key");
    ++totals.rows;
    for (int column = 0; column < fields.size(); ++column)
        RawSqlite::addColumn(m_find, column, fields.at(column).type, column == idColumn || column == titleColumn ? totals : wholeRow);
    // Column values are valid only until the reset, so it comes after they are added up.
    sqlite3_reset(m_find);
}

void RawSqliteRunner::finishFinding()
{
    sqlite3_finalize(m_find);
    m_find = nullptr;
}
