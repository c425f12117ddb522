/*
 * Writes a filter's conditions into two settings sections and reads them back. save checks every
 * condition, then erases both sections and writes each condition under a key made of its field
 * name and its 1-based place in the list. The first value goes to the main section, and everything
 * that differs from its default goes to the detail section. load walks the main section's keys in
 * order and rebuilds each condition from its detail keys, mapping field names and resolving types
 * from the open dataset or the type resolver. Date values pass through FilterValues in both
 * directions.
 */
#include "recordsets/filter_storage.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "platform/engine/dataset.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_list.h"
#include "recordsets/filter_type_class.h"
#include "recordsets/filter_values.h"

namespace FilterStorage {

namespace {

// Whether a condition holds dates comes only from its dataType, so load must set that type before
// it converts any values.
bool isDateCondition(const TFilteritem &condition)
{
    return filterTypeClass(condition.dataType) == FilterTypeClass::Date;
}

// load takes the field name up to the first dot, so a dot inside a name would be split off when
// the text is read back. '=', line breaks, a leading blank or '[' are characters that the settings
// text's line format already uses.
void checkStorable(const TFilteritem &condition)
{
    const QString &name = condition.fieldName;
    if (name.contains(u'.') || name.contains(u'=') || name.contains(u'\r') || name.contains(u'\n')
        || name.startsWith(u' ') || name.startsWith(u'['))
        throw KestError(QStringLiteral("The filter cannot be saved: \"%1\" is not a valid field name.").arg(name));
    for (const QString &value : condition.values) {
        if (value.contains(u'\r') || value.contains(u'\n'))
            throw KestError(QStringLiteral("The filter cannot be saved: a value for the field %1 contains a line break.")
                                .arg(name));
    }
}

// An active dataset that lacks the field still falls through to the resolver, so the type can come
// from the resolver even while a dataset is open.
Engine::FieldType typeOf(const QString &fieldName, const Engine::Dataset *dataset, const QString &tableName)
{
    if (dataset && dataset->isActive()) {
        if (const Engine::Field *field = dataset->findField(fieldName))
            return field->dataType();
    }
    return FilterHooks::resolveFieldType(tableName, fieldName);
}

// Unlike typeOf, an active dataset's answer is final here: a name it lacks counts as unknown even
// when the resolver knows it.
bool isKnownField(const QString &fieldName, const Engine::Dataset *dataset, const QString &tableName)
{
    if (dataset && dataset->isActive())
        return dataset->findField(fieldName) != nullptr;
    return FilterHooks::resolveFieldType(tableName, fieldName) != Engine::FieldType::Unknown;
}

} // namespace

// Example: prefix "Orders" gives "Orders:Filters"; an empty prefix gives "Filters".
QString mainSection(const QString &prefix)
{
    return prefix.isEmpty() ? QStringLiteral("Filters") : prefix + QStringLiteral(":Filters");
}

QString detailSection(const QString &prefix)
{
    return mainSection(prefix) + QStringLiteral(".Detail");
}

void save(const TFilterList &list, TIniMemo &ini, const QString &prefix)
{
    for (int i = 0; i < list.count(); ++i)
        checkStorable(list.item(i));

    const QString main = mainSection(prefix);
    const QString detail = detailSection(prefix);
    erase(ini, prefix);
    for (int i = 0; i < list.count(); ++i) {
        const TFilteritem &condition = list.item(i);
        // A condition without a field (a new one never filled in) has nothing to store.
        if (condition.fieldName.isEmpty())
            continue;
        // The position counts every entry in the list, including skipped ones without a field.
        // Keys can therefore skip numbers: the list [A, empty, B] saves A.1 and B.3.
        const int position = i + 1;
        const QString key = condition.fieldName + u'.' + QString::number(position);
        QStringList values = condition.values;
        if (isDateCondition(condition)) {
            for (QString &value : values)
                value = FilterValues::storedDateValue(value);
        }
        // values.value(0) is empty for a condition with no values, so every condition with a field
        // still gets its main key, which is the only thing load walks.
        ini.WriteString(main, key, values.value(0));
        // Type is written only when it is not SingleValue; load reads a missing Type as 0.
        if (condition.type != TFilteritem::SingleValue)
            ini.WriteInteger(detail, key + QStringLiteral(".Type"), int(condition.type));
        if (condition.type == TFilteritem::ValueList) {
            // Extra values are numbered from 2 because the first one is in the main section. Count
            // includes the first value: three values write .2, .3 and Count 3.
            for (int k = 1; k < values.size(); ++k)
                ini.WriteString(detail, key + u'.' + QString::number(k + 1), values.at(k));
            ini.WriteInteger(detail, key + QStringLiteral(".Count"), int(values.size()));
        }
        if (condition.type == TFilteritem::Range) {
            if (condition.excludeStart)
                ini.WriteBool(detail, key + QStringLiteral(".ExcludeStart"), true);
            // The range end is the second value, or empty when the condition has only one.
            ini.WriteString(detail, key + QStringLiteral(".RangeEnd"), values.value(1));
            if (condition.excludeEnd)
                ini.WriteBool(detail, key + QStringLiteral(".ExcludeEnd"), true);
        }
        if (condition.matchCase)
            ini.WriteBool(detail, key + QStringLiteral(".MatchCase"), true);
        if (condition.matchWhole)
            ini.WriteBool(detail, key + QStringLiteral(".MatchWhole"), true);
        if (condition.matchNot)
            ini.WriteBool(detail, key + QStringLiteral(".MatchNot"), true);
        if (condition.changed != TFilteritem::MatchCondition)
            ini.WriteInteger(detail, key + QStringLiteral(".Changed"), int(condition.changed));
        // Level is written only when it differs from the key's position, because load uses that
        // position as the default.
        if (condition.level != position)
            ini.WriteInteger(detail, key + QStringLiteral(".Level"), condition.level);
    }
}

std::vector<TFilteritem> load(TIniMemo &ini, const QString &prefix, const Engine::Dataset *dataset,
                              const QString &tableName, const std::function<bool(const QString &)> &isField)
{
    // A caller's isField takes precedence over the dataset and the resolver.
    const auto known = [&](const QString &name) {
        return isField ? isField(name) : isKnownField(name, dataset, tableName);
    };
    const QString main = mainSection(prefix);
    const QString detail = detailSection(prefix);
    QStringList keys;
    ini.ReadSectionKeys(main, keys);
    QStringList detailKeys;
    ini.ReadSectionKeys(detail, detailKeys);

    std::vector<TFilteritem> conditions;
    int ordinal = 0;
    for (const QString &key : keys) {
        // Empty keys are counted too, so the fallback position of a key without a dot stays its
        // place in key order.
        ++ordinal;
        if (key.isEmpty())
            continue;
        const qsizetype dot = key.indexOf(u'.');
        // The number in the key is the position the condition was saved at.
        const int position = dot < 0 ? ordinal : std::max(1, key.mid(dot + 1).toInt());

        TFilteritem condition;
        const QString stored = dot < 0 ? key : key.left(dot);
        condition.fieldName = FilterHooks::mapFieldName(stored);
        if (condition.fieldName != stored && !known(condition.fieldName) && known(stored))
            condition.fieldName = stored;
        condition.dataType = typeOf(condition.fieldName, dataset, tableName);
        condition.values = QStringList{ini.ReadString(main, key, QString())};
        condition.type = TFilteritem::valueTypeFromInt(ini.ReadInteger(detail, key + QStringLiteral(".Type"), 0));
        // A count beyond the detail keys there are would only add empty values.
        const int count = std::min(ini.ReadInteger(detail, key + QStringLiteral(".Count"), 0), int(detailKeys.size()) + 1);
        for (int k = 2; k <= count; ++k)
            condition.values << ini.ReadString(detail, key + u'.' + QString::number(k), QString());
        // A range always ends up with exactly two values, the first value and RangeEnd, and any
        // numbered extras are dropped.
        if (condition.type == TFilteritem::Range)
            condition.values = QStringList{condition.values.value(0),
                                           ini.ReadString(detail, key + QStringLiteral(".RangeEnd"), QString())};
        condition.excludeStart = ini.ReadBool(detail, key + QStringLiteral(".ExcludeStart"), false);
        condition.excludeEnd = ini.ReadBool(detail, key + QStringLiteral(".ExcludeEnd"), false);
        condition.matchCase = ini.ReadBool(detail, key + QStringLiteral(".MatchCase"), false);
        condition.matchWhole = ini.ReadBool(detail, key + QStringLiteral(".MatchWhole"), false);
        condition.matchNot = ini.ReadBool(detail, key + QStringLiteral(".MatchNot"), false);
        condition.changed = TFilteritem::changeMatchFromInt(ini.ReadInteger(detail, key + QStringLiteral(".Changed"), 0));
        // The level defaults to the key's position and is never below 1.
        condition.level = std::max(1, ini.ReadInteger(detail, key + QStringLiteral(".Level"), position));
        // This runs after every value, RangeEnd included, has been read, so both ends of a date
        // range are converted.
        if (isDateCondition(condition)) {
            for (QString &value : condition.values)
                value = FilterValues::loadedDateValue(value);
        }
        conditions.push_back(std::move(condition));
    }
    return conditions;
}

void erase(TIniMemo &ini, const QString &prefix)
{
    ini.EraseSection(mainSection(prefix));
    ini.EraseSection(detailSection(prefix));
}

} // namespace FilterStorage
