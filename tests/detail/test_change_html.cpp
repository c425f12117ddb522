// The change history page of a work request: what each kind of change row
// shows, that data never becomes markup, one whole page against a fixture, and
// the rows read from the change table in key order on both backends.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/change_html.h"
#include "detail/change_text.h"
#include "detail/quil_change_history.h"
#include "detail/rule_control.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

using Engine::Backend;

namespace {

// Opening tags of struck old text, underlined inserted text and bracketed markers such as
// <Cleared>. The expected cells below are built from these, so a change to this markup shows in
// every case.
const QString Strike = QStringLiteral("<strike><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#008080\">");
const QString Under = QStringLiteral("<u><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#0000ff\">");
const QString Marker = QStringLiteral("<font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000080\">");
// Start of a value cell. values() finds cells only by this exact prefix, so header and label cells
// never count as values.
const QString ValueCell = QStringLiteral("<td height=\"10\" valign=\"top\"><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000000\">");

// Builds one change row on a fixed day at 9:minute. groupsByUserAndMinute varies the user and the
// minute to split groups, and the change ID only matters where order is checked.
TChangeRow row(const QString &info, const QString &user = QStringLiteral("ann"), int minute = 0, qint64 changeId = 1)
{
    return {changeId, QDateTime(QDate(2026, 3, 4), QTime(9, minute)), user, info};
}

// The value cells of a page, each without its cell markup.
QStringList values(const QStringList &lines)
{
    QStringList cells;
    for (const QString &line : lines) {
        // A line without the prefix yields no cell. For a line with it, the text after the prefix
        // is kept and the trailing </font></td> is cut off, so each value cell is expected to
        // close at the end of its line.
        const qsizetype at = line.indexOf(ValueCell);
        if (at >= 0)
            cells.append(line.mid(at + ValueCell.size()).chopped(int(QStringLiteral("</font></td>").size())));
    }
    return cells;
}

// Reads a fixture as UTF-8 from the change_html folder under KEST_TEST_FIXTURES. An unset variable
// or a missing file ends the whole run through qFatal instead of failing one case.
QString fixture(const QString &name)
{
    const QString root = qEnvironmentVariable("KEST_TEST_FIXTURES");
    if (root.isEmpty())
        qFatal("KEST_TEST_FIXTURES is not set: run the test through ctest");
    QFile file(root + QStringLiteral("/change_html/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestChangeHtml : public QObject
{
    Q_OBJECT

private slots:
    // A C locale default keeps numbers, day names and month names in the rendered text the same on
    // every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void rendersEntries_data();
    void rendersEntries();
    void groupsByUserAndMinute();
    void marksWhatTheWriterRecorded();
    void wholePageMatchesFixture();
    void reportsWhetherThePageChanged();
    void readsRowsInKeyOrder_data() { addBackendColumn(); addBackendRows("change rows"); }
    void readsRowsInKeyOrder();
    void rendersWhatSavesWrote_data() { addBackendColumn(); addBackendRows("saves"); }
    void rendersWhatSavesWrote();
};

void TestChangeHtml::rendersEntries_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QStringList>("expected"); // the value cells, in order; empty: nothing rendered
    const QString m = Marker;
    const QString s = Strike;
    const QString u = Under;
    const QString e = QStringLiteral("</font></strike>");
    const QString ue = QStringLiteral("</font></u>");
    // A null change text gives an empty page, which is checked through isEmpty() instead of
    // through the cell list.
    QTest::newRow("empty text renders nothing") << QString() << QStringList();
    // A .1/.2 pair of one key renders the new value, two spaces, then the old value struck
    // through.
    QTest::newRow("old and new") << "[Log.Edits]\r\nPRIORITY_.1=High\r\nPRIORITY_.2=Low\r\n"
                                 << QStringList{"Low  " + s + "High" + e};
    // With only a .1 line the value was removed: an escaped <Cleared> marker takes the new value's
    // place.
    QTest::newRow("cleared") << "[Log.Edits]\r\nPRIORITY_.1=High\r\n"
                             << QStringList{m + "&lt;Cleared&gt;</font>  " + s + "High" + e};
    QTest::newRow("new only") << "[Log.Edits]\r\n_Est_Effort.2=5\r\n" << QStringList{"5"};
    // Pairing needs the same key, so _STATUS.1 and _OWNER.2 stay two cells, and the first reads as
    // cleared.
    QTest::newRow(".2 of another field is not paired")
        << "[Log.Edits]\r\n_STATUS.1=Open\r\n_OWNER.2=bob\r\n"
        << QStringList{m + "&lt;Cleared&gt;</font>  " + s + "Open" + e, "bob"};
    // Lines with no suffix, with .3, or with no '=' produce no cell.
    QTest::newRow("keys without .1/.2 are skipped") << "[Log.Edits]\r\n_STATUS=Open\r\n_STATUS.3=x\r\nnoequals\r\n"
                                                     << QStringList();
    QTest::newRow("hidden fields") << "[Log.Edits]\r\n_Approved.2=1\r\n_Comment_ID.2=4\r\n" << QStringList();
    QTest::newRow("values are escaped") << "[Log.Edits]\r\n_Title.2=<script>alert(\"x\")</script> & co\r\n"
                                        << QStringList{"&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co"};
    // Worked memo case: the header gives 9 characters before the change, 0 removed and 5 inserted.
    // In 'some text more' the first 9 characters stay plain and ' more' is underlined.
    QTest::newRow("appended word") << "[Log._DESCRIPTION]\r\nInf=1,1,9,0,5,1,,\r\nsome text more\r\n"
                                   << QStringList{"some text" + u + " more" + ue};
    // Here before=6, removed=3 and inserted=3, so 'b c d ' stays plain, 'old' is struck and 'new'
    // is underlined. With 0 in the first two header fields the expected text adds '...' on both
    // sides.
    QTest::newRow("middle of a long text")
        << "[Log._DESCRIPTION]\r\nInf=0,0,6,3,3,1,,\r\nb c d oldnew e f \r\n"
        << QStringList{"...b c d " + s + "old" + e + u + "new" + ue + " e f..." + " "};
    // The -1 header of a new text asks for no markup: the lines are escaped and joined with <br>.
    QTest::newRow("new description: no markup") << "[Log._DESCRIPTION]\r\nInf=-1,-1,,,,2,,\r\nfirst <b>\r\nsecond\r\n"
                                                << QStringList{"first &lt;b&gt;<br>second"};
    // Each malformed header here still shows the excerpt as plain text instead of dropping it:
    // letters, a negative length, or 1+0+99 characters claimed for the 2-character 'ab'.
    QTest::newRow("letters in the header: no markup") << "[Log._DESCRIPTION]\r\nInf=1,1,x,0,2,1,,\r\nab\r\n"
                                                      << QStringList{"ab"};
    QTest::newRow("negative length: no markup") << "[Log._DESCRIPTION]\r\nInf=1,1,-3,0,2,1,,\r\nab\r\n"
                                                << QStringList{"ab"};
    QTest::newRow("too large lengths: no markup") << "[Log._DESCRIPTION]\r\nInf=1,1,1,0,99,1,,\r\nab\r\n"
                                                  << QStringList{"ab"};
    // A line count of 9 over one line reads only what is there. 0+0+3 fits 'abc', so all of it is
    // underlined.
    QTest::newRow("more lines claimed than present") << "[Log._DESCRIPTION]\r\nInf=1,1,0,0,3,9,,\r\nabc"
                                                     << QStringList{u + "abc" + ue};
    // The count of 2 makes both following lines excerpt text, even the one that looks like a
    // section header.
    QTest::newRow("excerpt lines that look like sections stay text")
        << "[Log._Resolution]\r\nInf=-1,-1,,,,2,,\r\n[Log.Edits]\r\n_STATUS.2=x\r\n" << QStringList{"[Log.Edits]<br>_STATUS.2=x"};
    // A memo section whose first line is no Inf header is skipped, and reading resumes at the next
    // section.
    QTest::newRow("a memo section without header is skipped")
        << "[Log._DESCRIPTION]\r\nno header\r\n[Log.Edits]\r\n_STATUS.2=Open\r\n" << QStringList{"Open"};
    // An unreadable count reads lines up to the next section. The edits cell is expected before
    // the memo cell even though the memo section comes first in the text.
    QTest::newRow("unreadable line count reads to the next section")
        << "[Log._DESCRIPTION]\r\nInf=-1,-1,,,,z,,\r\none\r\ntwo\r\n[Log.Edits]\r\n_STATUS.2=Open\r\n"
        << QStringList{"Open", "one<br>two"};
    // Section names match regardless of case, so _Description renders like _DESCRIPTION.
    QTest::newRow("older clients' description section") << "[Log._Description]\r\nInf=-1,-1,,,,1,,\r\nold row\r\n"
                                                        << QStringList{"old row"};
    // In a note section the removed _Comments edit gives no cell of its own. The memo with nothing
    // inserted shows the whole note struck through.
    QTest::newRow("deleted note struck through")
        << "[LogCmt.Edits]\r\n_Comments.1=gone\r\n[LogCmt._Comments]\r\nInf=1,1,0,10,0,1,3,,\r\nwhole note\r\n"
        << QStringList{s + "whole note" + e};
    // In the older Comment section a removed value reads <Deleted> instead of <Cleared>.
    QTest::newRow("older clients' note edits render")
        << "[Comment.Edits]\r\n_Status.1=a\r\n" << QStringList{m + "&lt;Deleted&gt;</font>  " + s + "a" + e};
    // The 7 after the line count in the note's memo header becomes the note number in the marker
    // that _Discuss.2=1 renders.
    QTest::newRow("discuss marker with the note number")
        << "[LogCmt._Comments]\r\nInf=-1,-1,,,,1,7,,\r\nhi\r\n[Log.Edits]\r\n_Discuss.2=1\r\n"
        << QStringList{m + "&lt;Added to Note 7&gt;</font>", "hi"};
    // _Relation.2=1 with _OTHER_ID.2=12 renders as 'Child of 12', and _ID adds no cell.
    QTest::newRow("relation") << "[LogRel.Edits]\r\n_ID.2=5\r\n_OTHER_ID.2=12\r\n_Relation.2=1\r\n"
                              << QStringList{"Child of 12"};
    // _Type.2 picks the wording: 1 gives 'Copied from:' and 2 gives 'Copied and linked:', while no
    // type gives 'Linked to:'. The name is escaped, and only the file name of _Object follows in
    // brackets.
    QTest::newRow("attachment copied")
        << "[LogAtt.Edits]\r\n_Name.2=Plan <v2>\r\n_Object.2=C:\\Kest\\Attach\\plan.doc\r\n_Type.2=1\r\n"
        << QStringList{"Copied from: Plan &lt;v2&gt;  (plan.doc)"};
    QTest::newRow("attachment of an older client: linked")
        << "[LogAtt.Edits]\r\n_Name.2=Plan\r\n_Object.2=\\\\srv\\plan.txt\r\n" << QStringList{"Linked to: Plan  (plan.txt)"};
    QTest::newRow("copied and linked file loses its stored prefix")
        << "[LogAtt.Edits]\r\n_Name.2=N\r\n_Object.2=Req_5_2_my_file.txt\r\n_Type.2=2\r\n"
        << QStringList{"Copied and linked: N  (my_file.txt)"};
    // Types come from logFieldTypes. The half day past 46085 shows as noon, and 46090, five days
    // on, shows as a date only. The stored 0 stays '0' instead of becoming a date.
    QTest::newRow("date-time and date fields as dates, 0 as stored")
        << "[Log.Edits]\r\n_Open_Date.1=0\r\n_Open_Date.2=46085.5\r\n_Target.2=46090\r\n_Target_Date.2=46090\r\n"
        << QStringList{"4 Mar 2026 12:00:00  " + s + "0" + e, "9 Mar 2026", "9 Mar 2026"};
    // Text that is just the word Deleted, with or without a line end, renders the whole-request
    // deletion marker.
    QTest::newRow("deleted work request") << "Deleted" << QStringList{m + "&lt;Deleted&gt;</font>"};
    QTest::newRow("deleted work request, line end kept") << "Deleted\r\n" << QStringList{m + "&lt;Deleted&gt;</font>"};
    // An Inf header as the first line makes even an Edits section a memo, and the test expects no
    // cell from its key line.
    QTest::newRow("a memo section named Edits has no key lines")
        << "[Log.Edits]\r\nInf=-1,-1,,,,1,,\r\n_STATUS.2=x\r\n" << QStringList();
    // Small integer fields show 1 as Checked. Marker3 holds 0 on both sides, and since 0 counts as
    // empty it gives no cell.
    QTest::newRow("small integers are checked or nothing")
        << "[Log.Edits]\r\nMarker1_.2=1\r\nMarker2_.1=1\r\nMarker3_.1=0\r\nMarker3_.2=0\r\n"
        << QStringList{"Checked", m + "&lt;Cleared&gt;</font>  " + s + "Checked" + e};
}

void TestChangeHtml::rendersEntries()
{
    QFETCH(QString, info);
    QFETCH(QStringList, expected);
    TQuilChangeHTML html;
    // The cases look fields up without their outer underscores and in upper case: _Open_Date finds
    // OPEN_DATE and Marker1_ finds MARKER1.
    html.logFieldTypes = {{"OPEN_DATE", Engine::FieldType::DateTime}, {"TARGET_DATE", Engine::FieldType::Date},
                          {"TARGET", Engine::FieldType::String}, {"MARKER1", Engine::FieldType::SmallInt},
                          {"MARKER2", Engine::FieldType::SmallInt}, {"MARKER3", Engine::FieldType::SmallInt}};
    html.renderRows(5, QStringLiteral("T"), {row(info)});
    if (expected.isEmpty()) {
        QVERIFY(html.isEmpty());
        return;
    }
    QCOMPARE(values(html.HTMLLines()), expected);
    // Whatever the cells hold, no raw <script tag may reach the page.
    QVERIFY(!html.html().contains(QLatin1String("<script")));
}

// Texts the writer produced: the marked parts land on the changed words
// across line breaks, and a deleted note shows whole and struck through.
void TestChangeHtml::marksWhatTheWriterRecorded()
{
    // The input is built with ChangeText::Writer, so the rendering is checked against text the
    // writer really produces.
    ChangeText::Writer log(QStringLiteral("Log"));
    log.addEdit(QStringLiteral("PRIORITY_"), QStringLiteral("High"), QString());
    log.addMemo(QStringLiteral("DESCRIPTION_"), QStringLiteral("first line\r\nsecond <old> end"),
                QStringLiteral("first line\r\nsecond <new> end"));
    ChangeText::Writer note(QStringLiteral("LogCmt"));
    note.addEdit(QStringLiteral("_Comments"), QStringLiteral("x"), QString());
    // With no new text and note number 3, the note's whole old text should show struck, and the
    // page should name Note 3.
    note.addMemo(QStringLiteral("_Comments"), QStringLiteral("a & b"), QString(), QStringLiteral("3"));
    TQuilChangeHTML html;
    html.renderRows(1, QStringLiteral("T"), {row(log.text()), row(note.text())});
    const QStringList cells = values(html.HTMLLines());
    // Three cells are expected: the cleared priority, the description excerpt and the note. The
    // note's _Comments edit gives none.
    QCOMPARE(cells.size(), 3);
    QCOMPARE(cells.at(0), Marker + "&lt;Cleared&gt;</font>  " + Strike + "High</font></strike>");
    QVERIFY2(cells.at(1).contains(Strike + "old") && cells.at(1).contains(Under + "new"), qPrintable(cells.at(1)));
    // The excerpt keeps the unchanged start with its line break as <br>, and the angle bracket
    // escaped.
    QVERIFY2(cells.at(1).startsWith("first line<br>second &lt;"), qPrintable(cells.at(1)));
    QCOMPARE(cells.at(2), Strike + "a &amp; b</font></strike>");
    QVERIFY(html.html().contains(QLatin1String(">Note 3</font>")));
}

void TestChangeHtml::groupsByUserAndMinute()
{
    TQuilChangeHTML html;
    const QString edit = QStringLiteral("[Log.Edits]\r\n_STATUS.2=Open\r\n");
    // Rows 1 and 2 share user and minute and form one group. bob's row has no text and renders
    // nothing. <bob> at minute 1 and at minute 2 starts two more groups, so three headers are
    // expected.
    html.renderRows(5, QStringLiteral("T"),
                    {row(edit, "ann", 1, 1), row(edit, "ann", 1, 2), row(QString(), "bob", 1, 3), row(edit, "<bob>", 1, 4),
                     row(edit, "<bob>", 2, 5)});
    QStringList groups;
    for (const QString &line : html.HTMLLines()) {
        // Group headers are the lines opening with a th cell, and the caption sits between the
        // SIZE attribute and </font>.
        if (line.startsWith(QLatin1String("<TR> <th")))
            groups.append(line.section(QStringLiteral("SIZE=\"1\">"), 1).section(QStringLiteral("</font>"), 0, 0));
    }
    QCOMPARE(groups, (QStringList{"Wednesday, 4 March 2026 09:01:00 edit by ann", "Wednesday, 4 March 2026 09:01:00 edit by &lt;bob&gt;",
                                  "Wednesday, 4 March 2026 09:02:00 edit by &lt;bob&gt;"}));
}

void TestChangeHtml::wholePageMatchesFixture()
{
    TQuilChangeHTML html;
    // A title with markup characters, and two rows by different users at different minutes; the
    // fixture file holds the exact expected page.
    html.renderRows(42, QStringLiteral("Printer <jams> & smokes"),
                    {row(QStringLiteral("[Log.Edits]\r\nPRIORITY_.1=High\r\nPRIORITY_.2=Low\r\n_OWNER.1=ann\r\n"
                                        "[Log._DESCRIPTION]\r\nInf=1,1,9,0,5,1,,\r\nsome text more\r\n")),
                     row(QStringLiteral("[LogRel.Edits]\r\n_OTHER_ID.2=7\r\n_Relation.2=2\r\n"), QStringLiteral("bob"), 5, 2)});
    // The file ends with a CRLF that html() lacks, hence the appended line end.
    QCOMPARE(html.html() + QStringLiteral("\r\n"), fixture(QStringLiteral("page.html")));

    // Reusing the same object, body-only output without the report title leaves just the table,
    // opened on the first line and closed on the last.
    html.BodyOnly = true;
    html.ReportTitle = false;
    html.renderRows(42, QStringLiteral("x"), {row(QStringLiteral("[Log.Edits]\r\n_STATUS.2=Open\r\n"))});
    QVERIFY(html.HTMLLines().first().startsWith(QLatin1String("<table ")));
    QCOMPARE(html.HTMLLines().last(), QStringLiteral("</table>"));
}

void TestChangeHtml::reportsWhetherThePageChanged()
{
    TQuilChangeHTML html;
    const QList<TChangeRow> rows{row(QStringLiteral("[Log.Edits]\r\n_STATUS.2=Open\r\n"))};
    // renderRows reports whether the page changed. The same ID, title and rows a second time give
    // false, and a new title gives true again.
    QVERIFY(html.renderRows(1, QStringLiteral("T"), rows));
    QVERIFY(!html.renderRows(1, QStringLiteral("T"), rows));
    QVERIFY(html.renderRows(1, QStringLiteral("U"), rows));
}

void TestChangeHtml::readsRowsInKeyOrder()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TCatalog catalog(backend != Backend::SQLite, DriverType::PostgreSql);
    const TFieldNames &f = catalog.fields();
    Engine::Session session;
    session.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Database *database = session.database(QStringLiteral("Kest"));
    database->createTable(catalogTableDef(catalog, CatalogTable::Log));
    database->createTable(catalogTableDef(catalog, CatalogTable::LogChg));
    database->createTable(catalogTableDef(catalog, CatalogTable::Rules));
    {
        // The status field carries a rule's label.
        Engine::Table rules(database, catalog.tableName(CatalogTable::Rules));
        rules.open();
        rules.insert();
        // The rule row is keyed by the upper-cased Log table name and the status field. Its label
        // holds markup characters and must reach the page escaped.
        rules.fieldByName(f.ruleTableName)->setValue(catalog.tableName(CatalogTable::Log).toUpper());
        rules.fieldByName(f.ruleFieldName)->setValue(f.status);
        rules.fieldByName(f.ruleLabel)->setValue(QStringLiteral("State <now>"));
        rules.post();
    }
    // TRuleControl is one shared instance. Reset's destructor detaches it at every exit, including
    // the early return of a failed QCOMPARE, so later tests are not left with this test's
    // database.
    TRuleControl::instance().setDatabase(database, &catalog);
    struct Reset
    {
        ~Reset() { TRuleControl::instance().setDatabase(nullptr); }
    } reset;
    {
        Engine::Table log(database, catalog.tableName(CatalogTable::Log));
        log.open();
        log.insert();
        log.fieldByName(f.id)->setValue(5);
        log.fieldByName(f.title)->setValue(QStringLiteral("<script>x</script>"));
        log.post();
        Engine::Table changes(database, catalog.tableName(CatalogTable::LogChg));
        changes.open();
        // Two clients' rows, written out of order, and a row of another work request.
        const struct { int id, changeId; const char *user, *status; } rows[] = {
            {5, 30, "bob", "Closed"}, {5, 10, "ann", "Open"}, {6, 20, "eve", "Other"}, {5, 20, "bob", "Pending"}};
        for (const auto &r : rows) {
            changes.insert();
            changes.fieldByName(f.id)->setValue(r.id);
            changes.fieldByName(f.changeId)->setValue(r.changeId);
            // The minute equals the change ID, so each row's timestamp can be checked against its
            // ID.
            changes.fieldByName(f.updated)->setValue(QDateTime(QDate(2026, 3, 4), QTime(9, r.changeId)));
            changes.fieldByName(f.updatedBy)->setValue(QString::fromLatin1(r.user));
            changes.fieldByName(f.changeInfo)->setValue(QStringLiteral("[Log.Edits]\r\n_STATUS.2=") + QLatin1String(r.status));
            changes.post();
        }
    }
    // Only request 5's rows come back, ordered 10, 20, 30 whatever the insert order. Request 6's
    // row, which also has change ID 20, is left out.
    const QList<TChangeRow> read = TQuilChangeHTML::readRows(database, catalog, 5);
    QCOMPARE(read.size(), 3);
    QCOMPARE(read.at(0).changeId, 10);
    QCOMPARE(read.at(1).changeId, 20);
    QCOMPARE(read.at(2).changeId, 30);
    QCOMPARE(read.at(1).updatedBy, QStringLiteral("bob"));
    QCOMPARE(read.at(1).updated, QDateTime(QDate(2026, 3, 4), QTime(9, 20)));

    // Built on the database, render() reads the rows and the title itself. Title keeps the raw
    // text, and the page escapes it.
    TQuilChangeHTML html(database, &catalog);
    QVERIFY(html.render(5));
    QCOMPARE(html.Title, QStringLiteral("<script>x</script>"));
    QCOMPARE(values(html.HTMLLines()), (QStringList{"Open", "Pending", "Closed"}));
    QVERIFY(!html.html().contains(QLatin1String("<script>")));
    QVERIFY(html.html().contains(QLatin1String("Change History: 5 &lt;script&gt;x&lt;/script&gt;")));
    QVERIFY(html.html().contains(QLatin1String(">State &lt;now&gt;</font></td>")));

    // A work request that is not (or no longer) in Log.
    QVERIFY(html.render(6));
    QCOMPARE(html.Title, QStringLiteral("New Work Request"));
    QCOMPARE(values(html.HTMLLines()), (QStringList{"Other"}));
    // Request 99 has no rows. render still reports a change from the previous page, and the page
    // is empty.
    QVERIFY(html.render(99));
    QVERIFY(html.isEmpty());
}

// Saves of a work request through the change history, then its page: the
// new request's text unmarked, then the priority pair and the appended word.
void TestChangeHtml::rendersWhatSavesWrote()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const TCatalog catalog(backend != Backend::SQLite, DriverType::PostgreSql);
    const TFieldNames &f = catalog.fields();
    Engine::Session session;
    session.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Database *database = session.database(QStringLiteral("Kest"));
    for (CatalogTable t : {CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogChg, CatalogTable::RevTable})
        database->createTable(catalogTableDef(catalog, t));
    // The history records Log saves as ann at a fixed clock, so every row shares user and time. On
    // delete it replaces the request's history.
    TQuilChangeHistory history(*database, catalog);
    history.setLoginName(QStringLiteral("ann"));
    history.setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
    Engine::Table log(database, catalog.tableName(CatalogTable::Log));
    history.attach(log, *database, QStringLiteral("Log"), f.id, TQuilChangeHistory::OnDelete::ReplaceHistory);
    log.open();
    log.insert();
    log.fieldByName(f.id)->setValue(8);
    log.fieldByName(f.title)->setValue(QStringLiteral("Jam"));
    log.fieldByName(f.priority)->setValue(QStringLiteral("High"));
    log.fieldByName(f.description)->setValue(QStringLiteral("Paper <jams>\r\nin tray"));
    // The first post is an insert, so its description counts as a new text. The edit then changes
    // the priority and appends ' two'.
    log.post();
    log.edit();
    log.fieldByName(f.priority)->setValue(QStringLiteral("Low"));
    log.fieldByName(f.description)->setValue(QStringLiteral("Paper <jams>\r\nin tray two"));
    log.post();

    TQuilChangeHTML html(database, &catalog);
    QVERIFY(html.render(8));
    const QStringList cells = values(html.HTMLLines());
    QVERIFY2(cells.contains(QStringLiteral("Paper &lt;jams&gt;<br>in tray")), qPrintable(cells.join(u'|')));
    QVERIFY2(cells.contains("Low  " + Strike + "High</font></strike>"), qPrintable(cells.join(u'|')));
    QVERIFY2(cells.contains("Paper &lt;jams&gt;<br>in tray" + Under + " two</font></u>"), qPrintable(cells.join(u'|')));

    // Deleted, the request's history is one row that says so, under its date and user.
    log.remove();
    QVERIFY(html.render(8));
    QCOMPARE(values(html.HTMLLines()), QStringList{Marker + "&lt;Deleted&gt;</font>"});
    // With the Log row gone, the title falls back to New Work Request.
    QCOMPARE(html.Title, QStringLiteral("New Work Request"));
    QVERIFY(html.html().contains(QLatin1String("edit by ann</font></th>")));
    QVERIFY(html.html().contains(QLatin1String(">Work Request</font></td>")));
}

QTEST_GUILESS_MAIN(TestChangeHtml)
#include "test_change_html.moc"
