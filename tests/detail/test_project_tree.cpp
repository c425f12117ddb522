// The Project Tree's outline on both backends: the exact lines (level blanks,
// ID, three blanks, title) with their statuses, children in key order, the
// two-parent and missing-item cases, planted loops ending with their message,
// one statement per level of a wide tree, and what Add and Delete write.

#include "detail/project_tree.h"

#include "detail/relate_choices.h"
#include "detail/work_data.h"
#include "support/message_box_recorder.h"
#include "work_request_fixture.h"

#include <QtTest>

using namespace Engine;

namespace {

// Start of the message a loop produces; each case appends the id it names.
const QString corrupted = QStringLiteral("Links are corrupted.\rDelete the parent relationship for ");

// Items 1 to 9, titled "Item n", odd ones "Open", even ones "Closed".
struct Fixture : WorkRequestData
{
    // The tree is built from the fixture's data before the nine requests are added; build reads
    // the database when called, not at construction.
    explicit Fixture(const TestDatabase &db) : WorkRequestData(db), tree(*database, catalog, data)
    {
        for (int id = 1; id <= 9; ++id)
            addRequest(id,
                       {{f().title, QStringLiteral("Item %1").arg(id)},
                        {f().status, id % 2 ? QStringLiteral("Open") : QStringLiteral("Closed")}});
    }

    TProjectTree tree;
};

// "text|status" per line.
QStringList shown(const TProjectTree::TOutline &outline)
{
    // Pairs each line with its status so one comparison covers both lists; statuses must be at
    // least as long as lines.
    QStringList lines;
    for (qsizetype i = 0; i < outline.lines.size(); ++i)
        lines << outline.lines.at(i) + QLatin1Char('|') + outline.statuses.at(i);
    return lines;
}

QStringList boxTexts(const MessageBoxRecorder &boxes)
{
    QStringList texts;
    for (const MessageBoxRequest &box : boxes.requests())
        texts << box.caption + QLatin1Char('|') + box.text;
    return texts;
}

// Both rows of each pair: "child parent" for kind 1 / 2, "a-b" for peers.
QString pairs(const QString &family, const QString &peers = {})
{
    // Rows have the form "id kind other". A family pair "4 1" gives "4 1 1" and "1 2 4", and a
    // peer pair "3-5" gives "3 0 5" and "5 0 3".
    QStringList rows;
    for (const QString &pair : family.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList ids = pair.split(QLatin1Char(' '));
        rows << ids.at(0) + " 1 " + ids.at(1) << ids.at(1) + " 2 " + ids.at(0);
    }
    for (const QString &pair : peers.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList ids = pair.split(QLatin1Char('-'));
        rows << ids.at(0) + " 0 " + ids.at(1) << ids.at(1) + " 0 " + ids.at(0);
    }
    return rows.join(QLatin1Char(';'));
}

// 1 has the children 4 and 2 (planted in that order), 2 has the child 3.
const QString family = QStringLiteral("4 1;2 1;3 2");

} // namespace

class TestProjectTree : public QObject
{
    Q_OBJECT

private slots:
    void outline_data();
    void outline();
    void oneStatementPerLevel_data()
    {
        addBackendColumn();
        addBackendRows("wide tree");
    }
    void oneStatementPerLevel();
    void buttons();
    void deleteRelationship_data();
    void deleteRelationship();
    void addRelationship_data();
    void addRelationship();
};

void TestProjectTree::outline_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("item");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("ownLine");
    QTest::addColumn<qint64>("root");
    QTest::addColumn<QString>("error");
    // Each case is listed once as a struct and added for every backend at 765.
    struct Row
    {
        const char *name;
        QString rows;
        qint64 item;
        QStringList lines;
        int ownLine;
        qint64 root;
        QString error;
    };
    // The heading for item 3's peers has an empty status, like every heading and " None" line.
    const QString peersOf3 = QStringLiteral("Peers of Work Request 3|");
    // Each tree level adds one leading blank before the ID. ownLine is the item's line or -1, and
    // root is -1 when two parents or a parent loop rule out a tree. Rows for requests that do not
    // exist, such as 12 and 42, are dropped, but a missing child's own children still appear one
    // level deeper.
    const QList<Row> cases = {
        {"no relations", "", 5, {"Tree|", " 5   Item 5|Open", "Peers of Work Request 5|", " None|"}, 1, 5, ""},
        {"the root's own tree",
         pairs(family),
         1,
         {"Tree|", " 1   Item 1|Open", "  2   Item 2|Closed", "   3   Item 3|Open", "  4   Item 4|Closed",
          "Peers of Work Request 1|", " None|"},
         1,
         1,
         ""},
        {"a leaf deep down, built from the root",
         pairs(family),
         3,
         {"Tree|", " 1   Item 1|Open", "  2   Item 2|Closed", "   3   Item 3|Open", "  4   Item 4|Closed", peersOf3,
          " None|"},
         3,
         1,
         ""},
        {"children in key order, a child gone from the work requests left out",
         pairs("9 1;5 1") + ";1 2 12;12 1 1",
         1,
         {"Tree|", " 1   Item 1|Open", "  5   Item 5|Open", "  9   Item 9|Open", "Peers of Work Request 1|", " None|"},
         1,
         1,
         ""},
        {"peers in key order, a peer gone from the work requests left out",
         pairs(family, "3-7;3-5;3-42"),
         3,
         {"Tree|", " 1   Item 1|Open", "  2   Item 2|Closed", "   3   Item 3|Open", "  4   Item 4|Closed", peersOf3,
          " 5   Item 5|Open", " 7   Item 7|Open"},
         3,
         1,
         ""},
        {"two parents: no tree part, the peers still shown",
         pairs("3 1;3 2", "3-6"),
         3,
         {"Tree|", peersOf3, " 6   Item 6|Closed"},
         -1,
         -1,
         ""},
        {"two parents further up", pairs("3 2;2 1;2 5"), 3, {"Tree|", peersOf3, " None|"}, -1, -1, ""},
        {"a child missing in the work requests: its children still shown, a level deeper",
         pairs("42 1;3 42"),
         3,
         {"Tree|", " 1   Item 1|Open", "   3   Item 3|Open", peersOf3, " None|"},
         2,
         1,
         ""},
        {"a root missing in the work requests", pairs("3 42"), 3, {"Tree|", peersOf3, " None|"}, -1, 42, ""},
        {"a work request not saved yet", "", 0, {"Tree|", "Peers of New Work Request|", " None|"}, -1, 0, ""},
        {"a missing work request", "", 42, {"Tree|", "Peers of Work Request 42|", " None|"}, -1, 42, ""},
        {"a loop among the children ends the build",
         "1 2 2;2 2 1",
         1,
         {"Tree|", " 1   Item 1|Open", "  2   Item 2|Closed"},
         1,
         1,
         corrupted + "1"},
        {"a loop below a branch",
         pairs("2 1;3 2") + ";3 2 2",
         1,
         {"Tree|", " 1   Item 1|Open", "  2   Item 2|Closed", "   3   Item 3|Open"},
         1,
         1,
         corrupted + "2"},
        {"a loop of parents ends the build at once", pairs("1 2;2 1"), 1, {}, -1, -1, corrupted + "1"},
    };
    // Row names combine the backend name and the case name.
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.item << r.lines << r.ownLine << r.root << r.error;
}

void TestProjectTree::outline()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(qint64, item);
    QFETCH(QStringList, lines);
    QFETCH(int, ownLine);
    QFETCH(qint64, root);
    QFETCH(QString, error);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // The relation rows are written before the build that reads them.
    fx.plantRelations(rows);

    const TProjectTree::TOutline outline = fx.tree.build(item);
    QCOMPARE(shown(outline), lines);
    QCOMPARE(outline.error, error);
    QCOMPARE(outline.ownLine, ownLine);
    QCOMPARE(outline.root, root);
    QCOMPARE(outline.itemId, item);
    // A loop ends the build before any peers heading is written, so these two checks run only for
    // a finished build.
    if (error.isEmpty()) {
        // "Peers of " is nine characters long.
        QCOMPARE(outline.lines.at(outline.peersHeading).left(9), QStringLiteral("Peers of "));
        QCOMPARE(outline.firstPeerLine, outline.peersHeading + 1);
    }
    // Each line's ID is the text before its first blank.
    for (qsizetype i = 0; i < outline.lines.size(); ++i)
        if (!outline.isHeading(int(i)))
            QCOMPARE(TProjectTree::TOutline::idOfLine(outline.lines.at(i)), outline.ids.at(i));
}

void TestProjectTree::oneStatementPerLevel()
{
    // 1 -> 2..502 (a level of 501 items, read in two statements) -> each of
    // 2..4 has one child 600+n; the leaf level costs one more statement.
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // Requests 10 to 502 and 602 to 604 are added; 1 to 9 already exist and 503 to 601 never do.
    fx.database->runWrite([&] {
        for (int id = 10; id <= 604; ++id)
            if (id <= 502 || id >= 602)
                fx.addRequest(id, {{fx.f().title, QStringLiteral("T")}, {fx.f().status, QStringLiteral("Open")}});
        QStringList rows;
        // Only the parent's side ("1 2 n") is planted, giving root 1 the 501 children 2 to 502.
        for (int id = 2; id <= 502; ++id)
            rows << QStringLiteral("1 2 %1").arg(id);
        // Items 2, 3 and 4 get the children 602, 603 and 604.
        for (int id = 2; id <= 4; ++id)
            rows << QStringLiteral("%1 2 %2").arg(id).arg(600 + id);
        fx.plantRelations(rows.join(QLatin1Char(';')));
    });

    const TProjectTree::TOutline outline = fx.tree.build(1);
    QVERIFY(outline.error.isEmpty());
    // Root, the levels {1}, {2..502} (two slices), {602..604}, and the peers.
    QCOMPARE(fx.tree.statementsRun(), 1 + 1 + 2 + 1 + 1);
    // The Tree heading, the root, 501 children, 3 grandchildren, the Peers heading and " None":
    // 508 lines.
    QCOMPARE(outline.lines.size(), 1 + 1 + 501 + 3 + 2);
    QCOMPARE(outline.lines.at(2), QStringLiteral("  2   Item 2"));
    QCOMPARE(outline.lines.at(3), QStringLiteral("   602   T"));
    QCOMPARE(outline.lines.at(8), QStringLiteral("  5   Item 5"));
    QCOMPARE(outline.lines.at(13), QStringLiteral("  10   T"));
    // The last child, 502, sits just above the peers heading.
    QCOMPARE(outline.lines.at(outline.peersHeading - 1), QStringLiteral("  502   T"));
}

void TestProjectTree::buttons()
{
    // Lines: 0 Tree, 1 root 1, 2 "2", 3 "3" (own), 4 "4", 5 Peers of, 6 peer 5.
    TProjectTree::TOutline o;
    // A hand-built outline, with no database: ids are 0 on the headings and parents holds each
    // line's parent id.
    o.itemId = 3;
    o.root = 1;
    o.lines = QStringList{"Tree", " 1   A", "  2   B", "   3   C", "  4   D", "Peers of Work Request 3", " 5   E"};
    o.statuses = QStringList(7);
    o.ids = {0, 1, 2, 3, 4, 0, 5};
    o.parents = {0, 0, 1, 2, 1, 0, 0};
    o.ownLine = 3;
    o.peersHeading = 5;
    o.firstPeerLine = 6;

    for (int line = 0; line < 7; ++line) {
        const bool heading = line == 0 || line == 5;
        QCOMPARE(TProjectTree::canOpen(o, line), !heading);
        QCOMPARE(TProjectTree::retargets(o, line), !heading && line < 5);
        QCOMPARE(TProjectTree::canAdd(o, line, true), !heading);
        QCOMPARE(TProjectTree::canAdd(o, line, false), false);
        QCOMPARE(TProjectTree::canDelete(o, line, true), !heading && line > 1);
        QCOMPARE(TProjectTree::canDelete(o, line, false), false);
    }
    QVERIFY(!TProjectTree::canOpen(o, -1));
    QVERIFY(!TProjectTree::canOpen(o, 7));

    using Target = TProjectTree::TDeleteTarget;
    const auto target = [&o](int line) {
        const Target t = TProjectTree::deleteTarget(o, line);
        return QStringLiteral("%1 %2 %3").arg(t.id).arg(t.kind).arg(t.otherId);
    };
    // A heading and the root give id 0 with kind -1. A tree line gives its own id, kind 1 and its
    // parent; the peer line gives the tree's item 3, kind 0 and the peer 5.
    QCOMPARE(target(0), QStringLiteral("0 -1 0"));
    QCOMPARE(target(1), QStringLiteral("0 -1 0"));
    QCOMPARE(target(2), QStringLiteral("2 1 1"));
    QCOMPARE(target(3), QStringLiteral("3 1 2"));
    QCOMPARE(target(4), QStringLiteral("4 1 1"));
    QCOMPARE(target(6), QStringLiteral("3 0 5"));

    // An unsaved item: nothing to add to.
    o.root = 0;
    QVERIFY(!TProjectTree::canAdd(o, 2, true));
    QCOMPARE(TProjectTree::caption(12), QStringLiteral("Project Tree - Work Request 12"));
    QCOMPARE(TProjectTree::caption(0), QStringLiteral("Project Tree - New Work Request"));
}

void TestProjectTree::deleteRelationship_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("item");
    QTest::addColumn<QString>("lineText");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("after");
    // Captions and texts joined by "|", the same form boxTexts produces.
    const QString parentQuestion = "Confirm Delete Relationship|Delete parent / child relationship?";
    const QString peerQuestion = "Confirm Delete Relationship|Delete peer relationship?";
    struct Row
    {
        const char *name;
        QString rows;
        qint64 item;
        QString lineText;
        int answer;
        QStringList boxes;
        QString after;
    };
    // In the half-pair case, 3 appears under 2 only through the parent's row "2 2 3", and deleting
    // its line removes that row alone.
    const QList<Row> cases = {
        {"the item's own line: its parent relation", pairs(family), 3, "   3   Item 3", IdYes, {parentQuestion}, pairs("4 1;2 1")},
        {"another tree line: that line's parent relation",
         pairs(family),
         3,
         "  4   Item 4",
         IdYes,
         {parentQuestion},
         pairs("2 1;3 2")},
        {"a peer line", pairs(family, "3-5"), 3, " 5   Item 5", IdYes, {peerQuestion}, pairs(family)},
        {"answered No", pairs(family), 3, "  4   Item 4", IdNo, {parentQuestion}, pairs(family)},
        {"a half pair (only the parent's child row) still goes",
         "2 1 1;1 2 2;2 2 3",
         1,
         "   3   Item 3",
         IdYes,
         {parentQuestion},
         "2 1 1;1 2 2"},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.item << r.lineText << r.answer << r.boxes << r.after;
}

void TestProjectTree::deleteRelationship()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(qint64, item);
    QFETCH(QString, lineText);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QString, after);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(rows);
    // Rows are sorted on both sides, so the comparison does not depend on the order relations()
    // returns them in.
    const auto sortedRows = [](const QString &text) {
        QStringList list = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        std::sort(list.begin(), list.end());
        return list.join(QLatin1Char(';'));
    };

    const TProjectTree::TOutline outline = fx.tree.build(item);
    const int line = int(outline.lines.indexOf(lineText));
    QVERIFY2(line > 0, qPrintable(outline.lines.join(QLatin1Char('/'))));
    // The recorder gives answer to the one question asked.
    MessageBoxRecorder recorder({answer});
    const bool deleted = fx.tree.deleteRelationship(outline, line);
    QCOMPARE(boxTexts(recorder), boxes);
    QCOMPARE(sortedRows(fx.relations()), sortedRows(after));
    // The result must be true exactly when rows changed, so a No answer returns false.
    QCOMPARE(deleted, sortedRows(after) != sortedRows(rows));
}

void TestProjectTree::addRelationship_data()
{
    addBackendColumn();
    QTest::addColumn<qint64>("item");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("after");
    struct Row
    {
        const char *name;
        qint64 item;
        QString other;
        int choice;
        bool asked;
        QStringList boxes;
        QString after;
    };
    // other is the text typed in the dialog: blanks around " 6 " are accepted, "x1" is not a
    // number and an empty text acts as a cancel. For the unsaved item 0 the dialog is never shown.
    const QList<Row> cases = {
        {"a new child of the tree's item", 3, "5", TRelateChoices::ChildChoice, true, {}, pairs(family + ";5 3")},
        {"a new peer", 3, " 6 ", TRelateChoices::PeerChoice, true, {}, pairs(family, "3-6")},
        {"a second parent refused",
         3,
         "5",
         TRelateChoices::ParentChoice,
         true,
         {"Cannot Relate|Cannot relate items.\rWork Request 3 already has a parent."},
         pairs(family)},
        {"itself", 3, "3", TRelateChoices::PeerChoice, true, {"Cannot Relate|Cannot relate an item to itself."}, pairs(family)},
        {"no number",
         3,
         "x1",
         TRelateChoices::PeerChoice,
         true,
         {"Not Found|Cannot relate items.\rRecord does not exist: x1."},
         pairs(family)},
        {"cancelled", 3, "", TRelateChoices::PeerChoice, true, {}, pairs(family)},
        {"a work request not saved yet",
         0,
         "5",
         TRelateChoices::PeerChoice,
         false,
         {"Cannot Relate the Work Request|The work request is not found: 0"},
         pairs(family)},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.item << r.other << r.choice << r.asked << r.boxes << r.after;
}

void TestProjectTree::addRelationship()
{
    QFETCH(Backend, backend);
    QFETCH(qint64, item);
    QFETCH(QString, other);
    QFETCH(int, choice);
    QFETCH(bool, asked);
    QFETCH(QStringList, boxes);
    QFETCH(QString, after);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(pairs(family));
    const auto sortedRows = [](const QString &text) {
        QStringList list = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        std::sort(list.begin(), list.end());
        return list.join(QLatin1Char(';'));
    };

    const TProjectTree::TOutline outline = fx.tree.build(item);
    MessageBoxRecorder recorder;
    bool wasAsked = false;
    // The lambda stands in for the relate dialog; its checks sit in an inner void lambda for the
    // same reason as in the notes page tests.
    const bool added = fx.tree.addRelationship(outline, [&](const TRelateChoices &choices) {
        wasAsked = true;
        // The dialog is about the tree's item, whose parent rules out "Parent of".
        [&] {
            QCOMPARE(choices.currentId(), item);
            QCOMPARE(choices.relateWhat(), QStringLiteral("%1 Item %1").arg(item));
            QVERIFY(!choices.enabled(TRelateChoices::ParentChoice));
        }();
        // A Parent choice is returned even though the dialog disables it, so the refusal in that
        // case comes from addRelationship itself.
        return std::optional<TRelatedCommands::TAnswer>(TRelatedCommands::TAnswer{other, TRelateChoices::Choice(choice)});
    });
    QCOMPARE(wasAsked, asked);
    QCOMPARE(boxTexts(recorder), boxes);
    QCOMPARE(sortedRows(fx.relations()), sortedRows(after));
    // The result must be true exactly when rows were added.
    QCOMPARE(added, sortedRows(after) != sortedRows(pairs(family)));
}

// Runs with a core application only; none of these checks shows a widget.
QTEST_GUILESS_MAIN(TestProjectTree)
#include "test_project_tree.moc"
