/*
 * Table-driven checks of the MainViewStatus helpers that build the status bar's record count text
 * and the window caption. Each _data function lists inputs with the exact strings expected.
 */
#include "mainview/main_view_status.h"

#include <QtTest>

// What the status bar and the caption say, as the user reads them.
class TestMainViewStatus : public QObject
{
    Q_OBJECT

private slots:
    void countText_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("expected");
        // Without a filter the total is ignored and only a count of exactly 1 is singular, so 0
        // and 1000000 both read 'Records'. With a filter the text becomes 'count of total
        // Selected', even for 0.
        QTest::newRow("one") << qint64(1) << false << qint64(0) << QStringLiteral("1 Record");
        QTest::newRow("none") << qint64(0) << false << qint64(0) << QStringLiteral("0 Records");
        QTest::newRow("many") << qint64(1000000) << false << qint64(0) << QStringLiteral("1000000 Records");
        QTest::newRow("filtered") << qint64(12) << true << qint64(200) << QStringLiteral("12 of 200 Selected");
        QTest::newRow("filtered to nothing") << qint64(0) << true << qint64(200) << QStringLiteral("0 of 200 Selected");
    }
    void countText()
    {
        QFETCH(qint64, count);
        QFETCH(bool, filtered);
        QFETCH(qint64, total);
        QFETCH(QString, expected);
        QCOMPARE(MainViewStatus::countText(count, filtered, total), expected);
    }

    void baseSetAndCaption_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("baseSet");
        QTest::addColumn<QString>("caption");
        // baseSetText drops a trailing ' Records', and caption keeps the whole input and appends '
        // - ' plus the fixed program name.
        QTest::newRow("all open") << QStringLiteral("All Open Records") << QStringLiteral("All Open")
                                  << QStringLiteral("All Open Records - Morvane Kest");
        QTest::newRow("user field") << QStringLiteral("Owner Records") << QStringLiteral("Owner")
                                    << QStringLiteral("Owner Records - Morvane Kest");
        // 'All records' keeps its text, so the suffix match respects case.
        QTest::newRow("no suffix") << QStringLiteral("All records") << QStringLiteral("All records")
                                   << QStringLiteral("All records - Morvane Kest");
        // A tab text holding ' - ' and a description passes through baseSetText untouched. caption
        // keeps only the part before the dash, trimmed: ' Bugs  - open defects' gives 'Bugs'.
        QTest::newRow("tab with description") << QStringLiteral(" Bugs  - open defects") << QStringLiteral(" Bugs  - open defects")
                                              << QStringLiteral("Bugs - Morvane Kest");
    }
    void baseSetAndCaption()
    {
        QFETCH(QString, input);
        QFETCH(QString, baseSet);
        QFETCH(QString, caption);
        QCOMPARE(MainViewStatus::baseSetText(input), baseSet);
        QCOMPARE(MainViewStatus::caption(input), caption);
    }
};

QTEST_MAIN(TestMainViewStatus)
#include "test_main_view_status.moc"
