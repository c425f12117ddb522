/*
 * Runs one SQL text as a forward-only QSqlQuery on a shared OdbcLink connection. The constructor
 * prepares it and binds NULL to each counted placeholder; bind() replaces those values, execute()
 * runs the query and caches its record and affected rows, and next() steps through the rows.
 * Column metadata comes from the cached record and so needs execute(); isNull() and value() also
 * need a current row.
 */
#include "platform/engine/odbc/odbc_statement.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/odbc/odbc_values.h"
#include "platform/engine/postgres/postgres_sql_text.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>

namespace Engine {

namespace {

// A typed NULL: some ODBC drivers refuse to bind a NULL of no type.
QVariant typedNull(FieldType type)
{
    // Word and AutoInc bind as int, Currency and BCD as double; Unknown, String and every unlisted
    // type bind as a null QString.
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc: return QVariant(QMetaType::fromType<int>());
    case FieldType::Boolean: return QVariant(QMetaType::fromType<bool>());
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return QVariant(QMetaType::fromType<double>());
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
    case FieldType::Blob: return QVariant(QMetaType::fromType<QByteArray>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

} // namespace

OdbcStatement::OdbcStatement(std::shared_ptr<OdbcLink> link, const QString &sql)
    : m_link(std::move(link)), m_query(m_link->database())
{
    // The "?" outside literals and comments, counted the same way the PostgreSQL backend numbers them.
    m_parameterCount = PostgresSqlText::translatePlaceholders(sql).parameterCount;
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        m_link->fail(m_query.lastError());
    // Without bind() every parameter sends a NULL, so executing right after construction leaves no
    // placeholder unbound.
    for (int i = 0; i < m_parameterCount; ++i)
        m_query.bindValue(i, typedNull(FieldType::Unknown));
}

int OdbcStatement::parameterCount() const
{
    return m_parameterCount;
}

void OdbcStatement::bind(int index, const QVariant &value, FieldType type)
{
    // Indexes are zero-based and messages one-based: index 3 on a three-parameter statement
    // reports "Parameter 4 does not exist; the statement has 3."
    if (index < 0 || index >= m_parameterCount)
        throw EngineError(ErrorCode::InvalidValue, QStringLiteral("Parameter %1 does not exist; the statement has %2.")
                                                       .arg(index + 1)
                                                       .arg(m_parameterCount));
    QVariant bound = value;
    if (!value.isValid() || value.isNull())
        bound = typedNull(type);
    else if (isDateType(type) && value.canConvert<double>() && value.typeId() != QMetaType::QString)
        bound = odbcDateValue(value.toDouble(), type);
    m_query.bindValue(index, bound);
}

void OdbcStatement::execute()
{
    reset();
    m_link->database(); // a closed connection fails here, not in the driver
    if (!m_query.exec())
        m_link->fail(m_query.lastError());
    m_record = m_query.record();
    m_rowsAffected = m_query.isSelect() ? 0 : m_query.numRowsAffected();
}

bool OdbcStatement::next()
{
    // Before execute() or after reset() the query is inactive, so this returns false without
    // asking the driver.
    m_onRow = m_query.isActive() && m_query.next();
    if (!m_onRow && m_query.lastError().isValid())
        m_link->fail(m_query.lastError());
    return m_onRow;
}

void OdbcStatement::reset()
{
    // finish() drops the result set but keeps the prepared statement and bound values, so
    // execute() can run it again.
    m_query.finish();
    m_onRow = false;
}

qint64 OdbcStatement::rowsAffected() const
{
    return m_rowsAffected;
}

int OdbcStatement::columnCount() const
{
    return m_record.count();
}

void OdbcStatement::checkColumn(int column) const
{
    if (column < 0 || column >= columnCount())
        throw EngineError(ErrorCode::FieldNotFound,
                          QStringLiteral("Column %1 does not exist; the query has %2.").arg(column + 1).arg(columnCount()));
}

QString OdbcStatement::columnName(int column) const
{
    checkColumn(column);
    return m_record.fieldName(column);
}

FieldType OdbcStatement::columnType(int column) const
{
    checkColumn(column);
    return fieldTypeForMetaType(m_record.field(column).metaType());
}

bool OdbcStatement::isNull(int column) const
{
    checkColumn(column);
    if (!m_onRow)
        throw EngineError(ErrorCode::InvalidState, QStringLiteral("The query is not on a row."));
    return m_query.isNull(column);
}

QVariant OdbcStatement::value(int column) const
{
    if (isNull(column))
        return QVariant();
    const QVariant value = m_query.value(column);
    // Integer types are widened to qint64 and Float to double. Anything else goes through
    // dayNumberFromQt, so a QTime of 06:00 returns 0.25 and non-date values pass unchanged.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Float:
        return value.toDouble();
    default:
        return dayNumberFromQt(value);
    }
}

} // namespace Engine
