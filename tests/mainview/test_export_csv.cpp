/*
 * Tests ExportCSV on a TFilterTable over the fixture's FltRec table. Each test fills rows, sets
 * Columns, opens the table, calls ApplyColumns, exports, and reads the file back as UTF-8. The
 * tests compare the exact header and record text when a memo column is present, and round-trip
 * awkward texts through a small RFC 4180 reader. They also check that numbers ignore the default
 * locale, that a sorted, filtered set is written in its own order with the table's current record
 * restored, and that formula-like texts get an apostrophe. A failed export must report an error
 * and leave an existing file unchanged.
 */
#include "mainview/export_csv.h"

#include "recordsets/filter_fixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace FilterFixtureData;

namespace {

// A reader of RFC 4180 text: quoted fields with doubled quotes, CR LF records.
QList<QStringList> parseCsv(const QString &text)
{
    // A two-state reader: outside quotes, a quote starts quoting, a comma ends a field and CR LF
    // ends a record; inside quotes, a doubled quote adds one quote and a single quote ends
    // quoting. For example, "say ""hi""" yields say "hi".
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text that does not end in CR LF still yields its last record; text that does end in CR LF
    // adds no empty record after it.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives a null string, so the comparison that follows fails instead of the
    // test stopping.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QVariantList row(const QVariant &name, const QVariant &note, const QVariant &num, const QVariant &amount)
{
    // Ten values in the fixture's column order: name, note and num fill the first three places,
    // amount the fifth, and the rest are null.
    return {name, note, num, QVariant(), amount, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
}

} // namespace

class TestExportCsv : public QObject
{
    Q_OBJECT

private slots:
    void columnsAndQuoting_data();
    void columnsAndQuoting();
    void valuesSurviveTheRoundTrip_data() { addBackendColumn(); addBackendRows("export"); }
    void valuesSurviveTheRoundTrip();
    void numbersIgnoreTheLocale_data() { addBackendColumn(); addBackendRows("export"); }
    void numbersIgnoreTheLocale();
    void followsTheRecordSetAndKeepsThePosition_data() { addBackendColumn(); addBackendRows("export"); }
    void followsTheRecordSetAndKeepsThePosition();
    void failureLeavesTheOldFile_data() { addBackendColumn(); addBackendRows("export"); }
    void failureLeavesTheOldFile();
    void formulasAreWrittenAsText_data();
    void formulasAreWrittenAsText();
};

// A memo column writes no value: an empty column after a written one,
// nothing before the first; the header lines up with the records.
void TestExportCsv::columnsAndQuoting_data()
{
    // Texts and header labels are written quoted and numbers bare, so 5 appears as 5 and alpha as
    // "alpha".
    QTest::addColumn<Engine::Backend>("backend");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("expected");
    for (Engine::Backend backend : testBackends()) {
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        // With the memo first, nothing is written for it and no leading comma appears, so header
        // and record each have two cells.
        QTest::newRow((name + ": memo first").constData()) << backend << QStringList{"Note_", "Name_", "Num_"}
                                             << QStringLiteral("\"Name\",\"Number\"\r\n\"alpha\",5\r\n");
        // With the memo between, its empty cell shows as two commas in a row in both the header
        // and the record.
        QTest::newRow((name + ": memo between").constData()) << backend << QStringList{"Name_", "Note_", "Num_"}
                                               << QStringLiteral("\"Name\",,\"Number\"\r\n\"alpha\",,5\r\n");
        QTest::newRow((name + ": memo last").constData()) << backend << QStringList{"Name_", "Num_", "Note_"}
                                            << QStringLiteral("\"Name\",\"Number\",\r\n\"alpha\",5,\r\n");
    }
}

void TestExportCsv::columnsAndQuoting()
{
    QFETCH(Engine::Backend, backend);
    QFETCH(QStringList, columns);
    QFETCH(QString, expected);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill({{1, row("alpha", "a long note", 5, QVariant())}});

    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.Columns = columns;
    table.open();
    // The display labels are set after ApplyColumns and before the export, so the header uses Name
    // and Number rather than the field names.
    table.ApplyColumns();
    table.fieldByName(QStringLiteral("Name_"))->setDisplayLabel(QStringLiteral("Name"));
    table.fieldByName(QStringLiteral("Num_"))->setDisplayLabel(QStringLiteral("Number"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY2(ExportCSV(table, path, &error), qPrintable(error));
    QCOMPARE(readFile(path), expected);
}

// Quotes, commas and line breaks inside texts come back as they were.
void TestExportCsv::valuesSurviveTheRoundTrip()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    // The names cover an embedded quote, a comma, a CR LF inside a value, a value of two quotes, a
    // null and non-ASCII text.
    const QStringList names = {QStringLiteral("say \"hi\""), QStringLiteral("a, b"), QStringLiteral("two\r\nlines"),
                               QStringLiteral("\"\""), QString(), QStringLiteral("Grüße, 東京")};
    QList<FilterRow> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << FilterRow{i + 1, row(names[i].isNull() ? QVariant() : QVariant(names[i]), QVariant(), i, QVariant())};
    fixture.fill(rows);

    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.Columns = {QStringLiteral("Name_"), QStringLiteral("Num_")};
    table.open();
    table.ApplyColumns();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QVERIFY(ExportCSV(table, path));

    const QList<QStringList> records = parseCsv(readFile(path));
    // One header plus one record per name; the CR LF inside the third name must stay inside its
    // quoted field and not start a record.
    QCOMPARE(records.size(), names.size() + 1);
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(records[i + 1].size(), 2);
        // A null name reads back as an empty field; QString compares a null and an empty string as
        // equal.
        QCOMPARE(records[i + 1][0], names[i].isNull() ? QString() : names[i]);
        QCOMPARE(records[i + 1][1], QString::number(i));
    }
}

void TestExportCsv::numbersIgnoreTheLocale()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill({{1, row("x", QVariant(), 1234567, 1234.5)}, {2, row("y", QVariant(), -3, -0.25)}});

    // The locale is put back before QVERIFY, so a failed export cannot leave German as the default
    // for later tests.
    const QLocale previous;
    // German uses a decimal comma and dot grouping, so locale-aware output would read 1.234,5
    // instead of 1234.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.Columns = {QStringLiteral("Num_"), QStringLiteral("Amount_")};
    table.open();
    table.ApplyColumns();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const bool written = ExportCSV(table, path);
    QLocale::setDefault(previous);
    QVERIFY(written);

    const QList<QStringList> records = parseCsv(readFile(path));
    // value() returns an empty list when the record is missing, so a short file fails the
    // comparison without reading past the end.
    QCOMPARE(records.value(1), (QStringList{"1234567", "1234.5"}));
    QCOMPARE(records.value(2), (QStringList{"-3", "-0.25"}));
}

// A sorted and filtered set is written in its own order, and the table is
// back on the record it was on.
void TestExportCsv::followsTheRecordSetAndKeepsThePosition()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill({{1, row("c", QVariant(), 10, QVariant())},
                  {2, row("a", QVariant(), 20, QVariant())},
                  {3, row("b", QVariant(), 30, QVariant())},
                  {4, row("skip", QVariant(), 40, QVariant())}});

    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.Columns = {QStringLiteral("Name_")};
    table.Sorts = {QStringLiteral("Name_")};
    TFilteritem condition;
    condition.fieldName = QStringLiteral("Num_");
    condition.values = {QStringLiteral("40")};
    // matchNot makes the condition exclude rows whose Num_ is 40, which removes the "skip" row.
    condition.matchNot = true;
    table.filter().add(condition);
    // The sort and filter are flagged before open, so the opened query already applies both.
    table.setSortOrFilter(true);
    table.open();
    table.ApplyColumns();
    // In name order a, b, c, one step forward lands on b, so the restore is checked on a record
    // other than the first.
    table.next();
    const QString current = table.fieldByName(QStringLiteral("Name_"))->asString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QVERIFY(ExportCSV(table, path));
    const QList<QStringList> records = parseCsv(readFile(path));
    // mid(1) drops the header; the records must follow the sorted set and leave out the filtered
    // row.
    QCOMPARE(records.mid(1), (QList<QStringList>{{"a"}, {"b"}, {"c"}}));
    QCOMPARE(table.fieldByName(QStringLiteral("Name_"))->asString(), current);
}

// Texts a spreadsheet would run as a formula get an apostrophe in front;
// numbers, negative ones too, stay numbers.
void TestExportCsv::formulasAreWrittenAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("expected");
    // The apostrophe goes inside the quotes, before the text; the doubled quotes come from the
    // usual CSV escaping of the quotes in the formula.
    QTest::newRow("equals") << "=HYPERLINK(\"http://x\",\"y\")" << QVariant(1) << QVariant(2.5)
                            << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",1,2.5";
    QTest::newRow("plus") << "+cmd|' /C calc'!A0" << QVariant() << QVariant() << "\"'+cmd|' /C calc'!A0\",,";
    // A minus followed by more than a number still starts a formula, so -2+3 gets the apostrophe.
    QTest::newRow("minus before a formula") << "-2+3" << QVariant() << QVariant() << "\"'-2+3\",,";
    QTest::newRow("at") << "@SUM(A1:A9)" << QVariant() << QVariant() << "\"'@SUM(A1:A9)\",,";
    QTest::newRow("leading tab") << "\t=1+1" << QVariant() << QVariant() << "\"'\t=1+1\",,";
    QTest::newRow("leading carriage return") << "\r=1+1" << QVariant() << QVariant() << "\"'\r=1+1\",,";
    // "-12" as text reads as a number, so it is written without an apostrophe. The Num_ and
    // Amount_ cells stay bare numbers.
    QTest::newRow("negative numbers stay numbers") << "-12" << QVariant(-12) << QVariant(-3.5) << "\"-12\",-12,-3.5";
    QTest::newRow("a number in a text stays") << "-3.5" << QVariant() << QVariant() << "\"-3.5\",,";
    QTest::newRow("an equals sign inside") << "a = b" << QVariant() << QVariant() << "\"a = b\",,";
    QTest::newRow("a hyphen inside") << "well-known" << QVariant(0) << QVariant(0.0) << "\"well-known\",0,0";
}

void TestExportCsv::formulasAreWrittenAsText()
{
    QFETCH(QString, name);
    QFETCH(QVariant, number);
    QFETCH(QVariant, amount);
    QFETCH(QString, expected);
    // The case is about text formatting, so one backend is enough.
    KEST_TEST_DATABASE(db, Engine::Backend::SQLite);
    FilterFixture fixture(*db);
    fixture.fill({{1, row(name, QVariant(), number, amount)}});

    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.Columns = {QStringLiteral("Name_"), QStringLiteral("Num_"), QStringLiteral("Amount_")};
    table.open();
    table.ApplyColumns();
    // A label from a shared file is a cell of the file too.
    table.fieldByName(QStringLiteral("Name_"))->setDisplayLabel(QStringLiteral("=Name"));
    table.fieldByName(QStringLiteral("Num_"))->setDisplayLabel(QStringLiteral("Number"));
    table.fieldByName(QStringLiteral("Amount_"))->setDisplayLabel(QStringLiteral("Amount"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    QVERIFY2(ExportCSV(table, path, &error), qPrintable(error));
    // The header needs the same escaping: a label starting with = is written as "'=Name".
    QCOMPARE(readFile(path), QStringLiteral("\"'=Name\",\"Number\",\"Amount\"\r\n") + expected + QStringLiteral("\r\n"));
}

void TestExportCsv::failureLeavesTheOldFile()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    fixture.fill({{1, row("x", QVariant(), 1, QVariant())}});
    QTemporaryDir dir;

    // A closed record set writes nothing over the old file.
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    {
        // The inner block closes the QFile, so "previous" is on disk before the export is tried.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous\r\n");
    }
    // This table is never opened, so the export must fail before it touches the file.
    TFilterTable closed(fixture.database(), QStringLiteral("FltRec"));
    QString error;
    QVERIFY(!ExportCSV(closed, path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), QStringLiteral("previous\r\n"));

    // A folder that does not exist is an error, not a silent success.
    TFilterTable table(fixture.database(), QStringLiteral("FltRec"));
    table.open();
    error.clear();
    // The missing subfolder is not created, so the export must fail and say why.
    QVERIFY(!ExportCSV(table, dir.filePath(QStringLiteral("missing/out.csv")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestExportCsv)
#include "test_export_csv.moc"
