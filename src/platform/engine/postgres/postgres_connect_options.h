#pragma once

#include "platform/engine/driver.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace Engine::PostgresConnectOptions {

using Keywords = QList<QPair<QByteArray, QByteArray>>;

// libpq's connection keywords for the settings, in the order they are passed.
// Empty settings are left out, so libpq's own defaults and means apply: with
// no password, ~/.pgpass (or PGPASSFILE), peer, GSSAPI or a client
// certificate log in. Every connection waits a bounded time to connect, keeps
// TCP keep-alives on (a server that vanished is noticed while a statement
// waits for it), and carries the statement time-out when one is set.
// InvalidValue for an sslmode libpq does not know.
Keywords keywords(const ConnectionParams &params);

// The sslmode values libpq knows, weakest first.
const QStringList &sslModes();

// The name the connection shows in the server's list of sessions.
QByteArray applicationName(const ConnectionParams &params);

} // namespace Engine::PostgresConnectOptions
