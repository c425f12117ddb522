#pragma once

#include "raw_detail_window.h"
#include "raw_detail_window_sql.h"

#include "platform/engine/field_def.h"

#include <QByteArray>
#include <QList>

#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

// The raw detail window side on SQLite (sqlite3, prepared statements).
class RawSqliteDetailWindow : public RawDetailWindow
{
public:
    RawSqliteDetailWindow(const QString &file, const TCatalog &catalog);
    ~RawSqliteDetailWindow() override;

    bool readRequest(qint64 id, ReadTotals &totals) override;
    Counts counts(qint64 id) override;
    void saveEdit(const Edit &edit) override;
    qint64 saveNew(const NewRequest &request) override;
    qint64 addNote(const Note &note) override;
    void relate(const Relation &relation) override;

private:
    sqlite3_stmt *statement(const QString &sql);
    void step(sqlite3_stmt *prepared, const char *what);
    // The first column of a statement's one row, its parameters bound as integers.
    qint64 single(sqlite3_stmt *prepared, std::initializer_list<qint64> values, const char *what);
    // The counter raised and the change row written, inside the open transaction.
    void writeChangeRow(qint64 id, const QString &text, double updated, const QByteArray &user);
    // Runs the writes in one transaction, rolled back when they throw.
    template<typename Writes>
    void inTransaction(Writes &&writes);

    sqlite3 *m_db;
    QList<Engine::FieldType> m_types;
    QByteArray m_counterName;
    sqlite3_stmt *m_request = nullptr, *m_counts = nullptr, *m_update = nullptr, *m_nextId = nullptr,
                 *m_insert = nullptr, *m_raise = nullptr, *m_changeRow = nullptr, *m_begin = nullptr,
                 *m_commit = nullptr, *m_rollback = nullptr, *m_nextNote = nullptr, *m_insertNote = nullptr,
                 *m_markNote = nullptr, *m_holdPair = nullptr, *m_parentOf = nullptr, *m_pairExists = nullptr,
                 *m_insertRelation = nullptr;
};
