// Window placement, tool and status bar flags, stored fonts and the per-user
// store they live in.

#include "core/font_settings.h"
#include "core/registry.h"
#include "core/window_placement.h"
#include "support/memory_settings_store.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// A 1024×768 area at the origin; every expected rectangle below is worked out against it.
const QRect WorkArea(0, 0, 1024, 768);
}

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void clamp_data();
    void clamp();
    void restoreUsesStoredValuesOrCentres();
    void saveSkipsMaximisedAndFixedSizes();
    void barsDefaultFromSystemSettings();
    void fontRoundTripsAndClampsSize_data();
    void fontRoundTripsAndClampsSize();
    void registryRoundTripsThroughItsFile();
};

// The rows fix these rules. A top of -50 or a left of 0 moves to 2. A window taller than the area
// becomes 766 high at top 2, and a wider one becomes 1024 wide at left 2. A window whose bottom
// passes 768 is centred vertically, (768 - 300) / 2 = 234. One whose right edge passes 1024 is
// centred horizontally, (1024 - 400) / 2 = 312.
void TestWindowPlacement::clamp_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fits") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    QTest::newRow("too tall") << QRect(100, 100, 400, 900) << QRect(100, 2, 400, 766);
    QTest::newRow("too wide") << QRect(100, 100, 2000, 300) << QRect(2, 100, 1024, 300);
    QTest::newRow("above the top") << QRect(100, -50, 400, 300) << QRect(100, 2, 400, 300);
    QTest::newRow("left of the edge") << QRect(0, 100, 400, 300) << QRect(2, 100, 400, 300);
    QTest::newRow("bottom leaves: centred vertically") << QRect(100, 600, 400, 300) << QRect(100, 234, 400, 300);
    QTest::newRow("right leaves: centred horizontally") << QRect(900, 100, 400, 300) << QRect(312, 100, 400, 300);
}

void TestWindowPlacement::clamp()
{
    QFETCH(QRect, window);
    QFETCH(QRect, expected);
    QCOMPARE(WindowPlacement::clampToWorkArea(window, WorkArea), expected);
}

// An empty store centres the default 400×300 size at (312, 234). Once Top, Left, Width and Height
// are stored they win. With the fourth argument false, the given size is kept and only the stored
// position is used.
void TestWindowPlacement::restoreUsesStoredValuesOrCentres()
{
    MemorySettingsStore store;
    QCOMPARE(WindowPlacement::restore(store, "TTimForm", QSize(400, 300), true, WorkArea),
             QRect(312, 234, 400, 300));

    store.WriteInteger("TTimForm", "Top", 10);
    store.WriteInteger("TTimForm", "Left", 20);
    store.WriteInteger("TTimForm", "Width", 500);
    store.WriteInteger("TTimForm", "Height", 350);
    QCOMPARE(WindowPlacement::restore(store, "TTimForm", QSize(400, 300), true, WorkArea), QRect(20, 10, 500, 350));
    // A fixed-size window keeps its own size.
    QCOMPARE(WindowPlacement::restore(store, "TTimForm", QSize(400, 300), false, WorkArea), QRect(20, 10, 400, 300));
}

// With the last flag set, nothing is written. With both flags clear, only Left and Top are
// written. With only the first flag set, Width and Height are written too, as decimal text under
// 'Section/Key' names.
void TestWindowPlacement::saveSkipsMaximisedAndFixedSizes()
{
    MemorySettingsStore store;
    WindowPlacement::save(store, "W", QRect(5, 6, 7, 8), true, true);
    QVERIFY(store.values.isEmpty());
    WindowPlacement::save(store, "W", QRect(5, 6, 7, 8), false, false);
    QCOMPARE(store.values.keys(), (QStringList{"W/Left", "W/Top"}));
    WindowPlacement::save(store, "W", QRect(5, 6, 7, 8), true, false);
    QCOMPARE(store.values.value("W/Width"), QStringLiteral("7"));
    QCOMPARE(store.values.value("W/Height"), QStringLiteral("8"));
}

// A value missing from the user store falls back to the system store. toolPanel, set in neither
// store, reads true; statusPanel comes from the system store and largeButtons from the user store.
// Writing to the user store then overrides the fallback.
void TestWindowPlacement::barsDefaultFromSystemSettings()
{
    MemorySettingsStore user;
    MemorySettingsStore system;
    system.WriteBool("TTimForm", "StatusPanel", false);
    user.WriteBool("TTimForm", "LargeButtons", false);
    TWindowBars bars = TWindowBars::read(user, system, "TTimForm");
    QVERIFY(bars.toolPanel);
    QVERIFY(!bars.statusPanel);
    QVERIFY(!bars.largeButtons);

    bars.toolPanel = false;
    bars.write(user, "TTimForm");
    QVERIFY(!TWindowBars::read(user, system, "TTimForm").toolPanel);
}

// Sizes from 1 to 64 read back unchanged, while 65 and 0 both read as 8.
void TestWindowPlacement::fontRoundTripsAndClampsSize_data()
{
    QTest::addColumn<int>("storedSize");
    QTest::addColumn<int>("readSize");
    QTest::newRow("ordinary") << 12 << 12;
    QTest::newRow("64 is kept") << 64 << 64;
    QTest::newRow("above 64 reads as 8") << 65 << 8;
    QTest::newRow("zero reads as 8") << 0 << 8;
}

// The colour is stored as one integer with red in the low byte, so (0x12, 0x34, 0x56) becomes
// 0x563412. The size key is overwritten after the write, so the read sees the row's size. Family,
// bold, italic and colour must all come back from the stored values.
void TestWindowPlacement::fontRoundTripsAndClampsSize()
{
    QFETCH(int, storedSize);
    QFETCH(int, readSize);
    MemorySettingsStore store;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    TStoredFont stored{font, QColor(0x12, 0x34, 0x56)};
    stored.write(store, "Grid", "Title");
    QCOMPARE(store.values.value("Grid/Title.FontColor").toInt(), 0x563412);
    store.WriteInteger("Grid", "Title.FontSize", storedSize);

    const TStoredFont read = TStoredFont::read(store, "Grid", "Title", QFont(), Qt::black);
    QCOMPARE(read.font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(read.font.pointSize(), readSize);
    QVERIFY(read.font.bold());
    QVERIFY(!read.font.italic());
    QCOMPARE(read.color, QColor(0x12, 0x34, 0x56));
}

// The inner block destroys the first registry before the second one opens the same file, so the
// second sees only what reached the file. On a fresh file the reads return the given defaults. A
// value that is not a number reads back as the default for both the integer and the bool read.
void TestWindowPlacement::registryRoundTripsThroughItsFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Kest.conf");
    {
        TKestRegistry registry(file);
        QCOMPARE(registry.ReadInteger("Database Admin", "Reminder", 1), 1);
        QVERIFY(registry.ReadBool("Settings", "ShowIntro", true));
        registry.WriteInteger("Database Admin", "Reminder", 3);
        registry.WriteBool("Settings", "ShowIntro", false);
        registry.WriteString("Login", "LoginID", "JSMITH");
        registry.WriteInteger("Tabs.Style", "Style", 2);
    }
    TKestRegistry again(file);
    QCOMPARE(again.ReadInteger("Database Admin", "Reminder", 1), 3);
    QVERIFY(!again.ReadBool("Settings", "ShowIntro", true));
    QCOMPARE(again.ReadString("Login", "LoginID", ""), QStringLiteral("JSMITH"));
    QCOMPARE(again.ReadInteger("Tabs.Style", "Style", 0), 2);
    again.WriteString("Settings", "Odd", "not a number");
    QCOMPARE(again.ReadInteger("Settings", "Odd", 7), 7);
    QVERIFY(again.ReadBool("Settings", "Odd", true));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
