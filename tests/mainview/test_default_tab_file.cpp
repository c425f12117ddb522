// The default tabs of a new installation: kest-setup writes Default.atp, the
// tab list reads back the three tabs on either backend, and an installation's
// own file is left alone.

#include "tab_fixture.h"

#include "core/kest_error.h"
#include "database/database_location.h"
#include "mainview/default_tab_file.h"
#include "mainview/tab_settings_store.h"

#include <QProcess>

using Engine::Backend;

namespace {

const QStringList DefaultLabels{"My Records", "All Open Records", "All Records"};

void checkDefaultTabs(const TQuilTabList &tabs, const TFieldNames &f)
{
    QCOMPARE(tabs.Labels(), DefaultLabels);
    const int baseSets[] = {BaseSets::OwnerRecords, BaseSets::OpenRecords, BaseSets::AllRecords};
    for (int k = 0; k < 3; ++k) {
        const TFilterTable &table = *tabs.TableAt(k);
        QCOMPARE(BaseSetOf(table), baseSets[k]);
        QVERIFY(!table.Title().isEmpty());
        QCOMPARE(table.Columns.mid(0, 3), QStringList({f.id, f.title, f.priority}));
    }
    // The user's own records need no owner column; the shared sets show it.
    QVERIFY(!tabs.TableAt(0)->Columns.contains(f.owner));
    QVERIFY(tabs.TableAt(1)->Columns.contains(f.owner));
}

} // namespace

class TestDefaultTabFile : public QObject
{
    Q_OBJECT

private slots:
    void kestSetupWritesTheDefaultTabs();
    TAB_BACKEND_ROWS(defaultTabsOpenOnEachBackend)
    void defaultTabsOpenOnEachBackend();
    void unwritablePlaceIsAnError();
};

void TestDefaultTabFile::kestSetupWritesTheDefaultTabs()
{
    QTemporaryDir base;
    const QString directory = base.filePath(QStringLiteral("server"));
    QProcess setup;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KEST_ADMIN_PASSWORD"), QStringLiteral("admin password"));
    setup.setProcessEnvironment(environment);
    setup.start(QStringLiteral(KEST_SETUP_BINARY), {directory});
    QVERIFY(setup.waitForFinished(120000));
    QVERIFY2(setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0, setup.readAllStandardError().constData());
    const QString file = QDir(directory).filePath(DefaultTabFile::FileName);
    QVERIFY(QFileInfo::exists(file));

    Engine::Session session;
    Engine::ConnectionParams params;
    params.backend = Backend::SQLite;
    params.databaseFile = QDir(directory).filePath(QStringLiteral("Database/") + DatabaseLocation::DatabaseFileName);
    session.addAlias(QStringLiteral("Kest"), params);
    TQuilTabList tabs(session.database(QStringLiteral("Kest")));
    TIniMemo ini(file);
    QVERIFY(tabs.LoadTabs(ini));
    checkDefaultTabs(tabs, TCatalog().fields());
    for (int k = 0; k < tabs.Count(); ++k) {
        tabs.TableAt(k)->open();
        QVERIFY(tabs.TableAt(k)->isActive());
    }
    // The installation's default columns, as the main window reads them, are
    // fields of the work-request table, each with a width.
    TIniMemo system(QDir(directory).filePath(QStringLiteral("KestSys.ini")));
    const QList<TTabColumn> columns = TTabSettingsStore::readSharedColumns(system);
    QVERIFY(!columns.isEmpty());
    QCOMPARE(columns.first().fieldName, TCatalog().fields().id);
    for (const TTabColumn &column : columns) {
        QVERIFY2(tabs.TableAt(0)->findField(column.fieldName), qPrintable(column.fieldName));
        QVERIFY(column.displayWidth > 0);
    }
    tabs.Clear();
    session.closeDatabases();

    // Adding to the installation keeps the tabs its administrator made.
    QFile edited(file);
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("[Tabs]\nCount=0\n");
    edited.close();
    setup.start(QStringLiteral(KEST_SETUP_BINARY), {directory, QStringLiteral("--add")});
    QVERIFY(setup.waitForFinished(120000));
    QCOMPARE(setup.exitCode(), 0);
    QCOMPARE(TabFixture::readFile(file), QStringLiteral("[Tabs]\nCount=0\n"));
}

void TestDefaultTabFile::defaultTabsOpenOnEachBackend()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    TabFixture fx(*db);
    const QString file = fx.dir.filePath(DefaultTabFile::FileName);
    DefaultTabFile::write(file, fx.catalog);

    auto tabs = fx.tabList();
    TIniMemo ini(file);
    QVERIFY(tabs->LoadTabs(ini));
    checkDefaultTabs(*tabs, fx.f());
    for (int k = 0; k < tabs->Count(); ++k) {
        tabs->TableAt(k)->open();
        QVERIFY(tabs->TableAt(k)->isActive());
    }
}

void TestDefaultTabFile::unwritablePlaceIsAnError()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(KestError, DefaultTabFile::write(dir.filePath(QStringLiteral("missing/Default.atp")), TCatalog()));
}

QTEST_MAIN(TestDefaultTabFile)
#include "test_default_tab_file.moc"
