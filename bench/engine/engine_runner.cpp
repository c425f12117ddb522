#include "engine_runner.h"

#include "peak_memory.h"

#include "platform/engine/database.h"
#include "platform/engine/table.h"

#include <stdexcept>

using Engine::Field;
using Engine::FieldType;

namespace {

// A field's value in the type the application reads it as, added to the totals.
void readField(const Field *field, ReadTotals &totals)
{
    switch (field->dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        totals.integers += field->asInteger();
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        totals.numbers += field->asFloat();
        break;
    case FieldType::Date:
    case FieldType::DateTime:
        totals.numbers += field->asDateTime();
        break;
    default:
        totals.addText(field->asString());
        break;
    }
}

} // namespace

EngineRunner::EngineRunner(Engine::Database *database, const LogLayout &layout)
    : m_database(database), m_layout(layout)
{
}

double EngineRunner::insertRows(const WorkRequestGenerator &generator, int count)
{
    Engine::Table table(m_database, m_layout.table.name);
    table.open();
    QList<Field *> fields;
    for (const Engine::FieldDef &def : std::as_const(m_layout.table.fields))
        fields.append(table.fieldByName(def.name));

    return timeStoringBatches(generator, count, [&](const QList<QVariantList> &batch) {
        m_database->startTransaction();
        for (const QVariantList &row : batch) {
            table.insert();
            for (int i = 0; i < fields.size(); ++i) {
                if (!row.at(i).isNull())
                    fields.at(i)->setValue(row.at(i));
            }
            table.post();
        }
        m_database->commit();
    });
}

double EngineRunner::scan(ReadTotals &totals)
{
    PeakMemory::reset();
    QElapsedTimer clock;
    clock.start();
    Engine::Table table(m_database, m_layout.table.name);
    table.open();
    QList<Field *> fields;
    for (const QString &name : std::as_const(m_layout.scanFields))
        fields.append(table.fieldByName(name));
    table.first();
    while (!table.eof()) {
        ++totals.rows;
        for (const Field *field : std::as_const(fields))
            readField(field, totals);
        table.next();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    m_scanPeakMb = PeakMemory::peakMb();
    return ms;
}

double EngineRunner::findKeys(const QList<qint64> &keys, ReadTotals &totals)
{
    QElapsedTimer clock;
    clock.start();
    Engine::Table table(m_database, m_layout.table.name);
    table.open();
    const Field *id = table.fieldByName(m_layout.keyField);
    const Field *title = table.fieldByName(m_layout.scanFields.at(1));
    for (qint64 key : keys) {
        if (!table.findKey({key}))
            throw std::runtime_error("engine find key: a key was not found");
        ++totals.rows;
        totals.integers += id->asInteger();
        totals.addText(title->asString());
    }
    return double(clock.nsecsElapsed()) / 1e6;
}
