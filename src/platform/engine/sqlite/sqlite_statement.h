#pragma once

#include "platform/engine/driver.h"

#include <QByteArray>
#include <QList>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine {

// One prepared SQLite statement. Reading holds SQLite's read lock until the
// last row or reset(), so callers that page through results reset between
// pages and never keep a read transaction open for long.
class SqliteStatement final : public Statement
{
public:
    // Prepares one statement; `persistent` for statements that will be run
    // many times (SQLite then keeps them out of its short-lived memory).
    static std::unique_ptr<SqliteStatement> prepare(sqlite3 *db, const QString &sql, const QString &fileName,
                                                    bool persistent);
    ~SqliteStatement() override;

    int parameterCount() const override;
    void bind(int index, const QVariant &value, FieldType type = FieldType::Unknown) override;

    void execute() override;
    bool next() override;
    void reset() override;
    qint64 rowsAffected() const override { return m_rowsAffected; }

    int columnCount() const override;
    QString columnName(int column) const override;
    FieldType columnType(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;

private:
    enum class State {
        Idle,            // not run, or reset: holds nothing
        FirstRowPending, // execute() stepped onto the first row; next() hands it out
        OnRow,           // a row is current
    };

    SqliteStatement(sqlite3 *db, sqlite3_stmt *statement, const QString &fileName);

    QString description() const;
    [[noreturn]] void fail(int resultCode);
    [[noreturn]] void invalidParameter(int index, const QString &reason) const;
    void checkColumn(int column) const;
    void checkRow(int column) const;
    void readColumnTypes();
    void finishRun();

    void bindText(int index, const QString &text);
    void bindBytes(int index, const QByteArray &bytes);
    void bindInteger(int index, const QVariant &value, qint64 minimum, qint64 maximum, const char *typeName);
    void bindDouble(int index, const QVariant &value);
    void bindDayNumber(int index, const QVariant &value, FieldType type);
    void bindInferred(int index, const QVariant &value);
    void checkBind(int index, int resultCode);

    QVariant storedValue(int column, int storageClass) const;
    QVariant dayNumberValue(int column, FieldType type) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_fileName;
    State m_state = State::Idle;
    qint64 m_rowsAffected = 0;
    // Declared types of the result columns, read once: the conversions of value() depend on them.
    QList<FieldType> m_columnTypes;
    // Bound texts and bytes, kept alive here so SQLite reads them in place
    // instead of copying every value.
    QList<QByteArray> m_boundData;
};

} // namespace Engine
