#pragma once

#include "recordsets/filter_table_interface.h"
#include "platform/engine/dataset.h"

#include <QString>
#include <QVariantList>

#include <memory>

class TFilterTable;
namespace Engine {
class Statement;
}

// A query that serves a filtered table: the scan's candidate records. It
// reads its rows one at a time as the caller moves forwards, so a scan over
// a million records never holds them all; conditions bound to it see the
// table's range conditions and snapshot as if bound to the table.
class TFilterQuery : public Engine::Dataset, public TFilterTableInterface
{
public:
    explicit TFilterQuery(TFilterTable *table);
    ~TFilterQuery() override;

    TFilterTable *filterTable() const { return m_table; }
    // The statement text, the stored fields its columns hold (in order) and
    // the values of its "?" parameters. Only while closed.
    void setSql(const QString &sql, const QList<Engine::FieldDef> &columns, const QVariantList &params = {},
                const QList<Engine::FieldType> &paramTypes = {});
    const QString &sql() const { return m_sql; }
    // Opens without a statement, over the given stored fields, to test
    // records the table read itself: showRow makes one current.
    void openAsProbe(const QList<Engine::FieldDef> &columns);
    void showRow(const QVariantList &record);
    // Whether calculated fields are computed for each row (the query-open hook attaches the calculation).
    bool CalcFields = false;

    bool canModify() const override { return false; }
    // Rows read so far (the query reads forwards only).
    qint64 recordCount() override { return m_rowsRead; }
    qint64 recNo() override { return m_rowsRead; }
    void refresh() override {}
    Bookmark bookmark() const override { return {}; }
    bool gotoBookmark(const Bookmark &) override { return false; }

    // Served by the table.
    const TFilterList *emulatedRangeConditions() const override;
    bool UseOrigValues() const override;
    std::optional<QString> originalText(const QString &fieldName) const override;
    QString filterTableName() const override;
    bool tableHasField(const QString &fieldName) const override;

protected:
    QList<Engine::FieldDef> internalOpen() override;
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
    bool readRow(QVariantList &record);
    [[noreturn]] void forwardOnly() const;

    TFilterTable *m_table;
    QString m_sql;
    QList<Engine::FieldDef> m_columns;
    QVariantList m_params;
    QList<Engine::FieldType> m_paramTypes;
    std::unique_ptr<Engine::Statement> m_statement;
    QVariantList m_current;
    qint64 m_rowsRead = 0;
};
