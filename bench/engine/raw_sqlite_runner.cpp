#include "raw_sqlite_runner.h"

#include "raw_day_text.h"

#include <sqlite3.h>

#include <stdexcept>
#include <vector>

using Engine::FieldType;

namespace {

bool isInteger(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word
        || type == FieldType::AutoInc || type == FieldType::Boolean;
}

bool isDate(FieldType type)
{
    return type == FieldType::Date || type == FieldType::DateTime;
}

// One column of the current row into the engine's type, added to the totals.
void readColumn(sqlite3_stmt *statement, int column, FieldType type, ReadTotals &totals)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return;
    if (isInteger(type)) {
        totals.integers += sqlite3_column_int64(statement, column);
    } else if (isDate(type)) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        totals.numbers += RawDayText::parse(text, size_t(sqlite3_column_bytes(statement, column)));
    } else if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD) {
        totals.numbers += sqlite3_column_double(statement, column);
    } else {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        totals.addText(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
}

} // namespace

RawSqliteRunner::RawSqliteRunner(const QString &file, const LogLayout &layout) : m_layout(layout)
{
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK)
        fail("open");
    sqlite3_busy_timeout(m_db, 10000);
    run("PRAGMA journal_mode = DELETE");
}

RawSqliteRunner::~RawSqliteRunner()
{
    sqlite3_close_v2(m_db);
}

void RawSqliteRunner::fail(const char *what)
{
    throw std::runtime_error(std::string("raw SQLite ") + what + ": " + sqlite3_errmsg(m_db));
}

sqlite3_stmt *RawSqliteRunner::prepare(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        fail("prepare");
    return statement;
}

void RawSqliteRunner::run(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

double RawSqliteRunner::insertRows(const WorkRequestGenerator &generator, int count)
{
    const QList<Engine::FieldDef> &fields = m_layout.table.fields;
    QStringList placeholders(fields.size(), QStringLiteral("?"));
    sqlite3_stmt *insert = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(m_layout.table.name, m_layout.columnList(), placeholders.join(u',')));
    sqlite3_stmt *begin = prepare(QStringLiteral("BEGIN IMMEDIATE"));
    sqlite3_stmt *commit = prepare(QStringLiteral("COMMIT"));
    std::vector<QByteArray> texts(size_t(fields.size()));

    const auto step = [this](sqlite3_stmt *statement) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            fail("step");
        sqlite3_reset(statement);
    };
    const double ms = timeStoringBatches(generator, count, [&](const QList<QVariantList> &batch) {
        step(begin);
        for (const QVariantList &row : batch) {
            for (int i = 0; i < fields.size(); ++i) {
                const QVariant &value = row.at(i);
                const FieldType type = fields.at(i).type;
                const int parameter = i + 1;
                if (value.isNull()) {
                    sqlite3_bind_null(insert, parameter);
                } else if (isInteger(type)) {
                    sqlite3_bind_int64(insert, parameter, value.toLongLong());
                } else if (isDate(type)) {
                    char text[24];
                    const int length = RawDayText::format(value.toDouble(), type == FieldType::DateTime, text);
                    sqlite3_bind_text(insert, parameter, text, length, SQLITE_TRANSIENT);
                } else if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD) {
                    sqlite3_bind_double(insert, parameter, value.toDouble());
                } else {
                    QByteArray &text = texts[size_t(i)];
                    text = value.toString().toUtf8();
                    sqlite3_bind_text(insert, parameter, text.constData(), int(text.size()), SQLITE_STATIC);
                }
            }
            step(insert);
        }
        step(commit);
    });
    sqlite3_finalize(insert);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    return ms;
}

double RawSqliteRunner::scan(ReadTotals &totals)
{
    QElapsedTimer clock;
    clock.start();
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
            readColumn(select, column, types.at(column), totals);
    }
    if (rc != SQLITE_DONE)
        fail("scan");
    sqlite3_finalize(select);
    return double(clock.nsecsElapsed()) / 1e6;
}

double RawSqliteRunner::findKeys(const QList<qint64> &keys, ReadTotals &totals)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt *select = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                       .arg(m_layout.columnList(), m_layout.table.name, m_layout.keyField));
    const QList<Engine::FieldDef> &fields = m_layout.table.fields;
    const int titleColumn = m_layout.scanIndexes.at(1);
    ReadTotals wholeRows;
    for (qint64 key : keys) {
        sqlite3_bind_int64(select, 1, key);
        if (sqlite3_step(select) != SQLITE_ROW)
            fail("find key");
        ++totals.rows;
        totals.integers += sqlite3_column_int64(select, 0);
        for (int column = 0; column < fields.size(); ++column)
            readColumn(select, column, fields.at(column).type, column == titleColumn ? totals : wholeRows);
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return double(clock.nsecsElapsed()) / 1e6;
}
