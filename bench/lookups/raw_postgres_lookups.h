/*
 * Declares the libpq side of the lookup benchmark. Its only state is the owned connection and a
 * counter that gives each load its own statement name.
 */
#pragma once

#include "raw_lookups.h"

#include "platform/engine/driver.h"

/* Declared here so includers of this header need not include libpq-fe.h. */
struct pg_conn;

class RawPostgresLookups : public RawLookups
{
public:
    explicit RawPostgresLookups(const Engine::ConnectionParams &params);
    ~RawPostgresLookups() override;

    void load(const QString &sql, const QList<Engine::FieldType> &types, const QString &sharedKey, ReadTotals &values,
              ReadTotals &everything) override;
    void prepareCheck(const QString &table, const QString &valueField, const QString &inactiveField) override;
    int check(const QString &typed) override;
    void prepareRevision(const QString &table, const QString &valueField, const QString &nameField) override;
    double revision(const QString &name) override;

private:
    void prepare(const char *name, const QString &sql, int parameters);

    /* Opened by the constructor and closed by PQfinish in the destructor. */
    pg_conn *m_connection = nullptr;
    /* Counts load calls; read only to build statement names. */
    int m_loads = 0;
};
