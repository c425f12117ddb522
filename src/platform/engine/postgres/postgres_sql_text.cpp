/*
 * Rewrites the engine's "?" placeholders to PostgreSQL's numbered $1..$n in one left-to-right
 * pass. At each position translatePlaceholders checks whether a quoted string, quoted identifier,
 * line or block comment, or dollar-quoted body starts there. If one does, a helper finds the index
 * just past its end and that run is copied unchanged; only a bare "?" is replaced, by the next
 * number. The helpers share no state and never fail, and an unterminated run simply reaches the
 * end of the text.
 */
#include "platform/engine/postgres/postgres_sql_text.h"

namespace Engine::PostgresSqlText {

namespace {

// Any non-ASCII character counts, as PostgreSQL allows such letters in unquoted names.
bool isIdentifierChar(QChar c)
{
    return c == u'_' || c == u'$' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
        || (c >= u'0' && c <= u'9') || c.unicode() > 127;
}

// Length of a dollar-quote tag ("$$" or "$name$") starting at `start`, or 0.
qsizetype dollarTagLength(const QString &sql, qsizetype start)
{
    // "$$" is a two-character tag; otherwise the tag must start with a letter or underscore, so
    // "$1" gives 0 and is copied as ordinary text.
    qsizetype i = start + 1;
    if (i < sql.size() && sql.at(i) == u'$')
        return 2;
    if (i >= sql.size() || !(sql.at(i) == u'_' || sql.at(i).isLetter()))
        return 0;
    while (i < sql.size() && sql.at(i) != u'$') {
        const QChar c = sql.at(i);
        if (!(c == u'_' || c.isLetterOrNumber()))
            return 0;
        ++i;
    }
    return i < sql.size() ? i - start + 1 : 0;
}

// Index just past the end of a quoted run that opens at `start`; an unterminated
// run ends with the text (the server reports it).
qsizetype skipQuoted(const QString &sql, qsizetype start, QChar quote, bool backslashEscapes)
{
    qsizetype i = start + 1;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        // A backslash hides the next character, so in E'it\'s' the escaped quote does not close
        // the string.
        if (backslashEscapes && c == u'\\') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) { // doubled quote stands for itself
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

qsizetype skipBlockComment(const QString &sql, qsizetype start)
{
    // PostgreSQL's block comments nest.
    int depth = 0;
    qsizetype i = start;
    while (i < sql.size()) {
        if (sql.at(i) == u'/' && i + 1 < sql.size() && sql.at(i + 1) == u'*') {
            ++depth;
            i += 2;
        } else if (sql.at(i) == u'*' && i + 1 < sql.size() && sql.at(i + 1) == u'/') {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

} // namespace

Translated translatePlaceholders(const QString &sql)
{
    Translated result;
    result.text.reserve(sql.size() + 16);
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        qsizetype end = i + 1;
        if (c == u'\'') {
            // E'...' strings take backslash escapes; a lone E before the quote, not the end of a name.
            const bool escaped = i > 0 && (sql.at(i - 1) == u'E' || sql.at(i - 1) == u'e')
                && (i < 2 || !isIdentifierChar(sql.at(i - 2)));
            end = skipQuoted(sql, i, c, escaped);
        } else if (c == u'"') {
            end = skipQuoted(sql, i, c, false);
        } else if (c == u'-' && next == u'-') {
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? sql.size() : end + 1;
        } else if (c == u'/' && next == u'*') {
            end = skipBlockComment(sql, i);
        } else if (c == u'$' && (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            // A dollar preceded by a name character belongs to that name; one that starts no valid
            // tag leaves end at i + 1 and is copied alone.
            if (const qsizetype tagLength = dollarTagLength(sql, i)) {
                const QStringView tag = QStringView(sql).mid(i, tagLength);
                const qsizetype close = sql.indexOf(tag, i + tagLength);
                end = close < 0 ? sql.size() : close + tagLength;
            }
        } else if (c == u'?') {
            // Numbers follow order of appearance: "SELECT ?, '?', ? -- ?" becomes "SELECT $1, '?',
            // $2 -- ?" with parameterCount 2.
            result.text += u'$' + QString::number(++result.parameterCount);
            ++i;
            continue;
        }
        result.text += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return result;
}

} // namespace Engine::PostgresSqlText
