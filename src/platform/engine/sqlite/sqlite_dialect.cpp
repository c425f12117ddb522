#include "platform/engine/dialect.h"

namespace Engine {

namespace {

// The embedded database. Dates, times and date-times are stored as texts
// ("yyyy-MM-dd HH:mm:ss"), which the standard quoted literals match. The
// program writes no filter conditions or table statements of its own here
// (filters pre-select, the engine creates the tables), yet every answer is
// SQL that SQLite reads.
class SqliteDialect final : public Dialect
{
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    bool isEmbedded() const override { return true; }

    QString caseInsensitive(const QString &expression) const override
    {
        return expression + QLatin1String(" COLLATE NOCASE");
    }

    QString nullSafeEquals(const QString &left, const QString &right) const override
    {
        return left + QLatin1String(" IS ") + right;
    }

    // SQLite already sorts NULL before every value.
    QString orderTerm(const QString &expression, bool descending) const override
    {
        return descending ? expression + QLatin1String(" DESC") : expression;
    }

    QString limitClause(int rows) const override { return QStringLiteral(" LIMIT %1").arg(rows); }

    bool failedStatementSpoilsTransaction() const override { return false; }

    QString textConversion(const QString &expression, FieldType type) const override
    {
        Q_UNUSED(type);
        return QLatin1String("CAST( ") + expression + QLatin1String(" AS TEXT )");
    }

    QString containment(const QString &expression, const QString &search) const override
    {
        return QLatin1String("( INSTR( ") + expression + QLatin1String(", ") + search + QLatin1String(" ) > 0 )");
    }

    // No layout of its own: the engine declares the columns.
    QString typeName(FieldType type) const override
    {
        Q_UNUSED(type);
        return QString();
    }

    QList<InformationQuery> informationQueries() const override
    {
        return {{QStringLiteral("Version:"), QStringLiteral("sqlite_version()")}};
    }
};

} // namespace

const Dialect &sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}

} // namespace Engine
