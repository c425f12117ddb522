// The Usage Notes window and the Date Information drop-down offscreen, on
// both backends, with their message boxes recorded.

#include "detail/ui/date_info_form.h"
#include "detail/ui/notes_form.h"

#include "controls/kest_db_edit.h"
#include "platform/engine/data_source.h"
#include "platform/engine/table.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"
#include "work_request_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Engine;

// Each slot's _data function supplies the Backend the slot fetches, so each window check runs once
// per test backend.
class TestNotesDateInfoForms : public QObject
{
    Q_OBJECT

private slots:
    void usageNotes_data() { addBackendColumn(); addBackendRows("usage notes"); }
    void usageNotes();
    void dateInfo_data() { addBackendColumn(); addBackendRows("date information"); }
    void dateInfo();
};

void TestNotesDateInfoForms::usageNotes()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    // Only this fixture asks for the Rules table, because the usage notes come from a rule row
    // planted next.
    WorkRequestDb fx(*db, WorkRequestDbOptions().withTable(CatalogTable::Rules));
    // The rule is stored under upper-case table and field names, while showNotes at 230 passes
    // mixed case. The expected text shows the lookup must match regardless of case.
    fx.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                .arg(fx.table(CatalogTable::Rules), fx.f().ruleTableName, fx.f().ruleFieldName, fx.f().ruleHelp),
            {QStringLiteral("LOG"), QStringLiteral("_CONTACT"), QStringLiteral("Ask the contact first.")});
    // One in-memory settings store is shared by both forms, so the bold font set in the first form
    // can be read back by the second.
    MemorySettingsStore registry;
    // Records every message box, so the end of the test can check that none was shown.
    MessageBoxRecorder boxes;

    {
        // Scoping the form destroys it before `again` is built over the same registry.
        TNotesForm form(fx.database, fx.catalog, &registry);
        form.showNotes(QStringLiteral("Log"), QStringLiteral("_Contact"), QStringLiteral("Contact"));
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("Contact Usage Notes"));
        QCOMPARE(form.memo()->toPlainText(), QStringLiteral("Ask the contact first."));
        QVERIFY(form.memo()->isReadOnly());

        // Re-targeted to a field without a rule: empty notes, the same window.
        form.showNotes(QStringLiteral("Log"), QStringLiteral("_Title"), QStringLiteral("Title"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Title Usage Notes"));
        QCOMPARE(form.memo()->toPlainText(), QString());

        // The pop-up menu: Stay on Top toggles the top-most state; Bold Font is kept.
        QCOMPARE(form.memo()->actions().size(), 4);
        // Stay on Top is triggered twice: on (the window must stay visible through the change),
        // then off again.
        form.action(QStringLiteral("StayOnTopItem"))->trigger();
        QVERIFY(form.staysOnTop());
        QVERIFY(form.isVisible());
        form.action(QStringLiteral("StayOnTopItem"))->trigger();
        QVERIFY(!form.staysOnTop());
        // The bold state set here is what the second form must restore.
        form.action(QStringLiteral("BoldFontItem"))->trigger();
        QVERIFY(form.memo()->font().bold());
        // Close only hides the window; the stack object lives until the scope ends.
        form.action(QStringLiteral("CloseItem"))->trigger();
        QVERIFY(!form.isVisible());
    }
    // The font comes back from "NotesView".
    TNotesForm again(fx.database, fx.catalog, &registry);
    QVERIFY(again.memo()->font().bold());
    QVERIFY(boxes.requests().isEmpty());
}

void TestNotesDateInfoForms::dateInfo()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    WorkRequestDb fx(*db);
    // Request 1 has only an open date; request 2 has both an open and a close date.
    fx.addRequest(1, {{fx.f().openDate, QStringLiteral("2026-03-02 09:00:00")}});
    fx.addRequest(2, {{fx.f().openDate, QStringLiteral("2026-03-02 09:00:00")},
                      {fx.f().closeDate, QStringLiteral("2026-03-05 17:30:00")}});
    // The form reads the request through source, whose dataset is this Log table.
    Table request(fx.database, fx.table(CatalogTable::Log));
    DataSource source;
    source.setDataset(&request);
    request.open();
    MessageBoxRecorder boxes;

    // No close date: Closed Date stays read-only; Days Open and Last Update always are.
    request.setRange({1}, {1});
    // Narrowing the range to key 1 and moving to the first record makes request 1 the record the
    // form shows.
    request.first();
    {
        // The third argument grants editing here; the form built at 317 passes false.
        TDateInfoForm form(&source, fx.catalog, true, {});
        // The form is a stack object, so delete-on-close is turned off to keep a close or reject
        // from deleting it a second time.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(!form.box(TDateInfo::OpenDate)->isReadOnly());
        QVERIFY(!form.box(TDateInfo::CreateDate)->isReadOnly());
        QVERIFY(form.box(TDateInfo::CloseDate)->isReadOnly());
        QVERIFY(form.box(TDateInfo::DaysOpen)->isReadOnly());
        QVERIFY(form.box(TDateInfo::Updated)->isReadOnly());
        QCOMPARE(form.label(TDateInfo::OpenDate)->text(), form.info().label(TDateInfo::OpenDate));
        // With nothing changed, confirm succeeds without a box, as the single caption checked at
        // 301 shows.
        QVERIFY(form.confirm());
    }

    // A closed request: an open date after the close date is refused, the
    // window stays; Cancel puts the typed text back.
    request.setRange({2}, {2});
    request.first();
    {
        TDateInfoForm form(&source, fx.catalog, true, {});
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        // Shown so that isVisible at 300 can tell whether accept left the window open.
        form.show();
        QVERIFY(!form.box(TDateInfo::CloseDate)->isReadOnly());
        // The stored open date is kept to check that reject at 310 restores it.
        const QString before = request.fieldByName(fx.f().openDate)->text();
        // The typed open date falls after the close date planted for request 2, so accept must
        // refuse it.
        QVERIFY(form.box(TDateInfo::OpenDate)->enterText(QStringLiteral("2026-03-09 09:00:00")));
        form.accept();
        QVERIFY(form.isVisible());
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Invalid DateTime")});
        QCOMPARE(boxes.requests().last().text,
                 QStringLiteral("Invalid DateTime.\rThe Close date cannot be before the open date."));

        // Typed, not yet written: the field would refuse it.
        form.box(TDateInfo::OpenDate)->setText(QStringLiteral("x"));
        // confirm also fails on text the field cannot parse, and its box carries only the first
        // sentence of the message.
        QVERIFY(!form.confirm());
        QCOMPARE(boxes.requests().last().text, QStringLiteral("Invalid DateTime."));

        // Reject hides the form, takes the dataset back to Browse and leaves the field at its
        // stored value.
        form.reject();
        QVERIFY(!form.isVisible());
        QCOMPARE(request.state(), DatasetState::Browse);
        QCOMPARE(request.fieldByName(fx.f().openDate)->text(), before);
    }

    // Without the edit right nothing is editable.
    TDateInfoForm readOnly(&source, fx.catalog, false, {});
    readOnly.setAttribute(Qt::WA_DeleteOnClose, false);
    QVERIFY(readOnly.box(TDateInfo::OpenDate)->isReadOnly());
    QVERIFY(readOnly.box(TDateInfo::CreateDate)->isReadOnly());
}

QTEST_MAIN(TestNotesDateInfoForms)
#include "test_notes_date_info_forms.moc"
