// The Rules Administration window and its "Field Rule Definition" dialog as
// a user drives them, offscreen on both backends: New, typing, a value list,
// Save and Refresh with the windows told; the lookup table offered only
// where it may be; the requirement written through the dialog and read back
// into it; a user without the right; and closing with a pending edit.

#include "detail/ui/rules_form.h"

#include "controls/kest_db_edit.h"
#include "detail/rules_admin_fixture.h"
#include "detail/rules_editor.h"
#include "detail/ui/require_form.h"
#include "mainview/quil_table_cache.h"
#include "recordsets/filter_table.h"
#include "recordsets/ui/quil_condition.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using Engine::Backend;

namespace {

// Picks an entry of a value list as a user does.
void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Selects the field's line in the list.
void selectLine(TRulesForm *form, const QString &fieldName)
{
    const int row = form->editor().indexOfField(fieldName);
    QVERIFY2(row >= 0, qPrintable(fieldName));
    form->fieldList()->setCurrentRow(row);
}

void typeInto(QWidget *edit, const QString &text)
{
    QWidget *window = edit->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

// A condition "field = value" as the Filter dialog gives it back.
TFilterDefResult valueCondition(const QString &field, const QString &value)
{
    TFilterList list;
    TFilterDefResult result;
    result.condition = *list.AddValue(field, value);
    return result;
}

// The program's window goes before the database it works on.
struct ClosesForm
{
    ~ClosesForm() { delete TRulesForm::instance(); }
};

} // namespace

class TestRulesForm : public QObject
{
    Q_OBJECT

private slots:
    void newSaveRefresh_data()
    {
        addBackendColumn();
        addBackendRows("new, save, refresh");
    }
    void newSaveRefresh();
    void requirementThroughDialog_data()
    {
        addBackendColumn();
        addBackendRows("requirement");
    }
    void requirementThroughDialog();
    void withoutRight_data()
    {
        addBackendColumn();
        addBackendRows("without right");
    }
    void withoutRight();
};

void TestRulesForm::newSaveRefresh()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    ClosesForm closes;
    MemorySettingsStore registry;
    MessageCounter main(KestWindows::Role::Main);
    MessageCounter lookupEditor(KestWindows::Role::LookupEditor);

    TRulesForm *form = TRulesForm::Show(*f.lookups, &registry, f.logTable(), "Work Request", f.f().title);
    QVERIFY(form);
    QCOMPARE(TRulesForm::Show(*f.lookups, &registry, f.logTable(), "Work Request", f.f().title), form);
    QCOMPARE(form->objectName(), "RulesView");
    QCOMPARE(form->windowTitle(), "Title - Work Request Rules");
    QCOMPARE(form->listCaption()->text(), "Work Request Fields");
    QCOMPARE(form->fieldList()->currentItem()->text(), "Title");
    QCOMPARE(form->databaseColumn()->text().toUpper(), f.f().title.toUpper());
    QVERIFY(form->databaseColumn()->isReadOnly());
    QCOMPARE(form->labelCaption()->text(), "New Label");
    QCOMPARE(form->requirementHeading()->text(), " Title is not required");
    for (const char *disabled :
         {"PrintButton", "ReportButton", "SaveButton", "CancelButton", "DeleteButton", "EditButton"})
        QVERIFY2(!form->action(disabled)->isEnabled(), disabled);
    QCOMPARE(form->action("ReportButton")->text(), "&Report...");
    QCOMPARE(form->action("RefreshButton")->toolTip(), "Refresh Rules");
    QCOMPARE(form->action("RefreshButton")->statusTip(), "Refreshes the rules and updates open windows.");
    QCOMPARE(form->accessLevelBox()->count(), 3);
    QCOMPARE(form->textCaseBox()->itemText(2), "Lowercase");
    QCOMPARE(form->requiredBox()->itemText(2), "Conditionally");

    form->action("NewButton")->trigger();
    QVERIFY(form->editor().isInserting());
    QVERIFY(form->action("SaveButton")->isEnabled());
    QVERIFY(!form->action("NewButton")->isEnabled() || form->editor().isInserting());
    typeInto(form->labelEdit(), "Summary");
    choose(form->requiredBox(), "Always");
    choose(form->textCaseBox(), "Uppercase");
    {
        MessageBoxRecorder boxes;
        form->action("SaveButton")->trigger();
        QCOMPARE(boxes.captions(), QStringList());
    }
    QCOMPARE(f.rules(), QStringList{QStringLiteral("LOG|%1|0|1|0|1|null|null|Summary|null").arg(f.f().title.toUpper())});
    QCOMPARE(form->fieldList()->currentItem()->text(), "Summary");
    QCOMPARE(form->windowTitle(), "Summary - Work Request Rules");
    QCOMPARE(form->requirementHeading()->text(), " Summary is always required");
    QVERIFY(form->action("DeleteButton")->isEnabled());
    QVERIFY(form->action("EditButton")->isEnabled());
    QVERIFY(!form->action("NewButton")->isEnabled());
    QCOMPARE(main.count(KestMessage::FieldSetupChanged), 1);
    QCOMPARE(lookupEditor.count(KestMessage::LookupTableChanged), 1);

    form->action("RefreshButton")->trigger();
    QCOMPARE(main.count(KestMessage::FieldSetupChanged), 2);
    QCOMPARE(form->fieldList()->currentItem()->text(), "Summary");

    // The lookup table is offered on a custom text field of the name size,
    // never on the priority or a longer text.
    selectLine(form, "Text1_");
    QCOMPARE(form->databaseColumn()->text().toUpper(), QStringLiteral("TEXT1_"));
    QVERIFY(form->lookupTableBox()->isEnabled());
    QVERIFY(!form->tablePropertiesButton()->isEnabled());
    choose(form->lookupTableBox(), "Priority");
    QVERIFY(form->editor().isInserting()); // choosing started a rule
    QVERIFY(form->tablePropertiesButton()->isEnabled());
    QCOMPARE(form->tablePropertiesButton()->toolTip(), "Priority Table Properties");
    {
        MessageBoxRecorder boxes({IdYes});
        selectLine(form, f.f().priority);
        QCOMPARE(boxes.captions(), QStringList{"Confirm Save Changes"});
    }
    QCOMPARE(f.ruleValue("LOG", "TEXT1_", f.f().ruleLookupTable), "Priority");
    QVERIFY(!form->lookupTableBox()->isEnabled());
    selectLine(form, f.f().title);
    QVERIFY(!form->lookupTableBox()->isEnabled());

    // A label another field shows keeps the list on the field being edited.
    selectLine(form, f.f().status);
    typeInto(form->labelEdit(), "summary");
    QVERIFY(form->editor().isInserting());
    {
        MessageBoxRecorder boxes({IdYes, IdOk, IdYes});
        selectLine(form, f.f().priority);
        QCOMPARE(boxes.captions(), (QStringList{"Confirm Save Changes", "Duplicate Field Name"}));
        QCOMPARE(form->fieldList()->currentRow(), form->editor().indexOfField(f.f().status));
        QCOMPARE(form->databaseColumn()->text().toUpper(), f.f().status.toUpper());
        QVERIFY(form->editor().isEditing());
        form->action("CancelButton")->trigger();
        QCOMPARE(boxes.captions().last(), "Confirm Cancel Changes");
    }
    QVERIFY(!form->editor().hasRule());
    QCOMPARE(form->labelEdit()->text(), QString());
    selectLine(form, f.f().title);

    // Closing with a change pending: Cancel keeps the window, No drops the change.
    typeInto(form->hintEdit(), "What it is about");
    QVERIFY(form->editor().isEditing());
    {
        MessageBoxRecorder boxes({IdCancel, IdNo});
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(boxes.captions().last(), "Save Work Request Rules");
        QVERIFY(form->close());
        QCOMPARE(boxes.captions().size(), 2);
    }
    QCOMPARE(f.ruleValue("LOG", f.f().title.toUpper(), f.f().ruleHint), QString());
    QVERIFY(registry.values.contains("RulesView/Width"));
    // The window is made once and shown again.
    QCOMPARE(TRulesForm::Show(*f.lookups, &registry, f.logTable(), "Work Request", f.f().status), form);
    QCOMPARE(form->databaseColumn()->text().toUpper(), f.f().status.toUpper());
}

// The dialog writes the message and condition into the rule's text, which
// the window stores on Save and the dialog reads back.
void TestRulesForm::requirementThroughDialog()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    ClosesForm closes;
    TRulesForm *form = TRulesForm::Show(*f.lookups, nullptr, f.logTable(), "Work Request", f.f().resolution);
    QVERIFY(form);
    QVERIFY(!form->requireEditButton()->isEnabled());
    choose(form->requiredBox(), "Conditionally");
    QCOMPARE(form->requirementHeading()->text(), " Resolution is required when:");
    QVERIFY(form->requireEditButton()->isEnabled());
    QVERIFY(!form->requireDeleteButton()->isEnabled());

    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TRequireForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen << dialog->windowTitle() << dialog->heading()->text();
        dialog->messageMemo()->setPlainText("  Say how it was solved.\nThanks!\n\n");
        QListWidget *columns = dialog->columnList();
        for (int i = 0; i < columns->count(); ++i) {
            if (columns->item(i)->data(Qt::UserRole).toString().compare(f.f().status, Qt::CaseInsensitive) == 0)
                columns->setCurrentRow(i);
        }
        seen << columns->currentItem()->text();
        const QString status = columns->currentItem()->data(Qt::UserRole).toString();
        dialog->conditionTree()->setConditionEditor(
            [status](const TFilterDefRequest &) { return valueCondition(status, "Closed"); });
        dialog->findChild<QPushButton *>("AddButton")->click();
        seen << QString::number(dialog->conditionTree()->count());
        dialog->findChild<QPushButton *>("OkButton")->click();
    });
    form->requireEditButton()->click();
    QCOMPARE(seen, (QStringList{"Requirement - Resolution", "Require 'Resolution'", "Status", "1"}));
    QCOMPARE(form->conditionTree()->count(), 1);
    QVERIFY(form->requireDeleteButton()->isEnabled());
    QVERIFY(form->editor().isEditing());
    form->action("SaveButton")->trigger();
    QVERIFY(!form->editor().isEditing());
    const QString status = form->editor().workRequests()->findField(f.f().status)->fieldName();
    QCOMPARE(
        f.ruleValue("LOG", f.f().resolution.toUpper(), f.f().data),
        QStringLiteral("[Required]\nLines=2\n0=Say how it was solved.\n1=Thanks!\n\n[Required:Filters]\n%1.1=Closed\n")
            .arg(status));

    // Read back into the dialog as it opens.
    TRuleData data = form->editor().requirement();
    TRequireForm again("Resolution", data.messageLines, data.condition, form->editor().workRequests());
    QCOMPARE(again.messageMemo()->toPlainText(), "Say how it was solved.\nThanks!");
    QCOMPARE(again.conditionTree()->count(), 1);
    QVERIFY(again.conditionTree()->item(0)->text().contains("Status"));
    again.clearConditions();
    QCOMPARE(again.condition().count(), 0);
    QCOMPARE(again.messageLines(), (QStringList{"Say how it was solved.", "Thanks!"}));

    // "Delete" clears the condition and keeps the message.
    form->requireDeleteButton()->click();
    QCOMPARE(form->conditionTree()->count(), 0);
    form->action("SaveButton")->trigger();
    QCOMPARE(f.ruleValue("LOG", f.f().resolution.toUpper(), f.f().data),
             QStringLiteral("[Required]\nLines=2\n0=Say how it was solved.\n1=Thanks!\n"));
}

// Without the Edit Rules right the window only shows: no command changes a
// rule, typing does not start one, the value lists are off.
void TestRulesForm::withoutRight()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    f.insertRule("LOG", f.f().status.toUpper(), {{f.f().ruleLabel, "State"}});
    quilPermission().setGroup(TQuilPermission::Admin);
    ClosesForm closes;
    TRulesForm *form = TRulesForm::Show(*f.lookups, nullptr, f.logTable(), "Work Request", f.f().status);
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), "State - Work Request Rules");
    for (const char *disabled : {"NewButton", "EditButton", "SaveButton", "CancelButton", "DeleteButton"})
        QVERIFY2(!form->action(disabled)->isEnabled(), disabled);
    QVERIFY(form->action("RefreshButton")->isEnabled());
    QVERIFY(!form->requiredBox()->isEnabled());
    QVERIFY(!form->accessLevelBox()->isEnabled());
    typeInto(form->labelEdit(), "x");
    QVERIFY(!form->editor().isEditing());
    QCOMPARE(form->labelEdit()->text(), "State");
    form->action("DeleteButton")->trigger(); // a disabled command that fires anyway
    QCOMPARE(f.rules().size(), 1);

    // A lookup's value field shows the lookup's own label in place of the label box.
    QVERIFY(form->openTable("Priority", "Priority"));
    QCOMPARE(form->labelCaption()->text(), "Field Label");
    QVERIFY(form->lookupFieldLabel()->isVisibleTo(form));
    QVERIFY(!form->labelEdit()->isVisibleTo(form));
    QCOMPARE(form->lookupFieldLabel()->text(), f.lookups->CacheFor("Priority")->FieldLabel());
    QCOMPARE(form->listCaption()->text(), "Priority Fields");
}

QTEST_MAIN(TestRulesForm)
#include "test_rules_form.moc"
