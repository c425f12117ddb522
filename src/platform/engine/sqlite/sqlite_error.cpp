/*
 * Maps SQLite failures onto the engine's error codes and builds their messages. engineCode first
 * tries the extended codes that have a precise meaning of their own. It then falls back on the
 * primary code, and for a plain SQLITE_ERROR on words in SQLite's message. error picks the code
 * and message from the handle or from the failed call and wraps them in an EngineError, which
 * raise throws. describeStatement names a statement's kind and table from its leading words, which
 * leadingWords extracts without copying any literal.
 */
#include "platform/engine/sqlite/sqlite_error.h"

#include <QDir>

#include <sqlite3.h>

#include <cstring>

namespace Engine::SqliteError {

namespace {

// A null message matches nothing, so a missing text falls through to the general code.
bool contains(const char *message, const char *part)
{
    return message && std::strstr(message, part);
}

// Letters, digits and the underscore make up a bare word; any other character ends it.
bool isWordChar(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
}

// The words of a statement, skipping literals, quoted names stay whole.
QStringList leadingWords(QStringView sql, int maxWords)
{
    QStringList words;
    qsizetype i = 0;
    // The scan stops once maxWords words are found. Example: "INSERT INTO [REQUEST] VALUES ('a b',
    // 1)" gives INSERT, INTO, REQUEST, VALUES and 1, and the literal contributes nothing.
    while (i < sql.size() && words.size() < maxWords) {
        const QChar c = sql.at(i);
        if (c == u'\'') { // a literal: skipped, it may hold a value
            for (++i; i < sql.size(); ++i) {
                if (sql.at(i) != u'\'')
                    continue;
                // A doubled quote is an escaped quote, so the literal goes on: in 'it''s' the scan
                // stops only at the last quote.
                if (i + 1 < sql.size() && sql.at(i + 1) == u'\'') { // '' inside the literal
                    ++i;
                    continue;
                }
                break;
            }
            // Steps past the closing quote; an unterminated literal leaves i beyond the end, which
            // ends the loop.
            ++i;
        } else if (c == u'"' || c == u'[' || c == u'`') {
            // A bracket closes with ']', while double quotes and backticks close with the same
            // character. The name is taken without its quotes, and an unclosed one runs to the end
            // of the text.
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? sql.size() : end;
            words.append(sql.mid(i + 1, stop - i - 1).toString());
            i = stop + 1;
        } else if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            // A '--' comment is skipped through its newline, or to the end when none follows.
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < sql.size() && isWordChar(sql.at(i)))
                ++i;
            words.append(sql.mid(start, i - start).toString());
        } else {
            // Punctuation, whitespace and operators only separate words and are dropped.
            ++i;
        }
    }
    return words;
}

} // namespace

int engineCode(int extendedCode, const char *message)
{
    // Extended codes with a meaning of their own are tested first; any other extended code goes to
    // the second switch by its primary code.
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        return ErrorCode::KeyViolation;
    case SQLITE_CONSTRAINT_NOTNULL:
        return ErrorCode::RequiredField;
#ifdef SQLITE_CORRUPT_INDEX
    case SQLITE_CORRUPT_INDEX:
        // An index that no longer matches its table: rebuilding the indexes mends it.
        return ErrorCode::IndexOutOfDate;
#endif
    default:
        break;
    }
    // The low byte of an extended code is its primary code. So SQLITE_BUSY_SNAPSHOT counts as
    // SQLITE_BUSY, and a CHECK or FOREIGN KEY failure counts as a plain ConstraintViolation.
    switch (extendedCode & 0xFF) {
    case SQLITE_CONSTRAINT: return ErrorCode::ConstraintViolation;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorCode::LockTimeout;
    case SQLITE_NOTADB: return ErrorCode::HeaderCorrupt;
    case SQLITE_CORRUPT: return ErrorCode::FileCorrupt;
    case SQLITE_CANTOPEN: return ErrorCode::InvalidDirectory;
    // A plain SQLITE_ERROR covers many causes, told apart only by the text of SQLite's message; an
    // unmatched text stays GeneralSql.
    case SQLITE_ERROR:
        if (contains(message, "no such table"))
            return ErrorCode::TableNotFound;
        if (contains(message, "no such index"))
            return ErrorCode::IndexNotFound;
        if (contains(message, "already exists") || contains(message, "there is already another table"))
            return ErrorCode::TableExists;
        return ErrorCode::GeneralSql;
    default:
        return ErrorCode::GeneralSql;
    }
}

EngineError error(sqlite3 *db, int resultCode, const QString &what, const QString &fileName)
{
    // With prepare_v3 the handle's message belongs to this failure; without a
    // handle (a failed open) SQLite's generic text for the code is all there is.
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode);
    const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
    // The handle can report a later, unrelated code when the call failed
    // before touching it; trust the call's own primary code in that case.
    const int code = (extended & 0xFF) == (resultCode & 0xFF) ? extended : resultCode;
    // Example: an INSERT fails with SQLITE_CONSTRAINT while the handle reports
    // SQLITE_CONSTRAINT_UNIQUE. The two share the primary code, so the extended code wins and
    // gives KeyViolation. Had the handle reported SQLITE_BUSY instead, the call's own
    // SQLITE_CONSTRAINT would give ConstraintViolation.
    return EngineError(engineCode(code, message),
                       QStringLiteral("%1 failed on the database %2: %3")
                           .arg(what, QDir::toNativeSeparators(fileName), QString::fromUtf8(message)));
}

void raise(sqlite3 *db, int resultCode, const QString &what, const QString &fileName)
{
    throw error(db, resultCode, what, fileName);
}

QString describeStatement(QStringView sql)
{
    // Sixty-four words is how far the search for the table name reaches; a statement whose target
    // word comes later is described by its kind alone.
    const QStringList words = leadingWords(sql, 64);
    if (words.isEmpty())
        return QStringLiteral("An empty statement");
    // The kind is the first word in capitals, so a lower-case "select" still reads SELECT; the
    // table name keeps its case as written.
    const QString kind = words.first().toUpper();

    // The table follows the first of these words (UPDATE names it directly).
    static const QStringList targetWords = {QStringLiteral("FROM"), QStringLiteral("INTO"),
                                            QStringLiteral("TABLE"), QStringLiteral("INDEX"),
                                            QStringLiteral("UPDATE")};
    static const QStringList skipped = {QStringLiteral("IF"), QStringLiteral("NOT"), QStringLiteral("EXISTS"),
                                        QStringLiteral("OR"), QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                        QStringLiteral("REPLACE"), QStringLiteral("FAIL"), QStringLiteral("IGNORE")};
    // Only the first target word found decides the result, and skipped words after it are passed
    // over. Example: "INSERT OR REPLACE INTO NOTE" gives "INSERT into NOTE". "CREATE TABLE IF NOT
    // EXISTS USERS" gives "CREATE TABLE USERS", and "UPDATE OR IGNORE REQUEST SET ..." gives
    // "UPDATE REQUEST".
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString upper = words.at(i).toUpper();
        if (!targetWords.contains(upper))
            continue;
        qsizetype j = i + 1;
        while (j < words.size() && skipped.contains(words.at(j).toUpper()))
            ++j;
        // A target word with nothing usable after it ends the search, and the kind alone is
        // returned.
        if (j >= words.size())
            break;
        if (upper == QLatin1String("TABLE") || upper == QLatin1String("INDEX"))
            return kind + u' ' + upper + u' ' + words.at(j);
        if (upper == QLatin1String("FROM"))
            return kind + QStringLiteral(" from ") + words.at(j);
        if (upper == QLatin1String("INTO"))
            return kind + QStringLiteral(" into ") + words.at(j);
        return kind + u' ' + words.at(j);
    }
    return kind;
}

} // namespace Engine::SqliteError
