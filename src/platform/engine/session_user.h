#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace Engine {

// What a database is, whatever path reached it. Two clients may reach one
// embedded database file through different mount points or links: the
// canonical path covers links on one machine, the installation identifier
// stored in the database covers the rest. Either alone is enough to say "the
// same database"; an empty part says nothing.
struct DatabaseIdentity
{
    QString place;          // canonical file path, or the server's address
    QString installationId; // stored in the database; empty when unknown

    bool isEmpty() const { return place.isEmpty() && installationId.isEmpty(); }
    bool sameAs(const DatabaseIdentity &other) const;
    // For messages and lists: the place, or the identifier when the place is unknown.
    QString text() const { return place.isEmpty() ? installationId : place; }
};

struct TableUse
{
    DatabaseIdentity database;
    QString table; // lower-case
    bool exclusive = false;
};

// A session that has a database or table open, as the registry or the server lists it.
struct SessionUser
{
    QString userName;
    QString hostName;
    qint64 processId = 0;
    QDateTime started;
    bool thisSession = false;
    QList<DatabaseIdentity> databases;
    QList<TableUse> tables;

    bool holdsDatabase(const DatabaseIdentity &database) const;
    // Whether the session holds the table (names compare without case); `exclusive`
    // tells whether one of its holds is exclusive.
    bool holdsTable(const DatabaseIdentity &database, const QString &table, bool *exclusive = nullptr) const;
};

} // namespace Engine
