#pragma once

#include "platform/engine/database.h"
#include "platform/engine/field_def.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

// A small table of people for the dataset tests: a numeric key, a name in a
// case-insensitive index that has NULLs, a date, a number and a note.
inline Engine::TableDef peopleTable()
{
    using Engine::FieldType;
    Engine::TableDef def;
    def.name = QStringLiteral("Person");
    def.fields = {
        {QStringLiteral("Id_"), FieldType::Integer, 0, true},
        {QStringLiteral("Name_"), FieldType::String, 40, false},
        {QStringLiteral("Born_"), FieldType::DateTime, 0, false},
        {QStringLiteral("Score_"), FieldType::Float, 0, false},
        {QStringLiteral("Note_"), FieldType::Memo, 0, false},
        {QStringLiteral("Team_"), FieldType::SmallInt, 0, false},
    };
    def.indexes = {
        {QString(), {QStringLiteral("Id_")}, true, true, false, false},
        {QStringLiteral("NAME_IDX"), {QStringLiteral("Name_")}, false, false, true, false},
        {QStringLiteral("TEAM_IDX"), {QStringLiteral("Team_"), QStringLiteral("Name_")}, false, false, false, false},
    };
    return def;
}

// One engine session with one database on a fresh test database.
struct EngineFixture
{
    explicit EngineFixture(const TestDatabase &db, const QString &netDir = QString())
    {
        session.setUserName(QStringLiteral("TESTER"));
        if (!netDir.isEmpty())
            session.setNetFileDir(netDir);
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
    }

    // Rows (id, name, team) with Born_ = id days after 2000-01-01 and Score_ = id / 2.
    void fill(const QList<std::tuple<int, QString, int>> &rows)
    {
        Engine::Table table(database, QStringLiteral("Person"));
        table.open();
        database->startTransaction();
        for (const auto &[id, name, team] : rows) {
            table.insert();
            table.fieldByName("Id_")->setValue(id);
            table.fieldByName("Name_")->setValue(name.isNull() ? QVariant() : QVariant(name));
            table.fieldByName("Born_")->setValue(36526.0 + id);
            table.fieldByName("Score_")->setValue(id / 2.0);
            table.fieldByName("Team_")->setValue(team);
            table.post();
        }
        database->commit();
    }

    Engine::Session session;
    Engine::Database *database = nullptr;
};

// Collects a field of every record from first to last.
inline QStringList walk(Engine::Dataset &dataset, const char *field)
{
    QStringList values;
    for (dataset.first(); !dataset.eof(); dataset.next())
        values.append(dataset.fieldByName(QString::fromLatin1(field))->asString());
    return values;
}

inline QStringList walkBackwards(Engine::Dataset &dataset, const char *field)
{
    QStringList values;
    for (dataset.last(); !dataset.bof(); dataset.prior())
        values.prepend(dataset.fieldByName(QString::fromLatin1(field))->asString());
    return values;
}
