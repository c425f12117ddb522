/*
 * Runs the detail window's reads and writes straight through sqlite3 on one connection. Every
 * statement is prepared once in the constructor and reused by binding, stepping and resetting.
 * Each save runs inside inTransaction, which brackets its work with BEGIN IMMEDIATE and COMMIT and
 * rolls back when anything throws. Each save also goes through writeChangeRow, which raises the
 * named counter and writes a change row under the new number, so counter and rows commit together
 * or not at all.
 */
#include "raw_sqlite_detail_window.h"

#include "common/log_columns.h"
#include "common/raw_day_text.h"
#include "common/raw_sqlite.h"

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>

RawSqliteDetailWindow::RawSqliteDetailWindow(const QString &file, const TCatalog &catalog)
    : m_db(RawSqlite::open(file))
{
    const RawDetailWindowSql sql(Engine::Backend::SQLite, catalog);
    // Holds one type per layout field, in field order; readRequest reads column i with type i, so
    // the request query must select the fields in that same order.
    for (const Engine::FieldDef &field : logLayout(catalog).table.fields)
        m_types << field.type;
    m_request = statement(sql.request);
    m_counts = statement(sql.counts);
    m_update = statement(sql.update);
    m_nextId = statement(sql.nextId);
    m_insert = statement(sql.insert);
    m_raise = statement(sql.raise);
    m_changeRow = statement(sql.changeRow);
    // IMMEDIATE takes the write lock when the transaction starts rather than at its first write.
    m_begin = statement(QStringLiteral("BEGIN IMMEDIATE"));
    m_commit = statement(QStringLiteral("COMMIT"));
    m_rollback = statement(QStringLiteral("ROLLBACK"));
    m_nextNote = statement(sql.nextNote);
    m_insertNote = statement(sql.insertNote);
    m_markNote = statement(sql.markNote);
    m_holdPair = statement(sql.holdPair);
    m_parentOf = statement(sql.parentOf);
    m_pairExists = statement(sql.pairExists);
    m_insertRelation = statement(sql.insertRelation);
    m_counterName = sql.counterName.toUtf8();
}

RawSqliteDetailWindow::~RawSqliteDetailWindow()
{
    // Every statement is finalized before the close, so the connection has nothing outstanding
    // when it is released.
    for (sqlite3_stmt *s : {m_request, m_counts, m_update, m_nextId, m_insert, m_raise, m_changeRow, m_begin, m_commit,
                            m_rollback, m_nextNote, m_insertNote, m_markNote, m_holdPair, m_parentOf, m_pairExists,
                            m_insertRelation})
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt *RawSqliteDetailWindow::statement(const QString &sql)
{
    return RawSqlite::prepare(m_db, sql);
}

void RawSqliteDetailWindow::step(sqlite3_stmt *prepared, const char *what)
{
    const int result = sqlite3_step(prepared);
    // The reset comes before the check, so the statement is ready for its next use whatever the
    // failure path does; anything but SQLITE_DONE, a row included, counts as a failure.
    sqlite3_reset(prepared);
    if (result != SQLITE_DONE)
        RawSqlite::fail(m_db, what);
}

qint64 RawSqliteDetailWindow::single(sqlite3_stmt *prepared, std::initializer_list<qint64> values, const char *what)
{
    // Binds the values to parameters 1, 2 and so on in order, so {child, parent} binds child to ?1
    // and parent to ?2.
    int parameter = 0;
    for (const qint64 value : values)
        sqlite3_bind_int64(prepared, ++parameter, value);
    const int result = sqlite3_step(prepared);
    // No row gives 0, which relate reads as no parent, no pair, or the end of a chain.
    const qint64 value = result == SQLITE_ROW ? sqlite3_column_int64(prepared, 0) : 0;
    sqlite3_reset(prepared);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        RawSqlite::fail(m_db, what);
    return value;
}

bool RawSqliteDetailWindow::readRequest(qint64 id, ReadTotals &totals)
{
    sqlite3_bind_int64(m_request, 1, id);
    // A missing id gives false and leaves the totals alone; a found row adds one to rows and adds
    // each column's value.
    const int result = sqlite3_step(m_request);
    if (result == SQLITE_ROW) {
        ++totals.rows;
        for (int column = 0; column < m_types.size(); ++column)
            RawSqlite::addColumn(m_request, column, m_types.at(column), totals);
    }
    sqlite3_reset(m_request);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        RawSqlite::fail(m_db, "request");
    return result == SQLITE_ROW;
}

RawDetailWindow::Counts RawSqliteDetailWindow::counts(qint64 id)
{
    sqlite3_bind_int64(m_counts, 1, id);
    // The counts query must give exactly one row, whose three columns fill Counts in order.
    if (sqlite3_step(m_counts) != SQLITE_ROW) {
        sqlite3_reset(m_counts);
        RawSqlite::fail(m_db, "counts");
    }
    const Counts counts{sqlite3_column_int64(m_counts, 0), sqlite3_column_int64(m_counts, 1),
                        sqlite3_column_int64(m_counts, 2)};
    sqlite3_reset(m_counts);
    return counts;
}

template<typename Writes>
void RawSqliteDetailWindow::inTransaction(Writes &&writes)
{
    // The begin sits outside the try, so only failures after it lead to a rollback.
    step(m_begin, "begin");
    try {
        writes();
        step(m_commit, "commit");
    } catch (...) {
        // The rollback's own result is ignored, so the exception rethrown is the original one.
        sqlite3_step(m_rollback);
        sqlite3_reset(m_rollback);
        throw;
    }
}

void RawSqliteDetailWindow::writeChangeRow(qint64 id, const QString &text, double updated, const QByteArray &user)
{
    sqlite3_bind_text(m_raise, 1, m_counterName.constData(), int(m_counterName.size()), SQLITE_STATIC);
    // The raise statement yields one row, the counter's new value; no row means the named counter
    // is not there.
    if (sqlite3_step(m_raise) != SQLITE_ROW) {
        sqlite3_reset(m_raise);
        throw std::runtime_error("the raw detail window found no change counter");
    }
    // The value comes back as a double and is rounded, so 41.9999999 or 42.0 both become change
    // number 42.
    const qint64 number = std::llround(sqlite3_column_double(m_raise, 0));
    // Steps past the one row; step then requires SQLITE_DONE, so a second row counts as a failure.
    step(m_raise, "counter");

    const QByteArray info = text.toUtf8();
    char day[32];
    const int dayLength = RawDayText::format(updated, true, day);
    // The parameters are request id, change number, change text, day and user. The texts are bound
    // without copying, so info and day must stay alive until the step below.
    sqlite3_bind_int64(m_changeRow, 1, id);
    sqlite3_bind_int64(m_changeRow, 2, number);
    sqlite3_bind_text(m_changeRow, 3, info.constData(), int(info.size()), SQLITE_STATIC);
    sqlite3_bind_text(m_changeRow, 4, day, dayLength, SQLITE_STATIC);
    sqlite3_bind_text(m_changeRow, 5, user.constData(), int(user.size()), SQLITE_STATIC);
    step(m_changeRow, "change row");
}

void RawSqliteDetailWindow::saveEdit(const Edit &edit)
{
    inTransaction([&] {
        const QByteArray priority = edit.priority.toUtf8();
        const QByteArray user = edit.user.toUtf8();
        char day[32];
        const int dayLength = RawDayText::format(edit.updated, true, day);
        sqlite3_bind_text(m_update, 1, priority.constData(), int(priority.size()), SQLITE_STATIC);
        sqlite3_bind_double(m_update, 2, edit.estEffort);
        sqlite3_bind_text(m_update, 3, day, dayLength, SQLITE_STATIC);
        sqlite3_bind_text(m_update, 4, user.constData(), int(user.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_update, 5, edit.id);
        step(m_update, "update");
        // Exactly one changed row is required; an id that matches nothing throws, and
        // inTransaction rolls the edit back.
        if (sqlite3_changes(m_db) != 1)
            throw std::runtime_error("the raw detail window's edit found no work request");
        writeChangeRow(edit.id, edit.changeText, edit.updated, user);
    });
}

qint64 RawSqliteDetailWindow::saveNew(const NewRequest &request)
{
    qint64 id = 0;
    inTransaction([&] {
        // The id is read inside the same IMMEDIATE transaction, so no other writer can insert
        // between reading it and using it.
        if (sqlite3_step(m_nextId) != SQLITE_ROW) {
            sqlite3_reset(m_nextId);
            RawSqlite::fail(m_db, "next identifier");
        }
        id = sqlite3_column_int64(m_nextId, 0);
        sqlite3_reset(m_nextId);

        const QByteArray texts[] = {request.title.toUtf8(), request.priority.toUtf8(), request.status.toUtf8(),
                                    request.owner.toUtf8(), request.description.toUtf8(), request.user.toUtf8()};
        char day[32];
        const int dayLength = RawDayText::format(request.stamp, true, day);
        sqlite3_bind_int64(m_insert, 1, id);
        // The six texts go to parameters 2 to 7 in array order and the day to 8; texts[5] is the
        // user, reused for the change row.
        for (int i = 0; i < int(std::size(texts)); ++i)
            sqlite3_bind_text(m_insert, i + 2, texts[i].constData(), int(texts[i].size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 8, day, dayLength, SQLITE_STATIC);
        step(m_insert, "insert");
        writeChangeRow(id, request.changeText, request.stamp, texts[5]);
    });
    return id;
}

qint64 RawSqliteDetailWindow::addNote(const Note &note)
{
    qint64 number = 0;
    inTransaction([&] {
        // The note number is read for note.id before the insert uses it.
        number = single(m_nextNote, {note.id}, "next note number");
        const QByteArray text = note.text.toUtf8();
        const QByteArray user = note.user.toUtf8();
        char day[32];
        const int dayLength = RawDayText::format(note.stamp, true, day);
        sqlite3_bind_int64(m_insertNote, 1, note.id);
        sqlite3_bind_int64(m_insertNote, 2, number);
        sqlite3_bind_int(m_insertNote, 3, 1); // a discussion note
        sqlite3_bind_text(m_insertNote, 4, day, dayLength, SQLITE_STATIC);
        sqlite3_bind_text(m_insertNote, 5, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_insertNote, 6, user.constData(), int(user.size()), SQLITE_STATIC);
        step(m_insertNote, "note");

        // The request is marked with the new note number, day and user; exactly one changed row is
        // required, or else the note insert is rolled back too.
        sqlite3_bind_int64(m_markNote, 1, number);
        sqlite3_bind_text(m_markNote, 2, day, dayLength, SQLITE_STATIC);
        sqlite3_bind_text(m_markNote, 3, user.constData(), int(user.size()), SQLITE_STATIC);
        sqlite3_bind_int64(m_markNote, 4, note.id);
        step(m_markNote, "marker");
        if (sqlite3_changes(m_db) != 1)
            throw std::runtime_error("the raw detail window's note found no work request");
        // Writes one change row per change text, each raising the counter; an empty list writes
        // none.
        for (const QString &change : note.changeTexts)
            writeChangeRow(note.id, change, note.stamp, user);
    });
    return number;
}

void RawSqliteDetailWindow::relate(const Relation &relation)
{
    inTransaction([&] {
        // The hold query must count both items, so a missing child or parent fails before anything
        // is written.
        if (single(m_holdPair, {relation.child, relation.parent}, "hold") != 2)
            throw std::runtime_error("the raw detail window's relation found no work request");
        // The child's parents: the has-parent check and its whole chain walk,
        // as an item without a parent is the root of its own chain.
        if (single(m_parentOf, {relation.child}, "parent") != 0)
            throw std::runtime_error("the raw detail window's child has a parent already");
        // Up from the new parent: meeting the child would close a loop.
        QList<qint64> visited;
        // Walks parents from the new parent until single gives 0. With parent 7 under 3 under
        // nothing, visited becomes [7, 3] and the walk stops. Visited also ends a walk round an
        // existing cycle that never reaches the child.
        for (qint64 item = relation.parent; item != 0; item = single(m_parentOf, {item}, "parent")) {
            if (item == relation.child || visited.contains(item))
                throw std::runtime_error("the raw detail window's relation would close a loop");
            visited << item;
        }
        if (single(m_pairExists, {relation.child, relation.parent}, "pair") != 0)
            throw std::runtime_error("the raw detail window's relation is there already");

        const QByteArray user = relation.user.toUtf8();
        const auto insert = [&](qint64 id, int kind, qint64 other, const QString &change) {
            sqlite3_bind_int64(m_insertRelation, 1, id);
            sqlite3_bind_int(m_insertRelation, 2, kind);
            sqlite3_bind_int64(m_insertRelation, 3, other);
            step(m_insertRelation, "relation");
            writeChangeRow(id, change, relation.stamp, user);
        };
        // Each direction gets its own relation row and change row: kind 1 on the child, pointing
        // at the parent, and kind 2 on the parent, pointing at the child.
        insert(relation.child, 1, relation.parent, relation.childChangeText);
        insert(relation.parent, 2, relation.child, relation.parentChangeText);
    });
}
