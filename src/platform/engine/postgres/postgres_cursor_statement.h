#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/postgres/postgres_link.h"
#include "platform/engine/postgres/postgres_parameters.h"
#include "platform/engine/postgres/postgres_result_rows.h"

#include <QByteArray>

#include <memory>

namespace Engine {

// A query read through a server-side cursor, one chunk of rows at a time, so
// a scan over millions of rows never holds more than a chunk in the client.
//
// The cursor lives in a transaction: the caller's when one is open, else the
// link's own read-only one (PostgresLink::joinReadTransaction), which ends
// with the read. Bound values go to DECLARE as $1..$n with the types the
// server inferred for them; the query is prepared once only to learn those
// types and its columns, so both are known before the first execute, as with
// PostgresStatement.
class PostgresCursorStatement final : public Statement
{
public:
    PostgresCursorStatement(std::shared_ptr<PostgresLink> link, const QString &sql, int rowsPerFetch);
    ~PostgresCursorStatement() override;

    int parameterCount() const override;
    void bind(int index, const QVariant &value, FieldType type = FieldType::Unknown) override;

    // Declares the cursor and fetches the first chunk, so that errors in the
    // first rows surface here as with the other statements.
    void execute() override;
    bool next() override;
    // Closes the cursor and ends the transaction it began (never the caller's).
    void reset() override;
    // A query changes nothing.
    qint64 rowsAffected() const override { return 0; }

    int columnCount() const override;
    QString columnName(int column) const override;
    FieldType columnType(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;

private:
    void fetch();
    void release();
    void releaseQuietly() noexcept;

    std::shared_ptr<PostgresLink> m_link;
    int m_rowsPerFetch = 0;
    QByteArray m_declareSql;
    QByteArray m_fetchSql;
    QString m_closeSql;
    PostgresParameters m_parameters;
    PostgresResultRows m_rows;

    bool m_cursorOpen = false;        // declared on the server and not closed yet
    bool m_inReadTransaction = false; // joined the link's own read transaction
    quint64 m_transactionSerial = 0;  // of the transaction the cursor was declared in
};

} // namespace Engine
