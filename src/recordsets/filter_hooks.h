#pragma once

#include "platform/engine/field_type.h"

#include <QString>

#include <functional>
#include <optional>

class SqlDialect;
class TFilterList;
namespace Engine {
class Dataset;
}

// What filter definitions ask of the rest of the program, installed once at
// start-up. Every hook may be missing; the definition code then goes without
// (names unchanged, types unknown, variables unresolved, no restriction).
namespace FilterHooks {

// Applied to every field name read from stored text (on SQL databases: the
// catalog's name mapping, with "Customer_" read as "Company_").
using FieldNameMapper = std::function<QString(const QString &fieldName)>;
// The type of a field while its dataset is closed.
using FieldTypeResolver = std::function<Engine::FieldType(const QString &tableName, const QString &fieldName)>;
// The value of the variable named in a filter value "[$name]"; nothing keeps
// the value as it is. `dataset` is the bound dataset (may be null), whose
// owner window knows the logged-in user.
using VariableResolver = std::function<std::optional<QString>(const QString &name, const Engine::Dataset *dataset)>;
// The user restriction ANDed into every filter on the dataset's table (the
// owner window's own list, else the global one); null for none.
using RestrictionProvider = std::function<const TFilterList *(const Engine::Dataset *dataset, const QString &tableName)>;
// The configured server kind: what BuildWhere() without a dialect writes for,
// and what code without a database at hand asks (filtered tables ask their
// database's dialect).
using DialectProvider = std::function<const SqlDialect &()>;

struct Hooks
{
    FieldNameMapper fieldNameMapper;
    FieldTypeResolver fieldTypeResolver;
    VariableResolver variableResolver;
    RestrictionProvider restrictionProvider;
    DialectProvider dialectProvider;
};

// The hooks in force; `install` replaces them all and returns the previous set.
const Hooks &hooks();
Hooks install(Hooks hooks);

// Installs hooks for a scope (tests, tools) and puts the previous ones back.
class Scope
{
public:
    explicit Scope(Hooks hooks) : m_previous(install(std::move(hooks))) {}
    ~Scope() { install(std::move(m_previous)); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Hooks m_previous;
};

// The hooks applied, with their defaults.
QString mapFieldName(const QString &fieldName);
Engine::FieldType resolveFieldType(const QString &tableName, const QString &fieldName);
// "[$name]" replaced by the resolver's value; other values unchanged.
QString resolveVariables(const QString &value, const Engine::Dataset *dataset);
const TFilterList *restrictionFor(const Engine::Dataset *dataset, const QString &tableName);
// Without a provider: the dialect of the start-up state's driver type.
const SqlDialect &dialect();

// True for a value written "[$" + name + "]"; `name` receives the name.
bool isVariable(const QString &value, QString *name = nullptr);

} // namespace FilterHooks
