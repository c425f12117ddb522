/*
 * Exercises the pure rules behind catalog datasets without any database: which fields may appear
 * in a label list for a given width, how loadFieldLabels fills a caller's list, which null fields
 * must be zeroed, and how the record-count SQL is built and guarded. Each table-driven pair has a
 * _data function that declares columns and rows. A matching test function fetches every column by
 * the same name and compares one rule call against the expected result.
 */
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_dataset_rules.h"

#include <QTest>

using namespace CatalogDatasetRules;
using Engine::FieldType;

class TestCatalogDatasetRules : public QObject
{
    Q_OBJECT

private slots:
    void labelQualification_data();
    void labelQualification();
    void labelsKeepOptionalFieldsOnTheFormOnly();
    void labelsOfNullList();
    void zeroFields_data();
    void zeroFields();
    void recordCountSql();
};

// Rows show that width only limits strings: a size-40 string fits width 40 and a size-80 one does
// not, while integer, word, BCD, time and auto-increment fields pass even at width 0 or 20.
// AnyWidth lifts the string limit but still refuses memos, and AnyWidthWithMemos also admits
// memos. Hidden fields, blobs and unknown types fail in every row.
void TestCatalogDatasetRules::labelQualification_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("qualifies");

    QTest::newRow("string within width") << FieldType::String << 40 << false << 40 << true;
    QTest::newRow("string too wide") << FieldType::String << 80 << false << 40 << false;
    QTest::newRow("any width") << FieldType::String << 254 << false << AnyWidth << true;
    QTest::newRow("hidden") << FieldType::String << 10 << true << AnyWidth << false;
    QTest::newRow("integer") << FieldType::Integer << 0 << false << 20 << true;
    QTest::newRow("word") << FieldType::Word << 0 << false << 20 << true;
    QTest::newRow("BCD") << FieldType::BCD << 0 << false << 0 << true;
    QTest::newRow("time") << FieldType::Time << 0 << false << 20 << true;
    QTest::newRow("auto-increment") << FieldType::AutoInc << 0 << false << 20 << true;
    QTest::newRow("memo, any width") << FieldType::Memo << 0 << false << AnyWidth << false;
    QTest::newRow("memo, with memos") << FieldType::Memo << 0 << false << AnyWidthWithMemos << true;
    QTest::newRow("hidden memo, with memos") << FieldType::Memo << 0 << true << AnyWidthWithMemos << false;
    QTest::newRow("wide string, with memos") << FieldType::String << 255 << false << AnyWidthWithMemos << true;
    QTest::newRow("blob never") << FieldType::Blob << 0 << false << AnyWidthWithMemos << false;
    QTest::newRow("unknown never") << FieldType::Unknown << 0 << false << AnyWidth << false;
}

void TestCatalogDatasetRules::labelQualification()
{
    QFETCH(FieldType, type);
    QFETCH(int, size);
    QFETCH(bool, hidden);
    QFETCH(int, width);
    QFETCH(bool, qualifies);
    QCOMPARE(qualifiesForFieldLabels(type, size, hidden, width), qualifies);
}

// Runs one field list through loadFieldLabels at three widths and then with no form predicate.
// Each call replaces the list's contents, so the "left over" entry and earlier results never
// survive. Owner and Region appear only while the predicate accepts their names, Unused is never
// accepted, and the hidden Check_Cmt_ never shows.
void TestCatalogDatasetRules::labelsKeepOptionalFieldsOnTheFormOnly()
{
    const TCatalog catalog;
    const QList<TLabelField> fields{
        {"ID_", "ID", FieldType::Integer, 0, false},
        {"OWNER_", "Owner", FieldType::String, 40, false},    // default form field
        {"Text3_", "Region", FieldType::String, 40, false},   // custom field
        {"Text4_", "Unused", FieldType::String, 40, false},   // custom field, not on the form
        {"Title_", "", FieldType::String, 80, false},         // no label: its name
        {"Check_Cmt_", "Check", FieldType::SmallInt, 0, true},
        {"DESCRIPTION_", "Description", FieldType::Memo, 0, false},
    };
    const auto onForm = [](const QString &name) { return name == "OWNER_" || name == "Text3_"; };

    QStringList labels{"left over"};
    loadFieldLabels(catalog, fields, AnyWidth, onForm, &labels);
    // Title_ has an empty label, so its name stands in; Description is a memo and stays out at
    // AnyWidth.
    QCOMPARE(labels, QStringList({"ID", "Owner", "Region", "Title_"}));

    loadFieldLabels(catalog, fields, 40, onForm, &labels);
    // Width 40 drops the 80-character Title_ but keeps the 40-character strings.
    QCOMPARE(labels, QStringList({"ID", "Owner", "Region"}));

    loadFieldLabels(catalog, fields, AnyWidthWithMemos, onForm, &labels);
    QCOMPARE(labels.last(), "Description");

    // Without a form no optional field is offered.
    loadFieldLabels(catalog, fields, AnyWidth, {}, &labels);
    QCOMPARE(labels, QStringList({"ID", "Title_"}));
}

// A null output list is rejected with a KestError whose message must match exactly.
void TestCatalogDatasetRules::labelsOfNullList()
{
    try {
        loadFieldLabels(TCatalog(), {}, AnyWidth, {}, nullptr);
        QFAIL("no error for a null list");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), "Null List Passed to LoadFieldLabels");
    }
}

// Rows show a null small integer is zeroed whether required or not, and a null BCD only when
// required. Null integer and float fields are not zeroed even when required, and a field holding a
// value is left alone.
void TestCatalogDatasetRules::zeroFields_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("zero");

    QTest::newRow("null small integer") << FieldType::SmallInt << true << false << true;
    QTest::newRow("small integer with a value") << FieldType::SmallInt << false << false << false;
    QTest::newRow("null required BCD") << FieldType::BCD << true << true << true;
    QTest::newRow("null optional BCD") << FieldType::BCD << true << false << false;
    QTest::newRow("null integer") << FieldType::Integer << true << true << false;
    QTest::newRow("null float") << FieldType::Float << true << true << false;
}

void TestCatalogDatasetRules::zeroFields()
{
    QFETCH(FieldType, type);
    QFETCH(bool, isNull);
    QFETCH(bool, required);
    QFETCH(bool, zero);
    QCOMPARE(needsZero(type, isNull, required), zero);
}

// Table, field and value are joined into one Count statement on that field. A table or field name
// carrying extra statement text, or an empty value, makes the builder throw a KestError instead of
// returning SQL.
void TestCatalogDatasetRules::recordCountSql()
{
    QCOMPARE(CatalogDatasetRules::recordCountSql("Log", "OWNER_", "'SMITH'"),
             "Select Count(OWNER_) from Log where OWNER_='SMITH'");
    QVERIFY_THROWS_EXCEPTION(KestError, CatalogDatasetRules::recordCountSql("Log; drop table Log", "ID_", "1"));
    QVERIFY_THROWS_EXCEPTION(KestError, CatalogDatasetRules::recordCountSql("Log", "ID_) from People --", "1"));
    QVERIFY_THROWS_EXCEPTION(KestError, CatalogDatasetRules::recordCountSql("Log", "ID_", QString()));
}

QTEST_GUILESS_MAIN(TestCatalogDatasetRules)
#include "test_catalog_dataset_rules.moc"
