#pragma once

#include <QString>

namespace Engine {
class Database;
}

// The role the clients of a PostgreSQL installation log in as, apart from
// the owner role that creates the tables: it reads and writes the rows of
// the installation's tables and uses their sequences, and can change no
// table (no CREATE on the schema, no ownership; DROP and ALTER need one).
// Tables the owner creates later (an upgrade) are granted to it as well.
namespace ClientRole {

// Creates the role (LOGIN) when it is missing, or sets the password of an
// existing one when a password is given, and grants the rights above in the
// schema (empty: public). The password reaches the server only in the form
// the server keeps (its SCRAM verifier), never in the clear; an empty one
// leaves the login to the server's other means (a client certificate, GSSAPI,
// peer). Runs in the caller's transaction when one is open. KestError when
// the role is the owner itself, a superuser, owns tables in the schema, or
// could still create in it (a right given to PUBLIC or a group), or when the
// owner may not do all this.
void grant(Engine::Database &database, const QString &role, const QString &password, const QString &schema);

} // namespace ClientRole
