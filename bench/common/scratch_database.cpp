/*
 * Gives each run a database of its own. fresh picks a new SQLite file or a per-process PostgreSQL
 * schema, and the Cleanup destructor drops that schema when it goes out of scope.
 */
#include "scratch_database.h"

#include "bench_report.h"

#include "platform/engine/backends.h"
#include "platform/engine/engine_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace ScratchDatabase {

Engine::ConnectionParams fresh(const BenchBasics &options, Engine::Backend backend, const QString &name)
{
    Engine::ConnectionParams params;
    if (backend == Engine::Backend::SQLite) {
        QDir().mkpath(options.workFolder);
        params.backend = Engine::Backend::SQLite;
        params.databaseFile = QDir(options.workFolder).filePath(name + QStringLiteral(".db"));
        params.createIfMissing = true;
        // Removing the file and its rollback journal lets createIfMissing start from an empty
        // database.
        QFile::remove(params.databaseFile);
        QFile::remove(params.databaseFile + QStringLiteral("-journal"));
    } else {
        params = options.postgres;
        params.schema = QStringLiteral("kest_bench_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
    }
    return params;
}

Cleanup::~Cleanup()
{
    if (m_params.backend != Engine::Backend::PostgreSQL)
        return;
    try {
        // Connects with the schema cleared, then drops the run's schema with everything in it.
        Engine::ConnectionParams admin = m_params;
        admin.schema.clear();
        Engine::openConnection(admin)->execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_params.schema));
    } catch (const Engine::EngineError &error) {
        BenchReport::progress(QStringLiteral("could not drop the benchmark schema: ") + error.message());
    }
}

} // namespace ScratchDatabase
