#pragma once

#include "platform/engine/dataset.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Engine {

class Database;

// SQL text run on a database. Parameters are written ":name" (or "?") and
// bound by name (or position); results are read into memory when the query
// opens, so no statement stays open while a caller walks them.
class Query : public Dataset
{
public:
    explicit Query(Database *database = nullptr, const QString &sql = QString());

    Database *database() const { return m_database; }
    void setDatabase(Database *database);
    const QString &sql() const { return m_sql; }
    void setSql(const QString &sql);

    // Parameter names in order of first use ("?" placeholders are named by their position: "1", "2", ...).
    const QStringList &paramNames() const { return m_paramNames; }
    void setParam(const QString &name, const QVariant &value, FieldType type = FieldType::Unknown);
    void setParam(int position, const QVariant &value, FieldType type = FieldType::Unknown);
    void clearParams();

    // Runs a statement without results; returns the rows affected.
    qint64 execSql();

    bool canModify() const override { return false; }
    qint64 recordCount() override;
    qint64 recNo() override;
    void refresh() override;
    Bookmark bookmark() const override;
    bool gotoBookmark(const Bookmark &bookmark) override;

protected:
    QList<FieldDef> internalOpen() override;
    void internalClose() override;
    bool internalFirst(QVariantList &record) override;
    bool internalLast(QVariantList &record) override;
    bool internalNext(QVariantList &record) override;
    bool internalPrior(QVariantList &record) override;
    QVariantList internalPost(bool inserting, const QVariantList &values, const QVariantList &original,
                              const QList<bool> &changed) override;
    void internalDelete(const QVariantList &values) override;
    bool internalCurrent(QVariantList &record) override;

private:
    void parse();
    void bindAll(class Statement &statement) const;

    Database *m_database = nullptr;
    QString m_sql;
    QString m_preparedSql;       // with "?" placeholders
    QStringList m_paramNames;    // distinct names
    QList<int> m_placeholderParam; // for each "?" of the prepared text, the parameter it takes
    QVariantList m_values;
    QList<FieldType> m_types;
    std::vector<QVariantList> m_rows;
    int m_position = -1;
};

} // namespace Engine
