#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/postgres_link.h"
#include "platform/engine/postgres_values.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

namespace Engine {

// A server-side prepared statement. Its "?" placeholders become $1..$n, and
// the types the server inferred for them steer how bound values are written.
//
// A query's rows are fully buffered in the client (PQexecPrepared returns them
// all at once); datasets keep this cheap by fetching in pages.
class PostgresStatement final : public Statement
{
public:
    PostgresStatement(std::shared_ptr<PostgresLink> link, const QString &sql);
    ~PostgresStatement() override;

    int parameterCount() const override;
    void bind(int index, const QVariant &value, FieldType type = FieldType::Unknown) override;

    void execute() override;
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
    void checkColumn(int column) const;
    void checkRow(int column) const;

    std::shared_ptr<PostgresLink> m_link;
    QByteArray m_text; // with $n placeholders
    QByteArray m_name;
    int m_parameterCount = 0;

    std::vector<unsigned> m_parameterTypes;
    std::vector<PostgresValues::Parameter> m_parameters;

    QStringList m_columnNames;
    std::vector<unsigned> m_columnTypes;
    std::vector<int> m_columnModifiers;

    PgResult m_result;
    int m_rowCount = 0;
    int m_row = -1;
    qint64 m_rowsAffected = 0;
};

} // namespace Engine
