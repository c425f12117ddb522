#pragma once

#include "platform/engine/driver.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <optional>

// What every benchmark run is told: which backends, how many rows, where the
// files go, and how to reach the PostgreSQL server.
struct BenchBasics
{
    QList<Engine::Backend> backends;
    int rows = 1000000;
    QString workFolder;
    // Host, port, user, password and database from KEST_BENCH_PG_*.
    Engine::ConnectionParams postgres;
};

// The command line of a benchmark program: --backend, --n and the work folder
// for every program, plus the program's own options, and the PostgreSQL
// server from the environment.
class BenchCommandLine
{
public:
    BenchCommandLine(const QString &description, const QString &rowsHelp, const QString &defaultFolderName,
                     int defaultRows = 1000000);

    // Only before parse; the program's options follow --backend and --n.
    void addOptions(const QList<QCommandLineOption> &options) { m_parser.addOptions(options); }
    // The help text or an error text when the line cannot be used.
    std::optional<BenchBasics> parse(const QStringList &arguments, QString *error);

    // An option of the program as a number of at least `minimum`; `problem` is
    // the error text otherwise.
    std::optional<qint64> number(const QCommandLineOption &option, qint64 minimum, const QString &problem,
                                 QString *error) const;
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_backend;
    QCommandLineOption m_rows;
    QString m_defaultFolderName;
};
