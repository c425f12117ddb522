#include "mainview/lookup_value_writes.h"

#include "access/permission.h"
#include "access/user_profile.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_datasets.h"
#include "database/oracle_key_padding.h"
#include "database/sql_transactions.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/table.h"

#include <functional>
#include <memory>

namespace LookupValueWrites {

namespace {

namespace ErrorCode = Engine::ErrorCode;

bool isPeople(const TQuilTableCache &cache)
{
    const TCatalog &catalog = cache.owner().catalog();
    return cache.PhysicalTable().compare(catalog.tableName(CatalogTable::People), Qt::CaseInsensitive) == 0;
}

// A person added or made active by a value check gets no password, so the
// login refuses that person until an administrator sets one; a new one is a
// guest with the default profile.
void applyPersonDefaults(Engine::Table &table, const TFieldNames &f, bool newRow)
{
    if (Engine::Field *password = table.findField(f.password))
        password->clear();
    if (Engine::Field *profileType = table.findField(f.profileType)) {
        if (profileType->isNull() || profileType->asInteger() == 0)
            profileType->setValue(int(ProfileDefault));
    }
    if (newRow) {
        if (Engine::Field *perm = table.findField(f.perm))
            perm->setValue(TQuilPermission::Guest);
    }
}

// Key strings left empty are written as "", which a key column can hold
// (Oracle, which cannot, gets a blank).
void fillKeyStrings(Engine::Table &table, bool oracle)
{
    if (const Engine::IndexDef *primary = table.tableDef().primaryIndex()) {
        for (const QString &name : primary->fields) {
            Engine::Field *field = table.findField(name);
            if (field && field->dataType() == Engine::FieldType::String && field->isNull())
                field->setValue(QString());
        }
    }
    if (oracle)
        OracleKeyPadding::padCurrentRecord(table);
}

// A table on the lookup's rows of that value only.
std::unique_ptr<Engine::Table> openOnValue(TQuilTableCache &cache, const QString &value)
{
    TQuilLookupCache &owner = cache.owner();
    auto table = std::make_unique<Engine::Table>(owner.database(), cache.PhysicalTable());
    if (owner.prepareTable)
        owner.prepareTable(*table);
    // Only a row or two is ever wanted: opening reads no more than that.
    table->setPageSize(2);
    table->open();
    const QVariantList key = cache.IsShared() ? QVariantList{cache.SharedKey(), value} : QVariantList{value};
    table->setRange(key, key);
    return table;
}

// Runs the edit of the current record and the revision bump as one transaction.
void postWithBump(TQuilTableCache &cache, Engine::Table &table, const std::function<void()> &edit)
{
    cache.owner().database()->runWrite([&] {
        try {
            edit();
            table.post();
        } catch (...) {
            if (table.isEditing())
                table.cancel();
            throw;
        }
        cache.Touch();
    });
}

QString messageOf(const std::exception &error)
{
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return kest->message();
    return QString::fromLocal8Bit(error.what());
}

// Reads the table again when its revision moved (or at once with `reload`)
// and says what it holds of the value now.
TResult stateNow(TQuilTableCache &cache, const QString &value, bool reload = false)
{
    if (reload) {
        cache.Reload();
    } else {
        cache.CheckSoon();
        cache.EnsureCurrent();
    }
    const TQuilTableCache::TValueState state = cache.ValueState(value);
    if (!state.found())
        return {Outcome::Gone, QString(), QString()};
    return {state.inactive ? Outcome::ExistsInactive : Outcome::ExistsActive, state.text, QString()};
}

bool isRaceCode(int code)
{
    return code == ErrorCode::KeyViolation || code == ErrorCode::RecordChanged || code == ErrorCode::RecordDeleted
        || code == ErrorCode::RecordNotFound || code == ErrorCode::KeyDeleted || code == ErrorCode::LockedRecordDeleted;
}

} // namespace

TResult quickAdd(TQuilTableCache &cache, const QString &value)
{
    TResult now = stateNow(cache, value);
    if (now.outcome != Outcome::Gone)
        return now;

    TQuilLookupCache &owner = cache.owner();
    const TCatalog &catalog = owner.catalog();
    const TFieldNames &f = catalog.fields();
    try {
        std::unique_ptr<Engine::Table> table = openOnValue(cache, value);
        const QString valueField = cache.ValueField();
        postWithBump(cache, *table, [&] {
            table->insert();
            if (cache.IsShared())
                table->fieldByName(f.lookupTable)->setValue(cache.SharedKey());
            table->fieldByName(valueField)->setValue(value);
            if (Engine::Field *inactive = table->findField(f.inactive))
                inactive->setValue(0);
            if (isPeople(cache))
                applyPersonDefaults(*table, f, true);
            CatalogDatasets::zeroFields(catalog, *table, cache.PhysicalTable());
            fillKeyStrings(*table, catalog.isOracle());
        });
    } catch (const Engine::EngineError &error) {
        // The key is taken: another user added the value a moment ago.
        if (error.code() == ErrorCode::KeyViolation) {
            now = stateNow(cache, value, true);
            if (now.outcome != Outcome::Gone)
                return now;
        }
        return {Outcome::Failed, QString(), error.message()};
    } catch (const std::exception &error) {
        return {Outcome::Failed, QString(), messageOf(error)};
    }
    // The writer's own cache reads the table again at once.
    now = stateNow(cache, value);
    return {Outcome::Written, now.storedText.isEmpty() ? value : now.storedText, QString()};
}

TResult makeActive(TQuilTableCache &cache, const QString &value)
{
    TResult now = stateNow(cache, value);
    if (now.outcome != Outcome::ExistsInactive)
        return now;

    TQuilLookupCache &owner = cache.owner();
    const TFieldNames &f = owner.catalog().fields();
    const QString stored = now.storedText;
    try {
        std::unique_ptr<Engine::Table> table = openOnValue(cache, stored);
        const QString valueField = cache.ValueField();
        // The inactive row of that spelling; another user may have made it
        // active or deleted it since the table was read.
        if (!table->locate({valueField, f.inactive}, {stored, 1}))
            return stateNow(cache, value, true);
        postWithBump(cache, *table, [&] {
            table->edit();
            table->fieldByName(f.inactive)->setValue(0);
            if (isPeople(cache))
                applyPersonDefaults(*table, f, false);
        });
    } catch (const Engine::EngineError &error) {
        if (isRaceCode(error.code())) {
            now = stateNow(cache, value, true);
            if (now.outcome != Outcome::ExistsInactive)
                return now;
        }
        return {Outcome::Failed, QString(), error.message()};
    } catch (const std::exception &error) {
        return {Outcome::Failed, QString(), messageOf(error)};
    }
    now = stateNow(cache, value);
    return {Outcome::Written, now.storedText.isEmpty() ? stored : now.storedText, QString()};
}

void bumpRevisionWithEveryWrite(Engine::Table &table, TQuilTableCache &cache)
{
    if (!table.writeTransaction.begin)
        SqlTransactions::install(table, *cache.owner().database());
    TQuilTableCache *bumped = &cache;
    for (Engine::Dataset::Event *event : {&table.afterPost, &table.afterDelete}) {
        Engine::Dataset::Event previous = std::move(*event);
        *event = [previous, bumped](Engine::Dataset &dataset) {
            if (previous)
                previous(dataset);
            bumped->Touch();
        };
    }
}

} // namespace LookupValueWrites
