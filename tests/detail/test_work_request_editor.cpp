// The detail window's logic without its widgets: the texts it shows and asks
// with (a table of cases, no database), and its commands over a work-request
// record set on both backends - Duplicate as Child, Cancel, Goto, the
// permanent Delete, the next-action steps, closing and another user's change.

#include "detail/work_request_editor.h"

#include "access/permission.h"
#include "core/day_number.h"
#include "detail/detail_captions.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "platform/engine/table.h"
#include "recordsets/filter_item.h"
#include "support/message_box_recorder.h"
#include "work_request_fixture.h"

#include <QtTest>

using namespace Engine;

namespace {

// The fixed day the editor's environment reports as today, so next-action steps and the expected
// dates in their rows are relative to it and not to the real clock; for example, "up from empty"
// expects 2026-03-11.
const QDate Today(2026, 3, 10);

// A database with the work-request tables and requests 10, 12 and 14 (all
// "Open"), the window's record set over them on 12, and the save and the
// editor the window would have.
struct Fixture : WorkRequestWindow
{
    // `ruleRows`: field rules of the work requests (field, column -> value),
    // stored before the rules are read.
    using RuleRows = QList<QPair<QString, QVariantMap>>;
    // The order matters. Rule rows go in first and the requests next. The record set is opened,
    // with the optional filter set before `open`. Rules are read from the opened set, then the
    // save is built over the set and the editor over both. Finally 12 is made current, so every
    // test starts on a middle record with one neighbour on each side.
    explicit Fixture(const TestDatabase &db, bool onlyOpen = false, const RuleRows &ruleRows = {})
        : WorkRequestWindow(db, WorkRequestDbOptions().withTable(CatalogTable::Rules))
    {
        // Each pair becomes one row in the rules table, written before the record set opens so the
        // rules read below can see it.
        for (const auto &[field, values] : ruleRows)
            addRule(field, values);
        // The ids leave gaps: 13 is absent for the Goto rows, and the first record the tests save
        // afterwards is expected to get 15.
        addRequest(10, QStringLiteral("Ten"));
        addRequest(12, QStringLiteral("Twelve"));
        addRequest(14, QStringLiteral("Fourteen"));

        // The save and the editor are both handed `*tabLog` by reference, so the set has to exist
        // before either of them is made.
        tabLog = std::make_unique<TFilterTable>(database, table(CatalogTable::Log));
        // Only with `onlyOpen`: a whole-value match on the status "Open" limits the set. The
        // cancel test relies on this to make a record drop out once another user closes it.
        if (onlyOpen) {
            TFilteritem open;
            open.fieldName = f().status;
            open.values = {QStringLiteral("Open")};
            open.matchWhole = true;
            tabLog->filter().add(open);
            tabLog->setSortOrFilter(true);
        }
        tabLog->open();
        // Rules are read and applied only when rule rows were given. Otherwise `rules` stays null
        // and both environments below get a null rules pointer.
        if (!ruleRows.isEmpty()) {
            ruleControl.setDatabase(database, &catalog);
            rules = ruleControl.RulesFor(tabLog.get());
            rules->ApplyToDataset(tabLog.get());
        }

        // The save environment starts from the window's own and then takes the rules and a live
        // level. Here only the exact status "Closed" counts as a closed status.
        TWorkRequestSave::TEnvironment saving = saveEnvironment();
        saving.rules = rules;
        // The lambda reads the member on each call, so a test that sets `x.level` after
        // construction still changes what the save sees.
        saving.level = [this] { return level; };
        saving.isClosedStatus = [](const QString &status) { return status == QStringLiteral("Closed"); };
        save = std::make_unique<TWorkRequestSave>(*tabLog, saving);

        // Editing is always allowed and today is fixed. `closeWorkOnSave` is read live, like
        // `level`, so a test can flip it between saves.
        TWorkRequestEditor::TEnvironment environment = editorEnvironment();
        environment.rules = rules;
        environment.level = [this] { return level; };
        environment.canEditRecords = [] { return true; };
        environment.closeWorkOnSave = [this] { return closeWorkOnSave; };
        environment.today = [] { return Today; };
        // Only the login "BOB" has a full name. Any other login gets an empty string, which the
        // full-name hint treats as unknown.
        environment.fullName = [](const QString &login) {
            return login == QStringLiteral("BOB") ? QStringLiteral("Bob Smith") : QString();
        };
        // The view's callbacks only record into fixture fields (a beep count, a closed flag, the
        // lookup's dropped-down state), so tests assert on those in place of widgets.
        TWorkRequestEditor::TView view;
        view.beep = [this] { ++beeps; };
        view.closeWindow = [this] { closed = true; };
        view.lookupDroppedDown = [this] { return droppedDown; };
        // The editor is built last because it needs both the record set and the save it works
        // through.
        editor = std::make_unique<TWorkRequestEditor>(*tabLog, *save, environment, view);
        // Every test begins with 12 current. A failed locate aborts the constructor, and QVERIFY
        // then only returns from it.
        QVERIFY(tabLog->LocateID(12));
    }

    // An "Open" request of BOB's.
    void addRequest(qint64 id, const QString &title) { addOpenRequest(id, title, {{f().owner, QStringLiteral("BOB")}}); }

    // Inserts and posts one rules row for the log table. The table and field names are stored
    // upper-cased, and each map key is used as a column name taking its value.
    void addRule(const QString &field, const QVariantMap &values)
    {
        Table rows(database, table(CatalogTable::Rules));
        rows.open();
        rows.insert();
        rows.fieldByName(f().ruleTableName)->setValue(table(CatalogTable::Log).toUpper());
        rows.fieldByName(f().ruleFieldName)->setValue(field.toUpper());
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.fieldByName(it.key())->setValue(it.value());
        rows.post();
    }

    // Writes one note row for request `id`, straight into the notes table with SQL, bypassing the
    // record set.
    void addNote(qint64 id, int noteId)
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                 .arg(table(CatalogTable::LogCmt), f().id, f().commentId, f().comments),
             {id, noteId, QStringLiteral("a note")});
    }

    // Reads the ids from the table itself, not from the record set, so a delete or a cancelled
    // insert is checked against what was actually stored.
    QStringList ids()
    {
        return strings(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(f().id, table(CatalogTable::Log)));
    }

    // Field rules are read through this control only when rule rows were passed to the
    // constructor.
    TRuleControl ruleControl;
    TRules *rules = nullptr;
    // Level 1 allows deleting. The delete tests set 0 to get the "Cannot Delete" refusal.
    int level = 1;
    bool closeWorkOnSave = false;
    bool droppedDown = false;
    // Counts calls to the view's beep; tests expect exactly one beep for each refused command.
    int beeps = 0;
    // Set by the view's closeWindow callback; only deleting the very last record is expected to
    // set it.
    bool closed = false;
};

// Another client on the same database.
struct OtherUser : WorkRequestDb
{
    // A second client logged in as "OTHER" that creates no tables, so it works on the tables the
    // Fixture made in the same database.
    explicit OtherUser(const TestDatabase &db)
        : WorkRequestDb(db, WorkRequestDbOptions().asUser(QStringLiteral("OTHER")).withoutTables())
    {
    }

    // Writes one column of one request with a direct UPDATE. The Fixture's record set learns of it
    // only when it rereads, as on cancel or `otherUsersChanged`.
    void setField(qint64 id, const QString &field, const QVariant &value)
    {
        exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table(CatalogTable::Log), field, f().id),
             {value, id});
    }
};

// "sqlite: name", as addBackendRows names its rows.
QByteArray rowName(Backend backend, const char *caseName)
{
    // Lower-cases the backend name and appends the case, so each data row's name carries its
    // backend; for case "found" it yields "<backend>: found".
    return backendName(backend).toLower().toUtf8() + ": " + caseName;
}

// Adds the backend column and one row per test backend, all under the same case name.
void backendRows(const char *caseName)
{
    addBackendColumn();
    addBackendRows(caseName);
}

} // namespace

// Each slot pair runs once per data row, and most rows repeat for each backend. Every database
// test builds a fresh Fixture, so no test depends on another's data.
class TestWorkRequestEditor : public QObject
{
    Q_OBJECT

private slots:
    // The text rows call the caption and message builders directly, so they need no backend column
    // and no database.
    void texts_data();
    void texts();

    void duplicateAsChildRelatesOnFirstSave_data() { backendRows("duplicate as child"); }
    void duplicateAsChildRelatesOnFirstSave();
    void duplicateLeavesOutProtectedFields_data() { backendRows("protected"); }
    void duplicateLeavesOutProtectedFields();
    void duplicateAsksToSaveAPendingEdit_data() { backendRows("pending edit"); }
    void duplicateAsksToSaveAPendingEdit();
    void newChildCaption_data() { backendRows("new child"); }
    void newChildCaption();
    void cancelAsksAndRestores_data() { backendRows("cancel"); }
    void cancelAsksAndRestores();
    void cancelLeavesARecordTheFilterDropped_data() { backendRows("filter"); }
    void cancelLeavesARecordTheFilterDropped();
    void gotoId_data();
    void gotoId();
    void deleteListsAndRemovesEverything_data() { backendRows("delete"); }
    void deleteListsAndRemovesEverything();
    void deleteStopsAtEitherNo_data();
    void deleteStopsAtEitherNo();
    void deleteErrorKeepsEverything_data() { backendRows("delete error"); }
    void deleteErrorKeepsEverything();
    void deleteOfTheLastRecordClosesTheWindow_data() { backendRows("last"); }
    void deleteOfTheLastRecordClosesTheWindow();
    void nextActionSteps_data();
    void nextActionSteps();
    void queryClose_data();
    void queryClose();
    void movingSavesFirst_data() { backendRows("moving"); }
    void movingSavesFirst();
    void saveCommandClosesFromTheToolbar_data() { backendRows("save"); }
    void saveCommandClosesFromTheToolbar();
    void otherUsersChangedRereadsOnlyWhenBrowsing_data() { backendRows("message 6"); }
    void otherUsersChangedRereadsOnlyWhenBrowsing();
    void permissions_data() { backendRows("permissions"); }
    void permissions();
};

// ---------------------------------------------------------------- texts

void TestWorkRequestEditor::texts_data()
{
    using namespace DetailCaptions;
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Builds a caption state from its arguments. As the rows show, relation code -1 means no
    // relation, 0 peer, 1 child and 2 parent.
    const auto captionOf = [](bool open, bool inserting, const QString &id, int code, const QString &other,
                              const QString &title) {
        TCaptionState state;
        state.tableOpen = open;
        state.inserting = inserting;
        state.id = id;
        state.relationCode = code;
        state.relationId = other;
        state.relationTitle = title;
        return windowCaption(state);
    };
    QTest::newRow("caption, table closed") << captionOf(false, false, "12", -1, "", "") << "Work Request";
    QTest::newRow("caption, browsing") << captionOf(true, false, "12", -1, "", "") << "Work Request 12";
    QTest::newRow("caption, new") << captionOf(true, true, "", -1, "", "") << "New Work Request";
    QTest::newRow("caption, peer") << captionOf(true, true, "", 0, "12", "Twelve") << "Peer of 12 - Twelve";
    QTest::newRow("caption, child") << captionOf(true, true, "", 1, "12", "Twelve") << "Child of 12 - Twelve";
    // A parent with an empty title still keeps the " - " separator, followed by nothing.
    QTest::newRow("caption, parent") << captionOf(true, true, "", 2, "12", "") << "Parent of 12 - ";
    // Once not inserting, the relation fields are ignored and only the id is shown.
    QTest::newRow("caption, relation kept while editing")
        << captionOf(true, false, "20", 1, "12", "Twelve") << "Work Request 20";

    // A new record's description ignores the title passed in.
    QTest::newRow("description, new") << recordDescription(true, "", "x") << "New Work Request";
    // Id and title are joined by two spaces.
    QTest::newRow("description, saved") << recordDescription(false, "12", "Twelve") << "12  Twelve";
    // Page captions are padded with a space on each side.
    QTest::newRow("description page") << descriptionPage("Work Request 12") << " Work Request 12 ";

    QTest::newRow("notes page") << notesPage(3) << " Notes - 3 ";
    QTest::newRow("related page") << relatedPage(0) << " Related - 0 ";
    // Unlike the notes and related pages, the attachments caption has no trailing space.
    QTest::newRow("attachments page") << attachmentsPage(2) << " Attachments - 2";
    // The current caption's " - none" is dropped when there is text and added when there is none,
    // and the label passed in replaces the old one.
    QTest::newRow("resolution with text") << resolutionPage(" Resolution - none ", "Resolution", true) << " Resolution ";
    QTest::newRow("resolution empty") << resolutionPage(" Resolution ", "Resolution", false) << " Resolution - none ";
    // A leading "*" required mark survives the label change.
    QTest::newRow("resolution keeps the required mark")
        << resolutionPage("* Resolution - none ", "Fix", true) << "* Fix ";

    // Every hint ends with "|", so the hint's second part is empty.
    QTest::newRow("flagged") << flagHint(true, "ANN;BOB") << "Flagged by ANN;BOB|";
    QTest::newRow("not flagged") << flagHint(false, "ANN") << "Not Flagged|";
    // One day gives the singular "Day". A zero first argument gives "Not Overdue" whatever the day
    // count.
    QTest::newRow("overdue one day") << overdueHint(1, 1) << "Overdue 1 Day|";
    QTest::newRow("overdue days") << overdueHint(1, 5) << "Overdue 5 Days|";
    QTest::newRow("not overdue") << overdueHint(0, 5) << "Not Overdue|";
    QTest::newRow("discussed by") << discussHint(true, "BOB") << "Discussed by BOB|";
    QTest::newRow("discussed") << discussHint(true, "") << "Discussed|";
    QTest::newRow("not discussed") << discussHint(false, "BOB") << "Not Discussed|";

    // Pairs with an empty value are skipped, and the rest are joined with CR-LF, with no trailing
    // line break.
    QTest::newRow("days open, empty skipped")
        << daysOpenHint({{"Opened", "3/1/2026"}, {"Closed", ""}, {"Updated", "3/2/2026"}})
        << "Opened: 3/1/2026\r\nUpdated: 3/2/2026";
    // When every value is empty the hint is the empty string.
    QTest::newRow("days open, nothing") << daysOpenHint({{"Opened", ""}}) << "";
    QTest::newRow("full name, plain hint") << fullNameHint("Owner", "Bob Smith") << "Owner - Bob Smith";
    // The full name goes after the hint's first part, before the "|", and the second part is kept.
    QTest::newRow("full name, two-part hint")
        << fullNameHint("Owner|Who owns it", "Bob Smith") << "Owner - Bob Smith|Who owns it";
    // An empty full name leaves the hint exactly as given.
    QTest::newRow("full name unknown") << fullNameHint("Owner|x", "") << "Owner|x";
    QTest::newRow("approval, approver") << approvalCaption("Approved", "BOB") << "Approved BOB";
    QTest::newRow("approval, none") << approvalCaption("Approved", "") << "Approved";

    // The duplicate question puts a carriage return before the record's caption; the close
    // question has none and says "you made".
    QTest::newRow("duplicate question") << duplicateSaveQuestion("Work Request 12")
                                        << "Do you want to save the changes made to \rWork Request 12?";
    QTest::newRow("close question") << closeSaveQuestion("New Work Request")
                                    << "Do you want to save the changes you made to New Work Request?";
    QTest::newRow("goto not valid") << gotoNotValid("12a") << "12a is not a valid ID";
    QTest::newRow("goto not found") << gotoNotFound("99") << "Work Request 99 not found.";
    // The description is padded with six spaces. With every count zero, the "You will be deleting"
    // section is left out entirely.
    QTest::newRow("delete, nothing dependent")
        << deleteFirstQuestion("12  Twelve", 0, 0, 0)
        << "Are you sure you want to delete:\r\r12  Twelve      \r\rThis operation can NOT be undone!\r\r";
    // Only non-zero counts get a line, each indented six spaces, and the section ends with two
    // carriage returns.
    QTest::newRow("delete, attachments only")
        << deleteFirstQuestion("12  Twelve", 0, 0, 4)
        << "Are you sure you want to delete:\r\r12  Twelve      \r\rThis operation can NOT be undone!\r"
           "\rYou will be deleting:\r      4  Attachment(s)\r\r";
    QTest::newRow("delete, second") << deleteSecondQuestion("New Work Request")
                                    << "New Work Request      \r\rAre you sure you want to delete this work request?";
}

// One compare per row; the built text is fetched as the row's first column.
void TestWorkRequestEditor::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// ---------------------------------------------------------------- creating

void TestWorkRequestEditor::duplicateAsChildRelatesOnFirstSave()
{
    // Gives 12 an approval, authors and a discussion marker of -3 before duplicating, so the
    // copy's reset values are visible. `refresh` makes the open set read them.
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    x.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %7 = ? WHERE %6 = 12")
               .arg(x.table(CatalogTable::Log), x.f().approved, x.f().approveBy, x.f().author, x.f().descAuthor, x.f().id,
                    x.f().discussCmt),
           {1, QStringLiteral("BOB"), QStringLiteral("BOB"), QStringLiteral("BOB"), -3});
    x.tabLog->refresh();
    // Queues a Yes for any question asked along the way.
    MessageBoxRecorder boxes({IdYes});

    // From view mode a duplicate asks nothing and enters insert mode on a copy of the current
    // record.
    QVERIFY(x.editor->duplicate(TWorkRequestEditor::ChildRelation));
    // The note markers are the source's alone: a new record has none (0, never empty).
    QCOMPARE(x.current(x.f().discussCmt), QStringLiteral("0"));
    QCOMPARE(x.current(x.f().flagCmt), QStringLiteral("0"));
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::InsertMode);
    QCOMPARE(x.editor->caption(), QStringLiteral("Child of 12 - Twelve"));
    QCOMPARE(x.editor->recordDescription(), QStringLiteral("New Work Request"));
    // Copied: the title and owner; not copied: the status, approval, authors.
    QCOMPARE(x.current(x.f().title), QStringLiteral("Twelve"));
    QCOMPARE(x.current(x.f().owner), QStringLiteral("BOB"));
    QCOMPARE(x.current(x.f().status), QString());
    QCOMPARE(x.current(x.f().approved), QStringLiteral("0"));
    QCOMPARE(x.current(x.f().approveBy), QString());
    // The author is "ANN", not the source's "BOB", and the description author is empty.
    QCOMPARE(x.current(x.f().author), QStringLiteral("ANN"));
    QCOMPARE(x.current(x.f().descAuthor), QString());
    // No relation row exists until the new record is saved.
    QCOMPARE(x.relations(), QString());

    // Passing false means the save does not come from the toolbar, so it never asks to close the
    // window.
    const TWorkRequestEditor::TSaveResult saved = x.editor->saveCommand(false);
    QVERIFY(saved.saved);
    QVERIFY(!saved.closeWindow);
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::ViewMode);
    // The saved copy gets id 15 and the editor stays on it in view mode.
    QCOMPARE(x.editor->currentId(), QStringLiteral("15"));
    QCOMPARE(x.editor->caption(), QStringLiteral("Work Request 15"));
    // The new item's row says 12 is its parent; 12's says 15 is its child.
    QCOMPARE(x.relations(), QStringLiteral("12 2 15;15 1 12"));
    // The pending relation is cleared after the first save, so later saves of 15 relate nothing
    // again.
    QCOMPARE(x.editor->pendingRelationCode(), int(TWorkRequestEditor::NoRelation));

    // Duplicate as Child cancelled: no record, no relation.
    QVERIFY(x.tabLog->LocateID(12));
    QVERIFY(x.editor->duplicate(TWorkRequestEditor::ChildRelation));
    // This Yes answers the "Confirm Cancel Changes" question.
    boxes.addAnswers({IdYes});
    QVERIFY(x.editor->cancelCommand());
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::ViewMode);
    QCOMPARE(x.editor->pendingRelationCode(), int(TWorkRequestEditor::NoRelation));
    // The cancelled insert stored nothing: 15 is still the last id.
    QCOMPARE(x.ids(), QStringList({"10", "12", "14", "15"}));
    QCOMPARE(x.relations(), QStringLiteral("12 2 15;15 1 12"));
    QCOMPARE(boxes.captions().last(), QStringLiteral("Confirm Cancel Changes"));
}

// The user group is set to User before the Fixture, and the guard resets it to Guest when the test
// returns, including an early return from a failed check.
void TestWorkRequestEditor::duplicateLeavesOutProtectedFields()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const TFieldNames names = TCatalog().fields();
    quilPermission().setGroup(TQuilPermission::User);
    const auto guest = qScopeGuard([] { quilPermission().setGroup(TQuilPermission::Guest); });
    // Owner and approval get a protected access of admin. A User may therefore neither copy the
    // owner nor approve.
    Fixture x(*db, false,
              {{names.owner, {{names.ruleProtected, RuleAccessAdmin}}},
               {names.approved, {{names.ruleProtected, RuleAccessAdmin}}}});
    // Non-null because rule rows were given.
    QVERIFY(x.rules);
    QVERIFY(x.editor->canDiscuss());
    // Discussing stays allowed; approving is refused while the group is User.
    QVERIFY(!x.editor->canApprove());

    QVERIFY(x.editor->duplicate(TWorkRequestEditor::PeerRelation));
    QCOMPARE(x.current(x.f().title), QStringLiteral("Twelve"));
    // The protected owner is left empty in the copy, while the unprotected title is copied.
    QCOMPARE(x.current(x.f().owner), QString());
    // What the program put there is no change of the user's.
    QVERIFY(x.editor->saveCommand(false).saved);
    // A peer copy writes code 0 on both sides.
    QCOMPARE(x.relations(), QStringLiteral("12 0 15;15 0 12"));

    // Permission is read on each call, so raising the group to Admin allows approving without
    // rebuilding the editor.
    quilPermission().setGroup(TQuilPermission::Admin);
    QVERIFY(x.editor->canApprove());
}

void TestWorkRequestEditor::duplicateAsksToSaveAPendingEdit()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // `editCommand` puts the record in edit mode; the typed title makes the edit pending.
    x.editor->editCommand();
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::EditMode);
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("Twelve, edited"));

    {
        // The braces end this recorder before the next is made; answering Cancel refuses the
        // duplicate and keeps the edit pending.
        MessageBoxRecorder boxes({IdCancel});
        QVERIFY(!x.editor->duplicate(TWorkRequestEditor::NoRelation));
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().caption, QStringLiteral("Save Work Request"));
        QCOMPARE(boxes.requests().first().text,
                 QStringLiteral("Do you want to save the changes made to \rWork Request 12?"));
        // This question offers OK and Cancel only.
        QCOMPARE(boxes.requests().first().buttons, MsgButtons::OkCancel);
        QCOMPARE(x.editor->mode(), TWorkRequestEditor::EditMode);
    }
    // OK saves the pending edit, then duplicates.
    MessageBoxRecorder boxes({IdOk});
    QVERIFY(x.editor->duplicate(TWorkRequestEditor::NoRelation));
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::InsertMode);
    // The edit was saved first; a plain duplicate relates to nothing.
    QCOMPARE(x.strings(
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 12").arg(x.f().title, x.table(CatalogTable::Log), x.f().id)),
             QStringList{QStringLiteral("Twelve, edited")});
    // The copy is taken after the save, so it carries the edited title.
    QCOMPARE(x.current(x.f().title), QStringLiteral("Twelve, edited"));
    QCOMPARE(x.editor->caption(), QStringLiteral("New Work Request"));
}

void TestWorkRequestEditor::newChildCaption()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // Unlike a duplicate, a new related record starts blank; the caption names the record that was
    // current, 12.
    x.editor->newRelated(TWorkRequestEditor::ParentRelation);
    QCOMPARE(x.editor->caption(), QStringLiteral("Parent of 12 - Twelve"));
    QCOMPARE(x.current(x.f().title), QString());
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("Above twelve"));
    QVERIFY(x.editor->saveCommand(false).saved);
    // The codes are mirrored from the child case: here 15 is 12's parent.
    QCOMPARE(x.relations(), QStringLiteral("12 1 15;15 2 12"));

    // While inserting there is nothing to relate to.
    x.editor->newWorkRequest();
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::InsertMode);
    QCOMPARE(x.editor->caption(), QStringLiteral("New Work Request"));
    // While inserting there is no saved record to relate to, so the command only beeps and changes
    // nothing.
    x.editor->newRelated(TWorkRequestEditor::ChildRelation);
    QCOMPARE(x.beeps, 1);
    QCOMPARE(x.editor->caption(), QStringLiteral("New Work Request"));
}

// ---------------------------------------------------------------- cancelling

void TestWorkRequestEditor::cancelAsksAndRestores()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // The answers are used in order: No for the first question, Yes for the second.
    MessageBoxRecorder boxes({IdNo, IdYes});

    // Nothing pending: a beep, no question.
    QVERIFY(!x.editor->cancelCommand());
    QCOMPARE(x.beeps, 1);
    QVERIFY(boxes.requests().isEmpty());

    x.editor->editCommand();
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("typed"));
    // No keeps editing and keeps the typed value.
    QVERIFY(!x.editor->cancelCommand());
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::EditMode);
    QCOMPARE(x.current(x.f().title), QStringLiteral("typed"));

    // Yes rereads the stored title and returns to view mode.
    QVERIFY(x.editor->cancelCommand());
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::ViewMode);
    QCOMPARE(x.current(x.f().title), QStringLiteral("Twelve"));
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.requests().at(1).caption, QStringLiteral("Confirm Cancel Changes"));
    QCOMPARE(boxes.requests().at(1).text, QStringLiteral("Cancel changes to this record?"));
    QCOMPARE(boxes.requests().at(1).buttons, MsgButtons::YesNo);

    // A cancelled new record leaves the one shown before.
    boxes.addAnswers({IdYes});
    x.editor->newWorkRequest();
    QVERIFY(x.editor->cancelCommand());
    // The record shown before the insert is current again, and nothing was stored.
    QCOMPARE(x.editor->currentId(), QStringLiteral("12"));
    QCOMPARE(x.ids(), QStringList({"10", "12", "14"}));
}

void TestWorkRequestEditor::cancelLeavesARecordTheFilterDropped()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    // The filter keeps only "Open" requests.
    Fixture x(*db, true);
    // 16 is added after the set opened, so `Scan` rereads it, and 12 is located again after the
    // reread.
    x.addRequest(16, QStringLiteral("Sixteen"));
    x.tabLog->Scan();
    QVERIFY(x.tabLog->LocateID(12));
    OtherUser other(*db);
    MessageBoxRecorder boxes({IdYes});
    x.editor->editCommand();
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("typed"));
    // Another client closes 12 while this one edits it, so 12 no longer passes the filter.
    other.setField(12, x.f().status, QStringLiteral("Closed"));

    // After the cancel rereads, 12 has dropped out of the set and 16 is shown.
    QVERIFY(x.editor->cancelCommand());
    QCOMPARE(x.editor->currentId(), QStringLiteral("16"));

    // A record still in the set stays shown.
    QVERIFY(x.tabLog->LocateID(14));
    x.editor->editCommand();
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("typed"));
    boxes.addAnswers({IdYes});
    QVERIFY(x.editor->cancelCommand());
    QCOMPARE(x.editor->currentId(), QStringLiteral("14"));
}

// ---------------------------------------------------------------- Goto

void TestWorkRequestEditor::gotoId_data()
{
    // Adds a backend column first, then the typed text, the result as an int, the expected message
    // (empty means none) and the id expected afterwards.
    addBackendColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    using R = TWorkRequestEditor::GotoResult;
    struct Row
    {
        const char *name;
        QString typed;
        R result;
        QString message;
        QString shown;
    };
    // The rows show that surrounding spaces are trimmed. Letters or nothing at all are "not
    // valid". Any all-digit text, even beyond the 64-bit range, is looked up and reported "not
    // found".
    const QList<Row> rows = {
        {"found", " 14 ", R::Found, "", "14"},
        {"letters", "12a", R::NotValid, "12a is not a valid ID", "12"},
        {"empty", "", R::NotValid, " is not a valid ID", "12"},
        {"absent", "13", R::NotFound, "Work Request 13 not found.", "12"},
        {"eleven digits", "99999999999", R::NotFound, "Work Request 99999999999 not found.", "12"},
        {"beyond 64 bits", "99999999999999999999999", R::NotFound, "Work Request 99999999999999999999999 not found.",
         "12"},
    };
    // Each backend gets every case, named as "<backend>: <case>".
    for (const Backend backend : testBackends()) {
        for (const Row &row : rows)
            QTest::newRow(rowName(backend, row.name))
                << backend << row.typed << int(row.result) << row.message << row.shown;
    }
}

// Each row gets a fresh Fixture on 12. A failed Goto leaves 12 current.
void TestWorkRequestEditor::gotoId()
{
    QFETCH(Backend, backend);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    MessageBoxRecorder boxes;
    QCOMPARE(int(x.editor->gotoId(typed)), result);
    QCOMPARE(x.editor->currentId(), shown);
    // On success there is neither a box nor a beep. Either failure gives one "Not Found" box and
    // one beep.
    if (message.isEmpty()) {
        QVERIFY(boxes.requests().isEmpty());
        QCOMPARE(x.beeps, 0);
    } else {
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().caption, QStringLiteral("Not Found"));
        QCOMPARE(boxes.requests().first().text, message);
        QCOMPARE(x.beeps, 1);
    }
}

// ---------------------------------------------------------------- deleting

void TestWorkRequestEditor::deleteListsAndRemovesEverything()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // Two notes and one peer relation to 10 give the first question counts to list.
    x.addNote(12, -1);
    x.addNote(12, -2);
    QVERIFY(!x.data.createRelation(12, 10, TWorkData::Peer).refused());
    // One saved edit makes sure 12 has history rows before the delete.
    x.editor->editCommand();
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("Twelve, saved once"));
    QVERIFY(x.editor->saveCommand(false).saved);
    QVERIFY(!x.changes(12).isEmpty());
    // Two Yes answers, one for each of the two questions.
    MessageBoxRecorder boxes({IdYes, IdYes});

    QVERIFY(x.editor->deleteCommand());
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.requests().at(0).caption, QStringLiteral("Confirm Delete Work Request"));
    QCOMPARE(boxes.requests().at(0).text,
             QStringLiteral("Are you sure you want to delete:\r\r12  Twelve, saved once      \r\r"
                            "This operation can NOT be undone!\r\rYou will be deleting:\r"
                            "      2  Note(s)\r      1  Relationship(s)\r\r"));
    QCOMPARE(boxes.requests().at(0).buttons, MsgButtons::YesNo);
    QCOMPARE(boxes.requests().at(1).caption, QStringLiteral("Confirm Work Request Delete"));
    QCOMPARE(boxes.requests().at(1).text,
             QStringLiteral("12  Twelve, saved once      \r\rAre you sure you want to delete this work request?"));

    // 12 is gone from the table itself, not only from the set.
    QCOMPARE(x.ids(), QStringList({"10", "14"}));
    // The other item's reciprocal row went too; the history is one "Deleted" row.
    QCOMPARE(x.relations(), QString());
    QCOMPARE(x.changes(12), QStringList{QStringLiteral("Deleted")});
    // Every note row was removed together with the request.
    QCOMPARE(x.strings(QStringLiteral("SELECT %1 FROM %2").arg(x.f().id, x.table(CatalogTable::LogCmt))), QStringList());
    // The next record is shown.
    QCOMPARE(x.editor->currentId(), QStringLiteral("14"));
    // Records remain, so the window stays open.
    QVERIFY(!x.closed);
}

// The refusals are the first No, the second No, and level 0. At level 0 only "Cannot Delete"
// appears, although Yes answers are queued.
void TestWorkRequestEditor::deleteStopsAtEitherNo_data()
{
    addBackendColumn();
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("captions");
    for (const Backend backend : testBackends()) {
        QTest::newRow(rowName(backend, "first no"))
            << backend << QList<int>{IdNo} << 1 << QStringList{"Confirm Delete Work Request"};
        QTest::newRow(rowName(backend, "second no"))
            << backend << QList<int>{IdYes, IdNo} << 1
            << QStringList{"Confirm Delete Work Request", "Confirm Work Request Delete"};
        QTest::newRow(rowName(backend, "user level"))
            << backend << QList<int>{IdYes, IdYes} << 0 << QStringList{"Cannot Delete"};
    }
}

void TestWorkRequestEditor::deleteStopsAtEitherNo()
{
    QFETCH(Backend, backend);
    QFETCH(QList<int>, answers);
    QFETCH(int, level);
    QFETCH(QStringList, captions);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // Set after construction; the environments' lambdas read it on each call.
    x.level = level;
    QCOMPARE(x.editor->canDelete(), level >= 1);
    MessageBoxRecorder boxes;
    boxes.addAnswers(answers);
    QVERIFY(!x.editor->deleteCommand());
    QCOMPARE(boxes.captions(), captions);
    // Whichever refusal happened, every request stays stored and 12 stays current.
    QCOMPARE(x.ids(), QStringList({"10", "12", "14"}));
    QCOMPARE(x.editor->currentId(), QStringLiteral("12"));
}

void TestWorkRequestEditor::deleteErrorKeepsEverything()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    x.addNote(12, -1);
    QVERIFY(!x.data.createRelation(12, 10, TWorkData::Peer).refused());
    const QStringList changesBefore = x.changes(12);
    // The attachments go after the relations: their table dropped while the
    // second question is on screen fails the delete half-way.
    QList<MessageBoxRequest> boxes;
    // Each request is recorded. When the second question appears, the attachments table is
    // dropped, and every box is answered Yes.
    const MessageBoxPresenter previous = setMessageBoxPresenter([&](const MessageBoxRequest &request) {
        boxes << request;
        if (request.caption == QStringLiteral("Confirm Work Request Delete"))
            x.exec(QStringLiteral("DROP TABLE %1").arg(x.table(CatalogTable::LogAtt)));
        return MessageBoxResult{IdYes, false};
    });
    const bool deleted = x.editor->deleteCommand();
    // The previous presenter is restored before any check, so a failing check cannot leave this
    // one installed.
    setMessageBoxPresenter(previous);

    QVERIFY(!deleted);
    // The third box is the error shown with the stop icon; its text names the dropped table.
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(2).icon, int(MsgIconStop));
    QVERIFY(boxes.at(2).text.contains(x.table(CatalogTable::LogAtt), Qt::CaseInsensitive));
    // Requests, relations, history and notes all keep their earlier state, although relations are
    // deleted before attachments.
    QCOMPARE(x.ids(), QStringList({"10", "12", "14"}));
    QCOMPARE(x.relations(), QStringLiteral("10 0 12;12 0 10"));
    QCOMPARE(x.changes(12), changesBefore);
    QCOMPARE(x.strings(QStringLiteral("SELECT %1 FROM %2").arg(x.f().id, x.table(CatalogTable::LogCmt))),
             QStringList{QStringLiteral("12")});
    QCOMPARE(x.editor->currentId(), QStringLiteral("12"));
    QVERIFY(!x.closed);
}

void TestWorkRequestEditor::deleteOfTheLastRecordClosesTheWindow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    MessageBoxRecorder boxes;
    // The last record gives way to the one before it.
    QVERIFY(x.tabLog->LocateID(14));
    boxes.addAnswers({IdYes, IdYes});
    QVERIFY(x.editor->deleteCommand());
    QCOMPARE(x.editor->currentId(), QStringLiteral("12"));
    // Deleting 12 and then 10 leaves nothing, and only this last delete closes the window.
    for (const char *id : {"12", "10"}) {
        QCOMPARE(x.editor->currentId(), QString::fromLatin1(id));
        boxes.addAnswers({IdYes, IdYes});
        QVERIFY(x.editor->deleteCommand());
    }
    QVERIFY(x.ids().isEmpty());
    QVERIFY(x.closed);
}

// ---------------------------------------------------------------- next action

void TestWorkRequestEditor::nextActionSteps_data()
{
    // Dates are QDate, with a null date meaning the field is empty.
    addBackendColumn();
    QTest::addColumn<QDate>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QDate>("after");
    QTest::addColumn<bool>("changed");
    for (const Backend backend : testBackends()) {
        // Each step moves one day: up from empty gives tomorrow and down from empty gives today.
        // Down never goes before today; from today or the past it beeps and changes nothing.
        QTest::newRow(rowName(backend, "up from empty")) << backend << QDate() << true << Today.addDays(1) << true;
        QTest::newRow(rowName(backend, "up from a date"))
            << backend << Today.addDays(-3) << true << Today.addDays(-2) << true;
        QTest::newRow(rowName(backend, "down from empty")) << backend << QDate() << false << Today << true;
        QTest::newRow(rowName(backend, "down from a later date"))
            << backend << Today.addDays(2) << false << Today.addDays(1) << true;
        QTest::newRow(rowName(backend, "down on today beeps")) << backend << Today << false << Today << false;
        QTest::newRow(rowName(backend, "down from the past beeps"))
            << backend << Today.addDays(-1) << false << Today.addDays(-1) << false;
    }
}

// Each row gets a fresh Fixture on 12.
void TestWorkRequestEditor::nextActionSteps()
{
    QFETCH(Backend, backend);
    QFETCH(QDate, before);
    QFETCH(bool, up);
    QFETCH(QDate, after);
    QFETCH(bool, changed);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // Stores the starting date through a separate table object as a day number, then refreshes the
    // open set so the editor sees it.
    if (before.isValid()) {
        Table log(x.database, x.table(CatalogTable::Log));
        log.open();
        QVERIFY(log.findKey({12}));
        log.edit();
        log.fieldByName(x.f().nxtAction)->setAsDateTime(DayNumber::fromDate(before));
        log.post();
        x.tabLog->refresh();
    }
    // The step's return value tells whether it changed the field.
    QCOMPARE(up ? x.editor->nextActionUp() : x.editor->nextActionDown(), changed);
    const Field *field = x.tabLog->fieldByName(x.f().nxtAction);
    // An empty field compares as a null QDate; otherwise the day number is turned back into a
    // date.
    QCOMPARE(field->isNull() ? QDate() : DayNumber::toDateTime(field->asDateTime()).date(), after);
    QCOMPARE(x.beeps, changed ? 0 : 1);
    // A step starts editing; a refused one leaves the record alone.
    QCOMPARE(x.editor->mode(), changed ? TWorkRequestEditor::EditMode : TWorkRequestEditor::ViewMode);
}

// ---------------------------------------------------------------- closing and saving

void TestWorkRequestEditor::queryClose_data()
{
    addBackendColumn();
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<QString>("stored");
    for (const Backend backend : testBackends()) {
        // Yes stores the typed title, No stores nothing, and both let the window close. Cancel
        // keeps the edit and refuses to close.
        QTest::newRow(rowName(backend, "yes saves")) << backend << int(IdYes) << true << "typed";
        QTest::newRow(rowName(backend, "no drops")) << backend << int(IdNo) << true << "Twelve";
        QTest::newRow(rowName(backend, "cancel stays")) << backend << int(IdCancel) << false << "Twelve";
    }
}

void TestWorkRequestEditor::queryClose()
{
    QFETCH(Backend, backend);
    QFETCH(int, answer);
    QFETCH(bool, mayClose);
    QFETCH(QString, stored);
    KEST_TEST_DATABASE(db, backend);
    // The queued answer is used only by the second queryClose, so the first must ask nothing.
    Fixture x(*db);
    MessageBoxRecorder boxes({answer});
    // With nothing pending, closing is allowed without a question.
    QVERIFY(x.editor->queryClose());
    QVERIFY(boxes.requests().isEmpty());

    x.editor->editCommand();
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("typed"));
    QCOMPARE(x.editor->queryClose(), mayClose);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().caption, QStringLiteral("Save Work Request"));
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("Do you want to save the changes you made to Work Request 12?"));
    // Closing offers Yes, No and Cancel, unlike the OK/Cancel question asked before duplicating.
    QCOMPARE(boxes.requests().first().buttons, MsgButtons::YesNoCancel);
    QCOMPARE(x.editor->mode(), mayClose ? TWorkRequestEditor::ViewMode : TWorkRequestEditor::EditMode);
    QCOMPARE(x.strings(
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 12").arg(x.f().title, x.table(CatalogTable::Log), x.f().id)),
             QStringList{stored});
}

void TestWorkRequestEditor::movingSavesFirst()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // Counts how often the focused control wrote into the record.
    int written = 0;
    // Stands in for the focused widget's pending text. It writes only while the record is editing,
    // and `++written` counts each write.
    x.editor->view().writeFocusedControl = [&] {
        // A control writes only what was typed into it, while editing.
        if (x.tabLog->isEditing() && ++written)
            x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("from the control"));
    };
    x.editor->editCommand();
    // Moving first writes the focused control, then saves, then moves, so the typed text is stored
    // on 12 before 14 is shown.
    QVERIFY(x.editor->moveTo(TWorkRequestEditor::Move::Next));
    QCOMPARE(written, 1);
    QCOMPARE(x.editor->currentId(), QStringLiteral("14"));
    QCOMPARE(x.strings(
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 12").arg(x.f().title, x.table(CatalogTable::Log), x.f().id)),
             QStringList{QStringLiteral("from the control")});
    // After the save the record is in view mode, so this move writes nothing.
    QVERIFY(x.editor->moveTo(TWorkRequestEditor::Move::First));
    QCOMPARE(x.editor->currentId(), QStringLiteral("10"));
}

void TestWorkRequestEditor::saveCommandClosesFromTheToolbar()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    // The option is read live on each save.
    x.closeWorkOnSave = true;
    x.editor->editCommand();
    x.tabLog->fieldByName(x.f().title)->setValue(QStringLiteral("typed"));
    // From a key, a save never closes the window, even with the option on.
    const TWorkRequestEditor::TSaveResult fromKey = x.editor->saveCommand(false);
    QVERIFY(fromKey.saved);
    QVERIFY(!fromKey.closeWindow);
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::ViewMode);
    // In view mode, with nothing pending, the toolbar save still reports saved and asks to close.
    const TWorkRequestEditor::TSaveResult fromToolbar = x.editor->saveCommand(true);
    QVERIFY(fromToolbar.saved);
    QVERIFY(fromToolbar.closeWindow);
    x.closeWorkOnSave = false;
    // With the option off, even a toolbar save leaves the window open.
    QVERIFY(!x.editor->saveCommand(true).closeWindow);
}

// ---------------------------------------------------------------- other users

void TestWorkRequestEditor::otherUsersChangedRereadsOnlyWhenBrowsing()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture x(*db);
    OtherUser other(*db);
    // The other client changes 12's priority behind the open set.
    other.setField(12, x.f().priority, QStringLiteral("High"));

    // A change list without the current id causes no reread.
    QVERIFY(!x.editor->otherUsersChanged({10, 14}));
    // While a lookup list is dropped down, even a change to 12 is ignored.
    x.droppedDown = true;
    QVERIFY(!x.editor->otherUsersChanged({12}));
    x.droppedDown = false;
    // Browsing, and with 12 in the list, the record is reread and the new priority shows.
    QVERIFY(x.editor->otherUsersChanged({10, 12}));
    QCOMPARE(x.current(x.f().priority), QStringLiteral("High"));

    // While editing, another user's change is ignored, so the pending edit and the priority
    // already read are kept.
    x.editor->editCommand();
    other.setField(12, x.f().priority, QStringLiteral("Low"));
    QVERIFY(!x.editor->otherUsersChanged({12}));
    QCOMPARE(x.editor->mode(), TWorkRequestEditor::EditMode);
    QCOMPARE(x.current(x.f().priority), QStringLiteral("High"));
}

void TestWorkRequestEditor::permissions()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    // At the default level 1 editing, discussing and deleting are all allowed.
    Fixture x(*db);
    QVERIFY(x.editor->canEdit());
    QVERIFY(x.editor->canDiscuss());
    QVERIFY(x.editor->canDelete());
    // Level is read live, so dropping to 0 refuses delete at once.
    x.level = 0;
    QVERIFY(!x.editor->canDelete());
    // The hint's full name comes from the environment's name lookup.
    QCOMPARE(x.editor->userHint(QStringLiteral("Owner|Who owns it"), QStringLiteral("BOB")),
             QStringLiteral("Owner - Bob Smith|Who owns it"));
    // 12 was never flagged or discussed.
    QCOMPARE(x.editor->flagHint(), QStringLiteral("Not Flagged|"));
    QCOMPARE(x.editor->discussHint(), QStringLiteral("Not Discussed|"));
}

// No widgets are used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestWorkRequestEditor)
#include "test_work_request_editor.moc"
