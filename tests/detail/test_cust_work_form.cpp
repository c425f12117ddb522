// The Customize Work Request dialog driven offscreen on both backends: the
// commands open for each entry (Remove never for the owner, status and
// target fields or a column's last field), the refusal to remove a field a
// rule may require, the "Database Warning" for a field the table lacks,
// Apply saving the form and telling the work-request windows, and the close
// prompt's three answers.
#include "detail/form_definition.h"
#include "detail/rules_admin_fixture.h"
#include "detail/ui/cust_work_form.h"
#include "support/message_box_recorder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using Engine::Backend;

namespace {

// The fixture's database with the form definition read from its settings.
struct CustWorkFixture : RulesAdminFixture
{
    explicit CustWorkFixture(const TestDatabase &db) : RulesAdminFixture(db), form(catalog) { form.load(settings); }

    std::unique_ptr<TCustWorkForm> dialog()
    {
        auto result = std::make_unique<TCustWorkForm>(database, catalog, form, settings, nullptr);
        result->setChooseColumn([this](const QString &caption, const QString &heading, const QString &label,
                                       const QList<int> &columns, int preselected) {
            asked << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(
                             caption, heading, label,
                             [&] {
                                 QStringList texts;
                                 for (int column : columns)
                                     texts << QString::number(column);
                                 return texts.join(u',');
                             }(),
                             QString::number(preselected));
            return chosenColumn;
        });
        return result;
    }

    // Rewrites [LogForm] with these four columns.
    void storeColumns(const QStringList &columns) { QVERIFY(form.save(settings, columns, true, {25, 25, 25, 25})); }

    TFormDefinition form;
    QStringList asked;
    int chosenColumn = 0;
};

bool enabled(TCustWorkForm &dialog, const char *name)
{
    auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
    return button && button->isEnabled();
}

QString enabledButtons(TCustWorkForm &dialog)
{
    QStringList names;
    for (const char *name : {"AddButton", "MoveButton", "RemoveButton", "UpButton", "DownButton", "ApplyButton"}) {
        if (enabled(dialog, name))
            names << QString::fromLatin1(name).chopped(6);
    }
    return names.join(u' ');
}

// The row of a field in a column (-1 when it is not there).
int rowOf(TCustWorkForm &dialog, int column, const QString &field)
{
    return int(dialog.editor().column(column).indexOf(field));
}

} // namespace

class TestCustWorkForm : public QObject
{
    Q_OBJECT

private slots:
    void fill_data()
    {
        addBackendColumn();
        addBackendRows("fill");
    }
    void fill();
    void removeOffered_data();
    void removeOffered();
    void cannotRemoveRequired_data()
    {
        addBackendColumn();
        addBackendRows("required");
    }
    void cannotRemoveRequired();
    void commandsEnabling_data()
    {
        addBackendColumn();
        addBackendRows("enabling");
    }
    void commandsEnabling();
    void applySaves_data()
    {
        addBackendColumn();
        addBackendRows("apply");
    }
    void applySaves();
    void missingField_data()
    {
        addBackendColumn();
        addBackendRows("missing field");
    }
    void missingField();
    void addColumnDialog();
    void largerFont();
    void closePrompt_data();
    void closePrompt();
    void preview_data()
    {
        addBackendColumn();
        addBackendRows("preview");
    }
    void preview();
};

// The default form: four columns of the table's fields, everything else
// offered once, in order of the text shown; the dialog's fixed size.
void TestCustWorkForm::fill()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    CustWorkFixture f(*db);
    auto dialog = f.dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Customize Work Request"));
    QVERIFY2(dialog->editor().warnings().isEmpty(), qPrintable(dialog->editor().warnings().join(u'\n')));
    QCOMPARE(dialog->editor().column(0).join(u';').toLower(), f.form.columns().at(0));
    QCOMPARE(dialog->editor().column(3).join(u';').toLower(), f.form.columns().at(3));
    const QStringList available = dialog->editor().available();
    QVERIFY(!available.contains(f.f().status, Qt::CaseInsensitive));
    QVERIFY(available.contains(f.f().closeDate, Qt::CaseInsensitive));
    QVERIFY(available.contains(QStringLiteral("Text20_"), Qt::CaseInsensitive));
    QStringList texts;
    for (const QString &field : available)
        texts << dialog->editor().entryText(field);
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(texts, sorted);
    // The estimate shows its partner after a "/".
    const QString estimate = dialog->editor().column(3).last();
    QCOMPARE(estimate.toLower(), f.f().estEffort.toLower());
    QVERIFY2(dialog->editor().entryText(estimate).contains(u'/'), qPrintable(dialog->editor().entryText(estimate)));
    QCOMPARE(dialog->size(), QSize(637, 430));
    QCOMPARE(enabledButtons(*dialog), QString());
}

void TestCustWorkForm::removeOffered_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("offered");
    QTest::newRow("status never") << QStringLiteral("status") << false;
    QTest::newRow("owner never") << QStringLiteral("owner") << false;
    QTest::newRow("target never") << QStringLiteral("target") << false;
    QTest::newRow("last field of its column") << QStringLiteral("reqType") << false;
    QTest::newRow("an ordinary field") << QStringLiteral("extStatus") << true;
}

// Remove is offered for a column entry only when its column keeps a field
// and it is none of the fields every form needs; Move only with another
// field left behind.
void TestCustWorkForm::removeOffered()
{
    QFETCH(QString, which);
    QFETCH(bool, offered);
    KEST_TEST_DATABASE(db, Backend::SQLite);
    CustWorkFixture f(*db);
    const TFieldNames &n = f.f();
    const QString field = QHash<QString, QString>{
        {QStringLiteral("status"), n.status},
        {QStringLiteral("owner"), n.owner},
        {QStringLiteral("target"), n.target},
        {QStringLiteral("reqType"), n.reqType},
        {QStringLiteral("extStatus"),
         n.extStatus}}.value(which);
    const auto join = [](const QStringList &names) { return names.join(u';').toLower(); };
    f.storeColumns({join({n.status, n.extStatus, n.extRefId}), join({n.product, n.target}), join({n.author, n.owner}),
                    join({n.reqType})});
    auto dialog = f.dialog();
    int column = -1;
    int row = -1;
    for (int i = 0; i < CustWorkEditor::ColumnCount && row < 0; ++i) {
        row = int(dialog->editor().column(i).indexOf(QRegularExpression(
            QStringLiteral("^") + QRegularExpression::escape(field) + u'$', QRegularExpression::CaseInsensitiveOption)));
        column = i;
    }
    QVERIFY(row >= 0);
    dialog->selectEntry(column, row);
    QCOMPARE(enabled(*dialog, "RemoveButton"), offered);
    QCOMPARE(enabled(*dialog, "MoveButton"), dialog->editor().column(column).size() > 1);

    MessageBoxRecorder boxes;
    dialog->removeField();
    QCOMPARE(rowOf(*dialog, column, dialog->editor().column(column).value(row)) >= 0, true);
    QCOMPARE(dialog->editor().available().contains(field, Qt::CaseInsensitive), offered);
    QVERIFY(boxes.requests().isEmpty());
}

// A field a rule requires (always or on a condition) stays with a
// "Cannot Remove" box; without the rule it goes back to Available, selected.
void TestCustWorkForm::cannotRemoveRequired()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    CustWorkFixture f(*db);
    f.insertRule(QStringLiteral("LOG"), f.f().extStatus.toUpper(), {{f.f().ruleRequired, 1}});
    f.insertRule(
        QStringLiteral("LOG"), f.f().extRefId.toUpper(),
        {{f.f().ruleRequired, 2},
         {f.f().data,
          QStringLiteral("[Required]\nLines=1\n0=Say who.\n\n[Required:Filters]\n%1.1=Closed\n").arg(f.f().status)}});
    auto dialog = f.dialog();

    for (const QString &field : {f.f().extStatus, f.f().extRefId}) {
        const int row = int(dialog->editor().column(0).indexOf(
            QRegularExpression(QStringLiteral("^") + field + u'$', QRegularExpression::CaseInsensitiveOption)));
        QVERIFY(row >= 0);
        dialog->selectEntry(0, row);
        QVERIFY(enabled(*dialog, "RemoveButton"));
        MessageBoxRecorder boxes;
        dialog->removeField();
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Cannot Remove")});
        QCOMPARE(boxes.requests().first().text,
                 QStringLiteral("This field cannot be removed because the field may be required.\r\r"
                                "You must first delete the required rule before you can remove the field."));
        QCOMPARE(dialog->editor().column(0).value(row).toLower(), field.toLower());
    }

    const QString company = dialog->editor().column(0).last();
    QCOMPARE(company.toLower(), f.f().company.toLower());
    dialog->selectEntry(0, int(dialog->editor().column(0).size()) - 1);
    MessageBoxRecorder boxes;
    dialog->removeField();
    QVERIFY(boxes.requests().isEmpty());
    QVERIFY(!dialog->editor().column(0).contains(company));
    QCOMPARE(dialog->editor().selectedList(), int(CustWorkEditor::AvailableList));
    QCOMPARE(dialog->editor().selectedField(), company);
    auto *available = dialog->findChild<QListWidget *>(QStringLiteral("AvailableList"));
    QCOMPARE(available->currentItem()->data(Qt::UserRole).toString(), company);
    QVERIFY(enabled(*dialog, "ApplyButton"));
}

// Which commands each selection opens, and Add, Move, Up, Down and Default
// doing their part.
void TestCustWorkForm::commandsEnabling()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    CustWorkFixture f(*db);
    auto dialog = f.dialog();
    CustWorkEditor &editor = dialog->editor();

    // Available entry: Add only; it goes to the chosen column, selected there.
    const QString text1 = editor.available().at(editor.available().indexOf(
        QRegularExpression(QStringLiteral("^Text1_$"), QRegularExpression::CaseInsensitiveOption)));
    dialog->selectEntry(CustWorkEditor::AvailableList, int(editor.available().indexOf(text1)));
    QCOMPARE(enabledButtons(*dialog), QStringLiteral("Add"));
    f.chosenColumn = 2;
    dialog->addField();
    const QString label = editor.labelOf(text1);
    QCOMPARE(f.asked, QStringList{label + QStringLiteral(" - Add|Add|") + label + QStringLiteral("|0,1,2,3|-1")});
    QCOMPARE(editor.column(2).last(), text1);
    QCOMPARE(editor.selectedList(), 2);
    QCOMPARE(editor.selectedRow(), int(editor.column(2).size()) - 1);
    // Last of its column: Move, Remove, Up, Apply.
    QCOMPARE(enabledButtons(*dialog), QStringLiteral("Move Remove Up Apply"));

    // Up, then Down: the entry swaps with its neighbour and stays selected.
    const QString before = editor.column(2).at(editor.selectedRow() - 1);
    dialog->moveUp();
    QCOMPARE(editor.column(2).at(editor.selectedRow()), text1);
    QCOMPARE(editor.column(2).at(editor.selectedRow() + 1), before);
    QCOMPARE(enabledButtons(*dialog), QStringLiteral("Move Remove Up Down Apply"));
    dialog->moveDown();
    QCOMPARE(editor.column(2).last(), text1);

    // Move to column 1: the list leaves its own column out, the last choice preselected.
    f.asked.clear();
    f.chosenColumn = 0;
    dialog->moveField();
    QCOMPARE(f.asked, QStringList{label + QStringLiteral(" - Move|Move|") + label + QStringLiteral("|0,1,3|2")});
    QCOMPARE(editor.column(0).last(), text1);
    QVERIFY(!editor.column(2).contains(text1));

    // First of its column: Down but not Up. A cancelled choice changes nothing.
    dialog->selectEntry(0, 0);
    QCOMPARE(enabledButtons(*dialog), QStringLiteral("Move Down Apply"));
    f.chosenColumn = -1;
    const QStringList column0 = editor.column(0);
    dialog->moveField();
    QCOMPARE(editor.column(0), column0);

    // Default: the stored default form again, nothing to apply.
    dialog->setDefault();
    QCOMPARE(enabledButtons(*dialog), QString());
    QVERIFY(!editor.columnsChanged());

    // The sizes: closed while Autosize is on; off, a size that is no number counts 0.
    auto *autosize = dialog->findChild<QCheckBox *>(QStringLiteral("AutosizeCheck"));
    auto *size1 = dialog->findChild<QLineEdit *>(QStringLiteral("Size1Edit"));
    QVERIFY(autosize->isChecked());
    QVERIFY(!size1->isEnabled());
    autosize->setChecked(false);
    QVERIFY(size1->isEnabled());
    QVERIFY(enabled(*dialog, "ApplyButton"));
    autosize->setChecked(true);
    QVERIFY(!enabled(*dialog, "ApplyButton"));
    QVERIFY(editor.applyEnabled(
        false, {QStringLiteral("abc"), QStringLiteral("25"), QStringLiteral("25"), QStringLiteral("25")}));
}

// Apply stores the columns lower-cased and the sizes, loads them, and sends
// the field-setup code to the detail and main windows; OK applies and closes.
void TestCustWorkForm::applySaves()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    CustWorkFixture f(*db);
    MessageCounter detail(KestWindows::Role::Detail);
    MessageCounter main(KestWindows::Role::Main);
    auto dialog = f.dialog();
    dialog->selectEntry(0, int(dialog->editor().column(0).size()) - 1);
    f.chosenColumn = 3;
    dialog->moveField();
    auto *autosize = dialog->findChild<QCheckBox *>(QStringLiteral("AutosizeCheck"));
    autosize->setChecked(false);
    dialog->findChild<QLineEdit *>(QStringLiteral("Size2Edit"))->setText(QStringLiteral("40"));
    QVERIFY(enabled(*dialog, "ApplyButton"));

    QVERIFY(dialog->apply());
    QCoreApplication::processEvents();
    const TFieldNames &n = f.f();
    const QString column3 = QStringList{n.reqType, n.intRefId, n.estEffort, n.company}.join(u';').toLower();
    QCOMPARE(f.form.columns().at(0), QStringList({n.status, n.extStatus, n.extRefId}).join(u';').toLower());
    QCOMPARE(f.form.columns().at(3), column3);
    QVERIFY(!f.form.autosize());
    QCOMPARE(f.form.sizes(), (QList<int>{25, 40, 25, 25}));
    QCOMPARE(f.settings.ReadString(QStringLiteral("LogForm"), QStringLiteral("Col3"), QString()), column3);
    QCOMPARE(detail.count(KestMessage::FieldSetupChanged), 1);
    QCOMPARE(main.count(KestMessage::FieldSetupChanged), 1);
    QVERIFY(!enabled(*dialog, "ApplyButton"));

    // A size that is no number is stored as 25.
    dialog->findChild<QLineEdit *>(QStringLiteral("Size2Edit"))->setText(QString());
    dialog->show();
    dialog->okPressed();
    QCoreApplication::processEvents();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(f.form.sizes(), (QList<int>{25, 25, 25, 25}));
    QCOMPARE(detail.count(KestMessage::FieldSetupChanged), 2);
}

// A field the table lacks leaves Available with the "Database Warning" box.
void TestCustWorkForm::missingField()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    CustWorkFixture f(*db);
    Engine::TableDef log;
    for (const Engine::TableDef &def : allCatalogTableDefs(f.catalog)) {
        if (def.name.compare(f.logTable(), Qt::CaseInsensitive) == 0)
            log = def;
    }
    log.fields.removeIf([](const Engine::FieldDef &field) {
        return field.name.compare(QStringLiteral("Text20_"), Qt::CaseInsensitive) == 0;
    });
    f.database->deleteTable(f.logTable());
    f.database->createTable(log);

    auto dialog = f.dialog();
    QVERIFY(!dialog->editor().available().contains(QStringLiteral("Text20_"), Qt::CaseInsensitive));
    MessageBoxRecorder boxes;
    dialog->showWarnings();
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Database Warning")});
    QCOMPARE(boxes.requests().first().text,
             QStringLiteral("The 'Text20_' field has not been found.\r\rYou database may need repair.\r"
                            "Contact technical support for assistance.\r"));
}

// Without a chooser of the test's own the "Add Field to Column" dialog asks:
// its caption, the columns without the field's own, OK only with a choice.
void TestCustWorkForm::addColumnDialog()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    CustWorkFixture f(*db);
    TCustWorkForm dialog(f.database, f.catalog, f.form, f.settings, nullptr);
    dialog.show();
    dialog.selectEntry(1, 0);
    const QString field = dialog.editor().selectedField();
    const QString label = dialog.editor().labelOf(field);
    QString caption;
    QStringList offered;
    bool okWithoutChoice = true;
    QTimer::singleShot(0, [&] {
        auto *ask = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!ask)
            return;
        caption = ask->windowTitle();
        auto *list = ask->findChild<QListWidget *>(QStringLiteral("ColumnList"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        auto *buttons = ask->findChild<QDialogButtonBox *>();
        okWithoutChoice = buttons->button(QDialogButtonBox::Ok)->isEnabled();
        list->setCurrentRow(2);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    dialog.moveField();
    QCOMPARE(caption, label + QStringLiteral(" - Move"));
    QCOMPARE(offered, (QStringList{QStringLiteral("Column 1"), QStringLiteral("Column 3"), QStringLiteral("Column 4")}));
    QVERIFY(!okWithoutChoice);
    QCOMPARE(dialog.editor().column(3).last(), field);
    // Clicking into a list selects nothing by itself.
    dialog.findChild<QListWidget *>(QStringLiteral("Column1List"))->setFocus();
    QCOMPARE(dialog.editor().selectedField(), field);
}

// A larger font makes a larger dialog.
void TestCustWorkForm::largerFont()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    CustWorkFixture f(*db);
    const QFont normal = QApplication::font();
    QFont big = normal;
    big.setPointSizeF(normal.pointSizeF() * 2);
    QApplication::setFont(big);
    const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
    TCustWorkForm dialog(f.database, f.catalog, f.form, f.settings, nullptr);
    QVERIFY2(dialog.width() > 637 && dialog.height() > 430,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
}

void TestCustWorkForm::closePrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves and closes") << int(IdYes) << true << true;
    QTest::newRow("no closes without saving") << int(IdNo) << true << false;
    QTest::newRow("cancel keeps the dialog") << int(IdCancel) << false << false;
}

// Closing with changes asks; Cancel closes without asking; no changes, no box.
void TestCustWorkForm::closePrompt()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    KEST_TEST_DATABASE(db, Backend::SQLite);
    CustWorkFixture f(*db);
    const QStringList stored = f.form.columns();
    {
        auto dialog = f.dialog();
        dialog->show();
        MessageBoxRecorder boxes;
        dialog->reject();
        QVERIFY(boxes.requests().isEmpty());
        QVERIFY(!dialog->isVisible());
    }
    auto dialog = f.dialog();
    dialog->show();
    dialog->selectEntry(1, 0);
    dialog->moveDown();
    MessageBoxRecorder boxes({answer});
    dialog->close();
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Confirm Save Changes")});
    QCOMPARE(boxes.requests().first().text, QStringLiteral("Do you want to save the changes to the Work Request form?"));
    QCOMPARE(boxes.requests().first().buttons, MsgButtons::YesNoCancel);
    QCOMPARE(dialog->isVisible(), !closed);
    QCOMPARE(f.form.columns() != stored, saved);

    if (!closed) {
        MessageBoxRecorder none;
        dialog->cancelPressed();
        QVERIFY(none.requests().isEmpty());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(f.form.columns(), stored);
    }
}

// The sample of the selected field: a check box for a yes/no field, the
// effort pair in two narrow boxes, a date with its calendar button.
void TestCustWorkForm::preview()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    CustWorkFixture f(*db);
    auto dialog = f.dialog();
    CustWorkEditor &editor = dialog->editor();
    const auto selectAvailable = [&](const QString &field) {
        dialog->selectEntry(CustWorkEditor::AvailableList,
                            int(editor.available().indexOf(QRegularExpression(
                                QStringLiteral("^") + field + u'$', QRegularExpression::CaseInsensitiveOption))));
        return editor.sample();
    };
    CustWorkEditor::Sample sample = selectAvailable(QStringLiteral("Marker1_"));
    QCOMPARE(sample.kind, CustWorkEditor::Sample::Kind::CheckBox);
    QCOMPARE(sample.label, editor.labelOf(editor.selectedField()));
    sample = selectAvailable(QStringLiteral("Date1_"));
    QCOMPARE(sample.kind, CustWorkEditor::Sample::Kind::Date);
    QCOMPARE(sample.text, QStringLiteral("10/1/1998"));
    QCOMPARE(sample.boxWidth, 130);
    sample = selectAvailable(QStringLiteral("Text1_"));
    QCOMPARE(sample.text, QStringLiteral("Abc 123"));

    dialog->selectEntry(3, int(editor.column(3).size()) - 1);
    sample = editor.sample();
    QCOMPARE(sample.text, QStringLiteral("34.5"));
    QCOMPARE(sample.partnerText, QStringLiteral("12.5"));
    QCOMPARE(sample.boxWidth, 55);
    dialog->show();
    QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("ExamplePartnerEdit"))->isVisible());

    if (!qEnvironmentVariableIsEmpty("KEST_GRAB_DIR"))
        dialog->grab().save(qEnvironmentVariable("KEST_GRAB_DIR") + QStringLiteral("/cust_work_form.png"));
}

QTEST_MAIN(TestCustWorkForm)
#include "test_cust_work_form.moc"
