#pragma once

#include "database/sql_dialect.h"
#include "platform/engine/database.h"
#include "platform/engine/day_text.h"
#include "platform/engine/field_def.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_table.h"
#include "support/test_databases.h"

#include <QtTest>

#include <memory>

// A table with a field of every kind a condition treats differently, and a
// few records with NULLs, empty texts, mixed case and day boundaries.
namespace FilterFixtureData {

inline Engine::TableDef recordTable()
{
    using Engine::FieldType;
    Engine::TableDef def;
    def.name = QStringLiteral("FltRec");
    def.fields = {
        {QStringLiteral("Id_"), FieldType::Integer, 0, true},
        {QStringLiteral("Name_"), FieldType::String, 200, false},
        {QStringLiteral("Note_"), FieldType::Memo, 0, false},
        {QStringLiteral("Num_"), FieldType::Integer, 0, false},
        {QStringLiteral("Flag_"), FieldType::SmallInt, 0, false},
        {QStringLiteral("Amount_"), FieldType::Float, 0, false},
        {QStringLiteral("Price_"), FieldType::Currency, 0, false},
        {QStringLiteral("Day_"), FieldType::Date, 0, false},
        {QStringLiteral("Stamp_"), FieldType::DateTime, 0, false},
        {QStringLiteral("Done_"), FieldType::Boolean, 0, false},
        {QStringLiteral("Qty_"), FieldType::Word, 0, false},
        {QStringLiteral("Data_"), FieldType::Blob, 0, false},
    };
    def.indexes = {{QString(), {QStringLiteral("Id_")}, true, true, false, false}};
    return def;
}

// The field names after Id_, in the order FilterRow carries them (Data_ stays NULL).
inline QStringList valueFields()
{
    return {"Name_", "Note_", "Num_", "Flag_", "Amount_", "Price_", "Day_", "Stamp_", "Done_", "Qty_"};
}

// A day number for a calendar date and time.
inline double day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0, int second = 0)
{
    return double(Engine::DayText::daysFromCivil(year, month, dayOfMonth))
        + (hour * 3600 + minute * 60 + second) / 86400.0;
}

struct FilterRow
{
    int id;
    QVariantList values; // valueFields() order; a null QVariant is NULL
};

} // namespace FilterFixtureData

// One session on a fresh test database holding the record table.
class FilterFixture
{
public:
    explicit FilterFixture(const TestDatabase &db)
    {
        m_session.setUserName(QStringLiteral("TESTER"));
        m_session.addAlias(QStringLiteral("Kest"), db.params());
        m_database = m_session.database(QStringLiteral("Kest"));
        m_database->createTable(FilterFixtureData::recordTable());
    }

    Engine::Database *database() const { return m_database; }

    void fill(const QList<FilterFixtureData::FilterRow> &rows)
    {
        Engine::Table table(m_database, QStringLiteral("FltRec"));
        table.open();
        const QStringList fields = FilterFixtureData::valueFields();
        m_database->startTransaction();
        for (const FilterFixtureData::FilterRow &row : rows) {
            table.insert();
            table.fieldByName(QStringLiteral("Id_"))->setValue(row.id);
            for (int i = 0; i < fields.size() && i < row.values.size(); ++i)
                table.fieldByName(fields.at(i))->setValue(row.values.at(i));
            table.post();
        }
        m_database->commit();
    }

    // The record table, opened once and kept.
    Engine::Table &table()
    {
        if (!m_table) {
            m_table = std::make_unique<Engine::Table>(m_database, QStringLiteral("FltRec"));
            m_table->open();
        }
        return *m_table;
    }

    // The ids of the records the definition matches in memory.
    QList<int> matchingIds(TFilterList &list)
    {
        Engine::Table &records = table();
        list.Bind(&records);
        QList<int> ids;
        for (records.first(); !records.eof(); records.next()) {
            if (list.Matches())
                ids << int(records.fieldByName(QStringLiteral("Id_"))->asInteger());
        }
        return ids;
    }

    // The ids of the records a WHERE text selects on the server.
    QList<int> selectedIds(const QString &where)
    {
        Engine::Query query(m_database, QStringLiteral("SELECT Id_ FROM FltRec")
                                            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                                            + QStringLiteral(" ORDER BY Id_"));
        query.open();
        QList<int> ids;
        for (query.first(); !query.eof(); query.next())
            ids << int(query.field(0)->asInteger());
        return ids;
    }

    // The ids of the record set a filtered table with the definition holds
    // (its scan: the server's WHERE text, or the embedded pre-selection, then
    // the in-memory test), in identifier order.
    QList<int> filterTableIds(const TFilterList &list)
    {
        TFilterTable records(m_database, QStringLiteral("FltRec"));
        records.filter().Assign(list);
        records.setSortOrFilter(true);
        records.open();
        QList<int> ids;
        for (int i = 0; i < records.keyList().size(); ++i)
            ids << records.keyList().identifier(i).toInt();
        return ids;
    }

    // The ids the definition's SQL text selects for PostgreSQL.
    QList<int> serverIds(TFilterList &list)
    {
        list.Bind(&table());
        return selectedIds(list.BuildWhere(Engine::postgresDialect()));
    }

private:
    Engine::Session m_session;
    Engine::Database *m_database = nullptr;
    std::unique_ptr<Engine::Table> m_table;
};

// Conditions written compactly in tests: Cond("Name_", "abc").whole().level(2).
class Cond
{
public:
    Cond(const QString &field, const QStringList &values)
    {
        m_item.fieldName = field;
        m_item.values = values;
        m_item.type = values.size() > 1 ? TFilteritem::ValueList : TFilteritem::SingleValue;
    }
    Cond(const QString &field, const char *value) : Cond(field, QStringList{QString::fromUtf8(value)}) {}
    static Cond range(const QString &field, const QString &start, const QString &end)
    {
        Cond c(field, QStringList{start, end});
        c.m_item.type = TFilteritem::Range;
        return c;
    }
    Cond &matchCase() { m_item.matchCase = true; return *this; }
    Cond &whole() { m_item.matchWhole = true; return *this; }
    Cond &negated() { m_item.matchNot = true; return *this; }
    Cond &excludeStart() { m_item.excludeStart = true; return *this; }
    Cond &excludeEnd() { m_item.excludeEnd = true; return *this; }
    Cond &level(int level) { m_item.level = level; return *this; }
    operator TFilteritem() const { return m_item; }

private:
    TFilteritem m_item;
};

using Definition = QList<TFilteritem>;
Q_DECLARE_METATYPE(TFilteritem)
Q_DECLARE_METATYPE(Definition)

// A list holding copies of the conditions.
inline TFilterList definitionList(const Definition &conditions)
{
    TFilterList list;
    for (const TFilteritem &condition : conditions)
        list.add(condition);
    return list;
}
