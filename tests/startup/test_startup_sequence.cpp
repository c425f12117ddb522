// The start-up steps on a laid-out server directory, on the embedded
// database and on PostgreSQL: where the server is, what is reported as
// missing, the engine session, the work-request view, the login and the end.

#include "access/login_info.h"
#include "access/login_session.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/engine_setup.h"
#include "database/password_scrambler.h"
#include "database/server_layout.h"
#include "database/sql_connect.h"
#include "database/sql_dialect.h"
#include "mainview/lookup_cache_setup.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table.h"
#include "recordsets/filter_table_hooks.h"
#include "recordsets/filter_value_source.h"
#include "recordsets/user_restriction.h"
#include "startup/startup_sequence.h"
#include "startup/watch_timer.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"
#include "support/test_databases.h"

#include <QTemporaryDir>
#include <QtTest>

using Engine::Backend;

namespace {

// Resets the global start-up and login state so that each test begins from defaults. The sequence
// takes ownership of the settings store; the optional out-pointer stays valid only while the
// returned sequence lives.
std::unique_ptr<TStartupSequence> newSequence(MemorySettingsStore **registry = nullptr)
{
    startupState() = TStartupState();
    loginInfo() = TLoginInfo();
    auto store = std::make_unique<MemorySettingsStore>();
    // Taking the raw pointer before the move keeps it aimed at the store the sequence will own.
    if (registry)
        *registry = store.get();
    return std::make_unique<TStartupSequence>(std::move(store));
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A server directory laid out by kest-setup's routine, on the test database's backend.
QString layOutServer(const QTemporaryDir &dir, const TestDatabase &db)
{
    // Builds the options for kest-setup's layout routine. The directory is the "server" folder
    // inside the temporary folder.
    ServerLayout::TServerLayoutOptions layout;
    layout.directory = dir.filePath("server");
    // Five demo work requests are laid out.
    layout.demoWorkRequests = 5;
    // For PostgreSQL the layout points at the test database, with its host and port joined as
    // "host:port". The embedded backend keeps the defaults.
    if (db.backend() == Backend::PostgreSQL) {
        layout.usePostgres = true;
        layout.postgres.server = QStringLiteral("%1:%2").arg(db.params().host).arg(db.params().port);
        layout.postgres.database = db.params().databaseName;
        layout.postgres.user = db.params().userName;
        layout.postgres.password = db.params().password;
        layout.postgres.schema = db.params().schema;
    }
    ServerLayout::create(layout);
    // Writing a tab-settings file and a help file lets readInstallationSettings find both and show
    // no "missing file" box.
    writeFile(layout.directory + "/Default.atp", "[Tabs]\n");
    writeFile(layout.directory + "/Kest.hlp", "help");
    return layout.directory;
}

// Runs start-up on the server up to the engine session and the work-request view.
bool startUpTo(TStartupSequence &sequence, const QString &server, const QString &programDirectory)
{
    // Only a failed command-line parse returns early. openSystemSettings throws KestError when the
    // server or its settings file is missing.
    if (!sequence.parseCommandLine({"/P", server}))
        return false;
    sequence.locateServerDirectory(programDirectory);
    sequence.openSystemSettings();
    sequence.setUpCatalog();
    sequence.readInstallationSettings();
    // Because of the &&, the tables are opened only if the engine was prepared.
    return sequence.prepareEngine() && sequence.openTables();
}

// The login dialog is the caller's; here it answers with the demo user's password.
bool logIn(TStartupSequence &sequence, const QString &user)
{
    // The dialog function returns 1 when the password "demo" logs the user in, and 2 otherwise.
    return sequence.login([user](TLoginSession &session) {
        session.beginDialog();
        session.setLoginId(user);
        return session.validate("demo") == TLoginSession::Outcome::LoggedIn ? 1 : 2;
    });
}

} // namespace

class TestStartupSequence : public QObject
{
    Q_OBJECT

private slots:
    void serverDirectory_data();
    void serverDirectory();
    void accessCheck_data();
    void accessCheck();
    void programName_data();
    void programName();
    void missingInstallationFilesAreReportedAndStartupGoesOn();
    void undefinedNetworkFolderEndsStartup();

    // The data slot adds the backend column that the test fetches, with rows tagged "start-up".
    void wholeStartupOnALaidOutServer_data() { addBackendColumn(); addBackendRows("start-up"); }
    void wholeStartupOnALaidOutServer();
    void lookupCacheIsSetUp_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void lookupCacheIsSetUp();
    void writeHandlersFollowTheTransactionRule_data();
    void writeHandlersFollowTheTransactionRule();
    void startupAttachesWriteHandlersAndTracesTheServer_data() { addBackendColumn(); addBackendRows("attach"); }
    void startupAttachesWriteHandlersAndTracesTheServer();
    void restrictionOnAMissingFieldShowsNothingAndSaysWhy_data() { addBackendColumn(); addBackendRows("misspelt"); }
    void restrictionOnAMissingFieldShowsNothingAndSaysWhy();
};

void TestStartupSequence::serverDirectory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("kestIni"); // null: none beside the program
    // The "@" in arguments and Kest.ini is replaced by the temporary folder before use.
    QTest::addColumn<QString>("server");  // relative to the test folder; "<program>" the program folder
    QTest::addColumn<QString>("settingsFile");

    // With no arguments and no Kest.ini, the program folder is the server, and its KestSys.ini is
    // the settings file.
    QTest::newRow("program folder") << QStringList() << QString() << "program" << "program/KestSys.ini";
    // A Kest.ini beside the program moves the server through its ServerPath.
    QTest::newRow("Kest.ini names the server")
        << QStringList() << "[Settings]\nServerPath=@/srv\n" << "srv" << "srv/KestSys.ini";
    // /P on the command line takes precedence over Kest.ini's ServerPath.
    QTest::newRow("/P wins over Kest.ini")
        << QStringList{"/P", "@/other"} << "[Settings]\nServerPath=@/srv\n" << "other" << "other/KestSys.ini";
    // A bare argument changes only the settings file; the server stays the program folder.
    QTest::newRow("bare argument is the settings file")
        << QStringList{"@/elsewhere/Other.ini"} << QString() << "program" << "elsewhere/Other.ini";
    // Options are matched in lower case and abbreviated ("/path", "/f"). The settings file named
    // by /f need not lie inside the server folder.
    QTest::newRow("/File with /Path")
        << QStringList{"/path", "@/srv", "/f", "@/x.ini"} << QString() << "srv" << "x.ini";
}

void TestStartupSequence::serverDirectory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, kestIni);
    QFETCH(QString, server);
    QFETCH(QString, settingsFile);
    QTemporaryDir dir;
    const QString base = dir.path();
    for (const char *folder : {"program", "srv", "other"})
        QVERIFY(QDir(base).mkdir(folder));
    if (!kestIni.isNull())
        writeFile(base + "/program/Kest.ini", kestIni.replace(u'@', base).toUtf8());

    auto sequence = newSequence();
    for (QString &argument : arguments)
        argument.replace(u'@', base);
    QVERIFY(sequence->parseCommandLine(arguments));
    sequence->locateServerDirectory(base + "/program");
    QCOMPARE(startupState().serverDirectory, base + u'/' + server);
    QCOMPARE(startupState().systemSettingsFile, base + u'/' + settingsFile);
    // The attachment directory is the server plus "/Attach/", with a trailing slash, and start-up
    // creates it.
    QCOMPARE(startupState().attachmentDirectory, base + u'/' + server + "/Attach/");
    QVERIFY(QFileInfo(startupState().attachmentDirectory).isDir());
}

void TestStartupSequence::accessCheck_data()
{
    QTest::addColumn<bool>("serverExists");
    QTest::addColumn<bool>("settingsExist");
    QTest::addColumn<QString>("missing"); // empty: no error
    QTest::newRow("both there") << true << true << QString();
    // A missing server directory is reported as the directory, with the server path in the
    // message.
    QTest::newRow("no server directory") << false << false << "directory";
    // When the server exists but KestSys.ini does not, the file is reported, with its full path.
    QTest::newRow("no settings file") << true << false << "file";
}

void TestStartupSequence::accessCheck()
{
    QFETCH(bool, serverExists);
    QFETCH(bool, settingsExist);
    QFETCH(QString, missing);
    QTemporaryDir dir;
    const QString server = dir.filePath("server");
    if (serverExists)
        QVERIFY(QDir().mkdir(server));
    if (settingsExist)
        writeFile(server + "/KestSys.ini", "[Settings]\n");

    auto sequence = newSequence();
    QVERIFY(sequence->parseCommandLine({"/P", server}));
    sequence->locateServerDirectory(dir.path());
    // The attachment folder never creates a server directory that is not there.
    QCOMPARE(QFileInfo::exists(server), serverExists);
    // openSystemSettings throws KestError on a missing directory or file. The assertion inside the
    // try runs only if nothing was thrown.
    try {
        sequence->openSystemSettings();
        QVERIFY(missing.isEmpty());
    } catch (const KestError &error) {
        const QString path = missing == "directory" ? server : server + "/KestSys.ini";
        // The message is built from "\r" separators, with the word "directory" or "file" and the
        // path between " :" and the advice.
        QCOMPARE(error.message(), "Initialization Error: Cannot Access " + missing + ": \r :" + path
                                      + "\rMake sure that the path is correct and your server is available.\r"
                                        "The program cannot continue.");
    }
}

void TestStartupSequence::programName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("accepted");
    // Only a base name of "kest" in any letter case is accepted. A digit, a suffix or a longer
    // name gets an "Invalid File Name" box.
    QTest::newRow("kest") << "/opt/kest/bin/kest" << true;
    QTest::newRow("any case") << "/opt/KEST" << true;
    QTest::newRow("kest2") << "/opt/kest2" << false;
    QTest::newRow("with a suffix") << "/opt/kest.exe" << false;
    QTest::newRow("kestadm") << "/opt/kestadm" << false;
}

void TestStartupSequence::programName()
{
    QFETCH(QString, file);
    QFETCH(bool, accepted);
    MessageBoxRecorder boxes;
    auto sequence = newSequence();
    QCOMPARE(sequence->checkProgramName(file), accepted);
    QCOMPARE(boxes.captions(), accepted ? QStringList() : QStringList{"Invalid File Name"});
}

void TestStartupSequence::missingInstallationFilesAreReportedAndStartupGoesOn()
{
    QTemporaryDir dir;
    // The settings name a help file relative to the server, and there is no Default.atp.
    writeFile(dir.filePath("KestSys.ini"), "[Settings]\nDatabaseLevel=9\nHelpFile=Help/Guide.html\n");
    MessageBoxRecorder boxes;
    auto sequence = newSequence();
    QVERIFY(sequence->parseCommandLine({"/P", dir.path()}));
    sequence->locateServerDirectory(dir.path());
    sequence->openSystemSettings();
    sequence->setUpCatalog();
    sequence->readInstallationSettings();
    QStringList shown;
    for (const MessageBoxRequest &request : boxes.requests())
        shown << request.caption + u'|' + request.text;
    // Both missing files are reported in order, tab settings first, and start-up goes on after
    // each box.
    QCOMPARE(shown, (QStringList{"Initialization Error|The default tab settings file does not exist:\r" + dir.path()
                                     + "/Default.atp.\r\rNo default tab settings will be used.",
                                 "Initialization Error|Cannot locate help file: " + dir.path() + "/Help/Guide.html"}));
    // A missing file leaves its path empty rather than pointing at a file that is not there.
    QVERIFY(startupState().defaultTabSettingsFile.isEmpty());
    QVERIFY(sequence->environment().helpFile.isEmpty());

    // Both present: not a word.
    writeFile(dir.filePath("Default.atp"), "[Tabs]\n");
    QVERIFY(QDir(dir.path()).mkdir("Help"));
    writeFile(dir.filePath("Help/Guide.html"), "<html></html>");
    // Running readInstallationSettings again after creating both files adds no box and fills both
    // paths.
    sequence->readInstallationSettings();
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(startupState().defaultTabSettingsFile, dir.filePath("Default.atp"));
    QCOMPARE(sequence->environment().helpFile, dir.filePath("Help/Guide.html"));
}

void TestStartupSequence::undefinedNetworkFolderEndsStartup()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("KestSys.ini"), "[Settings]\nDatabaseLevel=9\n");
    // A Database folder exists, but no network locking directory is set.
    QVERIFY(QDir(dir.path()).mkdir("Database"));
    auto sequence = newSequence();
    QVERIFY(sequence->parseCommandLine({"/P", dir.path()}));
    sequence->locateServerDirectory(dir.path());
    sequence->openSystemSettings();
    sequence->setUpCatalog();
    // The recorder starts only now, so it catches the boxes from reading the installation settings
    // and preparing the engine.
    MessageBoxRecorder boxes;
    sequence->readInstallationSettings();
    QVERIFY(!sequence->prepareEngine());
    // last() skips the earlier box about the missing Default.atp and checks the one that stopped
    // the engine.
    QCOMPARE(boxes.requests().last().text, "Initialization Error\rNetwork locking directory is not defined.");
}

void TestStartupSequence::wholeStartupOnALaidOutServer()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    const QString server = layOutServer(dir, *db);

    MemorySettingsStore *registry = nullptr;
    auto sequence = newSequence(&registry);
    // The stored LoginID preselects the user, and the watch interval of 50 should reach the watch
    // timer.
    registry->WriteString("Login", "LoginID", "RPATEL");
    registry->WriteInteger("Settings", "WatchInterval", 50);
    MessageBoxRecorder boxes;
    QVERIFY(sequence->parseCommandLine({"/P", server}));
    sequence->locateServerDirectory(dir.path());
    sequence->openSystemSettings();
    sequence->setUpCatalog();
    // SQL mode and driver type 2 follow from the PostgreSQL layout; the embedded layout gives
    // false and 0.
    QCOMPARE(startupState().sqlMode, backend == Backend::PostgreSQL);
    QCOMPARE(startupState().driverType, backend == Backend::PostgreSQL ? 2 : 0);
    QVERIFY(FilterTableHooks::hooks().range);
    // Stored definitions may name tables, indexes and fields in the logical form.
    QCOMPARE(FilterTableHooks::hooks().indexName("Log", "_OWNER_IDX"), QStringLiteral("OWNER_IDX_"));
    QCOMPARE(FilterTableHooks::hooks().sortName("Log", "_PRIORITY"), QStringLiteral("PRIORITY_"));
    QCOMPARE(FilterTableHooks::hooks().columnName("Log", "_Title"), QStringLiteral("Title_"));
    QCOMPARE(FilterTableHooks::hooks().tableName("LOG"), QStringLiteral("Log"));
    sequence->readInstallationSettings();
    QVERIFY(sequence->prepareEngine());
    QVERIFY(sequence->openTables());
    // After openTables the work-request view is open and read-only.
    QVERIFY(sequence->workRequestView()->isActive());
    QVERIFY(sequence->workRequestView()->isReadOnly());
    QCOMPARE(sequence->watchTimer()->interval(), 50);
    QVERIFY(sequence->watchTimer()->isActive());

    const bool loggedIn = logIn(*sequence, "RPATEL");
    QVERIFY2(loggedIn, qPrintable(boxes.captions().join(", ")));
    QCOMPARE(boxes.requests().size(), 0);
    QVERIFY(startupState().loggedIn);
    // "[$Current User]" in a filter value now reads as the user.
    QCOMPARE(FilterHooks::resolveVariables("[$Current User]", nullptr), QStringLiteral("RPATEL"));
    // An unknown variable is left as written.
    QCOMPARE(FilterHooks::resolveVariables("[$Other]", nullptr), QStringLiteral("[$Other]"));

    const TMainViewEnvironment env = sequence->environment();
    QCOMPARE(env.database, sequence->database());
    QCOMPARE(env.login, sequence->loginSession());
    QCOMPARE(env.serverDirectory, server);
    QCOMPARE(env.sqlMode, backend == Backend::PostgreSQL);
    // The environment passed to the main view asks for the administration start, and it records
    // RPATEL as the connected person.
    QVERIFY(env.startAdministration);
    QCOMPARE(sequence->loginSession()->connections().recordedPerson(), QStringLiteral("RPATEL"));

    // A setting the session changed goes back to the user's row at the end.
    sequence->userSettings().WriteInteger("Log:DefaultColumns", "Title_", 99);

    // finish stops the watch timer, records the logout and writes the user's changed settings back
    // to the People row.
    sequence->finish();
    QVERIFY(!sequence->watchTimer()->isActive());
    // The logout is recorded: the Login table is empty again.
    Engine::Session check;
    check.addAlias("Kest", sequence->session().aliasParams(DatabaseLocation::MainDatabaseName));
    QVERIFY(check.database("Kest")->tableExists("Login"));
    Engine::Table logins(check.database("Kest"), "Login");
    logins.open();
    QCOMPARE(logins.recordCount(), 0);
    Engine::Table people(check.database("Kest"), "People");
    people.open();
    QVERIFY(people.locate({"Person_"}, {"RPATEL"}));
    // The value 99 written during the session now appears as "Title_=99" in the user's stored
    // settings.
    QVERIFY2(people.fieldByName("Settings_")->asString().contains("Title_=99"),
             qPrintable(people.fieldByName("Settings_")->asString()));
}

void TestStartupSequence::lookupCacheIsSetUp()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    const QString server = layOutServer(dir, *db);
    {
        // The block closes the memo after its batch write, before start-up reads KestSys.ini.
        TIniMemo system(server + "/KestSys.ini");
        system.writeBatch([](TIniMemo &batch) {
            // Priority's table info is stored scrambled; its "priority=2" shows up below as access
            // level 2.
            batch.WriteString("TableInfo", "Priority", scrambleText("priority=2"));
            batch.WriteInteger("TableInfo", "Priority.DisplayType", 0);
            batch.WriteString("TableInfo", "Priority.Label", "Severity");
            // A label for Log is ignored, because Log is not a lookup table.
            batch.WriteString("TableInfo", "Log.Label", "not a lookup");
        });
    }
    auto sequence = newSequence();
    MessageBoxRecorder boxes;
    QVERIFY(startUpTo(*sequence, server, dir.path()));
    TQuilLookupCache *cache = sequence->lookupCache();
    QVERIFY(cache);
    QCOMPARE(TQuilLookupCache::instance(), cache);
    QCOMPARE(sequence->environment().lookupCache, cache);
    // The cache covers the fixed lookup tables and the numbered tables, checked at both ends,
    // Table1 and Table20.
    for (const char *name : {"People", "Priority", "Status", "ExtStat", "Company", "Contact", "Project", "Target",
                             "Product", "ReqType", "Table1", "Table20"})
        QVERIFY2(cache->HasCache(name), name);
    QVERIFY(!cache->HasCache("Log"));
    // The lookup map keys are lower case in the form "table.field=lookup table".
    QVERIFY(cache->LookupMap().contains("log.owner_=people"));
    QCOMPARE(cache->PhysicalTable("Notes"), QStringLiteral("logcmt"));

    // Labels: stored ones, and those that follow the work-request field.
    QCOMPARE(cache->FindCache("priority")->DisplayLabel(), QStringLiteral("Severity"));
    QCOMPARE(cache->FindCache("priority")->AccessLevel(), 2);
    // Without a stored label, ReqType is shown as "Req Type", and People's field label is "User
    // ID".
    QCOMPARE(cache->FindCache("reqtype")->DisplayLabel(), QStringLiteral("Req Type"));
    QCOMPARE(cache->FindCache("people")->FieldLabel(), QStringLiteral("User ID"));

    // The Filter dialog lists lookup values; People's begin with the variable.
    TFilterTable *view = sequence->workRequestView();
    const QStringList owners = FilterValueSource::valuesFor(view, "Owner_");
    // The first value offered for Owner_ is the current-user variable, followed by the people.
    QCOMPARE(owners.value(0), QStringLiteral("[$Current User]"));
    QVERIFY2(owners.contains("RPATEL"), qPrintable(owners.join(", ")));
    TQuilTableCache *priority = cache->FindCache("Priority");
    // EnsureCurrent loads the cache before it is counted and compared.
    priority->EnsureCurrent();
    QVERIFY(priority->Count() > 0);
    QCOMPARE(FilterValueSource::valuesFor(view, "Priority_"), priority->Values(TQuilTableCache::AllValues));
    // A field without a lookup offers its own values, as without the cache.
    const QStringList texts = FilterValueSource::valuesFor(view, "Text1_");
    // Removing the value source and reading Text1_ again shows the cache does not change a field
    // without a lookup. The cache is reinstalled so that finish tears down the usual state.
    LookupCacheSetup::installFilterValueSource(nullptr);
    QCOMPARE(texts, FilterValueSource::valuesFor(view, "Text1_"));
    LookupCacheSetup::installFilterValueSource(cache);

    sequence->finish();
    // finish deletes the cache and clears the global instance as well.
    QVERIFY(!sequence->lookupCache());
    QVERIFY(!TQuilLookupCache::instance());
    QCOMPARE(boxes.requests().size(), 0);
}

void TestStartupSequence::writeHandlersFollowTheTransactionRule_data()
{
    QTest::addColumn<bool>("sqlMode");
    QTest::addColumn<int>("driverType");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("transactions");
    QTest::addColumn<bool>("keyPadding");
    // Outside SQL mode there are neither transactions nor key padding, even with Oracle's driver
    // and ForceTransactions set.
    QTest::newRow("embedded, Oracle settings unused") << false << 1 << true << false << false;
    // MS SQL Server (driver 0) uses transactions only when forced, and is never padded.
    QTest::newRow("MS SQL Server") << true << 0 << false << false << false;
    QTest::newRow("MS SQL Server, forced") << true << 0 << true << true << false;
    // Oracle (driver 1) uses transactions even without forcing, and pads keys.
    QTest::newRow("Oracle") << true << 1 << false << true << true;
    QTest::newRow("Oracle, forced") << true << 1 << true << true << true;
    // PostgreSQL (driver 2) uses transactions without forcing and gets no key padding.
    QTest::newRow("PostgreSQL") << true << 2 << false << true << false;
}

// Transactions when SQL mode is on and the driver asks for them or
// ForceTransactions is set; key padding under Oracle only.
void TestStartupSequence::writeHandlersFollowTheTransactionRule()
{
    QFETCH(bool, sqlMode);
    QFETCH(int, driverType);
    QFETCH(bool, force);
    QFETCH(bool, transactions);
    QFETCH(bool, keyPadding);
    // The dialect supplies the section name, so each row's settings hold the ServerName section
    // for its own driver.
    const QString section = SqlDialect::forDriver(DriverType(driverType)).settingsSection();
    TIniMemo settings;
    settings.SetText(QStringLiteral("[Settings]\nDriverType=%1\nForceTransactions=%2\n[%3]\nServerName=kest\n")
                         .arg(driverType)
                         .arg(force ? 1 : 0)
                         .arg(section));
    TQuilSQLConnect connect;
    connect.applySettings(settings);
    const TStartupSequence::WriteHandlers handlers = TStartupSequence::writeHandlersFor(sqlMode, connect);
    QCOMPARE(handlers.transactions, transactions);
    QCOMPARE(handlers.keyPadding, keyPadding);
}

// Start-up attaches the write handlers to the user table and the
// work-request view where rows are written in transactions (PostgreSQL),
// not on the embedded database; and the trace tells what the database is.
void TestStartupSequence::startupAttachesWriteHandlersAndTracesTheServer()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    const QString server = layOutServer(dir, *db);

    auto sequence = newSequence();
    QStringList withTransactions;
    QStringList padded;
    // Both hooks only record the table names they are given, in place of installing the real
    // handlers.
    sequence->installTransactions = [&withTransactions](Engine::Dataset &dataset, Engine::Database &) {
        withTransactions << static_cast<Engine::Table &>(dataset).tableName();
    };
    sequence->installKeyPadding = [&padded](Engine::Table &table, const SqlDialect &) { padded << table.tableName(); };
    const QString traceFile = dir.filePath("KestTrace.txt");
    TraceLog::setTraceFileName(traceFile);
    TraceLog::startFileTrace();
    // The guard stops the file trace on every exit, including a failed check.
    auto stopTrace = qScopeGuard([] { TraceLog::stopFileTrace(); });
    MessageBoxRecorder boxes;
    QVERIFY(startUpTo(*sequence, server, dir.path()));
    QVERIFY2(logIn(*sequence, "RPATEL"), qPrintable(boxes.captions().join(", ")));

    const TCatalog &names = catalog();
    // On PostgreSQL the work requests (Log) and the users (People) get transaction handlers, in
    // that order; the embedded database gets none.
    const QStringList expected = backend == Backend::PostgreSQL
        ? QStringList{names.tableName(CatalogTable::Log), names.tableName(CatalogTable::People)}
        : QStringList();
    QCOMPARE(withTransactions, expected);
    QCOMPARE(padded, QStringList()); // PostgreSQL keeps empty texts apart from NULL
    // finish comes before the trace is read, so the file holds the whole run.
    sequence->finish();

    QFile file(traceFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString trace = QString::fromUtf8(file.readAll());
    const auto traced = [&trace](const QString &caption, const QString &text) {
        // The caption is left-aligned in a 20-character field: "Type:" is followed by 15 spaces,
        // then one more space and the text.
        return trace.contains(QStringLiteral(" %1 %2").arg(caption, -20).arg(text));
    };
    if (backend == Backend::PostgreSQL) {
        QVERIFY2(traced("Type:", "POSTGRESQL"), qPrintable(trace));
        QVERIFY2(traced("Version:", "PostgreSQL "), qPrintable(trace));
    } else {
        QVERIFY2(traced("Type:", "PARADOX Tables"), qPrintable(trace));
        QVERIFY2(traced("Database Path:", QDir::toNativeSeparators(server + "/Database")), qPrintable(trace));
        // An empty text checks only that the padded caption line for the database size is present.
        QVERIFY2(traced("Database Size:", QString()), qPrintable(trace));
    }
}

// A hand-edited restriction naming a field the work requests do not have
// ("Projct_" for "Project_") must not let the user see every work request:
// nothing is shown, and a message says why, as for a damaged restriction.
void TestStartupSequence::restrictionOnAMissingFieldShowsNothingAndSaysWhy()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    QTemporaryDir dir;
    const QString server = layOutServer(dir, *db);
    auto sequence = newSequence();
    MessageBoxRecorder boxes;
    QVERIFY(startUpTo(*sequence, server, dir.path()));

    // The People row is edited after start-up but before the login, so the login reads the
    // misspelt restriction.
    Engine::Table people(sequence->database(), "People");
    people.open();
    QVERIFY(people.locate({"Person_"}, {"RPATEL"}));
    people.edit();
    Engine::Field *settings = people.fieldByName("Settings_");
    // The restriction section is appended to the stored settings, naming "Projct_" with the value
    // Apollo.
    settings->setValue(settings->asString() + "\r\n[Restriction:Filters]\r\nProjct_.1=Apollo\r\n");
    people.post();
    people.close();

    QVERIFY(logIn(*sequence, "RPATEL"));
    // The login still succeeds and shows exactly one box, which quotes the unknown field.
    QCOMPARE(boxes.captions(), QStringList({"Record Restriction"}));
    QVERIFY2(boxes.requests().first().text.contains("\"Projct_\""), qPrintable(boxes.requests().first().text));
    // The global restriction is left non-empty, so it still applies instead of being dropped.
    QVERIFY(UserRestriction::global().count() > 0);

    {
        // The block closes the work-request table before finish.
        TFilterTable workRequests(sequence->database(), "Log");
        workRequests.setSortOrFilter(true);
        workRequests.open();
        // No row is visible and none counts as restricted-through, which proves the damaged
        // restriction hides every work request.
        QCOMPARE(workRequests.RecNum(), qint64(0));
        QCOMPARE(workRequests.RestrictedCount(), qint64(0));
    }
    sequence->finish();
    // Clears the global restriction so that later tests do not inherit it.
    UserRestriction::global().clear();
}

QTEST_MAIN(TestStartupSequence)
#include "test_startup_sequence.moc"
