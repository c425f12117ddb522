#include "bench_options.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

QString environment(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

std::optional<BenchOptions> parseBenchOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the engine against the raw database on the work-request table: inserting, scanning, finding keys.\n"
        "PostgreSQL is reached through KEST_BENCH_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE."));
    parser.addHelpOption();
    const QCommandLineOption backend(QStringLiteral("backend"), QStringLiteral("sqlite, postgresql or all."),
                                     QStringLiteral("name"), QStringLiteral("all"));
    const QCommandLineOption rows(QStringLiteral("n"), QStringLiteral("Rows to insert and scan."), QStringLiteral("N"),
                                  QStringLiteral("1000000"));
    const QCommandLineOption finds(QStringLiteral("finds"), QStringLiteral("Find-key calls."), QStringLiteral("N"),
                                   QStringLiteral("10000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generated data."),
                                  QStringLiteral("number"), QStringLiteral("20240613"));
    parser.addOptions({backend, rows, finds, seed});
    parser.addPositionalArgument(QStringLiteral("work-folder"), QStringLiteral("Folder for the SQLite files."));
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return std::nullopt;
    }

    BenchOptions options;
    const QString backendName = parser.value(backend).toLower();
    if (backendName == QLatin1String("sqlite") || backendName == QLatin1String("all"))
        options.backends.append(Engine::Backend::SQLite);
    if (backendName == QLatin1String("postgresql") || backendName == QLatin1String("all"))
        options.backends.append(Engine::Backend::PostgreSQL);
    if (options.backends.isEmpty()) {
        *error = QStringLiteral("Unknown backend '%1': use sqlite, postgresql or all.").arg(backendName);
        return std::nullopt;
    }
    bool ok = false;
    options.rows = parser.value(rows).toInt(&ok);
    if (!ok || options.rows < 1) {
        *error = QStringLiteral("--n needs a positive number of rows.");
        return std::nullopt;
    }
    options.findKeyCalls = parser.value(finds).toInt(&ok);
    if (!ok || options.findKeyCalls < 1) {
        *error = QStringLiteral("--finds needs a positive number.");
        return std::nullopt;
    }
    options.seed = parser.value(seed).toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("--seed needs a number.");
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        *error = QStringLiteral("Only one work folder can be given.");
        return std::nullopt;
    }
    options.workFolder = positional.isEmpty() ? QDir::tempPath() + QStringLiteral("/kest-bench-engine") : positional.first();

    options.postgres.backend = Engine::Backend::PostgreSQL;
    options.postgres.host = environment("KEST_BENCH_PG_HOST");
    options.postgres.port = environment("KEST_BENCH_PG_PORT").toInt();
    options.postgres.userName = environment("KEST_BENCH_PG_USER");
    options.postgres.password = environment("KEST_BENCH_PG_PASSWORD");
    options.postgres.databaseName = environment("KEST_BENCH_PG_DATABASE");
    if (options.backends.contains(Engine::Backend::PostgreSQL) && options.postgres.databaseName.isEmpty()) {
        *error = QStringLiteral("PostgreSQL needs KEST_BENCH_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE.");
        return std::nullopt;
    }
    return options;
}
