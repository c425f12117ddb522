#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>

class QDate;

namespace Engine {

// The SQL of one server kind: everything the program writes differently for
// SQLite, PostgreSQL, MS SQL Server and Oracle. A connection answers with its
// own (Connection::dialect()); code without a connection at hand (settings,
// statements written for a server not reached yet) takes one of the functions
// below. Callers ask the dialect instead of switching on the backend or the
// driver type, so a server kind is added in one place: a new subclass.
//
// One object per kind, alive for the whole process. Values reach SQL text
// only through these functions: texts are quoted with doubled quotation
// marks, numbers must parse as numbers and dates must be valid, so no stored
// or typed value can change what a statement does.
class Dialect
{
public:
    virtual ~Dialect() = default;

    // The server kind's name in messages: "SQLite", "PostgreSQL", "Microsoft SQL", "Oracle".
    virtual QString name() const = 0;

    // The embedded database rather than an SQL server. The program keeps the
    // ways of its desktop database there: the engine creates the tables from
    // their definitions, filters pre-select records and test each in memory,
    // ranges run over the table's own index and numbers are found through it.
    virtual bool isEmbedded() const { return false; }

    // ---- Paging and ordering: the generic SQL of tables and queries

    // A text expression compared and ordered without regard to case.
    virtual QString caseInsensitive(const QString &expression) const = 0;
    // "a IS b" with NULL equal to NULL.
    virtual QString nullSafeEquals(const QString &left, const QString &right) const = 0;
    // An ORDER BY term that puts NULL first in ascending order (last in descending).
    virtual QString orderTerm(const QString &expression, bool descending) const = 0;
    // " LIMIT n" or the server's form, appended to a SELECT.
    virtual QString limitClause(int rows) const = 0;
    // The column as an update compares it with the value read before: where
    // the server keeps times finer than a day number carries (PostgreSQL's
    // microseconds), cut to the millisecond.
    virtual QString comparableColumn(const QString &column, FieldType type) const;

    // ---- Transactions

    // Whether a failed statement spoils the whole open transaction, so that
    // each write inside one needs a savepoint; SQLite undoes the failed
    // statement alone and keeps the transaction.
    virtual bool failedStatementSpoilsTransaction() const { return true; }
    // Whether rows are written inside explicit transactions. MS SQL Server
    // writes without them unless the installation forces them.
    virtual bool writesInTransactions() const { return true; }
    // Oracle stores an empty text as NULL, which a key column cannot hold.
    virtual bool storesEmptyTextAsNull() const { return false; }

    // ---- Names

    // A table, field or index name for SQL text: written as it is, unquoted
    // (PostgreSQL folds it to lower case, Oracle to upper case), after checking
    // that it is a plain identifier. InvalidValue engine error otherwise.
    QString sqlName(const QString &name) const;
    // Whether the installation's tables carry upper-case names (Oracle keeps
    // unquoted names so, and its installations were set up that way).
    virtual bool upperCaseTableNames() const { return false; }
    // The most characters of a name the server keeps (PostgreSQL silently
    // drops the rest); 0 where the program's names never reach the limit.
    virtual int maxNameLength() const { return 0; }

    // ---- Literals

    // An SQL string literal holding exactly the value.
    virtual QString quotedText(const QString &value) const;
    // A value for comparison with a field of the type. Small integer, integer
    // and word fields take whole numbers, float and BCD fields any finite
    // number, written back in canonical form ("0" when empty); anything else is
    // an InvalidValue engine error. All other types take the value as quoted text.
    QString valueLiteral(const QString &value, FieldType type) const;
    // A date constant: '2000-03-05', to_date('2000-03-05','yyyy-mm-dd') or
    // DATE '2000-03-05'. InvalidValue engine error for an invalid date or a
    // year outside 1..9999.
    QString dateLiteral(const QDate &date) const;
    // A date and a time of day (whole seconds) for comparison with a
    // date-time field. Checked as dateLiteral().
    QString dateTimeLiteral(const QDate &date, int msecsOfDay) const;
    // A time of day for comparison with a time field; a whole day (86400000
    // milliseconds) is the end of the day, "24:00:00".
    virtual QString timeLiteral(qint64 msecsOfDay) const;

    // ---- Conditions (the WHERE text of filters)

    // The condition "field holds nothing": "= 0" for numeric fields, else
    // "is NULL" ("= NULL" is never true on a current server).
    QString emptyTest(const QString &field, FieldType type) const;
    // The condition "the text field is empty" beside its "is NULL" test.
    virtual QString emptyTextTest(const QString &field, FieldType type) const;
    // An expression of the field's value as text, for list conditions on
    // numeric and boolean fields: the same text on every server (a boolean
    // reads "1" or "0", a numeric value without its scale's trailing zeros).
    virtual QString textConversion(const QString &expression, FieldType type) const = 0;
    // The condition "expression contains search" (both SQL expressions).
    virtual QString containment(const QString &expression, const QString &search) const = 0;
    // A text expression that compares by character number, as memory does.
    virtual QString byCharacterCode(const QString &expression) const { return expression; }
    // The first `length` characters of a text expression.
    virtual QString leadingText(const QString &expression, qsizetype length) const;
    // A boolean field as the integers 1 and 0.
    virtual QString booleanAsInteger(const QString &expression) const { return expression; }
    // A text test of a memo field where the server cannot compare memo
    // columns as ordinary text; empty where it can. `value` is the text as
    // typed, `literal` its quoted form as the comparison needs it (upper case
    // unless the case must match).
    virtual QString memoTextTest(const QString &field, const QString &value, const QString &literal, bool whole,
                                 bool matchCase) const;
    // Whether a memo test can tell upper from lower case (MS SQL Server's
    // collation decides for it instead).
    virtual bool memoTestsMatchCase() const { return true; }
    // Whether counting a whole table goes faster with a condition on its
    // numeric key, which brings the key's index into play (Oracle).
    virtual bool countsThroughKeyCondition() const { return false; }

    // ---- Creating tables: the statements the program writes itself for a
    // server (never asked of the embedded database, whose tables the engine
    // creates from their definitions)

    // The column type; empty for a type the server has no name for.
    virtual QString typeName(FieldType type) const = 0;
    // What follows the type of an auto-increment column (PostgreSQL's identity).
    virtual QString autoIncrementClause() const { return QString(); }
    // The column default per field type; empty for none.
    virtual QString columnDefault(FieldType type) const;
    // Whether columns that may hold NULL say so ("NULL"), because the server's
    // own default depends on connection settings (MS SQL Server).
    virtual bool declaresNullableColumns() const { return false; }
    // " CLUSTERED" where the primary key is the order rows are stored in.
    virtual QString primaryKeyOption() const { return QString(); }
    // The stored name of a table's index: index names are per table on MS
    // SQL Server but per schema on Oracle and PostgreSQL.
    virtual QString indexName(const QString &table, const QString &recordedName) const;
    // One column of CREATE INDEX, in the form the engine's ORDER BY takes so
    // that the server uses the index for it.
    virtual QString indexTerm(const QString &column, bool caseInsensitive, bool descending, bool notNull) const;
    // The statement giving an existing column a default value.
    virtual QString columnDefaultStatement(const QString &table, const QString &column, const QString &value) const;

    // ---- The server information block

    // One line: a caption and the expression after "select " that gives its value.
    struct InformationQuery
    {
        QString caption;
        QString expression;
    };
    virtual QList<InformationQuery> informationQueries() const = 0;

protected:
    // "yyyy-MM-dd" and "HH:mm:ss" (24:00:00 for a whole day).
    static QString isoDate(const QDate &date);
    static QString clockText(qint64 msecsOfDay);
    // The forms of a checked date, and of one with a time of day:
    // '2000-03-05' and '2000-03-05 18:00:00' unless the server reads them
    // otherwise.
    virtual QString dateConstant(const QDate &date) const;
    virtual QString dateTimeConstant(const QDate &date, int msecsOfDay) const;
};

// The dialects of the server kinds this build knows.
const Dialect &sqliteDialect();
const Dialect &postgresDialect();
const Dialect &sqlServerDialect();
const Dialect &oracleDialect();

} // namespace Engine
