#pragma once

#include "platform/engine/driver.h"
#include "platform/engine/odbc/odbc_link.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace Engine {

// A forward-only Qt SQL query with positional "?" parameters. Dates cross the
// driver as Qt date-times and are turned into day numbers here.
class OdbcStatement final : public Statement
{
public:
    OdbcStatement(std::shared_ptr<OdbcLink> link, const QString &sql);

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
    void checkColumn(int column) const;

    // Declared first so that the query goes before the connection it runs on.
    std::shared_ptr<OdbcLink> m_link;
    QSqlQuery m_query;
    QSqlRecord m_record;
    int m_parameterCount = 0;
    bool m_onRow = false;
    qint64 m_rowsAffected = 0;
};

} // namespace Engine
