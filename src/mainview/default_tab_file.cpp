#include "mainview/default_tab_file.h"

#include "access/user_variable.h"
#include "core/ini_memo.h"
#include "core/settings_file.h"
#include "database/catalog.h"
#include "mainview/quil_tab_list.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"

namespace DefaultTabFile {

void write(const QString &path, const TCatalog &catalog)
{
    const TFieldNames &f = catalog.fields();
    TQuilTabList tabs;
    tabs.setTableName(catalog.tableName(CatalogTable::Log));
    struct DefaultTab
    {
        QString label;
        QString title;
        int baseSet;
        bool ownerColumn;
    };
    // The base sets' orders put open requests first, by priority; "All
    // Records" keeps the number order, so opening it needs no sorting scan.
    const DefaultTab defaults[] = {
        {QStringLiteral("My Records"), QStringLiteral("My open work requests"), BaseSets::OwnerRecords, false},
        {QStringLiteral("All Open Records"), QStringLiteral("All open work requests"), BaseSets::OpenRecords, true},
        {QStringLiteral("All Records"), QStringLiteral("All work requests"), BaseSets::AllRecords, true},
    };
    for (const DefaultTab &tab : defaults) {
        TFilterTable &table = tabs.AddTab(tab.label, tabs.Count());
        // Every user's own records: the range follows whoever is logged in.
        SelectBaseSet(table, tab.baseSet, UserVariable::CurrentUser);
        table.SetTitle(tab.title);
        table.Columns = {f.id, f.title, f.priority, f.status};
        if (tab.ownerColumn)
            table.Columns << f.owner;
        table.Columns << f.project << f.reqType << f.openDate << f.targetDate;
    }
    TSettingsFile(path).edit([&tabs](QStringList &lines) {
        TIniMemo ini;
        tabs.SaveTabs(ini);
        lines = ini.Lines();
        return true;
    });
}

} // namespace DefaultTabFile
