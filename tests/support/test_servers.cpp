/*
 * Reads the test-server settings from the environment and judges whether each server can be used.
 * An EnvironmentGroup is fed every variable of one server through text and port, counting those
 * that are set and noting the missing or bad ones. lookup then turns these notes into Available,
 * NotConfigured or Misconfigured, with a message for the test log. testPostgres and testSmtpSink
 * return settings only when the verdict is Available, while the lookup functions return the
 * verdict itself for the test macros.
 */
#include "test_servers.h"

#include <QStringList>
#include <QtGlobal>

namespace {

// Reads one server's group of variables and remembers what was absent or unusable.
class EnvironmentGroup
{
public:
    QString text(const char *name, bool mayBeEmpty = false)
    {
        // Every name asked for is kept, so a NotConfigured message can list the whole group.
        m_names << QString::fromLatin1(name);
        if (!qEnvironmentVariableIsSet(name)) {
            m_missing << QString::fromLatin1(name);
            return {};
        }
        // A variable that is set but empty still counts as present, which makes the group
        // Misconfigured rather than NotConfigured.
        ++m_present;
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty() && !mayBeEmpty)
            m_invalid << QStringLiteral("%1 is empty").arg(QString::fromLatin1(name));
        return value;
    }

    int port(const char *name)
    {
        const QString value = text(name);
        // An unset or empty variable has already been reported by text, so no second problem is
        // added here.
        if (value.isEmpty())
            return 0;
        bool ok = false;
        const int port = value.toInt(&ok);
        // toInt fails on text such as "54x"; "70000" parses but lies outside 1 to 65535.
        if (!ok || port < 1 || port > 65535) {
            m_invalid << QStringLiteral("%1 is not a TCP port: \"%2\"").arg(QString::fromLatin1(name), value);
            return 0;
        }
        return port;
    }

    TestServersDetail::Lookup lookup(const char *server) const
    {
        using TestServersDetail::Availability;
        const QString what = QString::fromLatin1(server);
        // When none of the group's variables is set, the server counts as not configured rather
        // than broken.
        if (m_present == 0) {
            const QString reason = isCi()
                ? QStringLiteral("CI=true but no %1 test server is configured (%2 unset); "
                                 "run the tests through scripts/test, which starts one")
                : QStringLiteral("no %1 test server (%2 unset); run scripts/test, which starts one");
            return {Availability::NotConfigured, reason.arg(what, m_names.join(QStringLiteral(", "))).toUtf8()};
        }
        QStringList problems = m_invalid;
        // With only KEST_TEST_PG_HOST unset, the message reads "the PostgreSQL test server
        // settings are unusable: KEST_TEST_PG_HOST not set".
        if (!m_missing.isEmpty())
            problems.prepend(QStringLiteral("%1 not set").arg(m_missing.join(QStringLiteral(", "))));
        if (problems.isEmpty())
            return {Availability::Available, {}};
        return {Availability::Misconfigured,
                QStringLiteral("the %1 test server settings are unusable: %2")
                    .arg(what, problems.join(QStringLiteral("; ")))
                    .toUtf8()};
    }

private:
    QStringList m_names;
    QStringList m_missing;
    QStringList m_invalid;
    int m_present = 0;
};

PostgresSettings readPostgres(EnvironmentGroup &env)
{
    PostgresSettings settings;
    settings.host = env.text("KEST_TEST_PG_HOST");
    settings.port = env.port("KEST_TEST_PG_PORT");
    settings.user = env.text("KEST_TEST_PG_USER");
    // An empty password is accepted; only an unset one counts as a problem.
    settings.password = env.text("KEST_TEST_PG_PASSWORD", /*mayBeEmpty=*/true);
    settings.database = env.text("KEST_TEST_PG_DATABASE");
    return settings;
}

SmtpSinkSettings readSmtpSink(EnvironmentGroup &env)
{
    SmtpSinkSettings settings;
    settings.host = env.text("KEST_TEST_SMTP_HOST");
    settings.port = env.port("KEST_TEST_SMTP_PORT");
    settings.maildir = env.text("KEST_TEST_SMTP_MAILDIR");
    return settings;
}

} // namespace

std::optional<PostgresSettings> testPostgres()
{
    EnvironmentGroup env;
    PostgresSettings settings = readPostgres(env);
    if (env.lookup("PostgreSQL").availability != TestServersDetail::Availability::Available)
        return std::nullopt;
    return settings;
}

std::optional<SmtpSinkSettings> testSmtpSink()
{
    EnvironmentGroup env;
    SmtpSinkSettings settings = readSmtpSink(env);
    if (env.lookup("SMTP").availability != TestServersDetail::Availability::Available)
        return std::nullopt;
    return settings;
}

bool isCi()
{
    const QString value = qEnvironmentVariable("CI").trimmed();
    // Accepts "true" in any case, or "1", after trimming; an unset CI gives an empty string and so
    // false.
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}

namespace TestServersDetail {

Lookup postgresLookup()
{
    // Each lookup reads the environment afresh. The macro then reads it again through testPostgres
    // and dereferences that optional, which works because both readings see the same variables.
    EnvironmentGroup env;
    readPostgres(env);
    return env.lookup("PostgreSQL");
}

Lookup smtpSinkLookup()
{
    EnvironmentGroup env;
    readSmtpSink(env);
    return env.lookup("SMTP");
}

} // namespace TestServersDetail
