/*
 * Wraps one prepared SQLite statement for the engine. prepare compiles exactly one statement and
 * hands the handle to a SqliteStatement, which finalizes it when destroyed. Parameters are bound
 * by zero-based index with a field type that chooses the conversion and range check. Text and blob
 * bytes are kept in m_boundData, since SQLite is told they are static. execute steps once and
 * holds a first row for next(); next steps on, and finishRun resets after the last row. m_state
 * guards binding and reading, and value converts each stored value by the column's declared type.
 */
#include "platform/engine/sqlite/sqlite_statement.h"

#include "platform/engine/day_text.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/sqlite/sqlite_error.h"
#include "platform/engine/sqlite/sqlite_schema.h"
#include "platform/engine/sqlite/sqlite_text.h"

#include <QDir>

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace Engine {

namespace {

// Whitespace and stray semicolons after the first statement are accepted; anything else counts as
// a second statement.
bool isBlank(const char *text, const char *end)
{
    for (; text < end; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';')
            return false;
    }
    return true;
}

// Maps a value's storage class to the nearest field type; NULL gives Unknown.
FieldType typeOfStorageClass(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_TEXT: return FieldType::String;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

} // namespace

std::unique_ptr<SqliteStatement> SqliteStatement::prepare(sqlite3 *db, const QString &sql, const QString &fileName,
                                                          bool persistent)
{
    // tail points into these bytes, so the check for a second statement has to run while text is
    // still alive.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused.
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), flags, &statement, &tail);
    if (rc != SQLITE_OK)
        SqliteError::raise(db, rc, SqliteError::describeStatement(sql), fileName);
    // The handle is owned before the checks below, so throwing on an empty or doubled statement
    // still finalizes it in the destructor. Finalizing a null handle does nothing.
    std::unique_ptr<SqliteStatement> prepared(new SqliteStatement(db, statement, fileName));
    // SQLite returns SQLITE_OK with a null statement for text that holds only whitespace or
    // comments.
    if (!statement)
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("An empty statement was given for the database %1.")
                              .arg(QDir::toNativeSeparators(fileName)));
    // A second statement would be silently ignored by SQLite.
    if (tail && !isBlank(tail, text.constData() + text.size()))
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("%1 holds more than one statement; run them one at a time.")
                              .arg(SqliteError::describeStatement(sql)));
    return prepared;
}

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *statement, const QString &fileName)
    : m_db(db), m_statement(statement), m_fileName(fileName)
{
    if (!m_statement)
        return;
    // One kept buffer per parameter. SQLite numbers parameters from 1 and the engine from 0, so
    // slot i backs parameter i + 1.
    m_boundData.resize(sqlite3_bind_parameter_count(m_statement));
    readColumnTypes();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::readColumnTypes()
{
    // Read at preparation and again whenever a run shows a different column count.
    // sqlite3_column_decltype gives null for expressions, and these become Unknown.
    const int count = sqlite3_column_count(m_statement);
    m_columnTypes.resize(count);
    for (int i = 0; i < count; ++i) {
        const char *declared = sqlite3_column_decltype(m_statement, i);
        m_columnTypes[i] = declared ? SqliteSchema::fieldType(QString::fromUtf8(declared)) : FieldType::Unknown;
    }
}

QString SqliteStatement::description() const
{
    // Rebuilt from SQLite's copy of the SQL only when a message needs it.
    return SqliteError::describeStatement(QString::fromUtf8(sqlite3_sql(m_statement)));
}

void SqliteStatement::fail(int resultCode)
{
    EngineError error = SqliteError::error(m_db, resultCode, description(), m_fileName);
    // Leaves the statement reusable and drops whatever lock the failed run held.
    sqlite3_reset(m_statement);
    // The bound values survive, since sqlite3_reset keeps bindings; Idle tells later calls that no
    // reset is pending.
    m_state = State::Idle;
    throw error;
}

void SqliteStatement::invalidParameter(int index, const QString &reason) const
{
    throw EngineError(ErrorCode::InvalidValue,
                      QStringLiteral("Parameter %1 of %2 %3.").arg(index).arg(description(), reason));
}

// ---- parameters

int SqliteStatement::parameterCount() const
{
    return int(m_boundData.size());
}

void SqliteStatement::bind(int index, const QVariant &value, FieldType type)
{
    // Example: a statement with two parameters accepts 0 and 1, while bind(2, ...) throws
    // InvalidValue naming the count 2.
    if (index < 0 || index >= m_boundData.size())
        invalidParameter(index, QStringLiteral("does not exist; the statement takes %1").arg(m_boundData.size()));
    // SQLite takes new values only while the statement is not running.
    if (m_state != State::Idle) {
        // Resetting keeps the other parameters' bindings, so only this one changes.
        sqlite3_reset(m_statement);
        m_state = State::Idle;
    }
    // A null QVariant binds SQL NULL whatever the field type.
    if (value.isNull()) {
        checkBind(index, sqlite3_bind_null(m_statement, index + 1));
        return;
    }
    switch (type) {
    case FieldType::Unknown: bindInferred(index, value); break;
    case FieldType::String:
    case FieldType::Memo: bindText(index, value.toString()); break;
    case FieldType::Blob: bindBytes(index, value.toByteArray()); break;
    case FieldType::Boolean:
        if (!value.canConvert<bool>())
            invalidParameter(index, QStringLiteral("is not a boolean"));
        checkBind(index, sqlite3_bind_int(m_statement, index + 1, value.toBool() ? 1 : 0));
        break;
    // The field sizes of the system's tables, checked here as the SQL servers
    // check them, so a value that would not fit fails on every backend alike.
    case FieldType::SmallInt: bindInteger(index, value, -32768, 32767, "SmallInt"); break;
    case FieldType::Word: bindInteger(index, value, 0, 65535, "Word"); break;
    case FieldType::Integer:
        bindInteger(index, value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), "Integer");
        break;
    // AutoInc takes the full signed 64-bit range of SQLite's row ids.
    case FieldType::AutoInc:
        bindInteger(index, value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), "AutoInc");
        break;
    case FieldType::Float:
    case FieldType::Currency:
    // Currency and BCD are bound as doubles, since SQLite has no decimal storage class.
    case FieldType::BCD: bindDouble(index, value); break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: bindDayNumber(index, value, type); break;
    }
}

void SqliteStatement::checkBind(int index, int resultCode)
{
    if (resultCode != SQLITE_OK)
        SqliteError::raise(m_db, resultCode, QStringLiteral("Binding parameter %1 of %2").arg(index).arg(description()),
                           m_fileName);
}

void SqliteStatement::bindText(int index, const QString &text)
{
    // The encoded bytes stay in the parameter's slot until it is rebound or the statement is
    // destroyed, as SQLITE_STATIC requires.
    QByteArray &kept = m_boundData[index];
    kept = SqliteText::encode(text);
    checkBind(index, sqlite3_bind_text64(m_statement, index + 1, kept.constData(), sqlite3_uint64(kept.size()),
                                         SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteStatement::bindBytes(int index, const QByteArray &bytes)
{
    QByteArray &kept = m_boundData[index];
    kept = bytes;
    // constData() of an empty array is "", never null: an empty blob stays distinct from NULL.
    checkBind(index, sqlite3_bind_blob64(m_statement, index + 1, kept.constData(), sqlite3_uint64(kept.size()),
                                         SQLITE_STATIC));
}

void SqliteStatement::bindInteger(int index, const QVariant &value, qint64 minimum, qint64 maximum,
                                  const char *typeName)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        invalidParameter(index, QStringLiteral("is not a whole number"));
    // Example: 70000 bound as Word fails the range check, and the text "12a" fails the conversion;
    // both throw InvalidValue before SQLite sees the value.
    if (number < minimum || number > maximum)
        invalidParameter(index, QStringLiteral("is out of range for a %1 field").arg(QLatin1String(typeName)));
    checkBind(index, sqlite3_bind_int64(m_statement, index + 1, number));
}

void SqliteStatement::bindDouble(int index, const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        invalidParameter(index, QStringLiteral("is not a number"));
    checkBind(index, sqlite3_bind_double(m_statement, index + 1, number));
}

void SqliteStatement::bindDayNumber(int index, const QVariant &value, FieldType type)
{
    bool ok = false;
    // Anything that converts to a number is taken as a day number; only a QString that does not is
    // parsed as a date text.
    double dayNumber = value.toDouble(&ok);
    if (!ok && value.typeId() == QMetaType::QString) {
        // A date text is accepted too; it is stored in the one canonical form.
        if (const auto parsed = DayText::toDayNumber(value.toString())) {
            dayNumber = *parsed;
            ok = true;
        }
    }
    if (!ok)
        invalidParameter(index, QStringLiteral("is not a day number"));
    // Written straight into the kept buffer: a row can hold a score of dates.
    char text[DayText::MaxTextLength];
    // The value is stored as text, and value() reads it back through dayNumberValue.
    const int length = DayText::write(dayNumber, type, text);
    QByteArray &kept = m_boundData[index];
    kept.resize(length);
    std::memcpy(kept.data(), text, size_t(length));
    checkBind(index, sqlite3_bind_text64(m_statement, index + 1, kept.constData(), sqlite3_uint64(length),
                                         SQLITE_STATIC, SQLITE_UTF8));
}

void SqliteStatement::bindInferred(int index, const QVariant &value)
{
    // Without a field type, the QVariant's own type chooses the storage class.
    switch (value.typeId()) {
    case QMetaType::Bool:
        checkBind(index, sqlite3_bind_int(m_statement, index + 1, value.toBool() ? 1 : 0));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        checkBind(index, sqlite3_bind_int64(m_statement, index + 1, value.toLongLong()));
        return;
    case QMetaType::ULongLong:
        // Example: 2^63 held as an unsigned value would turn negative as a signed 64-bit integer,
        // so it is refused; anything up to 2^63 − 1 is bound unchanged.
        if (value.toULongLong() > qulonglong(std::numeric_limits<qint64>::max()))
            invalidParameter(index, QStringLiteral("is too large for a stored integer"));
        checkBind(index, sqlite3_bind_int64(m_statement, index + 1, value.toLongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        checkBind(index, sqlite3_bind_double(m_statement, index + 1, value.toDouble()));
        return;
    case QMetaType::QString:
    case QMetaType::QChar:
        bindText(index, value.toString());
        return;
    case QMetaType::QByteArray:
        bindBytes(index, value.toByteArray());
        return;
    default:
        // Dates cross the engine as day numbers with the field's type; other
        // values would be stored as whatever text Qt makes of them.
        invalidParameter(index, QStringLiteral("has a type (%1) the engine does not store")
                                    .arg(QLatin1String(value.metaType().name())));
    }
}

// ---- running

void SqliteStatement::execute()
{
    // A run still in progress is reset first, so execute always starts at the first row with the
    // current bindings.
    if (m_state != State::Idle)
        sqlite3_reset(m_statement);
    m_state = State::Idle;
    m_rowsAffected = 0;
    // sqlite3_changes64() keeps the count of the last INSERT, UPDATE or DELETE,
    // so it only belongs to this statement when this run changed something.
    const qint64 changesBefore = sqlite3_total_changes64(m_db);
    const int rc = sqlite3_step(m_statement);
    // The first step has already fetched a row, and FirstRowPending keeps it for the first next()
    // instead of stepping past it.
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_count(m_statement) != m_columnTypes.size())
            readColumnTypes(); // re-prepared after a schema change
        m_state = State::FirstRowPending;
        return;
    }
    // fail() resets and throws, so the code below runs only for a run that completed.
    if (rc != SQLITE_DONE)
        fail(rc);
    // Example: an UPDATE of 5 rows is followed by a statement that changes nothing.
    // sqlite3_changes64 still says 5, but the total is unchanged, so that statement reports 0.
    if (sqlite3_total_changes64(m_db) != changesBefore)
        m_rowsAffected = sqlite3_changes64(m_db);
    finishRun();
}

bool SqliteStatement::next()
{
    // Idle means no run or a finished one, so next() returns false without stepping.
    switch (m_state) {
    case State::Idle:
        return false;
    case State::FirstRowPending:
        m_state = State::OnRow;
        return true;
    case State::OnRow:
        break;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(rc);
    // After the last row the statement is reset at once, and any further next() returns false.
    finishRun();
    return false;
}

// After the last row: reset at once so the read lock goes now, not when the
// caller gets round to it.
void SqliteStatement::finishRun()
{
    sqlite3_reset(m_statement);
    m_state = State::Idle;
}

void SqliteStatement::reset()
{
    // Abandons a run without reading its remaining rows; the bindings stay.
    sqlite3_reset(m_statement);
    m_state = State::Idle;
}

// ---- columns

int SqliteStatement::columnCount() const
{
    return int(m_columnTypes.size());
}

void SqliteStatement::checkColumn(int column) const
{
    // Column indexes start at 0 and are checked against the declared column count, which is known
    // without a row.
    if (column < 0 || column >= m_columnTypes.size())
        throw EngineError(ErrorCode::FieldNotFound,
                          QStringLiteral("Column %1 does not exist in the result of %2, which has %3 columns.")
                              .arg(column)
                              .arg(description())
                              .arg(m_columnTypes.size()));
}

void SqliteStatement::checkRow(int column) const
{
    checkColumn(column);
    // FirstRowPending counts as no row, so reading before the first next() throws InvalidState
    // even though a row has been fetched.
    if (m_state != State::OnRow)
        throw EngineError(ErrorCode::InvalidState,
                          QStringLiteral("%1 has no current row to read; call next() first.").arg(description()));
}

QString SqliteStatement::columnName(int column) const
{
    checkColumn(column);
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

FieldType SqliteStatement::columnType(int column) const
{
    checkColumn(column);
    const FieldType declared = m_columnTypes.at(column);
    // Expressions have no declared type; the current value's storage class is the best answer.
    if (declared == FieldType::Unknown && m_state == State::OnRow)
        return typeOfStorageClass(sqlite3_column_type(m_statement, column));
    return declared;
}

bool SqliteStatement::isNull(int column) const
{
    checkRow(column);
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QVariant SqliteStatement::value(int column) const
{
    // Checked inline: a scan reads every column of every row through here.
    if (Q_UNLIKELY(m_state != State::OnRow || column < 0 || column >= m_columnTypes.size()))
        checkRow(column);
    // The storage class belongs to this row's value, so one column can hold different classes in
    // different rows.
    const int storageClass = sqlite3_column_type(m_statement, column);
    if (storageClass == SQLITE_NULL)
        return QVariant();

    // SQLite stores by value, not by column; the declared type decides what
    // the engine's callers get, as long as the stored value fits it.
    switch (m_columnTypes.at(column)) {
    case FieldType::Boolean:
        // Only an integer becomes a bool; any other storage class in a BOOLEAN column is returned
        // as stored.
        if (storageClass == SQLITE_INTEGER)
            return QVariant(sqlite3_column_int64(m_statement, column) != 0);
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        // NUMERIC affinity turns 12.0 into the integer 12.
        if (storageClass == SQLITE_INTEGER || storageClass == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(m_statement, column));
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // bindDayNumber stores dates as text, which is turned back into day numbers here; a plain
        // number in a date column is taken as a day number already.
        if (storageClass == SQLITE_TEXT)
            return dayNumberValue(column, m_columnTypes.at(column));
        if (storageClass == SQLITE_INTEGER || storageClass == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(m_statement, column));
        break;
    case FieldType::Blob:
        // Bytes stored as text in a BLOB column come back as a byte array instead of a decoded
        // string.
        if (storageClass == SQLITE_TEXT)
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                                       sqlite3_column_bytes(m_statement, column)));
        break;
    default:
        break;
    }
    // Any other pairing of declared type and storage class returns the value as SQLite stored it.
    return storedValue(column, storageClass);
}

QVariant SqliteStatement::storedValue(int column, int storageClass) const
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        // Integers come back as 64-bit values whatever the declared field size.
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        // Made in place: QVariant(const QString &) would copy the text's reference once more.
        QVariant value(QMetaType::fromType<QString>());
        *static_cast<QString *>(value.data()) = SqliteText::decode(text, sqlite3_column_bytes(m_statement, column));
        return value;
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return QVariant();
    }
}

QVariant SqliteStatement::dayNumberValue(int column, FieldType type) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    const int length = sqlite3_column_bytes(m_statement, column);
    // Text that DayText cannot read is an error rather than a silent zero, and the message quotes
    // at most its first 40 bytes.
    if (const auto dayNumber = DayText::toDayNumber(text, length))
        return QVariant(*dayNumber);
    throw EngineError(ErrorCode::InvalidValue,
                      QStringLiteral("Column %1 of %2 holds \"%3\", which is not a %4, in the database %5.")
                          .arg(columnName(column), description(), QString::fromUtf8(text, qMin(length, 40)),
                               fieldTypeName(type), QDir::toNativeSeparators(m_fileName)));
}

} // namespace Engine
