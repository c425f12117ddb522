/*
 * Builds a database laid out as an installation's for main-window tests and logs one user into it.
 * The constructor first points the base sets and the startup state at the catalog, then creates
 * every catalog table, fills the demo work requests in one transaction, and rewrites each person's
 * password with a cheap hash. After that it fills the login environment, logs the user in, and
 * fills the main view environment from the same objects, including the login session just made.
 * The destructor resets the process-wide login info.
 */
#pragma once

#include "access/login_info.h"
#include "access/login_session.h"
#include "platform/crypto/password_hash.h"
#include "access/permission.h"
#include "core/ini_memo.h"
#include "core/startup_state.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/demo_data.h"
#include "database/sql_dialect.h"
#include "database/table_create.h"
#include "mainview/main_view_environment.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table_hooks.h"
#include "recordsets/base_sets.h"
#include "recordsets/log_range_hook.h"
#include "support/memory_settings_store.h"
#include "support/test_databases.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A database laid out as an installation's, with demo work requests, one
// user logged in, and the environment the main window is created with.
struct MainViewFixture
{
    // Hash cost both for the rewritten demo passwords and for the login environment, so logging in
    // with "demo" compares hashes made at the same cost.
    static constexpr int TestIterations = 1000;

    // sqlMode is true for every backend except SQLite, and it is declared before catalog so the
    // catalog is built with it. The log range hook asks the global loginInfo for the user id each
    // time it runs, so it follows whoever logIn logged in.
    explicit MainViewFixture(const TestDatabase &db, int workRequests = 120,
                             const QString &user = QStringLiteral("ADMIN"))
        : sqlMode(db.backend() != Engine::Backend::SQLite)
        , catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql)
        , filterHooks(FilterHooks::catalogHooks(catalog))
        , tableHooks(FilterTableHooks::Hooks(logRangeHooks(catalog, [] { return loginInfo().userId; })))
    {
        // Both calls change process-wide state, so they come before any table, demo row or login
        // that may read it.
        BaseSets::useCatalog(catalog);
        startupState().sqlMode = sqlMode;
        session.setUserName(QStringLiteral("WS1"));
        session.setNetFileDir(controlDir.path());
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        createTables();
        DemoData::TDemoOptions demo;
        demo.workRequests = workRequests;
        // The demo rows are committed before cheapPasswords and the login read the People table.
        database->startTransaction();
        DemoData::generate(*database, catalog, demo);
        database->commit();
        // Must follow the demo data, since it rewrites the person rows that the demo generator
        // made.
        cheapPasswords();

        loginEnvironment.database = database;
        loginEnvironment.catalog = &catalog;
        loginEnvironment.registry = &registry;
        loginEnvironment.userSettings = &userSettings;
        loginEnvironment.permission = &permission;
        // The global login info is what the log range hook reads and what the destructor resets.
        loginEnvironment.info = &loginInfo();
        loginEnvironment.networkUserName = QStringLiteral("WS1");
        loginEnvironment.sqlMode = sqlMode;
        loginEnvironment.defaultTabSettingsFile = defaultTabFile();
        loginEnvironment.passwordIterations = TestIterations;
        // A failed QVERIFY or QCOMPARE inside logIn only returns from logIn, so the constructor
        // still goes on filling the environment.
        logIn(user);

        environment.database = database;
        environment.catalog = &catalog;
        environment.systemSettings = &systemSettings;
        environment.userSettings = &userSettings;
        environment.registry = &registry;
        environment.permission = &permission;
        // A raw pointer to the session that logIn made; the fixture's unique_ptr keeps it alive.
        environment.login = login.get();
        environment.sqlMode = sqlMode;
        environment.defaultTabSettingsFile = defaultTabFile();
        environment.serverDirectory = serverDir.path();
    }

    // Puts a default-constructed login info back so the next test does not see this user.
    ~MainViewFixture() { loginInfo() = TLoginInfo(); }

    void logIn(const QString &user)
    {
        login = std::make_unique<TLoginSession>(loginEnvironment);
        // The steps run in the dialog's order: prepare, open the dialog, enter the id, then
        // validate the password every person was given in cheapPasswords.
        QVERIFY(login->prepare());
        login->beginDialog();
        login->setLoginId(user);
        QCOMPARE(int(login->validate(QStringLiteral("demo"))), int(TLoginSession::Outcome::LoggedIn));
    }

    QString defaultTabFile() const { return serverDir.filePath(QStringLiteral("Default.atp")); }

    // One value by SQL, "" for NULL.
    QString value(const QString &sql) const
    {
        Engine::Query query(database, sql);
        query.open();
        return query.isEmpty() ? QString() : query.field(0)->asString();
    }
    qint64 count(const QString &where = QString()) const
    {
        // The where text is appended as raw SQL after " WHERE "; with no text it counts every row
        // of the Log table.
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + catalog.tableName(CatalogTable::Log)
                     + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toLongLong();
    }

    bool sqlMode;
    TCatalog catalog;
    FilterHooks::Scope filterHooks;
    FilterTableHooks::Scope tableHooks;
    QTemporaryDir controlDir;
    QTemporaryDir serverDir;
    Engine::Session session;
    Engine::Database *database = nullptr;
    MemorySettingsStore registry;
    TIniMemo userSettings;
    TIniMemo systemSettings;
    TQuilPermission permission;
    TLoginEnvironment loginEnvironment;
    std::unique_ptr<TLoginSession> login;
    TMainViewEnvironment environment;

private:
    // PostgreSQL tables go through TTableCreate with PostgreSQL dialect SQL, with their indexes
    // created after each table; every other backend takes the engine's own createTable.
    void createTables()
    {
        for (const Engine::TableDef &def : allCatalogTableDefs(catalog)) {
            if (database->backend() != Engine::Backend::PostgreSQL) {
                database->createTable(def);
                continue;
            }
            TTableCreate creator(catalog, SqlDialect::forDriver(DriverType::PostgreSql).sql());
            TTableCreate::TCreateOptions options;
            options.catalogTableName = def.name;
            creator.createTable(*database, def, def.name, options);
            creator.createIndexes(*database, def.name, true);
        }
    }

    // The demo passwords are hashed at full cost; tests log in with a cheap hash.
    void cheapPasswords()
    {
        const TFieldNames &f = catalog.fields();
        // Each person row is edited and posted in turn, so every user, active or not, ends with
        // the hash of "demo".
        Engine::Table people(database, catalog.tableName(CatalogTable::People));
        people.open();
        for (people.first(); !people.eof(); people.next()) {
            people.edit();
            people.fieldByName(f.password)->setValue(PasswordHash::hash(QStringLiteral("demo"), TestIterations));
            people.post();
        }
    }
};
