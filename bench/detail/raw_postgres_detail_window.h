#pragma once

#include "raw_detail_window.h"

#include "platform/engine/driver.h"
#include "platform/engine/field_def.h"

#include <QByteArray>
#include <QList>

#include <initializer_list>

struct pg_conn;

// The raw detail window side on PostgreSQL (libpq, prepared statements, text values).
class RawPostgresDetailWindow : public RawDetailWindow
{
public:
    RawPostgresDetailWindow(const Engine::ConnectionParams &params, const TCatalog &catalog);
    ~RawPostgresDetailWindow() override;

    bool readRequest(qint64 id, ReadTotals &totals) override;
    Counts counts(qint64 id) override;
    void saveEdit(const Edit &edit) override;
    qint64 saveNew(const NewRequest &request) override;
    qint64 addNote(const Note &note) override;
    void relate(const Relation &relation) override;

private:
    void prepareOne(const char *name, const QString &sql);
    // The counter raised and the change row written, inside the open transaction.
    void writeChangeRow(qint64 id, const QString &text, const QByteArray &updated, const QByteArray &user);
    // The first column of a prepared statement's first row (0 when none),
    // its parameters integers.
    qint64 single(const char *name, std::initializer_list<qint64> values);
    // Runs a prepared statement that returns no rows; the rows it changed.
    qint64 command(const char *name, const QList<QByteArray> &values);
    template<typename Writes>
    void inTransaction(Writes &&writes);

    pg_conn *m_connection;
    QList<Engine::FieldType> m_types;
    QByteArray m_counterName;
};
