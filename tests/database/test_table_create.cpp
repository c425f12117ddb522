// The table creator: the exact CREATE TABLE and index texts for MS SQL Server
// and Oracle, column types, defaults and null rules per server, index names,
// the catalog key standing in for a primary index, refusal of unsafe names
// before anything runs; and, live, every catalog table created on PostgreSQL
// matching the catalog with indexes the engine's paging uses, a rebuild that
// keeps the server's indexes, and the program's own tables on both backends.

#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/program_tables.h"
#include "database/schema_check.h"
#include "database/sql_dialect.h"
#include "database/table_create.h"
#include "platform/engine/database.h"
#include "platform/engine/keyset_sql.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "support/test_databases.h"

#include <QtTest>

using Engine::FieldDef;
using Engine::FieldType;
using Engine::IndexDef;
using Engine::TableDef;

// Registering these types lets QTest::addColumn and QFETCH carry them in data rows; a row column
// of an unregistered type does not compile.
Q_DECLARE_METATYPE(DriverType)
Q_DECLARE_METATYPE(CatalogTable)
Q_DECLARE_METATYPE(Engine::FieldDef)
Q_DECLARE_METATYPE(Engine::TableDef)

namespace {

// Gives the short label used in data-row names such as "oracle: float". The switch has no default,
// so "?" is returned only for a value outside the three enumerators.
const char *driverLabel(DriverType type)
{
    switch (type) {
    case DriverType::MsSql: return "mssql";
    case DriverType::Oracle: return "oracle";
    case DriverType::PostgreSql: return "postgresql";
    }
    return "?";
}

// Joins with single line breaks and no trailing one, so an expected statement ends right at its
// closing ")".
QString lines(const QStringList &parts)
{
    return parts.join(u'\n');
}

// The catalog a server of this kind runs with (Oracle's names upper-cased).
TCatalog serverCatalog(DriverType type)
{
    return TCatalog(true, type);
}

// Builds an IndexDef for the test rows; without the flags it is neither unique nor primary, and
// every other member keeps IndexDef's own default.
IndexDef index(const QString &name, const QStringList &fields, bool unique = false, bool primary = false)
{
    IndexDef def;
    def.name = name;
    def.fields = fields;
    def.unique = unique;
    def.primary = primary;
    return def;
}

// A small contact table: the catalog's key for Contact is Contact_; Company_.
TableDef smallContact(const QList<IndexDef> &indexes)
{
    // Inactive_ is given size 0 on purpose: a small integer gets no length in its column text, and
    // the expected texts below always show it as "smallint DEFAULT 0 NOT NULL".
    TableDef def;
    def.name = QStringLiteral("Contact");
    def.fields = {{"Contact_", FieldType::String, 40}, {"Company_", FieldType::String, 40}, {"Inactive_", FieldType::SmallInt, 0}};
    def.indexes = indexes;
    return def;
}

// Keeps only the schema problems that belong to the named tables, in their original order. A
// problem counts when it starts with the table name followed directly by ':' or '.'. For example,
// "Contact.Notes_ ..." is kept for "Contact", but a problem for "Contacts" is not.
QStringList problemsOf(const QStringList &problems, const QStringList &tables)
{
    QStringList kept;
    for (const QString &problem : problems) {
        for (const QString &table : tables) {
            if (problem.startsWith(table + u':') || problem.startsWith(table + u'.'))
                kept.append(problem);
        }
    }
    return kept;
}

// Every trace line while it lives.
class TraceRecorder : public TTraceWindowSink
{
public:
    // The constructor points the global trace window at this recorder. The destructor sets it back
    // to nullptr rather than to any window registered before, so it leaves no dangling pointer
    // once the recorder is gone.
    TraceRecorder() { TraceLog::setWindow(this); }
    ~TraceRecorder() override { TraceLog::setWindow(nullptr); }
    void AppendTraceLine(const QString &line) override { lines.append(line); }
    // Always answers false, so the trace log keeps delivering lines until the destructor
    // unregisters the recorder.
    bool IsBeingDestroyed() const override { return false; }
    // Lines as caption + tab + text, without the time stamp.
    QStringList captionsAndTexts() const
    {
        // section(u'\t', 1) keeps everything from the second tab-separated part to the end. So
        // "12:00\tCreate index Contact\tCREATE ..." becomes "Create index Contact\tCREATE ...". A
        // line without a tab yields an empty string.
        QStringList result;
        for (const QString &line : lines)
            result.append(line.section(u'\t', 1));
        return result;
    }

    // Raw lines in arrival order, time stamp included.
    QStringList lines;
};

} // namespace

// The slots before everyCatalogTableOnPostgres only compare generated texts and need no database.
// Those from there on open a test database through KEST_TEST_DATABASE.
class TestTableCreate : public QObject
{
    Q_OBJECT

private slots:
    void contactStatements_data();
    void contactStatements();
    void columnTexts_data();
    void columnTexts();
    void indexStatements_data();
    void indexStatements();
    void primaryKey_data();
    void primaryKey();
    void unsafeDefinitionsAreRefused_data();
    void unsafeDefinitionsAreRefused();

    void everyCatalogTableOnPostgres();
    void refusedDefinitionKeepsTheTable();
    void rebuildKeepsTheServersIndexes();
    void programTablesAreCreatedWhenMissing_data();
    void programTablesAreCreatedWhenMissing();
    void failedRevTableLeavesTheTransactionUsable();
};

// ------------------------------------------------------------------ texts

void TestTableCreate::contactStatements_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<QString>("createTable");
    QTest::addColumn<QStringList>("indexes");

    // On MS SQL Server every column states NULL or NOT NULL, and only the key columns get NOT
    // NULL. Notes_ gets no default. The constraint keeps two spaces before CLUSTERED, and ALL_IDX_
    // is the only index left once the key is skipped.
    QTest::newRow("mssql") << DriverType::MsSql
                           << lines({"CREATE TABLE Contact",
                                     "(",
                                     "     Contact_ varchar(40) DEFAULT '' NOT NULL,",
                                     "     Company_ varchar(40) DEFAULT '' NOT NULL,",
                                     "     First_Name_ varchar(40) DEFAULT '' NULL,",
                                     "     Last_Name_ varchar(40) DEFAULT '' NULL,",
                                     "     MI_ varchar(1) DEFAULT '' NULL,",
                                     "     Title_ varchar(40) DEFAULT '' NULL,",
                                     "     Job_Title_ varchar(40) DEFAULT '' NULL,",
                                     "     Email_ varchar(40) DEFAULT '' NULL,",
                                     "     Business_Phone_ varchar(40) DEFAULT '' NULL,",
                                     "     Home_Phone_ varchar(40) DEFAULT '' NULL,",
                                     "     Mobile_ varchar(40) DEFAULT '' NULL,",
                                     "     Pager_ varchar(40) DEFAULT '' NULL,",
                                     "     Fax_ varchar(40) DEFAULT '' NULL,",
                                     "     Other_Phone_ varchar(40) DEFAULT '' NULL,",
                                     "     Office_ varchar(40) DEFAULT '' NULL,",
                                     "     Notes_ text NULL,",
                                     "     Inactive_ smallint DEFAULT 0 NOT NULL",
                                     ",",
                                     "CONSTRAINT IDX_0_CONTACT PRIMARY KEY  CLUSTERED(Contact_, Company_)",
                                     ")"})
                           << QStringList{"CREATE UNIQUE INDEX ALL_IDX_\n ON Contact (Inactive_, Contact_, Company_)"};
    // On Oracle the table name is upper-cased, a nullable column carries no NULL keyword, a memo
    // becomes clob, and the index name gets the table in front, giving CONTACT_ALL_IDX_.
    QTest::newRow("oracle") << DriverType::Oracle
                            << lines({"CREATE TABLE CONTACT",
                                      "(",
                                      "     Contact_ varchar(40) DEFAULT '' NOT NULL,",
                                      "     Company_ varchar(40) DEFAULT '' NOT NULL,",
                                      "     First_Name_ varchar(40) DEFAULT '',",
                                      "     Last_Name_ varchar(40) DEFAULT '',",
                                      "     MI_ varchar(1) DEFAULT '',",
                                      "     Title_ varchar(40) DEFAULT '',",
                                      "     Job_Title_ varchar(40) DEFAULT '',",
                                      "     Email_ varchar(40) DEFAULT '',",
                                      "     Business_Phone_ varchar(40) DEFAULT '',",
                                      "     Home_Phone_ varchar(40) DEFAULT '',",
                                      "     Mobile_ varchar(40) DEFAULT '',",
                                      "     Pager_ varchar(40) DEFAULT '',",
                                      "     Fax_ varchar(40) DEFAULT '',",
                                      "     Other_Phone_ varchar(40) DEFAULT '',",
                                      "     Office_ varchar(40) DEFAULT '',",
                                      "     Notes_ clob,",
                                      "     Inactive_ smallint DEFAULT 0 NOT NULL",
                                      ",",
                                      "CONSTRAINT IDX_0_CONTACT PRIMARY KEY (Contact_, Company_)",
                                      ")"})
                            << QStringList{"CREATE UNIQUE INDEX CONTACT_ALL_IDX_\n ON CONTACT (Inactive_, Contact_, Company_)"};
}

// Contact as the program creates it on a server: primary key inside CREATE
// TABLE, then the indexes without it; with it, the key comes first as ALTER TABLE.
void TestTableCreate::contactStatements()
{
    QFETCH(DriverType, driver);
    QFETCH(QString, createTable);
    QFETCH(QStringList, indexes);
    // The server catalog gives CatalogTable::Contact its server spelling, "Contact" or "CONTACT",
    // which the expected texts depend on.
    const TCatalog catalog = serverCatalog(driver);
    const TableDef contact = catalogTableDef(catalog, CatalogTable::Contact);
    TTableCreate creator(catalog, SqlDialect::forDriver(driver).sql());
    TTableCreate::TCreateOptions options;
    // Naming the catalog table lets the creator turn the catalog's key for Contact into the
    // primary-key constraint.
    options.catalogTableName = contact.name;

    // describeTable must run first, because indexStatements reads what it recorded for the table
    // named here.
    QCOMPARE(creator.describeTable(contact, contact.name, options), createTable);
    // true leaves out the primary key, which is already inside CREATE TABLE, so only the secondary
    // index remains.
    QCOMPARE(creator.indexStatements(contact.name, true), indexes);

    // Traced through the format: for MS SQL Server "PRIMARY KEY %2(" becomes "PRIMARY KEY
    // CLUSTERED(" with two spaces. For Oracle it becomes "PRIMARY KEY (".
    const QString clustered = driver == DriverType::MsSql ? QStringLiteral(" CLUSTERED") : QString();
    const QStringList withKey = creator.indexStatements(contact.name, false);
    // With the key included, the ALTER TABLE comes first and the secondary index last. The index
    // text is the same as when the key is skipped, so skipping only drops the ALTER.
    QCOMPARE(withKey.size(), 2);
    QCOMPARE(withKey.first(), QStringLiteral("ALTER TABLE %1\nADD\nCONSTRAINT IDX_0_CONTACT PRIMARY KEY %2(Contact_, Company_)")
                                  .arg(contact.name, clustered));
    QCOMPARE(withKey.last(), indexes.first());
}

void TestTableCreate::columnTexts_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<FieldDef>("field");
    QTest::addColumn<bool>("inKey");
    QTest::addColumn<QString>("expected");

    // Rows run in order, so every MS SQL Server row follows an Oracle one: no
    // Oracle default may carry over to another server.
    const auto rows = [](const char *caseName, const FieldDef &field, bool inKey, const QString &msSql,
                         const QString &oracle, const QString &postgres) {
        // Indexing by int(type) picks msSql, oracle and postgres only while DriverType's values
        // are 0, 1 and 2 in that order.
        const QString expected[] = {msSql, oracle, postgres};
        for (DriverType type : {DriverType::Oracle, DriverType::MsSql, DriverType::PostgreSql})
            QTest::addRow("%s: %s", driverLabel(type), caseName) << type << field << inKey << expected[int(type)];
    };
    // Without a size the type is bare varchar. Only MS SQL Server appends NULL to a nullable
    // column; the others end with the default.
    rows("string without size", {"Name_", FieldType::String, 0}, false,
         "Name_ varchar DEFAULT '' NULL", "Name_ varchar DEFAULT ''", "Name_ varchar DEFAULT ''");
    rows("string in the key", {"Code_", FieldType::String, 10}, true,
         "Code_ varchar(10) DEFAULT '' NOT NULL", "Code_ varchar(10) DEFAULT '' NOT NULL",
         "Code_ varchar(10) DEFAULT '' NOT NULL");
    // A logical name has its leading underscore moved to the end, so "_Title" becomes the column
    // Title_.
    rows("logical name", {"_Title", FieldType::String, 80}, false,
         "Title_ varchar(80) DEFAULT '' NULL", "Title_ varchar(80) DEFAULT ''", "Title_ varchar(80) DEFAULT ''");
    // Float gets no default on MS SQL Server or PostgreSQL, DEFAULT 0 on Oracle, and double
    // precision on PostgreSQL.
    rows("float", {"Sort_", FieldType::Float, 0}, false,
         "Sort_ float NULL", "Sort_ float DEFAULT 0", "Sort_ double precision");
    rows("bcd", {"Amount_", FieldType::BCD, 0}, false,
         "Amount_ float NULL", "Amount_ float DEFAULT 0", "Amount_ numeric");
    // Currency maps differently on each server: money, float (with no default, unlike Oracle's
    // float row), and numeric(19,4).
    rows("currency", {"Cost_", FieldType::Currency, 0}, false,
         "Cost_ money NULL", "Cost_ float", "Cost_ numeric(19,4)");
    // A small integer is NOT NULL with default 0 on every server even outside the key. This is why
    // the Contact texts show Inactive_ as NOT NULL.
    rows("small integer", {"Flag_", FieldType::SmallInt, 0}, false,
         "Flag_ smallint DEFAULT 0 NOT NULL", "Flag_ smallint DEFAULT 0 NOT NULL", "Flag_ smallint DEFAULT 0 NOT NULL");
    rows("integer", {"Count_", FieldType::Integer, 0}, false,
         "Count_ int NULL", "Count_ integer", "Count_ integer");
    // Putting the same integer field into the primary index is what adds NOT NULL; compare with
    // the row above.
    rows("integer in the key", {"Count_", FieldType::Integer, 0}, true,
         "Count_ int NOT NULL", "Count_ integer NOT NULL", "Count_ integer NOT NULL");
    // A boolean becomes bit, smallint or boolean, and always NOT NULL with a zero/false default.
    rows("boolean", {"Done_", FieldType::Boolean, 0}, false,
         "Done_ bit DEFAULT 0 NOT NULL", "Done_ smallint DEFAULT 0 NOT NULL", "Done_ boolean DEFAULT false NOT NULL");
    // Only PostgreSQL gets an identity clause. Elsewhere an auto-increment column is a plain NOT
    // NULL integer.
    rows("auto-increment", {"Seq_", FieldType::AutoInc, 0}, false,
         "Seq_ int NOT NULL", "Seq_ integer NOT NULL", "Seq_ integer generated by default as identity NOT NULL");
    rows("memo", {"Notes_", FieldType::Memo, 0}, false, "Notes_ text NULL", "Notes_ clob", "Notes_ text");
    rows("blob", {"Object_", FieldType::Blob, 0}, false, "Object_ image NULL", "Object_ blob", "Object_ bytea");
    rows("date", {"Due_", FieldType::Date, 0}, false, "Due_ datetime NULL", "Due_ date", "Due_ date");
    // Oracle uses date for both dates and date-times; MS SQL Server uses datetime for both.
    rows("date-time", {"When_", FieldType::DateTime, 0}, false, "When_ datetime NULL", "When_ date", "When_ timestamp");
}

void TestTableCreate::columnTexts()
{
    QFETCH(DriverType, driver);
    QFETCH(FieldDef, field);
    QFETCH(bool, inKey);
    QFETCH(QString, expected);
    TableDef def;
    def.name = QStringLiteral("Sample");
    // Key_ comes first, so the field under test is always at position 1 of fieldDescriptions() and
    // is the last column of the statement.
    def.fields = {{"Key_", FieldType::Integer, 0}, field};
    // The index is declared primary, so the key comes from it even without a catalog table name.
    // inKey adds the field under test to that key.
    def.indexes = {index("IDX_0_SAMPLE", inKey ? QStringList{"Key_", field.name} : QStringList{"Key_"}, true, true)};
    TTableCreate creator(serverCatalog(driver), SqlDialect::forDriver(driver).sql());

    const QString statement = creator.describeTable(def, def.name, {});
    // fieldDescriptions() holds the per-column texts recorded by the describeTable call just
    // above.
    QCOMPARE(creator.fieldDescriptions().at(1).columnText, expected);
    // Because the field is the last column, its text stands on its own line: five spaces before,
    // and a line break after, where "," or ")" follows. No trailing comma belongs to it.
    QVERIFY2(statement.contains(QStringLiteral("\n     ") + expected + u'\n'), qPrintable(statement));
}

void TestTableCreate::indexStatements_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<CatalogTable>("table");
    QTest::addColumn<QString>("expected");

    // Oracle prefixes the table only when the index name does not already start with it, as the
    // LOG_OWNER_IDX_ row shows.
    QTest::newRow("oracle: ALL_IDX_ on PEOPLE gets the table in front")
        << DriverType::Oracle << CatalogTable::People
        << "CREATE UNIQUE INDEX PEOPLE_ALL_IDX_\n ON PEOPLE (Inactive_, Person_)";
    QTest::newRow("mssql: ALL_IDX_ on People keeps its name")
        << DriverType::MsSql << CatalogTable::People << "CREATE UNIQUE INDEX ALL_IDX_\n ON People (Inactive_, Person_)";
    QTest::newRow("oracle: a name that already starts with the table stays")
        << DriverType::Oracle << CatalogTable::Log
        << "CREATE INDEX LOG_OWNER_IDX_\n ON LOG (OWNER_, Closed_, PRIORITY_, ID_)";
    // The index name is upper-cased and prefixed, giving LOGCHG_CHANGE_ID_, while the column keeps
    // its catalog spelling Change_ID_.
    QTest::newRow("oracle: an index named after its field is upper-cased")
        << DriverType::Oracle << CatalogTable::LogChg << "CREATE INDEX LOGCHG_CHANGE_ID_\n ON LOGCHG (Change_ID_)";
    QTest::newRow("mssql: work-request order")
        << DriverType::MsSql << CatalogTable::Log << "CREATE INDEX PRI_IDX_\n ON Log (Closed_, PRIORITY_, ID_)";
    // The engine's paging terms: lower() for case-insensitive text, NULL first
    // where a column can hold one.
    QTest::newRow("postgresql: engine's stored name, key and flags plain")
        << DriverType::PostgreSql << CatalogTable::People
        << "CREATE UNIQUE INDEX People__ALL_IDX_\n ON People (Inactive_, lower(Person_))";
    // OWNER_ and PRIORITY_ are nullable text, so they get lower() and NULLS FIRST. Closed_ and ID_
    // stay plain.
    QTest::newRow("postgresql: nullable text first in NULLS FIRST order")
        << DriverType::PostgreSql << CatalogTable::Log
        << "CREATE INDEX Log__OWNER_IDX_\n ON Log (lower(OWNER_) ASC NULLS FIRST, Closed_, lower(PRIORITY_) ASC NULLS FIRST, ID_)";
    // Contact's index is case-sensitive, so no column is wrapped in lower().
    QTest::newRow("postgresql: case-sensitive index")
        << DriverType::PostgreSql << CatalogTable::Contact
        << "CREATE UNIQUE INDEX Contact__ALL_IDX_\n ON Contact (Inactive_, Contact_, Company_)";
}

void TestTableCreate::indexStatements()
{
    QFETCH(DriverType, driver);
    QFETCH(CatalogTable, table);
    QFETCH(QString, expected);
    const TCatalog catalog = serverCatalog(driver);
    const TableDef def = catalogTableDef(catalog, table);
    TTableCreate creator(catalog, SqlDialect::forDriver(driver).sql());
    TTableCreate::TCreateOptions options;
    options.catalogTableName = def.name;
    // The returned text is ignored; the call is made only so that indexStatements has the table's
    // recorded definition.
    creator.describeTable(def, def.name, options);

    const QStringList statements = creator.indexStatements(def.name, true);
    // Only membership is checked, not order or count. On failure all statements are printed,
    // separated by "---".
    QVERIFY2(statements.contains(expected), qPrintable(statements.join(QLatin1String("\n---\n"))));
}

void TestTableCreate::primaryKey_data()
{
    QTest::addColumn<TableDef>("definition");
    QTest::addColumn<QString>("catalogTableName");
    QTest::addColumn<bool>("includePrimaryKey");
    QTest::addColumn<QString>("createTable");
    QTest::addColumn<QStringList>("indexes"); // primary key not skipped, named "pk_contact"

    // With the catalog key in force, Contact_ and Company_ become NOT NULL whether or not the
    // constraint is written inside CREATE TABLE.
    const QString keyColumns = "     Contact_ varchar(40) DEFAULT '' NOT NULL,\n"
                               "     Company_ varchar(40) DEFAULT '' NOT NULL,\n"
                               "     Inactive_ smallint DEFAULT 0 NOT NULL";
    // The ALTER statement uses the name passed to indexStatements, with "pk_contact" upper-cased
    // to PK_CONTACT. CREATE TABLE keeps IDX_0_CONTACT.
    const QString alterKey = "ALTER TABLE Contact\nADD\nCONSTRAINT PK_CONTACT PRIMARY KEY  CLUSTERED(Contact_, Company_)";
    const QString allIndex = "CREATE UNIQUE INDEX ALL_IDX_\n ON Contact (Inactive_, Contact_, Company_)";
    // COMPANY_ differs in case from the field Company_. The expected texts use the field's
    // spelling, so index fields are matched without regard to case.
    const IndexDef byKey = index("ByKey", {"Contact_", "COMPANY_"});
    // "_Inactive" is a logical name that becomes Inactive_, and " Company_ " is trimmed, so the
    // index comes out as (Inactive_, Contact_, Company_).
    const IndexDef all = index("ALL_IDX_", {"_Inactive", "Contact_", " Company_ "}, true);

    // byKey covers exactly the catalog key, so it becomes the primary-key constraint and no
    // separate BYKEY_ index is written.
    QTest::newRow("index on the catalog key becomes the primary key")
        << smallContact({byKey, all}) << "Contact" << true
        << "CREATE TABLE Contact\n(\n" + keyColumns + "\n,\nCONSTRAINT IDX_0_CONTACT PRIMARY KEY  CLUSTERED(Contact_, Company_)\n)"
        << QStringList{alterKey, allIndex};
    // With includePrimaryKey false the constraint leaves CREATE TABLE, but the key columns stay
    // NOT NULL and the index statements are unchanged.
    QTest::newRow("primary key left to the index statements")
        << smallContact({byKey, all}) << "Contact" << false << "CREATE TABLE Contact\n(\n" + keyColumns + "\n)"
        << QStringList{alterKey, allIndex};
    // With no catalog name there is no key. Both columns are nullable, byKey becomes an ordinary
    // index named BYKEY_, and no ALTER statement is produced.
    QTest::newRow("without a catalog table it stays an index")
        << smallContact({byKey, all}) << "" << true
        << "CREATE TABLE Contact\n(\n     Contact_ varchar(40) DEFAULT '' NULL,\n     Company_ varchar(40) DEFAULT '' NULL,\n"
           "     Inactive_ smallint DEFAULT 0 NOT NULL\n)"
        << QStringList{"CREATE INDEX BYKEY_\n ON Contact (Contact_, Company_)", allIndex};
    // A declared primary index wins over the catalog key. Only Contact_ is NOT NULL, and byKey
    // stays an ordinary index.
    QTest::newRow("next to a declared primary key it stays an index")
        << smallContact({index("IDX_0_CONTACT", {"Contact_"}, true, true), byKey}) << "Contact" << true
        << "CREATE TABLE Contact\n(\n     Contact_ varchar(40) DEFAULT '' NOT NULL,\n     Company_ varchar(40) DEFAULT '' NULL,\n"
           "     Inactive_ smallint DEFAULT 0 NOT NULL\n,\nCONSTRAINT IDX_0_CONTACT PRIMARY KEY  CLUSTERED(Contact_)\n)"
        << QStringList{"ALTER TABLE Contact\nADD\nCONSTRAINT PK_CONTACT PRIMARY KEY  CLUSTERED(Contact_)",
                       "CREATE INDEX BYKEY_\n ON Contact (Contact_, Company_)"};
    // An index whose field names are all blank is dropped silently rather than refused.
    QTest::newRow("index without fields is left out")
        << smallContact({byKey, index("EMPTY", {" ", ""})}) << "Contact" << true
        << "CREATE TABLE Contact\n(\n" + keyColumns + "\n,\nCONSTRAINT IDX_0_CONTACT PRIMARY KEY  CLUSTERED(Contact_, Company_)\n)"
        << QStringList{alterKey};
}

void TestTableCreate::primaryKey()
{
    QFETCH(TableDef, definition);
    QFETCH(QString, catalogTableName);
    QFETCH(bool, includePrimaryKey);
    QFETCH(QString, createTable);
    QFETCH(QStringList, indexes);
    // All of these rows are checked against MS SQL Server texts only.
    TTableCreate creator(serverCatalog(DriverType::MsSql), SqlDialect::forDriver(DriverType::MsSql).sql());
    TTableCreate::TCreateOptions options;
    options.includePrimaryKey = includePrimaryKey;
    options.catalogTableName = catalogTableName;

    QCOMPARE(creator.describeTable(definition, definition.name, options), createTable);
    // false keeps the primary key as an ALTER TABLE under the name "pk_contact".
    QCOMPARE(creator.indexStatements(definition.name, false, "pk_contact"), indexes);
}

void TestTableCreate::unsafeDefinitionsAreRefused_data()
{
    QTest::addColumn<DriverType>("driver");
    QTest::addColumn<TableDef>("definition");
    QTest::addColumn<QString>("primaryKeyName");

    const IndexDef key = index("IDX_0_CONTACT", {"Contact_", "Company_"}, true, true);
    // The three builders each start from a valid Contact with its key and change exactly one
    // thing, so each row fails for one reason.
    const auto withTable = [&](const QString &name) {
        TableDef def = smallContact({key});
        def.name = name;
        return def;
    };
    const auto withField = [&](const QString &name, FieldType type = FieldType::String) {
        TableDef def = smallContact({key});
        def.fields.append({name, type, 10});
        return def;
    };
    const auto withIndex = [&](const IndexDef &extra) { return smallContact({key, extra}); };

    // The same refusals are expected from every server.
    for (DriverType driver : {DriverType::MsSql, DriverType::Oracle, DriverType::PostgreSql}) {
        const char *label = driverLabel(driver);
        QTest::addRow("%s: statement in the table name", label) << driver << withTable("Contact;DROP TABLE People") << "";
        QTest::addRow("%s: empty table name", label) << driver << withTable("") << "";
        QTest::addRow("%s: statement in a field name", label) << driver << withField("Name_);DROP TABLE People") << "";
        QTest::addRow("%s: quote in a field name", label) << driver << withField("Na'me") << "";
        QTest::addRow("%s: statement in an index name", label)
            << driver << withIndex(index("ALL_IDX_(Contact_);DROP", {"Contact_"})) << "";
        QTest::addRow("%s: index without a name", label) << driver << withIndex(index("", {"Contact_"})) << "";
        QTest::addRow("%s: index on a missing field", label) << driver << withIndex(index("BYNAME", {"Name_"})) << "";
        QTest::addRow("%s: statement in the key name", label) << driver << smallContact({key}) << "PK;DROP TABLE People";
        // Word is the field type used here as one for which the creator has no column type.
        QTest::addRow("%s: field type without a column type", label) << driver << withField("Count_", FieldType::Word) << "";
        QTest::addRow("%s: two primary indexes", label)
            << driver << smallContact({key, index("SECOND", {"Company_"}, true, true)}) << "";
    }
    // PostgreSQL would cut these short without a word.
    QTest::addRow("postgresql: table name beyond 63 characters")
        << DriverType::PostgreSql << withTable(QString(64, u'T')) << "";
    // The stored name is "Contact" + "__" + name, so 7 + 2 + 55 = 64 characters, one over the
    // limit, even though the index name alone fits.
    QTest::addRow("postgresql: index name beyond 63 characters with its table")
        << DriverType::PostgreSql << withIndex(index(QString(55, u'I'), {"Contact_"})) << "";
}

// Every name is checked while the statements are written, so createTable()
// refuses them before its DROP TABLE runs.
void TestTableCreate::unsafeDefinitionsAreRefused()
{
    QFETCH(DriverType, driver);
    QFETCH(TableDef, definition);
    QFETCH(QString, primaryKeyName);
    TTableCreate creator(serverCatalog(driver), SqlDialect::forDriver(driver).sql());
    TTableCreate::TCreateOptions options;
    // The key name goes into both the options and the indexStatements call, so a bad name is met
    // in either place.
    options.primaryKeyName = primaryKeyName;
    options.catalogTableName = QStringLiteral("Contact");

    // The row passes when either call throws KestError. Most rows throw in describeTable; the
    // key-name row may only throw once indexStatements writes the ALTER.
    QVERIFY_THROWS_EXCEPTION(KestError, {
        creator.describeTable(definition, definition.name, options);
        creator.indexStatements(definition.name, false, primaryKeyName);
    });
}

// ------------------------------------------------------------ PostgreSQL

// Every catalog table as kest-setup writes it; the schema check finds nothing,
// and for every secondary index PostgreSQL walks the index for the engine's
// own paging order, forwards and backwards.
void TestTableCreate::everyCatalogTableOnPostgres()
{
    KEST_TEST_DATABASE(db, Engine::Backend::PostgreSQL);
    Engine::Session session;
    session.addAlias("Kest", db->params());
    Engine::Database &database = *session.database("Kest");
    // A default-constructed catalog gives the names as PostgreSQL expects them, such as "Contact"
    // in its catalog spelling.
    const TCatalog catalog;
    const Engine::Dialect &dialect = Engine::postgresDialect();

    // All tables are created in one transaction and committed before the schema check reads them.
    database.startTransaction();
    for (const TableDef &def : allCatalogTableDefs(catalog)) {
        // A fresh creator per table means createIndexes works from the definition that createTable
        // recorded just before, for that table alone.
        TTableCreate creator(catalog, dialect);
        TTableCreate::TCreateOptions options;
        options.catalogTableName = def.name;
        creator.createTable(database, def, def.name, options);
        // true skips the primary key, which createTable already put inside CREATE TABLE.
        creator.createIndexes(database, def.name, true);
    }
    database.commit();
    // An empty list means every created table matches the catalog.
    QCOMPARE(checkSchemaAgainstCatalog(database, catalog), QStringList());

    Engine::Connection &connection = database.connection();
    // With sequential scans disabled, the PostgreSQL planner uses an index whenever one can serve
    // the ORDER BY. The plan therefore shows whether the index fits the paging order.
    connection.execute("SET enable_seqscan = off");
    QStringList unused;
    for (const TableDef &def : allCatalogTableDefs(catalog)) {
        const TableDef &stored = database.describeTable(def.name);
        // The key is appended to each index's fields so the order is unique, as it is for paging.
        const QStringList key = stored.primaryIndex()->fields;
        for (const IndexDef &wanted : def.indexes) {
            if (wanted.primary)
                continue;
            // The order an engine table opened on this index pages by.
            QList<Engine::OrderColumn> order;
            // Duplicates are skipped without regard to case. For example, Log's OWNER_IDX_ already
            // ends in ID_, so the appended key adds nothing.
            QStringList named;
            for (const QString &name : wanted.fields + key) {
                if (named.contains(name, Qt::CaseInsensitive))
                    continue;
                named.append(name);
                // The stored definition supplies the server's spelling and type for each column.
                const FieldDef &field = stored.fields.at(stored.fieldIndex(name));
                Engine::OrderColumn column;
                column.name = field.name;
                column.type = field.type;
                // Only text fields named by a case-insensitive index are lowered. Key fields that
                // are merely appended are compared as they are.
                column.caseInsensitive = wanted.caseInsensitive && Engine::isTextType(field.type)
                    && wanted.fields.contains(name, Qt::CaseInsensitive);
                // A required or key column gets no NULLS FIRST term. This matches the index texts
                // checked in indexStatements_data.
                column.required = field.required || key.contains(name, Qt::CaseInsensitive);
                order.append(column);
            }
            const Engine::KeysetSql keyset(connection, order);
            for (bool backward : {false, true}) {
                // EXPLAIN with a LIMIT shows the plan the server would use for the first page in
                // each direction.
                auto statement = connection.prepare(QStringLiteral("EXPLAIN SELECT * FROM %1 ORDER BY %2 LIMIT 20")
                                                        .arg(def.name, keyset.orderBy(backward)));
                statement->execute();
                QString plan;
                while (statement->next())
                    plan += statement->value(0).toString() + u'\n';
                // PostgreSQL folds unquoted names to lower case, so the plan names, for example,
                // people__all_idx_.
                const QString storedName = Engine::indexStorageName(def.name, wanted.name).toLower();
                // The spaces on both sides keep a longer index name that starts the same way from
                // counting as a match.
                if (!plan.contains(QStringLiteral(" using %1 ").arg(storedName)))
                    unused.append(QStringLiteral("%1 %2:\n%3").arg(storedName, backward ? "backward" : "forward", plan));
            }
        }
    }
    // All unused indexes are reported together with their plans, not just the first one.
    QVERIFY2(unused.isEmpty(), qPrintable(unused.join(u'\n')));
}

void TestTableCreate::refusedDefinitionKeepsTheTable()
{
    KEST_TEST_DATABASE(db, Engine::Backend::PostgreSQL);
    Engine::Session session;
    session.addAlias("Kest", db->params());
    Engine::Database &database = *session.database("Kest");
    const TCatalog catalog;
    TTableCreate creator(catalog, SqlDialect::forDriver(DriverType::PostgreSql).sql());
    TTableCreate::TCreateOptions options;
    options.catalogTableName = "Contact";
    creator.createTable(database, smallContact({index("IDX_0_CONTACT", {"Contact_", "Company_"}, true, true)}), "Contact",
                        options);
    // One row is inserted so the table's survival can be counted afterwards.
    database.connection().execute("INSERT INTO Contact (Contact_, Company_) VALUES ('Ann', 'Acme')");

    TableDef hostile = smallContact({index("ALL_IDX_;DROP TABLE Contact", {"Contact_"})});
    // The hostile index name is refused while the statements are written, before the DROP TABLE
    // would run.
    QVERIFY_THROWS_EXCEPTION(KestError, creator.createTable(database, hostile, "Contact", options));
    Engine::Query rows(&database, "SELECT COUNT(*) FROM Contact");
    rows.open();
    // The row is still there, so the existing table was neither dropped nor recreated.
    QCOMPARE(rows.field(0)->asInteger(), 1);
}

// A rebuild recreates the table with the indexes the server has, primary key
// and an index added later included; the old rows go with the old table.
void TestTableCreate::rebuildKeepsTheServersIndexes()
{
    KEST_TEST_DATABASE(db, Engine::Backend::PostgreSQL);
    Engine::Session session;
    session.addAlias("Kest", db->params());
    Engine::Database &database = *session.database("Kest");
    const TCatalog catalog;
    const TableDef contact = catalogTableDef(catalog, CatalogTable::Contact);
    TTableCreate first(catalog, SqlDialect::forDriver(DriverType::PostgreSql).sql());
    TTableCreate::TCreateOptions options;
    options.catalogTableName = contact.name;
    first.createTable(database, contact, contact.name, options);
    first.createIndexes(database, contact.name, true);
    // An index added straight on the server, unknown to the definition and case-insensitive, shows
    // whether the rebuild reads the server's indexes rather than the definition's.
    IndexDef byName = index("BYNAME_", {"Last_Name_", "First_Name_"});
    byName.caseInsensitive = true;
    database.connection().createIndex(contact.name, byName);
    database.connection().execute("INSERT INTO Contact (Contact_, Company_) VALUES ('Ann', 'Acme')");

    TableDef withoutIndexes = contact;
    // The definition passed to the rebuild has no indexes at all, so everything found afterwards
    // came from the server.
    withoutIndexes.indexes.clear();
    TTableCreate rebuild(catalog, SqlDialect::forDriver(DriverType::PostgreSql).sql());
    // refreshIndexes takes the indexes from the server. With includePrimaryKey false, the key
    // reaches the table through createIndexes instead of CREATE TABLE.
    options.refreshIndexes = true;
    options.includePrimaryKey = false;
    rebuild.createTable(database, withoutIndexes, contact.name, options);
    // false lets createIndexes write the primary key as ALTER TABLE, since CREATE TABLE left it
    // out.
    rebuild.createIndexes(database, contact.name, false);

    const TableDef &stored = database.describeTable(contact.name);
    QVERIFY(stored.primaryIndex());
    // The server reports field names in lower case.
    QCOMPARE(stored.primaryIndex()->fields, (QStringList{"contact_", "company_"}));
    // The index is looked up by its own name, without the table prefix the server stores.
    const IndexDef *all = stored.index("ALL_IDX_");
    QVERIFY(all);
    QVERIFY(all->unique);
    const IndexDef *rebuilt = stored.index("BYNAME_");
    QVERIFY(rebuilt);
    QVERIFY(rebuilt->caseInsensitive);
    QVERIFY(!rebuilt->unique);
    QCOMPARE(rebuilt->fields, (QStringList{"last_name_", "first_name_"}));
    Engine::Query rows(&database, "SELECT COUNT(*) FROM Contact");
    rows.open();
    // The count is 0 because the rebuild drops the old table with its row.
    QCOMPARE(rows.field(0)->asInteger(), 0);
}

void TestTableCreate::programTablesAreCreatedWhenMissing_data()
{
    addBackendColumn();
    addBackendRows("created once");
}

void TestTableCreate::programTablesAreCreatedWhenMissing()
{
    // The backend column comes from the support helpers called in the data function.
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Engine::Session session;
    session.addAlias("Kest", db->params());
    Engine::Database &database = *session.database("Kest");
    const TCatalog catalog;
    // Only PostgreSQL is passed a dialect. The other backend gets nullptr and its traces are not
    // checked.
    const bool server = backend == Engine::Backend::PostgreSQL;
    const Engine::Dialect *dialect = server ? &Engine::postgresDialect() : nullptr;

    // The recorder must exist before ensureProgramTables runs to capture its Create traces.
    TraceRecorder recorder;
    QVERIFY(ProgramTables::ensureProgramTables(database, catalog, dialect));
    const QStringList tables{"Contact", "RevTable"};
    // Only Contact and RevTable are created here, so problems for the other catalog tables are
    // filtered out.
    QCOMPARE(problemsOf(checkSchemaAgainstCatalog(database, catalog), tables), QStringList());
    if (server) {
        const QStringList traced = recorder.captionsAndTexts();
        // Returns true when any recorded line starts with the given caption, tab and statement
        // beginning.
        const auto traces = [&traced](const QString &start) {
            return std::any_of(traced.cbegin(), traced.cend(), [&start](const QString &line) { return line.startsWith(start); });
        };
        QVERIFY2(traces("Create tableContact\tCREATE TABLE Contact\n(\n     Contact_ varchar(40) DEFAULT '' NOT NULL,\n"),
                 qPrintable(traced.join(u'\n')));
        QVERIFY(traces("Create index Contact\tCREATE UNIQUE INDEX Contact__ALL_IDX_\n ON Contact "));
        // The server fills in what a new row leaves out.
        database.connection().execute("INSERT INTO Contact (Contact_, Company_) VALUES ('Ann', 'Acme')");
        Engine::Query row(&database, "SELECT Inactive_, First_Name_ FROM Contact");
        row.open();
        // Inactive_ took its default 0, and First_Name_ took '' rather than NULL, from the column
        // defaults.
        QCOMPARE(row.field(0)->asInteger(), 0);
        QVERIFY(!row.field(1)->isNull());
        QCOMPARE(row.field(1)->asString(), QString());
    } else {
        // A row is inserted here too, so the second call can be checked against a count of 1 on
        // both backends.
        database.connection().execute("INSERT INTO Contact (Contact_, Company_) VALUES ('Ann', 'Acme')");
    }

    // Present tables are left alone, rows and all.
    QVERIFY(ProgramTables::ensureProgramTables(database, catalog, dialect));
    Engine::Query rows(&database, "SELECT COUNT(*) FROM Contact");
    rows.open();
    // One row means the second call left the existing Contact in place.
    QCOMPARE(rows.field(0)->asInteger(), 1);
}

// RevTable is optional: when the server refuses it the caller learns so from
// the result and goes on in its transaction.
void TestTableCreate::failedRevTableLeavesTheTransactionUsable()
{
    KEST_TEST_DATABASE(db, Engine::Backend::PostgreSQL);
    Engine::Session session;
    session.addAlias("Kest", db->params());
    Engine::Database &database = *session.database("Kest");
    const TCatalog catalog;
    const Engine::Dialect &dialect = Engine::postgresDialect();
    // Contact is created before the transaction starts and outside it.
    ProgramTables::ensureContactTable(database, catalog, &dialect);
    // A sequence is no table, but its name blocks CREATE TABLE.
    database.connection().execute("CREATE SEQUENCE RevTable");

    database.startTransaction();
    database.connection().execute("INSERT INTO Contact (Contact_, Company_) VALUES ('Ann', 'Acme')");
    // false reports that RevTable could not be created because the sequence holds its name.
    QVERIFY(!ProgramTables::ensureRevTable(database, catalog, &dialect));
    // PostgreSQL refuses every further statement in a transaction after a failed one. This insert
    // succeeding shows that ensureRevTable kept its failure from spoiling the caller's
    // transaction.
    database.connection().execute("INSERT INTO Contact (Contact_, Company_) VALUES ('Bob', 'Acme')");
    database.commit();
    Engine::Query rows(&database, "SELECT COUNT(*) FROM Contact");
    rows.open();
    // Both rows, inserted before and after the failure, are committed together.
    QCOMPARE(rows.field(0)->asInteger(), 2);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestTableCreate)
#include "test_table_create.moc"
