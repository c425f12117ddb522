/*
 * Lays out a new server directory. It creates the folders; the database (an SQLite file or a
 * PostgreSQL database) with every missing catalog table; either demo data or a first ADMIN user;
 * an optional client role; and a KestSys.ini that points the clients at it. create runs these
 * steps in order and records each file or folder it makes in a CreatedPaths object. If any step
 * throws, that object's destructor removes them again, and only the final keep call lets them
 * stay. The database work runs in one transaction in fillDatabase, so a failure there rolls back
 * the tables as well.
 */
#include "database/server_layout.h"

#include "core/ini_memo.h"
#include "platform/crypto/password_hash.h"
#include "core/kest_error.h"
#include "core/shared_file.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "database/client_role.h"
#include "database/database_location.h"
#include "database/demo_data.h"
#include "database/password_scrambler.h"
#include "database/table_create.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace ServerLayout {

namespace {

const QString SettingsFileName = QStringLiteral("KestSys.ini");
// 0640 is octal: the owner reads and writes, the group reads, and others get nothing.
constexpr int SettingsFileMode = 0640;
// The users' profile type "the installation's default tabs".
constexpr int DefaultProfileType = 1;
// The folders are created in this order, so Template exists before its Print and Mail subfolders;
// makeFolder creates only one level at a time.
const QStringList Folders = {QStringLiteral("Database"), QStringLiteral("Attach"), QStringLiteral("Template"),
                             QStringLiteral("Template/Print"), QStringLiteral("Template/Mail"),
                             QStringLiteral("NetFiles")};

// What this run created, removed again in reverse order when it fails.
class CreatedPaths
{
public:
    void add(const QString &path) { m_paths.append(path); }
    // After keep the list is empty, and the destructor removes nothing.
    void keep() { m_paths.clear(); }
    // The destructor runs on every exit from create, including exceptions. Files are removed
    // before the folders that hold them, since rmdir only removes an empty folder.
    ~CreatedPaths()
    {
        for (auto it = m_paths.crbegin(); it != m_paths.crend(); ++it) {
            const QFileInfo info(*it);
            if (info.isDir())
                QDir().rmdir(*it);
            else
                QFile::remove(*it);
        }
    }

private:
    QStringList m_paths;
};

void makeFolder(const QString &path, CreatedPaths &created)
{
    // A folder that is already there is neither recreated nor recorded, so a failed run never
    // removes something it did not make.
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkdir(path))
        throw KestError(QStringLiteral("Cannot create the folder %1.").arg(path));
    created.add(path);
}

QString settingsText(const TServerLayoutOptions &options)
{
    TIniMemo ini;
    ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("DatabaseLevel"), 9);
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), QStringLiteral("Database"));
    ini.WriteString(QStringLiteral("Settings"), QStringLiteral("NetFileDir"), QStringLiteral("NetFiles"));
    ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("UseSQL"), options.usePostgres ? 1 : 0);
    ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("MailEnabled"), 1);
    // The PostgreSQL section and the driver entries are written only for a server setup; an
    // embedded setup gets none of them.
    if (options.usePostgres) {
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("DriverType"), 2);
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Driver"), QStringLiteral("POSTGRESQL"));
        ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("ServerName"), options.postgres.server);
        ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("DatabaseName"), options.postgres.database);
        // The clients log in as the client role when there is one: the owner's
        // password has no business in a file every client reads.
        const bool client = !options.postgres.clientRole.isEmpty();
        // The client role is written in lower case, the same form fillDatabase logs.
        ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("UserName"),
                        client ? options.postgres.clientRole.toLower() : options.postgres.user);
        // Whichever password is chosen is stored scrambled with the installation's key.
        ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("Password"),
                        scrambleText(client ? options.postgres.clientPassword : options.postgres.password));
        if (!options.postgres.schema.isEmpty())
            ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("Schema"), options.postgres.schema);
        if (!options.postgres.sslMode.isEmpty())
            ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("SslMode"), options.postgres.sslMode);
        if (!options.postgres.sslRootCert.isEmpty())
            ini.WriteString(QStringLiteral("PostgreSQL"), QStringLiteral("SslRootCert"), options.postgres.sslRootCert);
    }
    ini.WriteInteger(QStringLiteral("Database Admin"), QStringLiteral("ShutDown"), 0);
    ini.WriteInteger(QStringLiteral("Database Admin"), QStringLiteral("ShutdownActive"), 0);
    // The work-request columns a new installation shows, with their display
    // widths in characters (a title of 80 characters would push every other
    // column off the screen).
    const QList<QPair<QString, int>> columns = {
        {QStringLiteral("_ID"), 6},        {QStringLiteral("_Title"), 30},     {QStringLiteral("_PRIORITY"), 10},
        {QStringLiteral("_STATUS"), 12},   {QStringLiteral("_OWNER"), 10},     {QStringLiteral("_Project"), 14},
        {QStringLiteral("_Req_Type"), 12}, {QStringLiteral("_OPEN_DATE"), 10}, {QStringLiteral("_Target_Date"), 10},
    };
    // Each pair becomes one key of the Log:DefaultColumns section, the field name mapped to its
    // width.
    for (const auto &[field, width] : columns)
        ini.WriteInteger(QStringLiteral("Log:DefaultColumns"), field, width);
    return ini.Text();
}

Engine::ConnectionParams postgresParams(const TPostgresTarget &target)
{
    Engine::ConnectionParams params;
    params.backend = Engine::Backend::PostgreSQL;
    // Only the last colon splits host and port. For example, "dbhost:5433" gives host dbhost and
    // port 5433. "dbhost" keeps port 0, and a colon at position 0 leaves the whole text as the
    // host.
    const qsizetype colon = target.server.lastIndexOf(u':');
    params.host = colon > 0 ? target.server.left(colon) : target.server;
    params.port = colon > 0 ? target.server.mid(colon + 1).toInt() : 0;
    // A colon followed by something that is not a positive number, as in "dbhost:x" or "dbhost:",
    // is refused rather than connecting to port 0.
    if (colon > 0 && params.port <= 0)
        throw KestError(QStringLiteral("The server %1 does not end in a valid port number.").arg(target.server));
    params.databaseName = target.database;
    params.userName = target.user;
    params.password = target.password;
    params.schema = target.schema;
    params.sslMode = target.sslMode;
    params.sslRootCert = target.sslRootCert;
    return params;
}

bool hasUsers(Engine::Database &database, const TCatalog &catalog)
{
    const QString people = catalog.tableName(CatalogTable::People);
    // A missing People table counts as having no users.
    if (!database.tableExists(people))
        return false;
    Engine::Query query(&database, QStringLiteral("SELECT COUNT(*) FROM ") + people);
    query.open();
    // COUNT(*) always returns exactly one row, so the first field is read without checking for an
    // empty result.
    return query.field(0)->asInteger() > 0;
}

// The ADMIN password for a database that would have no users, asked for
// before anything is written; empty when it will have users anyway.
QString firstAdministratorPassword(Engine::Database &database, const TCatalog &catalog,
                                   const TServerLayoutOptions &options)
{
    // When demo data is requested, or People already has rows, no administrator is written and no
    // password is asked for.
    if (options.demo || options.demoWorkRequests > 0 || hasUsers(database, catalog))
        return QString();
    // adminPassword is an optional callback. When it is unset or returns an empty text, the run
    // stops here, before the transaction starts.
    const QString password = options.adminPassword ? options.adminPassword() : QString();
    if (password.isEmpty())
        throw KestError(QStringLiteral("A new installation needs a password for its ADMIN user; none was given."));
    return password;
}

// The administrator of a new installation, with the rights of the group
// System, as the login would create it on an empty user table.
void writeFirstAdministrator(Engine::Database &database, const TCatalog &catalog, const QString &password)
{
    const TFieldNames &f = catalog.fields();
    // The table and column names come from the catalog. The values are bound by position, in the
    // order of the column list.
    Engine::Query insert(&database, QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:p0, :p1, :p2, :p3, :p4, :p5)")
                                        .arg(catalog.tableName(CatalogTable::People), f.person, f.firstName, f.perm,
                                             f.inactive, f.profileType, f.password));
    // The user is written as active (0), with the default profile type. Only the hash of the
    // password is stored.
    const QVariantList values{QStringLiteral("ADMIN"), QStringLiteral("Administrator"), QStringLiteral("System"), 0,
                              DefaultProfileType, PasswordHash::hash(password)};
    for (int i = 0; i < values.size(); ++i)
        insert.setParam(i, values.at(i));
    insert.execSql();
}

// Every catalog table that is missing, then the demo data or the first
// administrator; all or nothing.
void fillDatabase(Engine::Database &database, const TServerLayoutOptions &options)
{
    const TCatalog catalog;
    QStringList existing;
    // Existing tables are listed first, so the refusal below happens before anything is written.
    for (const Engine::TableDef &def : allCatalogTableDefs(catalog)) {
        if (database.tableExists(def.name))
            existing.append(def.name);
    }
    // With addToExisting, tables already there are kept and skipped, and only the missing ones are
    // created.
    if (!existing.isEmpty() && !options.addToExisting)
        throw KestError(QStringLiteral("The database %1 already holds the tables %2.")
                            .arg(database.location(), existing.join(QLatin1String(", "))));
    // Asked for before the first table is created: a refusal leaves nothing behind.
    const QString adminPassword = firstAdministratorPassword(database, catalog, options);

    // One transaction covers the tables, the administrator, the demo data and the role. The
    // catch-all below rolls it back on any exception and rethrows it for create to report.
    database.startTransaction();
    try {
        for (const Engine::TableDef &def : allCatalogTableDefs(catalog)) {
            if (existing.contains(def.name))
                continue;
            if (options.log)
                options.log(QStringLiteral("table %1").arg(def.name));
            // The embedded database builds each table from its definition through the engine
            // alone.
            if (database.dialect().isEmbedded()) {
                database.createTable(def);
                continue;
            }
            // A server gets the program's own statements: its column defaults
            // and NOT NULL flags, and indexes the engine's paging can use.
            TTableCreate creator(catalog, database.dialect());
            TTableCreate::TCreateOptions createOptions;
            createOptions.catalogTableName = def.name;
            creator.createTable(database, def, def.name, createOptions);
            creator.createIndexes(database, def.name, true);
        }
        if (!adminPassword.isEmpty())
            writeFirstAdministrator(database, catalog, adminPassword);
        if (options.demo || options.demoWorkRequests > 0) {
            QElapsedTimer timer;
            timer.start();
            DemoData::TDemoOptions demo;
            demo.workRequests = options.demoWorkRequests;
            // The elapsed time is shown in whole seconds. For example, 12,345 ms appears as 12 s.
            demo.progress = [&](int written) {
                if (options.log)
                    options.log(QStringLiteral("demo data: %1 work requests (%2 s)").arg(written).arg(timer.elapsed() / 1000));
            };
            DemoData::generate(database, catalog, demo);
        }
        // With the tables, so that a role that cannot be set up leaves no tables behind either.
        if (options.usePostgres && !options.postgres.clientRole.isEmpty()) {
            if (options.log)
                options.log(QStringLiteral("client role %1").arg(options.postgres.clientRole.toLower()));
            ClientRole::grant(database, options.postgres.clientRole, options.postgres.clientPassword,
                              options.postgres.schema);
        }
        database.commit();
    } catch (...) {
        database.rollback();
        throw;
    }
}

} // namespace

void create(const TServerLayoutOptions &options)
{
    if (options.directory.isEmpty())
        throw KestError(QStringLiteral("No server directory given."));
    // The path is made absolute and cleaned, so relative paths and ".." resolve to one stable name
    // for the paths below and the error texts.
    const QString directory = QDir::cleanPath(QDir(options.directory).absolutePath());
    const QString settingsFile = QDir(directory).filePath(SettingsFileName);
    // A directory that already holds KestSys.ini counts as an installation. Without addToExisting
    // it is refused; with it, the settings file is left untouched.
    const bool hadSettings = QFileInfo::exists(settingsFile);
    if (hadSettings && !options.addToExisting)
        throw KestError(QStringLiteral("%1 already holds a server directory (%2); add --add to add to it.")
                            .arg(directory, SettingsFileName));

    CreatedPaths created;
    if (!QFileInfo(directory).isDir()) {
        // mkpath also makes any missing parent folders; only the directory itself is recorded.
        if (!QDir().mkpath(directory))
            throw KestError(QStringLiteral("Cannot create the folder %1.").arg(directory));
        created.add(directory);
    }
    for (const QString &folder : Folders)
        makeFolder(QDir(directory).filePath(folder), created);

    Engine::Session session;
    Engine::ConnectionParams params;
    if (options.usePostgres) {
        params = postgresParams(options.postgres);
    } else {
        params.backend = Engine::Backend::SQLite;
        params.databaseFile = QDir(directory).filePath(QStringLiteral("Database/") + DatabaseLocation::DatabaseFileName);
    }
    // A new embedded database is built under another name and renamed when complete.
    const bool newFile = !options.usePostgres && !QFileInfo::exists(params.databaseFile);
    const QString finalFile = params.databaseFile;
    if (newFile) {
        params.databaseFile += QStringLiteral(".new");
        params.createIfMissing = true;
        // Any .new file already there is removed first, so the build starts from a fresh file.
        QFile::remove(params.databaseFile);
        created.add(params.databaseFile);
        // The "-journal" file is recorded as well, since SQLite may leave one beside the database
        // file.
        created.add(params.databaseFile + QStringLiteral("-journal"));
    }
    session.addAlias(DatabaseLocation::MainDatabaseName, params);
    try {
        fillDatabase(*session.database(DatabaseLocation::MainDatabaseName), options);
    } catch (const Engine::EngineError &error) {
        throw KestError(QStringLiteral("Cannot create the database %1: %2")
                            .arg(options.usePostgres ? options.postgres.server + u'/' + options.postgres.database : finalFile,
                                 error.message()));
    }
    // The databases are closed before the rename, so the .new file is no longer held open.
    session.closeDatabases();
    // If the rename fails, the .new file is still recorded and is removed as the exception leaves
    // create.
    if (newFile && !QFile::rename(params.databaseFile, finalFile))
        throw KestError(QStringLiteral("Cannot rename %1 to %2.").arg(params.databaseFile, finalFile));

    // An existing KestSys.ini is never rewritten, even with addToExisting.
    if (!hadSettings) {
        // It may hold the server password: the installation's group reads it, nobody else.
        SharedFile::replace(settingsFile, settingsText(options).toUtf8(), {QString(), SettingsFileMode});
        created.add(settingsFile);
    }
    // This is reached only when every step has succeeded; from here on nothing is removed.
    created.keep();
}

} // namespace ServerLayout
