// Field rules in the client as kest runs it on a demo installation: a rule
// requiring the Priority table's description makes the lookup editor refuse
// a new value without one ("Blank Record", nothing written); a rule's label
// renames a work-request column in the main view's grid.

#include "database/catalog.h"
#include "detail/rule_control.h"
#include "detail/rules_editor.h"
#include "detail/ui/rules_form.h"
#include "mainview/lookup_editor.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/lookup_form.h"
#include "mainview/ui/tim_form.h"
#include "controls/table_detail.h"
#include "core/window_message.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

using Engine::Backend;

// Each slot's _data companion adds the backend column and a row labelled ADMIN. The slot then
// builds its own client for that backend with KEST_CLIENT_HARNESS and logs in as ADMIN.
class TestFieldRulesSession : public QObject
{
    Q_OBJECT

private slots:
    void rulesWindowFromTheLookupEditor_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void rulesWindowFromTheLookupEditor();
    void requiredDescriptionInTheLookupEditor_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void requiredDescriptionInTheLookupEditor();
    void ruleLabelRenamesTheGridColumn_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void ruleLabelRenamesTheGridColumn();

private:
    // Writes one rule row straight into the installation's database, without the Rules window, so
    // a session can start from a rule that already exists.
    static void addRule(KestClientHarness &client, const QString &table, const QString &field, const QString &column,
                        const QVariant &value);
};

void TestFieldRulesSession::addRule(KestClientHarness &client, const QString &table, const QString &field,
                                    const QString &column, const QVariant &value)
{
    const TFieldNames &f = catalog().fields();
    // Table and field are upper-cased before binding, the same form the Rules window's own save
    // leaves (its row is found by ruleTableName = 'PRIORITY'). Flags are fixed at 0. Only the
    // named column gets the value, e.g. column ruleRequired with value 1 makes the field required.
    // The column name is joined into the SQL text, while the three values are bound.
    client.installation().execute("INSERT INTO " + catalog().tableName(CatalogTable::Rules) + " (" + f.ruleTableName
                                      + ", " + f.ruleFieldName + ", " + f.ruleFlags + ", " + column
                                      + ") VALUES (?, ?, 0, ?)",
                                  {table.toUpper(), field.toUpper(), value});
}

// As a new administrator would: Admin > Priority..., Rules, "Always" on the
// description, Save; then New, a value, Save: "Blank Record" and no row.
void TestFieldRulesSession::rulesWindowFromTheLookupEditor()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    const TFieldNames &f = catalog().fields();
    const QString priorities = catalog().tableName(CatalogTable::Priority);
    // Counts rows whose value is exactly 'Urgent'. Both sessions use this count to prove whether a
    // save reached the database.
    const QString urgent = "SELECT COUNT(*) FROM " + priorities + " WHERE " + f.priority + " = 'Urgent'";

    QVERIFY(client->triggerMenu({"Admin", "Priority..."}));
    auto *lookup = qobject_cast<TLookupForm *>(client->waitForWindow("LookupAdminView"));
    QVERIFY(lookup);
    QVERIFY(lookup->action("RulesButton")->isEnabled());
    lookup->action("RulesButton")->trigger();
    auto *rules = qobject_cast<TRulesForm *>(client->waitForWindow("RulesView"));
    QVERIFY(rules);
    // indexOfField gives the description's row in the Rules window's field list. A negative result
    // means the list does not offer that field.
    const int row = rules->editor().indexOfField(f.lookupDescription);
    QVERIFY(row >= 0);
    rules->fieldList()->setCurrentRow(row);
    rules->action("NewButton")->trigger();
    QComboBox *required = rules->requiredBox();
    const int always = required->findText(QStringLiteral("Always"));
    // setCurrentIndex does not emit activated, which QComboBox emits only for a user's choice. The
    // test emits it by hand so the window's own handler sees "Always" picked.
    required->setCurrentIndex(always);
    emit required->activated(always);
    rules->action("SaveButton")->trigger();
    // An empty caption list means the save raised no message box.
    QCOMPARE(client->boxCaptions(), QStringList());
    // The rule is read back from the database: exactly one Rules row for PRIORITY, with its
    // required column equal to 1.
    QCOMPARE(client->installation().rows("SELECT " + f.ruleRequired + " FROM " + catalog().tableName(CatalogTable::Rules)
                                         + " WHERE " + f.ruleTableName + " = 'PRIORITY'"),
             QStringList{"1"});
    QVERIFY(!client->grab(rules, "rules-window-priority").isEmpty());
    rules->close();

    // Back in the lookup editor, a new row with only the value typed must now be refused, because
    // the description has just been made required.
    lookup->action("NewButton")->trigger();
    auto *edit = qobject_cast<QLineEdit *>(lookup->recordPanel()->ControlOfField(f.priority));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "Urgent");
    lookup->action("SaveButton")->trigger();
    QCOMPARE(client->boxCaptions(), QStringList{"Blank Record"});
    // The refusal is proved by the count staying 0, not only by the "Blank Record" box.
    QCOMPARE(client->installation().rows(urgent), QStringList{"0"});
    QVERIFY(!client->grab(lookup, "lookup-editor-required").isEmpty());
    // Cancel discards the refused insert before the window is closed.
    lookup->action("CancelButton")->trigger();
    lookup->close();
    QVERIFY(client->logOut());
}

void TestFieldRulesSession::requiredDescriptionInTheLookupEditor()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    const TFieldNames &f = catalog().fields();
    // Same required-description rule as the slot above, but written to the database before the
    // Priority window is opened.
    addRule(*client, QStringLiteral("Priority"), f.lookupDescription, f.ruleRequired, 1);
    const QString priorities = catalog().tableName(CatalogTable::Priority);
    const QString urgent = "SELECT COUNT(*) FROM " + priorities + " WHERE " + f.priority + " = 'Urgent'";

    QVERIFY(client->triggerMenu({"Admin", "Priority..."}));
    auto *form = qobject_cast<TLookupForm *>(client->waitForWindow("LookupAdminView"));
    QVERIFY(form);
    form->action("NewButton")->trigger();
    auto *edit = qobject_cast<QLineEdit *>(form->recordPanel()->ControlOfField(f.priority));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "Urgent");
    form->action("SaveButton")->trigger();
    QCOMPARE(client->boxCaptions(), QStringList{"Blank Record"});
    QCOMPARE(client->boxes().first().text, QStringLiteral("You must supply a value for 'Description'."));
    QCOMPARE(client->installation().rows(urgent), QStringList{"0"});
    // After the refusal the editor is still editing, so the typed "Urgent" is kept for a second
    // try.
    QVERIFY(form->editor().isEditing());
    // The description's box has the focus and shows the required marker.
    QWidget *description = form->recordPanel()->ControlOfField(f.lookupDescription);
    QVERIFY(description);
    QCOMPARE(form->focusWidget(), description);

    // Filled in, the value is saved.
    QTest::keyClicks(description, "Drop everything");
    form->action("SaveButton")->trigger();
    // The caption list still holds only the first refusal's box, so the second save showed no box
    // of its own, and the count shows the row now exists.
    QCOMPARE(client->boxCaptions(), QStringList{"Blank Record"});
    QCOMPARE(client->installation().rows(urgent), QStringList{"1"});
    form->close();
    QVERIFY(client->logOut());
}

void TestFieldRulesSession::ruleLabelRenamesTheGridColumn()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    const TFieldNames &f = catalog().fields();
    QVERIFY(client->start("ADMIN"));
    // The label rule is added after start-up, so the running client has to be told about it by the
    // next two calls.
    addRule(*client, catalog().tableName(CatalogTable::Log), f.reqType, f.ruleLabel, QStringLiteral("Kind of Work"));
    TTimForm *main = client->mainWindow();
    // The rules changed, as the Rules window announces it: the main view takes the label.
    TRuleControl::instance().RulesChanged(catalog().tableName(CatalogTable::Log));
    sendKestMessage(main, KestMessage::FieldSetupChanged);
    // A click on the tab at index 2 comes before the grid's page is taken; the labels are read
    // from that page further down.
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    const TGridPage &page = main->grid()->page();
    // Admin > Rules... lists the work-request fields by their labels, the rule's among them.
    QVERIFY(client->triggerMenu({"Admin", "Rules..."}));
    auto *rules = qobject_cast<TRulesForm *>(client->waitForWindow("RulesView"));
    QVERIFY(rules);
    // The Rules window lists fields by their labels, so the renamed field appears as "Kind of
    // Work".
    QVERIFY(!rules->fieldList()->findItems(QStringLiteral("Kind of Work"), Qt::MatchExactly).isEmpty());
    rules->close();
    QStringList labels;
    for (int c = 0; c < page.columnCount(); ++c)
        labels << page.columnLabel(c);
    // The label must appear among the grid's column captions and on the table field itself; on
    // failure the message prints every label found.
    QVERIFY2(labels.contains(QStringLiteral("Kind of Work")), qPrintable(labels.join(", ")));
    QVERIFY(main->currentTable()->fieldByName(f.reqType)->displayLabel() == QStringLiteral("Kind of Work"));
    client->grab(main, "main-window-rule-label");
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestFieldRulesSession)
#include "test_field_rules_session.moc"
