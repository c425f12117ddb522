/*
 * Gives each numbering test its own client of one shared test database. The constructor starts a
 * session under the user TESTER, registers the test database's parameters under the alias Kest and
 * takes the database from that alias. A non-negative busy timeout replaces the one in those
 * parameters. createTables, addRows and numbers all work through that one connection: the first
 * builds catalog tables from their definitions, the second inserts rows with bound values, and the
 * third reads one integer column back in sorted order. BACKEND_ROWS writes a _data function with
 * one row per test backend, and oneTo builds the expected 1..count lists.
 */
#pragma once

// One client of a shared test database for the numbering tests: its own
// session and connection, the catalog's tables, and raw rows written and read
// past the components under test.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

// The test class must provide addBackendColumn. Each row is named after its backend.
#define BACKEND_ROWS(function)                                                                       \
    void function##_data()                                                                           \
    {                                                                                                \
        addBackendColumn();                                                                          \
        for (Engine::Backend b : testBackends())                                                     \
            QTest::newRow(qPrintable(Engine::backendName(b))) << b;                                  \
    }

struct NumberingClient
{
    // A negative busyTimeoutMs keeps whatever timeout db.params() already holds.
    explicit NumberingClient(const TestDatabase &db, int busyTimeoutMs = -1)
    {
        Engine::ConnectionParams params = db.params();
        if (busyTimeoutMs >= 0)
            params.busyTimeoutMs = busyTimeoutMs;
        session.setUserName(QStringLiteral("TESTER"));
        session.addAlias(QStringLiteral("Kest"), params);
        database = session.database(QStringLiteral("Kest"));
    }

    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable table) const { return catalog.tableName(table); }

    void createTables(const QList<CatalogTable> &tables)
    {
        for (CatalogTable t : tables)
            database->createTable(catalogTableDef(catalog, t));
    }

    // One row per value list, the fields in the given order; values bound.
    void addRows(CatalogTable target, const QStringList &fields, const QList<QVariantList> &rows)
    {
        // Parameters are named :p0, :p1 and so on by field position, so each row's values follow
        // the order of fields. The one statement is reused for every row and rebound before each
        // execution.
        QStringList params;
        for (int i = 0; i < fields.size(); ++i)
            params.append(QStringLiteral(":p%1").arg(i));
        Engine::Query insert(database, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table(target), fields.join(u','), params.join(u',')));
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                insert.setParam(QStringLiteral("p%1").arg(i), row.at(i));
            insert.execSql();
        }
    }

    // The values of one field in its own order, optionally of one work request.
    QList<qint64> numbers(CatalogTable source, const QString &field, const QVariant &workRequest = QVariant())
    {
        // Each value is read with asInteger, in the order of the field itself. Given a
        // workRequest, only the rows whose id field equals it are read.
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(field, table(source));
        if (workRequest.isValid())
            sql += QStringLiteral(" WHERE %1 = :id").arg(f().id);
        Engine::Query query(database, sql + QStringLiteral(" ORDER BY ") + field);
        if (workRequest.isValid())
            query.setParam(QStringLiteral("id"), workRequest);
        QList<qint64> values;
        for (query.open(); !query.eof(); query.next())
            values.append(query.field(0)->asInteger());
        return values;
    }

    // A default-constructed catalog, so table and field names are the default mode's names.
    const TCatalog catalog;
    Engine::Session session;
    Engine::Database *database = nullptr;
};

// 1, 2, ..., count.
inline QList<qint64> oneTo(qint64 count)
{
    // For a count of 0 or less the list is empty.
    QList<qint64> values;
    for (qint64 i = 1; i <= count; ++i)
        values.append(i);
    return values;
}
