#pragma once

#include <QString>

#include <map>
#include <memory>

class TRules;
namespace Engine {
class Database;
class Dataset;
}

// The one keeper of field rules in a program: a TRules per table name,
// created on first request (names compared without regard to case), read
// from the Rules table of the program's database.
class TRuleControl
{
public:
    static TRuleControl &instance();

    TRuleControl();
    ~TRuleControl();
    TRuleControl(const TRuleControl &) = delete;
    TRuleControl &operator=(const TRuleControl &) = delete;

    // Set at start-up, before any use; the rules already kept are dropped.
    void setDatabase(Engine::Database *database);
    Engine::Database *database() const { return m_database; }

    // The rules of a table, created on first request.
    TRules *RulesFor(const QString &tableName);
    // The rules of a dataset's table (a lookup table's rules are kept under
    // its table name, as the dataset names it).
    TRules *RulesFor(const Engine::Dataset *dataset);
    // The rules of the dataset's table applied to its fields only.
    void ApplyToDataset(Engine::Dataset *dataset);

    // A rule of the table was saved or deleted in this program: the table's
    // rules are reloaded at their next apply, and other running clients see
    // a moved revision stamp and reload too.
    void RulesChanged(const QString &tableName);

private:
    Engine::Database *m_database = nullptr;
    std::map<QString, std::unique_ptr<TRules>> m_rules; // by upper-cased table name
};
