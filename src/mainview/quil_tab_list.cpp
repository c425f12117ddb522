#include "mainview/quil_tab_list.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

namespace {

const QString TabsSection = QStringLiteral("Tabs");

QString tabPrefix(int k)
{
    return QStringLiteral("Tab%1").arg(k);
}

FiltSortIniOptions iniOptionsFor(bool privateColumns)
{
    return privateColumns ? FiltSortIniOptions() : FiltSortIniOptions(FiltSortIniOption::excludeFields);
}

} // namespace

struct TQuilTabList::Tab
{
    QString label;
    std::unique_ptr<TFilterTable> table;
};

TQuilTabList::TQuilTabList(Engine::Database *database)
    : m_database(database)
    , m_tableName(catalog().tableName(CatalogTable::Log))
{
}

TQuilTabList::~TQuilTabList() = default;

void TQuilTabList::Clear()
{
    for (const auto &tab : m_tabs)
        tab->table->close();
    m_tabs.clear();
    m_current = -1;
}

TFilterTable *TQuilTabList::TableAt(int k) const
{
    return k >= 0 && k < Count() ? m_tabs.at(size_t(k))->table.get() : nullptr;
}

QString TQuilTabList::LabelAt(int k) const
{
    return k >= 0 && k < Count() ? m_tabs.at(size_t(k))->label : QString();
}

QStringList TQuilTabList::Labels() const
{
    QStringList labels;
    for (const auto &tab : m_tabs)
        labels << tab->label;
    return labels;
}

int TQuilTabList::IndexOfLabel(const QString &label) const
{
    for (int k = 0; k < Count(); ++k) {
        if (m_tabs.at(size_t(k))->label.compare(label, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

std::unique_ptr<TQuilTabList::Tab> TQuilTabList::makeTab(const QString &label)
{
    auto tab = std::make_unique<Tab>();
    tab->label = label;
    tab->table = std::make_unique<TFilterTable>(m_database, m_tableName);
    if (OnCreateTable)
        OnCreateTable(*tab->table);
    return tab;
}

TFilterTable &TQuilTabList::AddTab(const QString &label, int position)
{
    auto tab = makeTab(label);
    TFilterTable &table = *tab->table;
    if (position < 0 || position >= Count()) {
        m_tabs.push_back(std::move(tab));
    } else {
        m_tabs.insert(m_tabs.begin() + position, std::move(tab));
        if (m_current >= position)
            ++m_current;
    }
    return table;
}

void TQuilTabList::DeleteTab(int k)
{
    if (k < 0 || k >= Count())
        return;
    m_tabs.at(size_t(k))->table->close();
    m_tabs.erase(m_tabs.begin() + k);
    if (m_current > k || m_current >= Count())
        --m_current;
}

void TQuilTabList::requireTabTable(const TFilterTable &table) const
{
    // A shared tab or list file names its table; tabs show work requests only,
    // so a file cannot turn a tab into a view of another table (the users, say).
    if (table.tableName().compare(m_tableName, Qt::CaseInsensitive) != 0)
        throw KestError(QStringLiteral("A tab shows records of %1, not of %2.").arg(m_tableName, table.tableName()));
}

bool TQuilTabList::LoadTabs(TIniMemo &ini)
{
    const int count = ini.ReadInteger(TabsSection, QStringLiteral("Count"), 0);
    // Built aside and swapped in whole, so a definition that cannot be read
    // leaves the tabs as they were.
    std::vector<std::unique_ptr<Tab>> loaded;
    for (int k = 1; k <= count; ++k) {
        const QString key = tabPrefix(k);
        auto tab = makeTab(ini.ReadString(TabsSection, key, key));
        tab->table->IniOptions = iniOptionsFor(m_privateColumns);
        // Mode 2: the column list is read but not applied; nothing is opened.
        tab->table->LoadDefinition(ini, key, nullptr, 2);
        requireTabTable(*tab->table);
        tab->table->clearChanges();
        loaded.push_back(std::move(tab));
    }
    Clear();
    m_tabs = std::move(loaded);
    m_privateColumnsAtLoad = m_privateColumns;
    m_modified = false;
    return Count() > 0;
}

void TQuilTabList::SaveTabs(TIniMemo &ini)
{
    // Written into a copy in one locked write: a definition that cannot be written leaves the
    // text untouched, and another client reading the file meanwhile sees the old tabs or the new.
    ini.writeBatch([&](TIniMemo &scratch) { writeTabs(scratch); });
}

void TQuilTabList::writeTabs(TIniMemo &scratch)
{
    EraseTabs(scratch);
    for (int k = 1; k <= Count(); ++k) {
        const Tab &tab = *m_tabs.at(size_t(k - 1));
        const QString key = tabPrefix(k);
        scratch.WriteString(TabsSection, key, tab.label);
        scratch.WriteInteger(TabsSection, key + QStringLiteral(".Position"), k - 1);
        // Writing a definition clears its change flags; whether the tab
        // settings still count as changed is for the caller to decide.
        const int flags = tab.table->changeFlags();
        tab.table->IniOptions = iniOptionsFor(m_privateColumns);
        tab.table->SaveDefinition(&scratch, key);
        for (int bit = 1; bit <= TFilterTable::TitleChanged; bit <<= 1) {
            if (flags & bit)
                tab.table->raiseChange(TFilterTable::ChangeFlag(bit));
        }
    }
    scratch.WriteInteger(TabsSection, QStringLiteral("Count"), Count());
}

void TQuilTabList::EraseTabs(TIniMemo &ini)
{
    // Each tab takes at least one line, so a count beyond the text's length
    // is not worth walking.
    const int count = std::min<qsizetype>(ini.ReadInteger(TabsSection, QStringLiteral("Count"), 0), ini.Lines().size());
    TFilterTable eraser;
    for (int k = 1; k <= count; ++k)
        eraser.EraseDefinition(ini, tabPrefix(k));
    ini.EraseSection(TabsSection);
}

void TQuilTabList::SetCurrent(int k)
{
    if (k < 0 || k >= Count())
        return;
    m_current = k;
    ApplySharedColumns(*CurrentTable());
    if (OnCurrentChanged)
        OnCurrentChanged(k);
}

void TQuilTabList::ApplySharedColumns(TFilterTable &table) const
{
    if (m_privateColumns)
        return;
    table.Columns.clear();
    for (const TTabColumn &column : m_sharedColumns)
        table.Columns << column.fieldName;
    if (table.fieldCount() == 0)
        return;
    table.ApplyColumns();
    for (const TTabColumn &column : m_sharedColumns) {
        if (Engine::Field *field = table.findField(column.fieldName); field && column.displayWidth > 0)
            field->setDisplayWidth(column.displayWidth);
    }
}

void TQuilTabList::ColumnsChanged(const TFilterTable &table)
{
    if (m_privateColumns)
        return;
    QList<TTabColumn> columns;
    for (const QString &name : table.visibleColumns()) {
        const Engine::Field *field = table.findField(name);
        columns.append({name, field ? field->displayWidth() : 0});
    }
    m_sharedColumns = columns;
}

bool TQuilTabList::Modified() const
{
    if (m_modified || m_privateColumns != m_privateColumnsAtLoad)
        return true;
    int watched = TFilterTable::SortChanged | TFilterTable::FilterChanged | TFilterTable::TitleChanged;
    if (m_privateColumns)
        watched |= TFilterTable::ColumnsChanged;
    for (const auto &tab : m_tabs) {
        if (tab->table->changeFlags() & watched)
            return true;
    }
    return false;
}

void TQuilTabList::ClearModified()
{
    for (const auto &tab : m_tabs)
        tab->table->clearChanges();
    m_modified = false;
    m_privateColumnsAtLoad = m_privateColumns;
}

void TQuilTabList::CloseOthers()
{
    for (int k = 0; k < Count(); ++k) {
        if (k != m_current)
            m_tabs.at(size_t(k))->table->close();
    }
}
