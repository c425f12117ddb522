#pragma once

#include <QString>

#include <functional>

// Lays out a new server directory as an installation does: KestSys.ini for a
// current database, the folders Database, Attach, Template/Print and
// Template/Mail, and an empty database holding every catalog table (the
// embedded file, or tables on a PostgreSQL server), optionally with demo data.
// On PostgreSQL KestSys.ini names the client role when there is one (its
// password stored scrambled), and SslMode and SslRootCert when given.
namespace ServerLayout {

struct TPostgresTarget
{
    QString server;   // host or host:port
    QString database;
    QString user;     // the owner role, which creates the tables
    QString password; // empty: libpq's own means (~/.pgpass, peer, GSSAPI, a client certificate)
    QString schema;   // optional: tables in a schema of their own
    // How the connection is protected: libpq's sslmode (empty: libpq's
    // default, prefer) and the root certificate that vouches for the server.
    QString sslMode;
    QString sslRootCert;
    // Optional: a role for the clients that works with rows only (see
    // ClientRole). KestSys.ini then names it, not the owner, so the owner's
    // password stays out of the shared file.
    QString clientRole;
    QString clientPassword;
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
