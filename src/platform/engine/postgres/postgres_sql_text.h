#pragma once

#include <QString>

// SQL text rewriting for PostgreSQL, kept apart from libpq so it can be
// tested without a server.
namespace Engine::PostgresSqlText {

struct Translated
{
    QString text;
    int parameterCount = 0;
};

// The engine writes parameters as "?"; PostgreSQL numbers them $1..$n. A "?"
// inside a string literal (also E'...' and $tag$...$tag$), a quoted identifier
// or a comment is left alone.
Translated translatePlaceholders(const QString &sql);

} // namespace Engine::PostgresSqlText
