#pragma once

#include <QString>

#include <functional>

// Lays out a new server directory as an installation does: KestSys.ini for a
// current database, the folders Database, Attach, Template/Print and
// Template/Mail, and an empty database holding every catalog table (the
// embedded file, or tables on a PostgreSQL server), optionally with demo data.
namespace ServerLayout {

struct TPostgresTarget
{
    QString server;   // host or host:port
    QString database;
    QString user;
    QString password; // stored scrambled, never in the clear
    QString schema;   // optional: tables in a schema of their own (tests)
};

struct TServerLayoutOptions
{
    QString directory;
    // An existing server directory (with KestSys.ini) is refused unless this is set.
    bool addToExisting = false;
    bool usePostgres = false;
    TPostgresTarget postgres;
    // Demo data: the demo people (each with the password "demo"), every lookup
    // table filled, and this many work requests. Set by either field.
    bool demo = false;
    int demoWorkRequests = 0;
    // The password of the ADMIN user a new installation gets, so that it is
    // never claimed by whoever starts a client first. Called only when the
    // database will hold no users otherwise (no demo data, no People rows yet),
    // before anything is written to it; it may throw KestError to refuse, and
    // an empty answer is refused.
    std::function<QString()> adminPassword;
    std::function<void(const QString &)> log;
};

// Throws KestError naming the path and the reason. Whatever this call created
// is removed again on failure: no half-created database is left behind. A
// layout without demo data needs an ADMIN password (TServerLayoutOptions).
void create(const TServerLayoutOptions &options);

} // namespace ServerLayout
