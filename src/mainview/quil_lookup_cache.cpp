/*
 * Keeps one TQuilTableCache per lookup name, found by a case-folded key and made on first request,
 * plus the TableMap, LookupMap and field registrations that lead from a table's field to its
 * lookup. The cache list and maps share one read-write lock, and a lock-free pointer to the last
 * cache found lets repeated finds skip it. The program-wide instance sits in an atomic pointer.
 * filterValues chains these steps: field to lookup name, name to cache, cache brought current,
 * then its values.
 */
#include "mainview/quil_lookup_cache.h"

#include "access/user_variable.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "mainview/lookup_table_info.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/dataset.h"
#include "platform/engine/table.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <atomic>

namespace {

const QString TraceCaption = QStringLiteral("Lookup Cache");

std::atomic<TQuilLookupCache *> &programCache()
{
    static std::atomic<TQuilLookupCache *> cache{nullptr};
    return cache;
}

// "key=value" with both sides lower-cased and trimmed; empty for a line without both.
bool splitLine(const QString &line, QString &key, QString &value)
{
    const qsizetype equals = line.indexOf(u'=');
    // An equals sign at position 0 leaves no key, so "=people" is refused along with a line that
    // has no "=" at all.
    if (equals <= 0)
        return false;
    key = line.left(equals).trimmed().toLower();
    value = line.mid(equals + 1).trimmed().toLower();
    // Only the first "=" splits, so the value keeps any later ones; a side left blank after
    // trimming refuses the line.
    return !key.isEmpty() && !value.isEmpty();
}

} // namespace

TQuilLookupCache::TQuilLookupCache(Engine::Database *database, const TCatalog &catalog, TIniMemo *settings, Clock clock)
    : m_database(database),
      m_catalog(catalog),
      m_settings(settings),
      m_revisions(std::make_unique<TQuilRevisions>(database, catalog, std::move(clock)))
{
}

TQuilLookupCache::~TQuilLookupCache()
{
    // The instance is cleared only if it still points to this object, so destroying a cache that
    // was never set, or was replaced, leaves the program's cache in place.
    TQuilLookupCache *self = this;
    programCache().compare_exchange_strong(self, nullptr);
}

TQuilLookupCache *TQuilLookupCache::instance()
{
    return programCache().load();
}

void TQuilLookupCache::setInstance(TQuilLookupCache *cache)
{
    programCache().store(cache);
}

bool TQuilLookupCache::isLookupName(const QString &name) const
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && (m_catalog.isLookupTable(trimmed) || m_catalog.isCustomLookupTable(trimmed));
}

QString TQuilLookupCache::catalogSpelling(const QString &name) const
{
    const QString trimmed = name.trimmed();
    // Catalog lookups are searched before custom lookups; the first case-insensitive match returns
    // the catalog's own spelling, and no match returns an empty string.
    for (const QStringList &list : {m_catalog.lookupTables(), m_catalog.customLookupTables()}) {
        for (const QString &known : list) {
            if (known.compare(trimmed, Qt::CaseInsensitive) == 0)
                return known;
        }
    }
    return QString();
}

TQuilTableCache *TQuilLookupCache::findLocked(QStringView name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

TQuilTableCache *TQuilLookupCache::FindCache(const QString &name) const
{
    const QStringView key = QStringView(name).trimmed();
    // The last hit is compared by folded text without the lock; only a miss takes the read lock,
    // and only a hit replaces the remembered cache.
    TQuilTableCache *last = m_lastFound.load(std::memory_order_acquire);
    if (last && FoldedText::equal(last->Name(), key))
        return last;
    QReadLocker lock(&m_lock);
    TQuilTableCache *found = findLocked(key);
    if (found)
        m_lastFound.store(found, std::memory_order_release);
    return found;
}

bool TQuilLookupCache::HasCache(const QString &name) const
{
    return FindCache(name) != nullptr;
}

TQuilTableCache *TQuilLookupCache::CacheFor(const QString &name)
{
    if (TQuilTableCache *cache = FindCache(name))
        return cache;
    const QString key = name.trimmed().toLower();
    const QString spelling = catalogSpelling(name);
    if (spelling.isEmpty()) {
        trace(TraceCaption, QStringLiteral("Ignored: \"%1\" is not a lookup table").arg(name));
        return nullptr;
    }
    // A custom lookup keeps its rows in Lookups; the others are tables of their own.
    const bool shared = m_catalog.isCustomLookupTable(spelling);
    // Custom lookups all read from the catalog's Lookups table and are marked shared; any other
    // lookup's physical table is its catalog spelling.
    const QString physical = shared ? m_catalog.tableName(CatalogTable::Lookups) : spelling;
    TQuilTableCache *made = nullptr;
    {
        QWriteLocker lock(&m_lock);
        // Checked again under the write lock because FindCache held only a read lock; two threads
        // that both missed would otherwise each make a cache for one name.
        if (TQuilTableCache *cache = findLocked(key))
            return cache; // made by another thread meanwhile
        m_caches.push_back(std::make_unique<TQuilTableCache>(*this, spelling, physical, shared));
        made = m_caches.back().get();
        m_byName.emplace(key, made);
    }
    // Properties are read after the write lock is released.
    made->ReadProperties();
    return made;
}

TQuilTableCache *TQuilLookupCache::Register(const QString &name, const QString &fieldLabel, const QString &fieldName,
                                            const Engine::Dataset *dataset, int displayType)
{
    TQuilTableCache *cache = CacheFor(name);
    if (!cache)
        return nullptr;
    cache->setSource(fieldLabel, fieldName, dataset, displayType);
    cache->ReadProperties();
    // Only a registration with a field name is recorded, so People with no field gets labels but
    // no entry. A dataset that is not an Engine::Table records an empty table, which LookupNameFor
    // matches on any table. Registering a field again appends, and the first match wins.
    if (!fieldName.isEmpty()) {
        const auto *table = dynamic_cast<const Engine::Table *>(dataset);
        QWriteLocker lock(&m_lock);
        m_registrations.append({table ? table->tableName().toLower() : QString(), fieldName.toLower(), cache->Name()});
    }
    return cache;
}

QList<TQuilTableCache *> TQuilLookupCache::caches() const
{
    QReadLocker lock(&m_lock);
    QList<TQuilTableCache *> list;
    for (const auto &cache : m_caches)
        list.append(cache.get());
    return list;
}

QString TQuilLookupCache::PhysicalTable(const QString &name) const
{
    const QString key = name.trimmed().toLower();
    QReadLocker lock(&m_lock);
    // setTableMap stores lower-cased lines, so the lower-cased key compares directly; an unmapped
    // name comes back lower-cased, e.g. "Notes" gives "notes".
    for (const QString &line : m_tableMap) {
        if (line.section(u'=', 0, 0) == key)
            return line.section(u'=', 1);
    }
    return key;
}

QList<TQuilLookupCache::TLookupLabel> TQuilLookupCache::LabelsFor(const QStringList &names)
{
    QList<TLookupLabel> labels;
    for (const QString &name : names) {
        if (TQuilTableCache *cache = CacheFor(name))
            labels.append({cache->DisplayLabel(), cache});
    }
    return labels;
}

void TQuilLookupCache::ReloadProperties()
{
    if (m_settings) {
        // Names in the section are only checked and traced here and make no caches; only caches
        // already made re-read their properties, on a copy of the list taken under the read lock.
        for (const QString &name : LookupTableInfo::namesInSection(*m_settings)) {
            if (!isLookupName(name))
                trace(LookupTableInfo::Section, QStringLiteral("Ignored: \"%1\" is not a lookup table").arg(name));
        }
    }
    for (TQuilTableCache *cache : caches())
        cache->ReadProperties();
}

QStringList TQuilLookupCache::TableMap() const
{
    QReadLocker lock(&m_lock);
    return m_tableMap;
}

void TQuilLookupCache::setTableMap(const QStringList &lines)
{
    QStringList cleaned;
    for (const QString &line : lines) {
        QString key, value;
        // Lines without both a key and a value are dropped without a trace, and the whole map is
        // replaced in one write.
        if (splitLine(line, key, value))
            cleaned << key + u'=' + value;
    }
    QWriteLocker lock(&m_lock);
    m_tableMap = cleaned;
}

QStringList TQuilLookupCache::LookupMap() const
{
    QReadLocker lock(&m_lock);
    return m_lookupMap;
}

void TQuilLookupCache::setLookupMap(const QStringList &lines)
{
    {
        // The old map is cleared in its own lock scope because MapField takes the write lock
        // itself, and a non-recursive QReadWriteLock held across the loop would deadlock.
        QWriteLocker lock(&m_lock);
        m_lookupMap.clear();
    }
    for (const QString &line : lines) {
        QString key, value;
        // section keeps everything after the first dot as the field, so "log.owner_" gives table
        // "log" and field "owner_".
        if (!splitLine(line, key, value) || !key.contains(u'.')) {
            trace(TraceCaption, QStringLiteral("Ignored lookup map line \"%1\"").arg(line));
            continue;
        }
        MapField(key.section(u'.', 0, 0), key.section(u'.', 1), value);
    }
}

bool TQuilLookupCache::MapField(const QString &table, const QString &field, const QString &lookupName)
{
    if (!isLookupName(lookupName)) {
        trace(TraceCaption,
              QStringLiteral("Ignored: %1.%2 names \"%3\", which is not a lookup table").arg(table, field, lookupName));
        return false;
    }
    const QString key = table.trimmed().toLower() + u'.' + field.trimmed().toLower();
    const QString line = key + u'=' + lookupName.trimmed().toLower();
    QWriteLocker lock(&m_lock);
    for (QString &existing : m_lookupMap) {
        if (existing.section(u'=', 0, 0) == key) {
            existing = line;
            return true;
        }
    }
    m_lookupMap.append(line);
    return true;
}

QString TQuilLookupCache::LookupNameFor(const QString &table, const QString &field) const
{
    const QString t = table.trimmed().toLower();
    const QString f = field.trimmed().toLower();
    // The LookupMap is searched before the registrations, so a mapped line wins over a
    // registration for the same field.
    const QString key = t + u'.' + f;
    QReadLocker lock(&m_lock);
    for (const QString &line : m_lookupMap) {
        if (line.section(u'=', 0, 0) == key)
            return line.section(u'=', 1);
    }
    for (const TRegistration &registration : m_registrations) {
        if (registration.field == f && (registration.table.isEmpty() || registration.table == t))
            return registration.lookup;
    }
    return QString();
}

std::optional<QStringList> TQuilLookupCache::filterValues(const Engine::Dataset *dataset, const QString &fieldName)
{
    // A null dataset, or one that is not an Engine::Table, looks up with an empty table name,
    // which matches only a registration made without a table.
    const auto *table = dynamic_cast<const Engine::Table *>(dataset);
    const QString lookup = LookupNameFor(table ? table->tableName() : QString(), fieldName);
    if (lookup.isEmpty())
        return std::nullopt;
    TQuilTableCache *cache = CacheFor(lookup);
    if (!cache)
        return std::nullopt;
    // A failure to bring the cache current is traced and returns no values, so the caller falls
    // back on the field's own values.
    try {
        cache->EnsureCurrent();
    } catch (const KestError &error) {
        trace(TraceCaption, lookup + QStringLiteral(": ") + error.message());
        return std::nullopt;
    }
    QStringList values = cache->Values(TQuilTableCache::AllValues);
    if (lookup.compare(m_catalog.tableName(CatalogTable::People), Qt::CaseInsensitive) == 0)
        values.prepend(UserVariable::CurrentUser);
    return values;
}
