// What a restricted user may learn of the table beyond his record sets: the
// total the status bar shows and the values the filter lists offer. Both
// read only the records the restriction admits, tested as a scan tests them
// (the server's WHERE text or the embedded pre-selection, then the in-memory
// test), so neither a count nor a value tells of a record outside it.

#include "recordsets/filter_table.h"

#include "database/sql_dialect.h"
#include "platform/engine/database.h"
#include "platform/engine/driver.h"
#include "platform/engine/field.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_query.h"

namespace {

// As long as the record count is kept.
constexpr qint64 RestrictedCountMsecs = 30000;

// What a kept count was counted under: another user's restriction, or the
// same user's changed one, counts anew.
QString signatureOf(const TFilterList &restriction)
{
    QStringList parts;
    for (int i = 0; i < restriction.count(); ++i) {
        const TFilteritem &condition = restriction.item(i);
        parts << QStringLiteral("%1|%2|%3|%4%5%6%7%8|%9")
                     .arg(condition.fieldName)
                     .arg(condition.level)
                     .arg(int(condition.type))
                     .arg(int(condition.matchCase))
                     .arg(int(condition.matchWhole))
                     .arg(int(condition.matchNot))
                     .arg(int(condition.excludeStart))
                     .arg(int(condition.excludeEnd))
                     .arg(condition.values.join(QChar(0x1F)));
    }
    return parts.join(QChar(0x1E));
}

} // namespace

const TFilterList *TFilterTable::userRestriction() const
{
    const TFilterList *restriction = FilterHooks::restrictionFor(this, tableName());
    return restriction && !restriction->isEmpty() ? restriction : nullptr;
}

qint64 TFilterTable::RestrictedCount()
{
    if (!isActive())
        return 0;
    const TFilterList *restriction = userRestriction();
    if (!restriction)
        return countRecords();
    const QString signature = signatureOf(*restriction);
    if (UseCountCache && m_restrictedCount >= 0 && m_restrictedCountTime.isValid()
        && m_restrictedCountTime.elapsed() < RestrictedCountMsecs && signature == m_restrictedCountSignature)
        return m_restrictedCount;

    // The set without its own filter: range and restriction, as a scan of it holds.
    TFilterList unfiltered;
    unfiltered.Bind(this);
    TFilterQuery query(this);
    QStringList names{field(0)->fieldName()};
    names << unfiltered.FieldNames();
    openFilterQuery(query, names, candidateCondition(unfiltered));
    TFilterList test(unfiltered);
    test.Bind(&query);
    const std::function<bool()> matches = test.preparedMatcher();
    qint64 count = 0;
    for (; !query.eof(); query.next()) {
        if (matches())
            ++count;
    }
    query.close();
    m_restrictedCount = count;
    m_restrictedCountSignature = signature;
    m_restrictedCountTime.start();
    return count;
}

QStringList TFilterTable::RestrictedValues(const QString &fieldName, int limit,
                                          const std::function<QString(const Engine::Field &)> &text) const
{
    const Engine::Field *field = findField(fieldName);
    if (!field || field->isCalculated() || limit <= 0)
        return {};
    // The query only reads through the table.
    auto *self = const_cast<TFilterTable *>(this);
    const QString name = Engine::checkedIdentifier(field->fieldName());
    Engine::SqlPiece where;
    where.text = name + QStringLiteral(" IS NOT NULL");

    // The restriction's conditions alone, not the range: the lists offer the
    // values of every record the user may see.
    TFilterList admitted;
    const TFilterList *restriction = userRestriction();
    if (restriction) {
        admitted = *restriction;
        admitted.setCombinedList(true);
        admitted.Bind(self);
        where.text = SqlDialect::joinConditions(where.text, filterWhere(admitted));
    }
    TFilterQuery query(self);
    QStringList names{field->fieldName()};
    names << admitted.FieldNames();
    openFilterQuery(query, names, where, QStringLiteral(" ORDER BY ") + name, true);
    TFilterList test(admitted);
    test.Bind(&query);
    const std::function<bool()> matches = restriction ? test.preparedMatcher() : std::function<bool()>();
    const Engine::Field *value = query.findField(field->fieldName());
    QStringList values;
    for (; !query.eof() && values.size() < limit; query.next()) {
        if (matches && !matches())
            continue;
        const QString shown = text(*value);
        if (!shown.isEmpty() && !values.contains(shown))
            values << shown;
    }
    query.close();
    return values;
}
