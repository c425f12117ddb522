#pragma once

#include "platform/engine/backends.h"
#include "platform/engine/driver.h"
#include "support/test_servers.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(Engine::Backend)

// A fresh, empty database for one test: an SQLite file in a temporary folder,
// or a schema of its own on the test PostgreSQL server (dropped afterwards).
class TestDatabase
{
public:
    static std::unique_ptr<TestDatabase> create(Engine::Backend backend, const PostgresSettings *postgres);
    ~TestDatabase();

    const Engine::ConnectionParams &params() const { return m_params; }
    Engine::Backend backend() const { return m_params.backend; }
    std::unique_ptr<Engine::Connection> connect() const { return Engine::openConnection(m_params); }
    QString folder() const { return m_dir.path(); }

private:
    TestDatabase() = default;

    QTemporaryDir m_dir;
    Engine::ConnectionParams m_params;
};

// For a _data() function: a "backend" column with one row per backend, each
// row name prefixed (e.g. "sqlite: key violation").
void addBackendColumn();
void addBackendRows(const char *caseName);
QList<Engine::Backend> testBackends();

// Inside a test slot: `var` is a fresh database on the given backend, or the
// test ends as KEST_REQUIRE_POSTGRES decides when PostgreSQL is not there.
#define KEST_TEST_DATABASE(var, backendValue)                                                \
    std::unique_ptr<TestDatabase> var;                                                      \
    if ((backendValue) == Engine::Backend::PostgreSQL) {                                    \
        KEST_REQUIRE_POSTGRES(var##Server_);                                                \
        var = TestDatabase::create(backendValue, &var##Server_);                            \
    } else {                                                                                \
        var = TestDatabase::create(backendValue, nullptr);                                  \
    }                                                                                       \
    QVERIFY(var)
