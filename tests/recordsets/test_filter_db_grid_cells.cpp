// The grid's rules that need no table: float texts, column widths, what a
// header click does to the sort fields, and how a row's marks draw.

#include "recordsets/grid_cells.h"
#include "recordsets/grid_row_look.h"

#include <QtTest>

using Engine::FieldType;

// Checks the grid's table-free rules against fixed inputs, one data-driven test per rule: float
// text formatting, column widths from a fixed-width font, the sort-field list after a header
// click, and how a row's marks turn into colours, strike-out and first-column images. Each `_data`
// slot fills a table of named rows and its partner slot fetches one row and compares a single call
// against the expected value. `fixedMetrics` replaces real font measuring, so every expected width
// is plain arithmetic. Only `squeezedFirstColumnTakesAThird` is a one-off test, since it needs two
// columns at once.
Q_DECLARE_METATYPE(GridCells::ColumnShape)
Q_DECLARE_METATYPE(GridCells::WidthRules)
Q_DECLARE_METATYPE(TGridRowLook)

class TestFilterDBGridCells : public QObject
{
    Q_OBJECT

private slots:
    void floatTexts_data();
    void floatTexts();
    void columnWidths_data();
    void columnWidths();
    void squeezedFirstColumnTakesAThird();
    void headerClicks_data();
    void headerClicks();
    void rowLooks_data();
    void rowLooks();
};

void TestFilterDBGridCells::floatTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default form") << 2.5 << 3 << 1 << "2.5";
    // An exact zero, even with a width of 3 digits, gives an empty cell text rather than "0.0" or
    // padding.
    QTest::newRow("zero is empty") << 0.0 << 3 << 1 << "";
    QTest::newRow("negative zero is empty") << -0.0 << 3 << 1 << "";
    // The digit count is only a minimum width: a value that needs more characters is never cut,
    // only rounded to the precision.
    QTest::newRow("rounded, wider than the digits") << 12345.678 << 3 << 1 << "12345.7";
    QTest::newRow("negative rounds away") << -1.26 << 3 << 1 << "-1.3";
    // Width 6 with precision 2 turns "1.00" into six characters by padding on the left with two
    // spaces.
    QTest::newRow("padded to the width") << 1.0 << 6 << 2 << "  1.00";
    QTest::newRow("no decimals") << 7.6 << 1 << 0 << "8";
    // Unlike exact zero, -0.04 rounds to zero but keeps both its minus sign and its text, so only
    // a true zero is blanked.
    QTest::newRow("tiny value keeps its sign") << -0.04 << 3 << 1 << "-0.0";
}

void TestFilterDBGridCells::floatTexts()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(int, precision);
    QFETCH(QString, expected);
    QCOMPARE(GridCells::floatText(value, digits, precision), expected);
}

namespace {

// Every character 7 pixels wide, 8 in bold.
GridCells::Metrics fixedMetrics()
{
    // Plain text is 7 pixels per character and bold is 8, so "abc" measures 21 and a bold "Title"
    // measures 40.
    GridCells::Metrics metrics;
    metrics.textWidth = [](const QString &text) { return int(text.size()) * 7; };
    metrics.boldWidth = [](const QString &text) { return int(text.size()) * 8; };
    return metrics;
}

} // namespace

void TestFilterDBGridCells::columnWidths_data()
{
    QTest::addColumn<GridCells::ColumnShape>("column");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<GridCells::WidthRules>("rules");
    QTest::addColumn<int>("expected");
    // The default rules give the plain case; the other two each switch on one rule, either
    // squeezing to the cells or reserving 16 pixels for the filter image in the header.
    const GridCells::WidthRules plain;
    GridCells::WidthRules squeeze;
    squeeze.squeezeColumns = true;
    GridCells::WidthRules filterImage;
    filterImage.filterImageWidth = 16;
    // "H" is 7 wide: a column of n characters needs 7n + 5.
    QTest::newRow("text: its display width") << GridCells::ColumnShape{"Title", FieldType::String, 10} << QStringList{"abc"}
                                            << plain << 75;
    // Widths come from shared files: one out of all proportion is capped, not overflowed.
    QTest::newRow("text: a huge display width is capped")
        << GridCells::ColumnShape{"Title", FieldType::String, 2000000000} << QStringList{"abc"} << plain
        << 7 * GridCells::MaxDisplayWidth + 5;
    // One letter would need 7 + 5 = 12, but the bold header "T" needs 8 + 6 = 14, and the larger
    // of the two wins.
    QTest::newRow("text: a negative display width is one letter")
        << GridCells::ColumnShape{"T", FieldType::String, -2000000000} << QStringList{} << plain << 14;
    // The 20-character cell measures 140, and with 6 added it gives 146, which beats the display
    // width's 75.
    QTest::newRow("text: a wider cell") << GridCells::ColumnShape{"Title", FieldType::String, 10}
                                       << QStringList{"abc", QString(20, u'x')} << plain << 146;
    // The display width gives 7 * 5 + 5 = 40, but the bold "Done" needs 4 * 8 + 6 = 38, so a
    // boolean column takes its bold header width.
    QTest::newRow("boolean: the bold header") << GridCells::ColumnShape{"Done", FieldType::Boolean, 5} << QStringList{"T"}
                                             << plain << 38;
    // Dates take a fixed eight letters whatever the display width, so 8 * 7 + 5 = 61; the bold
    // header "Day" needs only 30.
    QTest::newRow("date: eight letters") << GridCells::ColumnShape{"Day", FieldType::Date, 10} << QStringList{"1/2/24"}
                                        << plain << 61;
    // Date-time columns take fifteen letters: 15 * 7 + 5 = 110.
    QTest::newRow("date-time: fifteen letters") << GridCells::ColumnShape{"At", FieldType::DateTime, 18}
                                               << QStringList{"1/2/24 10:00"} << plain << 110;
    // The 13-character header in bold is 104, plus 6, plus the 16-pixel image, giving 126, which
    // is far wider than the integer column's two characters.
    QTest::newRow("header with the filter image") << GridCells::ColumnShape{"A long header", FieldType::Integer, 2}
                                                 << QStringList{"1"} << filterImage << 13 * 8 + 6 + 16;
    // When squeezed, only the widest cell counts, and with no padding: "abcd" gives 4 * 7 = 28,
    // even though the header alone would need 46.
    QTest::newRow("squeezed: the widest cell") << GridCells::ColumnShape{"Title", FieldType::String, 40}
                                              << QStringList{"ab", "abcd"} << squeeze << 28;
    // With no cells to measure, a squeezed column falls back to its bold header, 5 * 8 + 6 = 46.
    QTest::newRow("squeezed and empty: the header") << GridCells::ColumnShape{"Title", FieldType::String, 40}
                                                   << QStringList{} << squeeze << 46;
}

void TestFilterDBGridCells::columnWidths()
{
    QFETCH(GridCells::ColumnShape, column);
    QFETCH(QStringList, cells);
    QFETCH(GridCells::WidthRules, rules);
    QFETCH(int, expected);
    // Each case passes one column with one list of cells, so the result must be a list of exactly
    // one width.
    QCOMPARE(GridCells::columnWidths({column}, {cells}, fixedMetrics(), rules), QList<int>{expected});
}

void TestFilterDBGridCells::squeezedFirstColumnTakesAThird()
{
    GridCells::WidthRules rules;
    rules.squeezeFirstColumn = true;
    // The first column is an integer with display width 10, and the second is text, which
    // squeezing the first column does not touch.
    const QList<GridCells::ColumnShape> columns{{"Id", FieldType::Integer, 10}, {"Title", FieldType::String, 10}};
    // The first column would be 75; its cells need 7 + 6 = 13; it grows by a third of the 62 spare.
    QCOMPARE(GridCells::columnWidths(columns, {{"1"}, {"abc"}}, fixedMetrics(), rules), (QList<int>{13 + 62 / 3, 75}));
}

void TestFilterDBGridCells::headerClicks_data()
{
    QTest::addColumn<QStringList>("sorts");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QStringList>("expected");
    // A plain click on a column that is not being sorted drops every other sort field.
    QTest::newRow("unsorted column: sorted alone") << QStringList{"A", "B"} << "C" << false << QStringList{"C"};
    // A plain click on a column that is already a sort field clears all sorting, not just that
    // field.
    QTest::newRow("sort field: no sorting") << QStringList{"A", "B"} << "B" << false << QStringList{};
    // Field names are compared without regard to case.
    QTest::newRow("sort field in other case") << QStringList{"Title_"} << "TITLE_" << false << QStringList{};
    QTest::newRow("shift adds") << QStringList{"A"} << "B" << true << QStringList{"A", "B"};
    // With shift, a click toggles the field: a sort field is removed and the others keep their
    // order.
    QTest::newRow("shift removes") << QStringList{"A", "B", "C"} << "B" << true << QStringList{"A", "C"};
    QTest::newRow("shift removes the last") << QStringList{"A"} << "A" << true << QStringList{};
    // Shift on a table with no sort fields starts the list with the clicked field.
    QTest::newRow("shift on an unsorted table") << QStringList{} << "A" << true << QStringList{"A"};
}

void TestFilterDBGridCells::headerClicks()
{
    QFETCH(QStringList, sorts);
    QFETCH(QString, field);
    QFETCH(bool, shift);
    QFETCH(QStringList, expected);
    QCOMPARE(GridCells::sortsAfterHeaderClick(sorts, field, shift), expected);
}

void TestFilterDBGridCells::rowLooks_data()
{
    QTest::addColumn<TGridRowMarks>("marks");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("useMarker");
    QTest::addColumn<TGridRowLook>("expected");
    // The attention colours are a pale yellow background with maroon text, used for overdue,
    // discussed and flagged rows.
    const QColor attention(0xFF, 0xFF, 0xAA);
    const QColor maroon(0x80, 0x00, 0x00);
    const auto look = [](QColor background, QColor text, bool strike, QList<TGridImageRef> images) {
        TGridRowLook l;
        l.background = background;
        l.text = text;
        l.strikeOut = strike;
        l.firstColumnImages = images;
        return l;
    };
    // The second member picks an image within its kind; only the check images use an index other
    // than 0 here.
    const TGridImageRef clock{TGridImage::Clock, 0}, discuss{TGridImage::Discuss, 0}, flag{TGridImage::Flag, 0};

    // The first three marks mean discussed, overdue and flagged, as the rows below show, and the
    // fourth is the inactive level.
    QTest::newRow("plain") << TGridRowMarks{} << false << false << look({}, {}, false, {});
    QTest::newRow("overdue") << TGridRowMarks{false, true, false, 0} << false << false
                             << look(attention, maroon, false, {clock});
    QTest::newRow("discussed and flagged") << TGridRowMarks{true, false, true, 0} << false << false
                                           << look(attention, maroon, false, {discuss, flag});
    // The images come in a fixed order, clock, then discuss, then flag, whatever order the marks
    // are set in.
    QTest::newRow("all three, clock first") << TGridRowMarks{true, true, true, 0} << false << false
                                            << look(attention, maroon, false, {clock, discuss, flag});
    // Inactive level 1 gives maroon struck-out text with the first check image and no background
    // colour.
    QTest::newRow("inactive 1: struck out") << TGridRowMarks{false, false, false, 1} << false << false
                                            << look({}, maroon, true, {TGridImageRef{TGridImage::Check, 0}});
    // Level 2 picks check image 1 and leaves the text plain, so the level chooses both the image
    // and whether the row is struck out.
    QTest::newRow("inactive 2: check image 1, not struck")
        << TGridRowMarks{false, false, false, 2} << false << false
        << look({}, {}, false, {TGridImageRef{TGridImage::Check, 1}});
    // The inputs offer two check images, so level 5 has none and the row draws plain.
    QTest::newRow("inactive beyond the list: no image") << TGridRowMarks{false, false, false, 5} << false << false
                                                        << look({}, {}, false, {});

    // The current row without the marker drops the background and text colours in favour of the
    // highlight, but keeps its strike-out and image.
    TGridRowLook highlighted = look({}, {}, true, {TGridImageRef{TGridImage::Check, 0}});
    highlighted.highlighted = true;
    highlighted.recordMark = true;
    QTest::newRow("current inactive: highlight colours") << TGridRowMarks{false, false, false, 1} << true << false
                                                         << highlighted;
    // With the marker, the current row is framed instead of highlighted and keeps the attention
    // colours of its flag.
    TGridRowLook framed = look(attention, maroon, false, {flag});
    framed.framed = true;
    framed.recordMark = true;
    QTest::newRow("current with marker: framed, marks kept") << TGridRowMarks{false, false, true, 0} << true << true
                                                             << framed;
}

void TestFilterDBGridCells::rowLooks()
{
    QFETCH(TGridRowMarks, marks);
    QFETCH(bool, current);
    QFETCH(bool, useMarker);
    QFETCH(TGridRowLook, expected);
    TGridLookInputs inputs;
    inputs.useMarker = useMarker;
    // Check images are on with two of them, which is the limit that the inactive-level rows are
    // checked against.
    inputs.checkImages = true;
    inputs.checkImageCount = 2;
    const TGridRowLook look = gridRowLook(marks, current, inputs);
    QCOMPARE(look.background, expected.background);
    QCOMPARE(look.text, expected.text);
    QCOMPARE(look.strikeOut, expected.strikeOut);
    QCOMPARE(look.highlighted, expected.highlighted);
    QCOMPARE(look.framed, expected.framed);
    QCOMPARE(look.recordMark, expected.recordMark);
    // The sizes are compared first so that a count mismatch shows both counts before the list
    // equality is checked.
    QCOMPARE(look.firstColumnImages.size(), expected.firstColumnImages.size());
    QVERIFY(look.firstColumnImages == expected.firstColumnImages);
}

// No application object is created, because every rule here is computed without widgets.
QTEST_APPLESS_MAIN(TestFilterDBGridCells)
#include "test_filter_db_grid_cells.moc"
