#pragma once

#include "platform/engine/data_source.h"
#include "platform/engine/database.h"
#include "platform/engine/day_text.h"
#include "platform/engine/field_def.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

// A work-request-like table for the entry controls: a title, a lookup field
// whose stored value is not in its lookup table, a date-time of 2026 with
// milliseconds, a number the controls show rounded, a memo with Windows line
// breaks, an empty yes/no flag and a date; and the lookup table beside it.
namespace EntryFixtureData {

inline Engine::TableDef requestTable()
{
    using Engine::FieldType;
    Engine::TableDef def;
    def.name = QStringLiteral("Request");
    def.fields = {
        {QStringLiteral("Id_"), FieldType::Integer, 0, true},
        {QStringLiteral("Title_"), FieldType::String, 40, false},
        {QStringLiteral("Priority_"), FieldType::String, 40, false},
        {QStringLiteral("Due_"), FieldType::DateTime, 0, false},
        {QStringLiteral("Effort_"), FieldType::Float, 0, false},
        {QStringLiteral("Notes_"), FieldType::Memo, 0, false},
        {QStringLiteral("Urgent_"), FieldType::SmallInt, 0, false},
        {QStringLiteral("Target_"), FieldType::Date, 0, false},
    };
    def.indexes = {{QString(), {QStringLiteral("Id_")}, true, true, false, false}};
    return def;
}

inline Engine::TableDef priorityTable()
{
    using Engine::FieldType;
    Engine::TableDef def;
    def.name = QStringLiteral("Priority");
    def.fields = {
        {QStringLiteral("Priority_"), FieldType::String, 40, true},
        {QStringLiteral("Inactive_"), FieldType::SmallInt, 0, false},
    };
    def.indexes = {{QString(), {QStringLiteral("Priority_")}, true, true, false, false}};
    return def;
}

inline double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return Engine::DayText::join(Engine::DayText::daysFromCivil(year, month, day),
                                 ((hour * 60 + minute) * 60 + second) * 1000 + msec);
}

// Equal to the millisecond, as day numbers are stored.
inline bool sameMoment(const QVariant &a, double b)
{
    qint64 daysA = 0, msecsA = 0, daysB = 0, msecsB = 0;
    Engine::DayText::split(a.toDouble(), daysA, msecsA);
    Engine::DayText::split(b, daysB, msecsB);
    return daysA == daysB && msecsA == msecsB;
}

inline const double Due = dayNumber(2026, 3, 5, 14, 30, 15, 250);
inline const double Effort = 0.1 + 0.2; // shown as 0.3
inline const QString Notes = QStringLiteral("line one\r\nline two");

} // namespace EntryFixtureData

// One session on a fresh test database with the two tables filled and the
// request table open on its only record behind a data source.
class EntryFixture
{
public:
    explicit EntryFixture(const TestDatabase &db)
    {
        using namespace EntryFixtureData;
        session.setUserName(QStringLiteral("TESTER"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        database->createTable(requestTable());
        database->createTable(priorityTable());

        Engine::Table priorities(database, QStringLiteral("Priority"));
        priorities.open();
        for (const auto &[name, inactive] : {std::pair{"Low", 0}, {"Medium", 0}, {"High", 0}, {"Urgent", 1}}) {
            priorities.insert();
            priorities.fieldByName(QStringLiteral("Priority_"))->setValue(QString::fromLatin1(name));
            priorities.fieldByName(QStringLiteral("Inactive_"))->setValue(inactive);
            priorities.post();
        }

        table.setDatabase(database);
        table.open();
        table.insert();
        table.fieldByName(QStringLiteral("Id_"))->setValue(1);
        table.fieldByName(QStringLiteral("Title_"))->setValue(QStringLiteral("First request"));
        table.fieldByName(QStringLiteral("Priority_"))->setValue(QStringLiteral("Someday"));
        table.fieldByName(QStringLiteral("Due_"))->setValue(Due);
        table.fieldByName(QStringLiteral("Effort_"))->setValue(Effort);
        table.fieldByName(QStringLiteral("Notes_"))->setValue(Notes);
        table.fieldByName(QStringLiteral("Target_"))->setValue(dayNumber(2026, 3, 5));
        table.post();
        table.first();
        source.setDataset(&table);
    }

    // A field of the record as the database holds it now.
    QVariant stored(const QString &field) const
    {
        Engine::Table reader(database, QStringLiteral("Request"));
        reader.open();
        reader.first();
        return reader.fieldByName(field)->value();
    }

    // The lookup values: the active ones, or all of them.
    QStringList priorities(bool activeOnly) const
    {
        Engine::Table reader(database, QStringLiteral("Priority"));
        reader.open();
        QStringList values;
        for (reader.first(); !reader.eof(); reader.next()) {
            if (!activeOnly || reader.fieldByName(QStringLiteral("Inactive_"))->asInteger() == 0)
                values.append(reader.fieldByName(QStringLiteral("Priority_"))->asString());
        }
        return values;
    }

    Engine::Session session;
    Engine::Database *database = nullptr;
    Engine::Table table{nullptr, QStringLiteral("Request")};
    Engine::DataSource source;
};
