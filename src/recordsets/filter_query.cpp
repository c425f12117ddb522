/*
 * Presents a forward-only SQL statement as a Dataset, so a filtered table's scan can step through
 * its candidate rows. setSql stores the text, columns and parameters while the query is closed.
 * internalOpen prepares the statement and binds it, internalFirst executes it, and readRow copies
 * each row into the current record. A probe opened without SQL instead shows the rows handed in
 * through showRow. Questions about ranges, original values and fields are passed on to the owning
 * TFilterTable.
 */
#include "recordsets/filter_query.h"

#include "recordsets/filter_table.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"

TFilterQuery::TFilterQuery(TFilterTable *table) : m_table(table) {}

TFilterQuery::~TFilterQuery()
{
    close();
}

void TFilterQuery::setSql(const QString &sql, const QList<Engine::FieldDef> &columns, const QVariantList &params,
                          const QList<Engine::FieldType> &paramTypes)
{
    // An open statement was already bound from the old values, so changes are refused until close.
    if (isActive())
        throw Engine::EngineError(Engine::ErrorCode::InvalidState, QStringLiteral("The filter query is open."));
    m_sql = sql;
    m_columns = columns;
    m_params = params;
    m_paramTypes = paramTypes;
}

const TFilterList *TFilterQuery::emulatedRangeConditions() const
{
    return m_table->emulatedRangeConditions();
}

bool TFilterQuery::UseOrigValues() const
{
    return m_table->UseOrigValues();
}

std::optional<QString> TFilterQuery::originalText(const QString &fieldName) const
{
    return m_table->originalText(fieldName);
}

QString TFilterQuery::filterTableName() const
{
    return m_table->tableName();
}

bool TFilterQuery::tableHasField(const QString &fieldName) const
{
    return m_table->findField(fieldName) != nullptr;
}

void TFilterQuery::openAsProbe(const QList<Engine::FieldDef> &columns)
{
    // Closing first releases any open statement. With m_sql empty, internalOpen returns the
    // columns without preparing anything.
    close();
    m_sql.clear();
    m_columns = columns;
    m_params.clear();
    open();
}

void TFilterQuery::showRow(const QVariantList &record)
{
    // internalCurrent returns m_current, which makes this row the record that conditions test.
    m_current = record;
    setCurrentRecord(record);
}

QList<Engine::FieldDef> TFilterQuery::internalOpen()
{
    // The flag is copied at each open, so changing CalcFields takes effect at the next open.
    autoCalcFields = CalcFields;
    m_rowsRead = 0;
    if (m_sql.isEmpty())
        return m_columns; // a probe
    // The scan reads every candidate once, front to back: a bulk read, which
    // the server may run in parallel. On a server it reads on a connection of
    // its own, so its snapshot may be a moment apart from the page reads that
    // follow on the database's connection. That is harmless: pages re-read
    // their records by identifier and pass over the ones gone meanwhile.
    m_statement = m_table->database()->bulkReadStatement(m_sql);
    // Parameters bind by position; a parameter without a listed type is bound as Unknown.
    for (int i = 0; i < m_params.size(); ++i)
        m_statement->bind(i, m_params.at(i), m_paramTypes.value(i, Engine::FieldType::Unknown));
    return m_columns;
}

void TFilterQuery::internalClose()
{
    if (m_statement)
        m_statement->reset();
    m_statement.reset();
    m_current.clear();
}

bool TFilterQuery::readRow(QVariantList &record)
{
    // Callers check m_statement before calling, so it is non-null here.
    if (!m_statement->next())
        return false;
    record.clear();
    record.reserve(m_columns.size());
    // Columns are read by position, so the statement's select list must follow the order of
    // m_columns.
    for (int column = 0; column < int(m_columns.size()); ++column)
        record.append(m_statement->value(column));
    m_current = record;
    ++m_rowsRead;
    return true;
}

bool TFilterQuery::internalFirst(QVariantList &record)
{
    if (!m_statement)
        return false;
    // A repeated First after rows were read resets the statement, so execute starts again from the
    // first row.
    if (m_rowsRead > 0)
        m_statement->reset();
    m_rowsRead = 0;
    m_statement->execute();
    return readRow(record);
}

bool TFilterQuery::internalNext(QVariantList &record)
{
    if (!m_statement)
        return false;
    return readRow(record);
}

void TFilterQuery::forwardOnly() const
{
    throw Engine::EngineError(Engine::ErrorCode::InvalidState, QStringLiteral("The filter query reads forwards only."));
}

bool TFilterQuery::internalLast(QVariantList &)
{
    forwardOnly();
}

bool TFilterQuery::internalPrior(QVariantList &)
{
    forwardOnly();
}

QVariantList TFilterQuery::internalPost(bool, const QVariantList &, const QVariantList &, const QList<bool> &)
{
    // canModify is false, so both edit paths stop at checkCanModify and change nothing.
    checkCanModify();
    return {};
}

void TFilterQuery::internalDelete(const QVariantList &)
{
    checkCanModify();
}

bool TFilterQuery::internalCurrent(QVariantList &record)
{
    // Empty after close or before any row, which reports no current record.
    record = m_current;
    return !m_current.isEmpty();
}
