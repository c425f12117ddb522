// A user's tabs by profile type on both backends: where they are read from
// and written to, the fall-backs and their messages, the private copy a
// default user gets on saving, and the shared column list.

#include "tab_fixture.h"

#include "access/login_session.h"
#include "access/user_profile.h"
#include "mainview/tab_settings_store.h"
#include "platform/crypto/password_hash.h"
#include "recordsets/grid_cells.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"

using Engine::Backend;

namespace {

QString fixturePath(const QString &name)
{
    const QString root = qEnvironmentVariable("KEST_TEST_FIXTURES");
    if (root.isEmpty())
        qFatal("KEST_TEST_FIXTURES is not set: run the test through ctest");
    return root + QStringLiteral("/tabs/") + name;
}

const QString LoadCaption = QStringLiteral("Cannot Load Tab Settings");
const QString SaveCaption = QStringLiteral("Cannot Save Tab Settings");

// The store over a fixture, with the installation's default file holding two tabs.
struct StoreFixture : TabFixture
{
    explicit StoreFixture(const TestDatabase &db) : TabFixture(db)
    {
        defaultFile = writeFile(QStringLiteral("Default.atp"), tabsText({{"Shared A", 0}, {"Shared B", 3}}));
        environment.database = database;
        environment.catalog = &catalog;
        environment.info = &info;
        environment.permission = &permission;
        environment.userSettings = &userSettings;
        environment.defaultTabSettingsFile = defaultFile;
    }

    // A fresh store and tab list loaded as the user's profile says.
    std::unique_ptr<TQuilTabList> loadTabs()
    {
        auto tabs = tabList();
        store = std::make_unique<TTabSettingsStore>(environment);
        store->load(*tabs);
        return tabs;
    }

    QString defaultFile;
    TIniMemo userSettings;
    TTabSettingsEnvironment environment;
    std::unique_ptr<TTabSettingsStore> store;
};

} // namespace

class TestTabSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void savedTabsComeBackByProfileType_data();
    void savedTabsComeBackByProfileType();
    void unreadableSourcesFallBack_data();
    void unreadableSourcesFallBack();
    TAB_BACKEND_ROWS(failedSavesSayWhyAndKeepTheProfile)
    void failedSavesSayWhyAndKeepTheProfile();
    TAB_BACKEND_ROWS(sharedColumnsComeFromTheUserSettings)
    void sharedColumnsComeFromTheUserSettings();
    TAB_BACKEND_ROWS(sharedColumnsGoIntoTheUsersRow)
    void sharedColumnsGoIntoTheUsersRow();
    void tabHintShowsLabelWithLongHints();
    void oversizedNumbersAreBounded_data();
    void oversizedNumbersAreBounded();
};

void TestTabSettingsStore::savedTabsComeBackByProfileType_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("storedType"); // _Profile_Type as the row holds it
    QTest::addColumn<QString>("file");   // the row's _Profile: "" none, "own" a file of the user's, "default" the shared one
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<bool>("changedOnLoad");
    QTest::addColumn<int>("savedType");  // _Profile_Type after the save
    const QStringList shared{"Shared A", "Shared B"};
    for (Backend b : testBackends()) {
        const QString name = Engine::backendName(b) + QStringLiteral(": ");
        QTest::newRow(qPrintable(name + "default tabs")) << b << 1 << "" << shared << false << 2;
        // A private profile without data starts from the default and asks to be saved.
        QTest::newRow(qPrintable(name + "private, empty")) << b << 2 << "" << shared << true << 2;
        QTest::newRow(qPrintable(name + "tab file")) << b << 3 << "own" << QStringList{"From file"} << false << 3;
        // The notification flag (0x8000) is no part of the type and survives the save.
        QTest::newRow(qPrintable(name + "default tabs, notification flag")) << b << 0x8001 << "" << shared << false
                                                                           << 0x8002;
        QTest::newRow(qPrintable(name + "private, notification flag")) << b << 0x8002 << "" << shared << true << 0x8002;
        // A tab file that is the shared default is the default profile: never written over.
        QTest::newRow(qPrintable(name + "tab file naming the default")) << b << 3 << "default" << shared << false << 2;
    }
}

void TestTabSettingsStore::savedTabsComeBackByProfileType()
{
    QFETCH(Backend, backend);
    QFETCH(int, storedType);
    QFETCH(QString, file);
    QFETCH(QStringList, loaded);
    QFETCH(bool, changedOnLoad);
    QFETCH(int, savedType);
    KEST_TEST_DATABASE(db, backend);
    StoreFixture fx(*db);
    const QString userFile = fx.writeFile(QStringLiteral("mine.atp"), fx.tabsText({{"From file", 4}}));
    const QString profileFile = file == QLatin1String("own") ? userFile
        : file == QLatin1String("default")                  ? fx.defaultFile
                                                             : QString();
    fx.addUser(QStringLiteral("JSMITH"), storedType, QString(), profileFile);
    fx.info.profile = UserProfile::fromRow(profileFile, storedType, fx.defaultFile);
    const QString defaultText = TabFixture::readFile(fx.defaultFile);
    MessageBoxRecorder boxes;

    auto tabs = fx.loadTabs();
    QCOMPARE(tabs->Labels(), loaded);
    QCOMPARE(fx.store->changedOnLoad(), changedOnLoad);
    QCOMPARE(tabs->Modified(), changedOnLoad);
    QCOMPARE(tabs->Current(), 0);

    TFilterTable &added = tabs->AddTab(QStringLiteral("Added"), 0);
    SelectBaseSet(added, BaseSets::CoOwnerRecords, QStringLiteral("JSMITH"));
    tabs->SetModified();
    QVERIFY(fx.store->save(*tabs, true));
    QVERIFY(!tabs->Modified());
    QVERIFY(!fx.store->changedOnLoad());
    QVERIFY(boxes.requests().isEmpty());

    // Saving default tabs gives the user a private copy; the shared file stays.
    QCOMPARE(fx.userValue("JSMITH", fx.f().profileType).toInt(), savedType);
    QCOMPARE(fx.info.profile.type, UserProfile::typeOf(savedType));
    QCOMPARE(TabFixture::readFile(fx.defaultFile), defaultText);
    const bool toFile = UserProfile::typeOf(savedType) == 3;
    const QString stored = toFile ? TabFixture::readFile(userFile) : fx.userValue("JSMITH", fx.f().profileInfo);
    QVERIFY2(stored.contains(QStringLiteral("Tab1=Added")), qPrintable(stored));
    if (toFile)
        QVERIFY(fx.userValue("JSMITH", fx.f().profileInfo).isEmpty());

    auto again = fx.loadTabs();
    QCOMPARE(again->Labels(), QStringList{"Added"} + loaded);
    QCOMPARE(BaseSetOf(*again->TableAt(0)), int(BaseSets::CoOwnerRecords));
    QVERIFY(!again->Modified());

    if (file == QLatin1String("default")) {
        // However the profile came to name the shared file, a save goes to the user's row.
        fx.info.profile = {fx.defaultFile, 3};
        QVERIFY(fx.store->sourceFile().isEmpty());
        QVERIFY(fx.store->save(*again, true));
        QCOMPARE(TabFixture::readFile(fx.defaultFile), defaultText);
    }
}

void TestTabSettingsStore::unreadableSourcesFallBack_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("userFile");    // "missing", "corrupt", "" for none
    QTest::addColumn<bool>("defaultMissing");
    QTest::addColumn<QStringList>("messages"); // texts, {file} and {default} filled in
    QTest::addColumn<QStringList>("loaded");
    const QString cannotFind = QStringLiteral("Cannot find tab settings file. \r\rCannot find: ");
    const QString corrupt = QStringLiteral("Corrupt tab settings file. \r\rCannot read: ");
    for (Backend b : testBackends()) {
        const QString name = Engine::backendName(b) + QStringLiteral(": ");
        QTest::newRow(qPrintable(name + "missing tab file"))
            << b << "missing" << false << QStringList{cannotFind + "{file}"} << QStringList{"Shared A", "Shared B"};
        QTest::newRow(qPrintable(name + "corrupt tab file"))
            << b << "corrupt" << false << QStringList{corrupt + "{file}"} << QStringList{"Shared A", "Shared B"};
        QTest::newRow(qPrintable(name + "nothing readable"))
            << b << "corrupt" << true << QStringList{corrupt + "{file}", cannotFind + "{default}"}
            << QStringList{"My Work"};
        QTest::newRow(qPrintable(name + "no default in the installation"))
            << b << "" << true << QStringList{} << QStringList{"My Work"};
    }
}

void TestTabSettingsStore::unreadableSourcesFallBack()
{
    QFETCH(Backend, backend);
    QFETCH(QString, userFile);
    QFETCH(bool, defaultMissing);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, loaded);
    KEST_TEST_DATABASE(db, backend);
    StoreFixture fx(*db);
    QString file;
    if (userFile == QLatin1String("missing"))
        file = fx.dir.filePath(QStringLiteral("gone.atp"));
    else if (userFile == QLatin1String("corrupt"))
        file = fx.writeFile(QStringLiteral("bad.atp"), QStringLiteral("[Tabs]\nCount=1\nTab1=X\n[Tab1:Table]\nTableName=Nope\n"));
    if (defaultMissing) {
        QFile::remove(fx.defaultFile);
        if (userFile.isEmpty())
            fx.environment.defaultTabSettingsFile.clear();
    }
    fx.addUser(QStringLiteral("JSMITH"), file.isEmpty() ? 1 : 3, QString(), file);
    fx.info.profile = UserProfile::fromRow(file, file.isEmpty() ? 1 : 3, fx.environment.defaultTabSettingsFile);
    MessageBoxRecorder boxes;

    auto tabs = fx.loadTabs();
    QStringList shown;
    for (const MessageBoxRequest &request : boxes.requests()) {
        QCOMPARE(request.caption, LoadCaption);
        shown << request.text;
    }
    for (QString &message : messages)
        message.replace(QStringLiteral("{file}"), file).replace(QStringLiteral("{default}"), fx.defaultFile);
    QCOMPARE(shown, messages);
    QCOMPARE(tabs->Labels(), loaded);
    if (loaded == QStringList{"My Work"})
        QCOMPARE(tabs->TableAt(0)->Title(), QStringLiteral("My Work"));
}

void TestTabSettingsStore::failedSavesSayWhyAndKeepTheProfile()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    StoreFixture fx(*db);
    fx.addUser(QStringLiteral("JSMITH"), 1);
    fx.info.profile = UserProfile::fromRow(QString(), 1, fx.defaultFile);
    auto tabs = fx.loadTabs();
    tabs->SetModified();

    {
        // A user whose row went away.
        MessageBoxRecorder boxes;
        fx.info.userId = QStringLiteral("GHOST");
        QVERIFY(!fx.store->save(*tabs, true));
        QCOMPARE(boxes.captions(), QStringList{SaveCaption});
        QCOMPARE(boxes.requests().first().text, QStringLiteral("The user is not found: GHOST."));
        QCOMPARE(fx.info.profile.type, 1);
        QVERIFY(tabs->Modified());
        fx.info.userId = QStringLiteral("JSMITH");
    }
    {
        // A tab file that cannot be written.
        MessageBoxRecorder boxes;
        const QString file = fx.dir.filePath(QStringLiteral("no/such/folder/tabs.atp"));
        fx.info.profile = {file, 3};
        QVERIFY(!fx.store->save(*tabs, true));
        QCOMPARE(boxes.captions(), QStringList{SaveCaption});
        QVERIFY(boxes.requests().first().text.startsWith(QStringLiteral("Cannot save tab settings to file: \r") + file
                                                         + QStringLiteral("\r\r")));
        QVERIFY(tabs->Modified());
    }
    {
        // A tab file that is a link elsewhere: refused, and neither the link nor its target touched.
        MessageBoxRecorder boxes;
        const QString target = fx.dir.filePath(QStringLiteral("elsewhere.txt"));
        QFile targetFile(target);
        QVERIFY(targetFile.open(QIODevice::WriteOnly));
        targetFile.write("not a tab file\n");
        targetFile.close();
        const QString link = fx.dir.filePath(QStringLiteral("linked.atp"));
        QVERIFY(QFile::link(target, link));
        fx.info.profile = {link, 3};
        QVERIFY(!fx.store->save(*tabs, true));
        QCOMPARE(boxes.captions(), QStringList{SaveCaption});
        QVERIFY2(boxes.requests().first().text.contains(QStringLiteral("symbolic link")),
                 qPrintable(boxes.requests().first().text));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(targetFile.open(QIODevice::ReadOnly));
        QCOMPARE(targetFile.readAll(), QByteArray("not a tab file\n"));
        QVERIFY(tabs->Modified());
    }
    {
        // Guests keep no tab settings, silently.
        MessageBoxRecorder boxes;
        fx.info.profile = UserProfile::fromRow(QString(), 1, fx.defaultFile);
        fx.permission.setGroup(TQuilPermission::Guest);
        QVERIFY(!fx.store->canSave());
        QVERIFY(!fx.store->save(*tabs, true));
        QVERIFY(boxes.requests().isEmpty());
        QCOMPARE(fx.userValue("JSMITH", fx.f().profileType).toInt(), 1);
        QVERIFY(fx.userValue("JSMITH", fx.f().profileInfo).isEmpty());
    }
}

void TestTabSettingsStore::sharedColumnsComeFromTheUserSettings()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    StoreFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.addUser(QStringLiteral("JSMITH"), 2);
    fx.info.profile = UserProfile::fromRow(QString(), 2, fx.defaultFile);
    fx.userSettings.SetText(QStringLiteral("[Settings]\nPrivateColumns=0\n[Log:DefaultColumns]\n%1=12\n%2=40\n%3=x\n")
                                .arg(f.id, f.title, f.priority));

    auto tabs = fx.loadTabs();
    QVERIFY(!tabs->PrivateColumns());
    const QList<TTabColumn> expected{{f.id, 12}, {f.title, 40}, {f.priority, 0}};
    QCOMPARE(tabs->SharedColumns(), expected);
    QCOMPARE(tabs->TableAt(0)->Columns, QStringList({f.id, f.title, f.priority}));

    // Saved with shared columns, the tabs carry no column lists of their own.
    QVERIFY(fx.store->save(*tabs, true));
    TIniMemo stored;
    stored.SetText(fx.userValue("JSMITH", f.profileInfo));
    QVERIFY(stored.SectionExists("Tab1:Table"));
    QVERIFY(!stored.SectionExists("Tab1:Fields"));
    QVERIFY(!stored.SectionExists("Tab2:Fields"));

    // The section is rewritten from the main table's visible fields, in their order.
    Engine::Table log(fx.database, fx.catalog.tableName(CatalogTable::Log));
    log.open();
    for (const auto &field : log.fields())
        field->setVisible(false);
    log.fieldByName(f.status)->setVisible(true);
    log.fieldByName(f.status)->setPosition(0);
    log.fieldByName(f.status)->setDisplayWidth(15);
    log.fieldByName(f.id)->setVisible(true);
    log.fieldByName(f.id)->setPosition(1);
    log.fieldByName(f.id)->setDisplayWidth(6);
    TTabSettingsStore::writeSharedColumns(fx.userSettings, log);
    QStringList lines;
    fx.userSettings.ReadSectionLines("Log:DefaultColumns", lines);
    // PostgreSQL reports field names in small letters; names match without regard to case.
    QCOMPARE(lines.join(u',').toUpper(), (f.status + "=15," + f.id + "=6").toUpper());
    QVERIFY(!fx.userSettings.ReadBool("Settings", "PrivateColumns", true));
}

void TestTabSettingsStore::sharedColumnsGoIntoTheUsersRow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    StoreFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.addUser(QStringLiteral("JSMITH"), 1);
    {
        // A person without a password cannot log in: give JSMITH one.
        Engine::Table people(fx.database, fx.catalog.tableName(CatalogTable::People));
        people.open();
        QVERIFY(people.locate({f.person}, {QStringLiteral("JSMITH")}));
        people.edit();
        people.fieldByName(f.password)->setValue(PasswordHash::hash(QStringLiteral("pw"), 1000));
        people.post();
    }
    // The user logs in: the settings text is bound to the user's row.
    MemorySettingsStore registry;
    TLoginEnvironment loginEnvironment;
    loginEnvironment.database = fx.database;
    loginEnvironment.catalog = &fx.catalog;
    loginEnvironment.registry = &registry;
    loginEnvironment.userSettings = &fx.userSettings;
    loginEnvironment.permission = &fx.permission;
    loginEnvironment.info = &fx.info;
    loginEnvironment.defaultTabSettingsFile = fx.defaultFile;
    loginEnvironment.passwordIterations = 1000;
    TLoginSession login(loginEnvironment);
    QVERIFY(login.prepare());
    login.beginDialog();
    login.setLoginId(QStringLiteral("JSMITH"));
    QCOMPARE(login.validate(QStringLiteral("pw")), TLoginSession::Outcome::LoggedIn);
    fx.environment.people = login.peopleTable();
    fx.environment.storeUserSettings = [&login] { return login.storeUserSettings(); };
    fx.userSettings.WriteBool("Settings", "PrivateColumns", false);
    auto tabs = fx.loadTabs();

    Engine::Table log(fx.database, fx.catalog.tableName(CatalogTable::Log));
    log.open();
    for (const auto &field : log.fields())
        field->setVisible(field->fieldName().compare(f.title, Qt::CaseInsensitive) == 0);
    log.fieldByName(f.title)->setDisplayWidth(33);
    MessageBoxRecorder boxes;
    QVERIFY(fx.store->saveSharedColumns(log));
    QVERIFY(boxes.requests().isEmpty());
    TIniMemo stored;
    stored.SetText(fx.userValue("JSMITH", f.settings));
    QCOMPARE(stored.ReadInteger("Log:DefaultColumns", f.title, 0), 33);
    QVERIFY(!stored.ReadBool("Settings", "PrivateColumns", true));
    // The profile's other fields are left as they were.
    QCOMPARE(fx.userValue("JSMITH", f.profileType).toInt(), 1);

    // A store that fails is told to the caller.
    fx.environment.storeUserSettings = [] { return false; };
    auto again = fx.loadTabs();
    QVERIFY(!fx.store->saveSharedColumns(log));
}

void TestTabSettingsStore::tabHintShowsLabelWithLongHints()
{
    TQuilTabList tabs;
    tabs.AddTab(QStringLiteral("Mine"), 0).SetTitle(QStringLiteral("What I own"));
    QCOMPARE(TTabSettingsStore::tabHint(tabs, 0, true), QStringLiteral("Mine|What I own"));
    QCOMPARE(TTabSettingsStore::tabHint(tabs, 0, false), QStringLiteral("What I own"));
}

// A shared tab file with numbers out of all proportion (TitleLines=2000000000,
// a column 2000000000 characters wide) loads at once, with the numbers bounded.
void TestTabSettingsStore::oversizedNumbersAreBounded_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("titleLines");
    QTest::addColumn<QString>("title");
    QTest::newRow("huge count: the most a title has") << 0 << TFilterTable::MaxTitleLines << "Everything";
    QTest::newRow("negative count: no title") << 1 << 0 << "";
    QTest::newRow("a fair count stays") << 2 << 2 << "First line";
    QTest::newRow("not a number: no title") << 3 << 0 << "";
}

void TestTabSettingsStore::oversizedNumbersAreBounded()
{
    QFETCH(int, tab);
    QFETCH(int, titleLines);
    QFETCH(QString, title);
    KEST_TEST_DATABASE(db, Backend::SQLite);
    StoreFixture fx(*db);
    fx.info.profile = {fixturePath(QStringLiteral("oversized_numbers.atp")), 3};

    QElapsedTimer clock;
    clock.start();
    MessageBoxRecorder boxes;
    auto tabs = fx.loadTabs();
    QVERIFY2(clock.elapsed() < 5000, "reading the tab file took too long");
    QVERIFY(boxes.requests().isEmpty());
    QCOMPARE(tabs->Count(), 4);
    QCOMPARE(tabs->TableAt(tab)->TitleLines.size(), titleLines);
    QCOMPARE(tabs->TableAt(tab)->Title(), title);

    // The installation's column list in the same file: widths within what a grid shows.
    TIniMemo settings;
    settings.SetText(TabFixture::readFile(fixturePath(QStringLiteral("oversized_numbers.atp"))));
    const TFieldNames &f = fx.f();
    const QList<TTabColumn> expected{{f.id, GridCells::MaxDisplayWidth},
                                     {f.title, 0},
                                     {f.priority, 12},
                                     {f.owner, 0},
                                     {f.status, GridCells::MaxDisplayWidth}};
    QCOMPARE(TTabSettingsStore::readSharedColumns(settings), expected);
}

QTEST_MAIN(TestTabSettingsStore)
#include "test_tab_settings_store.moc"
