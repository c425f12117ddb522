/*
 * Replaces the work-request table's stored field rules with a fixed set of ten. It deletes every
 * rule row whose table name matches the log table, then inserts one row per list entry, zeroing
 * the numeric rule columns before setting the entry's own values. Conditional rules carry their
 * condition as rule data from writeRuleData: a single value filter on one field plus the message
 * for a failed check.
 */
#include "detail_window_rules.h"

#include "database/catalog.h"
#include "detail/rule_data.h"
#include "detail/quil_field_rule.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

#include <QVariantMap>

namespace DetailWindowRules {

namespace {

// Builds one conditional rule's data: a filter on field equal to value, with matchWhole set, and a
// single message.
QString condition(const QString &field, const QString &value, const QString &message)
{
    TFilterList when;
    when.AddValue(field, value)->matchWhole = true;
    return writeRuleData({message}, when);
}

} // namespace

void store(Engine::Database &database, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    const QString rulesTable = catalog.tableName(CatalogTable::Rules);
    // The log table name is upper-cased here, and so is each field name below. The delete compares
    // UPPER of the stored table name against it, so rows stored in any letter case are removed.
    const QString logTable = catalog.tableName(CatalogTable::Log).toUpper();
    const QList<QPair<QString, QVariantMap>> rules{
        {f.title, {{f.ruleRequired, int(RuleAlwaysRequired)}, {f.ruleHint, QStringLiteral("What the request is about")}}},
        {f.priority, {{f.ruleRequired, int(RuleAlwaysRequired)}}},
        {f.status, {{f.ruleRequired, int(RuleAlwaysRequired)}, {f.ruleDefault, QStringLiteral("New")}}},
        {f.owner, {{f.ruleRequired, int(RuleAlwaysRequired)}, {f.ruleCharCase, int(RuleUpperCase)}}},
        {f.company, {{f.ruleLabel, QStringLiteral("Customer")}}},
        {f.product, {{f.ruleHint, QStringLiteral("The product the request is about")}}},
        {f.estEffort, {{f.ruleLabel, QStringLiteral("Estimate")}}},
        {f.resolution,
         {{f.ruleRequired, int(RuleConditionallyRequired)},
          {f.data, condition(f.status, QStringLiteral("Closed"), QStringLiteral("A closed request needs its resolution."))}}},
        {f.closedBy,
         {{f.ruleRequired, int(RuleConditionallyRequired)},
          {f.data, condition(f.status, QStringLiteral("Resolved"), QStringLiteral("A resolved request names its closer."))}}},
        {f.actEffort,
         {{f.ruleRequired, int(RuleConditionallyRequired)},
          {f.data, condition(f.status, QStringLiteral("Rejected"), QStringLiteral("A rejected request records its effort."))}}},
    };

    // Clearing first means a second run leaves one row per field rather than two.
    Engine::Query clear(&database, QStringLiteral("DELETE FROM %1 WHERE UPPER(%2) = :name").arg(rulesTable, f.ruleTableName));
    clear.setParam(QStringLiteral("name"), logTable, Engine::FieldType::String);
    clear.execSql();
    Engine::Table table(&database, rulesTable);
    table.open();
    for (const auto &[field, values] : rules) {
        table.insert();
        table.fieldByName(f.ruleTableName)->setValue(logTable);
        table.fieldByName(f.ruleFieldName)->setValue(field.toUpper());
        // The numbers a rule leaves alone are 0, as the rules window stores them.
        for (const QString &number : {f.ruleFlags, f.ruleRequired, f.ruleProtected, f.ruleCalendar, f.ruleCharCase,
                                      f.ruleFieldType})
            table.fieldByName(number)->setValue(0);
        // The entry's own values are written after the zeros, so they win: title's
        // RuleAlwaysRequired replaces the 0 just put in ruleRequired.
        for (auto it = values.begin(); it != values.end(); ++it)
            table.fieldByName(it.key())->setValue(it.value());
        table.post();
    }
    table.close();
}

} // namespace DetailWindowRules
