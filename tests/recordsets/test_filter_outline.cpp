// The condition outline: its lines, placing an edited condition with AND or
// OR, deleting and moving lines with their sub-lines (the logic), and the
// outline control driven offscreen: adding and editing through the Filter
// dialog, double-click, dropping fields, dragging lines, the refusal to move a
// line below itself.

#include "filter_fixture.h"

#include "recordsets/filter_outline.h"
#include "recordsets/ui/filter_def_form.h"
#include "recordsets/ui/quil_condition.h"
#include "support/message_box_recorder.h"

#include <QApplication>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>

using namespace FilterFixtureData;

namespace {

// Conditions named by their value: "A" at level 1, "B" at level 2, ...
TFilterList lettered(const QList<int> &levels)
{
    // Condition i is on Name_, with the letter 'A' + i as its value, at levels[i].
    TFilterList list;
    for (int i = 0; i < levels.size(); ++i)
        list.add(Cond("Name_", QStringList{QString(QChar(u'A' + i))}).level(levels.at(i)));
    return list;
}

// "A1 B2 C1": each condition's value and level.
QString shape(const TFilterList &list)
{
    QStringList parts;
    for (int i = 0; i < list.count(); ++i)
        parts << list.item(i).value(0) + QString::number(list.item(i).level);
    return parts.join(u' ');
}

QStringList lines(const QListWidget &widget)
{
    QStringList texts;
    for (int i = 0; i < widget.count(); ++i)
        texts << QString(widget.item(i)->data(TQuilCondition::IndentRole).toInt() * 2, u' ') + widget.item(i)->text();
    return texts;
}

// Drags the mime data over the outline and drops it on the line (or below the lines for -1).
void drop(TQuilCondition &outline, QMimeData *mime, int row)
{
    // Row -1 aims at a point near the bottom of the viewport, below the last line.
    const QPoint at = row >= 0 ? outline.visualItemRect(outline.item(row)).center()
                               : QPoint(5, outline.viewport()->height() - 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Qt delivers a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(outline.viewport(), &enter);
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(outline.viewport(), &move);
    QDropEvent event(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(outline.viewport(), &event);
    // The mime data is deleted only after all three events have been delivered.
    delete mime;
}

} // namespace

class TestFilterOutline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linesShowLevelsWithAndOr();
    void placesEditedConditions_data();
    void placesEditedConditions();
    void deleteMovesSubLinesUp();
    void movesLinesWithTheirSubLines_data();
    void movesLinesWithTheirSubLines();
    void controlAddsAndEditsThroughTheDialog();
    void controlDeletesTheSelectedLine();
    void controlDragsLines();
    void controlAddsDroppedFields();

private:
    // An editor that fills the real dialog as a user would and presses OK.
    TQuilCondition::ConditionEditor typing(const QString &value, int partnerIndex, bool useOr);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FilterFixture> m_fixture;
    QList<TFilterDefRequest> m_requests;
};

void TestFilterOutline::initTestCase()
{
    m_db = TestDatabase::create(Engine::Backend::SQLite, nullptr);
    m_fixture = std::make_unique<FilterFixture>(*m_db);
    m_fixture->fill({{1, {"alpha", QVariant(), 1}}, {2, {"beta", QVariant(), 2}}});
    // Name_ gets the label Title, so its lines read "Title" while Num_ shows its field name.
    m_fixture->table().fieldByName("Name_")->setDisplayLabel("Title");
}

TQuilCondition::ConditionEditor TestFilterOutline::typing(const QString &value, int partnerIndex, bool useOr)
{
    // Each request is recorded for the checks that follow before the real dialog is filled.
    return [this, value, partnerIndex, useOr](const TFilterDefRequest &request) -> std::optional<TFilterDefResult> {
        m_requests << request;
        TFilterDefForm form(request);
        form.valueBox()->setCurrentText(value);
        // A partner index of -2 leaves the dialog's proposed partner as it is; any other index is
        // selected by its item data.
        if (partnerIndex != -2)
            form.partnerBox()->setCurrentIndex(form.partnerBox()->findData(partnerIndex));
        (useOr ? form.orButton() : form.andButton())->setChecked(true);
        // OK is pressed first, so result() reports what the user confirmed.
        form.okButton()->click();
        return form.result();
    };
}

void TestFilterOutline::linesShowLevelsWithAndOr()
{
    TFilterList list = lettered({1, 1, 2, 3, 1});
    list.item(2).fieldName = "Num_";
    list.Bind(&m_fixture->table());
    TFilterOutline outline;
    outline.load(list);
    // The first line has no connector. An equal level reads OR, a deeper level reads AND, and a
    // return to level 1 reads OR; the indent is the level minus 1.
    QCOMPARE(outline.lineText(0), "\"Title\" = A");
    QCOMPARE(outline.lineText(1), "OR \"Title\" = B");
    QCOMPARE(outline.lineText(2), "AND \"Num_\" = C");
    QCOMPARE(outline.lineText(3), "AND \"Title\" = D");
    QCOMPARE(outline.lineText(4), "OR \"Title\" = E");
    QCOMPARE(outline.indent(3), 2);
    // The grouping shown is the one the test and the SQL text apply.
    QCOMPARE(outline.groupingText(),
             "( ( ( \"Title\" = A OR \"Title\" = B ) AND ( \"Num_\" = C AND \"Title\" = D ) ) OR \"Title\" = E )");
}

void TestFilterOutline::placesEditedConditions_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("partner");
    QTest::addColumn<bool>("useOr");
    QTest::addColumn<QString>("expected");
    // An edited index of -1 means a new condition. With no partner it goes first, at level 1.
    QTest::newRow("new without a partner goes on top") << QList<int>{1, 2} << -1 << -1 << false << "N1 A1 B2";
    // AND with B at level 2 places N one deeper, at 3, right after B.
    QTest::newRow("new AND with the last") << QList<int>{1, 2} << -1 << 1 << false << "A1 B2 N3";
    QTest::newRow("new AND goes right under the partner") << QList<int>{1, 2} << -1 << 0 << false << "A1 N2 B2";
    // OR with A keeps A's level and goes after A's sub-line B, before C.
    QTest::newRow("new OR goes after the partner's sub-lines") << QList<int>{1, 2, 1} << -1 << 0 << true << "A1 B2 N1 C1";
    // Editing B takes its sub-line C along: N goes under D at level 2, and C follows at 3, one
    // below N.
    QTest::newRow("edited keeps its sub-lines, rebased")
        << QList<int>{1, 2, 3, 1} << 1 << 3 << false << "A1 D1 N2 C3";
    QTest::newRow("edited OR with a line above") << QList<int>{1, 2, 2} << 2 << 0 << true << "A1 B2 N1";
    // With no partner, the edited B moves to the top as N1 and its sub-line C goes along at 2,
    // leaving A after them.
    QTest::newRow("edited moves up to the top") << QList<int>{1, 2, 3} << 1 << -1 << false << "N1 C2 A1";
    // C is B's own sub-line, so place refuses, returns a negative index and leaves the list as it
    // was.
    QTest::newRow("refused: partner below itself") << QList<int>{1, 2, 3} << 1 << 2 << false << "A1 B2 C3";
}

void TestFilterOutline::placesEditedConditions()
{
    QFETCH(QList<int>, levels);
    QFETCH(int, edited);
    QFETCH(int, partner);
    QFETCH(bool, useOr);
    QFETCH(QString, expected);
    TFilterOutline outline;
    outline.load(lettered(levels));
    const int placed = outline.place(Cond("Name_", "N"), edited, partner, useOr);
    QCOMPARE(shape(outline.conditions()), expected);
    if (placed >= 0)
        QCOMPARE(outline.conditions().item(placed).value(0), "N");
    else
        QCOMPARE(expected, shape(lettered(levels)));
}

void TestFilterOutline::deleteMovesSubLinesUp()
{
    TFilterOutline outline;
    outline.load(lettered({1, 2, 3, 2, 1}));
    // Removing B lifts its sub-line C from 3 to 2; D and E keep their levels, and store writes the
    // levels back.
    outline.remove(1);
    QCOMPARE(shape(outline.conditions()), "A1 C2 D2 E1");
    TFilterList stored;
    outline.store(stored);
    QCOMPARE(stored.levels(), QList<int>({1, 2, 2, 1}));
}

void TestFilterOutline::movesLinesWithTheirSubLines_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("expected");
    const int moved = int(TFilterOutline::MoveResult::Moved);
    const int below = int(TFilterOutline::MoveResult::BelowItself);
    const int unchanged = int(TFilterOutline::MoveResult::Unchanged);
    // A moves under C together with its sub-line B, one level deeper each.
    QTest::newRow("down under another") << QList<int>{1, 2, 1} << 0 << 2 << moved << "C1 A2 B3";
    // B moves under A at level 2, and its former sibling C ends up at 3, under B.
    QTest::newRow("up under another") << QList<int>{1, 1, 2} << 1 << 0 << moved << "A1 B2 C3";
    // C lies under A, so moving A onto it is refused and reported as BelowItself.
    QTest::newRow("onto a sub-line") << QList<int>{1, 2, 3, 1} << 0 << 2 << below << "A1 B2 C3 D1";
    QTest::newRow("onto itself") << QList<int>{1, 2} << 1 << 1 << unchanged << "A1 B2";
}

void TestFilterOutline::movesLinesWithTheirSubLines()
{
    QFETCH(QList<int>, levels);
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(int, result);
    QFETCH(QString, expected);
    TFilterOutline outline;
    outline.load(lettered(levels));
    QCOMPARE(int(outline.move(from, onto)), result);
    QCOMPARE(shape(outline.conditions()), expected);
}

void TestFilterOutline::controlAddsAndEditsThroughTheDialog()
{
    TQuilCondition outline;
    TFilterList list;
    list.Bind(&m_fixture->table());
    outline.loadFrom(list);
    outline.setContext("Record Set");
    outline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outline));
    QSignalSpy changed(&outline, &TQuilCondition::OnChanged);
    m_requests.clear();

    outline.setConditionEditor(typing("alpha", -2, false));
    QVERIFY(outline.addCondition("Name_"));
    QCOMPARE(m_requests.last().fieldLabel, "Title");
    // The dialog is offered the field's label and the values stored in that field as lookup
    // values.
    QCOMPARE(m_requests.last().lookupValues, QStringList({"alpha", "beta"}));
    outline.setConditionEditor(typing("beta", 0, true));
    QVERIFY(outline.addCondition("Name_"));
    outline.setConditionEditor(typing("1", 1, false));
    QVERIFY(outline.addCondition("Num_"));
    QCOMPARE(lines(outline), QStringList({"\"Title\" = alpha", "OR \"Title\" = beta", "  AND \"Num_\" = 1"}));
    QCOMPARE(changed.count(), 3);
    // The hint as the user reads it: the conditions' text as written, never markup.
    QCOMPARE(QTextDocumentFragment::fromHtml(outline.toolTip()).toPlainText(),
             "( ( \"Title\" = alpha OR \"Title\" = beta ) AND \"Num_\" = 1 )");

    // Double-click edits the line: its value changes, its place is proposed as it was.
    outline.setConditionEditor(typing("gamma", -2, true));
    const QRect second = outline.visualItemRect(outline.item(1));
    // As a double-click arrives: a click, then the second press as a double-click.
    QTest::mousePress(outline.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(outline.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, second.center());
    // The request carries the edited line's index. With OR and the partner left as proposed, gamma
    // stays where beta was.
    QCOMPARE(m_requests.last().edited, 1);
    QCOMPARE(lines(outline), QStringList({"\"Title\" = alpha", "OR \"Title\" = gamma", "  AND \"Num_\" = 1"}));
    QCOMPARE(changed.count(), 4);

    // Cancel changes nothing.
    outline.setConditionEditor([](const TFilterDefRequest &) { return std::optional<TFilterDefResult>(); });
    QVERIFY(!outline.editCondition(0));
    QCOMPARE(changed.count(), 4);

    TFilterList stored;
    stored.Bind(&m_fixture->table());
    outline.storeTo(stored);
    // Stored back, (alpha OR gamma) AND Num_ = 1 matches only row 1.
    QCOMPARE(m_fixture->matchingIds(stored), QList<int>({1}));
}

void TestFilterOutline::controlDeletesTheSelectedLine()
{
    TQuilCondition outline;
    outline.loadFrom(lettered({1, 2, 3}));
    QSignalSpy changed(&outline, &TQuilCondition::OnChanged);
    outline.deleteSelected(); // nothing selected: only a beep
    QCOMPARE(outline.count(), 3);
    QCOMPARE(changed.count(), 0);
    outline.setCurrentRow(1);
    // The Delete key removes B, and C moves up one indent.
    QTest::keyClick(&outline, Qt::Key_Delete);
    QCOMPARE(lines(outline), QStringList({"\"Name_\" = A", "  AND \"Name_\" = C"}));
    QCOMPARE(changed.count(), 1);
}

void TestFilterOutline::controlDragsLines()
{
    TQuilCondition outline;
    outline.resize(300, 300);
    outline.loadFrom(lettered({1, 2, 1}));
    outline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outline));
    QSignalSpy changed(&outline, &TQuilCondition::OnChanged);
    // Message boxes are recorded instead of being shown, so the refusal's caption and text can be
    // checked.
    MessageBoxRecorder messages;

    const auto dragOf = [&outline](int row) { return outline.model()->mimeData({outline.model()->index(row, 0)}); };
    // B is A's sub-line, so the drop is refused with a message and nothing changes.
    drop(outline, dragOf(0), 1); // onto its own sub-line
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.requests().front().caption, "Cannot move to sub item");
    QCOMPARE(messages.requests().front().text, "A item cannot be moved below itself.");
    QCOMPARE(changed.count(), 0);

    // A lands under C with B still under it, and the current row follows A to row 1.
    drop(outline, dragOf(0), 2); // A with its sub-line B under C
    QCOMPARE(lines(outline), QStringList({"\"Name_\" = C", "  AND \"Name_\" = A", "    AND \"Name_\" = B"}));
    QCOMPARE(outline.currentRow(), 1);
    QCOMPARE(changed.count(), 1);
}

void TestFilterOutline::controlAddsDroppedFields()
{
    TQuilCondition outline;
    outline.resize(300, 300);
    TFilterList list = lettered({1, 1});
    list.Bind(&m_fixture->table());
    outline.loadFrom(list);
    outline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outline));
    QListWidget fields;
    // The field list item shows "Number" and carries the field name Num_ in Qt::UserRole.
    auto *field = new QListWidgetItem("Number", &fields);
    field->setData(Qt::UserRole, "Num_");
    m_requests.clear();
    outline.setConditionEditor(typing("7", -2, false));

    // Without an attached field list, field drops are not taken.
    drop(outline, fields.model()->mimeData({fields.model()->index(0, 0)}), 0);
    QVERIFY(m_requests.isEmpty());

    outline.setFieldList(&fields);
    QCOMPARE(outline.FieldList(), &fields);
    // The drop on row 0 requests a condition on Num_ at position 0. The dialog's ANDed result goes
    // under A at level 2, before B.
    drop(outline, fields.model()->mimeData({fields.model()->index(0, 0)}), 0);
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests.front().fieldName, "Num_");
    QCOMPARE(m_requests.front().requestedPosition, 0);
    QCOMPARE(lines(outline), QStringList({"\"Title\" = A", "  AND \"Num_\" = 7", "OR \"Title\" = B"}));
}

// QTEST_MAIN here, unlike the other tests, because these tests create widgets and need a
// QApplication.
QTEST_MAIN(TestFilterOutline)
#include "test_filter_outline.moc"
