/*
 * Lays out a real installation by running the kest-setup program into a temporary server folder,
 * then lets the test query the tables it made. Both layout methods lead into runSetup, which
 * stores the connection parameters of the database the installation was written to. execute, rows,
 * loginRows and allowAutomaticLogin each open a fresh connection with those parameters, so they
 * only reach the installation after a layout has run.
 */
#include "support/test_installation.h"

#include "database/engine_setup.h"
#include "platform/engine/backends.h"
#include "support/test_databases.h"

#include <QDebug>
#include <QProcess>

// m_dir is declared before m_server, so the temporary folder already exists when its path is taken
// here.
TestInstallation::TestInstallation()
    : m_server(m_dir.filePath(QStringLiteral("server")))
{
}

bool TestInstallation::layOut(const TestDatabase &database, int demoWorkRequests)
{
    return runSetup(database, {QStringLiteral("--demo"), QString::number(demoWorkRequests)},
                    QProcessEnvironment::systemEnvironment());
}

bool TestInstallation::layOutForAdministrator(const TestDatabase &database, const QString &adminPassword)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited KEST_ADMIN_PASSWORD is removed first, so a null password really leaves it
    // unset; an empty but non-null password is still passed, as an empty value.
    env.remove(QStringLiteral("KEST_ADMIN_PASSWORD"));
    if (!adminPassword.isNull())
        env.insert(QStringLiteral("KEST_ADMIN_PASSWORD"), adminPassword);
    return runSetup(database, {}, env);
}

bool TestInstallation::runSetup(const TestDatabase &database, const QStringList &options,
                                const QProcessEnvironment &environment)
{
    m_params = database.params();
    QStringList args{m_server};
    QProcessEnvironment env = environment;
    if (database.backend() == Engine::Backend::PostgreSQL) {
        // Everything but the password goes on the command line; the password travels in
        // KEST_DB_PASSWORD instead.
        args << QStringLiteral("--postgresql") << QStringLiteral("%1:%2").arg(m_params.host).arg(m_params.port)
             << QStringLiteral("--database") << m_params.databaseName << QStringLiteral("--user") << m_params.userName
             << QStringLiteral("--schema") << m_params.schema;
        env.insert(QStringLiteral("KEST_DB_PASSWORD"), m_params.password);
    } else {
        m_params.databaseFile = m_server + QStringLiteral("/Database/Kest.db");
        // With createIfMissing off, a test connection fails on a database kest-setup did not
        // create, instead of opening a new empty file.
        m_params.createIfMissing = false;
    }
    args << options;
    QProcess setup;
    setup.setProcessEnvironment(env);
    // No terminal to ask on: a password kest-setup needs must come from the environment.
    setup.setStandardInputFile(QProcess::nullDevice());
    setup.start(QStringLiteral(KEST_SETUP_BINARY), args);
    // Waits two minutes at most. A program that never started also makes this false, and
    // errorString then says why.
    const bool finished = setup.waitForFinished(120000);
    // Error output is read on success and failure alike, so setupOutput always reflects the last
    // run.
    m_setupOutput = QString::fromLocal8Bit(setup.readAllStandardError());
    if (!finished || setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0) {
        qWarning().noquote() << "kest-setup failed:" << setup.errorString() << m_setupOutput;
        return false;
    }
    return true;
}

void TestInstallation::execute(const QString &sql, const QVariantList &values) const
{
    rows(sql, values);
}

QStringList TestInstallation::rows(const QString &sql, const QVariantList &values) const
{
    auto connection = Engine::openConnection(m_params);
    auto statement = connection->prepare(sql);
    // Placeholders are bound by position from 0, in the order of the values.
    for (int i = 0; i < values.size(); ++i)
        statement->bind(i, values.at(i));
    statement->execute();
    QStringList result;
    // A statement without results (an UPDATE) has no rows to read.
    while (statement->columnCount() > 0 && statement->next()) {
        QStringList row;
        for (int i = 0; i < statement->columnCount(); ++i)
            row << statement->value(i).toString().trimmed();
        result << row.join(u'|');
    }
    return result;
}

QStringList TestInstallation::loginRows() const
{
    return rows(QStringLiteral("SELECT Person_, Net_User_ FROM Login ORDER BY Person_"));
}

void TestInstallation::allowAutomaticLogin(const QString &user) const
{
    execute(QStringLiteral("UPDATE People SET Net_Login_ = ? WHERE Person_ = ?"),
            {EngineSetup::networkUserName(), user});
}
