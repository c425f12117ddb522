/*
 * Keeps one TRules per trimmed, upper-cased table name in a map owned by the process-wide
 * instance, creating each one on first request. It also holds the database, catalog and revision
 * tracker that those rules use. setDatabase resets all of this state, so rules built against an
 * earlier database are dropped. RulesChanged marks a table's kept rules for reloading and touches
 * the table's revision name.
 */
#include "detail/rule_control.h"

#include "core/trace.h"
#include "database/catalog.h"
#include "detail/rules.h"
#include "platform/engine/dataset.h"
#include "platform/engine/table.h"

TRuleControl &TRuleControl::instance()
{
    static TRuleControl control;
    return control;
}

TRuleControl::TRuleControl() = default;

TRuleControl::~TRuleControl() = default;

void TRuleControl::setDatabase(Engine::Database *database)
{
    setDatabase(database, nullptr);
}

void TRuleControl::setDatabase(Engine::Database *database, TCatalog *catalog, Clock clock)
{
    m_rules.clear();
    m_revisions.reset();
    m_database = database;
    m_catalog = catalog;
    // The revision tracker exists only when there is a database; otherwise revisions() is null and
    // RulesChanged skips the touch.
    if (m_database)
        m_revisions = std::make_unique<TQuilRevisions>(m_database, this->catalog(), std::move(clock));
}

TCatalog &TRuleControl::catalog() const
{
    // When no catalog was given, this falls back to the program-wide one returned by ::catalog().
    return m_catalog ? *m_catalog : ::catalog();
}

QString TRuleControl::revisionName(const QString &tableName)
{
    return QStringLiteral("$Rules.") + tableName.trimmed().toUpper();
}

TRules *TRuleControl::RulesFor(const QString &tableName)
{
    const QString key = tableName.trimmed().toUpper();
    if (key.isEmpty())
        return nullptr;
    // operator[] inserts an empty pointer for a new key, which is filled on the next line; "orders
    // " and "Orders" both map to ORDERS.
    std::unique_ptr<TRules> &rules = m_rules[key];
    if (!rules)
        rules = std::make_unique<TRules>(*this, key);
    return rules.get();
}

TRules *TRuleControl::RulesFor(const Engine::Dataset *dataset)
{
    const auto *table = dynamic_cast<const Engine::Table *>(dataset);
    return table ? RulesFor(table->tableName()) : nullptr;
}

void TRuleControl::ApplyToDataset(Engine::Dataset *dataset)
{
    if (TRules *rules = RulesFor(dataset))
        rules->ApplyToDataset(dataset);
}

void TRuleControl::RulesChanged(const QString &tableName)
{
    const QString key = tableName.trimmed().toUpper();
    if (key.isEmpty())
        return;
    // A table whose rules were never requested has nothing to clear, but its revision is still
    // touched.
    if (const auto found = m_rules.find(key); found != m_rules.end())
        found->second->clearLoaded();
    if (m_revisions)
        m_revisions->Touch(revisionName(key));
}
