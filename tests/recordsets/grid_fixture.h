#pragma once

#include "platform/engine/database.h"
#include "platform/engine/field_def.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/filter_table.h"
#include "support/test_databases.h"

#include <QtTest>

#include <memory>

// A work-request-like table for the grid: a numeric key, a title, a rank that
// orders the records backwards, an effort figure, and the four mark fields.
namespace GridFixtureData {

inline Engine::TableDef gridLogTable()
{
    using Engine::FieldType;
    Engine::TableDef def;
    def.name = QStringLiteral("GridLog");
    def.fields = {
        {QStringLiteral("Id_"), FieldType::Integer, 0, true},
        {QStringLiteral("Title_"), FieldType::String, 40, false},
        {QStringLiteral("Rank_"), FieldType::Integer, 0, false},
        {QStringLiteral("Effort_"), FieldType::Float, 0, false},
        {QStringLiteral("Overdue_"), FieldType::SmallInt, 0, false},
        {QStringLiteral("Discuss_"), FieldType::SmallInt, 0, false},
        {QStringLiteral("Flag_"), FieldType::SmallInt, 0, false},
        {QStringLiteral("Inactive_"), FieldType::SmallInt, 0, false},
    };
    def.indexes = {{QString(), {QStringLiteral("Id_")}, true, true, false, false}};
    return def;
}

struct GridRow
{
    int id;
    QString title;
    QVariant effort;
    int overdue = 0, discuss = 0, flag = 0, inactive = 0;
};

} // namespace GridFixtureData

// One session on a fresh test database holding the table, and a second
// session standing for another user.
class GridFixture
{
public:
    explicit GridFixture(const TestDatabase &db)
    {
        m_session.setUserName(QStringLiteral("TESTER"));
        m_session.addAlias(QStringLiteral("Kest"), db.params());
        m_database = m_session.database(QStringLiteral("Kest"));
        m_database->createTable(GridFixtureData::gridLogTable());
        m_other.setUserName(QStringLiteral("OTHER"));
        m_other.addAlias(QStringLiteral("Kest"), db.params());
    }

    Engine::Database *database() const { return m_database; }

    // Records 1..count in one statement: title "R<id>", rank counting down,
    // effort 0, 0.5, 1, 1.5 in turn.
    void fillSeries(int count)
    {
        m_database->connection().execute(
            QStringLiteral("INSERT INTO GridLog (Id_, Title_, Rank_, Effort_, Overdue_, Discuss_, Flag_, Inactive_) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "SELECT i, 'R' || i, 100000 - i, (i % 4) * 0.5, 0, 0, 0, 0 FROM n")
                .arg(count));
    }

    void fill(const QList<GridFixtureData::GridRow> &rows)
    {
        Engine::Table table(m_database, QStringLiteral("GridLog"));
        table.open();
        m_database->startTransaction();
        for (const GridFixtureData::GridRow &row : rows) {
            table.insert();
            table.fieldByName(QStringLiteral("Id_"))->setValue(row.id);
            table.fieldByName(QStringLiteral("Title_"))->setValue(row.title);
            table.fieldByName(QStringLiteral("Rank_"))->setValue(100000 - row.id);
            table.fieldByName(QStringLiteral("Effort_"))->setValue(row.effort);
            table.fieldByName(QStringLiteral("Overdue_"))->setValue(row.overdue);
            table.fieldByName(QStringLiteral("Discuss_"))->setValue(row.discuss);
            table.fieldByName(QStringLiteral("Flag_"))->setValue(row.flag);
            table.fieldByName(QStringLiteral("Inactive_"))->setValue(row.inactive);
            table.post();
        }
        m_database->commit();
    }

    // The record set: sorted by the fields (key-list mode), or in the table's own order.
    std::unique_ptr<TFilterTable> open(const QStringList &sorts = {})
    {
        auto table = std::make_unique<TFilterTable>(m_database, QStringLiteral("GridLog"));
        table->Sorts = sorts;
        table->setSortOrFilter(!sorts.isEmpty());
        table->open();
        return table;
    }

    // Another user's statement, on a connection of its own.
    void runAsOther(const QString &sql) { m_other.database(QStringLiteral("Kest"))->connection().execute(sql); }

private:
    Engine::Session m_session;
    Engine::Database *m_database = nullptr;
    Engine::Session m_other;
};
