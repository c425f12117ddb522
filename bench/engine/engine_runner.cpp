/*
 * Drives the engine's Table through the benchmark's phases: inserting posted records in one
 * transaction per batch, scanning every record, and finding keys. The start calls open a Table and
 * look up its fields, the batch and find calls use them, and the finish calls release the Table.
 * The calls must therefore come in start, work, finish order.
 */
#include "engine_runner.h"

#include "common/field_totals.h"

#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <stdexcept>

using Engine::Field;

EngineRunner::EngineRunner(Engine::Database *database, const LogLayout &layout)
    : m_database(database), m_layout(layout)
{
}

EngineRunner::~EngineRunner() = default;

void EngineRunner::startInserting()
{
    m_table = std::make_unique<Engine::Table>(m_database, m_layout.table.name);
    m_table->open();
    m_fields.clear();
    for (const Engine::FieldDef &def : std::as_const(m_layout.table.fields))
        m_fields.append(m_table->fieldByName(def.name));
}

void EngineRunner::insertBatch(const QList<QVariantList> &rows)
{
    m_database->startTransaction();
    for (const QVariantList &row : rows) {
        m_table->insert();
        for (int i = 0; i < m_fields.size(); ++i) {
            // Null values are skipped, leaving the field as the fresh record has it.
            if (!row.at(i).isNull())
                m_fields.at(i)->setValue(row.at(i));
        }
        m_table->post();
    }
    m_database->commit();
}

void EngineRunner::finishInserting()
{
    m_table.reset();
}

void EngineRunner::scan(ReadTotals &totals)
{
    // The scan opens its own Table, apart from the one the inserts and finds keep.
    Engine::Table table(m_database, m_layout.table.name);
    table.open();
    QList<Field *> fields;
    for (const QString &name : std::as_const(m_layout.scanFields))
        fields.append(table.fieldByName(name));
    table.first();
    while (!table.eof()) {
        ++totals.rows;
        for (const Field *field : std::as_const(fields))
            addFieldValue(*field, totals);
        table.next();
    }
}

void EngineRunner::startFinding()
{
    m_table = std::make_unique<Engine::Table>(m_database, m_layout.table.name);
    m_table->open();
    // Each find reads only the key field and the second scan field, so m_fields holds exactly
    // those two.
    m_fields = {m_table->fieldByName(m_layout.keyField), m_table->fieldByName(m_layout.scanFields.at(1))};
}

void EngineRunner::findKey(qint64 key, ReadTotals &totals)
{
    if (!m_table->findKey({key}))
        throw std::runtime_error("engine find key: a key was not found");
    ++totals.rows;
    totals.integers += m_fields.at(0)->asInteger();
    totals.addText(m_fields.at(1)->asString());
}

void EngineRunner::finishFinding()
{
    m_table.reset();
}
