// The catalog's services on real tables of both backends: zeroed flags, added
// fields, label lists, tolerant opening of auxiliary tables, and the user
// settings text kept in a memo field of People.

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_datasets.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/memo_field_link.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

using namespace Engine;

// Generates the _data function for a slot. addBackendColumn supplies the column read by
// QFETCH(Backend, backend), and one row is added per entry of testBackends(), named after that
// backend, so every test body below runs once on each backend.
#define BACKEND_ROWS(function)                                                                       \
    void function##_data()                                                                           \
    {                                                                                                \
        addBackendColumn();                                                                          \
        for (Engine::Backend b : testBackends())                                                     \
            QTest::newRow(qPrintable(Engine::backendName(b))) << b;                                  \
    }

class TestCatalogDatasets : public QObject
{
    Q_OBJECT

private slots:
    BACKEND_ROWS(zeroFieldsAndAddedFields)
    void zeroFieldsAndAddedFields();
    BACKEND_ROWS(auxiliaryTablesMayBeMissing)
    void auxiliaryTablesMayBeMissing();
    BACKEND_ROWS(userSettingsLiveInAMemoField)
    void userSettingsLiveInAMemoField();
};

// Creates the Log table through a session alias on a fresh test database and adds a field before
// opening. It then checks zeroing, counting and the label lists against the real field
// definitions.
void TestCatalogDatasets::zeroFieldsAndAddedFields()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const TCatalog catalog;
    Session session;
    session.addAlias("Kest", db->params());
    Database *database = session.database("Kest");
    const TableDef log = catalogTableDef(catalog, CatalogTable::Log);
    database->createTable(log);

    Table table(database, log.name);
    // addField gives a hidden, right-aligned field, and a second call with the same name returns
    // that same field rather than adding another; both calls happen before open().
    Field *days = CatalogDatasets::addField(table, "Days_Open_", FieldType::Integer, 0);
    QVERIFY(!days->isVisible());
    QCOMPARE(days->alignment(), Qt::AlignRight);
    QCOMPARE(CatalogDatasets::addField(table, "Days_Open_", FieldType::Integer, 0), days);
    table.open();
    table.insert();
    table.fieldByName(catalog.fields().id)->setValue(1);
    // zeroFields works on the inserted but unposted row: Marker1_ and the closed flag become 0.
    CatalogDatasets::zeroFields(catalog, table, log.name);
    QCOMPARE(table.fieldByName("Marker1_")->value().toInt(), 0);
    QCOMPARE(table.fieldByName(catalog.fields().closed)->value().toInt(), 0);
    QVERIFY(table.fieldByName(catalog.fields().title)->isNull()); // text stays empty
    table.post();
    // recordCount sees exactly the one posted row.
    QCOMPARE(CatalogDatasets::recordCount(table), 1);

    // Accepting every name lets optional fields through, so only type, width and visibility decide
    // what is offered.
    const auto onForm = [](const QString &) { return true; };
    const QString title = table.fieldByName(catalog.fields().title)->displayLabel();
    const QString description = table.fieldByName(catalog.fields().description)->displayLabel();
    QStringList labels;
    // A width of -1 behaves like the any-width setting: the title is offered and the description
    // memo is not.
    CatalogDatasets::loadFieldLabels(catalog, table, -1, onForm, &labels);
    QVERIFY(labels.contains(title));
    QVERIFY(!labels.contains(description));
    QVERIFY(!labels.contains("Days_Open_")); // hidden fields stay out once tagged
    CatalogDatasets::loadFieldLabels(catalog, table, 40, onForm, &labels);
    QVERIFY(!labels.contains(title)); // 80 characters do not fit a width of 40
    // A width of -2 also admits memo fields, so the description now appears.
    CatalogDatasets::loadFieldLabels(catalog, table, -2, onForm, &labels);
    QVERIFY(labels.contains(description));
    // A null output list throws even when the form predicate is null as well.
    QVERIFY_THROWS_EXCEPTION(KestError,
                             CatalogDatasets::loadFieldLabels(catalog, table, 40, nullptr, nullptr));
}

// openAuxiliaryTable returns null for a table that does not exist instead of throwing. Once the
// SysInfo table is created, it returns an owned Table that is already open, not exclusive and
// modifiable.
void TestCatalogDatasets::auxiliaryTablesMayBeMissing()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const TCatalog catalog;
    Session session;
    session.addAlias("Kest", db->params());
    Database *database = session.database("Kest");
    QCOMPARE(CatalogDatasets::openAuxiliaryTable(database, catalog.tableName(CatalogTable::SysInfo)), nullptr);
    database->createTable(catalogTableDef(catalog, CatalogTable::SysInfo));
    const std::unique_ptr<Table> table = CatalogDatasets::openAuxiliaryTable(database, catalog.tableName(CatalogTable::SysInfo));
    QVERIFY(table && table->isActive());
    QVERIFY(!table->isExclusive());
    QVERIFY(table->canModify());
}

// Writes settings through TIniMemo into the settings memo of a People row and reads them back
// through a second Table. The check therefore sees what was stored rather than the first table's
// buffer.
void TestCatalogDatasets::userSettingsLiveInAMemoField()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const TCatalog catalog;
    Session session;
    session.addAlias("Kest", db->params());
    Database *database = session.database("Kest");
    const TableDef people = catalogTableDef(catalog, CatalogTable::People);
    database->createTable(people);

    Table table(database, people.name);
    table.open();
    table.insert();
    table.fieldByName(catalog.fields().person)->setValue("JSMITH");
    table.post();

    MemoFieldLink link(table.fieldByName(catalog.fields().settings));
    TIniMemo settings;
    settings.SetMemoField(&link);
    // The record is put in edit mode before StoreToMemoField writes the text into the field, and
    // post() saves it.
    table.edit();
    settings.WriteBool("Settings", "FieldHints", false);
    settings.WriteString("Mail", "Private", "1");
    settings.StoreToMemoField();
    table.post();

    TIniMemo reread;
    Table again(database, people.name);
    again.open();
    MemoFieldLink againLink(again.fieldByName(catalog.fields().settings));
    reread.SetMemoField(&againLink);
    reread.LoadFromMemoField();
    QVERIFY(!reread.ReadBool("Settings", "FieldHints", true));
    QCOMPARE(reread.ReadString("Mail", "Private", ""), QStringLiteral("1"));
    // A false boolean is stored as FieldHints=0, and no "-1" appears anywhere in the stored text.
    QCOMPARE(again.fieldByName(catalog.fields().settings)->asString().count("-1"), 0);
    QVERIFY(again.fieldByName(catalog.fields().settings)->asString().contains("FieldHints=0"));
}

QTEST_GUILESS_MAIN(TestCatalogDatasets)
#include "test_catalog_datasets.moc"
