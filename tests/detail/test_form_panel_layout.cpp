/*
 * Tests the pure layout arithmetic in FormPanelLayout, with no widgets involved. availableWidth
 * turns a client width and a column count into the width left for columns. columnWidths splits
 * that width by percentage weights, or equally when autosize is on. columnLeft and separatorLeft
 * then place columns and separators from those widths, and the last check at 89 chains all three
 * steps. rowAndPair covers row heights and the widths and places of paired fields.
 */
#include "detail/form_panel_layout.h"

#include <QtTest>

#include <limits>

using namespace FormPanelLayout;

class TestFormPanelLayout : public QObject
{
    Q_OBJECT

private slots:
    void availableWidth_data();
    void availableWidth();
    void columnWidths_data();
    void columnWidths();
    void columnPlaces();
    void rowAndPair();
};

void TestFormPanelLayout::availableWidth_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("expected");
    // Four columns leave 408 of 500 and one column leaves 468, so the three extra columns cost 60
    // pixels. A client too narrow for the reserve gives 0, and the maximum int client shows the
    // subtraction does not overflow.
    QTest::newRow("four columns") << 500 << 4 << 408;
    QTest::newRow("one column") << 500 << 1 << 468;
    QTest::newRow("too narrow is 0") << 50 << 4 << 0;
    QTest::newRow("no columns counts one") << 100 << 0 << 68;
    QTest::newRow("huge client") << std::numeric_limits<int>::max() << 4 << std::numeric_limits<int>::max() - 92;
}

void TestFormPanelLayout::availableWidth()
{
    QFETCH(int, client);
    QFETCH(int, columns);
    QFETCH(int, expected);
    QCOMPARE(FormPanelLayout::availableWidth(client, columns), expected);
}

void TestFormPanelLayout::columnWidths_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<bool>("autosize");
    QTest::addColumn<QList<int>>("weights");
    QTest::addColumn<QList<int>>("expected");
    // Weights are percentages of the available width, rounded to nearest: 408 × 10 / 100 = 40.8
    // gives 41 and 408 × 20 / 100 = 81.6 gives 82. Autosize ignores the weights and truncates, so
    // 410 / 4 = 102.5 gives 102.
    QTest::newRow("weights 50 10 20 20 on 500 pixels")
        << 408 << false << QList<int>{50, 10, 20, 20} << QList<int>{204, 41, 82, 82};
    QTest::newRow("autosize shares equally")
        << 408 << true << QList<int>{50, 10, 20, 20} << QList<int>{102, 102, 102, 102};
    QTest::newRow("autosize rounds down") << 410 << true << QList<int>{} << QList<int>{102, 102, 102, 102};
    QTest::newRow("missing weights count 25") << 400 << false << QList<int>{} << QList<int>{100, 100, 100, 100};
    QTest::newRow("negative weight counts 25")
        << 400 << false << QList<int>{-5, 25, 25, 25} << QList<int>{100, 100, 100, 100};
    // A zero weight gets no width but adds 10 to the divisor: 400 × 30 / (10 + 90) = 120. In the
    // huge-width row the three zeros make the divisor max + 30, so the one weighted column gets
    // max − 30. The product max × max is beyond int range.
    QTest::newRow("zero weight counts 10 in the sum")
        << 400 << false << QList<int>{0, 30, 30, 30} << QList<int>{0, 120, 120, 120};
    QTest::newRow("all zero") << 400 << false << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0};
    QTest::newRow("huge weights do not overflow")
        << 1000 << false << QList<int>{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1, 1}
        << QList<int>{500, 500, 0, 0};
    QTest::newRow("huge width and weight")
        << std::numeric_limits<int>::max() << false << QList<int>{std::numeric_limits<int>::max(), 0, 0, 0}
        << QList<int>{std::numeric_limits<int>::max() - 30, 0, 0, 0};
    QTest::newRow("no room") << 0 << false << QList<int>{50, 10, 20, 20} << QList<int>{0, 0, 0, 0};
}

void TestFormPanelLayout::columnWidths()
{
    QFETCH(int, available);
    QFETCH(bool, autosize);
    QFETCH(QList<int>, weights);
    QFETCH(QList<int>, expected);
    QCOMPARE(FormPanelLayout::columnWidths(available, int(expected.size()), autosize, weights), expected);
}

void TestFormPanelLayout::columnPlaces()
{
    const QList<int> widths{204, 41, 82, 82};
    QCOMPARE(columnLeft(widths, 0), 16);
    QCOMPARE(separatorLeft(widths, 1), 16 + 204 + 10);
    // Each columnLeft is the separatorLeft before it plus 11.
    QCOMPARE(columnLeft(widths, 1), 16 + 204 + 10 + 11);
    QCOMPARE(separatorLeft(widths, 2), 16 + 214 + 51 + 10);
    QCOMPARE(columnLeft(widths, 2), 16 + 214 + 51 + 10 + 11);
    QCOMPARE(separatorLeft(widths, 3), 16 + 214 + 51 + 92 + 20);
    QCOMPARE(columnLeft(widths, 3), 16 + 214 + 51 + 92 + 20 + 11);
    // Equal columns end 15 short of the panel's edge.
    const QList<int> equal = FormPanelLayout::columnWidths(FormPanelLayout::availableWidth(500, 4), 4, true, {});
    // availableWidth(500, 4) is 408, which autosize splits into four columns of 102, so the last
    // column ends at 485.
    QCOMPARE(columnLeft(equal, 3) + equal.at(3), 500 - 15);
}

void TestFormPanelLayout::rowAndPair()
{
    // Heights of 16 or less give the 18-pixel minimum; 20 gives 22.
    QCOMPARE(rowHeight(10), 18);
    QCOMPARE(rowHeight(16), 18);
    QCOMPARE(rowHeight(20), 22);
    // An odd width drops its spare pixel (101 gives 45 where 102 gives 46); 6 is too narrow and
    // gives 0.
    QCOMPARE(pairedWidth(102), 46);
    QCOMPARE(pairedWidth(101), 45);
    QCOMPARE(pairedWidth(6), 0);
    // The partner starts at 16 + 46 + 10 = 72.
    QCOMPARE(partnerLeft(16, 46), 72);
    QCOMPARE(partnerLabelWidth(46), 51);
}

// Only arithmetic is tested, so the test runs without creating an application object.
QTEST_APPLESS_MAIN(TestFormPanelLayout)
#include "test_form_panel_layout.moc"
