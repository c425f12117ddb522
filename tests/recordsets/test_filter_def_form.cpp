// The Filter dialog: its logic (the AND/OR list and what it preselects, the
// condition made of the controls, the refusals) and the dialog itself driven
// offscreen (captions, modes, enabled controls, the invalid-value message, the
// calendar), with its value lists fed from the field's values.

#include "filter_fixture.h"

#include "recordsets/filter_def_editor.h"
#include "recordsets/filter_value_source.h"
#include "recordsets/filter_values.h"
#include "recordsets/ui/filter_def_form.h"
#include "support/message_box_recorder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace FilterFixtureData;
using Engine::FieldType;

// Tests the Filter dialog's editing logic in `TFilterDefEditor` and the `TFilterDefForm` widget
// built on it, from the same requests, so that each logic result is also checked on the visible
// controls. The helpers build a request for a field named Field_, labelled Title, in the context
// Record Set, with an optional list of existing conditions and the index of the one being edited.
// `accept` returns either a result holding the condition or a refusal naming a message and the
// edit to blame, and the dialog shows the refusal and keeps itself open. The last test fills a
// table on each test backend and checks the value lists.
Q_DECLARE_METATYPE(TFilterDefInput)

namespace {

// Builds one Name_ condition per entry, with the values A, B, C and so on in order, each at the
// given nesting level, so that the test rows can describe a definition by its levels alone.
TFilterList lettered(const QList<int> &levels)
{
    TFilterList list;
    for (int i = 0; i < levels.size(); ++i)
        list.add(Cond("Name_", QStringList{QString(QChar(u'A' + i))}).level(levels.at(i)));
    return list;
}

// An edited index of -1 asks for a new condition rather than a change to an existing line.
TFilterDefRequest request(FieldType type, const TFilterList &conditions = TFilterList(), int edited = -1)
{
    TFilterDefRequest request;
    request.fieldName = QStringLiteral("Field_");
    request.fieldLabel = QStringLiteral("Title");
    request.fieldType = type;
    request.context = QStringLiteral("Record Set");
    request.conditions = conditions;
    request.edited = edited;
    return request;
}

// An advanced range input with the given start and end texts, where either side may be left empty.
TFilterDefInput advancedRange(const QString &start, const QString &end)
{
    TFilterDefInput input;
    input.advanced = true;
    input.useRange = true;
    input.rangeStart = start;
    input.rangeEnd = end;
    return input;
}

// Returns the first label whose text matches exactly, or null; captions are only reachable this
// way because the form exposes no accessor for its labels.
QLabel *labelWithText(const QWidget &parent, const QString &text)
{
    for (QLabel *label : parent.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

class TestFilterDefForm : public QObject
{
    Q_OBJECT

private slots:
    void offersPartnersAndPreselects_data();
    void offersPartnersAndPreselects();
    void makesTheCondition_data();
    void makesTheCondition();
    void refusesUnreadableRangeValues_data();
    void refusesUnreadableRangeValues();
    void captionHelpAndMemoOptions();
    void showsEveryControlWithItsCaption();
    void switchesModesCarryingTheValue();
    void andOrAndChangePanelEnableControls();
    void invalidValueKeepsTheDialogOpen();
    void dateFieldsGetACalendarInTheFocusedEdit();
    void valueListsOfferTheFieldsValues_data();
    void valueListsOfferTheFieldsValues();
};

void TestFilterDefForm::offersPartnersAndPreselects_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("requestedPosition");
    QTest::addColumn<QList<int>>("partners");
    QTest::addColumn<int>("partner");
    QTest::addColumn<bool>("useOr");
    // Index -1 is always the blank first entry of the partner list; a new line is offered every
    // existing line and is ANDed with the last one by default.
    QTest::newRow("new: AND with the last") << QList<int>{1, 1, 2} << -1 << -1 << QList<int>{-1, 0, 1, 2} << 2 << false;
    // A drop position takes over from the last line as the default partner.
    QTest::newRow("new: at the drop position") << QList<int>{1, 1, 2} << -1 << 0 << QList<int>{-1, 0, 1, 2} << 0 << false;
    QTest::newRow("new in an empty definition") << QList<int>{} << -1 << -1 << QList<int>{-1} << -1 << false;
    QTest::newRow("edited: without itself and its sub-lines, AND with its parent")
        << QList<int>{1, 2, 3, 2} << 1 << -1 << QList<int>{-1, 0, 3} << 0 << false;
    QTest::newRow("edited: OR with the line of its level above")
        << QList<int>{1, 2, 3, 2} << 3 << -1 << QList<int>{-1, 0, 1, 2} << 1 << true;
    QTest::newRow("edited first line: no partner") << QList<int>{1, 2} << 0 << -1 << QList<int>{-1} << -1 << false;
}

void TestFilterDefForm::offersPartnersAndPreselects()
{
    QFETCH(QList<int>, levels);
    QFETCH(int, edited);
    QFETCH(int, requestedPosition);
    QFETCH(QList<int>, partners);
    QFETCH(int, partner);
    QFETCH(bool, useOr);
    TFilterDefRequest r = request(FieldType::String, lettered(levels), edited);
    r.requestedPosition = requestedPosition;
    TFilterDefEditor editor(r);
    QList<int> offered;
    for (const TFilterDefEditor::Partner &entry : editor.partners())
        offered << entry.index;
    QCOMPARE(offered, partners);
    // The blank entry has empty text, and the other entries show their condition as "field =
    // value".
    QCOMPARE(editor.partners().front().text, QString());
    if (partners.size() > 1)
        QCOMPARE(editor.partners().at(1).text, "Name_ = A");
    QCOMPARE(editor.initialPartner(), partner);
    QCOMPARE(editor.initialUseOr(), useOr);

    // The dialog shows the same.
    TFilterDefForm form(r);
    QCOMPARE(form.partnerBox()->count(), partners.size());
    // The partner box keeps each line's index as item data, so the preselected entry is checked by
    // data rather than by row.
    QCOMPARE(form.partnerBox()->currentData().toInt(), partner);
    QCOMPARE(form.orButton()->isChecked(), useOr);
}

void TestFilterDefForm::makesTheCondition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("changeMatching");
    QTest::addColumn<TFilterDefInput>("input");
    QTest::addColumn<int>("valueType");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("changed");

    TFilterDefInput simple;
    simple.simpleValue = "abc";
    simple.matchCase = simple.matchNot = true;
    simple.changed = TFilteritem::MatchChanged;
    // The simple mode drops case, whole-string and not-equal matching and also the change choice
    // when the request does not match changes; value type 0 is a single value.
    QTest::newRow("simple clears the options") << int(FieldType::String) << false << simple << 0 << QStringList{"abc"} << 0;
    // With change matching on, the simple mode keeps MatchChanged, which is 2.
    QTest::newRow("simple keeps the change choice") << int(FieldType::String) << true << simple << 0 << QStringList{"abc"} << 2;

    TFilterDefInput list;
    list.advanced = true;
    list.listValues = {"", "a", "", "b", ""};
    // Empty cells are dropped, and two filled cells give a list condition, which is value type 1.
    QTest::newRow("list of the filled cells") << int(FieldType::String) << false << list << 1 << QStringList{"a", "b"} << 0;
    list.listValues = {"", "only"};
    // A list that keeps only one filled cell becomes a single value.
    QTest::newRow("one cell is a single value") << int(FieldType::String) << false << list << 0 << QStringList{"only"} << 0;
    list.listValues = {"", ""};
    // With no filled cell, the condition is the single empty value rather than an empty list.
    QTest::newRow("no cell is the empty value") << int(FieldType::String) << false << list << 0 << QStringList{""} << 0;
    // A range, type 2, keeps an empty end as an empty string, so the range is open at that end.
    QTest::newRow("integer range") << int(FieldType::Integer) << false << advancedRange("1", "") << 2 << QStringList{"1", ""} << 0;
    QTest::newRow("date range") << int(FieldType::DateTime) << false << advancedRange("2000-03-05", "2000-03-06 12:00") << 2
                                << QStringList{"2000-03-05", "2000-03-06 12:00"} << 0;
}

void TestFilterDefForm::makesTheCondition()
{
    QFETCH(int, type);
    QFETCH(bool, changeMatching);
    QFETCH(TFilterDefInput, input);
    QFETCH(int, valueType);
    QFETCH(QStringList, values);
    QFETCH(int, changed);
    TFilterDefRequest r = request(FieldType(type));
    r.changeMatching = changeMatching;
    const auto outcome = TFilterDefEditor(r).accept(input);
    QVERIFY(std::holds_alternative<TFilterDefResult>(outcome));
    const TFilteritem &condition = std::get<TFilterDefResult>(outcome).condition;
    QCOMPARE(condition.fieldName, "Field_");
    QCOMPARE(int(condition.type), valueType);
    QCOMPARE(condition.values, values);
    QCOMPARE(int(condition.changed), changed);
    // Only simple input is checked for cleared options; advanced input may keep them.
    if (!input.advanced)
        QVERIFY(!condition.matchCase && !condition.matchWhole && !condition.matchNot);
}

void TestFilterDefForm::refusesUnreadableRangeValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("edit");
    // The edit index is 0 for the start value and 1 for the end value, so that the dialog can
    // focus the edit at fault; "1.5" is not an integer.
    QTest::newRow("integer") << int(FieldType::Integer) << "1" << "1.5" << "Value must be a number" << 1;
    // A SmallInt range is still read as a number, so "yes" is refused.
    QTest::newRow("yes/no") << int(FieldType::SmallInt) << "yes" << "" << "Value must be a number" << 0;
    QTest::newRow("float") << int(FieldType::Float) << "" << "12abc" << "Value must be a number" << 1;
    QTest::newRow("date") << int(FieldType::Date) << "tomorrow" << "2000-01-01" << "Value must be a date or date and time." << 0;
}

void TestFilterDefForm::refusesUnreadableRangeValues()
{
    QFETCH(int, type);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(int, edit);
    const auto outcome = TFilterDefEditor(request(FieldType(type))).accept(advancedRange(start, end));
    QVERIFY(std::holds_alternative<TFilterDefRefusal>(outcome));
    QCOMPARE(std::get<TFilterDefRefusal>(outcome).message, message);
    QCOMPARE(int(std::get<TFilterDefRefusal>(outcome).edit), edit);
}

void TestFilterDefForm::captionHelpAndMemoOptions()
{
    TFilterDefRequest r = request(FieldType::Memo);
    TFilterDefEditor plain(r);
    // The caption is the field label, a dash, then the context.
    QCOMPARE(plain.caption(), "Title - Record Set");
    // Without change matching, the help context is the same in both modes.
    QCOMPARE(plain.helpContext(false), 62);
    QCOMPARE(plain.helpContext(true), 62);
    // A memo field cannot match the complete string, while case matching stays available unless
    // the request turns it off.
    QVERIFY(!plain.matchWholeEnabled());
    QVERIFY(plain.matchCaseEnabled());
    r.changeMatching = true;
    r.matchCaseAvailable = false; // MS SQL Server
    TFilterDefEditor rules(r);
    // With change matching, the help context depends on the mode: 809 for simple and 799 for
    // advanced.
    QCOMPARE(rules.helpContext(false), 809);
    QCOMPARE(rules.helpContext(true), 799);
    QVERIFY(!rules.matchCaseEnabled());
    TFilterDefInput input;
    input.advanced = true;
    input.listValues = {"x"};
    input.matchCase = input.matchWhole = true;
    // Although the input ticks both options, the condition drops them, because neither can be
    // enabled for this request.
    const TFilteritem condition = std::get<TFilterDefResult>(rules.accept(input)).condition;
    QVERIFY(!condition.matchCase && !condition.matchWhole);

    TFilterDefForm form(r);
    QVERIFY(!form.matchWholeBox()->isEnabled());
    QVERIFY(!form.matchCaseBox()->isEnabled());
}

void TestFilterDefForm::showsEveryControlWithItsCaption()
{
    TFilterDefRequest r = request(FieldType::String);
    r.changeMatching = true;
    TFilterDefForm form(r);
    QCOMPARE(form.windowTitle(), "Title - Record Set");
    QVERIFY(labelWithText(form, "Filter Value:"));
    QVERIFY(labelWithText(form, "&Start Value:"));
    QVERIFY(labelWithText(form, "&End Value:"));
    QCOMPARE(form.useListButton()->text(), " Use &List:");
    QCOMPARE(form.useRangeButton()->text(), " Use &Range:");
    QCOMPARE(form.matchCaseBox()->text(), " Match &Case");
    QCOMPARE(form.matchWholeBox()->text(), " Match Co&mplete String");
    QCOMPARE(form.matchNotBox()->text(), " Match &Not Equal To");
    QCOMPARE(form.conditionAndChangedButton()->text(), "Match Condition and Changed ");
    QCOMPARE(form.conditionOnlyButton()->text(), "Match Condition");
    QCOMPARE(form.changedOnlyButton()->text(), "Match Changed");
    QCOMPARE(form.modeButton()->text(), "Advanced >>");
    QCOMPARE(form.okButton()->text(), "OK");
    QCOMPARE(form.cancelButton()->text(), "Cancel");
    // A new rule condition asks for the condition and a change by default.
    QVERIFY(form.conditionAndChangedButton()->isChecked());

    // The help button reports its context through a signal; 809 is the simple mode's context when
    // change matching is on.
    int help = 0;
    connect(&form, &TFilterDefForm::helpRequested, this, [&help](int context) { help = context; });
    form.helpButton()->click();
    QCOMPARE(help, 809);
}

void TestFilterDefForm::switchesModesCarryingTheValue()
{
    TFilterDefForm form(request(FieldType::String));
    QVERIFY(!form.isAdvanced());
    form.valueBox()->setCurrentText("carried");
    form.modeButton()->click();
    QVERIFY(form.isAdvanced());
    QCOMPARE(form.modeButton()->text(), "<< Simple");
    // Switching to advanced copies the typed simple value into the first list cell.
    QCOMPARE(form.valueList()->item(0, 0)->text(), "carried");
    // Without change matching, advanced mode keeps the help context of 62.
    QCOMPARE(form.helpContext(), 62);

    // An edited list condition opens in the advanced mode it needs, even when simple was asked for.
    TFilterList conditions = definitionList({Cond("Field_", QStringList{"a", "b"}).negated()});
    // Edited index 0 opens the first condition, a negated two-value list, which can only be shown
    // in advanced mode.
    TFilterDefForm edit(request(FieldType::String, conditions, 0));
    QVERIFY(edit.isAdvanced());
    QVERIFY(edit.useListButton()->isChecked());
    QCOMPARE(edit.valueList()->item(1, 0)->text(), "b");
    QVERIFY(edit.matchNotBox()->isChecked());
    edit.okButton()->click();
    // Pressing OK with the edited values unchanged gives back the same list and negation.
    QVERIFY(edit.result());
    QCOMPARE(edit.result()->condition.values, QStringList({"a", "b"}));
    QVERIFY(edit.result()->condition.matchNot);
}

void TestFilterDefForm::andOrAndChangePanelEnableControls()
{
    TFilterDefForm form(request(FieldType::String, lettered({1})));
    // The change panel appears only when the request matches changes.
    QVERIFY(!form.changePanel()->isVisibleTo(&form));
    QCOMPARE(form.partnerBox()->currentData().toInt(), 0);
    QVERIFY(form.andButton()->isEnabled() && form.orButton()->isEnabled());
    form.partnerBox()->setCurrentIndex(0); // the blank entry
    // Choosing the blank partner entry disables both AND and OR, because there is nothing to join
    // with.
    QVERIFY(!form.andButton()->isEnabled() && !form.orButton()->isEnabled());

    TFilterDefRequest r = request(FieldType::String);
    r.changeMatching = true;
    TFilterDefForm rule(r);
    QVERIFY(rule.changePanel()->isVisibleTo(&rule));
    QVERIFY(rule.valueBox()->isEnabledTo(&rule));
    rule.changedOnlyButton()->setChecked(true);
    // Matching only changes disables the value box, and the accepted condition carries
    // MatchChanged.
    QVERIFY(!rule.valueBox()->isEnabledTo(&rule));
    rule.okButton()->click();
    QCOMPARE(rule.result()->condition.changed, TFilteritem::MatchChanged);
}

void TestFilterDefForm::invalidValueKeepsTheDialogOpen()
{
    // Records message boxes instead of showing them, so the refusal's caption and text can be
    // checked without a modal loop.
    MessageBoxRecorder messages;
    TFilterDefForm form(request(FieldType::Integer));
    form.setAdvanced(true);
    // The form is shown and activated because the focus check below needs an active window.
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.useRangeButton()->setChecked(true);
    form.startEdit()->setText("5");
    form.endEdit()->setText("five");
    form.okButton()->click();
    QCOMPARE(messages.captions(), QStringList({"Invalid Value"}));
    QCOMPARE(messages.requests().front().text, "Value must be a number");
    QVERIFY(form.isVisible());
    QVERIFY(!form.result());
    // The refusal named edit 1, so focus moves to the end edit and the dialog stays open without a
    // result.
    QCOMPARE(QApplication::focusWidget(), form.endEdit());

    // Once the end is empty, the range reads as open-ended, OK succeeds, and the dialog closes.
    form.endEdit()->setText("");
    form.okButton()->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result()->condition.values, QStringList({"5", ""}));
}

void TestFilterDefForm::dateFieldsGetACalendarInTheFocusedEdit()
{
    TFilterDefForm text(request(FieldType::String));
    // A text field has no calendar action at all, so the call returns null.
    QVERIFY(!text.calendarAction(text.startEdit()));

    TFilterDefForm form(request(FieldType::DateTime));
    form.setAdvanced(true);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.useRangeButton()->setChecked(true);
    form.endEdit()->setFocus();
    // The calendar action is visible only in the edit that has focus, and it moves when focus
    // moves.
    QVERIFY(form.calendarAction(form.endEdit())->isVisible());
    QVERIFY(!form.calendarAction(form.startEdit())->isVisible());
    form.startEdit()->setFocus();
    QVERIFY(form.calendarAction(form.startEdit())->isVisible());
    QVERIFY(!form.calendarAction(form.endEdit())->isVisible());
}

void TestFilterDefForm::valueListsOfferTheFieldsValues_data()
{
    addBackendColumn();
    // One data row per test backend, named after the backend, so that the value queries run on
    // each engine.
    for (Engine::Backend backend : testBackends())
        QTest::newRow(qPrintable(Engine::backendName(backend))) << backend;
}

void TestFilterDefForm::valueListsOfferTheFieldsValues()
{
    QFETCH(Engine::Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    FilterFixture fixture(*db);
    const QVariant null;
    // Row 3 holds nulls, which must not appear among the offered values.
    fixture.fill({{1, {"beta", null, 3, 1, null, null, day(2000, 3, 5)}},
                  {2, {"alpha", null, 3, 0, null, null, day(2000, 3, 5)}},
                  {3, {null, null, null, null}},
                  {4, {"beta", null, 1, 1, null, null, day(1999, 12, 31)}}});
    Engine::Table &table = fixture.table();
    // Values come back distinct, sorted and without nulls: two betas and a null give "alpha",
    // "beta".
    QCOMPARE(FilterValueSource::valuesFor(&table, "Name_"), QStringList({"alpha", "beta"}));
    QCOMPARE(FilterValueSource::valuesFor(&table, "Num_"), QStringList({"1", "3"}));
    // Flag values are shown as the words Yes and No rather than as numbers, with Yes first.
    QCOMPARE(FilterValueSource::valuesFor(&table, "Flag_"), QStringList({"Yes", "No"}));
    // Dates are ordered by date and shown through the same text function the filter values use.
    QCOMPARE(FilterValueSource::valuesFor(&table, "Day_"),
             QStringList({FilterValues::dateValueText(day(1999, 12, 31)), FilterValues::dateValueText(day(2000, 3, 5))}));
    // An unknown field gives an empty list.
    QCOMPARE(FilterValueSource::valuesFor(&table, "Gone_"), QStringList());

    // The lookup cache's values take over when it is there.
    const auto previous = FilterValueSource::setProvider(
        [](const Engine::Dataset *, const QString &field) { return QStringList{field + "-lookup"}; });
    QCOMPARE(FilterValueSource::valuesFor(&table, "Name_"), QStringList({"Name_-lookup"}));
    FilterValueSource::setProvider(previous);

    // The value box: a blank entry, the values typed before, the field's values.
    TFilterDefRequest r = request(FieldType::String);
    r.fieldName = "Name_";
    r.lookupValues = FilterValueSource::valuesFor(&table, "Name_");
    TFilterDefForm first(r);
    first.valueBox()->setCurrentText("typed before");
    first.okButton()->click();
    // The second dialog offers the value accepted in the first, which shows that typed values are
    // kept between dialogs of the same request.
    TFilterDefForm second(r);
    QStringList offered;
    for (int i = 0; i < second.valueBox()->count(); ++i)
        offered << second.valueBox()->itemText(i);
    // The order is the blank entry, then the history, then the field's lookup values.
    QCOMPARE(offered, QStringList({"", "typed before", "alpha", "beta"}));
}

// The dialog tests need a full application object, since they create, show and focus widgets.
QTEST_MAIN(TestFilterDefForm)
#include "test_filter_def_form.moc"
