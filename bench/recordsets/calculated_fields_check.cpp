#include "calculated_fields_check.h"

#include "case_checks.h"
#include "raw_postgres_source.h"
#include "raw_sqlite_source.h"
#include "recordset_options.h"

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/backends.h"
#include "platform/engine/database.h"
#include "platform/engine/identifiers.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"

#include <QDir>
#include <QFile>

#include <optional>

using Engine::FieldType;

namespace {

// The day the hand-made dates are set around.
const QDate Day(2030, 6, 15);
constexpr int PeerRelation = 0, ParentRelation = 1, ChildRelation = 2;

double dayNumber(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

QVariant dateValue(const std::optional<int> &daysFromDay)
{
    return daysFromDay ? QVariant(dayNumber(Day.addDays(*daysFromDay))) : QVariant();
}

struct HandMadeRequest
{
    int id;
    const char *title;
    const char *status;
    const char *target;
    std::optional<int> targetDate, nextAction; // days from Day
    std::optional<double> estimate;
    int discussNote = 0, flagNote = 0;
    std::optional<int> closedOn = std::nullopt;
};

// Every title but one has "for" in it, the word of "All Open Records".
const HandMadeRequest Requests[] = {
    {1, "Parent for the check", "New", "Release A", std::nullopt, std::nullopt, 1.0, -1, -2},
    {2, "First child for the check", "Open", "Backlog", std::nullopt, -1, 2.0, -1, 0},
    {3, "Second child for the check", "In Progress", "Release C", std::nullopt, 3, 4.0, -4, -1},
    {4, "Closed grandchild for the check", "Closed", "Release A", std::nullopt, std::nullopt, 8.0, 0, 0, -20},
    {5, "Delivered target for the check", "New", "Release B", std::nullopt, std::nullopt, 0.5},
    {6, "Target as a date for the check", "New", "6/12/2030", -3, std::nullopt, 3.0},
    {7, "Next action for the check", "New", "Release D", std::nullopt, -3, std::nullopt, 0, -1},
    {8, "Due today for the check", "New", "Backlog", std::nullopt, 0, 1.0},
    {9, "On hold for the check", "On Hold", "Backlog", std::nullopt, -5, 1.0},
    {10, "Loop for the check", "New", "Backlog", std::nullopt, std::nullopt, 1.0},
    {11, "Loop back for the check", "New", "Backlog", std::nullopt, std::nullopt, 1.0},
    {12, "No dates for the check", "New", "Backlog", std::nullopt, std::nullopt, std::nullopt},
    {13, "Without the word", "New", "Backlog", std::nullopt, -2, 1.0},
    {14, "Target to come for the check", "New", "Release C", std::nullopt, std::nullopt, 2.0},
    {15, "Named target with a date for the check", "New", "Release B", 50, std::nullopt, 2.0},
    {16, "Release number for the check", "New", "4.1", 40, std::nullopt, 1.0},
    {17, "Year first for the check", "New", " 2030-06-10 ", -5, std::nullopt, 1.0},
};

const struct
{
    const char *name;
    std::optional<int> delivery; // days from Day
} Targets[] = {{"Release A", -60}, {"Release B", -10}, {"Release C", 20},
               {"Release D", 120}, {"4.1", -5},        {"Backlog", std::nullopt}};

// Relations stored from both sides, as the detail window stores them; a child
// relation to 99, which does not exist and whose own child must not count;
// and a loop between 10 and 11, which only a damaged database holds.
const int Relations[][3] = {
    {1, ChildRelation, 2},  {2, ParentRelation, 1},  {1, ChildRelation, 3},   {3, ParentRelation, 1},
    {2, ChildRelation, 4},  {4, ParentRelation, 2},  {5, PeerRelation, 6},    {6, PeerRelation, 5},
    {5, ChildRelation, 99}, {99, ChildRelation, 12}, {10, ChildRelation, 11}, {11, ChildRelation, 10},
};

const struct
{
    int id, commentId;
    const char *recipients;
} Notes[] = {
    {1, -1, nullptr}, // discussion note of 1
    {1, -2, "JSMITH\r\nrpatel"}, // flag note of 1: the user on its second line
    {2, -1, nullptr}, // discussion note of 2
    {3, -1, "RPATELX\r\nJ"}, // flag note of 3: nearly the user
    {7, -1, "RPatel"}, // flag note of 7: the user alone
    {8, -1, "RPATEL"}, // a note of 8, which names no flag note
};

const QString HandMade = QStringLiteral("the hand-made answer");
const QString RawQuery = QStringLiteral("the raw query");

// The user the flag marks are asked for, in another case than the notes'.
const QString User = QStringLiteral("rPatel");

void insert(Engine::Database &database, const QString &table, const QStringList &fields, const QVariantList &values,
            const QList<FieldType> &types = {})
{
    QStringList names;
    for (int i = 0; i < fields.size(); ++i)
        names.append(QStringLiteral(":p%1").arg(i));
    Engine::Query query(
        &database, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, fields.join(u','), names.join(u',')));
    for (int i = 0; i < values.size(); ++i)
        query.setParam(i, values.at(i), types.value(i, FieldType::Unknown));
    query.execSql();
}

void writeHandMadeRequests(Engine::Database &database, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    for (CatalogTable table : {CatalogTable::Log, CatalogTable::LogRel, CatalogTable::LogCmt, CatalogTable::Target})
        database.createTable(catalogTableDef(catalog, table));
    database.startTransaction();
    for (const auto &target : Targets)
        insert(database, catalog.tableName(CatalogTable::Target), {f.target, f.deliveryDate},
               {QString::fromUtf8(target.name), dateValue(target.delivery)}, {FieldType::String, FieldType::Date});
    for (const HandMadeRequest &r : Requests) {
        insert(database, catalog.tableName(CatalogTable::Log),
               {f.id, f.title, f.status, f.target, f.targetDate, f.nxtAction, f.estEffort, f.discussCmt, f.flagCmt,
                f.closeDate, f.closed},
               {r.id, QString::fromUtf8(r.title), QString::fromUtf8(r.status), QString::fromUtf8(r.target),
                dateValue(r.targetDate), dateValue(r.nextAction), r.estimate ? QVariant(*r.estimate) : QVariant(),
                r.discussNote, r.flagNote, dateValue(r.closedOn), r.closedOn ? 1 : 0},
               {FieldType::Integer, FieldType::String, FieldType::String, FieldType::String, FieldType::Date,
                FieldType::Date, FieldType::Float, FieldType::SmallInt, FieldType::SmallInt, FieldType::DateTime,
                FieldType::SmallInt});
    }
    for (const auto &relation : Relations)
        insert(database, catalog.tableName(CatalogTable::LogRel), {f.id, f.relation, f.otherId},
               {relation[0], relation[1], relation[2]});
    for (const auto &note : Notes)
        insert(database, catalog.tableName(CatalogTable::LogCmt), {f.id, f.commentId, f.recipients},
               {note.id, note.commentId, note.recipients ? QVariant(QString::fromUtf8(note.recipients)) : QVariant()},
               {FieldType::Integer, FieldType::Integer, FieldType::Memo});
    database.commit();
}

void checkAnswers(RawRecordSource &raw)
{
    // Due dates: 1, 5, 15 and 16 by their delivered targets (a named target
    // wins over the request's own date, and "4.1" names one), 17 and 6 by
    // their date targets, 7 by its next action before its target, 2 by its next
    // action, 8 due on the day. Not 3 (its next action is still to come), 14
    // (its target too), 9 (on hold), 13 (without the word) nor 4 (closed).
    CaseChecks::checkSameIds(QStringLiteral("overdue (self-check)"), {1, 5, 15, 16, 17, 6, 7, 2, 8},
                             raw.overdueIds(Day), HandMade, RawQuery);
    CaseChecks::checkSameIds(QStringLiteral("overdue the day before (self-check)"), {1, 5, 15, 16, 17, 6, 7, 2},
                             raw.overdueIds(Day.addDays(-1)), HandMade, RawQuery);
    CaseChecks::checkSameIds(QStringLiteral("overdue long before (self-check)"), {}, raw.overdueIds(Day.addDays(-61)),
                             HandMade, RawQuery);

    const QList<TreePageRow> expected{
        {1, 3, 15.0, 1, 1}, {2, 1, 10.0, 1, 0}, {3, 0, 4.0, 0, 0},  {5, 0, 0.5, 0, 0},  {6, 0, 3.0, 0, 0},
        {7, 0, 0.0, 0, 1},  {8, 0, 1.0, 0, 0},  {10, 1, 2.0, 0, 0}, {11, 1, 2.0, 0, 0}, {12, 0, 0.0, 0, 0},
        {14, 0, 2.0, 0, 0}, {15, 0, 2.0, 0, 0}, {16, 0, 1.0, 0, 0}, {17, 0, 1.0, 0, 0},
    };
    CaseChecks::checkSameTreePage(QStringLiteral("tree page (self-check)"), expected, raw.treePage(40, User), HandMade,
                                  RawQuery);
    CaseChecks::checkSameTreePage(QStringLiteral("tree page of three (self-check)"), expected.mid(0, 3),
                                  raw.treePage(3, User), HandMade, RawQuery);
}

void dropSchema(const Engine::ConnectionParams &params)
{
    Engine::ConnectionParams admin = params;
    admin.schema.clear();
    Engine::openConnection(admin)->execute(
        QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(Engine::checkedIdentifier(params.schema)));
}

} // namespace

namespace CalculatedFieldsCheck {

void run(const RecordSetOptions &options, Engine::Backend backend, const TCatalog &catalog)
{
    Engine::ConnectionParams params;
    if (backend == Engine::Backend::SQLite) {
        params.backend = backend;
        params.databaseFile = QDir(options.workFolder).filePath(QStringLiteral("calculated-fields-check.db"));
        params.createIfMissing = true;
        QFile::remove(params.databaseFile);
    } else {
        params = options.postgresDatabase();
        params.schema += QStringLiteral("_check");
        dropSchema(params);
    }
    const auto removeScratch = [&] {
        if (backend == Engine::Backend::SQLite)
            QFile::remove(params.databaseFile);
        else
            dropSchema(params);
    };
    try {
        {
            Engine::Session session;
            session.addAlias(QStringLiteral("Check"), params);
            writeHandMadeRequests(*session.database(QStringLiteral("Check")), catalog);
        }
        if (backend == Engine::Backend::SQLite) {
            RawSqliteSource raw(params.databaseFile, catalog);
            checkAnswers(raw);
        } else {
            RawPostgresSource raw(params, catalog);
            checkAnswers(raw);
        }
    } catch (...) {
        try {
            removeScratch();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    removeScratch();
}

} // namespace CalculatedFieldsCheck
