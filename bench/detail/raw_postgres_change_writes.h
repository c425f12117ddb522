/*
 * Declares the libpq-backed change writer; pg_conn is only forward-declared, so users of this
 * header need not include libpq. The constructor opens the connection and the object owns it until
 * destruction.
 */
#pragma once

#include "raw_change_writes.h"

#include "platform/engine/driver.h"

struct pg_conn;

// Change rows through libpq, prepared statements.
class RawPostgresChangeWrites : public RawChangeWrites
{
public:
    explicit RawPostgresChangeWrites(const Engine::ConnectionParams &params);
    ~RawPostgresChangeWrites() override;

    void prepare(const QString &changeTable, const QString &idField, const QString &changeIdField,
                 const QString &changeInfoField, const QString &updatedField, const QString &updatedByField,
                 const QString &revTable, const QString &valueField, const QString &nameField,
                 const QString &counterName) override;
    qint64 write(const Row &row) override;
    qint64 readHistory(qint64 id, qint64 &characters) override;

private:
    void prepareOne(const char *name, const QString &sql, int parameters);

    pg_conn *m_connection = nullptr;
    // The counter's name as UTF-8, bound to the raise statement on every write.
    QByteArray m_counterName;
};
