// The lookup editor's index bar: the letter groups for 1 to 26 buttons
// against the table the bar is designed by, how many buttons a height
// holds, captions cut to the bar's width, and the bar itself: its buttons
// stacked down the strip, lower-case in the editor, a click telling the
// caption and where the value list moves to.

#include "mainview/index_tab_groups.h"
#include "mainview/ui/index_tabs.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Every character 8 pixels wide.
int eightEach(const QString &text)
{
    // The width function passed to captions: at 8 pixels a character, 24 pixels hold three
    // characters and 48 hold six.
    return int(text.size()) * 8;
}

QString joinedRanges(const QList<IndexTabGroup> &groups)
{
    // Joins the ranges with spaces, in the same form as the expected rows in groups_data.
    QStringList ranges;
    for (const IndexTabGroup &group : groups)
        ranges.append(group.range());
    return ranges.join(QLatin1Char(' '));
}

} // namespace

class TestIndexTabs : public QObject
{
    Q_OBJECT

private slots:
    void groups_data();
    void groups();
    void buttonCount_data();
    void buttonCount();
    void captions_data();
    void captions();
    void barShowsTheButtonsItsHeightHolds();
    void clickTellsCaptionAndSearchStart();
    void picture();
};

void TestIndexTabs::groups_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // Row n-1 gives the groups for n buttons. For example, n=3 splits the 26 letters 9, 9 and 8 as
    // A-I, J-R and S-Z.
    const QStringList table = {
        "A-Z",
        "A-L M-Z",
        "A-I J-R S-Z",
        "A-G H-M N-S T-Z",
        "A-F G-L M-Q R-T U-Z",
        "A-D E-H I-M N-Q R-T U-Z",
        "A-D E-H I-L M-O P-S T-V W-Z",
        "A-C D-F G-I J-L M-O P-S T-V W-Z",
        "A-C D-F G-H I-J K-L M-O P-S T-V W-Z",
        "A-C D-F G-H I-J K-L M-O P-Q R-S T-V W-Z",
        "A-B C-D E-F G-H I-J K-L M-O P-Q R-S T-V W-Z",
        "A-B C-D E-F G-H I-J K-L M-O P-Q R-S T-V W-X Y-Z",
        "A-B C-D E-F G-H I-J K-L M-O P-Q R-S T U-V W-X Y-Z",
        "A-B C-D E-F G-H I-J K-L M N-O P-Q R S-T U-V W-X Y-Z",
        "A-B C D E-F G-H I-J K-L M N-O P-Q R S-T U-V W-X Y-Z",
        "A-B C D E-F G-H I-J K-L M N-O P-Q R S T U-V W-X Y-Z",
        "A-B C D E-F G-H I-J K-L M N O P-Q R S T U-V W-X Y-Z",
        "A B C D E-F G-H I-J K-L M N O P-Q R S T U-V W-X Y-Z",
        "A B C D E-F G-H I-J K L M N O P-Q R S T U-V W-X Y-Z",
        "A B C D E-F G H I-J K L M N O P-Q R S T U-V W-X Y-Z",
        "A B C D E F G H I-J K L M N O P-Q R S T U-V W-X Y-Z",
        "A B C D E F G H I J K L M N O P-Q R S T U-V W-X Y-Z",
        "A B C D E F G H I J K L M N O P-Q R S T U V W-X Y-Z",
        "A B C D E F G H I J K L M N O P-Q R S T U V W-X Y Z",
        "A B C D E F G H I J K L M N O P-Q R S T U V W X Y Z",
        "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z",
    };
    // Each row is named after its button count, 1 to 26.
    for (int n = 1; n <= 26; ++n)
        QTest::addRow("%d", n) << n << table.at(n - 1);
}

void TestIndexTabs::groups()
{
    QFETCH(int, n);
    const QList<IndexTabGroup> groups = IndexTabGroups::groups(n);
    QCOMPARE(groups.size(), n);
    QTEST(joinedRanges(groups), "expected");
    // Together the groups hold every letter once, in order.
    QString letters;
    for (const IndexTabGroup &group : groups)
        letters += group.letters();
    QCOMPARE(letters, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

void TestIndexTabs::buttonCount_data()
{
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("buttonHeight");
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("count");

    // (height + gap - 2 x border) / (gap + button height)
    QTest::newRow("exactly ten") << 198 << 18 << 2 << 0 << 10;
    // Integer division, then kept within 2 to 27. For exactly ten, (198+2-0)/20 = 10; one pixel
    // short gives 199/20 = 9; a border of 1 gives 198/20 = 9; with no gap, 180/18 = 10.
    QTest::newRow("one pixel short of ten") << 197 << 18 << 2 << 0 << 9;
    QTest::newRow("border takes room") << 198 << 18 << 2 << 1 << 9;
    QTest::newRow("no gap") << 180 << 18 << 0 << 0 << 10;
    // (10+2)/20 = 0 and (0+2-6)/20 is below zero, so both are raised to two. In the next row,
    // 2002/20 = 100 is cut to 27.
    QTest::newRow("at least two") << 10 << 18 << 2 << 0 << 2;
    QTest::newRow("nothing at all") << 0 << 18 << 2 << 3 << 2;
    QTest::newRow("at most twenty-seven") << 2000 << 18 << 2 << 0 << 27;
}

void TestIndexTabs::buttonCount()
{
    QFETCH(int, clientHeight);
    QFETCH(int, buttonHeight);
    QFETCH(int, gap);
    QFETCH(int, border);
    QTEST(IndexTabGroups::buttonCount(clientHeight, buttonHeight, gap, border), "count");
}

void TestIndexTabs::captions_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("lowerCase");
    QTest::addColumn<int>("available");
    QTest::addColumn<QStringList>("captions");

    // Eight pixels a character: 24 holds three letters.
    QTest::newRow("letters that fit") << 6 << false << 24 << QStringList{"123", "A-F", "G-L", "M-Q", "RST", "U-Z"};
    QTest::newRow("lower case") << 6 << true << 24 << QStringList{"123", "a-f", "g-l", "m-q", "rst", "u-z"};
    // 48 pixels hold six characters, so every group of up to six letters is spelled out.
    QTest::newRow("wide bar") << 6 << false << 48 << QStringList{"123", "ABCDEF", "GHIJKL", "MNOPQ", "RST", "UVWXYZ"};
    QTest::newRow("one letter button reads A-Z however wide") << 2 << false << 400 << QStringList{"123", "A-Z"};
    // 13 buttons give 12 groups. At 16 pixels, two characters fit, so pairs are spelled out and
    // the three-letter groups m-o and t-v are cut.
    QTest::newRow("pairs") << 13 << true << 16 << QStringList{"123", "ab", "cd", "ef",  "gh", "ij", "kl",
                                                              "m-o", "pq", "rs", "t-v", "wx", "yz"};
}

void TestIndexTabs::captions()
{
    QFETCH(int, buttons);
    QFETCH(bool, lowerCase);
    QFETCH(int, available);
    QTEST(IndexTabGroups::captions(buttons, lowerCase, available, eightEach), "captions");
    // The search start is the first character of the caption, upper-cased: "m-q" gives M and "123"
    // gives 1.
    QCOMPARE(IndexTabGroups::searchStart(QStringLiteral("123")), QStringLiteral("1"));
    QCOMPARE(IndexTabGroups::searchStart(QStringLiteral("m-q")), QStringLiteral("M"));
    QCOMPARE(IndexTabGroups::searchStart(QStringLiteral("rst")), QStringLiteral("R"));
}

void TestIndexTabs::barShowsTheButtonsItsHeightHolds()
{
    TIndexTabs bar;
    // Letters all as wide: four are wider than "w-z", three are not.
    bar.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    bar.UseLookupEditorSettings();
    QVERIFY(bar.LowerCase());
    QVERIFY(bar.Flat());
    QVERIFY(bar.HotTrack());
    QCOMPARE(bar.Gap(), 2);
    QCOMPARE(bar.BorderWidth(), 0);
    const int height = bar.buttonHeight();
    // A button is the font's line height plus 4 pixels.
    QCOMPARE(height, bar.fontMetrics().height() + 4);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // Room for eight buttons: "123" and seven groups.
    bar.resize(60, 8 * (height + 2) - 2);
    // 8 buttons with 7 gaps of 2 need 8(h+2)-2 pixels; by the count formula, (8(h+2)-2+2)/(h+2) =
    // 8 with no border.
    QCOMPARE(bar.ButtonCount(), 8);
    QCOMPARE(bar.Captions().first(), QStringLiteral("123"));
    const QList<IndexTabGroup> seven = IndexTabGroups::groups(7);
    for (int i = 1; i < 8; ++i) {
        const QString caption = bar.Captions().at(i);
        // true asks for the lower-case form; at 60 pixels a caption may be spelled out or cut, so
        // either form is accepted.
        QVERIFY2(caption == seven.at(i - 1).letters(true) || caption == seven.at(i - 1).range(true), qPrintable(caption));
        // Button i sits at y = i(h+2) and spans the bar's full 60 pixels, stacked with a 2-pixel
        // gap and no border.
        QCOMPARE(bar.Button(i)->geometry(), QRect(0, i * (height + 2), 60, height));
        QVERIFY(bar.Button(i)->isFlat());
        QCOMPARE(bar.Button(i)->focusPolicy(), Qt::NoFocus);
    }

    // A narrow bar cuts the captions that do not fit to first and last letter.
    bar.resize(bar.fontMetrics().horizontalAdvance(QStringLiteral("w-z")) + 4, bar.height());
    // With groups(7) of A-D, E-H, I-L, M-O, P-S, T-V and W-Z, the three-letter groups fit the
    // width of "w-z" and are spelled out; the four-letter groups are cut.
    QCOMPARE(bar.Captions(), (QStringList{"123", "a-d", "e-h", "i-l", "mno", "p-s", "tuv", "w-z"}));

    // Taller, a button per letter; shorter, never fewer than two.
    bar.resize(60, 40 * (height + 2));
    // The height of 40 buttons is capped at 27 buttons, "123" plus one per letter, so the last
    // caption is z.
    QCOMPARE(bar.ButtonCount(), 27);
    QCOMPARE(bar.Captions().at(26), QStringLiteral("z"));
    bar.resize(60, 5);
    QCOMPARE(bar.Captions(), (QStringList{"123", "a-z"}));
}

void TestIndexTabs::clickTellsCaptionAndSearchStart()
{
    TIndexTabs bar;
    // The height is built from the bar's default gap, border and frame, without the lookup editor
    // settings, so it holds exactly 8 buttons.
    bar.resize(60, 8 * (bar.buttonHeight() + bar.Gap()) + 2 * bar.BorderWidth() + 2 * bar.frameWidth());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.ButtonCount(), 8);
    QSignalSpy clicks(&bar, &TIndexTabs::ButtonClick);
    QSignalSpy starts(&bar, &TIndexTabs::SearchStart);

    // Button 5 shows the fifth of groups(7), which is P-S, so the search start is P.
    QTest::mouseClick(bar.Button(5), Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 5);
    QCOMPARE(clicks.at(0).at(1).toString(), bar.Captions().at(5));
    QCOMPARE(starts.at(0).at(0).toString(), QStringLiteral("P"));
    QTest::mouseClick(bar.Button(0), Qt::LeftButton);
    QCOMPARE(starts.at(1).at(0).toString(), QStringLiteral("1"));

    // Pressed on one button and released elsewhere is no click.
    QTest::mousePress(bar.Button(2), Qt::LeftButton);
    // The release point is taken relative to button 2 and lies outside it, so no click is sent and
    // the count stays at 2.
    QTest::mouseRelease(bar.Button(2), Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(clicks.size(), 2);
}

// The editor's bar at two heights, one button pressed, for a person to look
// at: set KEST_PICTURES to a folder.
void TestIndexTabs::picture()
{
    const QString folder = qEnvironmentVariable("KEST_PICTURES");
    // Without the variable, the test is skipped and writes nothing.
    if (folder.isEmpty())
        QSKIP("KEST_PICTURES names no folder");
    TIndexTabs bar;
    bar.UseLookupEditorSettings();
    bar.resize(40, 440);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The picture is grabbed while the button is held down, so it shows the pressed look.
    QTest::mousePress(bar.Button(4), Qt::LeftButton);
    QVERIFY(bar.grab().save(folder + QStringLiteral("/index-tabs.png")));
    QTest::mouseRelease(bar.Button(4), Qt::LeftButton);
    bar.resize(40, 200);
    QVERIFY(bar.grab().save(folder + QStringLiteral("/index-tabs-short.png")));
}

QTEST_MAIN(TestIndexTabs)
#include "test_index_tabs.moc"
