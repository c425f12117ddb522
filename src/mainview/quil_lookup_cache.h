#pragma once

#include "mainview/folded_key.h"
#include "mainview/quil_revisions.h"

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCatalog;
class TIniMemo;
class TQuilTableCache;
namespace Engine {
class Database;
class Dataset;
class Table;
} // namespace Engine

// The program's lookup cache: one TQuilTableCache per lookup name, made on
// first use and kept until exit, the revisions they are checked against, the
// table properties kept in the system settings ("TableInfo"), and two maps:
//   TableMap   "name=table": the physical table of a name ("notes=logcmt")
//   LookupMap  "table.field=lookup": the lookup a field takes its values from
//              ("log.owner_=people"), field names in their physical form
// both stored lower-cased.
//
// Only lookup tables are cached: the catalog's lookup tables (People among
// them) and the custom lookups Table1..Table20, whose rows live in the shared
// Lookups table under Table_ = the lower-case name. Any other name (a rule's
// LookupTab, a "TableInfo" key, a LookupMap line naming something else) is
// ignored and traced, so only catalog table names ever reach SQL text; values
// and lookup names are bound.
//
// The cache list and the maps are guarded by a multi-reader/single-writer
// lock. Start-up makes the one cache of the program (setInstance) and hands it
// to the windows; start-up also makes it the Filter dialog's value source.
class TQuilLookupCache
{
public:
    using Clock = TQuilRevisions::Clock;

    // `settings` holds "TableInfo" (none: default properties, nothing stored);
    // `clock` the current date-time (tests move it on).
    TQuilLookupCache(Engine::Database *database, const TCatalog &catalog, TIniMemo *settings = nullptr, Clock clock = {});
    ~TQuilLookupCache();

    TQuilLookupCache(const TQuilLookupCache &) = delete;
    TQuilLookupCache &operator=(const TQuilLookupCache &) = delete;

    // The program's cache; null before start-up made it and after it ended.
    static TQuilLookupCache *instance();
    static void setInstance(TQuilLookupCache *cache);

    Engine::Database *database() const { return m_database; }
    const TCatalog &catalog() const { return m_catalog; }
    TIniMemo *settings() const { return m_settings; }
    TQuilRevisions &revisions() { return *m_revisions; }
    QDateTime now() const { return m_revisions->now(); }

    // Whether the name is a lookup the cache serves (ignoring case).
    bool isLookupName(const QString &name) const;

    // The table cache of a lookup, made on first use (properties read from
    // "TableInfo"); null, traced under "Lookup Cache", for a name that is no lookup.
    TQuilTableCache *CacheFor(const QString &name);
    TQuilTableCache *FindCache(const QString &name) const;
    bool HasCache(const QString &name) const;
    // Sets a lookup's labels and the field it serves (People: "User ID", no
    // field); null for a name that is no lookup.
    TQuilTableCache *Register(const QString &name, const QString &fieldLabel, const QString &fieldName,
                              const Engine::Dataset *dataset, int displayType);
    // Every cache made so far, in the order made.
    QList<TQuilTableCache *> caches() const;

    // The TableMap value for the name, else the name itself (lower case).
    QString PhysicalTable(const QString &name) const;

    struct TLookupLabel
    {
        QString label;
        TQuilTableCache *cache = nullptr;
    };
    // The display labels and caches of the given lookup names (names that
    // are no lookup are left out).
    QList<TLookupLabel> LabelsFor(const QStringList &names);

    // Re-reads "TableInfo" for every cache; keys naming no lookup are traced.
    void ReloadProperties();

    QStringList TableMap() const;
    void setTableMap(const QStringList &lines);
    QStringList LookupMap() const;
    // Lines naming no lookup are ignored and traced.
    void setLookupMap(const QStringList &lines);
    // Adds (or replaces) "table.field=lookup" (a field rule's LookupTab); false,
    // traced, when the lookup is none the cache serves.
    bool MapField(const QString &table, const QString &field, const QString &lookupName);
    // The lookup whose values a field takes: the LookupMap line for
    // table.field, else the lookup registered for that field of the
    // registered dataset's table; empty when none.
    QString LookupNameFor(const QString &table, const QString &field) const;

    // The values the Filter dialog offers for a field of a dataset: the
    // field's lookup values, inactive ones included (a filter looks at old
    // records too), People's led by "[$Current User]"; nothing when the field
    // has no lookup or its values cannot be read (the caller then offers the
    // field's own values).
    std::optional<QStringList> filterValues(const Engine::Dataset *dataset, const QString &fieldName);

    // Attached to every table the cache writes lookup rows through (quick add,
    // make active): start-up gives the handlers it gives the user table.
    std::function<void(Engine::Table &)> prepareTable;

private:
    struct TRegistration
    {
        QString table; // lower case, of the registered dataset
        QString field; // lower case
        QString lookup;
    };

    TQuilTableCache *findLocked(QStringView name) const;
    QString catalogSpelling(const QString &name) const;

    Engine::Database *m_database;
    const TCatalog &m_catalog;
    TIniMemo *m_settings;
    std::unique_ptr<TQuilRevisions> m_revisions;

    mutable QReadWriteLock m_lock;
    // The cache last found by name: checks ask for the same lookup again and
    // again, and caches live as long as this object.
    mutable std::atomic<TQuilTableCache *> m_lastFound{nullptr};
    TFoldedMap<TQuilTableCache *> m_byName;
    std::vector<std::unique_ptr<TQuilTableCache>> m_caches;
    QStringList m_tableMap;
    QStringList m_lookupMap;
    QList<TRegistration> m_registrations;
};
