#pragma once

#include "database/catalog_name_conversion.h"
#include "platform/engine/field_type.h"

#include <QList>
#include <QString>

class QDate;

// The SQL of one server kind ([Settings] DriverType): the names and literal
// forms the program uses when it writes statements itself (CREATE TABLE, the
// WHERE clauses of filters), the transaction policy and the queries behind the
// server information block. Callers ask the dialect instead of switching on
// the driver type, so a server kind is added in one place.
//
// Values reach SQL text only through these functions: texts are always quoted
// with doubled quotation marks, numbers must parse as numbers and dates must be
// valid, so no stored or typed value can change what a statement does.
class SqlDialect
{
public:
    // One dialect per driver type, alive for the whole process.
    static const SqlDialect &forDriver(DriverType type);

    DriverType driverType() const { return m_type; }
    // The engine driver name stored in [Settings] Driver: "MSSQL", "ORACLE", "POSTGRESQL".
    QString driverName() const;
    // The name users read: "Microsoft SQL", "Oracle", "PostgreSQL".
    QString displayName() const;
    // The section of KestSys.ini with the connection settings.
    QString settingsSection() const;

    // Whether rows are written inside explicit transactions. Oracle and
    // PostgreSQL always use them; MS SQL Server when [Settings]
    // ForceTransactions asks for them.
    bool usesTransactions(bool forceTransactions) const;
    // Oracle stores an empty text as NULL, which a key column cannot hold:
    // empty key strings are posted as a single blank there.
    bool padsEmptyKeyStrings() const;

    // The column type for CREATE TABLE; empty for a type the server has no name for.
    QString typeName(Engine::FieldType type) const;

    // A table, field or index name for SQL text: written as it is, unquoted
    // (PostgreSQL folds it to lower case), after checking that it is a plain
    // identifier. InvalidValue engine error otherwise.
    QString sqlName(const QString &name) const;

    // The condition "field holds nothing": "= 0" for numeric fields, else "is NULL".
    QString emptyTest(const QString &field, Engine::FieldType type) const;
    // A value for comparison with a field of the type. Small integer, integer
    // and word fields take whole numbers, float and BCD fields any finite
    // number, written back in canonical form ("0" when empty); anything else is
    // a KestError. All other types take the value as quoted text.
    QString valueLiteral(const QString &value, Engine::FieldType type) const;
    // An SQL string literal holding exactly the value.
    QString quotedText(const QString &value) const;
    // A date constant: '2000-03-05', to_date('2000-03-05','yyyy-mm-dd') or
    // DATE '2000-03-05'. KestError for an invalid date or a year outside 1..9999.
    QString dateLiteral(const QDate &date) const;
    // An expression of the field's value as text (for list conditions on
    // numeric and boolean fields).
    QString textConversion(const QString &expression, Engine::FieldType type) const;
    // The condition "expression contains search" (both SQL expressions).
    QString containment(const QString &expression, const QString &search) const;

    // The two conditions joined with " AND " and a carriage return; an empty
    // side gives the other one unchanged.
    static QString joinConditions(const QString &left, const QString &right);
    static QString joinConditions(const QStringList &conditions);

    // One line of the server information block: a caption and the expression
    // after "select " that gives its value.
    struct InformationQuery
    {
        QString caption;
        QString expression;
    };
    QList<InformationQuery> informationQueries() const;

private:
    explicit SqlDialect(DriverType type);

    DriverType m_type;
};
