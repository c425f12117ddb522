/*
 * Covers TableMapper, which reads rename and width settings from an INI memo and applies them to a
 * TCatalog or an open table. applyAtStartup renames tables from [TableRenames] and fields from the
 * FieldRenames section of the work-request table's new name, then leaves a name mapper on the
 * catalog for later lookups. Illegal names stop start-up with a KestError whose message names the
 * offending key and value. mappedFieldName answers single field lookups, and defaultWidths and
 * applyDefaultWidths read and apply a table's DefaultWidths section.
 */
#include "detail/table_mapper.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

class TestTableMapper : public QObject
{
    Q_OBJECT

private slots:
    void renamesAtStartup_data();
    void renamesAtStartup();
    void illegalRenamesStopStartup_data();
    void illegalRenamesStopStartup();
    void fixedControlsFollowTheFieldRenames();
    void defaultWidths();
};

void TestTableMapper::renamesAtStartup_data()
{
    QTest::addColumn<bool>("fieldRenames");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("title");
    // With renames on, Log becomes WorkItems, so fields come from [WorkItems:FieldRenames]: OWNER_
    // turns into Assignee_, the empty Title_ value keeps Title_, and NotAField_ matches no field
    // and changes nothing.
    QTest::newRow("FieldRenames on") << true << "WorkItems"
                                     << "States"
                                     << "Assignee_"
                                     << "Title_";
    // With renames off, only People is renamed; Log, Status and the fields keep their names.
    // Title_=Headline_ under [Log:FieldRenames] is ignored in both rows.
    QTest::newRow("FieldRenames off: People only") << false << "Log"
                                                   << "Status"
                                                   << "OWNER_"
                                                   << "Title_";
}

void TestTableMapper::renamesAtStartup()
{
    QFETCH(bool, fieldRenames);
    QFETCH(QString, log);
    QFETCH(QString, status);
    QFETCH(QString, owner);
    QFETCH(QString, title);
    TIniMemo ini;
    // The field renames are keyed by the work-request table's new name; the
    // section under the old name is not read. An empty value keeps a name.
    ini.SetText(QStringLiteral("[TableRenames]\nLog=WorkItems\nStatus=States\nPeople=Staff\nPriority=\n"
                               "RevTable=Revisions\n\n"
                               "[WorkItems:FieldRenames]\nOWNER_=Assignee_\nTitle_=\nNotAField_=X_\n\n"
                               "[Log:FieldRenames]\nTitle_=Headline_\n"));
    TCatalog catalog;
    TableMapper(ini).applyAtStartup(catalog, fieldRenames);
    QCOMPARE(catalog.tableName(CatalogTable::Log), log);
    QCOMPARE(catalog.tableName(CatalogTable::Status), status);
    QCOMPARE(catalog.tableName(CatalogTable::People), QStringLiteral("Staff"));
    // "Priority=" has an empty value, so the table keeps its name.
    QCOMPARE(catalog.tableName(CatalogTable::Priority), QStringLiteral("Priority"));
    // Only the listed tables are renamed.
    QCOMPARE(catalog.tableName(CatalogTable::RevTable), QStringLiteral("RevTable"));
    QCOMPARE(catalog.fields().owner, owner);
    QCOMPARE(catalog.fields().title, title);
    // The mapper stays installed for the tables start-up passes through it later.
    QVERIFY(bool(catalog.tableNameMapper()));
    // RevTable is listed, yet the catalog still reports "RevTable": only the later call through
    // the installed mapper turns it into "Revisions".
    QCOMPARE(catalog.tableNameMapper()(QStringLiteral("RevTable")), QStringLiteral("Revisions"));
}

void TestTableMapper::illegalRenamesStopStartup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Forty-one characters is one over the longest name accepted; the 40-character case at the end
    // of the test passes.
    const QString long41(41, u'F');
    QTest::newRow("41-character field") << QStringLiteral("[TableRenames]\n[Log:FieldRenames]\nOWNER_=") + long41 + u'\n'
                                        << QStringLiteral("Illegal field rename, field: OWNER_ = ") + long41;
    // The message spells the field key upper-cased ("Status_" is reported as "STATUS_"), while the
    // bad value is quoted as written.
    QTest::newRow("field name with SQL in it")
        << QStringLiteral("[Log:FieldRenames]\nStatus_=a; drop table Log\n")
        << QStringLiteral("Illegal field rename, field: STATUS_ = a; drop table Log");
    QTest::newRow("table name with a blank") << QStringLiteral("[TableRenames]\nLog=Work Items\n")
                                             << QStringLiteral("Illegal table rename, table: Log = Work Items");
    // This row is run with field renames off, which shows the table rename is still checked in
    // that mode.
    QTest::newRow("People even without FieldRenames")
        << QStringLiteral("[TableRenames]\nPeople=Staff--\n")
        << QStringLiteral("Illegal table rename, table: People = Staff--");
}

void TestTableMapper::illegalRenamesStopStartup()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    TIniMemo ini;
    ini.SetText(text);
    TCatalog catalog;
    try {
        // Field renames are switched off only for the row whose text mentions People.
        TableMapper(ini).applyAtStartup(catalog, !text.contains(QStringLiteral("People")));
        QFAIL("the rename was taken");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), message);
    }
    // A 40-character name is still a name.
    ini.SetText(QStringLiteral("[Log:FieldRenames]\nOWNER_=") + QString(40, u'F') + u'\n');
    TCatalog other;
    TableMapper(ini).applyAtStartup(other, true);
    QCOMPARE(other.fields().owner, QString(40, u'F'));
}

void TestTableMapper::fixedControlsFollowTheFieldRenames()
{
    TIniMemo ini;
    ini.SetText(QStringLiteral("[Log:FieldRenames]\nDESCRIPTION_=Details_\nClosed_=\n"));
    TCatalog catalog;
    TableMapper mapper(ini);
    // Lookup ignores case; an empty value and an unlisted field both give the name back unchanged.
    QCOMPARE(mapper.mappedFieldName(catalog, QStringLiteral("DESCRIPTION_")), QStringLiteral("Details_"));
    QCOMPARE(mapper.mappedFieldName(catalog, QStringLiteral("description_")), QStringLiteral("Details_"));
    QCOMPARE(mapper.mappedFieldName(catalog, QStringLiteral("Closed_")), QStringLiteral("Closed_"));
    QCOMPARE(mapper.mappedFieldName(catalog, QStringLiteral("Title_")), QStringLiteral("Title_"));
}

void TestTableMapper::defaultWidths()
{
    TIniMemo ini;
    // Only positive whole numbers are taken: "abc", 0 and -4 are dropped, " 6 " is trimmed to 6,
    // and NoSuchField_ is kept even though no such column exists.
    ini.SetText(QStringLiteral("[Log:DefaultWidths]\nTitle_=30\nSTATUS_=abc\nOWNER_=0\nID_=-4\nPRIORITY_= 6 \n"
                               "NoSuchField_=9\n"));
    TableMapper mapper(ini);
    const QHash<QString, int> widths = mapper.defaultWidths(QStringLiteral("Log"));
    // Keys come back lower-cased, whatever case the INI used.
    QCOMPARE(widths,
             (QHash<QString, int>{
                 {QStringLiteral("title_"), 30}, {QStringLiteral("priority_"), 6}, {QStringLiteral("nosuchfield_"), 9}}));

    KEST_TEST_DATABASE(db, Engine::Backend::SQLite);
    TCatalog catalog;
    Engine::Session session;
    session.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Database *database = session.database(QStringLiteral("Kest"));
    database->createTable(catalogTableDef(catalog, CatalogTable::Log));
    Engine::Table log(database, catalog.tableName(CatalogTable::Log));
    log.open();
    // The owner width is taken before applying, to show that its rejected 0 leaves the field's
    // width as it was.
    const int ownerWidth = log.findField(catalog.fields().owner)->displayWidth();
    // The count is the number of widths set on fields that exist: title and priority give 2, and
    // nosuchfield_ finds no field.
    QCOMPARE(mapper.applyDefaultWidths(log, QStringLiteral("Log")), 2);
    QCOMPARE(log.findField(catalog.fields().title)->displayWidth(), 30);
    QCOMPARE(log.findField(catalog.fields().priority)->displayWidth(), 6);
    QCOMPARE(log.findField(catalog.fields().owner)->displayWidth(), ownerWidth);
}

QTEST_GUILESS_MAIN(TestTableMapper)
#include "test_table_mapper.moc"
