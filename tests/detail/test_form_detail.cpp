/*
 * Tests TQuilFormDetail::render, which turns option strings, the loaded form definition and the
 * Log table into text, RTF or HTML lines, compared line by line with fixture files. initTestCase
 * builds one SQLite Log table and one form definition, and all tests share them. Options control
 * the column count, blank lines, fonts and the Col keys; without Col keys the form's own columns
 * are used. cleanupTestCase releases the table, session and database in that order.
 */
#include "detail/form_detail.h"

#include "core/ini_memo.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/form_definition.h"
#include "platform/engine/database.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QFile>
#include <QtTest>

#include <memory>

// Needed so Format can be a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(TQuilFormDetail::Format)

namespace {

// A fixture file of tests/fixtures/form_detail, as its lines.
QStringList expectedLines(const QString &name)
{
    // The fixture root comes from the environment; qFatal stops the whole run when it or a fixture
    // is missing.
    const QString root = qEnvironmentVariable("KEST_TEST_FIXTURES");
    if (root.isEmpty())
        qFatal("KEST_TEST_FIXTURES is not set: run the test through ctest");
    QFile file(root + QStringLiteral("/form_detail/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    QString text = QString::fromUtf8(file.readAll());
    // The trailing newline is chopped so splitting does not add an empty last line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace

class TestFormDetail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void blocks_data();
    void blocks();
    void withoutBlankLines();
    void rowsStopAt101();

private:
    TCatalog m_catalog;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Engine::Session> m_session;
    std::unique_ptr<Engine::Table> m_log;
    std::unique_ptr<TFormDefinition> m_form;
};

void TestFormDetail::initTestCase()
{
    m_db = TestDatabase::create(Engine::Backend::SQLite, nullptr);
    QVERIFY(m_db);
    m_session = std::make_unique<Engine::Session>();
    m_session->addAlias(QStringLiteral("Kest"), m_db->params());
    Engine::Database *database = m_session->database(QStringLiteral("Kest"));
    database->createTable(catalogTableDef(m_catalog, CatalogTable::Log));
    m_log = std::make_unique<Engine::Table>(database, m_catalog.tableName(CatalogTable::Log));
    m_log->open();
    // _Est_Effort brings its partner; _Act_Effort is not listed itself.
    TIniMemo ini;
    // nosuchfield is listed on the form; rows built from the form must skip it.
    ini.SetText(QStringLiteral("[LogForm]\nCol0=_status;_est_effort\nCol1=_title;nosuchfield\n"
                               "Col2=_owner;_priority;_co_owner\nCol3=text1_\n"));
    m_form = std::make_unique<TFormDefinition>(m_catalog);
    m_form->load(ini);
}

void TestFormDetail::cleanupTestCase()
{
    m_log.reset();
    m_session.reset();
    m_db.reset();
}

void TestFormDetail::blocks_data()
{
    using F = TQuilFormDetail::Format;
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<F>("format");
    QTest::addColumn<QString>("fixture");
    // Col4 is ignored because Col3 is absent, so only Col1 and Col2 are read.
    QTest::newRow("text: ColCount 3 falls back to 1, unknown field skipped")
        << QStringList{QStringLiteral("ColCount=3"), QStringLiteral("Col1=_STATUS;Title_"),
                       QStringLiteral("Col2=_OWNER;NoSuchField"), QStringLiteral("Col4=_Project")}
        << F::Text << QStringLiteral("text_colcount3.txt");
    QTest::newRow("RTF: the form's columns with partners, two output columns")
        << QStringList{} << F::Rtf << QStringLiteral("rtf_form.txt");
    // ColCount=0 must match the same fixture as giving no options at all.
    QTest::newRow("RTF: ColCount 0 is the default")
        << QStringList{QStringLiteral("ColCount=0")} << F::Rtf << QStringLiteral("rtf_form.txt");
    QTest::newRow("HTML: two columns, fonts, a quoted value left out")
        << QStringList{QStringLiteral("ColCount=2"),        QStringLiteral("BlankLines=0"),
                       QStringLiteral("Label.color=red"),   QStringLiteral("Label.size=2"),
                       QStringLiteral("Value.face=Arial"),  QStringLiteral("Value.color=\"><script>"),
                       QStringLiteral("Value.size=3>"),     QStringLiteral("Label.face=Ari'al"),
                       QStringLiteral("Label.ColSize0=40"), QStringLiteral("Col1=_STATUS"),
                       QStringLiteral("Col2=Title_;_OWNER")}
        << F::Html << QStringLiteral("html_two_columns.txt");
    QTest::newRow("HTML: one column, a band between the columns")
        << QStringList{QStringLiteral("ColCount=1"), QStringLiteral("Col1=_STATUS"), QStringLiteral("Col2=_OWNER")}
        << F::Html << QStringLiteral("html_one_column.txt");
    // This row shares its fixture with the two-column row above. So the quoted or tag-bearing
    // values there give the same output as leaving them out, ColCount 5 acts as 2, and Col4 is
    // dropped.
    QTest::newRow("HTML: ColCount 5 falls back to 2, Col keys stop at the first gap")
        << QStringList{QStringLiteral("ColCount=5"),         QStringLiteral("BlankLines=0"),
                       QStringLiteral("Label.color=red"),    QStringLiteral("Label.size=2"),
                       QStringLiteral("Value.face=Arial"),   QStringLiteral("Col1=_STATUS"),
                       QStringLiteral("Col2=Title_;_OWNER"), QStringLiteral("Col4=_Project")}
        << F::Html << QStringLiteral("html_two_columns.txt");
}

void TestFormDetail::blocks()
{
    QFETCH(QStringList, options);
    QFETCH(TQuilFormDetail::Format, format);
    QFETCH(QString, fixture);
    TQuilFormDetail detail(*m_form);
    QCOMPARE(detail.render(options, format, *m_log), expectedLines(fixture));
}

void TestFormDetail::withoutBlankLines()
{
    // No leading spacer, and the empty row between bands goes too.
    TQuilFormDetail detail(*m_form);
    const QStringList lines = detail.render({QStringLiteral("BlankLines=0")}, TQuilFormDetail::Format::Rtf, *m_log);
    QStringList expected = expectedLines(QStringLiteral("rtf_form.txt"));
    // The BlankLines=0 output must equal the full RTF fixture minus these two spacer lines.
    expected.removeAll(QStringLiteral("\\par "));
    expected.removeAll(QStringLiteral("\\par \\tab\\tab "));
    QCOMPARE(lines, expected);
}

void TestFormDetail::rowsStopAt101()
{
    QStringList many;
    // 150 names cycle through Text1_ to Text20_. Output is cut at MaxRows rows plus one other
    // line. Repeats are not merged: row 101 is i=100, and 100 % 20 + 1 = 1 gives Text1_.
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("Text%1_").arg(i % 20 + 1);
    TQuilFormDetail detail(*m_form);
    const QStringList lines =
        detail.render({QStringLiteral("Col1=") + many.join(u';')}, TQuilFormDetail::Format::Text, *m_log);
    QCOMPARE(lines.size(), 1 + TQuilFormDetail::MaxRows);
    QCOMPARE(lines.last(), QStringLiteral("[Text1_!Label]:\t[Text1_]"));
}

QTEST_GUILESS_MAIN(TestFormDetail)
#include "test_form_detail.moc"
