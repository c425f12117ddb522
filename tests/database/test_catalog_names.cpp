/*
 * Checks the name and type-code conversions used when catalog definitions are read and stored.
 * Logical field names become physical ones, stored names pass through a rename map, and key=value
 * lines convert only their key. Index names gain or lose a table prefix depending on the backend,
 * driver numbers map to backend kinds, and field types round-trip through two-letter codes. Each
 * table-driven pair feeds one conversion with rows and compares its output; a lookup that finds
 * nothing either returns an empty string or throws a KestError, depending on the function.
 */
#include "core/kest_error.h"
#include "database/catalog_name_conversion.h"
#include "database/catalog_type_codes.h"

#include <QTest>

using namespace CatalogNames;

class TestCatalogNames : public QObject
{
    Q_OBJECT

private slots:
    void physicalNames_data();
    void physicalNames();
    void storedNames_data();
    void storedNames();
    void keyValueLines_data();
    void keyValueLines();
    void storedIndexNames_data();
    void storedIndexNames();
    void driverTypes();
    void typeCodes_data();
    void typeCodes();
    void unknownTypeCode();
};

void TestCatalogNames::physicalNames_data()
{
    QTest::addColumn<QString>("logical");
    QTest::addColumn<QString>("physical");

    // A leading underscore moves to the end and case is kept, so "_OWNER" becomes "OWNER_". A name
    // with no underscore just gains one, and one already ending in it is left as is.
    QTest::newRow("leading underscore") << "_OWNER" << "OWNER_";
    QTest::newRow("mixed case kept") << "_Title" << "Title_";
    QTest::newRow("already physical") << "Closed_" << "Closed_";
    QTest::newRow("no underscore") << "TableName" << "TableName_";
    QTest::newRow("index constant") << "_OWNER_IDX" << "OWNER_IDX_";
    // The rename map is looked up on the name as written: "_Perm" is not "Perm".
    QTest::newRow("_Perm is not renamed") << "_Perm" << "Perm_";
    // The exact names Perm, Default, Update and E-Mail are replaced by fixed physical names.
    QTest::newRow("Perm renamed") << "Perm" << "User_Perm_";
    QTest::newRow("Default renamed") << "Default" << "Default_Value_";
    QTest::newRow("Update renamed") << "Update" << "Updated_";
    QTest::newRow("E-Mail renamed") << "E-Mail" << "Email_";
    QTest::newRow("_Update is not renamed") << "_Update" << "Update_";
    // Blanks and dashes turn into underscores before the trailing one is added; E-Mail instead
    // loses its dash through the rename map.
    QTest::newRow("blank") << "Due Date" << "Due_Date_";
    QTest::newRow("dash") << "Ext-Ref" << "Ext_Ref_";
    // A lone underscore and the empty string come back unchanged.
    QTest::newRow("only an underscore") << "_" << "_";
    QTest::newRow("empty") << "" << "";
}

void TestCatalogNames::physicalNames()
{
    QFETCH(QString, logical);
    QFETCH(QString, physical);
    QCOMPARE(physicalFieldName(logical), physical);
    // Converting twice changes nothing: physical names pass through stored texts again.
    QCOMPARE(physicalFieldName(physicalFieldName(logical)), physical);
}

void TestCatalogNames::storedNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // Every spelling of Customer, with or without an underscore on either side and in any case,
    // maps to Company_. Customer_No is a different name and only gains its trailing underscore.
    QTest::newRow("Customer_") << "Customer_" << "Company_";
    QTest::newRow("_Customer") << "_Customer" << "Company_";
    QTest::newRow("CUSTOMER_ upper case") << "CUSTOMER_" << "Company_";
    QTest::newRow("Customer without underscore") << "Customer" << "Company_";
    QTest::newRow("customer number untouched") << "Customer_No" << "Customer_No_";
    QTest::newRow("Due Date") << "Due Date" << "Due_Date_";
    QTest::newRow("E-Mail") << "E-Mail" << "Email_";
    QTest::newRow("Perm") << "Perm" << "User_Perm_";
    QTest::newRow("_Perm") << "_Perm" << "Perm_";
    // Surrounding blanks are trimmed before conversion, and a lower-case name keeps its case.
    QTest::newRow("blanks around") << "  _OWNER " << "OWNER_";
    QTest::newRow("lower-cased form field") << "owner_" << "owner_";
}

void TestCatalogNames::storedNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(storedFieldName(stored), expected);
}

void TestCatalogNames::keyValueLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // Only the text before the first '=' is converted; in "_Title=_Title = x" the value "_Title =
    // x" is kept exactly as written. An empty value keeps its '=', and a line without '=' is
    // converted as a bare name.
    QTest::newRow("key converted") << "_OWNER=Smith" << "OWNER_=Smith";
    QTest::newRow("value kept as written") << "_Title=_Title = x" << "Title_=_Title = x";
    QTest::newRow("customer key") << "Customer_=Acme" << "Company_=Acme";
    QTest::newRow("empty value") << "Due Date=" << "Due_Date_=";
    QTest::newRow("bare key") << "E-Mail" << "Email_";
}

void TestCatalogNames::keyValueLines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(storedKeyValueLine(line), expected);
}

void TestCatalogNames::storedIndexNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("oracle");
    QTest::addColumn<QString>("expected");

    // On Oracle the table name and an underscore go in front, so LOG with OWNER_IDX_ gives
    // LOG_OWNER_IDX_. This is skipped when the name already holds the table name, at its start or
    // inside it.
    QTest::newRow("oracle adds the table") << "OWNER_IDX_" << "LOG" << true << "LOG_OWNER_IDX_";
    QTest::newRow("oracle from logical") << "_PRI_IDX" << "LOG" << true << "LOG_PRI_IDX_";
    QTest::newRow("oracle keeps a prefixed name") << "LOG_OWNER_IDX_" << "LOG" << true << "LOG_OWNER_IDX_";
    QTest::newRow("oracle, name holds the table") << "IDX_LOG_" << "LOG" << true << "IDX_LOG_";
    // On the other backend a leading table prefix is removed, matched without regard to case
    // ("LOG_" for table Log), while a table name inside the index name stays.
    QTest::newRow("mssql removes the table") << "LOG_OWNER_IDX_" << "Log" << false << "OWNER_IDX_";
    QTest::newRow("mssql keeps a plain name") << "OWNER_IDX_" << "Log" << false << "OWNER_IDX_";
    QTest::newRow("mssql keeps the table inside") << "OWNER_LOG_IDX_" << "Log" << false << "OWNER_LOG_IDX_";
    // An empty index name stays empty on both backends.
    QTest::newRow("all records order, oracle") << "" << "LOG" << true << "";
    QTest::newRow("all records order, mssql") << "" << "Log" << false << "";
}

void TestCatalogNames::storedIndexNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, table);
    QFETCH(bool, oracle);
    QFETCH(QString, expected);
    QCOMPARE(storedIndexName(stored, table, oracle), expected);
}

// Only 0, 1 and 2 map to driver kinds; any other number, negative ones included, throws a
// KestError.
void TestCatalogNames::driverTypes()
{
    QCOMPARE(driverTypeFromInt(0), DriverType::MsSql);
    QCOMPARE(driverTypeFromInt(1), DriverType::Oracle);
    QCOMPARE(driverTypeFromInt(2), DriverType::PostgreSql);
    QVERIFY_THROWS_EXCEPTION(KestError, driverTypeFromInt(3));
    QVERIFY_THROWS_EXCEPTION(KestError, driverTypeFromInt(-1));
}

void TestCatalogNames::typeCodes_data()
{
    QTest::addColumn<Engine::FieldType>("type");
    QTest::addColumn<QString>("code");

    using Engine::FieldType;
    QTest::newRow("string") << FieldType::String << "ST";
    QTest::newRow("small integer") << FieldType::SmallInt << "SI";
    QTest::newRow("integer") << FieldType::Integer << "IN";
    QTest::newRow("float") << FieldType::Float << "FL";
    QTest::newRow("currency") << FieldType::Currency << "$$";
    QTest::newRow("boolean") << FieldType::Boolean << "BO";
    QTest::newRow("date-time") << FieldType::DateTime << "DT";
    QTest::newRow("date") << FieldType::Date << "DA";
    QTest::newRow("auto-increment") << FieldType::AutoInc << "AI";
    QTest::newRow("blob") << FieldType::Blob << "BL";
    QTest::newRow("memo") << FieldType::Memo << "ME";
}

// Each type maps to its code and back, and the reverse lookup ignores case, so "st" also gives
// String.
void TestCatalogNames::typeCodes()
{
    QFETCH(Engine::FieldType, type);
    QFETCH(QString, code);
    QCOMPARE(CatalogTypeCodes::typeCode(type), code);
    QCOMPARE(CatalogTypeCodes::fieldTypeFromCode(code), type);
    QCOMPARE(CatalogTypeCodes::fieldTypeFromCode(code.toLower()), type);
}

// Time has no code and yields an empty string, while an unknown or empty code throws rather than
// returning a type.
void TestCatalogNames::unknownTypeCode()
{
    QCOMPARE(CatalogTypeCodes::typeCode(Engine::FieldType::Time), QString());
    QVERIFY_THROWS_EXCEPTION(KestError, CatalogTypeCodes::fieldTypeFromCode(QStringLiteral("XX")));
    QVERIFY_THROWS_EXCEPTION(KestError, CatalogTypeCodes::fieldTypeFromCode(QString()));
}

QTEST_GUILESS_MAIN(TestCatalogNames)
#include "test_catalog_names.moc"
