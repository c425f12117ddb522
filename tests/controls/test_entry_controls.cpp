// The entry controls bound to a table on both backends: the focus marker
// follows the focus, the lookup combo's info button follows the typed text,
// Enter moves on without posting, and only what the user changed is written
// back, so a 2026 date-time, a number shown rounded or a memo with Windows
// line breaks survive an edit of another field. Also text the field refuses,
// Escape, the labels, the check box and a dataset that may not be changed.

#include "entry_fixture.h"
#include "entry_window.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "support/message_box_recorder.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QLocale>
#include <QtTest>

using Engine::Backend;
using namespace EntryFixtureData;

namespace {

std::shared_ptr<ComboValueSource> priorityValues(const EntryFixture &fixture)
{
    return std::make_shared<FunctionComboValues>(
        [&fixture] { return fixture.priorities(true); },
        [&fixture](const QString &text) { return fixture.priorities(false).contains(text, Qt::CaseInsensitive); });
}

// Where the marker stands beside a control: two pixels to its left, centred
// (the memo's: five pixels below its top).
QPoint markerPlace(const QWidget &marker, const QWidget &control, bool memo = false)
{
    const int top = memo ? control.y() + 5 : control.y() + (control.height() - marker.height()) / 2;
    return {control.x() - marker.width() - 2, top};
}

void typeInto(QWidget *widget, const QString &text)
{
    QTest::keyClicks(widget, text);
}

void pressKey(Qt::Key key)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyClick(target, key);
}

} // namespace

class TestEntryControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tabbingMovesTheFocusMarker_data()
    {
        addBackendColumn();
        addBackendRows("marker");
    }
    void tabbingMovesTheFocusMarker();
    void typedValidValueShowsTheInfoButton_data()
    {
        addBackendColumn();
        addBackendRows("info button");
    }
    void typedValidValueShowsTheInfoButton();
    void incrementalSearchTakesTheFirstMatch_data()
    {
        addBackendColumn();
        addBackendRows("search");
    }
    void incrementalSearchTakesTheFirstMatch();
    void enterMovesOnWithoutPosting_data()
    {
        addBackendColumn();
        addBackendRows("enter");
    }
    void enterMovesOnWithoutPosting();
    void dateTimeOf2026SurvivesAnEdit_data();
    void dateTimeOf2026SurvivesAnEdit();
    void untouchedFieldIsNotWrittenBack_data();
    void untouchedFieldIsNotWrittenBack();
    void refusedTextIsReportedAndKept_data()
    {
        addBackendColumn();
        addBackendRows("refused");
    }
    void refusedTextIsReportedAndKept();
    void escapeGivesBackTheFieldsText_data()
    {
        addBackendColumn();
        addBackendRows("escape");
    }
    void escapeGivesBackTheFieldsText();
    void labelsFocusAndToggleTheirControls_data()
    {
        addBackendColumn();
        addBackendRows("labels");
    }
    void labelsFocusAndToggleTheirControls();
    void readOnlyDatasetRefusesTyping_data()
    {
        addBackendColumn();
        addBackendRows("read-only");
    }
    void readOnlyDatasetRefusesTyping();
    void typingIntoEmptySetStartsARecord_data()
    {
        addBackendColumn();
        addBackendRows("empty set");
    }
    void typingIntoEmptySetStartsARecord();
};

void TestEntryControls::initTestCase()
{
    // Day-first dates, so that "31/02/2026" reads as a date form.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void TestEntryControls::tabbingMovesTheFocusMarker()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());
    QVERIFY(window.marker->isHidden());

    window.title->setFocus(Qt::TabFocusReason);
    QVERIFY(window.title->hasFocus());
    QVERIFY(window.marker->isVisible());
    QCOMPARE(window.marker->pos(), markerPlace(*window.marker, *window.title));

    const QList<QWidget *> order = {window.priority, window.due, window.effort, window.notes, window.urgent};
    for (QWidget *next : order) {
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QVERIFY(window.marker->isVisible());
        QCOMPARE(window.marker->pos(), markerPlace(*window.marker, *next, next == window.notes));
        // One marker for the window: nothing else marks a field.
        QCOMPARE(window.findChildren<FocusMarker *>().size(), 1);
    }

    // Leaving for a box outside the entry controls hides it.
    auto *plain = new QLineEdit(&window);
    plain->setGeometry(110, 340, 100, 24);
    plain->show();
    plain->setFocus(Qt::MouseFocusReason);
    QVERIFY(window.marker->isHidden());
    // Passing through the fields changed nothing.
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Browse);
}

void TestEntryControls::typedValidValueShowsTheInfoButton()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source, priorityValues(fixture));
    QVERIFY(window.showActive());
    TKestDBComboEdit *combo = window.priority;
    QVERIFY(!combo->isButtonVisible());
    QCOMPARE(combo->currentText(), QStringLiteral("Someday"));

    combo->setFocus(Qt::TabFocusReason);
    // Entering filled the list from the table's active values and showed the button.
    QCOMPARE(combo->items(), (QStringList{"High", "Low", "Medium"}));
    QVERIFY(combo->knownValues().contains(QStringLiteral("MEDIUM")));
    QVERIFY(combo->isButtonVisible());
    // "Someday" is not in the table: no info button.
    QVERIFY(window.infoButton->isHidden());

    combo->lineEdit()->selectAll();
    typeInto(combo, QStringLiteral("hig"));
    QVERIFY(window.infoButton->isHidden());
    typeInto(combo, QStringLiteral("h"));
    QCOMPARE(combo->currentText(), QStringLiteral("high"));
    QVERIFY(window.infoButton->isVisible());
    // Above the combo's right end, clear of the label at its left.
    const QRect box = combo->geometry();
    QCOMPARE(window.infoButton->geometry().bottom(), box.top() - 2);
    QCOMPARE(window.infoButton->x(), box.right() + 1 - window.infoButton->width() * 2 / 3);
    QCOMPARE(window.infoButton->parentWidget(), &window);

    typeInto(combo, QStringLiteral("x"));
    QVERIFY(window.infoButton->isHidden());
    // An inactive value is not offered but is still the table's: its details can be shown.
    combo->lineEdit()->selectAll();
    typeInto(combo, QStringLiteral("URGENT"));
    QVERIFY(!combo->items().contains(QStringLiteral("Urgent")));
    QVERIFY(window.infoButton->isVisible());

    // Leaving hides the buttons and empties the list; the typed value goes into the record.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->hide();
    window.due->setFocus(Qt::TabFocusReason);
    QVERIFY(window.infoButton->isHidden());
    QVERIFY(!combo->isButtonVisible());
    QCOMPARE(combo->count(), 0);
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Priority_"))->asString(), QStringLiteral("URGENT"));
    QCOMPARE(fixture.stored(QStringLiteral("Priority_")).toString(), QStringLiteral("Someday"));

    // Without a table the combo has no button, focused or not.
    combo->setTableCache(nullptr);
    combo->setFocus(Qt::TabFocusReason);
    QVERIFY(!combo->isButtonVisible());
}

void TestEntryControls::incrementalSearchTakesTheFirstMatch()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source, priorityValues(fixture));
    QVERIFY(window.showActive());
    TKestDBComboEdit *combo = window.priority;
    combo->setFocus(Qt::TabFocusReason);
    combo->lineEdit()->selectAll();

    typeInto(combo, QStringLiteral("me"));
    QAbstractItemView *list = combo->completer()->popup();
    QTRY_VERIFY(list->isVisible());
    // The whole list drops down with the first value beginning "me" current.
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Medium"));
    pressKey(Qt::Key_Return);
    QVERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), QStringLiteral("Medium"));
    QVERIFY(window.infoButton->isVisible());
    // The combo still has the focus; a second Enter moves on, nothing posted.
    QVERIFY(combo->hasFocus());
    pressKey(Qt::Key_Return);
    QVERIFY(window.due->hasFocus());
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Priority_"))->asString(), QStringLiteral("Medium"));
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    QCOMPARE(fixture.stored(QStringLiteral("Priority_")).toString(), QStringLiteral("Someday"));
}

void TestEntryControls::enterMovesOnWithoutPosting()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());

    window.title->setFocus(Qt::TabFocusReason);
    // The edit takes no more than the field holds.
    QCOMPARE(window.title->maxLength(), 40);
    QVERIFY(window.title->hasSelectedText());
    typeInto(window.title, QStringLiteral("Second request"));
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    pressKey(Qt::Key_Return);

    QVERIFY(window.priority->hasFocus());
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Title_"))->asString(), QStringLiteral("Second request"));
    QCOMPARE(fixture.stored(QStringLiteral("Title_")).toString(), QStringLiteral("First request"));

    fixture.table.post();
    QCOMPARE(fixture.stored(QStringLiteral("Title_")).toString(), QStringLiteral("Second request"));
    QCOMPARE(window.title->text(), QStringLiteral("Second request"));
}

void TestEntryControls::dateTimeOf2026SurvivesAnEdit_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    for (const Backend backend : testBackends()) {
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        // Passing through the date edit while another field is edited.
        QTest::newRow(name + ": untouched") << backend << QString() << Due;
        QTest::newRow(name + ": retyped")
            << backend << QStringLiteral("06/03/2026 09:05:07") << dayNumber(2026, 3, 6, 9, 5, 7);
        QTest::newRow(name + ": stored form")
            << backend << QStringLiteral("2026-03-07 10:00:00") << dayNumber(2026, 3, 7, 10, 0);
    }
}

void TestEntryControls::dateTimeOf2026SurvivesAnEdit()
{
    QFETCH(Backend, backend);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());

    // Unfocused, the edit shows the short display form; focused, the full edit text.
    QCOMPARE(window.due->text(), fixture.table.fieldByName(QStringLiteral("Due_"))->displayText());
    window.title->setFocus(Qt::TabFocusReason);
    typeInto(window.title, QStringLiteral("Edited"));
    window.due->setFocus(Qt::TabFocusReason);
    QCOMPARE(window.due->text(), QStringLiteral("05/03/2026 14:30:15.250"));
    if (!typed.isEmpty()) {
        window.due->selectAll();
        typeInto(window.due, typed);
    }
    pressKey(Qt::Key_Tab);
    QVERIFY(window.effort->hasFocus());
    fixture.table.post();

    const QVariant stored = fixture.stored(QStringLiteral("Due_"));
    QVERIFY2(sameMoment(stored, expected), qPrintable(stored.toString()));
    QCOMPARE(fixture.stored(QStringLiteral("Title_")).toString(), QStringLiteral("Edited"));
}

void TestEntryControls::untouchedFieldIsNotWrittenBack_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("field");
    for (const Backend backend : testBackends()) {
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        for (const char *field : {"Due_", "Effort_", "Notes_", "Urgent_", "Priority_"})
            QTest::newRow(name + ": " + field) << backend << QString::fromLatin1(field);
    }
}

void TestEntryControls::untouchedFieldIsNotWrittenBack()
{
    QFETCH(Backend, backend);
    QFETCH(QString, field);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source, priorityValues(fixture));
    QVERIFY(window.showActive());
    const QVariant before = fixture.stored(field);

    QWidget *control = nullptr;
    for (TKestDataControl *candidate : std::initializer_list<TKestDataControl *>{
             window.priority, window.due, window.effort, window.notes, window.urgent}) {
        if (candidate->DataField() == field)
            control = candidate->control();
    }
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    window.title->setFocus(Qt::TabFocusReason);
    // Entering and leaving is no edit.
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Browse);

    typeInto(window.title, QStringLiteral("Edited"));
    control->setFocus(Qt::TabFocusReason);
    fixture.table.post();
    QCOMPARE(fixture.stored(QStringLiteral("Title_")).toString(), QStringLiteral("Edited"));
    QCOMPARE(fixture.stored(field), before);
}

void TestEntryControls::refusedTextIsReportedAndKept()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());
    MessageBoxRecorder boxes;

    window.due->setFocus(Qt::TabFocusReason);
    window.due->selectAll();
    typeInto(window.due, QStringLiteral("31/02/2026"));
    pressKey(Qt::Key_Tab);
    QTRY_COMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.requests().first().text.contains(QStringLiteral("is not a date")),
             qPrintable(boxes.requests().first().text));
    QTRY_VERIFY(window.due->hasFocus());
    QCOMPARE(window.due->text(), QStringLiteral("31/02/2026"));
    QVERIFY(sameMoment(fixture.table.fieldByName(QStringLiteral("Due_"))->value(), Due));

    // A post meets the same refusal and writes nothing.
    QVERIFY_THROWS_EXCEPTION(Engine::EngineError, fixture.table.post());
    QVERIFY(sameMoment(fixture.stored(QStringLiteral("Due_")), Due));
}

void TestEntryControls::escapeGivesBackTheFieldsText()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());

    window.title->setFocus(Qt::TabFocusReason);
    typeInto(window.title, QStringLiteral("Mistake"));
    QVERIFY(window.title->isTextModified());
    pressKey(Qt::Key_Escape);
    QCOMPARE(window.title->text(), QStringLiteral("First request"));
    QVERIFY(!window.title->isTextModified());
    pressKey(Qt::Key_Tab);
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Title_"))->asString(), QStringLiteral("First request"));
}

void TestEntryControls::labelsFocusAndToggleTheirControls()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());
    QCOMPARE(window.titleLabel->FocusControl(), window.title);
    // An empty yes/no field shows grey.
    QCOMPARE(window.urgent->checkState(), Qt::PartiallyChecked);

    QSignalSpy clicks(window.titleLabel, &TKestLabel::clicked);
    QTest::mouseClick(window.titleLabel, Qt::LeftButton);
    QVERIFY(window.title->hasFocus());
    QCOMPARE(clicks.size(), 1);

    // The check box's label puts the record into edit state and toggles the field at once.
    QTest::mouseClick(window.urgentLabel, Qt::LeftButton);
    QVERIFY(window.urgent->hasFocus());
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Urgent_"))->asInteger(), 1);
    QCOMPARE(window.urgent->checkState(), Qt::Checked);
    QTest::mouseClick(window.urgentLabel, Qt::LeftButton);
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Urgent_"))->asInteger(), 0);

    // A click on the box ticks it; leaving writes the first checked value.
    QTest::keyClick(window.urgent, Qt::Key_Space);
    QCOMPARE(window.urgent->checkState(), Qt::Checked);
    window.title->setFocus(Qt::TabFocusReason);
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Urgent_"))->asInteger(), 1);
    fixture.table.post();
    QCOMPARE(fixture.stored(QStringLiteral("Urgent_")).toInt(), 1);
}

void TestEntryControls::readOnlyDatasetRefusesTyping()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    fixture.table.close();
    fixture.table.setReadOnly(true);
    fixture.table.open();
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());

    window.title->setFocus(Qt::TabFocusReason);
    QVERIFY(!window.title->canModify());
    // Not changeable: the display text stays, and typing is refused.
    typeInto(window.title, QStringLiteral("x"));
    QCOMPARE(window.title->text(), QStringLiteral("First request"));
    QVERIFY(!window.title->isTextModified());
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Browse);
}

// An empty record set inserts when typing starts; the first letter typed
// is kept, not wiped by the new record's announcement.
void TestEntryControls::typingIntoEmptySetStartsARecord()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    fixture.table.setRange({99}, {99});
    QVERIFY(fixture.table.isEmpty());
    fixture.table.onNewRecord = [](Engine::Dataset &table) { table.fieldByName(QStringLiteral("Id_"))->setValue(99); };
    EntryWindow window(&fixture.source);
    QVERIFY(window.showActive());

    window.title->setFocus(Qt::TabFocusReason);
    typeInto(window.title, QStringLiteral("Third request"));
    QCOMPARE(fixture.table.state(), Engine::DatasetState::Insert);
    QCOMPARE(window.title->text(), QStringLiteral("Third request"));
    fixture.table.post();
    QCOMPARE(fixture.table.fieldByName(QStringLiteral("Title_"))->asString(), QStringLiteral("Third request"));
}

QTEST_MAIN(TestEntryControls)
#include "test_entry_controls.moc"
