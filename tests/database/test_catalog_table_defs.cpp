/*
 * Checks the table definitions that the catalog builds against the catalog itself, and against the
 * fixed layouts of the work-request, contact, lookup and revision tables. Data-driven slots run
 * once per row of layoutIsSound_data. Each row builds a TCatalog from a sqlMode flag and an
 * integer mapped through driverTypeFromInt, so the same checks cover the embedded database and the
 * three driver rows; the other slots mostly use the default TCatalog. Two local helpers,
 * fieldNames and describe, give a TableDef's ordered field names and the Table.item labels that
 * failure messages carry.
 */
#include "database/catalog.h"
#include "database/catalog_calculated_fields.h"
#include "database/catalog_field_marks.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/driver.h"

#include <QTest>

using Engine::FieldDef;
using Engine::FieldType;
using Engine::IndexDef;
using Engine::TableDef;

namespace {

// Keeps declaration order, so callers can compare positions and slices such as mid(39) or indexOf
// against a fixed layout.
QStringList fieldNames(const TableDef &def)
{
    QStringList names;
    for (const FieldDef &field : def.fields)
        names << field.name;
    return names;
}

// Builds labels such as Log.OWNER_ from the table name and a field or index name; passed through
// qPrintable so a failing check names the item that broke.
QString describe(const TableDef &def, const QString &what)
{
    return def.name + u'.' + what;
}

} // namespace

// Every check runs on the catalogs of the embedded database and of each driver,
// whose names differ (Oracle's upper-cased tables and prefixed indexes).
class TestCatalogTableDefs : public QObject
{
    Q_OBJECT

private slots:
    void layoutIsSound_data();
    void layoutIsSound();
    void stringSizesFollowTheUpgradedLayout();
    void keysMatchPrimaryIndexes_data();
    void keysMatchPrimaryIndexes();
    void typeOverridesAgreeWithLayouts_data();
    void typeOverridesAgreeWithLayouts();

    // The slots below check specific layouts, mostly on the default catalog; workRequestIndexes
    // builds its own two SQL catalogs.
    void workRequestLayout();
    void workRequestIndexes();
    void programCreatedTables();
    void lookupTables();
    void calculatedFieldsAreNotStored();
    void hiddenFieldsExist();
};

// The four rows shared by every data-driven slot: the embedded row passes sqlMode false, and the
// other three pass true with driver integers 0, 1 and 2 for driverTypeFromInt.
void TestCatalogTableDefs::layoutIsSound_data()
{
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<int>("driverType");
    QTest::newRow("embedded") << false << 0;
    QTest::newRow("mssql") << true << 0;
    QTest::newRow("oracle") << true << 1;
    QTest::newRow("postgresql") << true << 2;
}

void TestCatalogTableDefs::layoutIsSound()
{
    QFETCH(bool, sqlMode);
    QFETCH(int, driverType);
    const TCatalog catalog(sqlMode, driverTypeFromInt(driverType));
    const QList<TableDef> defs = allCatalogTableDefs(catalog);
    // One definition per catalog table: a table the catalog lists without a definition, or the
    // reverse, makes these counts differ.
    QCOMPARE(defs.size(), catalog.allTables().size());

    for (const TableDef &def : defs) {
        // findTable must locate the definition by its own name, and tableName must return that
        // name unchanged, so the definition already carries this driver's spelling of the table
        // name.
        QCOMPARE(def.name, catalog.tableName(*catalog.findTable(def.name)));
        QVERIFY2(Engine::isPlainIdentifier(def.name), qPrintable(def.name));
        QVERIFY2(!def.fields.isEmpty(), qPrintable(def.name));

        QStringList seen;
        for (const FieldDef &field : def.fields) {
            QVERIFY2(Engine::isPlainIdentifier(field.name), qPrintable(describe(def, field.name)));
            // Duplicates are detected without regard to case, so OWNER_ and Owner_ in one table
            // would fail.
            QVERIFY2(!seen.contains(field.name, Qt::CaseInsensitive), qPrintable(describe(def, field.name)));
            QVERIFY2(field.type != FieldType::Unknown, qPrintable(describe(def, field.name)));
            // A field has a positive size exactly when it is a string: a string of size 0, or an
            // integer of size 10, both fail.
            QVERIFY2((field.type == FieldType::String) == (field.size > 0), qPrintable(describe(def, field.name)));
            seen << field.name;
        }

        // Exactly one primary index is required, which also keeps the primaryIndex() dereference
        // after the loop from touching null.
        int primaries = 0;
        QStringList indexNames;
        for (const IndexDef &index : def.indexes) {
            QVERIFY2(Engine::isPlainIdentifier(index.name), qPrintable(describe(def, index.name)));
            QVERIFY2(!indexNames.contains(index.name, Qt::CaseInsensitive), qPrintable(describe(def, index.name)));
            QVERIFY2(!index.fields.isEmpty(), qPrintable(describe(def, index.name)));
            // Each indexed field must exist in the table; an index naming a field the table lacks
            // fails here, before the required-flag check dereferences def.field.
            for (const QString &field : index.fields)
                QVERIFY2(def.field(field), qPrintable(describe(def, index.name + u':' + field)));
            indexNames << index.name;
            primaries += index.primary ? 1 : 0;
        }
        QVERIFY2(primaries == 1, qPrintable(def.name));
        // Key fields must be required; the dereference relies on the per-index check above having
        // found each field.
        for (const QString &field : def.primaryIndex()->fields)
            QVERIFY2(def.field(field)->required, qPrintable(describe(def, field)));
    }
}

void TestCatalogTableDefs::stringSizesFollowTheUpgradedLayout()
{
    // An upgraded database has string sizes below 10, 40, 80 and above 80 only;
    // 10 is the priority's.
    const TCatalog catalog;
    // The priority field is the only string exempt from the size buckets; its size must equal
    // CatalogSizes::Priority.
    const QString priority = catalog.fields().priority;
    for (const TableDef &def : allCatalogTableDefs(catalog)) {
        for (const FieldDef &field : def.fields) {
            if (field.type != FieldType::String)
                continue;
            const QString where = describe(def, field.name) + QStringLiteral(" size %1").arg(field.size);
            if (field.name == priority)
                QVERIFY2(field.size == CatalogSizes::Priority, qPrintable(where));
            else
                QVERIFY2(field.size < 10 || field.size == 40 || field.size == 80 || field.size > 80, qPrintable(where));
        }
    }

    // User IDs hold at least the 16 characters of the calculated user fields.
    const TFieldNames &f = catalog.fields();
    // The work-request table holds every user-id field in this list, so each field is looked up
    // there and must be at least 16 long.
    const TableDef log = catalogTableDef(catalog, CatalogTable::Log);
    for (const QString &user : {f.owner, f.coOwner, f.author, f.closedBy, f.updatedBy, f.descAuthor, f.resAuthor})
        QVERIFY2(log.field(user)->size >= 16, qPrintable(user));
    QVERIFY(catalogTableDef(catalog, CatalogTable::People).field(f.person)->size >= 16);
    QVERIFY(catalogTableDef(catalog, CatalogTable::LogCmt).field(f.rowUpdatedBy)->size >= 16);
    // A salted password hash fits.
    QVERIFY(catalogTableDef(catalog, CatalogTable::People).field(f.password)->size >= 128);
}

void TestCatalogTableDefs::keysMatchPrimaryIndexes_data()
{
    // Reuses the four catalog rows of layoutIsSound.
    layoutIsSound_data();
}

void TestCatalogTableDefs::keysMatchPrimaryIndexes()
{
    QFETCH(bool, sqlMode);
    QFETCH(int, driverType);
    const TCatalog catalog(sqlMode, driverTypeFromInt(driverType));
    for (CatalogTable table : allCatalogTables()) {
        const TableDef def = catalogTableDef(catalog, table);
        // QCOMPARE on string lists is order-sensitive, so the primary index must list the
        // catalog's key fields in the same order.
        QCOMPARE(def.primaryIndex()->fields, catalog.keyFields(table));
        QCOMPARE(def.primaryIndex()->name, primaryIndexName(def.name));
    }
    // Worked example of the naming rule: Contact becomes IDX_0_CONTACT, upper-cased behind an
    // IDX_0_ prefix.
    QCOMPARE(primaryIndexName("Contact"), "IDX_0_CONTACT");
}

void TestCatalogTableDefs::typeOverridesAgreeWithLayouts_data()
{
    layoutIsSound_data();
}

void TestCatalogTableDefs::typeOverridesAgreeWithLayouts()
{
    QFETCH(bool, sqlMode);
    QFETCH(int, driverType);
    const TCatalog catalog(sqlMode, driverTypeFromInt(driverType));
    const QList<TTypeOverride> overrides = catalog.typeOverrides();
    // More than 60 overrides are expected, so an emptied list fails instead of passing with
    // nothing checked.
    QVERIFY(overrides.size() > 60);
    for (const TTypeOverride &entry : overrides) {
        const TableDef def = catalogTableDef(catalog, entry.table);
        const FieldDef *field = def.field(entry.field);
        // QVERIFY2 returns on failure, so a missing field stops the row before the next line
        // dereferences it.
        QVERIFY2(field, qPrintable(describe(def, entry.field)));
        QVERIFY2(field->type == entry.type, qPrintable(describe(def, entry.field)));
        // Each override's code() must be exactly two characters long.
        QCOMPARE(entry.code().size(), 2);
    }
}

void TestCatalogTableDefs::workRequestLayout()
{
    const TCatalog catalog;
    const TableDef log = catalogTableDef(catalog, CatalogTable::Log);
    const QStringList names = fieldNames(log);
    // The first twelve fields are checked in order and with their mixed case kept.
    QCOMPARE(names.mid(0, 12), QStringList({"ID_", "Title_", "PRIORITY_", "STATUS_", "Ext_Status_", "OWNER_",
                                            "CO_OWNER_", "AUTHOR_", "CLOSED_BY_", "Company_", "Contact_", "Email_"}));
    // Position 38 is the last fixed field; custom fields follow it.
    QCOMPARE(names.at(38), "Check_Cmt_");
    // From position 39 on, the names must equal the catalog's custom fields in their order.
    QCOMPARE(names.mid(39), catalog.customFields());
    // 39 fixed fields at positions 0 to 38, plus 70 custom ones, gives 109 fields in all.
    QCOMPARE(log.fields.size(), 39 + 70);

    QCOMPARE(log.field("Title_")->size, 80);
    QCOMPARE(log.field("PRIORITY_")->size, 10);
    QCOMPARE(log.field("Company_")->size, 40);
    QCOMPARE(log.field("Email_")->size, 80);
    QCOMPARE(log.field("DESCRIPTION_")->type, FieldType::Memo);
    QCOMPARE(log.field("Est_Effort_")->type, FieldType::Float);
    QCOMPARE(log.field("Nxt_Action_")->type, FieldType::Date);
    // Text20_ has size 40 despite its name, which falls in the 40 bucket checked above.
    QCOMPARE(log.field("Text20_")->size, 40);
    QCOMPARE(log.field("Number1_")->type, FieldType::Float);
}

void TestCatalogTableDefs::workRequestIndexes()
{
    // Only these two SQL catalogs are checked; the index names come from each catalog, so they may
    // differ between the two.
    for (const TCatalog &catalog : {TCatalog(true, DriverType::MsSql), TCatalog(true, DriverType::Oracle)}) {
        const TIndexNames &i = catalog.indexes();
        const TableDef log = catalogTableDef(catalog, CatalogTable::Log);
        // Five indexes: the primary one on ID_ plus the four secondary orders below.
        QCOMPARE(log.indexes.size(), 5);
        QCOMPARE(log.primaryIndex()->fields, QStringList({"ID_"}));
        // Each secondary order ends with the key ID_, so rows that are equal in the leading fields
        // still have one defined order.
        const struct { QString name; QStringList fields; } expected[] = {
            {i.ownerIdx, {"OWNER_", "Closed_", "PRIORITY_", "ID_"}},
            {i.cownerIdx, {"CO_OWNER_", "Closed_", "PRIORITY_", "ID_"}},
            {i.closerIdx, {"CLOSED_BY_", "Closed_", "PRIORITY_", "ID_"}},
            {i.priIdx, {"Closed_", "PRIORITY_", "ID_"}},
        };
        for (const auto &entry : expected) {
            const IndexDef *index = log.index(entry.name);
            QVERIFY2(index, qPrintable(entry.name));
            QCOMPARE(index->fields, entry.fields);
            QVERIFY(index->caseInsensitive);
            // Secondary orders must not be unique, since many rows share an owner, closed flag and
            // priority.
            QVERIFY(!index->unique && !index->primary);
        }
        // The built-in record sets name exactly these orders.
        for (const QString &name : catalog.recordSetIndexNames().mid(0, 4))
            QVERIFY(log.index(name));
    }
}

void TestCatalogTableDefs::programCreatedTables()
{
    const TCatalog catalog;
    const TableDef contact = catalogTableDef(catalog, CatalogTable::Contact);
    QCOMPARE(fieldNames(contact),
             QStringList({"Contact_", "Company_", "First_Name_", "Last_Name_", "MI_", "Title_", "Job_Title_",
                          "Email_", "Business_Phone_", "Home_Phone_", "Mobile_", "Pager_", "Fax_", "Other_Phone_",
                          "Office_", "Notes_", "Inactive_"}));
    QCOMPARE(contact.field("MI_")->size, 1);
    QCOMPARE(contact.field("Email_")->size, 40);
    QCOMPARE(contact.field("Notes_")->type, FieldType::Memo);
    QCOMPARE(contact.field("Inactive_")->type, FieldType::SmallInt);
    // ALL_IDX_ is spelled out here, where lookupTables takes the name from
    // catalog.indexes().allIdx.
    const IndexDef *contactAll = contact.index("ALL_IDX_");
    QVERIFY(contactAll && contactAll->unique);
    // Inactive_ leads the order, so active and inactive contacts are grouped before the contact
    // and company names.
    QCOMPARE(contactAll->fields, QStringList({"Inactive_", "Contact_", "Company_"}));

    const TableDef lookups = catalogTableDef(catalog, CatalogTable::Lookups);
    // Whole FieldDef values are compared, so the name, type, size and required flag of each entry
    // must all match, in this order.
    QCOMPARE(lookups.fields,
             QList<FieldDef>({{"Table_", FieldType::String, 40, true}, {"Field_", FieldType::String, 40, true},
                              {"Description_", FieldType::String, 80}, {"Sort_", FieldType::Float},
                              {"Notes_", FieldType::Memo}, {"Inactive_", FieldType::SmallInt}}));
    const IndexDef *lookupsAll = lookups.index("ALL_IDX_");
    QVERIFY(lookupsAll && lookupsAll->unique && lookupsAll->caseInsensitive);
    QCOMPARE(lookupsAll->fields, QStringList({"Inactive_", "Table_", "Field_"}));

    const TableDef revisions = catalogTableDef(catalog, CatalogTable::RevTable);
    QCOMPARE(revisions.fields, QList<FieldDef>({{"Name_", FieldType::String, 40, true},
                                                 {"Revision_", FieldType::Float},
                                                 {"Info_", FieldType::Memo}}));
    // The revision table has exactly one index, which layoutIsSound requires to be its primary
    // one.
    QCOMPARE(revisions.indexes.size(), 1);
}

void TestCatalogTableDefs::lookupTables()
{
    const TCatalog catalog;
    const QString all = catalog.indexes().allIdx;
    for (CatalogTable table : lookupCatalogTables()) {
        if (table == CatalogTable::Contact)
            continue; // its key has two fields, its order is not case-insensitive
        const TableDef def = catalogTableDef(catalog, table);
        // The first key field is both the table's first field and the second field of its ALL
        // index.
        const QString key = catalog.keyFields(table).first();
        QCOMPARE(def.fields.first().name, key);
        QCOMPARE(def.fields.last().name, "Inactive_");
        const IndexDef *index = def.index(all);
        QVERIFY2(index, qPrintable(def.name));
        QCOMPARE(index->fields, QStringList({"Inactive_", key}));
        // Unlike the contact order, these orders must be unique and case-insensitive, and must not
        // be the primary index.
        QVERIFY(index->unique && index->caseInsensitive && !index->primary);
    }

    const TableDef status = catalogTableDef(catalog, CatalogTable::Status);
    QCOMPARE(status.field("Action_")->type, FieldType::SmallInt);
    // field() gives null for a name the table lacks, so the extended-status table must have no
    // Action_ field.
    QVERIFY(!catalogTableDef(catalog, CatalogTable::ExtStat).field("Action_"));
    // The priority table's first field is its key; its size of 10 matches the priority field
    // checked in stringSizesFollowTheUpgradedLayout.
    QCOMPARE(catalogTableDef(catalog, CatalogTable::Priority).fields.first().size, 10);

    const TableDef company = catalogTableDef(catalog, CatalogTable::Company);
    const QStringList names = fieldNames(company);
    const qsizetype www = names.indexOf("Www_");
    // indexOf gives -1 for a missing name, so requiring a position above 0 also requires that Www_
    // exists and is not the first field.
    QVERIFY(www > 0);
    // The five fields that follow Www_ must come directly after it, in this order.
    QCOMPARE(names.mid(www + 1, 5), QStringList({"Email_", "Contact1_", "Contact2_", "Contact3_", "Contact4_"}));
    QCOMPARE(company.field("Email_")->size, 80);
    QCOMPARE(company.field("Contact4_")->size, 40);

    // Upgraded rules carry Selector_ after Default and FieldType_ after CharCase.
    const QStringList rules = fieldNames(catalogTableDef(catalog, CatalogTable::Rules));
    // Adjacency is checked by position: Selector_ must sit right after Default_Value_, and
    // FieldType_ right after CharCase_.
    QCOMPARE(rules.indexOf("Selector_"), rules.indexOf("Default_Value_") + 1);
    QCOMPARE(rules.indexOf("FieldType_"), rules.indexOf("CharCase_") + 1);
}

void TestCatalogTableDefs::calculatedFieldsAreNotStored()
{
    const TCatalog catalog;
    // The work-request table has 17 calculated fields, besides the stored ones counted in
    // workRequestLayout.
    QCOMPARE(calculatedFields(catalog, CatalogTable::Log).size(), 17);
    for (CatalogTable table : allCatalogTables()) {
        const TableDef def = catalogTableDef(catalog, table);
        for (const FieldDef &field : calculatedFields(catalog, table)) {
            QVERIFY2(Engine::isPlainIdentifier(field.name), qPrintable(field.name));
            // A calculated field must not share a name with a stored field of the same table.
            QVERIFY2(!def.field(field.name), qPrintable(describe(def, field.name)));
            QVERIFY2((field.type == FieldType::String) == (field.size > 0), qPrintable(field.name));
        }
    }
    const TableDef people = catalogTableDef(catalog, CatalogTable::People);
    const QList<FieldDef> peopleCalculated = calculatedFields(catalog, CatalogTable::People);
    // The people table computes exactly these two fields, compared in order and by whole value.
    QCOMPARE(peopleCalculated, QList<FieldDef>({{"Tab_Settings_", FieldType::String, 255},
                                                {"User_Type_", FieldType::Integer}}));
    // The rules table has no calculated fields at all.
    QVERIFY(calculatedFields(catalog, CatalogTable::Rules).isEmpty());
}

void TestCatalogTableDefs::hiddenFieldsExist()
{
    // A hidden field that no table has would hide nothing: names must match.
    const TCatalog catalog;
    for (CatalogTable table : {CatalogTable::Log, CatalogTable::People, CatalogTable::Company}) {
        const TableDef def = catalogTableDef(catalog, table);
        // Hidden names may refer to either stored or calculated fields, so both lists are merged
        // before the check.
        QStringList present = fieldNames(def);
        for (const FieldDef &field : calculatedFields(catalog, table))
            present << field.name;
        const QStringList hidden = hiddenInGridFields(catalog, table);
        // Each of the three tables must hide at least one field, so an empty list fails instead of
        // passing with nothing checked.
        QVERIFY(!hidden.isEmpty());
        for (const QString &field : hidden)
            QVERIFY2(present.contains(field), qPrintable(describe(def, field)));
    }
    const TableDef log = catalogTableDef(catalog, CatalogTable::Log);
    // Maintained fields must be stored work-request fields; a calculated field with the same name
    // would not pass log.field.
    for (const QString &field : maintainedFields(catalog))
        QVERIFY2(log.field(field), qPrintable(field));
}

QTEST_GUILESS_MAIN(TestCatalogTableDefs)
#include "test_catalog_table_defs.moc"
