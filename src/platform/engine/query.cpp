/*
 * Runs SQL text with named (":name") or positional ("?") parameters against a Database and exposes
 * the results as a read-only Dataset. parse rewrites every placeholder to "?" and records which
 * distinct parameter each one takes. setParam fills m_values and m_types, and bindAll copies them
 * to statement positions. internalOpen executes and copies every row into m_rows, then resets the
 * statement; navigation, bookmarks and refresh work only on that copy, using m_position as the row
 * index. execSql runs the same path for commands and keeps no rows.
 */
#include "platform/engine/query.h"

#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"

namespace Engine {

Query::Query(Database *database, const QString &sql)
    : m_database(database)
{
    // Parsing here means paramNames() is available before any open.
    setSql(sql);
}

void Query::setDatabase(Database *database)
{
    close();
    m_database = database;
}

void Query::setSql(const QString &sql)
{
    // close() runs before the text changes, so buffered rows from the old SQL never outlive it.
    close();
    m_sql = sql;
    parse();
}

// Finds ":name" and "?" outside quoted text and comments; "::" (a PostgreSQL
// cast) is left alone.
void Query::parse()
{
    m_preparedSql.clear();
    m_paramNames.clear();
    m_placeholderParam.clear();
    int positional = 0;
    const QString &s = m_sql;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // The quoted run is copied verbatim through the matching quote, so placeholders inside it
        // stay literal. A doubled quote ('') is read as two adjacent runs, and an unclosed quote
        // copies the rest of the text.
        if (c == u'\'' || c == u'"') {
            const qsizetype end = s.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? s.size() - 1 : end;
            m_preparedSql += s.mid(i, stop - i + 1);
            i = stop;
        } else if (c == u'-' && i + 1 < s.size() && s.at(i + 1) == u'-') {
            const qsizetype end = s.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? s.size() - 1 : end;
            m_preparedSql += s.mid(i, stop - i + 1);
            i = stop;
        } else if (c == u':' && i + 1 < s.size() && s.at(i + 1) == u':') {
            m_preparedSql += QLatin1String("::");
            ++i;
        } else if (c == u':' && i + 1 < s.size() && (s.at(i + 1).isLetter() || s.at(i + 1) == u'_')) {
            qsizetype end = i + 1;
            while (end < s.size() && (s.at(end).isLetterOrNumber() || s.at(end) == u'_'))
                ++end;
            const QString name = s.mid(i + 1, end - i - 1);
            qsizetype index = -1;
            // Names match case-insensitively, so ":id" and ":ID" share one parameter while each
            // occurrence still gets its own "?". For "a = :id OR b = :ID AND c = ?", the names are
            // ["id", "1"] and the placeholder list is [0, 0, 1].
            for (qsizetype n = 0; n < m_paramNames.size(); ++n) {
                if (m_paramNames.at(n).compare(name, Qt::CaseInsensitive) == 0)
                    index = n;
            }
            if (index < 0) {
                m_paramNames.append(name);
                index = m_paramNames.size() - 1;
            }
            m_placeholderParam.append(int(index));
            m_preparedSql += u'?';
            // Setting i to end - 1 lets the loop's ++i resume at the first character after the
            // name.
            i = end - 1;
        } else if (c == u'?') {
            // Each "?" is a new parameter named by its count among "?" marks only, so "?" marks
            // are never shared.
            m_paramNames.append(QString::number(++positional));
            m_placeholderParam.append(int(m_paramNames.size()) - 1);
            m_preparedSql += u'?';
        } else {
            m_preparedSql += c;
        }
    }
    // Every parameter starts as a null QVariant with Unknown type until setParam supplies a value.
    m_values = QVariantList(m_paramNames.size());
    m_types = QList<FieldType>(m_paramNames.size(), FieldType::Unknown);
}

void Query::setParam(const QString &name, const QVariant &value, FieldType type)
{
    for (qsizetype i = 0; i < m_paramNames.size(); ++i) {
        // The first case-insensitive match wins; a positional parameter is reached here by its
        // number as text, for example "1".
        if (m_paramNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_values[i] = value;
            m_types[i] = type;
            return;
        }
    }
    throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Parameter '%1' not found.").arg(name));
}

void Query::setParam(int position, const QVariant &value, FieldType type)
{
    if (position < 0 || position >= m_values.size())
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Parameter %1 not found.").arg(position + 1));
    m_values[position] = value;
    m_types[position] = type;
}

void Query::clearParams()
{
    m_values = QVariantList(m_paramNames.size());
    m_types = QList<FieldType>(m_paramNames.size(), FieldType::Unknown);
}

void Query::bindAll(Statement &statement) const
{
    for (int i = 0; i < m_placeholderParam.size(); ++i) {
        const int param = m_placeholderParam.at(i);
        // Statement position i receives the value of the parameter its placeholder refers to, so a
        // name used twice is bound twice.
        statement.bind(i, m_values.at(param), m_types.at(param));
    }
}

qint64 Query::execSql()
{
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The query has no database."));
    // Closing first drops any open result set before the command runs.
    close();
    const std::shared_ptr<Statement> held = m_database->statement(m_preparedSql);
    Statement &statement = *held;
    qint64 affected = 0;
    try {
        bindAll(statement);
        statement.execute();
        affected = statement.rowsAffected();
    } catch (...) {
        // The statement is reset on both the failing and the succeeding path, so it never keeps a
        // result after this call returns.
        statement.reset();
        throw;
    }
    statement.reset();
    return affected;
}

QList<FieldDef> Query::internalOpen()
{
    if (!m_database)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The query has no database."));
    const std::shared_ptr<Statement> held = m_database->statement(m_preparedSql);
    Statement &statement = *held;
    QList<FieldDef> definitions;
    m_rows.clear();
    try {
        bindAll(statement);
        statement.execute();
        const int columns = statement.columnCount();
        for (int i = 0; i < columns; ++i) {
            FieldDef def;
            def.name = statement.columnName(i);
            def.type = statement.columnType(i);
            definitions.append(def);
        }
        // All rows are copied before the statement is reset; afterwards no statement remains open
        // while the caller walks the rows.
        while (statement.next()) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(statement.value(i));
            m_rows.push_back(std::move(row));
        }
    } catch (...) {
        statement.reset();
        m_rows.clear();
        throw;
    }
    statement.reset();
    // -1 puts the cursor before the first row; internalNext from there moves to row 0.
    m_position = -1;
    return definitions;
}

void Query::internalClose()
{
    m_rows.clear();
    m_position = -1;
}

bool Query::internalFirst(QVariantList &record)
{
    if (m_rows.empty())
        return false;
    m_position = 0;
    record = m_rows.front();
    return true;
}

bool Query::internalLast(QVariantList &record)
{
    if (m_rows.empty())
        return false;
    m_position = int(m_rows.size()) - 1;
    record = m_rows.back();
    return true;
}

bool Query::internalNext(QVariantList &record)
{
    if (m_position + 1 >= int(m_rows.size()))
        return false;
    record = m_rows[size_t(++m_position)];
    return true;
}

bool Query::internalPrior(QVariantList &record)
{
    // Row 0 has no prior row, and neither does the before-first position -1.
    if (m_position <= 0)
        return false;
    record = m_rows[size_t(--m_position)];
    return true;
}

QVariantList Query::internalPost(bool, const QVariantList &, const QVariantList &, const QList<bool> &)
{
    throw EngineError(ErrorCode::NotSupported, QStringLiteral("The results of a query cannot be changed."));
}

void Query::internalDelete(const QVariantList &)
{
    throw EngineError(ErrorCode::NotSupported, QStringLiteral("The results of a query cannot be changed."));
}

bool Query::internalCurrent(QVariantList &record)
{
    if (m_position < 0 || m_position >= int(m_rows.size()))
        return false;
    record = m_rows[size_t(m_position)];
    return true;
}

qint64 Query::recordCount()
{
    checkActive();
    return qint64(m_rows.size());
}

qint64 Query::recNo()
{
    // Positions are 1-based for callers; an empty set reports 0.
    return isEmpty() ? 0 : m_position + 1;
}

void Query::refresh()
{
    checkActive();
    const int position = m_position;
    close();
    open();
    // Reopening loads the rows again, then next() is called up to the old position, stopping at
    // eof if fewer rows came back.
    for (int i = 0; i < position && !eof(); ++i)
        next();
}

Dataset::Bookmark Query::bookmark() const
{
    // A bookmark is just the row index in m_rows, so it stays valid only while the same buffered
    // rows are held.
    return isEmpty() ? Bookmark() : Bookmark{m_position};
}

bool Query::gotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    if (bookmark.isEmpty())
        return false;
    const int position = bookmark.constFirst().toInt();
    // An index outside the current rows, for example after a refresh that returned fewer rows, is
    // refused rather than clamped.
    if (position < 0 || position >= int(m_rows.size()))
        return false;
    m_position = position;
    setCurrentRecord(m_rows[size_t(position)]);
    setEofBof(false, false);
    notifyLinks(LinkEvent::Scrolled);
    return true;
}

} // namespace Engine
