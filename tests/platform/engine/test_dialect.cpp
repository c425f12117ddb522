// What each server kind's dialect answers, as one table: a row per question
// and server kind. The MS SQL Server and Oracle texts are those the stored
// filters and table creation of existing installations expect; the SQLite
// and PostgreSQL literals are also run against a live database, so that each
// means what it says there.

#include "platform/engine/backends.h"
#include "platform/engine/database.h"
#include "platform/engine/day_text.h"
#include "platform/engine/dialect.h"
#include "platform/engine/driver.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/session.h"
#include "support/test_databases.h"

#include <QDate>
#include <QTest>
#include <QTime>

#include <functional>
#include <iterator>

using namespace Engine;

namespace {

// A server kind under test. The label starts each row name and failure message, and the function
// hands out that kind's dialect. Other tests compare the returned references by address, so each
// function must return the same object on every call.
struct Kind
{
    const char *label;
    const Dialect &(*dialect)();
};

// The order here must match the field order of Expected, because Expected::of picks an answer by
// this index.
const Kind Kinds[] = {
    {"sqlite", sqliteDialect},
    {"postgresql", postgresDialect},
    {"mssql", sqlServerDialect},
    {"oracle", oracleDialect},
};

// The expected answers in Kinds order.
struct Expected
{
    QString sqlite, postgres, msSql, oracle;

    // Takes an index from 0 to 3, in Kinds order. There is no bound check, so a fifth kind needs a
    // fifth field here too.
    QString of(int kind) const
    {
        const QString answers[] = {sqlite, postgres, msSql, oracle};
        return answers[kind];
    }
};

// For questions whose answer is the same text on every server.
Expected same(const QString &answer)
{
    return {answer, answer, answer, answer};
}

// Flags become "yes" or "no", so they fit the single QString answer column.
QString text(bool answer)
{
    return answer ? QStringLiteral("yes") : QStringLiteral("no");
}

// One row per server kind: "<kind>: <question>".
void ask(const char *question, const std::function<QString(const Dialect &)> &answer, const Expected &expected)
{
    // Adds four rows, named like "oracle: row limit", and computes each answer now, while the data
    // is built. answers() then only compares the two strings.
    for (int kind = 0; kind < int(std::size(Kinds)); ++kind)
        QTest::addRow("%s: %s", Kinds[kind].label, question) << answer(Kinds[kind].dialect()) << expected.of(kind);
}

void askType(FieldType type, const Expected &expected)
{
    // The row name is built from the type's own name; the QByteArray lives until ask has added all
    // its rows.
    const QByteArray question = "type name of " + fieldTypeName(type).toUtf8();
    ask(question.constData(), [type](const Dialect &d) { return d.typeName(type); }, expected);
}

int msecs(int hour, int minute, int second)
{
    // Milliseconds since midnight: msecs(18, 0, 0) is 64800000.
    return QTime(hour, minute, second).msecsSinceStartOfDay();
}

double dayNumber(const QDate &date, int msecsOfDay = 0)
{
    // Uses the same day-number layout as the date tests: whole days from the civil date joined
    // with the milliseconds of the day.
    return DayText::join(DayText::daysFromCivil(date.year(), date.month(), date.day()), msecsOfDay);
}

std::unique_ptr<Statement> run(Connection &connection, const QString &sql, const QVariantList &values = {},
                               const QList<FieldType> &types = {})
{
    // Binds each value by position with its field type, falling back to Unknown when types is
    // shorter, then executes. The statement is returned so the caller can step through its rows.
    std::unique_ptr<Statement> statement = connection.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        statement->bind(i, values.at(i), types.value(i, FieldType::Unknown));
    statement->execute();
    return statement;
}

qlonglong countWhere(Connection &connection, const QString &condition)
{
    std::unique_ptr<Statement> statement = run(connection, QStringLiteral("SELECT COUNT(*) FROM SAMPLE WHERE ") + condition);
    // Returns -1 when no row comes back. No check expects that count, so a missing result fails
    // the comparison instead of reading as zero.
    return statement->next() ? statement->value(0).toLongLong() : -1;
}

} // namespace

class TestDialect : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void valueLiteral_data();
    void valueLiteral();
    void valueLiteralRefusesWhatIsNotANumber_data();
    void valueLiteralRefusesWhatIsNotANumber();
    void datesOutsideTheCalendarAreRefused();
    void sqlNamesAreCheckedAndUnquoted();
    void connectionsAnswerWithTheirDialect_data();
    void connectionsAnswerWithTheirDialect();
    void literalsMatchStoredValues_data();
    void literalsMatchStoredValues();
};

// Rows compare text only, so each expected string must match character for character, blanks
// included.
void TestDialect::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    ask("name", [](const Dialect &d) { return d.name(); }, {"SQLite", "PostgreSQL", "Microsoft SQL", "Oracle"});
    ask("embedded", [](const Dialect &d) { return text(d.isEmbedded()); }, {"yes", "no", "no", "no"});

    // Paging and ordering.
    ask("case-insensitive text", [](const Dialect &d) { return d.caseInsensitive("NAME"); },
        {"NAME COLLATE NOCASE", "lower(NAME)", "LOWER(NAME)", "LOWER(NAME)"});
    // On MS SQL Server and Oracle the placeholder appears twice, so a caller binding by position
    // has to supply the value twice.
    ask("null-safe equality", [](const Dialect &d) { return d.nullSafeEquals("A", "?"); },
        {"A IS ?", "A IS NOT DISTINCT FROM ?", "(A = ? OR (A IS NULL AND ? IS NULL))",
         "(A = ? OR (A IS NULL AND ? IS NULL))"});
    // The second argument asks for descending order. SQLite and SQL Server already sort NULL
    // lowest, so only PostgreSQL and Oracle, which sort it highest, need an explicit NULLS clause
    // to give the same order.
    ask("ascending order, NULL first", [](const Dialect &d) { return d.orderTerm("A", false); },
        {"A", "A ASC NULLS FIRST", "A ASC", "A ASC NULLS FIRST"});
    ask("descending order, NULL last", [](const Dialect &d) { return d.orderTerm("A", true); },
        {"A DESC", "A DESC NULLS LAST", "A DESC", "A DESC NULLS LAST"});
    // The clause begins with a blank, so it can be appended straight to a statement. SQL Server's
    // OFFSET ... FETCH form needs an ORDER BY in that statement.
    ask("row limit", [](const Dialect &d) { return d.limitClause(20); },
        {" LIMIT 20", " LIMIT 20", " OFFSET 0 ROWS FETCH NEXT 20 ROWS ONLY", " FETCH FIRST 20 ROWS ONLY"});
    // Only PostgreSQL truncates. Its timestamps and times keep microseconds while day numbers hold
    // milliseconds, so the column is cut to milliseconds before it is compared with a value read
    // back.
    ask("date-time compared on update", [](const Dialect &d) { return d.comparableColumn("T", FieldType::DateTime); },
        {"T", "date_trunc('milliseconds', T)", "T", "T"});
    ask("time compared on update", [](const Dialect &d) { return d.comparableColumn("T", FieldType::Time); },
        {"T", "date_trunc('milliseconds', T)", "T", "T"});
    ask("date compared on update", [](const Dialect &d) { return d.comparableColumn("D", FieldType::Date); }, same("D"));

    // Transactions and names.
    ask("failed statement spoils the transaction",
        [](const Dialect &d) { return text(d.failedStatementSpoilsTransaction()); }, {"no", "yes", "yes", "yes"});
    ask("writes in transactions", [](const Dialect &d) { return text(d.writesInTransactions()); },
        {"yes", "yes", "no", "yes"});
    // Only Oracle, which stores '' as NULL, answers yes. The same server is the one that
    // upper-cases table names.
    ask("empty text is NULL", [](const Dialect &d) { return text(d.storesEmptyTextAsNull()); },
        {"no", "no", "no", "yes"});
    ask("upper-case table names", [](const Dialect &d) { return text(d.upperCaseTableNames()); },
        {"no", "no", "no", "yes"});
    // 63 is PostgreSQL's identifier length limit; the other kinds answer 0.
    ask("longest name", [](const Dialect &d) { return QString::number(d.maxNameLength()); }, {"0", "63", "0", "0"});

    // Literals.
    ask("quotation marks doubled", [](const Dialect &d) { return d.quotedText("it's 'x'"); }, same("'it''s ''x'''"));
    ask("empty text", [](const Dialect &d) { return d.quotedText(""); }, same("''"));
    // Backslashes are ordinary characters except on PostgreSQL, where an
    // escape string keeps them so whatever the server setting.
    ask("backslash", [](const Dialect &d) { return d.quotedText("a\\' OR 1=1"); },
        {"'a\\'' OR 1=1'", "E'a\\\\'' OR 1=1'", "'a\\'' OR 1=1'", "'a\\'' OR 1=1'"});
    // Oracle's to_date carries its own format mask, so the literal does not depend on session date
    // settings. SQL Server's date-time below uses the ISO form with a T between date and time.
    ask("date", [](const Dialect &d) { return d.dateLiteral(QDate(2000, 3, 5)); },
        {"'2000-03-05'", "DATE '2000-03-05'", "'2000-03-05'", "to_date('2000-03-05','yyyy-mm-dd')"});
    ask("leap day", [](const Dialect &d) { return d.dateLiteral(QDate(2024, 2, 29)); },
        {"'2024-02-29'", "DATE '2024-02-29'", "'2024-02-29'", "to_date('2024-02-29','yyyy-mm-dd')"});
    // Years are padded to four digits, so year 1 gives 0001.
    ask("year 1", [](const Dialect &d) { return d.dateLiteral(QDate(1, 1, 1)); },
        {"'0001-01-01'", "DATE '0001-01-01'", "'0001-01-01'", "to_date('0001-01-01','yyyy-mm-dd')"});
    ask("date and time", [](const Dialect &d) { return d.dateTimeLiteral(QDate(2000, 3, 5), msecs(18, 0, 0)); },
        {"'2000-03-05 18:00:00'", "TIMESTAMP '2000-03-05 18:00:00'", "'2000-03-05T18:00:00'",
         "to_date('2000-03-05 18:00:00','yyyy-mm-dd hh24:mi:ss')"});
    ask("date and time at midnight", [](const Dialect &d) { return d.dateTimeLiteral(QDate(2000, 3, 5), 0); },
        {"'2000-03-05 00:00:00'", "TIMESTAMP '2000-03-05 00:00:00'", "'2000-03-05T00:00:00'",
         "to_date('2000-03-05 00:00:00','yyyy-mm-dd hh24:mi:ss')"});
    ask("time", [](const Dialect &d) { return d.timeLiteral(msecs(6, 0, 0)); },
        {"'06:00:00'", "TIME '06:00:00'", "'06:00:00'", "'06:00:00'"});
    // A whole day, 86400000 ms, prints as 24:00:00 rather than wrapping to midnight. The live
    // check that counts C below this literal relies on it being later than every stored time.
    ask("end of the day", [](const Dialect &d) { return d.timeLiteral(86400000); },
        {"'24:00:00'", "TIME '24:00:00'", "'24:00:00'", "'24:00:00'"});

    // Conditions.
    // "= NULL" is never true, so every server tests with "is NULL".
    ask("empty string", [](const Dialect &d) { return d.emptyTest("F_", FieldType::String); }, same("F_ is NULL"));
    ask("empty currency", [](const Dialect &d) { return d.emptyTest("F_", FieldType::Currency); }, same("F_ is NULL"));
    ask("empty date-time", [](const Dialect &d) { return d.emptyTest("F_", FieldType::DateTime); }, same("F_ is NULL"));
    ask("empty memo", [](const Dialect &d) { return d.emptyTest("F_", FieldType::Memo); }, same("F_ is NULL"));
    // Numeric fields count as empty when zero; string, currency, date-time and memo fields count
    // as empty only when NULL.
    ask("empty small integer", [](const Dialect &d) { return d.emptyTest("F_", FieldType::SmallInt); }, same("F_ = 0"));
    ask("empty integer", [](const Dialect &d) { return d.emptyTest("F_", FieldType::Integer); }, same("F_ = 0"));
    ask("empty word", [](const Dialect &d) { return d.emptyTest("F_", FieldType::Word); }, same("F_ = 0"));
    ask("empty float", [](const Dialect &d) { return d.emptyTest("F_", FieldType::Float); }, same("F_ = 0"));
    ask("empty BCD", [](const Dialect &d) { return d.emptyTest("F_", FieldType::BCD); }, same("F_ = 0"));
    // SQL Server's text type cannot be compared with =, hence LIKE for a memo there.
    ask("empty text field", [](const Dialect &d) { return d.emptyTextTest("T_", FieldType::String); },
        {"T_ = ''", "T_ = ''", "T_ = ''", "LENGTH(T_) = 0"});
    ask("empty memo field", [](const Dialect &d) { return d.emptyTextTest("M_", FieldType::Memo); },
        {"M_ = ''", "M_ = ''", "M_ LIKE ''", "LENGTH(M_) = 0"});
    ask("text of a float", [](const Dialect &d) { return d.textConversion("F_", FieldType::Float); },
        {"CAST( F_ AS TEXT )", "CAST( F_ AS varchar(40) )", "CONVERT( varchar(40),F_ )", "TO_CHAR( F_ )"});
    // Booleans read "1"/"0" as they do on the other servers.
    ask("text of a boolean", [](const Dialect &d) { return d.textConversion("B_", FieldType::Boolean); },
        {"CAST( B_ AS TEXT )", "CAST( CAST( B_ AS integer ) AS varchar(40) )", "CONVERT( varchar(40),B_ )",
         "TO_CHAR( B_ )"});
    // On PostgreSQL, currency goes through double precision first, so the numeric(19,4) column
    // prints as a plain number rather than with four fixed decimals.
    ask("text of a currency", [](const Dialect &d) { return d.textConversion("C_", FieldType::Currency); },
        {"CAST( C_ AS TEXT )", "CAST( CAST( C_ AS double precision ) AS varchar(40) )", "CONVERT( varchar(40),C_ )",
         "TO_CHAR( C_ )"});
    // CHARINDEX takes the sought text first, so SQL Server's form swaps the two arguments; INSTR
    // and STRPOS take the searched text first.
    ask("containment", [](const Dialect &d) { return d.containment("UPPER(T_)", "'BUG'"); },
        {"( INSTR( UPPER(T_), 'BUG' ) > 0 )", "( STRPOS( UPPER(T_), 'BUG' ) > 0 )",
         "( CHARINDEX( 'BUG', UPPER(T_) ) > 0 )", "( INSTR( UPPER(T_), 'BUG' ) > 0 )"});
    // COLLATE "C" makes PostgreSQL order by character code; the other servers return the column
    // unchanged. The live check below relies on 'B' sorting before 'a'.
    ask("by character code", [](const Dialect &d) { return d.byCharacterCode("T_"); },
        {"T_", "T_ COLLATE \"C\"", "T_", "T_"});
    ask("leading text", [](const Dialect &d) { return d.leadingText("T_", 3); },
        {"SUBSTR(T_, 1, 3)", "SUBSTR(T_, 1, 3)", "SUBSTRING(T_, 1, 3)", "SUBSTR(T_, 1, 3)"});
    ask("boolean as integer", [](const Dialect &d) { return d.booleanAsInteger("B_"); },
        {"B_", "CAST( B_ AS integer )", "B_", "B_"});
    // The arguments are the memo column, the raw text, the prepared literal, whether the whole
    // memo must equal it, and whether case matters. SQLite and PostgreSQL answer empty. SQL Server
    // builds a LIKE pattern from the raw text, escaping %, _, [ and the mark itself with '!', so
    // "50%" gives '50!%'. For equality, Oracle requires the memo to be at most 4000 characters and
    // compares them through DBMS_LOB.SUBSTR.
    ask("memo equal to a text", [](const Dialect &d) { return d.memoTextTest("M_", "50%", "'50%'", true, true); },
        {"", "", "( M_ LIKE '50!%' ESCAPE '!' )",
         "( DBMS_LOB.GETLENGTH(M_) <= 4000 AND DBMS_LOB.SUBSTR(M_, 4000) = '50%' )"});
    // Tracing the escaping: "[a]_b!" becomes ![a]!_b!! between the two % signs, and the closing
    // bracket is left as it is.
    ask("memo containing a text, case matched",
        [](const Dialect &d) { return d.memoTextTest("M_", "[a]_b!", "'[a]_b!'", false, true); },
        {"", "", "( M_ LIKE '%![a]!_b!!%' ESCAPE '!' )", "( DBMS_LOB.INSTR(M_,'[a]_b!',1,1) > 0 )"});
    // For a search that ignores case, Oracle counts every memo longer than 4000 characters as a
    // match and searches only the first 4000 of the rest. SQL Server uses the raw text and leaves
    // case to the server, in line with its "no" for memoTestsMatchCase below.
    ask("memo containing a text, any case", [](const Dialect &d) { return d.memoTextTest("M_", "bug", "'BUG'", false, false); },
        {"", "", "( M_ LIKE '%bug%' ESCAPE '!' )",
         "( (DBMS_LOB.GETLENGTH(M_) > 4000) OR (INSTR(UPPER(DBMS_LOB.SUBSTR(M_, 4000)), 'BUG') > 0) )"});
    ask("memo equal to a text, any case", [](const Dialect &d) { return d.memoTextTest("M_", "bug", "'BUG'", true, false); },
        {"", "", "( M_ LIKE 'bug' ESCAPE '!' )",
         "( DBMS_LOB.GETLENGTH(M_) <= 4000 AND UPPER(DBMS_LOB.SUBSTR(M_, 4000)) = 'BUG' )"});
    ask("memo tests match case", [](const Dialect &d) { return text(d.memoTestsMatchCase()); },
        {"yes", "yes", "no", "yes"});
    ask("counts through a key condition", [](const Dialect &d) { return text(d.countsThroughKeyCondition()); },
        {"no", "no", "no", "yes"});

    // Creating tables. Word and time fields have no column type on the
    // servers; the embedded database has no layout of its own at all.
    askType(FieldType::String, {"", "varchar", "varchar", "varchar"});
    askType(FieldType::SmallInt, {"", "smallint", "smallint", "smallint"});
    askType(FieldType::Integer, {"", "integer", "int", "integer"});
    askType(FieldType::Boolean, {"", "boolean", "bit", "smallint"});
    askType(FieldType::Float, {"", "double precision", "float", "float"});
    askType(FieldType::Currency, {"", "numeric(19,4)", "money", "float"});
    askType(FieldType::BCD, {"", "numeric", "float", "float"});
    // Oracle's date type also holds a time of day, so Date and DateTime both map to it; SQL Server
    // uses datetime for both.
    askType(FieldType::Date, {"", "date", "datetime", "date"});
    askType(FieldType::DateTime, {"", "timestamp", "datetime", "date"});
    askType(FieldType::AutoInc, {"", "integer", "int", "integer"});
    askType(FieldType::Blob, {"", "bytea", "image", "blob"});
    askType(FieldType::Memo, {"", "text", "text", "clob"});
    askType(FieldType::Word, same(""));
    askType(FieldType::Time, same(""));
    askType(FieldType::Unknown, same(""));
    // Only PostgreSQL adds an identity clause, and its leading blank lets it follow the column
    // type directly.
    ask("auto-increment clause", [](const Dialect &d) { return d.autoIncrementClause(); },
        {"", " generated by default as identity", "", ""});
    ask("string default", [](const Dialect &d) { return d.columnDefault(FieldType::String); }, same("''"));
    ask("small integer default", [](const Dialect &d) { return d.columnDefault(FieldType::SmallInt); }, same("0"));
    ask("boolean default", [](const Dialect &d) { return d.columnDefault(FieldType::Boolean); },
        {"0", "false", "0", "0"});
    // Float and BCD columns get a default of 0 only on Oracle.
    ask("float default", [](const Dialect &d) { return d.columnDefault(FieldType::Float); }, {"", "", "", "0"});
    ask("BCD default", [](const Dialect &d) { return d.columnDefault(FieldType::BCD); }, {"", "", "", "0"});
    ask("integer default", [](const Dialect &d) { return d.columnDefault(FieldType::Integer); }, same(""));
    ask("nullable columns declared", [](const Dialect &d) { return text(d.declaresNullableColumns()); },
        {"no", "no", "yes", "no"});
    ask("primary key option", [](const Dialect &d) { return d.primaryKeyOption(); }, {"", "", " CLUSTERED", ""});
    // PostgreSQL index names share one namespace per schema, so PostgreSQL always prefixes the
    // table and a double underscore, even when the name already starts with the table. Oracle adds
    // "LOG_" only when it is missing: OWNER_IDX becomes LOG_OWNER_IDX, and LOG_OWNER_IDX stays as
    // it is.
    ask("index name", [](const Dialect &d) { return d.indexName("LOG", "OWNER_IDX"); },
        {"OWNER_IDX", "LOG__OWNER_IDX", "OWNER_IDX", "LOG_OWNER_IDX"});
    ask("index name with its table in front", [](const Dialect &d) { return d.indexName("LOG", "LOG_OWNER_IDX"); },
        {"LOG_OWNER_IDX", "LOG__LOG_OWNER_IDX", "LOG_OWNER_IDX", "LOG_OWNER_IDX"});
    // The flags are case-insensitive, descending and NOT NULL. Only PostgreSQL writes them into
    // the term, and for a NOT NULL column it leaves out the NULLS placement, since the column
    // holds no NULL.
    ask("case-insensitive index term", [](const Dialect &d) { return d.indexTerm("NAME", true, false, false); },
        {"NAME", "lower(NAME) ASC NULLS FIRST", "NAME", "NAME"});
    ask("descending index term", [](const Dialect &d) { return d.indexTerm("NAME", false, true, false); },
        {"NAME", "NAME DESC NULLS LAST", "NAME", "NAME"});
    ask("index term of a NOT NULL column", [](const Dialect &d) { return d.indexTerm("ID", false, true, true); },
        {"ID", "ID DESC", "ID", "ID"});
    // Oracle sets a column default with MODIFY rather than ALTER COLUMN.
    ask("column default statement", [](const Dialect &d) { return d.columnDefaultStatement("CONTACT", "company_", "' '"); },
        {"ALTER TABLE CONTACT ALTER COLUMN company_ SET DEFAULT ' '",
         "ALTER TABLE CONTACT ALTER COLUMN company_ SET DEFAULT ' '",
         "ALTER TABLE CONTACT ALTER COLUMN company_ SET DEFAULT ' '", "ALTER TABLE CONTACT modify (company_ default ' ')"});

    // Each query becomes a "caption|expression" line and the lines are joined by newlines, so both
    // the list and its order are compared as one answer.
    ask("information queries",
        [](const Dialect &d) {
            QStringList lines;
            for (const Dialect::InformationQuery &query : d.informationQueries())
                lines << query.caption + u'|' + query.expression;
            return lines.join(u'\n');
        },
        {"Version:|sqlite_version()", "Version:|version()\nDatabase Name:|current_database()",
         "Server Name:|@@servername\nLogin Attempts:|@@CONNECTIONS\nMax Connections:|@@MAX_CONNECTIONS\n"
         "Version:|@@version",
         "Version:|banner from v$version"});
}

void TestDialect::answers()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    QCOMPARE(answer, expected);
}

void TestDialect::valueLiteral_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    const auto rows = [](const char *caseName, const QString &value, FieldType type, const QString &expected) {
        // The lambda captures value and type by reference. That holds only because ask calls it at
        // once, while it adds the rows.
        ask(caseName, [&](const Dialect &d) { return d.valueLiteral(value, type); }, same(expected));
    };
    rows("integer", "42", FieldType::Integer, "42");
    rows("negative small integer", "-7", FieldType::SmallInt, "-7");
    // Numbers are checked and rewritten: blanks are trimmed, empty text becomes 0, "12.50" becomes
    // 12.5 and "2.5e3" becomes 2500.
    rows("word with blanks around", " 12 ", FieldType::Word, "12");
    rows("empty integer", "", FieldType::Integer, "0");
    rows("float", "1.5", FieldType::Float, "1.5");
    rows("float written long", "12.50", FieldType::Float, "12.5");
    rows("BCD with exponent", "2.5e3", FieldType::BCD, "2500");
    rows("empty BCD", "", FieldType::BCD, "0");
    rows("string", "Open", FieldType::String, "'Open'");
    // Quoted with doubled quotation marks: a stored value cannot end the literal.
    rows("string with a quotation mark", "O'Brien", FieldType::String, "'O''Brien'");
    rows("string trying to end the statement", "x' OR '1'='1", FieldType::String, "'x'' OR ''1''=''1'");
    rows("empty string", "", FieldType::String, "''");
    // Currency and auto-increment values compare as text, as stored filters expect.
    rows("currency", "12.50", FieldType::Currency, "'12.50'");
    rows("auto-increment", "3", FieldType::AutoInc, "'3'");
    // A date-time text comes out quoted as given.
    rows("date-time text", "2000-03-05", FieldType::DateTime, "'2000-03-05'");
}

void TestDialect::valueLiteral()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    QCOMPARE(answer, expected);
}

// Every kind must refuse these with InvalidValue. A blank word is refused although an empty
// integer gives 0. 99999999999999999999 has 20 digits, one more than the largest 64-bit integer.
void TestDialect::valueLiteralRefusesWhatIsNotANumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<FieldType>("type");

    QTest::newRow("statement in an integer") << "1; DROP TABLE Log_" << FieldType::Integer;
    QTest::newRow("condition in a small integer") << "0 OR 1=1" << FieldType::SmallInt;
    QTest::newRow("fraction in an integer") << "1.5" << FieldType::Integer;
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << FieldType::Integer;
    QTest::newRow("blank integer") << " " << FieldType::Word;
    QTest::newRow("decimal comma") << "1,5" << FieldType::Float;
    QTest::newRow("infinity") << "inf" << FieldType::Float;
    QTest::newRow("not a number") << "nan" << FieldType::BCD;
    QTest::newRow("text in a float") << "abc" << FieldType::Float;
}

void TestDialect::valueLiteralRefusesWhatIsNotANumber()
{
    QFETCH(QString, value);
    QFETCH(FieldType, type);

    // If a literal comes back instead of an exception, the row fails and the message names the
    // kind and the literal it built. A refusal must quote the value and name the field type.
    for (const Kind &kind : Kinds) {
        try {
            const QString literal = kind.dialect().valueLiteral(value, type);
            QFAIL(qPrintable(QStringLiteral("%1 accepted it as %2").arg(QLatin1String(kind.label), literal)));
        } catch (const EngineError &error) {
            QCOMPARE(error.code(), ErrorCode::InvalidValue);
            QCOMPARE(error.message(),
                     QStringLiteral("\"%1\" is not a valid value for a %2 field.").arg(value, fieldTypeName(type)));
        }
    }
}

void TestDialect::datesOutsideTheCalendarAreRefused()
{
    for (const Kind &kind : Kinds) {
        // An invalid QDate and the years -5 and 10000 must make both date literal functions throw
        // for every kind; year 1 is accepted in the rows above.
        for (const QDate &date : {QDate(), QDate(-5, 1, 1), QDate(10000, 1, 1)}) {
            QVERIFY_THROWS_EXCEPTION(EngineError, kind.dialect().dateLiteral(date));
            QVERIFY_THROWS_EXCEPTION(EngineError, kind.dialect().dateTimeLiteral(date, msecs(12, 0, 0)));
        }
    }
}

void TestDialect::sqlNamesAreCheckedAndUnquoted()
{
    for (const Kind &kind : Kinds) {
        const Dialect &dialect = kind.dialect();
        QCOMPARE(dialect.sqlName(QStringLiteral("Log")), QStringLiteral("Log"));
        QCOMPARE(dialect.sqlName(QStringLiteral("Closed_Date_")), QStringLiteral("Closed_Date_"));
        // Plain names come back unchanged. The empty name, one with a blank and a semicolon, a
        // quoted name, a leading digit and a hyphen must all throw.
        for (const char *bad : {"", "Log; DROP TABLE Log", "\"Log\"", "1Log", "Log-1"})
            QVERIFY_THROWS_EXCEPTION(EngineError, dialect.sqlName(QLatin1String(bad)));
    }
}

void TestDialect::connectionsAnswerWithTheirDialect_data()
{
    addBackendColumn();
    addBackendRows("dialect");
}

void TestDialect::connectionsAnswerWithTheirDialect()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);

    // Any backend other than SQLite is checked against the PostgreSQL dialect here.
    const Dialect &expected = backend == Backend::SQLite ? sqliteDialect() : postgresDialect();
    QCOMPARE(&db->connect()->dialect(), &expected);
    // Known before connecting, where the backend alone decides it: asking
    // opens nothing.
    QCOMPARE(dialectBeforeConnecting(backend), &expected);
    // ODBC gives no dialect before connecting, because the backend alone does not decide which
    // server is behind it.
    QCOMPARE(dialectBeforeConnecting(Backend::ODBC), nullptr);
    Session session;
    session.addAlias(QStringLiteral("Kest"), db->params());
    // A closed database still answers with its dialect and stays closed, so asking does not reopen
    // it. After open it returns the same object.
    Database &database = *session.database(QStringLiteral("Kest"));
    database.close();
    QCOMPARE(&database.dialect(), &expected);
    QVERIFY(!database.isOpen());
    database.open();
    QCOMPARE(&database.dialect(), &expected);
}

void TestDialect::literalsMatchStoredValues_data()
{
    addBackendColumn();
    addBackendRows("literals");
}

// Each literal finds the row that holds its value, and only that one.
void TestDialect::literalsMatchStoredValues()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    const std::unique_ptr<Connection> connection = db->connect();
    const Dialect &dialect = connection->dialect();

    // Two rows that differ in every column, so each condition below counts exactly one row unless
    // its expected number says both or neither.
    TableDef def;
    def.name = QStringLiteral("SAMPLE");
    def.fields = {{QStringLiteral("ID"), FieldType::Integer, 0, true},
                  {QStringLiteral("D"), FieldType::Date},
                  {QStringLiteral("T"), FieldType::DateTime},
                  {QStringLiteral("C"), FieldType::Time},
                  {QStringLiteral("S"), FieldType::String, 20},
                  {QStringLiteral("B"), FieldType::Boolean},
                  {QStringLiteral("F"), FieldType::Float}};
    def.indexes = {{QStringLiteral("PRIMARY"), {QStringLiteral("ID")}, true, true}};
    connection->createTable(def);
    const QDate day(2000, 3, 5);
    const QList<FieldType> types{FieldType::Integer, FieldType::Date, FieldType::DateTime, FieldType::Time,
                                 FieldType::String, FieldType::Boolean, FieldType::Float};
    const QString insert = QStringLiteral("INSERT INTO SAMPLE (ID, D, T, C, S, B, F) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Times are stored as fractions of a day, so 6:00 goes in as 0.25. The string holds a
    // quotation mark and a backslash, which tests quoting end to end on a live server.
    run(*connection, insert,
        {1, dayNumber(day), dayNumber(day, msecs(18, 0, 0)), msecs(6, 0, 0) / 86400000.0, QStringLiteral("it's a\\b"),
         true, 2.25},
        types);
    run(*connection, insert,
        {2, dayNumber(day.addDays(1)), dayNumber(day), msecs(7, 0, 0) / 86400000.0, QStringLiteral("Bug 50%"), false,
         1.5},
        types);

    QCOMPARE(countWhere(*connection, "D = " + dialect.dateLiteral(day)), 1);
    QCOMPARE(countWhere(*connection, "D > " + dialect.dateLiteral(day)), 1);
    QCOMPARE(countWhere(*connection, "T = " + dialect.dateTimeLiteral(day, msecs(18, 0, 0))), 1);
    QCOMPARE(countWhere(*connection, "T = " + dialect.dateTimeLiteral(day, 0)), 1);
    QCOMPARE(countWhere(*connection, "C = " + dialect.timeLiteral(msecs(6, 0, 0))), 1);
    // Both stored times are earlier than 24:00:00, so both rows count.
    QCOMPARE(countWhere(*connection, "C < " + dialect.timeLiteral(86400000)), 2);
    QCOMPARE(countWhere(*connection, "S = " + dialect.quotedText("it's a\\b")), 1);
    // The % in the sought text is matched as a plain character, because containment uses INSTR or
    // STRPOS rather than LIKE.
    QCOMPARE(countWhere(*connection, dialect.containment("S", dialect.quotedText("50%"))), 1);
    QCOMPARE(countWhere(*connection, dialect.leadingText("S", 3) + " = " + dialect.quotedText("Bug")), 1);
    // "Bug 50%" starts with 'B' (code 66), below 'a' (97), while "it's a\b" starts with 'i' (105).
    // Ordered by code, only the second row counts.
    QCOMPARE(countWhere(*connection, dialect.byCharacterCode("S") + " < " + dialect.quotedText("a")), 1);
    QCOMPARE(countWhere(*connection, dialect.booleanAsInteger("B") + " = 1"), 1);
    // A boolean must read back as the text '1', and 2.25 as exactly '2.25'.
    QCOMPARE(countWhere(*connection, dialect.textConversion("B", FieldType::Boolean) + " = '1'"), 1);
    QCOMPARE(countWhere(*connection, dialect.textConversion("F", FieldType::Float) + " = '2.25'"), 1);
    QCOMPARE(countWhere(*connection, "F = " + dialect.valueLiteral("1.5", FieldType::Float)), 1);
    // Neither stored string is empty or NULL, so the two empty tests together count no rows.
    QCOMPARE(countWhere(*connection, dialect.emptyTest("S", FieldType::String) + " OR "
                                         + dialect.emptyTextTest("S", FieldType::String)),
             0);
}

QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
