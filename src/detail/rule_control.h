#pragma once

#include "mainview/quil_revisions.h"

#include <QString>

#include <map>
#include <memory>

class TCatalog;
class TRules;
namespace Engine {
class Database;
class Dataset;
}

// The one keeper of field rules in a program: a TRules per table name,
// created on first request (names compared without regard to case), read
// from the Rules table of the program's database.
//
// A saved or deleted rule bumps the table's revision stamp in RevTable
// ("$Rules." + the upper-cased table name), so every running client reads
// the table's rules again at its next apply after the stamp moved (looked at
// at most once a minute).
class TRuleControl
{
public:
    using Clock = TQuilRevisions::Clock;

    static TRuleControl &instance();

    TRuleControl();
    ~TRuleControl();
    TRuleControl(const TRuleControl &) = delete;
    TRuleControl &operator=(const TRuleControl &) = delete;

    // Set at start-up, before any use; the rules already kept are dropped.
    // The catalog names the tables and fields (default: the program's); the
    // clock tells the revision checks the time (tests move it on).
    void setDatabase(Engine::Database *database);
    void setDatabase(Engine::Database *database, TCatalog *catalog, Clock clock = {});
    Engine::Database *database() const { return m_database; }
    TCatalog &catalog() const;
    // Null without a database.
    TQuilRevisions *revisions() const { return m_revisions.get(); }

    // The rules of a table, created on first request; null for an empty name.
    TRules *RulesFor(const QString &tableName);
    // The rules of a dataset's table (a table's or filtered table's name; a
    // lookup kept in the shared Lookups table asks by its lookup name
    // instead); null for a dataset without a table name.
    TRules *RulesFor(const Engine::Dataset *dataset);
    // The rules of the dataset's table applied to its fields only.
    void ApplyToDataset(Engine::Dataset *dataset);

    // A rule of the table was saved or deleted in this program: the table's
    // rules are reloaded at their next apply, and other running clients see
    // a moved revision stamp and reload too. Runs inside the caller's open
    // transaction when there is one, so the stamp commits with the rule.
    void RulesChanged(const QString &tableName);

    // The revision name of a table's rules.
    static QString revisionName(const QString &tableName);

private:
    Engine::Database *m_database = nullptr;
    TCatalog *m_catalog = nullptr;
    std::unique_ptr<TQuilRevisions> m_revisions;
    std::map<QString, std::unique_ptr<TRules>> m_rules; // by upper-cased table name
};
