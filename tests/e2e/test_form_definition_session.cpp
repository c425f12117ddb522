// The work-request form definition in the client as kest runs it on a demo
// installation: a hand-edited [LogForm] with names and sizes that need
// mending starts without a single box, and field lists offer an optional
// field only while it is on the form; a field rename too long for any
// database stops the start-up with its text.

#include "core/ini_memo.h"
#include "database/catalog.h"
#include "database/catalog_field_marks.h"
#include "detail/cust_work_editor.h"
#include "detail/form_definition.h"
#include "detail/ui/cust_work_form.h"
#include "mainview/ui/tim_form.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"
#include "support/kest_client_harness.h"

#include <QtTest>

using Engine::Backend;

// Two slots edit the installation's settings file before the client starts, so start-up reads the
// edited entries. The third drives the Customize Work Request dialog after a normal start.
class TestFormDefinitionSession : public QObject
{
    Q_OBJECT

private slots:
    void customizeFromTheAdminMenu_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void customizeFromTheAdminMenu();
    void handEditedFormStartsWithoutABox_data()
    {
        addBackendColumn();
        addBackendRows("ADMIN");
    }
    void handEditedFormStartsWithoutABox();
    void longFieldRenameStopsTheStartup_data()
    {
        addBackendColumn();
        addBackendRows("ADMIN");
    }
    void longFieldRenameStopsTheStartup();
};

void TestFormDefinitionSession::handEditedFormStartsWithoutABox()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    {
        TIniMemo ini(client->installation().settingsFile());
        // The batch holds damaged entries: names in mixed case, empty and blank names, an unknown
        // field, a duplicate _status, an empty Col2, and sizes that are text, negative or too
        // large.
        ini.writeBatch([](TIniMemo &batch) {
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Col0"),
                              QStringLiteral("_STATUS;;Customer_; ;NoSuchField;TEXT1_;_status"));
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Col2"), QString());
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Col5"), QStringLiteral("_title"));
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("Autosize"), QStringLiteral("0"));
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("ColSize0"), QStringLiteral("abc"));
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("ColSize1"), QStringLiteral("-5"));
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("ColSize2"), QStringLiteral("99999999999"));
            batch.WriteString(QStringLiteral("LogForm"), QStringLiteral("ColSize3"), QStringLiteral("40"));
        });
    }
    QVERIFY(client->start("ADMIN"));
    // Mending the form raises no box; the start-up succeeds silently.
    QCOMPARE(client->boxCaptions(), QStringList());

    const TFormDefinition &form = TFormDefinition::instance();
    // Trace of Col0: "_STATUS" becomes status_, Customer_ becomes company_, the empty and blank
    // entries drop out, NoSuchField is kept as nosuchfield_, TEXT1_ becomes text1_, and the second
    // _status is dropped as a duplicate.
    QCOMPARE(form.columns().at(0), QStringLiteral("status_;company_;nosuchfield_;text1_"));
    // The empty Col2 is filled with author_;co_owner_;owner_;closed_by_.
    QCOMPARE(form.columns().at(2), QStringLiteral("author_;co_owner_;owner_;closed_by_"));
    QVERIFY(!form.autosize());
    // "abc", -5 and 99999999999 each come back as 25; the valid 40 is kept.
    QCOMPARE(form.sizes(), (QList<int>{25, 25, 25, 40}));

    // The tab's work requests: Text1_ is on the form, Text2_ is not.
    TFilterTable *table = client->mainWindow()->currentTable();
    QVERIFY(table && table->isActive());
    const Engine::Field *text1 = table->findField(QStringLiteral("Text1_"));
    const Engine::Field *text2 = table->findField(QStringLiteral("Text2_"));
    QVERIFY(text1 && text2);
    QVERIFY(!(text1->tag() & FieldTags::NotOnForm));
    // Text2_ is not named in any column, so it carries the NotOnForm tag and is hidden.
    QVERIFY(text2->tag() & FieldTags::NotOnForm);
    QVERIFY(!text2->isVisible());
    QVERIFY(client->logOut());
}

void TestFormDefinitionSession::longFieldRenameStopsTheStartup()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    // A 41-character rename; start-up must refuse it and show its text.
    const QString longName(41, u'A');
    {
        TIniMemo ini(client->installation().settingsFile());
        ini.writeBatch([&](TIniMemo &batch) {
            batch.WriteString(QStringLiteral("Settings"), QStringLiteral("FieldRenames"), QStringLiteral("1"));
            batch.WriteString(QStringLiteral("Log:FieldRenames"), QStringLiteral("OWNER_"), longName);
        });
    }
    // Start-up fails and no main window exists.
    QVERIFY(!client->start("ADMIN"));
    QVERIFY(!client->mainWindow());
    bool shown = false;
    // Every recorded box is searched, since the rename's message need not be the last one shown.
    for (const MessageBoxRequest &box : client->boxes())
        shown = shown || box.text.contains(QStringLiteral("Illegal field rename, field: OWNER_ = ") + longName);
    QVERIFY2(shown, qPrintable(client->boxCaptions().join(u',')));
}

// As an administrator would: Admin > Customize Work Request..., Text1_ added
// to column 2, Apply, OK; the stored form lists it, the definition holds it,
// and the main view's Text1_ field is no longer marked as off the form.
void TestFormDefinitionSession::customizeFromTheAdminMenu()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    bool seen = false;
    // The handler is registered before the menu is triggered, and seen is checked right after
    // triggerMenu returns. A QVERIFY inside the lambda returns only from the lambda, but its
    // failure is still recorded.
    client->whenWindowShows("CustWorkForm", [&](QWidget *window) {
        auto *dialog = qobject_cast<TCustWorkForm *>(window);
        QVERIFY(dialog);
        seen = true;
        const QStringList available = dialog->editor().available();
        int row = -1;
        // Matching ignores case because the form stores names lower-cased, e.g. text1_.
        for (int i = 0; i < available.size() && row < 0; ++i) {
            if (available.at(i).compare(QStringLiteral("Text1_"), Qt::CaseInsensitive) == 0)
                row = i;
        }
        QVERIFY2(row >= 0, qPrintable(available.join(",")));
        dialog->selectEntry(CustWorkEditor::AvailableList, row);
        // The column chooser is replaced by one that always answers 1. Text1_ therefore lands in
        // column 1 and is stored under Col1, which is checked below.
        dialog->setChooseColumn([](const QString &, const QString &, const QString &, const QList<int> &, int) { return 1; });
        dialog->addField();
        QVERIFY(!client->grab(dialog, "customize-work-request").isEmpty());
        QVERIFY(KestClientHarness::clickButton(dialog, "OK"));
    });
    QVERIFY(client->triggerMenu({"Admin", "Customize Work Request..."}));
    QVERIFY(seen);
    QCOMPARE(client->boxCaptions(), QStringList());
    QVERIFY(TFormDefinition::instance().columns().at(1).split(u';').contains(QStringLiteral("text1_")));
    TIniMemo stored(client->installation().settingsFile());
    // The settings file is read afresh, so the check covers what the dialog wrote to disk, not
    // only the in-memory definition.
    QVERIFY(stored.ReadString(QStringLiteral("LogForm"), QStringLiteral("Col1"), QString()).contains(QStringLiteral("text1_")));
    const Engine::Field *text1 = client->mainWindow()->currentTable()->findField(QStringLiteral("Text1_"));
    QVERIFY(text1);
    // Being on the form now, Text1_ has lost the NotOnForm tag in the main view's table.
    QVERIFY(!(text1->tag() & FieldTags::NotOnForm));
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestFormDefinitionSession)
#include "test_form_definition_session.moc"
