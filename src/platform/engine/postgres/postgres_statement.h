#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/postgres/postgres_link.h"
#include "platform/engine/postgres/postgres_parameters.h"
#include "platform/engine/postgres/postgres_result_rows.h"

#include <QByteArray>

#include <memory>

namespace Engine {

// A server-side prepared statement. Its "?" placeholders become $1..$n, and
// the types the server inferred for them steer how bound values are written.
//
// A query's rows are fully buffered in the client (PQexecPrepared returns them
// all at once); datasets keep this cheap by fetching in pages, and long reads
// go through PostgresCursorStatement.
class PostgresStatement final : public Statement
{
public:
    PostgresStatement(std::shared_ptr<PostgresLink> link, const QString &sql);
    ~PostgresStatement() override;

    int parameterCount() const override;
    void bind(int index, const QVariant &value, FieldType type = FieldType::Unknown) override;

    void execute() override;
    bool canExecuteAhead() const override { return true; }
    void executeAhead() override;
    bool next() override;
    void reset() override;
    qint64 rowsAffected() const override;

    int columnCount() const override;
    QString columnName(int column) const override;
    FieldType columnType(int column) const override;
    bool isNull(int column) const override;
    QVariant value(int column) const override;

private:
    void prepareOnServer();
    PgResult run();
    // The bound values as one text, to tell a query sent ahead with them.
    QByteArray parameterKey(const PostgresParameters::Arrays &arrays) const;

    std::shared_ptr<PostgresLink> m_link;
    QByteArray m_text; // with $n placeholders
    QByteArray m_name;
    PostgresParameters m_parameters;
    PostgresResultRows m_rows;
    qint64 m_rowsAffected = 0;
};

} // namespace Engine
