#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

#include <optional>

// Servers started by scripts/test for the tests that need a real one, read from
// the KEST_TEST_PG_* and KEST_TEST_SMTP_* environment variables.

struct PostgresSettings
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};

struct SmtpSinkSettings
{
    QString host;
    int port = 0;
    // Maildir the sink delivers into: each message becomes a file in new/.
    QString maildir;
};

// Empty when the variables are missing or incomplete.
std::optional<PostgresSettings> testPostgres();
std::optional<SmtpSinkSettings> testSmtpSink();

// True when the environment says CI=true: there a missing server fails a test.
bool isCi();

namespace TestServersDetail {

enum class Availability { Available, NotConfigured, Misconfigured };

struct Lookup
{
    Availability availability = Availability::NotConfigured;
    // What is missing or wrong, phrased for the test log.
    QByteArray problem;
};

Lookup postgresLookup();
Lookup smtpSinkLookup();

} // namespace TestServersDetail

// Inside a QtTest slot: declares `var` with the server settings, or ends the test
// when there is no server - a skip on a developer's machine, a failure under CI
// or when the variables are set but unusable.
#define KEST_REQUIRE_TEST_SERVER_(lookupFunction, settingsFunction, var)                     \
    const auto var##Lookup_ = TestServersDetail::lookupFunction();                           \
    if (var##Lookup_.availability == TestServersDetail::Availability::Misconfigured          \
        || (var##Lookup_.availability == TestServersDetail::Availability::NotConfigured      \
            && isCi()))                                                                      \
        QFAIL(var##Lookup_.problem.constData());                                             \
    if (var##Lookup_.availability == TestServersDetail::Availability::NotConfigured)         \
        QSKIP(var##Lookup_.problem.constData());                                             \
    const auto var = *settingsFunction()

#define KEST_REQUIRE_POSTGRES(var) KEST_REQUIRE_TEST_SERVER_(postgresLookup, testPostgres, var)
#define KEST_REQUIRE_SMTP(var) KEST_REQUIRE_TEST_SERVER_(smtpSinkLookup, testSmtpSink, var)
