// What the Rules Administration window decides, on both backends: the field
// list and its labels, New and Save with the stored key upper-cased, the
// duplicate-label refusal, "Cannot Delete" and the delete confirmation, a
// pending edit confirmed when the field changes or the window closes, the
// rule's requirement text, the right checked by every write, and which
// fields may take a lookup table.

#include "detail/rules_editor.h"

#include "detail/rules_admin_fixture.h"
#include "mainview/quil_table_cache.h"
#include "recordsets/filter_table.h"
#include "support/message_box_recorder.h"

Q_DECLARE_METATYPE(Engine::FieldType)

using Engine::Backend;
using Engine::FieldType;

namespace {

QStringList labels(const TRulesEditor &editor)
{
    QStringList result;
    for (const TRulesEditor::TFieldEntry &entry : editor.fields())
        result << entry.label;
    return result;
}

} // namespace

class TestRulesEditor : public QObject
{
    Q_OBJECT

private slots:
    void newAndSave_data()
    {
        addBackendColumn();
        addBackendRows("new and save");
    }
    void newAndSave();
    void duplicateLabel_data()
    {
        addBackendColumn();
        addBackendRows("duplicate label");
    }
    void duplicateLabel();
    void deleting_data()
    {
        addBackendColumn();
        addBackendRows("delete");
    }
    void deleting();
    void pendingEdit_data()
    {
        addBackendColumn();
        addBackendRows("pending edit");
    }
    void pendingEdit();
    void requirementText_data()
    {
        addBackendColumn();
        addBackendRows("requirement");
    }
    void requirementText();
    void rightChecked_data()
    {
        addBackendColumn();
        addBackendRows("right");
    }
    void rightChecked();
    void lookupRules_data()
    {
        addBackendColumn();
        addBackendRows("lookup");
    }
    void lookupRules();
    void lookupTableEditable_data();
    void lookupTableEditable();
};

// A new rule on the title: stored under the upper-cased table and field,
// empty flags and levels as 0; the list shows the new label, and the
// windows of the work-request table hear of it.
void TestRulesEditor::newAndSave()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    MessageCounter main(KestWindows::Role::Main);
    MessageCounter detail(KestWindows::Role::Detail);
    MessageCounter lookupEditor(KestWindows::Role::LookupEditor);

    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(f.logTable(), QStringLiteral("Work Request"), f.f().title.toLower()));
    QCOMPARE(editor.currentField().toUpper(), f.f().title.toUpper()); // PostgreSQL spells names in lower case
    QCOMPARE(editor.currentLabel(), QStringLiteral("Title"));
    QCOMPARE(editor.caption(), QStringLiteral("Title - Work Request Rules"));
    QCOMPARE(editor.listCaption(), QStringLiteral("Work Request Fields"));
    QVERIFY(!editor.hasRule());
    // Fields the catalog hides are not offered; calculated ones are.
    QCOMPARE(editor.indexOfField(f.f().discussCmt), -1);
    QVERIFY(editor.indexOfField(f.f().owner) >= 0);
    QVERIFY(labels(editor).contains(QStringLiteral("Description")));
    // A field that is not listed selects the first one.
    TRulesEditor other(*f.lookups);
    QVERIFY(other.open(f.logTable(), QStringLiteral("Work Request"), QStringLiteral("NoSuchField")));
    QCOMPARE(other.currentIndex(), 0);

    MessageBoxRecorder boxes;
    QVERIFY(editor.mayNew());
    QVERIFY(editor.newRule());
    QVERIFY(editor.isInserting());
    QVERIFY(editor.setValue(f.f().ruleLabel, QStringLiteral("Summary")));
    QVERIFY(editor.setValue(f.f().ruleRequired, TRulesEditor::Always));
    QVERIFY(editor.save());
    QCOMPARE(boxes.captions(), QStringList());
    QCOMPARE(f.rules(), QStringList{QStringLiteral("LOG|%1|0|1|0|0|null|null|Summary|null").arg(f.f().title.toUpper())});
    QVERIFY(editor.hasStoredRule());
    QVERIFY(!editor.mayNew());
    QCOMPARE(editor.currentLabel(), QStringLiteral("Summary"));
    QCOMPARE(editor.caption(), QStringLiteral("Summary - Work Request Rules"));
    QCOMPARE(editor.requirementHeading(), QStringLiteral(" Summary is always required"));
    QCOMPARE(main.count(KestMessage::FieldSetupChanged), 1);
    QCOMPARE(detail.count(KestMessage::FieldSetupChanged), 1);
    QCOMPARE(lookupEditor.count(KestMessage::LookupTableChanged), 1);
    // Other clients learn of it by the table's rules stamp.
    QVERIFY(f.hasRevision(TRuleControl::revisionName(QStringLiteral("Log"))));

    // Another field shows no rule; the saved one is there when it comes back.
    QVERIFY(editor.selectField(f.f().status));
    QVERIFY(!editor.hasRule());
    QCOMPARE(editor.textValue(f.f().ruleLabel), QString());
    QVERIFY(editor.selectField(f.f().title));
    QCOMPARE(editor.textValue(f.f().ruleLabel), QStringLiteral("Summary"));
    QCOMPARE(editor.intValue(f.f().ruleRequired), int(TRulesEditor::Always));

    // Edit, then Refresh: the list reads labels written elsewhere and the
    // windows hear again.
    QVERIFY(editor.editRule());
    QVERIFY(editor.setValue(f.f().ruleHint, QStringLiteral("What it is about")));
    QVERIFY(editor.save());
    f.insertRule(QStringLiteral("LOG"), f.f().status.toUpper(), {{f.f().ruleLabel, QStringLiteral("State")}});
    QVERIFY(!labels(editor).contains(QStringLiteral("State")));
    QVERIFY(editor.refresh());
    QVERIFY(labels(editor).contains(QStringLiteral("State")));
    QCOMPARE(editor.currentField().toUpper(), f.f().title.toUpper()); // PostgreSQL spells names in lower case
    QCOMPARE(main.count(KestMessage::FieldSetupChanged), 3);
    QCOMPARE(f.rules(),
             (QStringList{
                 QStringLiteral("LOG|%1|null|null|null|null|null|null|State|null").arg(f.f().status.toUpper()),
                 QStringLiteral("LOG|%1|0|1|0|0|null|null|Summary|What it is about").arg(f.f().title.toUpper()),
             }));
    // A rule hidden by its flags takes its field out of the list.
    f.insertRule(QStringLiteral("LOG"), f.f().owner.toUpper(), {{f.f().ruleFlags, 1}});
    QVERIFY(editor.refresh());
    QCOMPARE(editor.indexOfField(f.f().owner), -1);
}

// Two fields may not show the same label (ignoring case and spaces); a
// cleared label is the derived one, which counts too. Nothing is written.
void TestRulesEditor::duplicateLabel()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    f.insertRule(QStringLiteral("LOG"), QStringLiteral("TEXT1_"), {{f.f().ruleLabel, QStringLiteral("Owner")}});

    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(f.logTable(), QStringLiteral("Work Request"), QStringLiteral("Text2_")));
    MessageBoxRecorder boxes;
    QVERIFY(editor.newRule());
    QVERIFY(editor.setValue(f.f().ruleLabel, QStringLiteral(" owner ")));
    QVERIFY(!editor.save());
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Duplicate Field Name")});
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("'owner' has already been used for the \r'%1' Field.\r\rYou must use a different "
                            "Field Label.\r")
                 .arg(editor.fields().at(editor.indexOfField(f.f().owner)).fieldName));
    QVERIFY(editor.isEditing()); // to be corrected
    QCOMPARE(f.rules().size(), 1);
    QVERIFY(editor.setValue(f.f().ruleLabel, QStringLiteral("Second Owner")));
    QVERIFY(editor.save());
    QCOMPARE(f.rules().size(), 2);

    // Text1_ shows "Owner" by its rule, so _OWNER's own derived label clashes.
    QVERIFY(editor.selectField(f.f().owner));
    QVERIFY(editor.newRule());
    QVERIFY(editor.setValue(f.f().ruleHint, QStringLiteral("Who works on it")));
    QVERIFY(!editor.save());
    QCOMPARE(boxes.captions().last(), QStringLiteral("Duplicate Field Name"));
    QVERIFY(boxes.requests().last().text.contains(QStringLiteral("'Text1_' Field."), Qt::CaseInsensitive));
    QVERIFY(editor.cancel(false));
    QCOMPARE(f.rules().size(), 2);
}

// "Cannot Delete" keeps a marked rule; another is deleted only after "Yes",
// and its field shows the derived label again.
void TestRulesEditor::deleting()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    MessageCounter main(KestWindows::Role::Main);
    f.insertRule(QStringLiteral("LOG"), f.f().status.toUpper(), {{f.f().ruleFlags, 2}});
    f.insertRule(QStringLiteral("LOG"), f.f().title.toUpper(), {{f.f().ruleLabel, QStringLiteral("Summary")}});

    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(f.logTable(), QStringLiteral("Work Request"), f.f().status));
    QVERIFY(editor.mayDelete());
    {
        MessageBoxRecorder boxes;
        QVERIFY(!editor.deleteRule());
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Cannot Delete")});
        QCOMPARE(boxes.requests().first().text, QStringLiteral("Cannot delete this rule."));
    }
    QCOMPARE(f.rules().size(), 2);

    QVERIFY(editor.selectField(f.f().title));
    {
        MessageBoxRecorder boxes({IdNo, IdYes});
        QVERIFY(!editor.deleteRule());
        QCOMPARE(f.rules().size(), 2);
        QVERIFY(editor.deleteRule());
        QCOMPARE(boxes.captions(), QStringList(2, QStringLiteral("Confirm Delete")));
        QCOMPARE(boxes.requests().first().text, QStringLiteral("Are you sure you want to delete this record?"));
    }
    QCOMPARE(f.rules(),
             QStringList{QStringLiteral("LOG|%1|2|null|null|null|null|null|null|null").arg(f.f().status.toUpper())});
    QVERIFY(!editor.hasRule());
    QVERIFY(!editor.mayDelete());
    QCOMPARE(editor.currentLabel(), QStringLiteral("Title"));
    QCOMPARE(main.count(KestMessage::FieldSetupChanged), 1);
    // A field without a rule has nothing to delete.
    MessageBoxRecorder boxes;
    QVERIFY(!editor.deleteRule());
    QCOMPARE(boxes.captions(), QStringList());
}

// Leaving a changed rule asks "Confirm Save Changes": No drops it, Yes saves
// it. Closing asks "Save <title> Rules": Cancel keeps the window, No drops,
// Yes saves.
void TestRulesEditor::pendingEdit()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(f.logTable(), QStringLiteral("Work Request"), f.f().title));

    MessageBoxRecorder boxes({IdNo, IdYes});
    QVERIFY(editor.setValue(f.f().ruleDefault, QStringLiteral("None"))); // typing starts a new rule
    QVERIFY(editor.isInserting());
    QVERIFY(editor.selectField(f.f().status));
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Confirm Save Changes")});
    QCOMPARE(boxes.requests().first().text, QStringLiteral("Save changes to this record?"));
    QCOMPARE(f.rules(), QStringList());
    QVERIFY(editor.setValue(f.f().ruleDefault, QStringLiteral("Open")));
    QVERIFY(editor.selectField(f.f().title));
    QCOMPARE(f.rules(), QStringList{QStringLiteral("LOG|%1|0|0|0|0|null|Open|null|null").arg(f.f().status.toUpper())});

    boxes.addAnswers({IdCancel, IdNo, IdYes});
    QVERIFY(editor.confirmClose()); // nothing pending: no question
    QCOMPARE(boxes.captions().size(), 2);
    QVERIFY(editor.setValue(f.f().ruleDefault, QStringLiteral("Untitled")));
    QVERIFY(!editor.confirmClose());
    QCOMPARE(boxes.captions().last(), QStringLiteral("Save Work Request Rules"));
    QCOMPARE(boxes.requests().last().text, QStringLiteral("Do you want to save the changes you made to 'Title'?"));
    QCOMPARE(boxes.requests().last().buttons, MsgButtons::YesNoCancel);
    QVERIFY(editor.isEditing());
    QVERIFY(editor.confirmClose());
    QVERIFY(!editor.isEditing());
    QCOMPARE(f.rules().size(), 1);
    QVERIFY(editor.setValue(f.f().ruleDefault, QStringLiteral("Untitled")));
    QVERIFY(editor.confirmClose());
    QCOMPARE(f.ruleValue(QStringLiteral("LOG"), f.f().title.toUpper(), f.f().ruleDefault), QStringLiteral("Untitled"));

    // Cancel asks only when something changed.
    QVERIFY(editor.editRule());
    QVERIFY(editor.cancel(true));
    QCOMPARE(boxes.captions().size(), 5);
    QVERIFY(editor.setValue(f.f().ruleDefault, QStringLiteral("Other")));
    boxes.addAnswers({IdNo, IdYes});
    QVERIFY(!editor.cancel(true));
    QCOMPARE(boxes.captions().last(), QStringLiteral("Confirm Cancel Changes"));
    QCOMPARE(boxes.requests().last().text, QStringLiteral("Cancel changes to this record?"));
    QVERIFY(editor.cancel(true));
    QCOMPARE(editor.textValue(f.f().ruleDefault), QStringLiteral("Untitled"));
}

// The requirement goes into Data_ as the rule's text and reads back bound
// to the work-request fields; clearing the condition keeps the message.
void TestRulesEditor::requirementText()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(f.logTable(), QStringLiteral("Work Request"), f.f().resolution));

    TFilterList condition;
    condition.AddValue(f.f().status, QStringLiteral("Closed"));
    const QStringList lines{QStringLiteral("Say how it was solved."), QString(), QStringLiteral("Thanks!")};
    QVERIFY(editor.setValue(f.f().ruleRequired, TRulesEditor::Conditionally));
    QVERIFY(editor.setRequirement(lines, condition));
    QVERIFY(editor.save());

    const QString stored = f.ruleValue(QStringLiteral("LOG"), f.f().resolution.toUpper(), f.f().data);
    QCOMPARE(stored,
             QStringLiteral("[Required]\nLines=3\n0=Say how it was solved.\n1=\n2=Thanks!\n\n"
                            "[Required:Filters]\n%1.1=Closed\n")
                 .arg(f.f().status));

    const TRuleData read = editor.requirement();
    QCOMPARE(read.messageLines, lines);
    QCOMPARE(read.condition.count(), 1);
    QCOMPARE(read.condition.item(0).fieldName.toUpper(), f.f().status.toUpper());
    QVERIFY(read.condition.item(0).field); // bound to the work-request table
    QCOMPARE(read.condition.item(0).field->displayLabel(), QStringLiteral("Status"));
    QCOMPARE(editor.requirementHeading(), QStringLiteral(" Resolution is required when:"));

    QVERIFY(editor.clearCondition());
    QVERIFY(editor.save());
    const TRuleData cleared = editor.requirement();
    QCOMPARE(cleared.messageLines, lines);
    QCOMPARE(cleared.condition.count(), 0);
}

// Without the Edit Rules right nothing starts an edit; a right taken away
// while a rule is being edited stops its save and a delete.
void TestRulesEditor::rightChecked()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    f.insertRule(QStringLiteral("LOG"), f.f().status.toUpper(), {{f.f().ruleLabel, QStringLiteral("State")}});

    quilPermission().setGroup(TQuilPermission::Admin); // tables, not rules
    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(f.logTable(), QStringLiteral("Work Request"), f.f().title));
    QVERIFY(!editor.mayNew());
    QVERIFY(!editor.newRule());
    QVERIFY(!editor.setValue(f.f().ruleLabel, QStringLiteral("Summary")));
    QVERIFY(!editor.isEditing());
    QVERIFY(editor.selectField(f.f().status));
    QVERIFY(!editor.mayEdit());
    QVERIFY(!editor.mayDelete());
    QVERIFY(!editor.editRule());

    quilPermission().setGroup(TQuilPermission::System);
    QVERIFY(editor.editRule());
    QVERIFY(editor.setValue(f.f().ruleLabel, QStringLiteral("Stage")));
    quilPermission().setGroup(TQuilPermission::User);
    {
        MessageBoxRecorder boxes;
        QVERIFY(!editor.save());
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Cannot Save")});
        QVERIFY(editor.cancel(false));
    }
    QCOMPARE(f.ruleValue(QStringLiteral("LOG"), f.f().status.toUpper(), f.f().ruleLabel), QStringLiteral("State"));
    // A delete that got past the commands is stopped as well.
    {
        MessageBoxRecorder boxes({IdYes});
        QVERIFY(!editor.deleteRule());
        QCOMPARE(boxes.captions(), (QStringList{QStringLiteral("Confirm Delete"), QStringLiteral("Cannot Delete")}));
    }
    QCOMPARE(f.rules().size(), 1);
}

// A lookup keeps its rules under its own name; its value field shows the
// lookup's field label, which no rule replaces.
void TestRulesEditor::lookupRules()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesAdminFixture f(*db);
    TRulesEditor editor(*f.lookups);
    QVERIFY(editor.open(QStringLiteral("priority"), QStringLiteral("Priority")));
    QCOMPARE(editor.tableName(), f.table(CatalogTable::Priority));
    QCOMPARE(editor.currentField().toUpper(), f.f().priority.toUpper());
    QVERIFY(editor.isLookupValueField());
    QCOMPARE(editor.currentLabel(), f.lookups->CacheFor(QStringLiteral("Priority"))->FieldLabel());
    QVERIFY(!editor.lookupTableEditable());
    QVERIFY(editor.lookupTableChoices().contains(QStringLiteral("People")));
    QVERIFY(editor.lookupTableChoices().contains(QStringLiteral("Status")));
    QCOMPARE(editor.lookupTableChoices().first(), QString());

    // People: the password and the profile get no rules.
    TRulesEditor people(*f.lookups);
    QVERIFY(people.open(QStringLiteral("People"), QStringLiteral("People")));
    QVERIFY(people.indexOfField(f.f().person) >= 0);
    QCOMPARE(people.indexOfField(f.f().password), -1);
    QCOMPARE(people.indexOfField(f.f().profile), -1);

    QVERIFY(editor.selectField(f.f().lookupDescription));
    QVERIFY(!editor.isLookupValueField());
    QVERIFY(editor.setValue(f.f().ruleHint, QStringLiteral("Explain the level")));
    QVERIFY(editor.save());
    QCOMPARE(f.rules(),
             QStringList{QStringLiteral("PRIORITY|") + f.f().lookupDescription.toUpper()
                         + QStringLiteral("|0|0|0|0|null|null|null|Explain the level")});
}

// Names as the embedded catalog spells them.
void TestRulesEditor::lookupTableEditable_data()
{
    const TCatalog catalog;
    const TFieldNames &f = catalog.fields();
    QTest::addColumn<bool>("workRequests");
    QTest::addColumn<QString>("field");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("calculated");
    QTest::addColumn<bool>("editable");
    QTest::newRow("custom text") << true << "Text1_" << FieldType::String << 40 << false << true;
    QTest::newRow("status") << true << f.status << FieldType::String << 40 << false << true;
    QTest::newRow("priority") << true << f.priority << FieldType::String << 40 << false << false;
    QTest::newRow("owner, any case") << true << f.owner.toLower() << FieldType::String << 40 << false << false;
    QTest::newRow("co-owner") << true << f.coOwner << FieldType::String << 40 << false << false;
    QTest::newRow("closed by") << true << f.closedBy << FieldType::String << 40 << false << false;
    QTest::newRow("author") << true << f.author << FieldType::String << 40 << false << false;
    QTest::newRow("title: longer") << true << f.title << FieldType::String << 80 << false << false;
    QTest::newRow("shorter") << true << "Text2_" << FieldType::String << 10 << false << false;
    QTest::newRow("calculated") << true << "_Current_User" << FieldType::String << 40 << true << false;
    QTest::newRow("number") << true << "Number1_" << FieldType::Float << 0 << false << false;
    QTest::newRow("memo") << true << f.description << FieldType::Memo << 0 << false << false;
    QTest::newRow("other table") << false << "Text1_" << FieldType::String << 40 << false << false;
}

void TestRulesEditor::lookupTableEditable()
{
    QFETCH(bool, workRequests);
    QFETCH(QString, field);
    QFETCH(FieldType, type);
    QFETCH(int, size);
    QFETCH(bool, calculated);
    QFETCH(bool, editable);
    QCOMPARE(TRulesEditor::lookupTableEditable(TCatalog(), workRequests, field, type, size, calculated), editable);
}

QTEST_MAIN(TestRulesEditor)
#include "test_rules_editor.moc"
