/*
 * Supplies the SQL dialects for the two servers reached through ODBC, plus free functions that
 * depend on which one is connected. A shared base adds LOWER-based case folding and a NULL-aware
 * equality. The SQL Server and Oracle subclasses differ in NULL ordering, row limits, memo tests,
 * type names and date literals. Each dialect is a function-local instance chosen by dialectFor
 * from the driver's DbmsType. The rest maps a FieldDef to column DDL and a QSqlError to an engine
 * error code, and masks passwords in connection strings.
 */
#include "platform/engine/odbc/odbc_dialect.h"

#include "platform/engine/dialect.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>

namespace Engine {

namespace {

// What MS SQL Server and Oracle, the servers reached through ODBC, share.
class OdbcServerDialect : public Dialect
{
public:
    QString caseInsensitive(const QString &expression) const override
    {
        // Both the column and its bound "?" pass through here, so a case-insensitive comparison
        // becomes LOWER(col) = LOWER(?).
        return QStringLiteral("LOWER(%1)").arg(expression);
    }

    QString nullSafeEquals(const QString &left, const QString &right) const override
    {
        // A plain "=" is never true when either side is NULL; the extra branch makes two NULLs
        // count as equal. Each operand appears twice in the result.
        return QStringLiteral("(%1 = %2 OR (%1 IS NULL AND %2 IS NULL))").arg(left, right);
    }
};

// MS SQL Server: NULL sorts as the smallest value already, texts compare by
// the server's collation, memo (text) columns take LIKE only.
class SqlServerDialect final : public OdbcServerDialect
{
public:
    QString name() const override { return QStringLiteral("Microsoft SQL"); }

    QString orderTerm(const QString &expression, bool descending) const override
    {
        // SQL Server already places NULL lowest, so plain ASC and DESC give the ordering the
        // keyset code expects.
        return expression + (descending ? QLatin1String(" DESC") : QLatin1String(" ASC"));
    }

    // The standard form; the server wants an ORDER BY before it.
    QString limitClause(int rows) const override
    {
        // Example: limitClause(50) gives " OFFSET 0 ROWS FETCH NEXT 50 ROWS ONLY"; the leading
        // space lets it be appended directly to a query.
        return QStringLiteral(" OFFSET 0 ROWS FETCH NEXT %1 ROWS ONLY").arg(rows);
    }

    bool writesInTransactions() const override { return false; }

    QString emptyTextTest(const QString &field, FieldType type) const override
    {
        // Memo columns get LIKE ''; every other type uses the base Dialect's test.
        return type == FieldType::Memo ? field + QLatin1String(" LIKE ''") : Dialect::emptyTextTest(field, type);
    }

    QString textConversion(const QString &expression, FieldType type) const override
    {
        Q_UNUSED(type);
        // The type is ignored; every expression is converted to varchar(40).
        return QLatin1String("CONVERT( varchar(40),") + expression + QLatin1String(" )");
    }

    QString containment(const QString &expression, const QString &search) const override
    {
        // CHARINDEX takes the search text first and the expression second, the reverse of Oracle's
        // INSTR below.
        return QLatin1String("( CHARINDEX( ") + search + QLatin1String(", ") + expression + QLatin1String(" ) > 0 )");
    }

    QString leadingText(const QString &expression, qsizetype length) const override
    {
        // SUBSTRING counts from 1, so this yields the first length characters.
        return QLatin1String("SUBSTRING(") + expression + QLatin1String(", 1, ") + QString::number(length) + u')';
    }

    // "!" escapes itself and the wildcards ("%", "_" and "[").
    QString memoTextTest(const QString &field, const QString &value, const QString &literal, bool whole,
                         bool matchCase) const override
    {
        Q_UNUSED(literal);
        Q_UNUSED(matchCase);
        QString escaped;
        escaped.reserve(value.size() + 8);
        // Example: "50%_off" becomes "50!%!_off". Escaping "!" itself keeps a literal "!" in the
        // value from being read as the escape.
        for (const QChar c : value) {
            if (c == u'!' || c == u'%' || c == u'_' || c == u'[')
                escaped += u'!';
            escaped += c;
        }
        // With whole set, no wildcards are added, so LIKE must match the entire text; otherwise
        // the text may appear anywhere.
        const QString pattern = whole ? escaped : u'%' + escaped + u'%';
        // The literal and matchCase arguments are not used: the pattern is quoted from value and
        // case follows the column's collation, which memoTestsMatchCase reports.
        return QLatin1String("( ") + field + QLatin1String(" LIKE ") + quotedText(pattern)
            + QLatin1String(" ESCAPE '!' )");
    }

    bool memoTestsMatchCase() const override { return false; }

    // Word and time fields have no column type in the layout.
    QString typeName(FieldType type) const override
    {
        // Types with no case here, such as Word and Time, get an empty name.
        switch (type) {
        case FieldType::String: return QStringLiteral("varchar");
        case FieldType::SmallInt: return QStringLiteral("smallint");
        case FieldType::Integer:
        case FieldType::AutoInc: return QStringLiteral("int");
        case FieldType::Boolean: return QStringLiteral("bit");
        case FieldType::Float:
        case FieldType::BCD: return QStringLiteral("float");
        case FieldType::Currency: return QStringLiteral("money");
        case FieldType::Date:
        case FieldType::DateTime: return QStringLiteral("datetime");
        case FieldType::Blob: return QStringLiteral("image");
        case FieldType::Memo: return QStringLiteral("text");
        default: return QString();
        }
    }

    bool declaresNullableColumns() const override { return true; }
    // The leading space lets the option be appended directly after the primary-key words.
    QString primaryKeyOption() const override { return QStringLiteral(" CLUSTERED"); }

    QList<InformationQuery> informationQueries() const override
    {
        // Each pair is a label and a server expression; on SQL Server these are @@ variables.
        return {{QStringLiteral("Server Name:"), QStringLiteral("@@servername")},
                {QStringLiteral("Login Attempts:"), QStringLiteral("@@CONNECTIONS")},
                {QStringLiteral("Max Connections:"), QStringLiteral("@@MAX_CONNECTIONS")},
                {QStringLiteral("Version:"), QStringLiteral("@@version")}};
    }

protected:
    // Dates are sent as quoted ISO text; a date-time joins date and clock with "T".
    QString dateConstant(const QDate &date) const override { return u'\'' + isoDate(date) + u'\''; }

    QString dateTimeConstant(const QDate &date, int msecsOfDay) const override
    {
        return u'\'' + isoDate(date) + u'T' + clockText(msecsOfDay) + u'\'';
    }
};

// Oracle: NULL sorts as the largest value, unquoted names are upper case, an
// empty text is NULL, and memo (clob) columns are read through DBMS_LOB.
class OracleDialect final : public OdbcServerDialect
{
public:
    QString name() const override { return QStringLiteral("Oracle"); }

    QString orderTerm(const QString &expression, bool descending) const override
    {
        // Oracle alone would place NULL last in ascending order, so NULLS FIRST and NULLS LAST
        // make it match SQL Server's placement.
        return expression + (descending ? QLatin1String(" DESC NULLS LAST") : QLatin1String(" ASC NULLS FIRST"));
    }

    // Unlike SQL Server's form, this has no OFFSET part.
    QString limitClause(int rows) const override { return QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(rows); }

    bool storesEmptyTextAsNull() const override { return true; }
    bool upperCaseTableNames() const override { return true; }

    QString emptyTextTest(const QString &field, FieldType type) const override
    {
        Q_UNUSED(type);
        // The type is ignored and emptiness is tested by LENGTH.
        return QLatin1String("LENGTH(") + field + QLatin1String(") = 0");
    }

    QString textConversion(const QString &expression, FieldType type) const override
    {
        Q_UNUSED(type);
        return QLatin1String("TO_CHAR( ") + expression + QLatin1String(" )");
    }

    QString containment(const QString &expression, const QString &search) const override
    {
        return QLatin1String("( INSTR( ") + expression + QLatin1String(", ") + search + QLatin1String(" ) > 0 )");
    }

    // The first 4000 characters compare as text; a longer memo is never
    // equal to a typed value, and may contain it anywhere.
    QString memoTextTest(const QString &field, const QString &value, const QString &literal, bool whole,
                         bool matchCase) const override
    {
        Q_UNUSED(value);
        // Only the first 4000 characters are read as text; with matchCase off, that chunk is
        // wrapped in UPPER.
        const QString chunk = QLatin1String("DBMS_LOB.SUBSTR(") + field + QLatin1String(", 4000)");
        const QString head = matchCase ? chunk : QLatin1String("UPPER(") + chunk + u')';
        // Example: a 5000-character memo fails the whole-text test on the length check. The
        // case-insensitive containment test accepts it through the first OR branch.
        if (whole)
            return QLatin1String("( DBMS_LOB.GETLENGTH(") + field + QLatin1String(") <= 4000 AND ") + head
                + QLatin1String(" = ") + literal + QLatin1String(" )");
        // A case-sensitive containment search uses DBMS_LOB.INSTR on the whole LOB, so it has no
        // 4000-character limit.
        if (matchCase)
            return QLatin1String("( DBMS_LOB.INSTR(") + field + u',' + literal + QLatin1String(",1,1) > 0 )");
        return QLatin1String("( (DBMS_LOB.GETLENGTH(") + field + QLatin1String(") > 4000) OR (INSTR(") + head
            + QLatin1String(", ") + literal + QLatin1String(") > 0) )");
    }

    bool countsThroughKeyCondition() const override { return true; }

    QString typeName(FieldType type) const override
    {
        switch (type) {
        case FieldType::String: return QStringLiteral("varchar");
        case FieldType::SmallInt:
        case FieldType::Boolean: return QStringLiteral("smallint");
        case FieldType::Integer:
        case FieldType::AutoInc: return QStringLiteral("integer");
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD: return QStringLiteral("float");
        case FieldType::Date:
        // Date and DateTime both map to date; Boolean shares smallint with SmallInt.
        case FieldType::DateTime: return QStringLiteral("date");
        case FieldType::Blob: return QStringLiteral("blob");
        case FieldType::Memo: return QStringLiteral("clob");
        default: return QString();
        }
    }

    // Numbers nobody filled in are kept as 0 rather than NULL.
    QString columnDefault(FieldType type) const override
    {
        // Only Float and BCD default to 0; every other type takes the base Dialect's default.
        if (type == FieldType::Float || type == FieldType::BCD)
            return QStringLiteral("0");
        return Dialect::columnDefault(type);
    }

    // Index names are per schema: they carry the table name in front.
    QString indexName(const QString &table, const QString &recordedName) const override
    {
        // Example: table "People" with recorded name "Name" gives "People_Name", while
        // "People_Name" stays unchanged, so the prefix is never doubled.
        return recordedName.startsWith(table + u'_') ? recordedName : table + u'_' + recordedName;
    }

    QString columnDefaultStatement(const QString &table, const QString &column, const QString &value) const override
    {
        // Example: ("T", "C", "0") gives "ALTER TABLE T modify (C default 0)".
        return QStringLiteral("ALTER TABLE %1 modify (%2 default %3)").arg(table, column, value);
    }

    QList<InformationQuery> informationQueries() const override
    {
        return {{QStringLiteral("Version:"), QStringLiteral("banner from v$version")}};
    }

protected:
    QString dateConstant(const QDate &date) const override
    {
        // An explicit format mask is passed so the literal does not depend on the session's date
        // format.
        return QLatin1String("to_date('") + isoDate(date) + QLatin1String("','yyyy-mm-dd')");
    }

    QString dateTimeConstant(const QDate &date, int msecsOfDay) const override
    {
        return QLatin1String("to_date('") + isoDate(date) + u' ' + clockText(msecsOfDay)
            + QLatin1String("','yyyy-mm-dd hh24:mi:ss')");
    }
};

} // namespace

const Dialect &sqlServerDialect()
{
    // Each dialect is initialized once on first call and the same object is returned to every
    // caller.
    static const SqlServerDialect dialect;
    return dialect;
}

const Dialect &oracleDialect()
{
    static const OracleDialect dialect;
    return dialect;
}

} // namespace Engine

namespace Engine::OdbcDialect {

const Dialect &dialectFor(Dbms dbms)
{
    return dbms == QSqlDriver::Oracle ? oracleDialect() : sqlServerDialect();
}

namespace {

QString oracleTypeSql(const FieldDef &field)
{
    switch (field.type) {
    // A string with no positive size gets 4000; Word shares number(5) with SmallInt here, while
    // SQL Server gives Word int.
    case FieldType::String: return QStringLiteral("varchar2(%1)").arg(field.size > 0 ? field.size : 4000);
    case FieldType::SmallInt:
    case FieldType::Word: return QStringLiteral("number(5)");
    case FieldType::Integer: return QStringLiteral("number(10)");
    case FieldType::Boolean: return QStringLiteral("number(1)");
    case FieldType::Float: return QStringLiteral("binary_double");
    case FieldType::Currency: return QStringLiteral("number(19,4)");
    case FieldType::BCD: return QStringLiteral("number");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return QStringLiteral("timestamp");
    // AutoInc becomes an identity column, so the server fills the value when an insert omits it.
    case FieldType::AutoInc: return QStringLiteral("number(10) generated by default as identity");
    case FieldType::Memo: return QStringLiteral("clob");
    case FieldType::Blob: return QStringLiteral("blob");
    // Unknown falls out of the switch to an empty string, which columnTypeSql turns into an error.
    case FieldType::Unknown: break;
    }
    return QString();
}

QString sqlServerTypeSql(const FieldDef &field)
{
    switch (field.type) {
    // A string with no positive size gets 8000; Time is stored as a full datetime, as on Oracle it
    // is a timestamp.
    case FieldType::String: return QStringLiteral("varchar(%1)").arg(field.size > 0 ? field.size : 8000);
    case FieldType::SmallInt: return QStringLiteral("smallint");
    case FieldType::Integer:
    case FieldType::Word: return QStringLiteral("int");
    case FieldType::Boolean: return QStringLiteral("bit");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::Currency: return QStringLiteral("money");
    case FieldType::BCD: return QStringLiteral("decimal(32,8)");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return QStringLiteral("datetime");
    // IDENTITY(1,1) starts at 1 and steps by 1.
    case FieldType::AutoInc: return QStringLiteral("int IDENTITY(1,1)");
    case FieldType::Memo: return QStringLiteral("text");
    case FieldType::Blob: return QStringLiteral("image");
    case FieldType::Unknown: break;
    }
    return QString();
}

} // namespace

QString columnTypeSql(const FieldDef &field, Dbms dbms)
{
    const QString type = dbms == QSqlDriver::Oracle ? oracleTypeSql(field) : sqlServerTypeSql(field);
    // An empty type name means the field cannot be stored, so creating the table fails with
    // InvalidValue naming the field.
    if (type.isEmpty())
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("The field \"%1\" has no type a table can store.").arg(field.name));
    return type;
}

namespace {

// ODBC's own SQLSTATEs, for drivers that report those rather than a native number.
int codeForSqlState(const QString &state)
{
    // The exact "23000" check comes before the "23" prefix so it yields KeyViolation; any other
    // class-23 state becomes ConstraintViolation, and any class-08 state is a connection failure.
    if (state == QLatin1String("28000"))
        return ErrorCode::LoginRefused;
    if (state.startsWith(QLatin1String("08")))
        return ErrorCode::ConnectionFailed;
    if (state == QLatin1String("23000"))
        return ErrorCode::KeyViolation;
    if (state.startsWith(QLatin1String("23")))
        return ErrorCode::ConstraintViolation;
    if (state == QLatin1String("42S02"))
        return ErrorCode::TableNotFound;
    if (state == QLatin1String("42S01"))
        return ErrorCode::TableExists;
    if (state == QLatin1String("HYT00") || state == QLatin1String("40001"))
        return ErrorCode::LockTimeout;
    return ErrorCode::GeneralSql;
}

int codeForOracle(int native)
{
    switch (native) {
    case 1: return ErrorCode::KeyViolation;                      // ORA-00001 unique constraint violated
    case 1400: return ErrorCode::RequiredField;                  // cannot insert NULL
    case 12899: return ErrorCode::InvalidValue;                  // value too large for column
    case 2290: case 2291: case 2292: return ErrorCode::ConstraintViolation;
    case 942: return ErrorCode::TableNotFound;                   // table or view does not exist
    case 955: return ErrorCode::TableExists;                     // name is already used
    case 54: case 60: case 30006: return ErrorCode::LockTimeout; // busy, deadlock, wait timed out
    case 1017: return ErrorCode::LoginRefused;                   // invalid user name or password
    default: return ErrorCode::GeneralSql;
    }
}

int codeForSqlServer(int native)
{
    switch (native) {
    case 2627: case 2601: return ErrorCode::KeyViolation;        // unique constraint or index
    case 515: return ErrorCode::RequiredField;                   // cannot insert NULL
    case 8152: case 2628: return ErrorCode::InvalidValue;        // string data would be truncated
    case 547: return ErrorCode::ConstraintViolation;             // check or foreign key conflict
    case 208: return ErrorCode::TableNotFound;                   // invalid object name
    case 2714: return ErrorCode::TableExists;                    // object already exists
    case 1222: case 1205: return ErrorCode::LockTimeout;         // lock time-out, deadlock victim
    case 18456: return ErrorCode::LoginRefused;                  // login failed
    default: return ErrorCode::GeneralSql;
    }
}

} // namespace

int codeForError(const QSqlError &error, Dbms dbms)
{
    // A numeric native code goes to the server's own table. A five-character code that is not a
    // number is read as a SQLSTATE, so "42S02" gives TableNotFound. Anything else stays
    // GeneralSql.
    const QString native = error.nativeErrorCode();
    bool isNumber = false;
    const int number = native.toInt(&isNumber);
    int code = ErrorCode::GeneralSql;
    if (isNumber)
        code = dbms == QSqlDriver::Oracle ? codeForOracle(number) : codeForSqlServer(number);
    else if (native.size() == 5)
        code = codeForSqlState(native);
    // A failed open is a connection failure unless the server said the login was wrong.
    if (error.type() == QSqlError::ConnectionError && code != ErrorCode::LoginRefused)
        return ErrorCode::ConnectionFailed;
    return code;
}

QString withoutPassword(const QString &dataSource)
{
    // Group 1 keeps the "PWD=" or "Password=" key with any spaces; the value runs to the next ";"
    // or is a braced block. Example: "DSN=x;PWD=abc;UID=u" becomes "DSN=x;PWD=***;UID=u", and
    // "Password={a;b}" becomes "Password=***".
    static const QRegularExpression password(QStringLiteral("((?:PWD|Password)\\s*=\\s*)(\\{[^}]*\\}|[^;]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // replace works in place, so the argument is copied first.
    QString text = dataSource;
    return text.replace(password, QStringLiteral("\\1***"));
}

} // namespace Engine::OdbcDialect
