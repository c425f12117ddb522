/*
 * Tests the lookup administration window and the table properties dialog against each backend row
 * supplied by the data functions. addThroughTheWindow drives TLookupForm through its toolbar
 * actions, record panel, index bar and inactive checkbox. It checks the editor's list table, the
 * stored rows and the stored revision in a LookupFixture database. tableProperties edits labels
 * and the access level in TTablePropForm and checks what a second client, b, reads after
 * reloading. MessageBoxRecorder records the captions of the boxes shown while it lives and is
 * given the answers to return. Each case gets its own database from KEST_TEST_DATABASE.
 */
#include "mainview/ui/lookup_form.h"

#include "controls/table_detail.h"
#include "core/window_message.h"
#include "mainview/lookup_editor.h"
#include "mainview/lookup_fixture.h"
#include "mainview/ui/index_tabs.h"
#include "mainview/ui/table_prop_form.h"
#include "recordsets/filter_grid_model.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/message_box_recorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using Engine::Backend;

// QtTest runs each case once for every backend row that its _data function adds through
// addBackendColumn and addBackendRows.
class TestLookupForm : public QObject
{
    Q_OBJECT

private slots:
    void addThroughTheWindow_data()
    {
        addBackendColumn();
        addBackendRows("window");
    }
    void addThroughTheWindow();
    void tableProperties_data()
    {
        addBackendColumn();
        addBackendRows("properties");
    }
    void tableProperties();
};

// The window as a user drives it: Priority chosen, New, "Urgent" typed in
// the record panel, Save; then a duplicate, and the toolbar's states.
void TestLookupForm::addThroughTheWindow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Low", 0}, {"High", 0}, {"Old", 1}});
    // The revision is read before any write, so the later greater-than comparison shows that Save
    // bumped it.
    const double revisionBefore = f.storedRevision("priority");

    // A second Show must return the same pointer, which is how a single window per program is
    // checked.
    TLookupForm *form = TLookupForm::Show(*f.a.cache, 2, "Priority");
    QCOMPARE(TLookupForm::Show(*f.a.cache, 2, "Priority"), form); // one per program
    QCOMPARE(form->objectName(), "LookupAdminView");
    QVERIFY(form->tableSelector()->findData("People") >= 0);
    QVERIFY(form->tableSelector()->findData("Priority") >= 0);
    QCOMPARE(form->editor().cache()->TableName(), "Priority");
    QCOMPARE(form->valueList()->table(), form->editor().listTable());
    QCOMPARE(form->valueList()->InactiveFieldName(), "_Inactive");
    // These actions stay disabled for a lookup table. Save becomes enabled only after New starts
    // an edit.
    for (const char *disabled : {"PrintButton", "DetailButton", "ReportButton", "RulesButton"})
        QVERIFY(!form->action(disabled)->isEnabled());
    QVERIFY(!form->action("SaveButton")->isEnabled());

    form->action("NewButton")->trigger();
    QVERIFY(form->editor().isEditing());
    QVERIFY(form->action("SaveButton")->isEnabled());
    // The priority field's control must be a line edit. keyClicks types into it through the same
    // key handling a user would.
    auto *edit = qobject_cast<QLineEdit *>(form->recordPanel()->ControlOfField(f.f().priority));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "Urgent");
    {
        MessageBoxRecorder boxes;
        form->action("SaveButton")->trigger();
        // An empty caption list means Save showed no warning or error box for a new, unique value.
        QCOMPARE(boxes.captions(), QStringList());
    }
    QVERIFY(!form->editor().isEditing());
    QCOMPARE(form->editor().currentValue(), "Urgent"); // the list stays on the new value
    QCOMPARE(form->editor().listTable()->fieldByName(f.f().priority)->asString(), "Urgent");
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = 'Urgent'")
                        .arg(f.f().priority, f.table(CatalogTable::Priority))),
             QStringList{"Urgent"});
    QVERIFY(f.storedRevision("priority") > revisionBefore);
    // There are three rows: Low, High and Urgent. Old has its inactive flag set and stays out of
    // the list while Show Inactive is unchecked.
    QCOMPARE(form->editor().listTable()->recordCount(), 3);
    // The index bar moves the list and the record panel to the first value of a group.
    emit form->indexBar()->SearchStart("H");
    QCOMPARE(form->editor().currentValue(), "High");
    QCOMPARE(form->valueList()->gridModel()->page().currentRow() >= 0, true);
    emit form->indexBar()->SearchStart("U");
    QCOMPARE(form->editor().currentValue(), "Urgent");
    // A search text that sorts before every value lands on the first value in the list's order.
    emit form->indexBar()->SearchStart("1"); // "123": the nearest is the first value
    QCOMPARE(form->editor().currentValue(), "High");

    // The editor's message to itself reads the list again (a row of another client).
    f.addPriorities({{"Zed", 0}});
    // Zed was inserted straight into the database, so only this message makes the editor reread.
    // The count goes from 3 to 4.
    sendKestMessage(form, KestMessage::LookupTableChanged);
    QCOMPARE(form->editor().listTable()->recordCount(), 4);

    // Show Inactive lists the archived value too.
    form->findChild<QCheckBox *>("ShowInactive")->setChecked(true);
    // Five rows: the four active values plus Old.
    QCOMPARE(form->editor().listTable()->recordCount(), 5);

    form->action("NewButton")->trigger();
    edit = qobject_cast<QLineEdit *>(form->recordPanel()->ControlOfField(f.f().priority));
    // 'low' differs from Low only in case, so Save reports Duplicate Value. Cancel then asks
    // Confirm Cancel Changes, and afterwards the edit has ended.
    QTest::keyClicks(edit, "low");
    {
        MessageBoxRecorder boxes({IdYes});
        form->action("SaveButton")->trigger();
        QCOMPARE(boxes.captions(), QStringList{"Duplicate Value"});
        form->action("CancelButton")->trigger();
        QCOMPARE(boxes.captions().last(), "Confirm Cancel Changes");
    }
    QVERIFY(!form->editor().isEditing());

    // People: the record panel never shows the password, profile or settings.
    QVERIFY(form->selectLookup("People"));
    // The fields are checked case-insensitively both in the record panel and in the list table's
    // columns, so they are neither shown nor fetched.
    const QStringList shown = form->recordPanel()->shownFields();
    QVERIFY(shown.contains(f.f().person, Qt::CaseInsensitive));
    for (const QString &secret : {f.f().password, f.f().settings, f.f().profileType}) {
        QVERIFY2(!shown.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
        QVERIFY2(!form->editor().listTable()->Columns.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }
    QAbstractItemModel *grid = form->valueList()->model();
    // Every grid header is scanned for the word. The columnCount check after the loop keeps an
    // empty grid from passing vacuously.
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString header = grid->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(!header.contains("Password", Qt::CaseInsensitive), qPrintable(header));
    }
    QVERIFY(grid->columnCount() > 0);
    QVERIFY(form->selectLookup("Priority"));

    form->resize(760, 480);
    // The grab is only saved to a file for viewing; nothing compares it.
    form->grab().save(QStringLiteral("/tmp/editor.png"));
    form->close();
    // close schedules deletion. Flushing DeferredDelete events destroys the window, so instance()
    // can be checked to be cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TLookupForm::instance());
}

// The properties dialog: OK only for a change with both labels, another
// lookup's label refused, the stored labels and level read by another client.
void TestLookupForm::tableProperties()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // This is client a's Priority cache. The dialog works on it, so its getters show the new
    // values after store().
    TQuilTableCache &priority = f.a.table("Priority");
    const QString statusLabel = f.a.table("Status").DisplayLabel();

    // The third argument grants editing. The viewer below passes false and gets disabled controls.
    TTablePropForm dialog(*f.a.cache, priority, true);
    QCOMPARE(dialog.windowTitle(), priority.DisplayLabel() + " - Table Properties");
    // OK stays disabled until something changes, and goes off again whenever a label is emptied.
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.tableLabel()->setText(statusLabel);
    QVERIFY(dialog.okButton()->isEnabled());
    dialog.fieldLabel()->setText("");
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.fieldLabel()->setText("Urgency level");
    {
        MessageBoxRecorder boxes;
        // store() returns false and shows Duplicate Table Name because the table label equals the
        // Status lookup's label.
        QVERIFY(!dialog.store());
        QCOMPARE(boxes.captions(), QStringList{"Duplicate Table Name"});
        QCOMPARE(boxes.requests().first().text, "'" + statusLabel
                     + "' has already been used for the 'Status' Table Label.\r\rYou must select another Table Label.");
    }
    dialog.tableLabel()->setText("Urgency");
    dialog.accessLevel()->setCurrentIndex(2);
    QVERIFY(dialog.store());
    QCOMPARE(priority.DisplayLabel(), "Urgency");
    QCOMPARE(priority.AccessLevel(), 2);

    // Client b reloads the properties from the database, which is how the new labels and level
    // reach another client.
    f.b.cache->ReloadProperties();
    QCOMPARE(f.b.table("Priority").DisplayLabel(), "Urgency");
    QCOMPARE(f.b.table("Priority").FieldLabel(), "Urgency level");
    QCOMPARE(f.b.table("Priority").AccessLevel(), 2);

    dialog.useDefaults();
    QCOMPARE(dialog.tableLabel()->text(), priority.DefaultDisplayLabel());
    // useDefaults puts the default display label and access index 1 into the controls.
    QCOMPARE(dialog.accessLevel()->currentIndex(), 1);

    // Without the design right nothing may change; People keeps its labels.
    TTablePropForm viewer(*f.a.cache, priority, false);
    QVERIFY(!viewer.tableLabel()->isEnabled());
    QVERIFY(!viewer.accessLevel()->isEnabled());
    TTablePropForm people(*f.a.cache, f.a.table("People"), true);
    // People's table label cannot be edited even with the design right, while its access level
    // can.
    QVERIFY(!people.tableLabel()->isEnabled());
    QVERIFY(people.accessLevel()->isEnabled());
}

QTEST_MAIN(TestLookupForm)
#include "test_lookup_form.moc"
