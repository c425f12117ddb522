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
    int demoWorkRequests = 0; // 0: an empty database
    std::function<void(const QString &)> log;
};

// Throws KestError naming the path and the reason. Whatever this call created
// is removed again on failure: no half-created database is left behind.
void create(const TServerLayoutOptions &options);

} // namespace ServerLayout
