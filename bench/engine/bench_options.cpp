/*
 * Builds the engine benchmark's options from the shared command line plus two options of its own,
 * --finds and --seed. It returns nullopt with an error text at the first bad value.
 */
#include "bench_options.h"

std::optional<BenchOptions> parseBenchOptions(const QStringList &arguments, QString *error)
{
    BenchCommandLine commandLine(
        QStringLiteral("Times the engine against the raw database on the work-request table: inserting, scanning, finding keys."),
        QStringLiteral("Rows to insert and scan."), QStringLiteral("kest-bench-engine"));
    const QCommandLineOption finds(QStringLiteral("finds"), QStringLiteral("Find-key calls."), QStringLiteral("N"),
                                   QStringLiteral("10000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generated data."),
                                  QStringLiteral("number"), QStringLiteral("20240613"));
    commandLine.addOptions({finds, seed});
    const std::optional<BenchBasics> basics = commandLine.parse(arguments, error);
    if (!basics)
        return std::nullopt;

    BenchOptions options;
    // Copies the shared basics into the base part; the two fields below then overwrite their
    // defaults.
    static_cast<BenchBasics &>(options) = *basics;
    const std::optional<qint64> findKeyCalls =
        commandLine.number(finds, 1, QStringLiteral("--finds needs a positive number."), error);
    if (!findKeyCalls)
        return std::nullopt;
    options.findKeyCalls = int(*findKeyCalls);
    bool ok = false;
    // The seed must parse as an unsigned 64-bit number; any text that does not parse fails with
    // its own message.
    options.seed = commandLine.value(seed).toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("--seed needs a number.");
        return std::nullopt;
    }
    return options;
}
