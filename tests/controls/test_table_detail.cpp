// The record panel over a table on both backends: every field when none are
// named, the control of each field kind, a yes/no field as a check box with
// its label as caption, long labels cut with "...", a resize to the same size
// left alone and to another size re-laid out with the same controls, the
// owner's events, added buttons and check boxes, colours of fields that may
// not be changed, a date edit's double-click, and text typed before a rebuild
// kept in the record. A picture of the panel over the demo people for a
// person to look at.

#include "entry_fixture.h"

#include "controls/calendar_opener.h"
#include "controls/control_button.h"
#include "controls/focus_marker.h"
#include "controls/kest_combo_edit.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "controls/kest_label.h"
#include "controls/table_detail.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/demo_data.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"
#include "support/message_box_recorder.h"

#include <QCheckBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QtTest>

using Engine::Backend;
using namespace EntryFixtureData;

// Checks the record panel TTableDetail that builds a label and a data control for each field of a
// data source. Each test sets up an EntryFixture on the test database and places a panel, mostly
// inside a PanelWindow. Options, callbacks and display fields are set before setDatasource, and
// the test then compares the built items with metrics(), the margins and LineSpacing(). Items come
// in field order as label/control pairs, followed by any added buttons and check boxes.
// setDatasource and setDisplayFields each rebuild the items. Slots with a _data partner run once
// per test backend; the others use SQLite only.
Q_DECLARE_METATYPE(DetailFieldKind)

namespace {

// The fixture table's columns, in the order the panel shows them when no display fields are named.
// The field at index i is expected as label item 2*i and control item 2*i+1.
const QStringList RequestFields = {"Id_", "Title_", "Priority_", "Due_", "Effort_", "Notes_", "Urgent_", "Target_"};

// Shows the window, waits until the window system makes it active, then focuses the window itself
// so that no field starts with the focus. It returns false if either step fails, and callers wrap
// it in QVERIFY.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    window.setFocus(Qt::OtherFocusReason);
    return window.hasFocus();
}

// A window with the panel filling it.
struct PanelWindow
{
    // Makes a 460 by 420 window that the panel covers exactly, so the panel's own size drives the
    // layout. The panel gets a focus marker as its cursor image, and fieldKindsGiveTheirControls
    // checks that each built control receives this same marker.
    PanelWindow()
    {
        window.resize(460, 420);
        panel = new TTableDetail(&window);
        panel->setGeometry(0, 0, 460, 420);
        marker = new FocusMarker(&window);
        panel->setCursorImage(marker);
    }

    // The panel and marker are Qt children of this window and are deleted with it; the two
    // pointers below do not own them.
    QWidget window;
    TTableDetail *panel = nullptr;
    FocusMarker *marker = nullptr;
};

} // namespace

// Qt Test runs each private slot as one test; a slot with a _data partner runs once for each row
// that partner adds.
class TestTableDetail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFieldWhenDisplayFieldsEmpty_data()
    {
        addBackendColumn();
        addBackendRows("every field");
    }
    void everyFieldWhenDisplayFieldsEmpty();
    void displayFieldsChooseAndOrder();
    void yesNoFieldIsACheckBoxCaptionedByItsLabel_data()
    {
        addBackendColumn();
        addBackendRows("yes/no");
    }
    void yesNoFieldIsACheckBoxCaptionedByItsLabel();
    void longLabelEndsInDots();
    void resizeToTheSameSizeDoesNothing();
    void fieldKindsGiveTheirControls_data();
    void fieldKindsGiveTheirControls();
    void eventsMayMoveFields();
    void addedButtonsAndCheckBoxes();
    void fieldsThatMayNotChangeHaveTheButtonFace_data()
    {
        addBackendColumn();
        addBackendRows("colours");
    }
    void fieldsThatMayNotChangeHaveTheButtonFace();
    void dateDoubleClickOpensTheCalendar();
    void typedTextSurvivesARebuild_data()
    {
        addBackendColumn();
        addBackendRows("rebuild");
    }
    void typedTextSurvivesARebuild();
    void lookupEditorSettings();
    void picture();
};

// British English as the default locale, so dates the panel shows and parses are day-first in
// every run, as in the entry-control tests.
void TestTableDetail::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// With no display fields named, every table field is shown in table order, one under the other.
void TestTableDetail::everyFieldWhenDisplayFieldsEmpty()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setDatasource(&fixture.source);

    // PostgreSQL names its columns in lower case.
    QCOMPARE(panel.shownFields().join(',').toLower(), RequestFields.join(',').toLower());
    // Two items per field, so the eight fields give 16 items.
    QCOMPARE(panel.ItemCount(), 2 * RequestFields.size());
    const TableDetailMetrics &m = panel.metrics();
    // top is where the next field must start. It begins at the top margin and grows by each
    // control's own height plus the line spacing, so the taller memo pushes every later field
    // further down.
    int top = panel.TopMargin();
    for (qsizetype i = 0; i < RequestFields.size(); ++i) {
        const QString &name = RequestFields.at(i);
        // ControlOfField is given the lower-case name and LabelOfField the upper-case one, which
        // checks that both lookups ignore case.
        QWidget *control = panel.ControlOfField(name.toLower());
        TKestLabel *label = panel.LabelOfField(name.toUpper());
        QVERIFY2(control && label, qPrintable(name));
        QCOMPARE(panel.Item(2 * i), label);
        QCOMPARE(panel.Item(2 * i + 1), control);
        QCOMPARE(TKestDataControl::fromWidget(control)->DataField().toLower(), name.toLower());
        QCOMPARE(TKestDataControl::fromWidget(control)->DisplayLabel(), label);
        QCOMPARE(label->FocusControl(), control);
        // One field under the other, labels right-aligned before the field column.
        QCOMPARE(control->pos(), QPoint(m.fieldLeft, top));
        QCOMPARE(label->geometry(), QRect(panel.LeftMargin(), top, m.labelWidth, m.lineHeight));
        QVERIFY(label->alignment() & Qt::AlignRight);
        // The yes/no field's label text is not compared here; its caption is checked in
        // yesNoFieldIsACheckBoxCaptionedByItsLabel.
        if (name != QStringLiteral("Urgent_"))
            QCOMPARE(label->text(), fixture.table.fieldByName(name)->displayLabel());
        top += control->height() + panel.LineSpacing();
    }
    // The loop added one line spacing after the last control, which is taken back: Position() is
    // the last control's bottom. The content adds the bottom margin to that.
    QCOMPARE(panel.Position(), top - panel.LineSpacing());
    QCOMPARE(panel.content()->height(), panel.Position() + panel.BottomMargin());

    QVERIFY(qobject_cast<TKestDBEdit *>(panel.ControlOfField("Id_")));
    QVERIFY(qobject_cast<TKestDBEdit *>(panel.ControlOfField("Due_")));
    QVERIFY(qobject_cast<TKestDBEdit *>(panel.ControlOfField("Effort_")));
    QVERIFY(qobject_cast<TKestDBMemo *>(panel.ControlOfField("Notes_")));
    QVERIFY(qobject_cast<TKestDBCheckBox *>(panel.ControlOfField("Urgent_")));
    QCOMPARE(panel.ControlOfField("Notes_")->height(), m.memoHeight);
    QCOMPARE(panel.ControlOfField("Title_")->height(), m.lineHeight);
    // The record's values, as the controls show them.
    QCOMPARE(qobject_cast<TKestDBEdit *>(panel.ControlOfField("Title_"))->text(), QStringLiteral("First request"));
    QCOMPARE(qobject_cast<TKestDBMemo *>(panel.ControlOfField("Notes_"))->toPlainText(),
             QStringLiteral("line one\nline two"));
    // A name the table lacks gives a null control, not an error.
    QVERIFY(!panel.ControlOfField("Missing_"));

    // The label column fits the widest label and the required mark.
    const QFontMetrics labels(panel.LabelFont());
    // The Priority_ label followed by the required mark '*' is the widest label, so it alone sets
    // labelWidth.
    QCOMPARE(m.labelWidth, labels.horizontalAdvance(fixture.table.fieldByName("Priority_")->displayLabel() + '*'));
}

void TestTableDetail::displayFieldsChooseAndOrder()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setDatasource(&fixture.source);
    // A QPointer turns null when its widget is deleted. This shows whether the next rebuild
    // destroyed the old Title_ control instead of reusing it.
    QPointer<QWidget> title = panel.ControlOfField("Title_");

    // Named in any case, in the owner's order; a name the table lacks is left out.
    panel.setDisplayFields({"notes_", "Missing_", "TITLE_"});
    // Names come back spelt as the table spells them, not as they were passed.
    QCOMPARE(panel.shownFields(), (QStringList{"Notes_", "Title_"}));
    QVERIFY(!title);
    QCOMPARE(panel.ItemCount(), 4);
    QVERIFY(panel.ControlOfField("Notes_")->y() < panel.ControlOfField("Title_")->y());
    QVERIFY(!panel.ControlOfField("Id_"));

    // Without a data source the panel is empty.
    panel.setDatasource(nullptr);
    QCOMPARE(panel.ItemCount(), 0);
    QVERIFY(panel.shownFields().isEmpty());
}

void TestTableDetail::yesNoFieldIsACheckBoxCaptionedByItsLabel()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    const QString caption = QStringLiteral("Needs attention from the whole team");
    fixture.table.fieldByName("Urgent_")->setDisplayLabel(caption);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setDatasource(&fixture.source);

    auto *box = qobject_cast<TKestDBCheckBox *>(panel.ControlOfField("Urgent_"));
    QVERIFY(box);
    // The box caption is the field's display label with one space before it.
    QCOMPARE(box->text(), QStringLiteral(" ") + caption);
    // Semicolon-separated value lists. Ticking the box writes the first checked value, 1, as the
    // end of this test shows.
    QCOMPARE(box->ValueChecked(), QStringLiteral("1;Yes"));
    QCOMPARE(box->ValueUnchecked(), QStringLiteral("0;No;"));
    // The label still exists and carries the caption, but it is hidden, so LabelOfField still
    // answers for the field.
    QVERIFY(panel.LabelOfField("Urgent_")->isHidden());
    QCOMPARE(panel.LabelOfField("Urgent_")->text(), caption);
    QVERIFY(!panel.LabelOfField("Title_")->isHidden());
    // The long caption does not widen the label column, and shows whole.
    const TableDetailMetrics &m = panel.metrics();
    // The caption is wider than the label column, which shows that the check box caption is not
    // measured when sizing the column.
    QVERIFY(m.labelWidth < QFontMetrics(panel.LabelFont()).horizontalAdvance(caption));
    QCOMPARE(box->x(), m.fieldLeft);
    QCOMPARE(box->height(), m.lineHeight);
    // The box must be at least as wide as labelCharWidth per caption character, and as wide as its
    // own size hint, so its text is never cut.
    QVERIFY(box->width() >= int(box->text().size()) * m.labelCharWidth);
    QVERIFY(box->width() >= box->sizeHint().width());

    // An empty flag shows grey; ticked, it writes the first checked value.
    QVERIFY(showActive(w.window));
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->checkState(), Qt::Checked);
    // Moving the focus away writes the box's state into the record before the post.
    panel.ControlOfField("Title_")->setFocus(Qt::TabFocusReason);
    fixture.table.post();
    QCOMPARE(fixture.stored("Urgent_").toInt(), 1);
}

void TestTableDetail::longLabelEndsInDots()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    const QString longLabel = QStringLiteral("A title far too long for the label column");
    const QString longFlag = QStringLiteral("Urgent enough to wake the whole team");
    fixture.table.fieldByName("Title_")->setDisplayLabel(longLabel);
    fixture.table.fieldByName("Urgent_")->setDisplayLabel(longFlag);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setOptions(TTableDetail::Option::SizeFields);
    // Labels are capped at 70 pixels; a wider label is shortened and ends in "..." rather than
    // widening the column.
    panel.setMaxLabelWidth(70);
    panel.setDatasource(&fixture.source);

    const QFontMetrics labels(panel.LabelFont());
    const QString shown = panel.LabelOfField("Title_")->text();
    QVERIFY2(shown.endsWith(QStringLiteral("...")), qPrintable(shown));
    // chopped(3) removes the dots; what remains must be the start of the full label.
    QVERIFY(longLabel.startsWith(shown.chopped(3)));
    QVERIFY(labels.horizontalAdvance(shown) <= 70);
    // One character more would not have fitted.
    QVERIFY(labels.horizontalAdvance(longLabel.left(shown.size() - 2) + QStringLiteral("...")) > 70);
    // A label within the cap, such as Id_, is left whole.
    QCOMPARE(panel.LabelOfField("Id_")->text(), QStringLiteral("Id_"));
    // A yes/no field keeps its text.
    QCOMPARE(qobject_cast<QCheckBox *>(panel.ControlOfField("Urgent_"))->text(), QStringLiteral(" ") + longFlag);

    // A wider column shows the whole label again.
    panel.setMaxLabelWidth(labels.horizontalAdvance(longLabel) + 4);
    // ReLayout applies the new cap, and the full label fits within its width plus 4 pixels.
    panel.ReLayout();
    QCOMPARE(panel.LabelOfField("Title_")->text(), longLabel);
}

void TestTableDetail::resizeToTheSameSizeDoesNothing()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    // A panel with no parent window, so resizing the panel itself drives the layout.
    TTableDetail panel;
    panel.resize(420, 300);
    panel.setDatasource(&fixture.source);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Guarded pointers to every item, so any item deleted by a re-layout would show up as null in
    // the comparison below.
    QList<QPointer<QWidget>> items;
    for (int i = 0; i < panel.ItemCount(); ++i)
        items.append(panel.Item(i));
    QWidget *title = panel.ControlOfField("Title_");
    QWidget *notes = panel.ControlOfField("Notes_");
    const QPoint titlePlace = title->pos();
    const int notesWidth = notes->width();
    // The owner moved a field; a resize to the same size leaves it there.
    title->move(300, 250);
    // The old and new sizes are equal here. The event is sent directly because resize() to the
    // current size posts no resize event. The panel must ignore it and leave the moved field where
    // the owner put it.
    QResizeEvent same(panel.size(), panel.size());
    QApplication::sendEvent(&panel, &same);
    QCOMPARE(title->pos(), QPoint(300, 250));

    // Another size re-lays the same controls out.
    panel.resize(520, 300);
    QCOMPARE(panel.ItemCount(), items.size());
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(panel.Item(i), items.at(i).data());
    QCOMPARE(title->pos(), titlePlace);
    QCOMPARE(notes->width(), notesWidth + 100);
    QCOMPARE(notes->width(), panel.metrics().maxFieldWidth);

    // An inactive panel stays as it is.
    panel.setActive(false);
    panel.resize(420, 300);
    QCOMPARE(notes->width(), notesWidth + 100);
    panel.Build();
    QCOMPARE(panel.ControlOfField("Notes_"), notes);
}

// One row per control kind and backend. extraHeight is how much taller than one line the control
// must be: 3 for the plain combo edit, 0 for the others.
void TestTableDetail::fieldKindsGiveTheirControls_data()
{
    addBackendColumn();
    QTest::addColumn<DetailFieldKind>("kind");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("extraHeight");
    for (const Backend backend : testBackends()) {
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8();
        QTest::newRow(name + ": 0 edit") << backend << DetailFieldKind::Edit << QByteArray("TKestDBEdit") << 0;
        QTest::newRow(name + ": 1 lookup combo")
            << backend << DetailFieldKind::LookupCombo << QByteArray("TKestDBComboEdit") << 0;
        QTest::newRow(name + ": 2 memo") << backend << DetailFieldKind::Memo << QByteArray("TKestDBMemo") << 0;
        QTest::newRow(name + ": 3 check box")
            << backend << DetailFieldKind::CheckBox << QByteArray("TKestDBCheckBox") << 0;
        QTest::newRow(name + ": 4 combo edit")
            << backend << DetailFieldKind::ComboEdit << QByteArray("TKestComboEdit") << 3;
    }
}

void TestTableDetail::fieldKindsGiveTheirControls()
{
    QFETCH(Backend, backend);
    QFETCH(DetailFieldKind, kind);
    QFETCH(QByteArray, className);
    QFETCH(int, extraHeight);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    // BeforeFieldCreate may change the kind by reference. The QCOMPARE inside the lambda checks
    // that the panel's own choice for both fields is Edit before Title_ is switched to the row's
    // kind.
    panel.BeforeFieldCreate = [kind](Engine::Field &field, DetailFieldKind &chosen, int &) {
        QCOMPARE(chosen, DetailFieldKind::Edit);
        if (field.fieldName().compare(QStringLiteral("Title_"), Qt::CaseInsensitive) == 0)
            chosen = kind;
    };
    panel.setDisplayFields({"Title_", "Effort_"});
    panel.setDatasource(&fixture.source);

    QWidget *control = panel.ControlOfField("Title_");
    // The exact class name comes from the meta-object, so a subclass could not pass for the
    // expected class the way it could with qobject_cast.
    QCOMPARE(QByteArray(control->metaObject()->className()), className);
    QCOMPARE(panel.KindOfField("Title_"), kind);
    TKestDataControl *data = TKestDataControl::fromWidget(control);
    QCOMPARE(data->DataSource(), &fixture.source);
    QCOMPARE(data->DataField().toLower(), QStringLiteral("title_"));
    QCOMPARE(data->CursorImage(), w.marker);
    QCOMPARE(control->font(), panel.font());
    QCOMPARE(control->x(), panel.metrics().fieldLeft);
    const int lineHeight = panel.metrics().lineHeight;
    // A memo's height is only checked to be at least one line; every other kind must be exactly
    // lineHeight plus the row's extraHeight.
    if (kind == DetailFieldKind::Memo)
        QVERIFY(control->height() >= lineHeight);
    else
        QCOMPARE(control->height(), lineHeight + extraHeight);
    // The next field stands below it.
    QCOMPARE(panel.ControlOfField("Effort_")->y(), control->y() + control->height() + panel.LineSpacing());

    switch (kind) {
    case DetailFieldKind::Edit:
        QCOMPARE(qobject_cast<TKestDBEdit *>(control)->text(), QStringLiteral("First request"));
        // Edits built by the panel have no frame.
        QVERIFY(!qobject_cast<TKestDBEdit *>(control)->hasFrame());
        break;
    case DetailFieldKind::LookupCombo: {
        auto *combo = qobject_cast<TKestDBComboEdit *>(control);
        QCOMPARE(combo->currentText(), QStringLiteral("First request"));
        // The lookup combo lists up to 20 visible items and shows its button only while it has the
        // focus; the plain combo edit below always shows its button.
        QCOMPARE(combo->maxVisibleItems(), 20);
        QCOMPARE(combo->ShowButton(), TKestComboEdit::ButtonShown::WhileFocused);
        break;
    }
    case DetailFieldKind::Memo:
        QCOMPARE(qobject_cast<TKestDBMemo *>(control)->toPlainText(), QStringLiteral("First request"));
        break;
    case DetailFieldKind::CheckBox:
        QCOMPARE(qobject_cast<QCheckBox *>(control)->text(),
                 QStringLiteral(" ") + fixture.table.fieldByName("Title_")->displayLabel());
        QVERIFY(panel.LabelOfField("Title_")->isHidden());
        break;
    case DetailFieldKind::ComboEdit: {
        auto *combo = qobject_cast<TKestComboEdit *>(control);
        // The plain combo edit must not be the data-bound subclass.
        QVERIFY(!qobject_cast<TKestDBComboEdit *>(control));
        QCOMPARE(combo->currentText(), QStringLiteral("First request"));
        QCOMPARE(combo->ShowButton(), TKestComboEdit::ButtonShown::Always);
        break;
    }
    }
}

void TestTableDetail::eventsMayMoveFields()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    QStringList events;
    QList<int> positionsAfter;
    // Each callback appends to events, so the final list shows the order in which the panel calls
    // them.
    panel.BeforeCreate = [&](Engine::Dataset *dataset) {
        QCOMPARE(dataset, &fixture.table);
        events << QStringLiteral("before create");
    };
    // position is passed by reference: adding 20 before Effort_ is created moves that field and
    // its label 20 pixels down, leaving room for a heading.
    panel.BeforeFieldCreate = [&](Engine::Field &field, DetailFieldKind &, int &position) {
        events << QStringLiteral("before ") + field.fieldName();
        // Room for a heading above the effort.
        if (field.fieldName() == QStringLiteral("Effort_"))
            position += 20;
    };
    // AfterFieldCreate receives the position where the next field would start. After Title_ that
    // is Title_'s bottom plus the line spacing.
    panel.AfterFieldCreate = [&](Engine::Field &field, QWidget *control, int &position) {
        QCOMPARE(control, panel.ControlOfField(field.fieldName()));
        events << QStringLiteral("after ") + field.fieldName();
        positionsAfter << position;
    };
    panel.AfterCreate = [&](Engine::Dataset *) { events << QStringLiteral("after create"); };
    panel.BeforeDelete = [&](TTableDetail &which) {
        QCOMPARE(&which, &panel);
        events << QStringLiteral("before delete");
    };
    panel.setDisplayFields({"Title_", "Effort_"});
    panel.setDatasource(&fixture.source);

    // BeforeDelete is raised twice before the single build. The build runs BeforeCreate, then a
    // before/after pair for each field in display order, then AfterCreate.
    QCOMPARE(events,
             (QStringList{"before delete", "before delete", "before create", "before Title_", "after Title_",
                          "before Effort_", "after Effort_", "after create"}));
    QWidget *title = panel.ControlOfField("Title_");
    QWidget *effort = panel.ControlOfField("Effort_");
    QCOMPARE(positionsAfter.at(0), title->y() + title->height() + panel.LineSpacing());
    QCOMPARE(effort->y(), positionsAfter.at(0) + 20);
    QCOMPARE(panel.LabelOfField("Effort_")->y(), effort->y());
    // The last field has no spacing after it.
    QCOMPARE(positionsAfter.at(1), effort->y() + effort->height());
    // Position() is where AfterFieldCreate left the position after the last field.
    QCOMPARE(panel.Position(), positionsAfter.at(1));

    events.clear();
    // Clear raises only BeforeDelete, with no create events, and leaves no items.
    panel.Clear();
    QCOMPARE(events, QStringList{"before delete"});
    QCOMPARE(panel.ItemCount(), 0);
}

void TestTableDetail::addedButtonsAndCheckBoxes()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setDisplayFields({"Title_", "Notes_"});
    panel.setDatasource(&fixture.source);
    const TableDetailMetrics &m = panel.metrics();
    const QFontMetrics text(panel.font());

    int position = panel.Position();
    const int fieldsEnd = position;
    // The button goes one line spacing below the given position at the field column. It is as wide
    // as its text plus 40 and one line plus 8 high. position moves to the pixel just below the
    // button.
    QPushButton *button = panel.AddButton(QStringLiteral("Reset"), position);
    QCOMPARE(button->geometry(),
             QRect(m.fieldLeft, fieldsEnd + panel.LineSpacing(), text.horizontalAdvance(QStringLiteral("Reset")) + 40,
                   m.lineHeight + 8));
    QCOMPARE(position, button->geometry().bottom() + 1);
    // Called without a position, the check box is placed one line spacing below where the button
    // ended.
    QCheckBox *box = panel.AddCheckBox(QStringLiteral("Show inactive values"));
    QCOMPARE(box->pos(), QPoint(m.fieldLeft, position + panel.LineSpacing()));
    QCOMPARE(box->height(), m.lineHeight);
    QVERIFY(box->width() >= text.horizontalAdvance(box->text()) + 40);
    // Starts unticked and two-state, unlike the field check boxes, which show an empty value as
    // partly checked.
    QVERIFY(!box->isChecked());
    QVERIFY(!box->isTristate());
    // The two fields take items 0 to 3, and the button and box follow as items 4 and 5.
    QCOMPARE(panel.ItemCount(), 6);
    QCOMPARE(panel.Item(4), button);
    QCOMPARE(panel.Item(5), box);
    QCOMPARE(panel.Position(), box->geometry().bottom() + 1);
    QCOMPARE(panel.content()->height(), panel.Position() + panel.BottomMargin());

    // Re-laid out, they stay below the fields in their order.
    panel.setLeftMargin(40);
    w.panel->resize(500, 420);
    QCOMPARE(button->x(), panel.metrics().fieldLeft);
    QCOMPARE(button->y(), panel.ControlOfField("Notes_")->geometry().bottom() + 1 + panel.LineSpacing());
    QCOMPARE(box->y(), button->geometry().bottom() + 1 + panel.LineSpacing());
}

void TestTableDetail::fieldsThatMayNotChangeHaveTheButtonFace()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    // Only the Id_ field is made read-only, on the field itself.
    fixture.table.fieldByName("Id_")->setReadOnly(true);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setFieldColor(QColor(255, 255, 204));
    panel.setFieldTextColor(Qt::darkBlue);
    panel.setDisplayFields({"Id_", "Title_", "Notes_"});
    panel.setDatasource(&fixture.source);

    // A field that may not be changed gets the panel's button colour as its base instead of the
    // chosen field colour. The other fields get both chosen colours.
    const QColor face = panel.palette().color(QPalette::Button);
    QCOMPARE(panel.ControlOfField("Id_")->palette().color(QPalette::Base), face);
    QCOMPARE(panel.ControlOfField("Title_")->palette().color(QPalette::Base), QColor(255, 255, 204));
    QCOMPARE(panel.ControlOfField("Notes_")->palette().color(QPalette::Base), QColor(255, 255, 204));
    QCOMPARE(panel.ControlOfField("Title_")->palette().color(QPalette::Text), QColor(Qt::darkBlue));
}

void TestTableDetail::dateDoubleClickOpensTheCalendar()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    QList<QWidget *> opened;
    // Gives CalendarOpener a function that records each box a calendar is opened for.
    CalendarOpener::install([&opened](QWidget *box) { opened << box; });
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setDatasource(&fixture.source);
    QVERIFY(showActive(w.window));

    // Date and date-time edits open the calendar; others do not.
    for (const char *name : {"Due_", "Target_", "Title_", "Effort_"})
        QTest::mouseDClick(panel.ControlOfField(name), Qt::LeftButton);
    QCOMPARE(opened, (QList<QWidget *>{panel.ControlOfField("Due_"), panel.ControlOfField("Target_")}));

    // The owner's handler takes the place of the calendar.
    opened.clear();
    QStringList handled;
    // Once OnDateDblClick is set, a double-click on Due_ calls it with the field and that field's
    // edit, and the installed opener is not called.
    panel.OnDateDblClick = [&](Engine::Field &field, TKestDBEdit &edit) {
        QCOMPARE(&edit, panel.ControlOfField(field.fieldName()));
        handled << field.fieldName();
    };
    QTest::mouseDClick(panel.ControlOfField("Due_"), Qt::LeftButton);
    QCOMPARE(handled, QStringList{"Due_"});
    QVERIFY(opened.isEmpty());

    // A date box given its calendar button opens the calendar with it too.
    auto *due = qobject_cast<TKestDBEdit *>(panel.ControlOfField("Due_"));
    // attachTo adds a child button to the edit, visible once the edit has the focus. Clicking it
    // goes to the installed opener even though OnDateDblClick is set.
    TKestControlButton *button = CalendarOpener::attachTo(due);
    due->setFocus(Qt::TabFocusReason);
    QVERIFY(button->isVisible());
    QCOMPARE(button->parentWidget(), due);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened, QList<QWidget *>{due});

    // With an empty function installed, open reports false.
    CalendarOpener::install({});
    QVERIFY(!CalendarOpener::open(due));
}

void TestTableDetail::typedTextSurvivesARebuild()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    panel.setDatasource(&fixture.source);
    QVERIFY(showActive(w.window));

    auto *title = qobject_cast<TKestDBEdit *>(panel.ControlOfField("Title_"));
    title->setFocus(Qt::TabFocusReason);
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Typed before the rebuild"));
    QVERIFY(w.marker->isVisible());
    // Rebuilding while Title_ holds typed, unposted text. The text must already be in the record,
    // which stays in Edit state. The new Title_ control shows the text, and the marker is hidden.
    panel.setDisplayFields({"Notes_", "Title_"});

    QCOMPARE(fixture.table.state(), Engine::DatasetState::Edit);
    QCOMPARE(fixture.table.fieldByName("Title_")->asString(), QStringLiteral("Typed before the rebuild"));
    QCOMPARE(qobject_cast<TKestDBEdit *>(panel.ControlOfField("Title_"))->text(),
             QStringLiteral("Typed before the rebuild"));
    QVERIFY(w.marker->isHidden());
    fixture.table.post();
    QCOMPARE(fixture.stored("Title_").toString(), QStringLiteral("Typed before the rebuild"));

    // Text the field refuses is reported, not dropped in silence.
    MessageBoxRecorder boxes;
    // An empty list shows every field again.
    panel.setDisplayFields({});
    auto *effort = qobject_cast<TKestDBEdit *>(panel.ControlOfField("Effort_"));
    effort->setFocus(Qt::TabFocusReason);
    effort->selectAll();
    // Text the Effort_ field refuses, left in the edit when Build runs. Build must report it in
    // exactly one message naming the field, and the rebuilt Effort_ control must not take the
    // focus.
    QTest::keyClicks(effort, QStringLiteral("lots"));
    panel.Build();
    QCOMPARE(boxes.requests().size(), 1);
    QVERIFY2(boxes.requests().first().text.contains(QStringLiteral("Effort_"), Qt::CaseInsensitive),
             qPrintable(boxes.requests().first().text));
    QVERIFY(!panel.ControlOfField("Effort_")->hasFocus());
}

void TestTableDetail::lookupEditorSettings()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    EntryFixture fixture(*db);
    PanelWindow w;
    TTableDetail &panel = *w.panel;
    // These are the fixed margins, spacing, maximum field width and label font that
    // UseLookupEditorSettings sets, checked before any data source is set.
    panel.UseLookupEditorSettings();
    QCOMPARE(panel.LeftMargin(), 6);
    QCOMPARE(panel.RightMargin(), 4);
    QCOMPARE(panel.TopMargin(), 16);
    QCOMPARE(panel.BottomMargin(), 6);
    QCOMPARE(panel.LabelOffset(), 12);
    QCOMPARE(panel.LineSpacing(), 8);
    QCOMPARE(panel.MaxFieldWidth(), 386);
    QCOMPARE(panel.LabelFont().pixelSize(), 13);
    QCOMPARE(panel.LabelFont().family(), QStringLiteral("Arial"));
    panel.setDatasource(&fixture.source);

    TKestLabel *label = panel.LabelOfField("Title_");
    QCOMPARE(label->font().pixelSize(), 13);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The first field stands at the top margin, 16. The field column starts after the left margin
    // 6, the label width and the label offset 12.
    QCOMPARE(panel.ControlOfField("Id_")->pos(), QPoint(panel.metrics().fieldLeft, 16));
    QCOMPARE(panel.metrics().fieldLeft, 6 + panel.metrics().labelWidth + 12);
}

// The panel as the lookup editor shows a person, for a person to look at:
// set KEST_PICTURES to a folder.
void TestTableDetail::picture()
{
    const QString folder = qEnvironmentVariable("KEST_PICTURES");
    if (folder.isEmpty())
        QSKIP("KEST_PICTURES names no folder");
    KEST_TEST_DATABASE(db, Backend::SQLite);
    // A session with one alias to the test database, in which the catalog tables are created and
    // filled with demo data.
    Engine::Session session;
    session.setUserName(QStringLiteral("TESTER"));
    session.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Database *database = session.database(QStringLiteral("Kest"));
    const TCatalog catalog;
    for (const Engine::TableDef &def : allCatalogTableDefs(catalog))
        database->createTable(def);
    DemoData::TDemoOptions demo;
    // workRequests is set to 0, so no work requests are generated.
    demo.workRequests = 0;
    DemoData::generate(*database, catalog, demo);

    const TFieldNames &f = catalog.fields();
    Engine::Table people(database, catalog.tableName(CatalogTable::People));
    people.open();
    people.first();
    // The second person in the table is the one shown.
    people.next();
    // Labels are derived from the field names, with two set by hand: a short one for the inactive
    // flag and a long one for the default project, which the 150-pixel column cuts.
    for (const auto &field : people.fields())
        field->setDisplayLabel(TFilterTable::labelFromFieldName(field->fieldName()));
    people.fieldByName(f.inactive)->setDisplayLabel(QStringLiteral("Inactive"));
    people.fieldByName(f.defaultProject)->setDisplayLabel(QStringLiteral("Default project for new requests"));
    Engine::DataSource source(&people);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Record panel"));
    window.resize(560, 520);
    auto *panel = new TTableDetail(&window);
    panel->setGeometry(0, 0, 560, 520);
    panel->UseLookupEditorSettings();
    // A label column too narrow for the longest label, which ends in "...".
    panel->setOptions(TTableDetail::Option::SizeFields);
    panel->setMaxLabelWidth(150);
    auto *marker = new FocusMarker(&window);
    panel->setCursorImage(marker);
    // Only the perm field is turned into a lookup combo; every other field keeps the panel's own
    // choice.
    panel->BeforeFieldCreate = [&f](Engine::Field &field, DetailFieldKind &kind, int &) {
        if (field.fieldName() == f.perm)
            kind = DetailFieldKind::LookupCombo;
    };
    panel->setDisplayFields({f.person, f.firstName, f.middleInitial, f.lastName, f.fullName, f.netLogin, f.email, f.perm,
                             f.jobTitle, f.businessPhone, f.mobile, f.office, f.defaultProject, f.settings, f.inactive});
    panel->setDatasource(&source);
    panel->AddButton(QStringLiteral("Reset Password"));
    QVERIFY(showActive(window));
    // First name gets the focus so that the marker appears in the picture, and processEvents lets
    // it paint before the grab.
    panel->ControlOfField(f.firstName)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(panel->grab().save(folder + QStringLiteral("/panel.png")));
    // A second picture with labels sized as well, at 420 by 360. The window and panel are resized
    // separately because the panel has a fixed geometry rather than a layout.
    panel->setOptions(TTableDetail::Option::SizeLabels | TTableDetail::Option::SizeFields);
    window.resize(420, 360);
    panel->resize(420, 360);
    QCoreApplication::processEvents();
    QVERIFY(panel->grab().save(folder + QStringLiteral("/panel-narrow.png")));
}

QTEST_MAIN(TestTableDetail)
#include "test_table_detail.moc"
