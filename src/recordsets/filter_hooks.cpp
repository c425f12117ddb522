/*
 * Keeps one process-wide set of hooks and applies each hook with a fallback when it is not
 * installed. install moves the old set out before moving the new one in, which lets Scope put the
 * old set back when it is destroyed.
 */
#include "recordsets/filter_hooks.h"

#include "core/startup_state.h"
#include "database/sql_dialect.h"

namespace FilterHooks {

namespace {

Hooks &current()
{
    // The static is created on its first use, so hooks can be installed or read from any other
    // file's start-up code.
    static Hooks hooks;
    return hooks;
}

} // namespace

const Hooks &hooks()
{
    return current();
}

Hooks install(Hooks hooks)
{
    Hooks previous = std::move(current());
    current() = std::move(hooks);
    return previous;
}

QString mapFieldName(const QString &fieldName)
{
    return current().fieldNameMapper ? current().fieldNameMapper(fieldName) : fieldName;
}

Engine::FieldType resolveFieldType(const QString &tableName, const QString &fieldName)
{
    return current().fieldTypeResolver ? current().fieldTypeResolver(tableName, fieldName) : Engine::FieldType::Unknown;
}

bool isVariable(const QString &value, QString *name)
{
    // The value needs at least "[$" and "]": "[$User]" gives the name "User", and "[$]" passes
    // with an empty name.
    if (value.size() < 3 || !value.startsWith(QLatin1String("[$")) || !value.endsWith(u']'))
        return false;
    if (name)
        *name = value.mid(2, value.size() - 3);
    return true;
}

QString resolveVariables(const QString &value, const Engine::Dataset *dataset)
{
    QString name;
    if (!current().variableResolver || !isVariable(value, &name))
        return value;
    // If the resolver returns nothing, the original text, brackets included, is kept.
    return current().variableResolver(name, dataset).value_or(value);
}

const TFilterList *restrictionFor(const Engine::Dataset *dataset, const QString &tableName)
{
    return current().restrictionProvider ? current().restrictionProvider(dataset, tableName) : nullptr;
}

const SqlDialect &dialect()
{
    if (current().dialectProvider)
        return current().dialectProvider();
    // Unknown driver numbers fall back to the first server kind rather than failing a filter.
    const int driver = startupState().driverType;
    // Driver numbers 0 to 2 are cast straight to DriverType.
    return SqlDialect::forDriver(driver >= 0 && driver <= 2 ? DriverType(driver) : DriverType::MsSql);
}

} // namespace FilterHooks
