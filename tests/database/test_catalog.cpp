/*
 * Checks the catalog that names the program's tables, fields and indexes and answers questions
 * about them. A catalog is built from an SQL-mode flag and a driver type. Only SQL mode with the
 * Oracle driver upper-cases table names and puts LOG_ before the record-set index names. Lookups
 * by table name ignore case and follow renames, whether set directly, by a rename list or by an
 * installed mapper applied to chosen tables. Field renames reach keys, lists, optional fields and
 * type overrides, and bad renames throw KestError and leave the old name in place.
 */
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_lookup_config.h"
#include "platform/engine/driver.h"

#include <QTest>

using Engine::FieldType;

class TestCatalog : public QObject
{
    Q_OBJECT

private slots:
    void physicalConstants();
    void everyConstantIsPlain_data();
    void everyConstantIsPlain();
    void oracleAdjustments();
    void oracleOnlyInSqlMode();

    void tableLists();
    void lookupListWithCustomTablesIsSorted();
    void tableQueries_data();
    void tableQueries();

    void workRequestFieldLists();
    void optionalFields_data();
    void optionalFields();
    void userStampFields();
    void pairedFields();
    void recordSetIndexNames();

    void keys();
    void fieldTypes_data();
    void fieldTypes();

    void mapTableName_data();
    void mapTableName();
    void illegalTableRename();
    void tableNameMapper();
    void fieldRenameReachesListsAndKeys();
    void illegalFieldRename();
    void storedIndexNameFollowsDriver();

    void lookupConfiguration();
    void processWideCatalog();
};

// Physical field names end in an underscore and keep mixed case; rowUpdatedBy and updatedBy differ
// only in case. A default TFieldNames holds the logical names instead, which start with the
// underscore.
void TestCatalog::physicalConstants()
{
    const TCatalog catalog;
    const TFieldNames &f = catalog.fields();
    QCOMPARE(f.owner, "OWNER_");
    QCOMPARE(f.title, "Title_");
    QCOMPARE(f.closed, "Closed_");
    QCOMPARE(f.perm, "Perm_");
    QCOMPARE(f.ruleDefault, "Default_Value_");
    QCOMPARE(f.ruleType, "Type_");
    QCOMPARE(f.rowUpdatedBy, "Updated_By_");
    QCOMPARE(f.updatedBy, "UPDATED_BY_");
    QCOMPARE(catalog.indexes().ownerIdx, "OWNER_IDX_");
    QCOMPARE(catalog.indexes().allIdx, "ALL_IDX_");
    QCOMPARE(catalog.tableName(CatalogTable::LogCmt), "LogCmt");

    // The logical names stay available for texts that still use them.
    QCOMPARE(TFieldNames().owner, "_OWNER");
    QVERIFY(TFieldNames::logicalNames().contains("_Comment_ID"));
}

// Each row builds the catalog in one mode, so every variant's names are checked.
void TestCatalog::everyConstantIsPlain_data()
{
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<int>("driverType");
    QTest::newRow("embedded") << false << 0;
    QTest::newRow("mssql") << true << 0;
    QTest::newRow("oracle") << true << 1;
    QTest::newRow("postgresql") << true << 2;
}

// These names go into SQL text, so each must be a plain identifier. Field names must also end in
// '_'.
void TestCatalog::everyConstantIsPlain()
{
    QFETCH(bool, sqlMode);
    QFETCH(int, driverType);
    const TCatalog catalog(sqlMode, driverTypeFromInt(driverType));
    for (const QString *name : catalog.fields().all())
        QVERIFY2(Engine::isPlainIdentifier(*name) && name->endsWith(u'_'), qPrintable(*name));
    for (const QString *name : catalog.indexes().all())
        QVERIFY2(Engine::isPlainIdentifier(*name), qPrintable(*name));
    for (const QString &table : catalog.allTables() + catalog.customLookupTables())
        QVERIFY2(Engine::isPlainIdentifier(table), qPrintable(table));
}

// Oracle upper-cases every table name, the custom lookup tables included, and puts LOG_ before the
// four record-set indexes. It leaves allIdx and the field names unchanged. MS SQL keeps the
// default names.
void TestCatalog::oracleAdjustments()
{
    const TCatalog oracle(true, DriverType::Oracle);
    QCOMPARE(oracle.tableName(CatalogTable::Log), "LOG");
    QCOMPARE(oracle.tableName(CatalogTable::LogCmt), "LOGCMT");
    QCOMPARE(oracle.indexes().ownerIdx, "LOG_OWNER_IDX_");
    QCOMPARE(oracle.indexes().cownerIdx, "LOG_COWNER_IDX_");
    QCOMPARE(oracle.indexes().closerIdx, "LOG_CLOSER_IDX_");
    QCOMPARE(oracle.indexes().priIdx, "LOG_PRI_IDX_");
    // The lookup order is prefixed by the table creator, per table.
    QCOMPARE(oracle.indexes().allIdx, "ALL_IDX_");
    QCOMPARE(oracle.customLookupTables().first(), "TABLE1");
    for (const QString &name : oracle.allTables() + oracle.lookupTablesWithCustom() + oracle.tablesWithAddresses())
        QCOMPARE(name, name.toUpper());
    // Field names keep their case.
    QCOMPARE(oracle.fields().title, "Title_");

    const TCatalog mssql(true, DriverType::MsSql);
    QCOMPARE(mssql.tableName(CatalogTable::Log), "Log");
    QCOMPARE(mssql.indexes().ownerIdx, "OWNER_IDX_");
}

// Outside SQL mode the Oracle driver has no effect: isOracle is false and the names are the
// default ones.
void TestCatalog::oracleOnlyInSqlMode()
{
    const TCatalog embedded(false, DriverType::Oracle);
    QVERIFY(!embedded.isOracle());
    QCOMPARE(embedded.tableName(CatalogTable::Log), "Log");
    QCOMPARE(embedded.indexes().ownerIdx, "OWNER_IDX_");
}

// Each list has a fixed order. The custom lookup tables run from Table1 to Table20.
void TestCatalog::tableLists()
{
    const TCatalog catalog;
    QCOMPARE(catalog.allTables(),
             QStringList({"Log", "Rules", "RulesReq", "LogAtt", "People", "Project", "Priority", "LogCmt",
                          "Status", "ExtStat", "Company", "Target", "Product", "LogRel", "ReqType", "LogChg",
                          "SysInfo", "Login", "Contexts", "Contact", "RevTable", "Lookups"}));
    QCOMPARE(catalog.lookupTables(), QStringList({"Priority", "People", "Project", "Status", "ExtStat", "Company",
                                                  "Contact", "Target", "Product", "ReqType"}));
    QCOMPARE(catalog.tablesWithAddresses(), QStringList({"People", "Company", "Contact"}));
    QCOMPARE(catalog.ruleLookupDefaults(),
             QStringList({"Priority", "Status", "Target", "People", "Contact", "Company"}));
    const QStringList custom = catalog.customLookupTables();
    QCOMPARE(custom.size(), 20);
    QCOMPARE(custom.first(), "Table1");
    QCOMPARE(custom.last(), "Table20");
}

// The 10 lookup tables plus the 20 custom ones make 30, sorted as text without regard to case.
void TestCatalog::lookupListWithCustomTablesIsSorted()
{
    const TCatalog catalog;
    const QStringList list = catalog.lookupTablesWithCustom();
    QCOMPARE(list.size(), 30);
    QStringList sorted = list;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(list, sorted);
    QVERIFY(list.contains("Table17"));
    QVERIFY(list.contains("ReqType"));
    // Numbers sort as text: Table10 comes before Table2.
    QVERIFY(list.indexOf("Table10") < list.indexOf("Table2"));
}

// Queries ignore case. Lookups appears in allTables yet is not a lookup table, custom tables are
// not counted as lookup tables, custom names stop at Table20, and an empty name matches nothing.
void TestCatalog::tableQueries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<bool>("addresses");
    QTest::addColumn<bool>("custom");

    QTest::newRow("People") << "People" << true << true << false;
    QTest::newRow("upper case") << "PRIORITY" << true << false << false;
    QTest::newRow("lower case") << "company" << true << true << false;
    QTest::newRow("Contact") << "CONTACT" << true << true << false;
    QTest::newRow("work requests") << "Log" << false << false << false;
    QTest::newRow("Lookups is no lookup table") << "Lookups" << false << false << false;
    QTest::newRow("custom table") << "table7" << false << false << true;
    QTest::newRow("custom upper case") << "TABLE20" << false << false << true;
    QTest::newRow("beyond the custom tables") << "Table21" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
}

void TestCatalog::tableQueries()
{
    QFETCH(QString, name);
    QFETCH(bool, lookup);
    QFETCH(bool, addresses);
    QFETCH(bool, custom);
    // Each row is run against both the default catalog and the upper-cased Oracle catalog, and
    // both must give the same answers.
    for (const TCatalog &catalog : {TCatalog(), TCatalog(true, DriverType::Oracle)}) {
        QCOMPARE(catalog.isLookupTable(name), lookup);
        QCOMPARE(catalog.isTableWithAddresses(name), addresses);
        QCOMPARE(catalog.isCustomLookupTable(name), custom);
    }
}

// Each default form column is a ';'-joined string of fields. The 70 custom fields are Text and
// Number up to 20, Date up to 10 and Marker up to 20: 20 + 20 + 10 + 20 = 70.
void TestCatalog::workRequestFieldLists()
{
    const TCatalog catalog;
    QCOMPARE(catalog.defaultFormColumns(),
             QStringList({"STATUS_;Ext_Status_;Ext_Ref_ID_;Company_", "Product_;Target_;Project_;Nxt_Action_",
                          "AUTHOR_;CO_OWNER_;OWNER_;CLOSED_BY_", "Req_Type_;Int_Ref_ID_;Est_Effort_"}));
    QCOMPARE(catalog.defaultFormFields().size(), 15);

    const QStringList custom = catalog.customFields();
    QCOMPARE(custom.size(), 70);
    QVERIFY(custom.contains("Text20_") && custom.contains("Number20_") && custom.contains("Date10_")
            && custom.contains("Marker20_"));
    QVERIFY(!custom.contains("Date11_"));

    const QStringList nonForm = catalog.nonFormFields();
    QCOMPARE(nonForm.size(), 19);
    QCOMPARE(nonForm.first(), "CLOSE_DATE_");
    QCOMPARE(nonForm.last(), "Rem_Effort_");

    QCOMPARE(catalog.builtInRecordSetFields(), QStringList({"OWNER_", "CO_OWNER_", "CLOSED_BY_", "AUTHOR_", "PRIORITY_"}));
    QCOMPARE(catalog.customiseFields(), QStringList({"OWNER_", "STATUS_", "Target_"}));
    const QStringList flags = catalog.flagFields();
    QCOMPARE(flags.size(), 21);
    QVERIFY(flags.contains("Marker1_") && flags.contains("Approved_"));
}

// A default form field or a custom field is optional, in any case. Non-form fields, the title and
// logical names are not.
void TestCatalog::optionalFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("optional");

    QTest::newRow("default form field") << "Ext_Ref_ID_" << true;
    QTest::newRow("other case") << "owner_" << true;
    QTest::newRow("custom text") << "Text7_" << true;
    QTest::newRow("custom marker") << "MARKER20_" << true;
    QTest::newRow("non-form field") << "CLOSE_DATE_" << false;
    QTest::newRow("title") << "Title_" << false;
    QTest::newRow("logical name") << "_OWNER" << false;
}

void TestCatalog::optionalFields()
{
    QFETCH(QString, field);
    QFETCH(bool, optional);
    QCOMPARE(TCatalog().isOptionalField(field), optional);
}

// Matching ignores case. Adding OWNER_ and then owner_ adds one entry, and UPDATED_BY_, already
// listed, adds none: 6 + 1 = 7.
void TestCatalog::userStampFields()
{
    TCatalog catalog;
    QCOMPARE(catalog.userStampFields(), QStringList({"UPDATED_BY_", "DISCUSS_BY_", "DESC_AUTHOR_", "Res_Author_",
                                                     "Flagged_By_", "Current_User_"}));
    QVERIFY(catalog.isUserStampField("updated_by_"));
    QVERIFY(!catalog.isUserStampField("OWNER_"));

    // Fields looked up in People join the list once.
    catalog.addUserStampField("OWNER_");
    catalog.addUserStampField("owner_");
    catalog.addUserStampField("UPDATED_BY_");
    QVERIFY(catalog.isUserStampField("Owner_"));
    QCOMPARE(catalog.userStampFields().size(), 7);
}

// Each pair is listed both ways as 'a=b'. The lookup ignores case, and a field without a pair
// gives a null string.
void TestCatalog::pairedFields()
{
    const TCatalog catalog;
    QCOMPARE(catalog.pairedFields(), QStringList({"Est_Effort_=Act_Effort_", "Act_Effort_=Est_Effort_"}));
    QCOMPARE(catalog.pairedField("est_effort_"), "Act_Effort_");
    QCOMPARE(catalog.pairedField("Act_Effort_"), "Est_Effort_");
    QCOMPARE(catalog.pairedField("Title_"), QString());
}

// There are five entries and the last is a null string. Oracle puts LOG_ before the other four.
void TestCatalog::recordSetIndexNames()
{
    QCOMPARE(TCatalog().recordSetIndexNames(),
             QStringList({"OWNER_IDX_", "COWNER_IDX_", "CLOSER_IDX_", "PRI_IDX_", QString()}));
    QCOMPARE(TCatalog(true, DriverType::Oracle).recordSetIndexNames(),
             QStringList({"LOG_OWNER_IDX_", "LOG_COWNER_IDX_", "LOG_CLOSER_IDX_", "LOG_PRI_IDX_", QString()}));
}

// Key lookup ignores case and also accepts Oracle's upper-case names. Custom tables and an empty
// name have no keys.
void TestCatalog::keys()
{
    const TCatalog catalog;
    QCOMPARE(catalog.keyFields(CatalogTable::LogRel), QStringList({"ID_", "Relation_", "OTHER_ID_"}));
    QCOMPARE(catalog.keyFields("logatt"), QStringList({"ID_", "Attach_ID_"}));
    QCOMPARE(catalog.keyFields("ReqType"), QStringList({"Request_Type_"}));
    QCOMPARE(catalog.keyFields("Contact"), QStringList({"Contact_", "Company_"}));
    QCOMPARE(catalog.keyFields("Table3"), QStringList());
    QCOMPARE(catalog.keyFields(QString()), QStringList());

    const TCatalog oracle(true, DriverType::Oracle);
    QCOMPARE(oracle.keyFields("PEOPLE"), QStringList({"Person_"}));
}

// For listed table and field pairs, matched without case, the catalog replaces the type the engine
// reports. Markers, Closed_, Inactive_ of lookup tables, People and Lookups, and Status's Action_
// become SmallInt. ID_, Rules' Flags_ and Connects_ become Integer, Target_Date_ becomes Date and
// custom dates become DateTime. Action_ elsewhere, unlisted fields and unknown tables keep the
// engine's type.
void TestCatalog::fieldTypes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<FieldType>("engineType");
    QTest::addColumn<FieldType>("expected");

    QTest::newRow("marker reported as integer") << "Log" << "Marker7_" << FieldType::Integer << FieldType::SmallInt;
    QTest::newRow("closed, any case") << "LOG" << "closed_" << FieldType::Integer << FieldType::SmallInt;
    QTest::newRow("id reported as float") << "Log" << "ID_" << FieldType::Float << FieldType::Integer;
    QTest::newRow("target date reported as date-time") << "Log" << "Target_Date_" << FieldType::DateTime
                                                       << FieldType::Date;
    QTest::newRow("custom date") << "Log" << "Date10_" << FieldType::Date << FieldType::DateTime;
    QTest::newRow("no override") << "Log" << "Title_" << FieldType::Memo << FieldType::Memo;
    QTest::newRow("inactive of a lookup") << "ReqType" << "Inactive_" << FieldType::Integer << FieldType::SmallInt;
    QTest::newRow("inactive of people") << "People" << "Inactive_" << FieldType::Boolean << FieldType::SmallInt;
    QTest::newRow("inactive of Lookups") << "Lookups" << "Inactive_" << FieldType::Integer << FieldType::SmallInt;
    QTest::newRow("status action") << "Status" << "Action_" << FieldType::Integer << FieldType::SmallInt;
    QTest::newRow("action elsewhere") << "ExtStat" << "Action_" << FieldType::Integer << FieldType::Integer;
    QTest::newRow("rule flags") << "Rules" << "Flags_" << FieldType::SmallInt << FieldType::Integer;
    QTest::newRow("connects") << "SysInfo" << "Connects_" << FieldType::Float << FieldType::Integer;
    QTest::newRow("unknown table") << "Other" << "ID_" << FieldType::Float << FieldType::Float;
}

void TestCatalog::fieldTypes()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(FieldType, engineType);
    QFETCH(FieldType, expected);
    QCOMPARE(TCatalog().fieldType(table, field, engineType), expected);
}

// Each line is 'old=new'. Keys match without case and blanks around the new name are trimmed. An
// empty value, a line without '=', or a table not listed keeps its own name.
void TestCatalog::mapTableName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("renames");
    QTest::addColumn<QString>("expected");

    const QStringList renames{"Log=WorkItems", "project=Projects", "Status=", "Priority"};
    QTest::newRow("renamed") << "Log" << renames << "WorkItems";
    QTest::newRow("key in another case") << "Project" << renames << "Projects";
    QTest::newRow("empty value keeps the name") << "Status" << renames << "Status";
    QTest::newRow("line without value") << "Priority" << renames << "Priority";
    QTest::newRow("not listed") << "LogCmt" << renames << "LogCmt";
    QTest::newRow("no renames") << "Log" << QStringList() << "Log";
    QTest::newRow("blanks around the value") << "Log" << QStringList{"Log= Items "} << "Items";
}

void TestCatalog::mapTableName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, renames);
    QFETCH(QString, expected);
    QCOMPARE(TCatalog::mapTableName(name, renames), expected);
}

// A new name that is not a plain identifier throws KestError naming the table and the rejected
// text. Examples are a semicolon, a blank or a leading digit. After a failed setTableName the old
// name stays.
void TestCatalog::illegalTableRename()
{
    // A rename is an identifier in SQL text: nothing else may get there.
    try {
        TCatalog::mapTableName("Log", {"Log=Log; DROP TABLE People"});
        QFAIL("a rename with SQL in it was taken");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), "Illegal table rename, table: Log = Log; DROP TABLE People");
    }
    QVERIFY_THROWS_EXCEPTION(KestError, TCatalog::mapTableName("Log", {"Log=Work Items"}));
    TCatalog catalog;
    QVERIFY_THROWS_EXCEPTION(KestError, catalog.setTableName(CatalogTable::Log, "1Log"));
    QCOMPARE(catalog.tableName(CatalogTable::Log), "Log");
}

// applyTableNameMapper renames only the tables it is given, and does nothing while no mapper is
// installed. Renamed tables are found under their new names by lists, case-blind queries,
// findTable, keys and type overrides. The old name no longer counts as a lookup table, and People
// keeps its name until it is applied too.
void TestCatalog::tableNameMapper()
{
    TCatalog catalog;
    catalog.applyTableNameMapper({CatalogTable::Log}); // no mapper installed: nothing happens
    QCOMPARE(catalog.tableName(CatalogTable::Log), "Log");

    catalog.setTableNameMapper(TCatalog::renamesMapper({"Log=Requests", "People=Staff", "Company=Firms"}));
    catalog.applyTableNameMapper({CatalogTable::Log, CatalogTable::Company});
    QCOMPARE(catalog.tableName(CatalogTable::Log), "Requests");
    QCOMPARE(catalog.tableName(CatalogTable::Company), "Firms");
    QCOMPARE(catalog.tableName(CatalogTable::People), "People"); // renamed later in start-up

    // Lists, queries and keys follow the new names.
    QCOMPARE(catalog.allTables().first(), "Requests");
    QVERIFY(catalog.isLookupTable("firms"));
    QVERIFY(catalog.isTableWithAddresses("Firms"));
    QVERIFY(!catalog.isLookupTable("Company"));
    QCOMPARE(catalog.findTable("REQUESTS"), CatalogTable::Log);
    QCOMPARE(catalog.keyFields("Requests"), QStringList({"ID_"}));
    QCOMPARE(catalog.fieldType("Requests", "Closed_", FieldType::Integer), FieldType::SmallInt);

    catalog.applyTableNameMapper({CatalogTable::People});
    QCOMPARE(catalog.tableName(CatalogTable::People), "Staff");
}

// renameField takes a logical name, matched without case. The new physical name then replaces the
// old one in Log's and LogCmt's keys, the record-set fields, the optional fields and the type
// overrides. A copy of the catalog keeps the change.
void TestCatalog::fieldRenameReachesListsAndKeys()
{
    TCatalog catalog;
    catalog.renameField("_ID", "Request_No");
    catalog.renameField("_owner", "Assignee_");
    QCOMPARE(catalog.fields().id, "Request_No");
    QCOMPARE(catalog.keyFields(CatalogTable::Log), QStringList({"Request_No"}));
    QCOMPARE(catalog.keyFields(CatalogTable::LogCmt).first(), "Request_No");
    QCOMPARE(catalog.builtInRecordSetFields().first(), "Assignee_");
    QVERIFY(catalog.isOptionalField("Assignee_"));
    QVERIFY(!catalog.isOptionalField("OWNER_"));
    QCOMPARE(catalog.fieldType("Log", "Request_No", FieldType::Float), FieldType::Integer);
    QCOMPARE(catalog.fieldType("Log", "request_no", FieldType::Float), FieldType::Integer);
    // The old name no longer has the key's type.
    QCOMPARE(catalog.fieldType("Log", "_ID", FieldType::Float), FieldType::Float);
    // A copy keeps the renamed types.
    const TCatalog copy = catalog;
    QCOMPARE(copy.fieldType("Log", "REQUEST_NO", FieldType::Float), FieldType::Integer);
}

// A new name of 40 characters passes and one of 41 throws. Punctuation, an empty name or an
// unknown logical name also throw. Failed renames leave the last good one, the 40 Ts.
void TestCatalog::illegalFieldRename()
{
    TCatalog catalog;
    try {
        catalog.renameField("_Title", "Title, Owner_");
        QFAIL("a rename with punctuation was taken");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), "Illegal field rename, field: Title_ = Title, Owner_");
    }
    catalog.renameField("_Title", QString(40, u'T'));
    QVERIFY_THROWS_EXCEPTION(KestError, catalog.renameField("_Title", QString(41, u'T')));
    QVERIFY_THROWS_EXCEPTION(KestError, catalog.renameField("_No_Such_Field", "X_"));
    QVERIFY_THROWS_EXCEPTION(KestError, catalog.renameField("_Title", QString()));
    QCOMPARE(catalog.fields().title, QString(40, u'T'));
}

// Oracle turns an index name into its LOG_-prefixed form for the Log table. MS SQL and the
// embedded mode strip that prefix.
void TestCatalog::storedIndexNameFollowsDriver()
{
    const TCatalog oracle(true, DriverType::Oracle);
    QCOMPARE(oracle.storedIndexName("OWNER_IDX_", oracle.tableName(CatalogTable::Log)), "LOG_OWNER_IDX_");
    const TCatalog mssql(true, DriverType::MsSql);
    QCOMPARE(mssql.storedIndexName("LOG_OWNER_IDX_", mssql.tableName(CatalogTable::Log)), "OWNER_IDX_");
    const TCatalog embedded;
    QCOMPARE(embedded.storedIndexName("LOG_OWNER_IDX_", embedded.tableName(CatalogTable::Log)), "OWNER_IDX_");
}

// registeredLookups puts People first, labelled 'User ID', with no work-request field and display
// type 0. Nine more tables follow, each labelled with its own name, with display type 1 and tied
// to its work-request field.
void TestCatalog::lookupConfiguration()
{
    using namespace CatalogLookupConfig;
    QCOMPARE(lookupMapLines(), QStringList({"log._owner=people", "log._partner=people", "log._closer=people",
                                            "log._author=people", "log._desc_author=people",
                                            "logcmt._updated_by=people"}));
    QCOMPARE(tableMapLines(), QStringList({"notes=logcmt", "related=logrel", "attach=logatt"}));

    const QList<TRegisteredLookup> lookups = registeredLookups(TCatalog());
    QCOMPARE(lookups.size(), 10);
    QCOMPARE(lookups.first().table, "People");
    QCOMPARE(lookups.first().fieldLabel, "User ID");
    QCOMPARE(lookups.first().workRequestField, QString());
    QCOMPARE(lookups.first().displayType, 0);
    QStringList fields;
    for (qsizetype i = 1; i < lookups.size(); ++i) {
        QCOMPARE(lookups.at(i).fieldLabel, lookups.at(i).table);
        QCOMPARE(lookups.at(i).displayType, 1);
        fields << lookups.at(i).table + u'.' + lookups.at(i).workRequestField;
    }
    QCOMPARE(fields, QStringList({"Status.STATUS_", "ExtStat.Ext_Status_", "Priority.PRIORITY_", "Company.Company_",
                                  "Contact.Contact_", "Project.Project_", "Target.Target_", "Product.Product_",
                                  "ReqType.Req_Type_"}));
}

// setUpCatalog rebuilds the process-wide catalog. A rename made on the earlier one does not carry
// over, and the new mode's names and sqlMode apply.
void TestCatalog::processWideCatalog()
{
    setUpCatalog(true, DriverType::Oracle);
    QCOMPARE(catalog().tableName(CatalogTable::People), "PEOPLE");
    catalog().setTableName(CatalogTable::People, "STAFF");
    // Setting up again starts from the catalog's own names.
    setUpCatalog(false, DriverType::MsSql);
    QCOMPARE(catalog().tableName(CatalogTable::People), "People");
    QVERIFY(!catalog().sqlMode());
}

QTEST_GUILESS_MAIN(TestCatalog)
#include "test_catalog.moc"
