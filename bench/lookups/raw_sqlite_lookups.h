/*
 * Declares the SQLite side of the lookup benchmark. It owns the connection and two prepared
 * statements, which stay null until prepareCheck and prepareRevision fill them.
 */
#pragma once

#include "raw_lookups.h"

/* Forward declarations keep sqlite3.h out of this header's includers. */
struct sqlite3;
struct sqlite3_stmt;

class RawSqliteLookups : public RawLookups
{
public:
    explicit RawSqliteLookups(const QString &file);
    ~RawSqliteLookups() override;

    void load(const QString &sql, const QList<Engine::FieldType> &types, const QString &sharedKey, ReadTotals &values,
              ReadTotals &everything) override;
    void prepareCheck(const QString &table, const QString &valueField, const QString &inactiveField) override;
    int check(const QString &typed) override;
    void prepareRevision(const QString &table, const QString &valueField, const QString &nameField) override;
    double revision(const QString &name) override;

private:
    sqlite3_stmt *prepare(const QString &sql);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_check = nullptr;
    sqlite3_stmt *m_revision = nullptr;
};
