/*
 * Turns one lookup table's cache into the value source a combo lists from, and gives the combo a
 * value check that runs CheckValue. The check writes the stored spelling back into the combo. When
 * the answer is OpenEditor, the check passes the lookup name to the window's callback. bind
 * resolves the lookup name through the cache, and bindPanel does so for each combo of a record
 * panel.
 */
#include "mainview/ui/lookup_combo_binding.h"

#include "controls/combo_value_source.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/table_detail.h"
#include "mainview/check_value.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

namespace LookupComboBinding {

namespace {

class TableCacheValues : public ComboValueSource
{
public:
    explicit TableCacheValues(TQuilTableCache &table) : m_table(table) {}

    QStringList values() override
    {
        // The cache is brought current before every read, so each drop-down lists the values as
        // they are now.
        m_table.EnsureCurrent();
        return m_table.Values(TQuilTableCache::ActiveValues);
    }
    // A non-negative index from the cache means the text is a known value.
    bool findValue(const QString &text) override { return m_table.findValue(text) >= 0; }

private:
    TQuilTableCache &m_table;
};

// The check shows the stored spelling in the combo itself.
class ComboSpelling : public TLookupValueControl
{
public:
    explicit ComboSpelling(TKestDBComboEdit &combo) : m_combo(combo) {}
    void showStoredSpelling(const QString &storedText) override
    {
        // The combo's text is changed only when its spelling differs from the stored one.
        if (m_combo.currentText() != storedText)
            m_combo.enterText(storedText);
    }

private:
    TKestDBComboEdit &m_combo;
};

} // namespace

std::shared_ptr<ComboValueSource> valuesOf(TQuilTableCache &table)
{
    return std::make_shared<TableCacheValues>(table);
}

bool bind(TKestDBComboEdit &combo, TQuilLookupCache &cache, const QString &lookupName, OpenEditor openEditor)
{
    TQuilTableCache *table = cache.CacheFor(lookupName);
    // An unknown name returns before the combo is touched.
    if (!table)
        return false;
    combo.setTableCache(valuesOf(*table));
    const QString name = table->Name();
    // The check holds the cache by reference, so the cache must outlive the combo; the table name
    // is copied.
    combo.setCheckValue([&cache, name, openEditor](TKestDBComboEdit &box, const QString &value) {
        ComboSpelling spelling(box);
        const int code = CheckValue(cache, name, box.field(), &spelling, value);
        // The code is returned unchanged whether or not an editor callback exists.
        if (code == LookupValueCheck::OpenEditor && openEditor)
            openEditor(name);
        return code;
    });
    return true;
}

int bindPanel(TTableDetail &panel, TQuilLookupCache &cache, const QString &tableName, OpenEditor openEditor)
{
    int bound = 0;
    for (int i = 0; i < panel.ItemCount(); ++i) {
        auto *combo = qobject_cast<TKestDBComboEdit *>(panel.Item(i));
        // Items that are not combos, and combos with no data field, are skipped.
        if (!combo || combo->DataField().isEmpty())
            continue;
        const QString lookup = cache.LookupNameFor(tableName, combo->DataField());
        // Only binds that succeed are counted.
        if (!lookup.isEmpty() && bind(*combo, cache, lookup, openEditor))
            ++bound;
    }
    return bound;
}

} // namespace LookupComboBinding
