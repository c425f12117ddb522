/*
 * Reads a field's help text from the catalog's Rules table through a read-only table that one data
 * source is bound to. `show` opens the table on first use, narrows it to one table-and-field key
 * and records whether a row was met. `help` then reads that row's help field.
 */
#include "detail/usage_notes.h"

#include "database/catalog.h"
#include "platform/engine/data_source.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"

TUsageNotes::TUsageNotes(Engine::Database *database, const TCatalog &catalog)
    : m_catalog(catalog), m_rules(std::make_unique<Engine::Table>(database, catalog.tableName(CatalogTable::Rules))),
      m_source(std::make_unique<Engine::DataSource>())
{
    m_rules->setReadOnly(true);
    m_source->setDataset(m_rules.get());
}

TUsageNotes::~TUsageNotes()
{
    m_source->setDataset(nullptr);
}

bool TUsageNotes::show(const QString &tableName, const QString &fieldName)
{
    if (!m_rules->isActive())
        m_rules->open();
    // Both parts are trimmed and upper-cased, so " wr " and "WR" give the same key. Using the same
    // key for both ends of the range leaves at most that one pair in view.
    const QVariantList key{tableName.trimmed().toUpper(), fieldName.trimmed().toUpper()};
    m_rules->setRange(key, key);
    m_rules->first();
    m_found = !m_rules->eof();
    return m_found;
}

QString TUsageNotes::tableNameOf(const Engine::Dataset *dataset)
{
    const auto *table = dynamic_cast<const Engine::Table *>(dataset);
    return table ? table->tableName() : QString();
}

QString TUsageNotes::help() const
{
    // Without a matching row there is no current record to read, so an empty text is returned.
    if (!m_found || !m_rules->isActive())
        return QString();
    const Engine::Field *field = m_rules->findField(m_catalog.fields().ruleHelp);
    return field ? field->asString() : QString();
}

QString TUsageNotes::caption(const QString &label)
{
    return label + QStringLiteral(" ") + QStringLiteral("Usage Notes");
}
