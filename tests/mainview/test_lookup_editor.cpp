/*
 * Tests TLookupEditor over a LookupFixture whose two clients, a and b, share one database. Each
 * test drives an editor built on client a's cache and checks the editor's values, its list table,
 * the rows read straight from the database with f.rows, and the stored revision. Client b sees a
 * change only after its revision check, which minutePasses brings about. Message boxes are caught
 * by MessageBoxRecorder, which also supplies the answers for the delete questions, so captions,
 * texts and button choices can be checked.
 */
#include "mainview/lookup_editor.h"

#include "mainview/lookup_fixture.h"
#include "recordsets/filter_table.h"
#include "support/message_box_recorder.h"

using Engine::Backend;

namespace {

// Answers given to the recorder to choose Make Inactive or Delete in the three-button delete
// question.
enum { MakeInactive = 100, Delete = 101 };

QStringList buttonTexts(const MessageBoxRequest &request)
{
    QStringList texts;
    // Texts of the shown buttons, in the order they appear.
    for (const MessageBoxButton &button : request.shownButtons())
        texts << button.text;
    return texts;
}

void setValue(TLookupEditor &editor, const QString &value)
{
    // cache()->ValueField() names the value column of the lookup that is open, so this helper
    // works for any lookup.
    editor.table()->fieldByName(editor.cache()->ValueField())->setValue(value);
}

// The values the editor's list table shows, in order.
QStringList listed(TLookupEditor &editor)
{
    QStringList values;
    TFilterTable &list = *editor.listTable();
    // Walking the list moves the list table's current record.
    for (list.first(); !list.eof(); list.next())
        values << list.fieldByName(editor.cache()->ValueField())->asString();
    return values;
}

} // namespace

class TestLookupEditor : public QObject
{
    Q_OBJECT

private slots:
    void addValue_data();
    void addValue();
    void refusedSaves_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void refusedSaves();
    void deleteRows_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void deleteRows();
    void people_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void people();
};

void TestLookupEditor::addValue_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("lookup");
    for (const Backend b : testBackends()) {
        // Priority has its own table; Table1 is a shared lookup held in the lookups table,
        // filtered by its lookup name.
        QTest::addRow("%s: table", qPrintable(Engine::backendName(b))) << b << "Priority";
        QTest::addRow("%s: shared", qPrintable(Engine::backendName(b))) << b << "Table1";
    }
}

// New, a value typed, Save: the row is written with its revision bump, the
// editor lists it at once and the other client after its revision check.
void TestLookupEditor::addValue()
{
    QFETCH(Backend, backend);
    QFETCH(QString, lookup);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // Low is active and Old is inactive. The lookups rows belong to table1 and table2, so the
    // shared case has one row of its own and one of another lookup.
    f.addPriorities({{"Low", 0}, {"Old", 1}});
    f.insertRows(CatalogTable::Lookups, {f.f().lookupTable, f.f().lookupField, f.f().inactive},
                 {{"table1", "Low", 0}, {"table2", "Other", 0}});
    // Client b's list and the revision are taken before the edit, to show that b does not see the
    // new value until its check.
    const QStringList before = f.b.values(lookup, TQuilTableCache::ActiveValues);
    const double revisionBefore = f.storedRevision(lookup.toLower());

    // The second argument is the editor's access level; later tests use -1 for a guest and 1 for
    // an Admin-level editor.
    TLookupEditor editor(*f.a.cache, 2);
    QVERIFY(editor.open(lookup));
    // A failed open of an unknown lookup returns false, and the editor can still open a real one
    // afterwards.
    QVERIFY(!editor.open("NoSuchLookup"));
    QVERIFY(editor.open(lookup));
    QCOMPARE(editor.values(), QStringList{"Low"});
    QVERIFY(editor.newRecord());
    setValue(editor, "Urgent");
    MessageBoxRecorder boxes;
    QVERIFY(editor.save());
    // A good save shows no message boxes.
    QCOMPARE(boxes.captions(), QStringList());
    QVERIFY(!editor.isEditing());

    TQuilTableCache &cache = f.a.table(lookup);
    // For a shared lookup, the query also filters on table1, so only that lookup's row is counted.
    const QString where = cache.IsShared() ? QStringLiteral(" AND %1 = 'table1'").arg(f.f().lookupTable) : QString();
    QCOMPARE(f.rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?%4")
                        .arg(cache.ValueField(), f.f().inactive, cache.PhysicalTable(), where),
                    {"Urgent"}),
             QStringList{"Urgent|0"});
    QVERIFY(f.storedRevision(lookup.toLower()) > revisionBefore);
    QCOMPARE(editor.values(), (QStringList{"Low", "Urgent"}));
    QCOMPARE(listed(editor), (QStringList{"Low", "Urgent"}));
    // Client b still lists the old values until the minute passes and its revision check runs.
    QCOMPARE(f.b.values(lookup, TQuilTableCache::ActiveValues), before);
    f.minutePasses();
    QVERIFY(f.b.values(lookup).contains("Urgent"));
    // A shared lookup lists and writes only its own rows.
    QCOMPARE(f.b.values("Table2"), QStringList{"Other"});

    // Show Inactive lists every value.
    editor.setShowInactive(true);
    // Old exists only in Priority, so only that case gains a value when inactive ones are shown.
    QCOMPARE(editor.values().contains("Old"), lookup == "Priority");
    QCOMPARE(listed(editor), editor.values());

    // Renaming a value.
    QVERIFY(editor.gotoValue("urgent"));
    QVERIFY(editor.editRecord());
    setValue(editor, "URGENT");
    QVERIFY(editor.save());
    QVERIFY(editor.values().contains("URGENT"));
}

// A blank value and a value the lookup holds (in another case too) are
// refused with their messages; nothing is written.
void TestLookupEditor::refusedSaves()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Low", 0}, {"High", 1}});
    TLookupEditor editor(*f.a.cache, 2);
    QVERIFY(editor.open("Priority"));
    TQuilTableCache &cache = *editor.cache();
    const double revisionBefore = f.storedRevision("priority");

    MessageBoxRecorder boxes;
    QVERIFY(editor.newRecord());
    // Saving a new record with nothing typed is refused, and so is a value of spaces only; each
    // refusal shows a "Blank Record" box.
    QVERIFY(!editor.save());
    setValue(editor, "   ");
    QVERIFY(!editor.save());
    QCOMPARE(boxes.captions(), (QStringList{"Blank Record", "Blank Record"}));
    QCOMPARE(boxes.requests().first().text, "You must supply a value for '" + cache.FieldLabel() + "'.");

    // The message uses \r as its line break, and %1 is the value as typed.
    const QString duplicateText = "'%1' already exists.\rThis value cannot be added to the '" + cache.DisplayLabel()
        + "' table.";
    // Inactive values count too: the row is there.
    for (const QString &value : {QStringLiteral("LOW"), QStringLiteral("high")}) {
        setValue(editor, value);
        QVERIFY(!editor.save());
        QCOMPARE(boxes.requests().last().caption, "Duplicate Value");
        QCOMPARE(boxes.requests().last().text, duplicateText.arg(value));
        // The editor stays in edit mode after a refusal, so the value can be corrected.
        QVERIFY(editor.isEditing());
    }
    // Another client added it meanwhile, without the editor knowing yet.
    f.addPriorities({{"Medium", 0}});
    // Medium was inserted by the fixture, not through this editor, yet the save is still refused.
    setValue(editor, "Medium");
    QVERIFY(!editor.save());
    QCOMPARE(boxes.requests().last().caption, "Duplicate Value");
    editor.cancel();
    // Low, High and Medium: none of the refused values was written.
    QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(f.table(CatalogTable::Priority))).first(), "3");
    // Neither the refused saves nor the fixture's insert of Medium changed the stored revision.
    QCOMPARE(f.storedRevision("priority"), revisionBefore);

    // Renaming a row to its own value in another case is no duplicate.
    QVERIFY(editor.gotoValue("Low"));
    QVERIFY(editor.editRecord());
    setValue(editor, "LOW");
    QVERIFY(editor.save());

    // A user below the table's level cannot edit.
    TLookupEditor guest(*f.a.cache, -1);
    QVERIFY(guest.open("Priority"));
    QVERIFY(!guest.mayEdit());
    QVERIFY(!guest.newRecord());
    QVERIFY(!guest.mayEditCurrent());
    // A row a control put in edit mode by itself is not written for a guest.
    QVERIFY(guest.gotoValue("Low"));
    // edit() puts the table into edit mode without editRecord; save must still refuse the guest
    // and leave edit mode.
    guest.table()->edit();
    setValue(guest, "Lower");
    QVERIFY(!guest.save());
    QVERIFY(!guest.isEditing());
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = 'Lower'").arg(f.f().priority, f.table(CatalogTable::Priority))),
             QStringList());
    QCOMPARE(guest.deleteCurrent(), TLookupEditor::DeleteOutcome::Refused);
}

// An active row may be made inactive or deleted; an inactive one is deleted
// after a confirmation. Each write bumps the revision.
void TestLookupEditor::deleteRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Low", 0}, {"High", 0}, {"Old", 1}});
    TLookupEditor editor(*f.a.cache, 2);
    QVERIFY(editor.open("Priority"));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(f.table(CatalogTable::Priority));

    // Cancel keeps the row.
    QVERIFY(editor.gotoValue("Low"));
    {
        MessageBoxRecorder boxes({IdCancel});
        // Cancel keeps the row. Only one box appears, with three buttons in the order Make
        // Inactive, Delete, Cancel.
        QCOMPARE(editor.deleteCurrent(), TLookupEditor::DeleteOutcome::Kept);
        QCOMPARE(boxes.requests().size(), 1);
        const MessageBoxRequest &box = boxes.requests().first();
        QCOMPARE(box.caption, "Confirm Delete Record");
        QCOMPARE(box.text, "You can make the current record inactive\ror permanently delete it losing this "
                           "information.\r\rIt is recommended that you make the record inactive.");
        QCOMPARE(buttonTexts(box), (QStringList{"Make Inactive", "Delete", "Cancel"}));
    }
    double revision = f.storedRevision("priority");
    {
        MessageBoxRecorder boxes({MakeInactive});
        // The row stays with its inactive flag set to 1, and the revision rises. With inactive
        // values hidden, only High is listed.
        QCOMPARE(editor.deleteCurrent(), TLookupEditor::DeleteOutcome::MadeInactive);
    }
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'Low'")
                        .arg(f.f().inactive, f.table(CatalogTable::Priority), f.f().priority)),
             QStringList{"1"});
    QVERIFY(f.storedRevision("priority") > revision);
    QCOMPARE(editor.values(), QStringList{"High"});
    QCOMPARE(listed(editor), QStringList{"High"});

    revision = f.storedRevision("priority");
    QVERIFY(editor.gotoValue("High"));
    {
        MessageBoxRecorder boxes({Delete});
        // The row is removed: three rows become two.
        QCOMPARE(editor.deleteCurrent(), TLookupEditor::DeleteOutcome::Deleted);
    }
    QCOMPARE(f.rows(count).first(), "2");
    QVERIFY(f.storedRevision("priority") > revision);

    // An inactive row: a plain confirmation.
    QVERIFY(editor.gotoValue("Old"));
    {
        // An inactive row gets a plain yes/no question. The first answer, No, keeps the row; the
        // second, Yes, deletes it.
        MessageBoxRecorder boxes({IdNo, IdYes});
        QCOMPARE(editor.deleteCurrent(), TLookupEditor::DeleteOutcome::Kept);
        QCOMPARE(editor.deleteCurrent(), TLookupEditor::DeleteOutcome::Deleted);
        QCOMPARE(boxes.requests().first().caption, "Confirm Delete Record");
        QCOMPARE(boxes.requests().first().text, "Are you sure you want to delete this record?");
    }
    QCOMPARE(f.rows(count).first(), "1");
    // Only Low remains, now inactive, so it appears only once inactive values are shown.
    editor.setShowInactive(true);
    QCOMPARE(editor.values(), QStringList{"Low"});
    QCOMPARE(listed(editor), QStringList{"Low"});
}

// People: ADMIN is never deleted and keeps system access; an editor edits
// and grants only up to the editor's own level.
void TestLookupEditor::people()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // ADMIN starts with System access and JSMITH as a User.
    f.insertRows(CatalogTable::People, {f.f().person, f.f().perm, f.f().inactive},
                 {{"ADMIN", "System", 0}, {"JSMITH", "User", 0}});
    TLookupEditor editor(*f.a.cache, 2);
    QVERIFY(editor.open("People"));
    QVERIFY(editor.isPeople());

    MessageBoxRecorder boxes;
    QVERIFY(editor.gotoValue("admin"));
    // Deleting ADMIN is refused with a message, whatever the answer.
    QCOMPARE(editor.deleteCurrent(), TLookupEditor::DeleteOutcome::Refused);
    QCOMPARE(boxes.requests().last().caption, "Cannot Delete");
    QCOMPARE(boxes.requests().last().text, "Cannot delete ADMIN user. Aborting delete.");

    QVERIFY(editor.editRecord());
    editor.table()->fieldByName(f.f().perm)->setValue("User");
    // Lowering ADMIN's access is saved, but it is reset to System with a notice; the row read back
    // shows System.
    QVERIFY(editor.save());
    QCOMPARE(boxes.requests().last().caption, "Repairing Admin Access");
    QCOMPARE(boxes.requests().last().text, "ADMIN user must have system access. Reseting access.");
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'ADMIN'")
                        .arg(f.f().perm, f.table(CatalogTable::People), f.f().person)),
             QStringList{"System"});

    // An Admin-level editor: not the System user, nor System access for anyone.
    TLookupEditor admin(*f.a.cache, 1);
    QVERIFY(admin.open("People"));
    QVERIFY(admin.gotoValue("ADMIN"));
    // An Admin-level editor may not edit the System user's row at all.
    QVERIFY(!admin.mayEditCurrent());
    QVERIFY(!admin.editRecord());
    QVERIFY(admin.gotoValue("JSMITH"));
    QVERIFY(admin.editRecord());
    admin.table()->fieldByName(f.f().perm)->setValue("System");
    // Granting System access is above this editor's own level and is refused; granting Admin is
    // allowed.
    QVERIFY(!admin.save());
    admin.table()->fieldByName(f.f().perm)->setValue("Admin");
    QVERIFY(admin.save());
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'JSMITH'")
                        .arg(f.f().perm, f.table(CatalogTable::People), f.f().person)),
             QStringList{"Admin"});
    // A new person starts as a guest.
    QVERIFY(admin.newRecord());
    // A new person record starts with Guest access.
    QCOMPARE(admin.table()->fieldByName(f.f().perm)->asString(), "Guest");
    admin.cancel();
}

// The test runs under QCoreApplication; the editor is driven only through its methods.
QTEST_GUILESS_MAIN(TestLookupEditor)
#include "test_lookup_editor.moc"
