/*
 * Builds and tears down per-test databases, and the QtTest data rows that run a test once per
 * backend. create fills in connection parameters for an SQLite file in the object's temporary
 * folder or for a uniquely named PostgreSQL schema. The destructor drops that schema again, and
 * the SQLite file goes away with the folder.
 */
#include "support/test_databases.h"
#include "platform/engine/backends.h"

#include <QRandomGenerator>

std::unique_ptr<TestDatabase> TestDatabase::create(Engine::Backend backend, const PostgresSettings *postgres)
{
    std::unique_ptr<TestDatabase> db(new TestDatabase);
    db->m_params.backend = backend;
    if (backend == Engine::Backend::SQLite) {
        db->m_params.databaseFile = db->m_dir.filePath(QStringLiteral("kest.db"));
        db->m_params.createIfMissing = true;
    } else if (backend == Engine::Backend::PostgreSQL && postgres) {
        db->m_params.host = postgres->host;
        db->m_params.port = postgres->port;
        db->m_params.userName = postgres->user;
        db->m_params.password = postgres->password;
        db->m_params.databaseName = postgres->database;
        // The process id plus 24 random bits, written as six zero-padded hex digits, keeps
        // parallel test processes apart: pid 4242 with random 0x00ab12 gives "t4242_00ab12".
        db->m_params.schema = QStringLiteral("t%1_%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    }
    return db;
}

TestDatabase::~TestDatabase()
{
    // SQLite, and PostgreSQL created without server settings, leave the schema empty, so there is
    // nothing to drop.
    if (m_params.backend != Engine::Backend::PostgreSQL || m_params.schema.isEmpty())
        return;
    // A destructor is noexcept, so an escaping exception would terminate the program; any failure
    // is swallowed instead.
    try {
        Engine::ConnectionParams admin = m_params;
        admin.schema.clear();
        Engine::openConnection(admin)->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_params.schema));
    } catch (...) {
        // A schema left behind on a throwaway test server harms nobody.
    }
}

QList<Engine::Backend> testBackends()
{
    return {Engine::Backend::SQLite, Engine::Backend::PostgreSQL};
}

void addBackendColumn()
{
    QTest::addColumn<Engine::Backend>("backend");
}

void addBackendRows(const char *caseName)
{
    for (Engine::Backend backend : testBackends()) {
        // The backend's name is lowercased and put before the case name, so every backend gets a
        // distinct row name.
        const QByteArray name = Engine::backendName(backend).toLower().toUtf8() + ": " + caseName;
        QTest::newRow(name.constData()) << backend;
    }
}
