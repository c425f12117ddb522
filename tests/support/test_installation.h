#pragma once

#include "platform/engine/driver.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

class TestDatabase;

// A fresh installation for end-to-end tests, laid out by kest-setup as an
// installer does: KestSys.ini, the folders, the default tabs, the user guide
// and the demo people (password "demo") with their work requests, or only the
// ADMIN user an administrator's layout gets, on the embedded database or in
// the test database's own PostgreSQL schema. The
// test reaches the same tables through a connection of its own.
class TestInstallation
{
public:
    TestInstallation();

    // False (after a warning with kest-setup's words) when the layout failed.
    // The database must outlive the installation's use.
    bool layOut(const TestDatabase &database, int demoWorkRequests);
    // Laid out without demo data, as an administrator does: KEST_ADMIN_PASSWORD
    // holds the ADMIN password, or is not set at all when it is null.
    bool layOutForAdministrator(const TestDatabase &database, const QString &adminPassword);
    // What kest-setup wrote to its error output on its last run.
    QString setupOutput() const { return m_setupOutput; }

    // The temporary folder holding the server directory; gone with the installation.
    QString folder() const { return m_dir.path(); }
    QString serverDirectory() const { return m_server; }
    QString settingsFile() const { return m_server + QStringLiteral("/KestSys.ini"); }
    Engine::Backend backend() const { return m_params.backend; }
    const Engine::ConnectionParams &params() const { return m_params; }

    // SQL with "?" placeholders bound to the values.
    void execute(const QString &sql, const QVariantList &values = {}) const;
    // Each row's values, trimmed and joined with "|".
    QStringList rows(const QString &sql, const QVariantList &values = {}) const;
    // "person|network user" of each Login row: who is connected.
    QStringList loginRows() const;
    // The user logs in without the dialog from this process's account (its
    // network login); the per-user store must also ask for it.
    void allowAutomaticLogin(const QString &user) const;

private:
    bool runSetup(const TestDatabase &database, const QStringList &options, const QProcessEnvironment &environment);

    QTemporaryDir m_dir;
    QString m_server;
    QString m_setupOutput;
    Engine::ConnectionParams m_params;
};
