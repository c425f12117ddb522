/*
 * Does the detail window's reads and writes through libpq. The constructor prepares all fourteen
 * statements built by RawDetailWindowSql under fixed names and records the request table's column
 * types; each method then executes those names with values sent as decimal or UTF-8 text. Every
 * write runs inside inTransaction, which wraps a lambda in BEGIN and COMMIT and rolls back on any
 * exception. writeChangeRow adds the counter raise and change row to whatever transaction is open.
 * single and command cover scalar reads and row-changing commands. Result clears each PGresult on
 * every exit, including the throws from RawPostgres::fail.
 */
#include "raw_postgres_detail_window.h"

#include "raw_detail_window_sql.h"

#include "common/log_columns.h"
#include "common/raw_day_text.h"
#include "common/raw_postgres.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace {

// A result freed however the reading ends.
struct Result
{
    PGresult *result;
    ~Result() { PQclear(result); }
};

// libpq gives an empty string for NULL, and any text that does not parse as an integer leaves the
// value at 0.
qint64 integerValue(const PGresult *result, int row, int column)
{
    qint64 value = 0;
    const char *digits = PQgetvalue(result, row, column);
    std::from_chars(digits, digits + PQgetlength(result, row, column), value);
    return value;
}

// The formatter returns the length written; the QByteArray copy is null-terminated, ready to pass
// to libpq.
QByteArray dayText(double day)
{
    char text[32];
    return QByteArray(text, RawDayText::format(day, true, text));
}

} // namespace

RawPostgresDetailWindow::RawPostgresDetailWindow(const Engine::ConnectionParams &params, const TCatalog &catalog)
    : m_connection(RawPostgres::connect(params))
{
    const RawDetailWindowSql sql(Engine::Backend::PostgreSQL, catalog);
    // Types follow the same layout that builds the request's column list, so result column i has
    // type m_types[i].
    for (const Engine::FieldDef &field : logLayout(catalog).table.fields)
        m_types << field.type;
    // Names here must match the names the methods execute below.
    prepareOne("request", sql.request);
    prepareOne("counts", sql.counts);
    prepareOne("update", sql.update);
    prepareOne("next_id", sql.nextId);
    prepareOne("insert", sql.insert);
    prepareOne("raise", sql.raise);
    prepareOne("change_row", sql.changeRow);
    prepareOne("next_note", sql.nextNote);
    prepareOne("insert_note", sql.insertNote);
    prepareOne("mark_note", sql.markNote);
    prepareOne("hold_pair", sql.holdPair);
    prepareOne("parent_of", sql.parentOf);
    prepareOne("pair_exists", sql.pairExists);
    prepareOne("insert_relation", sql.insertRelation);
    m_counterName = sql.counterName.toUtf8();
}

RawPostgresDetailWindow::~RawPostgresDetailWindow()
{
    PQfinish(m_connection);
}

void RawPostgresDetailWindow::prepareOne(const char *name, const QString &sql)
{
    // A parameter count of 0 lets the server infer every parameter's type from the statement.
    PGresult *result = PQprepare(m_connection, name, sql.toUtf8().constData(), 0, nullptr);
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        RawPostgres::fail(m_connection, "prepare", result);
    PQclear(result);
}

qint64 RawPostgresDetailWindow::single(const char *name, std::initializer_list<qint64> values)
{
    // texts keeps the decimal strings alive until the statement has run, because pointers only
    // refers to their bytes.
    QList<QByteArray> texts;
    QList<const char *> pointers;
    for (const qint64 value : values)
        texts << QByteArray::number(value);
    for (const QByteArray &text : std::as_const(texts))
        pointers << text.constData();
    const Result read{PQexecPrepared(m_connection, name, int(pointers.size()), pointers.constData(), nullptr, nullptr, 0)};
    if (PQresultStatus(read.result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, name);
    // No row reads as 0, which ends the parent walk in relate at an item without a parent.
    return PQntuples(read.result) == 0 ? 0 : integerValue(read.result, 0, 0);
}

qint64 RawPostgresDetailWindow::command(const char *name, const QList<QByteArray> &values)
{
    QList<const char *> pointers;
    for (const QByteArray &value : values)
        pointers << value.constData();
    const Result done{PQexecPrepared(m_connection, name, int(pointers.size()), pointers.constData(), nullptr, nullptr, 0)};
    if (PQresultStatus(done.result) != PGRES_COMMAND_OK)
        RawPostgres::fail(m_connection, name);
    qint64 rows = 0;
    // PQcmdTuples gives the affected row count as text; an empty string parses to nothing and
    // leaves 0.
    const std::string_view changed(PQcmdTuples(done.result));
    std::from_chars(changed.data(), changed.data() + changed.size(), rows);
    return rows;
}

bool RawPostgresDetailWindow::readRequest(qint64 id, ReadTotals &totals)
{
    const QByteArray idText = QByteArray::number(id);
    const char *values[] = {idText.constData()};
    const Result read{PQexecPrepared(m_connection, "request", 1, values, nullptr, nullptr, 0)};
    if (PQresultStatus(read.result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, "request");
    // A missing request leaves the totals untouched.
    if (PQntuples(read.result) == 0)
        return false;
    ++totals.rows;
    // Each column is added to the totals with its own type from the layout.
    for (int column = 0; column < m_types.size(); ++column)
        RawPostgres::addValue(read.result, 0, column, m_types.at(column), totals);
    return true;
}

RawDetailWindow::Counts RawPostgresDetailWindow::counts(qint64 id)
{
    const QByteArray idText = QByteArray::number(id);
    const char *values[] = {idText.constData()};
    const Result read{PQexecPrepared(m_connection, "counts", 1, values, nullptr, nullptr, 0)};
    // The statement has no FROM, so it yields exactly one row; anything else is treated as a
    // failure.
    if (PQresultStatus(read.result) != PGRES_TUPLES_OK || PQntuples(read.result) != 1)
        RawPostgres::fail(m_connection, "counts");
    return {integerValue(read.result, 0, 0), integerValue(read.result, 0, 1), integerValue(read.result, 0, 2)};
}

template<typename Writes>
void RawPostgresDetailWindow::inTransaction(Writes &&writes)
{
    // BEGIN runs outside the try, so a failed BEGIN throws without a ROLLBACK attempt.
    RawPostgres::run(m_connection, "BEGIN");
    try {
        writes();
        RawPostgres::run(m_connection, "COMMIT");
    } catch (...) {
        // The ROLLBACK result is discarded so the exception from the writes is the one rethrown.
        PQclear(PQexec(m_connection, "ROLLBACK"));
        throw;
    }
}

void RawPostgresDetailWindow::writeChangeRow(qint64 id, const QString &text, const QByteArray &updated,
                                             const QByteArray &user)
{
    const char *counter[] = {m_counterName.constData()};
    // Runs inside the caller's transaction, so the increment rolls back with everything else if a
    // later step throws.
    const Result raised{PQexecPrepared(m_connection, "raise", 1, counter, nullptr, nullptr, 0)};
    if (PQresultStatus(raised.result) != PGRES_TUPLES_OK)
        RawPostgres::fail(m_connection, "counter");
    if (PQntuples(raised.result) != 1)
        throw std::runtime_error("the raw detail window found no change counter");
    double value = 0;
    const char *digits = PQgetvalue(raised.result, 0, 0);
    // Parsed as a double and rounded, so "42" and "42.0" both give change number 42.
    std::from_chars(digits, digits + PQgetlength(raised.result, 0, 0), value);

    const QByteArray idText = QByteArray::number(id);
    const QByteArray number = QByteArray::number(std::llround(value));
    const QByteArray info = text.toUtf8();
    const char *values[] = {idText.constData(), number.constData(), info.constData(), updated.constData(),
                            user.constData()};
    const Result inserted{PQexecPrepared(m_connection, "change_row", 5, values, nullptr, nullptr, 0)};
    if (PQresultStatus(inserted.result) != PGRES_COMMAND_OK)
        RawPostgres::fail(m_connection, "change row");
}

void RawPostgresDetailWindow::saveEdit(const Edit &edit)
{
    inTransaction([&] {
        const QByteArray priority = edit.priority.toUtf8();
        // Seventeen significant digits let the double round-trip exactly; 2.5 is sent as "2.5".
        const QByteArray estimate = QByteArray::number(edit.estEffort, 'g', 17);
        const QByteArray updated = dayText(edit.updated);
        const QByteArray user = edit.user.toUtf8();
        const QByteArray idText = QByteArray::number(edit.id);
        const char *values[] = {priority.constData(), estimate.constData(), updated.constData(), user.constData(),
                                idText.constData()};
        const Result changed{PQexecPrepared(m_connection, "update", 5, values, nullptr, nullptr, 0)};
        if (PQresultStatus(changed.result) != PGRES_COMMAND_OK)
            RawPostgres::fail(m_connection, "update");
        // A row count other than "1" means no request has that identifier; the throw rolls back
        // the transaction.
        if (std::string_view(PQcmdTuples(changed.result)) != "1")
            throw std::runtime_error("the raw detail window's edit found no work request");
        // The change row reuses the update's stamp text and user.
        writeChangeRow(edit.id, edit.changeText, updated, user);
    });
}

qint64 RawPostgresDetailWindow::saveNew(const NewRequest &request)
{
    qint64 id = 0;
    inTransaction([&] {
        {
            // The inner block frees this result before the insert. Example: with identifiers up to
            // 1000, the new request gets 1001.
            const Result next{PQexecPrepared(m_connection, "next_id", 0, nullptr, nullptr, nullptr, 0)};
            if (PQresultStatus(next.result) != PGRES_TUPLES_OK || PQntuples(next.result) != 1)
                RawPostgres::fail(m_connection, "next identifier");
            id = integerValue(next.result, 0, 0);
        }
        const QByteArray idText = QByteArray::number(id);
        const QByteArray title = request.title.toUtf8(), priority = request.priority.toUtf8(),
                         status = request.status.toUtf8(), owner = request.owner.toUtf8(),
                         description = request.description.toUtf8(), user = request.user.toUtf8();
        const QByteArray stamp = dayText(request.stamp);
        const char *values[] = {idText.constData(),      title.constData(), priority.constData(),
                                status.constData(),      owner.constData(), description.constData(),
                                user.constData(),        stamp.constData()};
        const Result inserted{PQexecPrepared(m_connection, "insert", 8, values, nullptr, nullptr, 0)};
        if (PQresultStatus(inserted.result) != PGRES_COMMAND_OK)
            RawPostgres::fail(m_connection, "insert");
        // The change row carries the same stamp the new request was given.
        writeChangeRow(id, request.changeText, stamp, user);
    });
    return id;
}

qint64 RawPostgresDetailWindow::addNote(const Note &note)
{
    qint64 number = 0;
    inTransaction([&] {
        // For a request without notes this gives -1.
        number = single("next_note", {note.id});
        const QByteArray idText = QByteArray::number(note.id);
        const QByteArray numberText = QByteArray::number(number);
        const QByteArray stamp = dayText(note.stamp);
        const QByteArray user = note.user.toUtf8();
        // The note's type is sent as the constant 1.
        command("insert_note", {idText, numberText, QByteArrayLiteral("1"), stamp, note.text.toUtf8(), user});
        // The marker update must change exactly one row; otherwise the request is missing and the
        // inserted note is rolled back.
        if (command("mark_note", {numberText, stamp, user, idText}) != 1)
            throw std::runtime_error("the raw detail window's note found no work request");
        // Each text gets its own counter number; an empty list writes no change rows.
        for (const QString &change : note.changeTexts)
            writeChangeRow(note.id, change, stamp, user);
    });
    return number;
}

void RawPostgresDetailWindow::relate(const Relation &relation)
{
    inTransaction([&] {
        // Count 2 means both rows exist and, on PostgreSQL, are now locked in identifier order.
        if (single("hold_pair", {relation.child, relation.parent}) != 2)
            throw std::runtime_error("the raw detail window's relation found no work request");
        // The child's parents: the has-parent check and its whole chain walk,
        // as an item without a parent is the root of its own chain.
        if (single("parent_of", {relation.child}) != 0)
            throw std::runtime_error("the raw detail window's child has a parent already");
        // Up from the new parent: meeting the child would close a loop.
        QList<qint64> visited;
        // Example: parent 5, whose parent is 3, which has none: the walk visits 5 and 3, then
        // single returns 0 and the loop ends. If the child were 3, the relation is refused.
        // visited stops an existing cycle that does not contain the child from looping forever.
        for (qint64 item = relation.parent; item != 0; item = single("parent_of", {item})) {
            if (item == relation.child || visited.contains(item))
                throw std::runtime_error("the raw detail window's relation would close a loop");
            visited << item;
        }
        // Either row of the pair already present refuses the relation.
        if (single("pair_exists", {relation.child, relation.parent}) != 0)
            throw std::runtime_error("the raw detail window's relation is there already");

        const QByteArray stamp = dayText(relation.stamp);
        const QByteArray user = relation.user.toUtf8();
        // The child's row (kind 1) points at the parent and the parent's row (kind 2) at the
        // child, each followed by its own change row, so one relation uses two counter numbers.
        const auto insert = [&](qint64 id, int kind, qint64 other, const QString &change) {
            command("insert_relation", {QByteArray::number(id), QByteArray::number(kind), QByteArray::number(other)});
            writeChangeRow(id, change, stamp, user);
        };
        insert(relation.child, 1, relation.parent, relation.childChangeText);
        insert(relation.parent, 2, relation.child, relation.parentChangeText);
    });
}
