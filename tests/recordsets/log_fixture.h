#pragma once

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "platform/engine/field.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_table_hooks.h"
#include "recordsets/log_range_hook.h"
#include "support/test_databases.h"

#include <QtTest>

#include <memory>

// A small work-request table for the user ME: own, co-owned, closed and other
// users' requests, a reopened one that ME once closed, one owned in lower
// case, and one whose closed flag was never written.
namespace LogFixtureData {

struct LogRow
{
    int id;
    QVariant owner, coOwner, closedBy;
    QVariant closed; // 0/1, NULL when never written
    QString priority;
};

inline QList<LogRow> logRows()
{
    const QVariant none;
    return {
        {1, "ME", "OTHER", none, 0, "3"},
        {2, "me", none, none, 0, "1"},
        {3, "ME", none, "ME", 1, "2"},
        {4, "OTHER", "ME", none, 0, "2"},
        {5, "OTHER", "ME", "ME", 1, "1"},
        {6, "OTHER", none, "ME", 0, "1"},
        {7, none, none, none, none, "9"},
    };
}

// The identifiers met walking the table with the dataset navigation.
inline QList<int> walkedIds(TFilterTable &table)
{
    QList<int> ids;
    for (table.GotoFirst(); !table.AtEnd(); table.GotoNext())
        ids << int(table.idField()->asInteger());
    return ids;
}

} // namespace LogFixtureData

// One session as ME on a fresh database holding the work-request table, with
// the range hook and the base-set names of the database's catalog installed.
class LogFixture
{
public:
    explicit LogFixture(const TestDatabase &db, Engine::FieldType closedType = Engine::FieldType::SmallInt)
        : m_catalog(db.backend() != Engine::Backend::SQLite, DriverType::PostgreSql),
          m_hooks(logRangeHooks(m_catalog, [] { return QStringLiteral("ME"); }))
    {
        BaseSets::useCatalog(m_catalog);
        m_session.setUserName(QStringLiteral("ME"));
        m_session.addAlias(QStringLiteral("Kest"), db.params());
        m_database = m_session.database(QStringLiteral("Kest"));
        Engine::TableDef def = catalogTableDef(m_catalog, CatalogTable::Log);
        for (Engine::FieldDef &field : def.fields) {
            if (field.name == m_catalog.fields().closed)
                field.type = closedType;
        }
        m_database->createTable(def);
        fill(closedType == Engine::FieldType::Boolean);
    }

    Engine::Database *database() const { return m_database; }
    const TCatalog &catalog() const { return m_catalog; }
    QString logTable() const { return m_catalog.tableName(CatalogTable::Log); }

private:
    void fill(bool booleanClosed)
    {
        const TFieldNames &f = m_catalog.fields();
        Engine::Table table(m_database, logTable());
        table.open();
        m_database->startTransaction();
        for (const LogFixtureData::LogRow &row : LogFixtureData::logRows()) {
            table.insert();
            table.fieldByName(f.id)->setValue(row.id);
            table.fieldByName(f.title)->setValue(QStringLiteral("Request %1").arg(row.id));
            table.fieldByName(f.owner)->setValue(row.owner);
            table.fieldByName(f.coOwner)->setValue(row.coOwner);
            table.fieldByName(f.closedBy)->setValue(row.closedBy);
            QVariant closed = row.closed;
            if (booleanClosed && !closed.isNull())
                closed = closed.toInt() != 0;
            table.fieldByName(f.closed)->setValue(closed);
            table.fieldByName(f.priority)->setValue(row.priority);
            table.post();
        }
        m_database->commit();
    }

    TCatalog m_catalog;
    FilterTableHooks::Scope m_hooks;
    Engine::Session m_session;
    Engine::Database *m_database = nullptr;
};
