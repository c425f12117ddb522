// The Related page's logic without its widgets, on both backends: deleting a
// relation pair (with its change rows, all or nothing), the grid's rows in key
// order, and the Add, Delete and Goto commands with their refusals and
// questions.

#include "detail/related_commands.h"
#include "detail/related_items_model.h"
#include "detail/work_data.h"

#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/quil_change_history.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "recordsets/filter_table.h"
#include "related_fixture.h"
#include "support/message_box_recorder.h"
#include "support/test_databases.h"

#include <QtTest>

using namespace Engine;
using RelatedFixture::Fixture;

namespace {

// Rows "a b c" sorted as the key orders them (the items here have two digits).
QString sorted(const QString &rows)
{
    // Empty pieces are dropped, so "" and ";" both come back as "", which is how the tables below
    // write "no rows".
    QStringList list = rows.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A plain string sort matches key order only because each id has two digits and each kind one:
    // "10 2 14" < "12 0 16" < "14 1 10".
    std::sort(list.begin(), list.end());
    return list.join(QLatin1Char(';'));
}

// "caption|text" of each box shown.
QStringList boxTexts(const MessageBoxRecorder &boxes)
{
    // Boxes are listed in the order they were shown, so a test can check both which boxes appeared
    // and their sequence.
    QStringList shown;
    for (const MessageBoxRequest &box : boxes.requests())
        shown << box.caption + QLatin1Char('|') + box.text;
    return shown;
}

// "id text" of the change row a deleted relation row leaves, lower-cased.
QString deletedRow(Fixture &fx, qint64 id, int kind, qint64 other)
{
    // A zero is recorded as no text: a peer's kind leaves no line.
    const QString kindLine = kind ? QStringLiteral("%1.1=%2\r\n").arg(fx.f().relation).arg(kind) : QString();
    // Worked example: deletedRow(fx, 12, 0, 14) fills %1 with 12 in both places, then %2..%4 with
    // the id field name, an empty kind line and the other-id field name, then %5 with 14. That
    // gives "12 [logrel.edits]", then "<id>.1=12" and "<otherid>.1=14", each ending in CRLF. The
    // whole text is lower-cased, field names included.
    return QStringLiteral("%1 [LogRel.Edits]\r\n%2.1=%1\r\n%3%4.1=%5\r\n")
        .arg(id)
        .arg(fx.f().id, kindLine, fx.f().otherId)
        .arg(other)
        .toLower();
}

// Data-function helper: the backend column plus one row per test backend, each row named after
// caseName.
void backendRows(const char *caseName)
{
    addBackendColumn();
    addBackendRows(caseName);
}

// The shared first line of the relate refusals; the reason follows it directly, since the "\r" is
// already included.
const QString items = QStringLiteral("Cannot relate items.\r");

} // namespace

// Each slot with a _data partner runs once per data row, so every case below runs once on each
// backend from testBackends().
class TestRelatedItems : public QObject
{
    Q_OBJECT

private slots:
    void deleteRelation_data();
    void deleteRelation();
    void deleteRelationNeedsANumber_data() { backendRows("not a number"); }
    void deleteRelationNeedsANumber();
    void failedDeleteLeavesBothRows_data() { backendRows("failure between the rows"); }
    void failedDeleteLeavesBothRows();
    void gridRows_data() { backendRows("grid"); }
    void gridRows();
    void addRelationship_data();
    void addRelationship();
    void addNeedsAStoredRequest_data() { backendRows("inserting"); }
    void addNeedsAStoredRequest();
    void deleteRelationship_data();
    void deleteRelationship();
    void gotoRelated_data();
    void gotoRelated();
};

// Rows are planted as "id kind other" triples separated by ";". other is the raw text handed to
// deleteRelation, padding included, and deleted is the number of relation rows it must report.
void TestRelatedItems::deleteRelation_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("thisId");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("after");
    struct Row
    {
        const char *name;
        QString rows;
        qint64 thisId;
        QString other;
        int kind, deleted;
        QString after;
    };
    // Two peer rows pointing at each other; a whole pair is deleted from either end.
    const QString peers = QStringLiteral("12 0 14;14 0 12");
    // Kinds 1 and 2 are the two ends of one parent link, so a delete from either side must remove
    // both rows.
    const QString parent = QStringLiteral("12 1 14;14 2 12"); // 14 is the parent of 12
    // Kind 3 rows and a kind that differs from the stored one delete nothing. A lone row counts as
    // 1, and " 12 " must be trimmed before it is read as a number.
    const QList<Row> cases = {
        {"peers", peers, 12, "14", 0, 2, ""},
        {"peers from the other side", peers, 14, " 12 ", 0, 2, ""},
        {"from the child's side", parent, 12, "14", 1, 2, ""},
        {"from the parent's side", parent, 14, "12", 2, 2, ""},
        {"a half pair", "12 0 14", 12, "14", 0, 1, ""},
        {"other relations stay", peers + ";12 0 16;16 0 12;14 1 10;10 2 14", 12, "14", 0, 2,
         "10 2 14;12 0 16;14 1 10;16 0 12"},
        {"dependant rows are not deleted", "12 3 14;14 3 12", 12, "14", 3, 0, "12 3 14;14 3 12"},
        {"the wrong kind deletes nothing", peers, 12, "14", 1, 0, peers},
        {"no such relation", "", 12, "14", 0, 0, ""},
    };
    // The full cross product: every case on every backend, each labelled "backend: case".
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.thisId << r.other << r.kind << r.deleted << r.after;
}

void TestRelatedItems::deleteRelation()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(qint64, thisId);
    QFETCH(QString, other);
    QFETCH(int, kind);
    QFETCH(int, deleted);
    QFETCH(QString, after);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // Only the planted rows exist before the call, so fx.relations() afterwards shows exactly what
    // the delete removed.
    fx.plantRelations(rows);
    QList<qint64> changed;
    // The callback must fire once with thisId when anything was deleted, and never when nothing
    // was.
    fx.data.relationsChanged = [&changed](qint64 id) { changed << id; };

    QCOMPARE(fx.data.deleteRelation(thisId, other, kind), deleted);
    QCOMPARE(fx.relations(), sorted(after));
    // Both the success and no-op paths must close their transaction.
    QVERIFY(!fx.database->inTransaction());
    QCOMPARE(changed, deleted ? QList<qint64>{thisId} : QList<qint64>{});
    // Each row deleted leaves a change row with its old values on its own
    // request's history.
    QStringList expected;
    // This side's change row comes first, holding the kind as given and the trimmed other id.
    if (deleted > 0)
        expected << deletedRow(fx, thisId, kind, other.trimmed().toLongLong());
    // The partner's change row, written only when a second row went, records the reciprocal kind
    // and points back at thisId.
    if (deleted > 1)
        expected << deletedRow(fx, other.trimmed().toLongLong(), TWorkData::reciprocal(kind), thisId);
    // deletedRow lower-cases its text, so the recorded changes are lower-cased too before
    // comparing.
    QStringList changes = fx.changes();
    for (QString &change : changes)
        change = change.toLower();
    QCOMPARE(changes, expected);
}

// Text that is empty or more than a bare number is refused with KestError before any row is
// touched, for every sample.
void TestRelatedItems::deleteRelationNeedsANumber()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(QStringLiteral("12 0 14;14 0 12"));
    for (const QString &text : {QString(), QStringLiteral("14 or 1=1"), QStringLiteral("abc")})
        QVERIFY_THROWS_EXCEPTION(KestError, fx.data.deleteRelation(12, text, 0));
    QCOMPARE(fx.relations(), QStringLiteral("12 0 14;14 0 12"));
}

// Shows the pair delete is all or nothing: a failure between the two row deletes must leave both
// rows.
void TestRelatedItems::failedDeleteLeavesBothRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(QStringLiteral("12 0 14;14 0 12"));
    // The first row's change row cannot be written: the failure comes after
    // the first delete and before the second.
    fx.database->deleteTable(fx.table(CatalogTable::LogChg));

    // The engine error reaches the caller, the transaction is rolled back, and both rows are back.
    QVERIFY_THROWS_EXCEPTION(EngineError, fx.data.deleteRelation(12, QStringLiteral("14"), 0));
    QVERIFY(!fx.database->inTransaction());
    QCOMPARE(fx.relations(), QStringLiteral("12 0 14;14 0 12"));

    // The page's command shows the error, keeps both rows and leaves the
    // request unmarked.
    MessageBoxRecorder boxes({IdYes});
    TRelatedItemsModel model(*fx.database, fx.catalog);
    QCOMPARE(model.load(12), 1);
    // The command returns false and shows the confirm box, then the error box. The request is not
    // marked, so its save will not stamp a relation change.
    QVERIFY(!fx.commands->deleteRelationship(model.item(0)));
    QCOMPARE(boxes.captions(), QStringList({"Confirm Delete Relationship", "Cannot Delete Relationship"}));
    QCOMPARE(fx.relations(), QStringLiteral("12 0 14;14 0 12"));
    QVERIFY(!fx.save->detailChanged(TWorkRequestSave::Relations));
}

void TestRelatedItems::gridRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    TRelatedItemsModel model(*fx.database, fx.catalog);
    // Three fixed columns: ID, Title and Relationship.
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Relationship"));

    // No relations: one blank row.
    QCOMPARE(model.load(12), 0);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.item(0).isBlank());

    // Written out of order, listed in key order; the relation to a missing
    // item is counted with a blank row.
    fx.plantRelations(QStringLiteral("12 3 10;12 2 16;12 1 99;12 0 14;14 0 12"));
    // Four relations are counted, including the kind-1 row to 99, which does not exist.
    QCOMPARE(model.load(12), 4);
    QCOMPARE(model.rowCount(), 4);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 3; ++column)
            cells << model.data(model.index(row, column)).toString();
        shown << cells.join(QLatin1Char('|'));
    }
    // Rows appear in kind order, 0 to 3. The kind-1 row shows as blank because item 99 is missing,
    // and kinds 0, 2 and 3 read Peer, Child and Dependant.
    QCOMPARE(shown, QStringList({"14|Fourteen|Peer", "||", "16|Sixteen|Child", "10|Ten|Dependant"}));
    QCOMPARE(model.item(3).kind, 3);
    QVERIFY(model.item(1).isBlank());

    // A title changed meanwhile shows on the next load.
    fx.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(fx.table(CatalogTable::Log), fx.f().title, fx.f().id),
            {QStringLiteral("Fourteen again"), 14});
    // Each load re-reads titles, so the new one appears without any other refresh.
    QCOMPARE(model.load(12), 4);
    QCOMPARE(model.item(0).title, QStringLiteral("Fourteen again"));
    // An id with no relations gives the same single blank row as an empty table.
    QCOMPARE(model.load(0), 0);
    QCOMPARE(model.rowCount(), 1);
}

// answered false means the dialog was cancelled. parentOffered is whether the Parent choice was
// enabled, and boxes holds "caption|text" for each box shown.
void TestRelatedItems::addRelationship_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("parentOffered");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("after"); // "" when unchanged
    const int peer = TRelateChoices::PeerChoice;
    const int child = TRelateChoices::ChildChoice;
    const int parent = TRelateChoices::ParentChoice;
    // The caption of every refusal box, with the separator boxTexts puts before the text.
    const QString refuse = QStringLiteral("Cannot Relate|");
    struct Row
    {
        const char *name;
        QString rows;
        bool answered;
        QString other;
        int choice;
        bool parentOffered;
        QStringList boxes;
        QString after;
    };
    // In the last case 12's parent is 14 and 14's is 10, so adding 10 as a child would loop. The
    // linkage runs 10->14->12, and Parent is not offered because 12 already has one.
    const QList<Row> cases = {
        {"peer of", "", true, "14", peer, true, {}, "12 0 14;14 0 12"},
        {"parent of: the other is the parent", "", true, " 14 ", parent, true, {}, "12 1 14;14 2 12"},
        {"child of: the other is the child", "", true, "14", child, true, {}, "12 2 14;14 1 12"},
        {"cancelled", "", false, "14", peer, true, {}, ""},
        {"the new request's text counts as empty", "", true, "New Work Request", peer, true, {}, ""},
        {"to itself", "", true, "12", child, true, {refuse + "Cannot relate an item to itself."}, ""},
        {"a missing item", "", true, "99", peer, true, {"Not Found|" + items + "Record does not exist: 99."}, ""},
        {"not a number", "", true, "1x", peer, true, {"Not Found|" + items + "Record does not exist: 1x."}, ""},
        {"a second parent of this item",
         "12 1 10;10 2 12",
         true,
         "14",
         parent,
         false,
         {refuse + items + "Work Request 12 already has a parent."},
         ""},
        {"a second parent of the other item",
         "14 1 16;16 2 14",
         true,
         "14",
         child,
         true,
         {refuse + items + "Work Request 14 already has a parent."},
         ""},
        {"a child as the parent would close a loop",
         "12 2 14;14 1 12",
         true,
         "14",
         parent,
         true,
         {refuse + items + "Work Request 12 is already a child in this tree.\r\rLinkage: 12->14"},
         ""},
        {"the root of its own tree as a child",
         "12 1 14;14 2 12;14 1 10;10 2 14",
         true,
         "10",
         child,
         false,
         {refuse + items + "Work Request 12 is already a child in this tree.\r\rLinkage: 10->14->12"},
         ""},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.answered << r.other << r.choice << r.parentOffered << r.boxes << r.after;
}

void TestRelatedItems::addRelationship()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(bool, answered);
    QFETCH(QString, other);
    QFETCH(int, choice);
    QFETCH(bool, parentOffered);
    QFETCH(QStringList, boxes);
    QFETCH(QString, after);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(rows);
    const QString before = fx.relations();
    MessageBoxRecorder recorder;

    int asked = 0;
    // The dialog is replaced by a callback that records what it was offered and returns the
    // table's answer, or nullopt for Cancel.
    const bool added = fx.commands->addRelationship([&](const TRelateChoices &choices) {
        ++asked;
        // The dialog is opened with the request in edit state.
        [&] {
            QCOMPARE(fx.editor->mode(), TWorkRequestEditor::EditMode);
            QCOMPARE(choices.relateWhat(), QStringLiteral("12 Twelve"));
            QCOMPARE(choices.enabled(TRelateChoices::ParentChoice), parentOffered);
        }();
        return answered ? std::optional<TRelatedCommands::TAnswer>({other, TRelateChoices::Choice(choice)})
                        : std::nullopt;
    });
    // The dialog is asked once in every case, refusals included; the checks on the answer happen
    // after it.
    QCOMPARE(asked, 1);
    QCOMPARE(boxTexts(recorder), boxes);
    // An empty after means the planted rows must be unchanged.
    QCOMPARE(fx.relations(), after.isEmpty() ? before : sorted(after));
    QCOMPARE(added, !after.isEmpty());
    // A relation written marks the request, whose save then stamps it.
    QCOMPARE(fx.save->detailChanged(TWorkRequestSave::Relations), added);
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::EditMode);
    // Whether or not the add succeeded, no transaction may be left open.
    QVERIFY(!fx.database->inTransaction());
}

void TestRelatedItems::addNeedsAStoredRequest()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    MessageBoxRecorder recorder;
    int asked = 0;
    // The callback always answers "peer of 14" and counts how often it is reached, which must stay
    // zero below.
    const auto ask = [&asked](const TRelateChoices &) {
        ++asked;
        return std::optional<TRelatedCommands::TAnswer>({QStringLiteral("14"), TRelateChoices::PeerChoice});
    };

    // Without the edit right, or while a request is being created, Add is off.
    fx.canEdit = false;
    QVERIFY(!fx.commands->canAdd());
    QVERIFY(!fx.commands->addRelationship(ask));
    fx.canEdit = true;
    // A request being created has no stored id yet, so Add and Delete are both off.
    fx.editor->newWorkRequest();
    QVERIFY(!fx.commands->canAdd());
    QVERIFY(!fx.commands->canDelete(1));
    QVERIFY(!fx.commands->addRelationship(ask));
    // The refusals so far beep twice in all and never open the dialog.
    QCOMPARE(fx.beeps, 2);
    QCOMPARE(asked, 0);
    // Creation is cancelled so that the stored request 12 can be located next.
    fx.tabLog->cancel();

    // The request shown was deleted by another user: the command stops
    // with its box, no rows are left for the missing item.
    QVERIFY(fx.tabLog->LocateID(12));
    // The request is deleted directly in the table while the editor still shows it.
    fx.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 12").arg(fx.table(CatalogTable::Log), fx.f().id));
    // The command finds the request gone and stops with its box before asking anything.
    QVERIFY(!fx.commands->addRelationship(ask));
    QCOMPARE(boxTexts(recorder), QStringList{"Cannot Relate the Work Request|The work request is not found: 12"});
    QCOMPARE(asked, 0);
    QCOMPARE(fx.relations(), QString());
    // The data module refuses such an item too.
    QCOMPARE(fx.data.createRelation(12, 14, 0).caption, QStringLiteral("Cannot Relate the Work Request"));
    QCOMPARE(fx.relations(), QString());
}

void TestRelatedItems::deleteRelationship_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // "" when none is asked
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("after");
    struct Row
    {
        const char *name;
        QString rows;
        int row, answer;
        QString question;
        int beeps;
        QString after;
    };
    const QString peer = QStringLiteral("Delete peer relationship?");
    const QString parentChild = QStringLiteral("Delete parent / child relationship?");
    // Item 12's relations in every kind, including a dependant row to missing item 99, planted out
    // of order.
    const QString all = QStringLiteral("12 0 14;14 0 12;12 1 10;10 2 12;12 2 16;16 1 12;12 3 99;12 3 14;14 3 12");
    // In key order the grid shows: 14 Peer, 10 Parent, 16 Child, 14 Dependant, (99 missing).
    const QList<Row> cases = {
        {"a peer, yes", all, 0, IdYes, peer, 0, "10 2 12;12 1 10;12 2 16;12 3 14;12 3 99;14 3 12;16 1 12"},
        {"a peer, no", all, 0, IdNo, peer, 0, all},
        {"the parent, yes", all, 1, IdYes, parentChild, 0, "12 0 14;12 2 16;12 3 14;12 3 99;14 0 12;14 3 12;16 1 12"},
        {"a child, yes", all, 2, IdYes, parentChild, 0, "10 2 12;12 0 14;12 1 10;12 3 14;12 3 99;14 0 12;14 3 12"},
        {"a dependant row is kept", all, 3, IdYes, "", 0, all},
        {"the blank row of a missing item", all, 4, IdYes, "", 1, all},
        {"no relations at all", "", 0, IdYes, "", 1, ""},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.rows << r.row << r.answer << r.question << r.beeps << r.after;
}

void TestRelatedItems::deleteRelationship()
{
    QFETCH(Backend, backend);
    QFETCH(QString, rows);
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(int, beeps);
    QFETCH(QString, after);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(rows);
    TRelatedItemsModel model(*fx.database, fx.catalog);
    model.load(12);
    // The recorder answers the first box with this case's answer.
    MessageBoxRecorder recorder({answer});

    const bool deleted = fx.commands->deleteRelationship(model.item(row));
    // Either nothing is asked, or exactly one Yes/No confirmation is asked.
    QCOMPARE(boxTexts(recorder),
             question.isEmpty() ? QStringList() : QStringList{"Confirm Delete Relationship|" + question});
    if (!question.isEmpty())
        QCOMPARE(recorder.requests().first().buttons, MsgButtons::YesNo);
    QCOMPARE(fx.beeps, beeps);
    QCOMPARE(fx.relations(), sorted(after));
    // Both sides are sorted because the planted text is not in key order. A delete is reported
    // only when rows really changed.
    QCOMPARE(deleted, sorted(after) != sorted(rows));
    // A successful delete marks the request's relations, just as an add does.
    QCOMPARE(fx.save->detailChanged(TWorkRequestSave::Relations), deleted);
    // Like Add, Delete leaves the request in edit mode.
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::EditMode);
}

void TestRelatedItems::gotoRelated_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("shown");
    struct Row
    {
        const char *name;
        QString id;
        bool moved;
        QStringList boxes;
        QString shown;
    };
    // A missing id shows a box and the editor stays on 12; a blank row does nothing and shows no
    // box.
    const QList<Row> cases = {
        {"a related item", "14", true, {}, "14"},
        {"a missing item", "99", false, {"Not Found|99 not found"}, "12"},
        {"a blank row", "", false, {}, "12"},
    };
    for (Backend b : testBackends())
        for (const Row &r : cases)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name) << b << r.id << r.moved << r.boxes << r.shown;
}

void TestRelatedItems::gotoRelated()
{
    QFETCH(Backend, backend);
    QFETCH(QString, id);
    QFETCH(bool, moved);
    QFETCH(QStringList, boxes);
    QFETCH(QString, shown);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    MessageBoxRecorder recorder;
    // gotoRelated reports whether the editor moved, and currentId shows which request it moved to.
    QCOMPARE(fx.commands->gotoRelated(id), moved);
    QCOMPARE(boxTexts(recorder), boxes);
    QCOMPARE(fx.editor->currentId(), shown);
}

// No widgets are built here, so a core application is enough to run the tests.
QTEST_GUILESS_MAIN(TestRelatedItems)
#include "test_related_items.moc"
