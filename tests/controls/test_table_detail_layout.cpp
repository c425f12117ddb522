// The record panel's arithmetic without widgets, over fonts whose widths are
// known: the label column fits the widest label but not a yes/no field's,
// the field column reaches the right margin unless fixed, each field type
// gets its control and size, and long labels are cut with "...".

#include "controls/table_detail_layout.h"

#include <QtTest>

using Engine::FieldType;

// Tests the record panel's layout arithmetic through Qt Test data-driven slots. Each _data slot
// builds rows of inputs and expected values, and the slot of the same name fetches them, sets up a
// TableDetailSpacing and a layout over the fake width functions below, and calls metrics for the
// 400-wide panel before the method under test. Every test takes metrics first, because kindFor,
// controlSize, labelText, labelRect, buttonSize and checkBoxSize are all given its result. The two
// declarations let DetailFieldKind and TableDetailOptions be test-table columns.
Q_DECLARE_METATYPE(DetailFieldKind)
Q_DECLARE_METATYPE(TableDetailOptions)

namespace {

// Every character of the panel font is 7 pixels wide and "W" 10; the label
// font's are 6 and 9. A line of the panel font is 14 high.
int panelWidth(const QString &text)
{
    // Each "W" adds 3 to the 7 of any character, so "WWW" is 30 wide; the int casts narrow
    // QString's counts.
    return int(text.size()) * 7 + int(text.count(QLatin1Char('W'))) * 3;
}

int labelWidth(const QString &text)
{
    // Here "WWW" is 27 wide, and the trailing "*" makes the "a W is wider" label column 27 + 6 =
    // 33.
    return int(text.size()) * 6 + int(text.count(QLatin1Char('W'))) * 3;
}

TableDetailFonts knownFonts()
{
    // From these three, metrics derives a line of 16, a panel character of 10 and a label
    // character of 9, as fontMetrics checks.
    return {panelWidth, 14, labelWidth};
}

TableDetailField field(const QString &label, FieldType type, int size = 0, int displayWidth = 10)
{
    // A size of 0 and a display width of 10 serve the rows whose type needs no set size.
    return {label, type, size, displayWidth};
}

// A panel 400 wide inside, with a 15-pixel scroll bar.
constexpr int Panel = 400;
// The field column is what remains of the panel after the scroll bar, the field column's left edge
// and a right margin of 10.
constexpr int ScrollBar = 15;

} // namespace

class TestTableDetailLayout : public QObject
{
    Q_OBJECT

private slots:
    void fontMetrics();
    void columns_data();
    void columns();
    void kindOfEachType_data();
    void kindOfEachType();
    void controlSizes_data();
    void controlSizes();
    void labelsAreCutToTheirColumn_data();
    void labelsAreCutToTheirColumn();
    void addedButtonsAndCheckBoxes();
};

void TestTableDetailLayout::fontMetrics()
{
    const TableDetailLayout layout(TableDetailSpacing(), knownFonts());
    // With no fields, every value checked here comes from the fonts alone.
    const TableDetailMetrics m = layout.metrics(Panel, ScrollBar, {});
    // A font line of 14 gives a panel line of 16.
    QCOMPARE(m.lineHeight, 16);
    // The widest panel character, "W", sets the width, not the usual 7.
    QCOMPARE(m.charWidth, 10);
    // Five lines of 16.
    QCOMPARE(m.memoHeight, 80);
    QCOMPARE(m.labelCharWidth, 9);
}

void TestTableDetailLayout::columns_data()
{
    QTest::addColumn<QList<TableDetailField>>("fields");
    QTest::addColumn<int>("maxLabelWidth");
    QTest::addColumn<int>("maxFieldWidth");
    QTest::addColumn<TableDetailOptions>("options");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("fieldLeft");
    QTest::addColumn<int>("fieldWidth");

    const TableDetailOptions sized = TableDetailOption::SizeLabels | TableDetailOption::SizeFields;
    const QList<TableDetailField> request = {
        field("Title", FieldType::String, 40, 40), field("Description", FieldType::Memo),
        field("Flagged by the owner", FieldType::SmallInt), field("Done", FieldType::Boolean)};
    // "Description*": 12 characters of 6; 4 + 72 + 8; 400 - 15 - 84 - 10.
    QTest::newRow("sized by the labels and the panel") << request << 0 << 0 << sized << 72 << 84 << 291;
    // With both options on, the set 30 and 386 give way to the computed 72 and 291.
    QTest::newRow("sizing ignores set widths") << request << 30 << 386 << sized << 72 << 84 << 291;
    // Without options, fieldLeft is 4 + 30 + 8 = 42, and 386 stands even though 400 - 15 - 42 - 10
    // leaves only 333.
    QTest::newRow("set widths stand without sizing") << request << 30 << 386 << TableDetailOptions() << 30 << 42 << 386;
    // A zero width counts as unset, so it is computed as if sizing were on.
    QTest::newRow("zero widths are computed without sizing")
        << request << 0 << 0 << TableDetailOptions() << 72 << 84 << 291;
    // The label column keeps 50, so fieldLeft is 62 and the field column is 400 - 15 - 62 - 10 =
    // 313.
    QTest::newRow("labels fixed, fields sized")
        << request << 50 << 386 << TableDetailOptions(TableDetailOption::SizeFields) << 50 << 62 << 313;
    // A SmallInt's label takes no room: the label column is 0, fieldLeft is 4 + 8 and the field
    // column 400 - 15 - 12 - 10.
    QTest::newRow("only yes/no fields: no label column")
        << QList<TableDetailField>{field("Active", FieldType::SmallInt)} << 0 << 0 << sized << 0 << 12 << 363;
    // The label column is 33 for "WWW*", fieldLeft 45, and the field column 400 - 15 - 45 - 10 =
    // 330.
    QTest::newRow("a W is wider") << QList<TableDetailField>{field("WWW", FieldType::Integer)} << 0 << 0 << sized << 33
                                  << 45 << 330;
    // 81 characters of 6 make 486 and fieldLeft 498; 400 - 15 - 498 - 10 would be -123, so the
    // field column is held at one panel character, 10.
    QTest::newRow("a panel narrower than its labels keeps a character")
        << QList<TableDetailField>{field(QString(80, QLatin1Char('x')), FieldType::String, 10, 10)} << 0 << 0 << sized
        << 486 << 498 << 10;
}

void TestTableDetailLayout::columns()
{
    QFETCH(QList<TableDetailField>, fields);
    QFETCH(int, maxLabelWidth);
    QFETCH(int, maxFieldWidth);
    QFETCH(TableDetailOptions, options);
    // Only the three fetched values differ from the default spacing.
    TableDetailSpacing spacing;
    spacing.maxLabelWidth = maxLabelWidth;
    spacing.maxFieldWidth = maxFieldWidth;
    spacing.options = options;
    const TableDetailMetrics m = TableDetailLayout(spacing, knownFonts()).metrics(Panel, ScrollBar, fields);
    QTEST(m.labelWidth, "labelWidth");
    QTEST(m.fieldLeft, "fieldLeft");
    QTEST(m.maxFieldWidth, "fieldWidth");
}

void TestTableDetailLayout::kindOfEachType_data()
{
    QTest::addColumn<TableDetailField>("shape");
    QTest::addColumn<bool>("memoForEdit");
    QTest::addColumn<DetailFieldKind>("kind");

    // The field column is 291 wide: a string of 59 characters (590) is two
    // rows of it, one of 58 (580) is not.
    QTest::newRow("string") << field("s", FieldType::String, 80, 80) << false << DetailFieldKind::Edit;
    // 590 is more than two rows of 291 (582), so with the option this string becomes a memo.
    QTest::newRow("wide string as memo") << field("s", FieldType::String, 59, 59) << true << DetailFieldKind::Memo;
    // 580 stays under 582, so this string stays an edit.
    QTest::newRow("string short of two rows") << field("s", FieldType::String, 58, 58) << true << DetailFieldKind::Edit;
    QTest::newRow("memo") << field("m", FieldType::Memo) << false << DetailFieldKind::Memo;
    // A SmallInt is taken as yes/no, like a Boolean.
    QTest::newRow("small integer") << field("y", FieldType::SmallInt) << false << DetailFieldKind::CheckBox;
    QTest::newRow("boolean") << field("b", FieldType::Boolean) << false << DetailFieldKind::CheckBox;
    // Each type below stays an edit even with the memo option on.
    for (const FieldType type :
         {FieldType::Integer, FieldType::Word, FieldType::Float, FieldType::Currency, FieldType::BCD, FieldType::Date,
          FieldType::Time, FieldType::DateTime, FieldType::AutoInc, FieldType::Blob}) {
        // Each row is named by the engine's name for its type.
        QTest::addRow("%s", qPrintable(Engine::fieldTypeName(type))) << field("x", type) << true << DetailFieldKind::Edit;
    }
}

void TestTableDetailLayout::kindOfEachType()
{
    QFETCH(TableDetailField, shape);
    QFETCH(bool, memoForEdit);
    TableDetailSpacing spacing;
    if (memoForEdit)
        spacing.options |= TableDetailOption::UseMemoforEdit;
    const TableDetailLayout layout(spacing, knownFonts());
    // A lone memo field labelled "Description" gives the same 291-wide column as in columns.
    const TableDetailMetrics m = layout.metrics(Panel, ScrollBar, {field("Description", FieldType::Memo)});
    QCOMPARE(m.maxFieldWidth, 291);
    QTEST(layout.kindFor(shape, m), "kind");
}

void TestTableDetailLayout::controlSizes_data()
{
    QTest::addColumn<TableDetailField>("shape");
    QTest::addColumn<DetailFieldKind>("kind");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QSize>("size");

    // The field column is 291 wide, a line 16 high.
    QTest::newRow("edit of its display width")
        << field("s", FieldType::String, 20, 20) << DetailFieldKind::Edit << false << QSize(200, 16);
    // 40 × 10 = 400 is cut to the 291 column.
    QTest::newRow("edit at most the field column")
        << field("s", FieldType::String, 40, 40) << DetailFieldKind::Edit << false << QSize(291, 16);
    // With FixedSizedFields an edit fills the column, whatever its display width.
    QTest::newRow("fixed-size edit") << field("s", FieldType::String, 20, 20) << DetailFieldKind::Edit << true
                                     << QSize(291, 16);
    // One character gets 20, two character widths.
    QTest::newRow("one character") << field("s", FieldType::String, 1, 1) << DetailFieldKind::Edit << false
                                   << QSize(20, 16);
    // BCD gets 100, not its display width of 24 characters.
    QTest::newRow("BCD") << field("n", FieldType::BCD, 0, 24) << DetailFieldKind::Edit << false << QSize(100, 16);
    // 18 characters of 10.
    QTest::newRow("date-time") << field("d", FieldType::DateTime, 0, 18) << DetailFieldKind::Edit << false
                               << QSize(180, 16);
    // A lookup combo is sized as an edit: 10 × 10 and a line high.
    QTest::newRow("lookup combo as an edit")
        << field("s", FieldType::String, 10, 10) << DetailFieldKind::LookupCombo << false << QSize(100, 16);
    // 16 + 3.
    QTest::newRow("combo edit three pixels higher")
        << field("s", FieldType::String, 10, 10) << DetailFieldKind::ComboEdit << false << QSize(100, 19);
    // Memo height 80 across the whole column.
    QTest::newRow("memo field: five lines")
        << field("m", FieldType::Memo) << DetailFieldKind::Memo << false << QSize(291, 80);
    // A Blob shown as a memo gets the same five lines as a Memo field.
    QTest::newRow("large object: five lines")
        << field("m", FieldType::Blob) << DetailFieldKind::Memo << false << QSize(291, 80);
    // 120 characters of 10 over 291: four lines.
    QTest::newRow("string as memo: the lines its text needs")
        << field("s", FieldType::String, 120, 120) << DetailFieldKind::Memo << false << QSize(291, 64);
    // 50 pixels of text still take a whole line of 16.
    QTest::newRow("narrow string as memo: one line")
        << field("s", FieldType::String, 5, 5) << DetailFieldKind::Memo << false << QSize(291, 16);
    // " Active": 7 characters of the label font's "W".
    QTest::newRow("check box by its caption's length")
        << field("Active", FieldType::SmallInt) << DetailFieldKind::CheckBox << false << QSize(63, 16);
}

void TestTableDetailLayout::controlSizes()
{
    QFETCH(TableDetailField, shape);
    QFETCH(DetailFieldKind, kind);
    QFETCH(bool, fixed);
    TableDetailSpacing spacing;
    if (fixed)
        spacing.options |= TableDetailOption::FixedSizedFields;
    const TableDetailLayout layout(spacing, knownFonts());
    const TableDetailMetrics m = layout.metrics(Panel, ScrollBar, {field("Description", FieldType::Memo)});
    // The kind comes from the row, not from kindFor, so a row can pair any shape with the control
    // it sizes.
    QTEST(layout.controlSize(kind, shape, m), "size");
}

void TestTableDetailLayout::labelsAreCutToTheirColumn_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<DetailFieldKind>("kind");
    QTest::addColumn<QString>("shown");

    // A column of 60: ten characters of 6.
    QTest::newRow("fits") << "Priority" << DetailFieldKind::Edit << "Priority";
    // 10 × 6 = 60 equals the column, so nothing is cut.
    QTest::newRow("just fits") << "Ten chars!" << DetailFieldKind::Edit << "Ten chars!";
    // Cut to ten characters of 6, 60 wide; a memo's label follows the same rule.
    QTest::newRow("too long") << "Description of the work" << DetailFieldKind::Memo << "Descrip...";
    // Five W and the dots would make 45 + 18 = 63, over 60; four make 36 + 18 = 54.
    QTest::newRow("wide letters") << "WWWWWWW" << DetailFieldKind::Edit << "WWWW...";
    QTest::newRow("lookup combo's label") << "WWWWWWWWWWWWW" << DetailFieldKind::LookupCombo << "WWWW...";
    // A check box shows its caption itself, so labelText leaves it whole.
    QTest::newRow("check box keeps its text")
        << "Notify the owner at once" << DetailFieldKind::CheckBox << "Notify the owner at once";
}

void TestTableDetailLayout::labelsAreCutToTheirColumn()
{
    QFETCH(QString, label);
    QFETCH(DetailFieldKind, kind);
    TableDetailSpacing spacing;
    spacing.maxLabelWidth = 60;
    // Only SizeFields is set, so the label column stays at 60 whatever the label's length.
    spacing.options = TableDetailOption::SizeFields;
    const TableDetailLayout layout(spacing, knownFonts());
    const TableDetailMetrics m = layout.metrics(Panel, ScrollBar, {field(label, FieldType::String, 10, 10)});
    QCOMPARE(m.labelWidth, 60);
    const QString shown = layout.labelText(label, kind, m);
    QTEST(shown, "shown");
    if (kind != DetailFieldKind::CheckBox)
        QVERIFY(labelWidth(shown) <= 60);
    // The label box starts at the left margin of 4 and the given top, as wide as its column and a
    // line high.
    QCOMPARE(layout.labelRect(m, 30), QRect(4, 30, 60, 16));

    // A column too narrow even for the dots.
    QCOMPARE(TableDetailLayout::shortened(label, 10, labelWidth), QStringLiteral("..."));
}

void TestTableDetailLayout::addedButtonsAndCheckBoxes()
{
    const TableDetailLayout layout(TableDetailSpacing(), knownFonts());
    // Default spacing and no fields, so the sizes depend only on the fonts.
    const TableDetailMetrics m = layout.metrics(Panel, ScrollBar, {});
    // "Reset": 35 wide, and 40; a line and 8.
    QCOMPARE(layout.buttonSize(QStringLiteral("Reset"), m), QSize(75, 24));
    // A check box is one line high.
    QCOMPARE(layout.checkBoxSize(QStringLiteral("Show all"), m), QSize(96, 16));
    // The leading space is part of the caption; in controlSizes, " Active" is seven characters of
    // the label font's 9, so 63 wide.
    QCOMPARE(TableDetailLayout::checkBoxCaption(QStringLiteral("Active")), QStringLiteral(" Active"));
}

// Only arithmetic is tested, so no GUI application is created.
QTEST_GUILESS_MAIN(TestTableDetailLayout)
#include "test_table_detail_layout.moc"
