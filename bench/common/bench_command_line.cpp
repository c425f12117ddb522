/*
 * Builds the shared benchmark command line on QCommandLineParser and turns it into BenchBasics.
 * The constructor registers --help, --backend and --n, and a program may add its own options.
 * parse then adds the work-folder argument, checks each value and reads the PostgreSQL settings
 * from the environment. Every refusal, help included, comes back as std::nullopt with its text in
 * *error, and number also serves the program's own numeric options after parse.
 */
#include "common/bench_command_line.h"

#include <QDir>

#include <limits>

// --backend defaults to all and --n to defaultRows written as text, so an unset --n goes through
// the same number check as a given one.
BenchCommandLine::BenchCommandLine(const QString &description, const QString &rowsHelp,
                                   const QString &defaultFolderName, int defaultRows)
    : m_backend(QStringLiteral("backend"), QStringLiteral("sqlite, postgresql or all."), QStringLiteral("name"),
                QStringLiteral("all")),
      m_rows(QStringLiteral("n"), rowsHelp, QStringLiteral("N"), QString::number(defaultRows)),
      m_defaultFolderName(defaultFolderName)
{
    m_parser.setApplicationDescription(
        description + QStringLiteral("\nPostgreSQL is reached through KEST_BENCH_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE."));
    m_parser.addHelpOption();
    m_parser.addOptions({m_backend, m_rows});
}

std::optional<BenchBasics> BenchCommandLine::parse(const QStringList &arguments, QString *error)
{
    m_parser.addPositionalArgument(QStringLiteral("work-folder"), QStringLiteral("Folder for the SQLite files."));
    if (!m_parser.parse(arguments)) {
        *error = m_parser.errorText();
        return std::nullopt;
    }
    // Help takes the error path: the caller gets no basics and the help text arrives in *error.
    if (m_parser.isSet(QStringLiteral("help"))) {
        *error = m_parser.helpText();
        return std::nullopt;
    }

    BenchBasics basics;
    // Lowercased, so --backend=SQLite matches; "all" fills both branches below, SQLite first.
    const QString backendName = m_parser.value(m_backend).toLower();
    if (backendName == QLatin1String("sqlite") || backendName == QLatin1String("all"))
        basics.backends.append(Engine::Backend::SQLite);
    if (backendName == QLatin1String("postgresql") || backendName == QLatin1String("all"))
        basics.backends.append(Engine::Backend::PostgreSQL);
    // An empty list means the name matched none of the three.
    if (basics.backends.isEmpty()) {
        *error = QStringLiteral("Unknown backend '%1': use sqlite, postgresql or all.").arg(backendName);
        return std::nullopt;
    }
    const std::optional<qint64> rows = number(m_rows, 1, QStringLiteral("--n needs a positive number of rows."), error);
    if (!rows)
        return std::nullopt;
    // The cast cannot overflow, because number refuses anything above the int maximum.
    basics.rows = int(*rows);
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() > 1) {
        *error = QStringLiteral("Only one work folder can be given.");
        return std::nullopt;
    }
    // Without an argument the folder is the system temp folder plus the default name, such as
    // /tmp/<defaultFolderName> on Linux.
    basics.workFolder = positional.isEmpty() ? QDir::tempPath() + u'/' + m_defaultFolderName : positional.first();

    basics.postgres.backend = Engine::Backend::PostgreSQL;
    basics.postgres.host = qEnvironmentVariable("KEST_BENCH_PG_HOST");
    // An unset or non-numeric port reads as 0.
    basics.postgres.port = qEnvironmentVariable("KEST_BENCH_PG_PORT").toInt();
    basics.postgres.userName = qEnvironmentVariable("KEST_BENCH_PG_USER");
    basics.postgres.password = qEnvironmentVariable("KEST_BENCH_PG_PASSWORD");
    basics.postgres.databaseName = qEnvironmentVariable("KEST_BENCH_PG_DATABASE");
    // Only the database name is required, and only when PostgreSQL is among the backends; the
    // other settings pass through even when empty.
    if (basics.backends.contains(Engine::Backend::PostgreSQL) && basics.postgres.databaseName.isEmpty()) {
        *error = QStringLiteral("PostgreSQL needs KEST_BENCH_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE.");
        return std::nullopt;
    }
    return basics;
}

std::optional<qint64> BenchCommandLine::number(const QCommandLineOption &option, qint64 minimum,
                                               const QString &problem, QString *error) const
{
    bool ok = false;
    const qint64 value = m_parser.value(option).toLongLong(&ok);
    // Refuses text that is not a whole number, values below minimum and values above the int
    // maximum: with minimum 1, "0", "abc" and "3000000000" all give `problem`.
    if (!ok || value < minimum || value > std::numeric_limits<int>::max()) {
        *error = problem;
        return std::nullopt;
    }
    return value;
}
