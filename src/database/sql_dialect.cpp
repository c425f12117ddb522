#include "database/sql_dialect.h"

#include "core/kest_error.h"
#include "platform/engine/driver.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <cmath>

using Engine::FieldType;

namespace {

// Columns of the tables below, in driver-type order.
constexpr int MsSql = 0;
constexpr int Oracle = 1;
constexpr int PostgreSql = 2;
constexpr int DriverCount = 3;

struct DriverRow
{
    const char *driverName;
    const char *displayName;
    const char *section;
};

const DriverRow Drivers[DriverCount] = {
    {"MSSQL", "Microsoft SQL", "MSSQL"},
    {"ORACLE", "Oracle", "ORACLE"},
    {"POSTGRESQL", "PostgreSQL", "PostgreSQL"},
};

struct TypeNameRow
{
    FieldType type;
    const char *names[DriverCount];
};

// Word and time fields have no column type on these servers. The PostgreSQL
// names are those the engine reads back as the same field types.
const TypeNameRow TypeNames[] = {
    {FieldType::String, {"varchar", "varchar", "varchar"}},
    {FieldType::SmallInt, {"smallint", "smallint", "smallint"}},
    {FieldType::Integer, {"int", "integer", "integer"}},
    {FieldType::Boolean, {"bit", "smallint", "boolean"}},
    {FieldType::Float, {"float", "float", "double precision"}},
    {FieldType::Currency, {"money", "float", "numeric(19,4)"}},
    {FieldType::BCD, {"float", "float", "numeric"}},
    {FieldType::Date, {"datetime", "date", "date"}},
    {FieldType::DateTime, {"datetime", "date", "timestamp"}},
    {FieldType::AutoInc, {"int", "integer", "integer"}},
    {FieldType::Blob, {"image", "blob", "bytea"}},
    {FieldType::Memo, {"text", "clob", "text"}},
};

int column(DriverType type)
{
    return int(type);
}

// The fields whose values are numbers in SQL text (currency and auto-increment
// values are compared as text, as stored filters always did).
bool isWholeNumberField(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word;
}

bool isFractionField(FieldType type)
{
    return type == FieldType::Float || type == FieldType::BCD;
}

KestError notANumber(const QString &value, FieldType type)
{
    return KestError(QStringLiteral("\"%1\" is not a valid value for a %2 field.")
                         .arg(value, Engine::fieldTypeName(type)));
}

} // namespace

const SqlDialect &SqlDialect::forDriver(DriverType type)
{
    static const SqlDialect dialects[DriverCount] = {
        SqlDialect(DriverType::MsSql), SqlDialect(DriverType::Oracle), SqlDialect(DriverType::PostgreSql)};
    return dialects[column(type)];
}

SqlDialect::SqlDialect(DriverType type)
    : m_type(type)
{
}

QString SqlDialect::driverName() const
{
    return QLatin1String(Drivers[column(m_type)].driverName);
}

QString SqlDialect::displayName() const
{
    return QLatin1String(Drivers[column(m_type)].displayName);
}

QString SqlDialect::settingsSection() const
{
    return QLatin1String(Drivers[column(m_type)].section);
}

bool SqlDialect::usesTransactions(bool forceTransactions) const
{
    return forceTransactions || m_type != DriverType::MsSql;
}

bool SqlDialect::padsEmptyKeyStrings() const
{
    return m_type == DriverType::Oracle;
}

QString SqlDialect::typeName(FieldType type) const
{
    for (const TypeNameRow &row : TypeNames) {
        if (row.type == type)
            return QLatin1String(row.names[column(m_type)]);
    }
    return QString();
}

QString SqlDialect::sqlName(const QString &name) const
{
    return Engine::checkedIdentifier(name);
}

QString SqlDialect::emptyTest(const QString &field, FieldType type) const
{
    // "= NULL" is never true on a current server, so every dialect tests with "is NULL".
    if (isWholeNumberField(type) || isFractionField(type))
        return field + QLatin1String(" = 0");
    return field + QLatin1String(" is NULL");
}

QString SqlDialect::valueLiteral(const QString &value, FieldType type) const
{
    if (isWholeNumberField(type)) {
        if (value.isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        const qlonglong number = value.trimmed().toLongLong(&ok);
        if (!ok)
            throw notANumber(value, type);
        return QString::number(number);
    }
    if (isFractionField(type)) {
        if (value.isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        // C-locale digits only: "1,5" is refused rather than read as 15.
        const double number = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw notANumber(value, type);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return quotedText(value);
}

QString SqlDialect::quotedText(const QString &value) const
{
    QString text = value;
    text.replace(u'\'', QLatin1String("''"));
    // PostgreSQL reads backslashes as escapes when standard_conforming_strings
    // is off; an escape string literal means the same under either setting.
    if (m_type == DriverType::PostgreSql && text.contains(u'\\')) {
        text.replace(u'\\', QLatin1String("\\\\"));
        return QLatin1String("E'") + text + u'\'';
    }
    return u'\'' + text + u'\'';
}

QString SqlDialect::dateLiteral(const QDate &date) const
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw KestError(QStringLiteral("The date %1 cannot be written in an SQL statement.")
                            .arg(date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("(invalid)")));
    const QString text = u'\'' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    switch (m_type) {
    case DriverType::MsSql: return text;
    case DriverType::Oracle: return QLatin1String("to_date(") + text + QLatin1String(",'yyyy-mm-dd')");
    case DriverType::PostgreSql: return QLatin1String("DATE ") + text;
    }
    return text;
}

QString SqlDialect::textConversion(const QString &expression, FieldType type) const
{
    switch (m_type) {
    case DriverType::MsSql: return QLatin1String("CONVERT( varchar(40),") + expression + QLatin1String(" )");
    case DriverType::Oracle: return QLatin1String("TO_CHAR( ") + expression + QLatin1String(" )");
    case DriverType::PostgreSql:
        // A boolean reads "1"/"0" as on the other servers, not "true"/"false".
        if (type == FieldType::Boolean)
            return QLatin1String("CAST( CAST( ") + expression + QLatin1String(" AS integer ) AS varchar(40) )");
        return QLatin1String("CAST( ") + expression + QLatin1String(" AS varchar(40) )");
    }
    return expression;
}

QString SqlDialect::containment(const QString &expression, const QString &search) const
{
    switch (m_type) {
    case DriverType::MsSql:
        return QLatin1String("( CHARINDEX( ") + search + QLatin1String(", ") + expression + QLatin1String(" ) > 0 )");
    case DriverType::Oracle:
        return QLatin1String("( INSTR( ") + expression + QLatin1String(", ") + search + QLatin1String(" ) > 0 )");
    case DriverType::PostgreSql:
        return QLatin1String("( STRPOS( ") + expression + QLatin1String(", ") + search + QLatin1String(" ) > 0 )");
    }
    return QString();
}

QString SqlDialect::joinConditions(const QString &left, const QString &right)
{
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return left + QLatin1String(" AND \r") + right;
}

QString SqlDialect::joinConditions(const QStringList &conditions)
{
    QString joined;
    for (const QString &condition : conditions)
        joined = joinConditions(joined, condition);
    return joined;
}

QList<SqlDialect::InformationQuery> SqlDialect::informationQueries() const
{
    switch (m_type) {
    case DriverType::MsSql:
        return {{QStringLiteral("Server Name:"), QStringLiteral("@@servername")},
                {QStringLiteral("Login Attempts:"), QStringLiteral("@@CONNECTIONS")},
                {QStringLiteral("Max Connections:"), QStringLiteral("@@MAX_CONNECTIONS")},
                {QStringLiteral("Version:"), QStringLiteral("@@version")}};
    case DriverType::Oracle:
        return {{QStringLiteral("Version:"), QStringLiteral("banner from v$version")}};
    case DriverType::PostgreSql:
        return {{QStringLiteral("Version:"), QStringLiteral("version()")},
                {QStringLiteral("Database Name:"), QStringLiteral("current_database()")}};
    }
    return {};
}
