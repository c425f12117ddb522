#include "kest_record_sets.h"

#include "open_records.h"

#include "common/field_totals.h"

#include "database/catalog.h"
#include "recordsets/filter_table.h"

KestRecordSets::KestRecordSets(Engine::Database *database, const TCatalog &catalog)
    : m_database(database), m_catalog(catalog), m_layout(logLayout(catalog))
{
}

std::unique_ptr<TFilterTable> KestRecordSets::newTable() const
{
    return std::make_unique<TFilterTable>(m_database, m_layout.table.name);
}

std::unique_ptr<TFilterTable> KestRecordSets::openOpenRecords() const
{
    std::unique_ptr<TFilterTable> table = newTable();
    OpenRecords::define(*table, m_catalog);
    table->open();
    return table;
}

std::unique_ptr<TFilterTable> KestRecordSets::openSortedOnly() const
{
    std::unique_ptr<TFilterTable> table = newTable();
    OpenRecords::defineSortedOnly(*table, m_catalog);
    table->open();
    return table;
}

std::unique_ptr<TFilterTable> KestRecordSets::openPlain() const
{
    std::unique_ptr<TFilterTable> table = newTable();
    table->open();
    return table;
}

QList<qint64> KestRecordSets::keyListIds(const TFilterTable &table)
{
    const TKeyList &keys = table.keyList();
    QList<qint64> ids;
    ids.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        ids.append(keys.identifier(i).toLongLong());
    return ids;
}

QList<qint64> KestRecordSets::openRecordIds() const
{
    const std::unique_ptr<TFilterTable> table = openOpenRecords();
    QList<qint64> ids = keyListIds(*table);
    table->close();
    return ids;
}

void KestRecordSets::readFirstPage(int rows, ReadTotals &totals) const
{
    // The list fields are the window's columns.
    std::unique_ptr<TFilterTable> table = newTable();
    table->Columns = m_layout.scanFields;
    table->open();
    QList<const Engine::Field *> fields;
    for (const QString &name : std::as_const(m_layout.scanFields))
        fields.append(table->fieldByName(name));
    table->first();
    for (int row = 0; row < rows && !table->eof(); ++row) {
        ++totals.rows;
        for (const Engine::Field *field : std::as_const(fields))
            addFieldValue(*field, totals);
        table->next();
    }
    table->close();
}

CalculatedFieldsKestSide KestRecordSets::calculatedFields() const
{
    return {};
}
