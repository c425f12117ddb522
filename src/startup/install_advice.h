#pragma once

#include <QString>

// What the "Install Client" window says when the database driver the
// installation needs is missing. Nothing is installed from the shared server
// directory (a folder every user can write to is no place to run programs
// from): the window says what is needed and where it comes from.
struct TInstallAdvice
{
    enum class Kind {
        Client,    // the embedded database's driver
        SqlClient, // the driver of the configured SQL server
    };

    Kind kind = Kind::Client;
    QString title;
    QString text;

    static TInstallAdvice client();
    // driverType: 0 MS SQL Server, 1 Oracle, 2 PostgreSQL.
    static TInstallAdvice sqlClient(int driverType);
};

// "Microsoft SQL", "Oracle" or "PostgreSQL".
QString driverDisplayName(int driverType);
