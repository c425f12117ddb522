/*
 * Test support for login code. LoginFixture builds a fresh database with the People table and,
 * unless asked not to, the Login and SysInfo tables. It registers one engine session under a
 * network user in a temporary control folder. It also wires a TLoginEnvironment to the fixture's
 * own catalog, settings, permission and login info. Tests insert people with addPeople(), create
 * sessions with login() and check results with the SQL helpers. LOGIN_BACKEND_ROWS adds the data
 * function that runs a test once per backend.
 */
#pragma once

#include "access/login_info.h"
#include "access/login_session.h"
#include "platform/crypto/password_hash.h"
#include "access/permission.h"
#include "core/ini_memo.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/memory_settings_store.h"
#include "support/test_databases.h"

#include <QTemporaryDir>
#include <QtTest>

// Passwords in tests are hashed at a low cost: the method is the same, the wait is not.
constexpr int TestIterations = 1000;

// One People row; its defaults let a test set only the fields it cares about.
struct TPersonRow
{
    QString id;
    QString perm = QStringLiteral("User");
    QString password;        // typed form; hashed on the way in
    QString netLogin;
    int inactive = 0;
    QString settings;        // user settings text
    QString storedPassword;  // when set: stored as it is, instead of hashing password
    QString firstName = QStringLiteral("First");
    QString lastName = QStringLiteral("Last");
    QString defaultProject;
    QString profile;
    int profileType = 1;
};

// A fresh database with the users and connection tables, one engine session
// registered in a control folder under the given network user, and the
// objects a login works with.
struct LoginFixture
{
    // SQL mode means any backend other than SQLite. sqlMode is declared before catalog, so its
    // value is set by the time the catalog's initializer reads it. controlDir is declared first,
    // so the folder exists before the session is pointed at it.
    explicit LoginFixture(const TestDatabase &db, const QString &networkUser = QStringLiteral("WS1"),
                          bool connectionTables = true)
        : sqlMode(db.backend() != Engine::Backend::SQLite)
        , catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql)
    {
        session.setUserName(networkUser);
        session.setNetFileDir(controlDir.path());
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        database->createTable(catalogTableDef(catalog, CatalogTable::People));
        // Leaving out the connection tables lets a test see how login code copes when they are
        // missing.
        if (connectionTables) {
            database->createTable(catalogTableDef(catalog, CatalogTable::Login));
            database->createTable(catalogTableDef(catalog, CatalogTable::SysInfo));
        }
        environment.database = database;
        environment.catalog = &catalog;
        environment.registry = &registry;
        environment.userSettings = &userSettings;
        environment.permission = &permission;
        environment.info = &info;
        environment.networkUserName = networkUser;
        environment.sqlMode = sqlMode;
        environment.defaultTabSettingsFile = QStringLiteral("/server/Default.ats");
        // The login side hashes at the same cost that addPeople() uses.
        environment.passwordIterations = TestIterations;
    }

    void addPeople(const QList<TPersonRow> &rows)
    {
        const TFieldNames &f = catalog.fields();
        Engine::Table people(database, catalog.tableName(CatalogTable::People));
        people.open();
        for (const TPersonRow &row : rows) {
            people.insert();
            people.fieldByName(f.person)->setValue(row.id);
            people.fieldByName(f.firstName)->setValue(row.firstName);
            people.fieldByName(f.lastName)->setValue(row.lastName);
            people.fieldByName(f.perm)->setValue(row.perm);
            // A null storedPassword means the typed password is hashed. A set value is written as
            // it is, and an empty one becomes SQL NULL: storedPassword = QString("") is not null
            // but is empty, so the field is left NULL.
            const QString stored = row.storedPassword.isNull() ? PasswordHash::hash(row.password, TestIterations)
                                                               : row.storedPassword;
            people.fieldByName(f.password)->setValue(stored.isEmpty() ? QVariant() : QVariant(stored));
            people.fieldByName(f.netLogin)->setValue(row.netLogin);
            people.fieldByName(f.inactive)->setValue(row.inactive);
            people.fieldByName(f.settings)->setValue(row.settings);
            people.fieldByName(f.defaultProject)->setValue(row.defaultProject);
            people.fieldByName(f.profile)->setValue(row.profile);
            people.fieldByName(f.profileType)->setValue(row.profileType);
            people.post();
        }
    }

    std::unique_ptr<TLoginSession> login() { return std::make_unique<TLoginSession>(environment); }

    // One value of a table by SQL, "" for NULL.
    QString value(const QString &sql) const
    {
        Engine::Query query(database, sql);
        query.open();
        return query.isEmpty() ? QStringLiteral("<none>") : query.field(0)->asString();
    }
    QString storedPassword(const QString &id) const
    {
        return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '%4'")
                         .arg(catalog.fields().password, catalog.tableName(CatalogTable::People),
                              catalog.fields().person, id));
    }
    qint64 count(CatalogTable table) const
    {
        // COUNT(*) returns one row, so its text converts to the count.
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + catalog.tableName(table)).toLongLong();
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir controlDir;
    bool sqlMode;
    TCatalog catalog;
    Engine::Session session;
    Engine::Database *database = nullptr;
    MemorySettingsStore registry;
    TIniMemo userSettings;
    TQuilPermission permission;
    TLoginInfo info;
    // The environment holds pointers to the members above, so anything that uses it must not
    // outlive the fixture.
    TLoginEnvironment environment;
};

// Generates the test's _data slot: a backend column that the test reads with QFETCH(Backend,
// backend), and one row for each backend from testBackends(), named after that backend.
#define LOGIN_BACKEND_ROWS(function)                                                                 \
    void function##_data()                                                                           \
    {                                                                                                \
        addBackendColumn();                                                                          \
        for (Engine::Backend b : testBackends())                                                     \
            QTest::newRow(qPrintable(Engine::backendName(b))) << b;                                  \
    }
