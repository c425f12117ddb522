#include "support/test_installation.h"

#include "database/engine_setup.h"
#include "support/test_databases.h"

#include <QDebug>
#include <QProcess>

TestInstallation::TestInstallation()
    : m_server(m_dir.filePath(QStringLiteral("server")))
{
}

bool TestInstallation::layOut(const TestDatabase &database, int demoWorkRequests)
{
    m_params = database.params();
    QStringList args{m_server};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (database.backend() == Engine::Backend::PostgreSQL) {
        args << QStringLiteral("--postgresql") << QStringLiteral("%1:%2").arg(m_params.host).arg(m_params.port)
             << QStringLiteral("--database") << m_params.databaseName << QStringLiteral("--user") << m_params.userName
             << QStringLiteral("--schema") << m_params.schema;
        env.insert(QStringLiteral("KEST_DB_PASSWORD"), m_params.password);
    } else {
        m_params.databaseFile = m_server + QStringLiteral("/Database/Kest.db");
        m_params.createIfMissing = false;
    }
    args << QStringLiteral("--demo") << QString::number(demoWorkRequests);
    QProcess setup;
    setup.setProcessEnvironment(env);
    setup.start(QStringLiteral(KEST_SETUP_BINARY), args);
    if (!setup.waitForFinished(120000) || setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0) {
        qWarning().noquote() << "kest-setup failed:" << setup.errorString() << setup.readAllStandardError();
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
