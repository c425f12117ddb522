#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/postgres/postgres_link.h"
#include "platform/engine/postgres/postgres_parameters.h"
#include "platform/engine/postgres/postgres_result_rows.h"

#include <QByteArray>

#include <memory>

namespace Engine {

// A query read front to back as its rows arrive, one row at a time, on a
// connection given to it alone while it lives.
//
// Unlike a cursor it runs as one ordinary query, so the server may plan it
// with parallel workers, and it needs no transaction: one query sees one
// snapshot. The client never holds more than the row being read and what
// the socket buffers. Bound values go as $1..$n with the types the server
// inferred for them; the query is prepared once only to learn those types
// and its columns, as with PostgresCursorStatement.
//
// The link serves this statement and nothing else until it is destroyed:
// PostgresLink::claimBulkRead must have succeeded for it, and the statement
// gives the claim back when it goes.
class PostgresBulkReadStatement final : public Statement
{
public:
    PostgresBulkReadStatement(std::shared_ptr<PostgresLink> link, const QString &sql);
    ~PostgresBulkReadStatement() override;

    int parameterCount() const override;
    void bind(int index, const QVariant &value, FieldType type = FieldType::Unknown) override;

    // Sends the query and waits for its first row, so that errors in the
    // first rows surface here as with the other statements.
    void execute() override;
    bool next() override;
    // Stops a query still sending rows: the server is asked to cancel it and
    // what it sent meanwhile is read and dropped, so the link is free again.
    void reset() override;
    // A query changes nothing.
    qint64 rowsAffected() const override { return 0; }

    int columnCount() const override;
    QString columnName(int column) const override;
    FieldType columnType(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;

private:
    void readResult(bool first);
    void abandon() noexcept;

    std::shared_ptr<PostgresLink> m_link;
    QByteArray m_text;
    PostgresParameters m_parameters;
    PostgresResultRows m_rows;
    bool m_running = false; // sent, and not every result of it read yet
};

} // namespace Engine
