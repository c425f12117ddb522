/*
 * Backs the New, Modify and Delete Tab dialog. The constructor fills the fields the dialog edits
 * from the tab list, and okEnabled and checkLabel decide whether OK may go ahead. apply always
 * builds a fresh tab at the chosen place and fills it from the current tab, a list file or a base
 * set; only after that does it remove the modified original, so a failed build leaves the tabs
 * untouched. Both apply and confirmAndDelete mark the tab list modified and make the resulting tab
 * current.
 */
#include "mainview/tab_editor.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "mainview/quil_tab_list.h"
#include "platform/engine/table.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"

#include <QFileInfo>

TTabEditor::TTabEditor(TQuilTabList &tabs, Kind kind, int tabIndex, const Engine::Table &mainTable,
                       const QString &userName)
    : m_tabs(tabs)
    , m_kind(kind)
    , m_tabIndex(kind == Kind::New ? -1 : tabIndex)
    , m_mainTable(mainTable)
    , m_userName(userName)
{
    // A Modify or Delete editor needs an existing tab; the message counts tabs from 1.
    if (m_kind != Kind::New && !tabs.TableAt(m_tabIndex))
        throw KestError(QStringLiteral("There is no tab %1.").arg(tabIndex + 1));
    if (m_kind == Kind::New) {
        const TFilterTable probe(mainTable.database(), mainTable.tableName());
        m_baseSetNames = BaseSetNames(probe);
        // A new tab starts from the open records where the table has them.
        baseSet = m_baseSetNames.size() > BaseSets::OpenRecords ? int(BaseSets::OpenRecords) : 0;
        // The default place is after the last tab, so a new tab goes at the end.
        positionAfter = tabs.Count() - 1;
    } else {
        const TFilterTable &table = *tabs.TableAt(m_tabIndex);
        m_baseSetNames = BaseSetNames(table);
        // A negative result from BaseSetOf is shown as the first base set.
        baseSet = std::max(0, BaseSetOf(table));
        label = tabs.LabelAt(m_tabIndex);
        description = table.Title();
        // After itself: the tab keeps its place unless the user moves it.
        positionAfter = m_tabIndex;
    }
}

QString TTabEditor::caption() const
{
    switch (m_kind) {
    case Kind::New:
        return QStringLiteral("New Tab Properties");
    case Kind::Modify:
        return QStringLiteral("Modify Tab Properties - ") + m_tabs.LabelAt(m_tabIndex);
    case Kind::Delete:
        break;
    }
    return QStringLiteral("Delete Tab");
}

QString TTabEditor::okText() const
{
    return m_kind == Kind::Delete ? QStringLiteral("Delete") : QStringLiteral("OK");
}

QStringList TTabEditor::positionLabels() const
{
    return m_tabs.Labels();
}

bool TTabEditor::okEnabled() const
{
    // Deleting is refused while only one tab remains.
    if (m_kind == Kind::Delete)
        return m_tabs.Count() > 1;
    return !label.trimmed().isEmpty() && (source != Source::ListFile || !listFile.trimmed().isEmpty());
}

bool TTabEditor::checkLabel() const
{
    const QString wanted = label.trimmed();
    for (int k = 0; k < m_tabs.Count(); ++k) {
        // The tab being modified is skipped, so keeping its own label (even in other case) passes;
        // a new tab has index -1 and is compared with every tab.
        if (k != m_tabIndex && m_tabs.LabelAt(k).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            messageBox(QStringLiteral("Duplicate Tab Name"),
                       QStringLiteral("There is already a tab named:  ") + wanted
                           + QStringLiteral(".\r\rPlease choose another tab name."),
                       MsgIconStop);
            return false;
        }
    }
    return true;
}

int TTabEditor::apply()
{
    if (m_kind == Kind::Delete || !okEnabled())
        throw KestError(QStringLiteral("The tab cannot be built from these settings."));
    const QString path = listFile.trimmed();
    if (source == Source::ListFile && !QFileInfo(path).isFile())
        throw KestError(QStringLiteral("File not found: ") + path);
    if (source == Source::CurrentTab && !m_tabs.CurrentTable())
        throw KestError(QStringLiteral("There is no current tab to copy."));

    // A positionAfter of -1 gives place 0, the front; after tab 2 of 4 the new tab takes index 3.
    // The clamp keeps the place within 0..Count.
    int position = std::clamp(positionAfter + 1, 0, m_tabs.Count());
    TFilterTable &table = m_tabs.AddTab(label.trimmed(), position);
    // The modified tab moves up when the new one goes before it.
    const int oldIndex = m_kind == Kind::Modify ? (m_tabIndex >= position ? m_tabIndex + 1 : m_tabIndex) : -1;
    try {
        switch (source) {
        case Source::CurrentTab:
            table.AssignFrom(*m_tabs.CurrentTable());
            break;
        case Source::ListFile: {
            TIniMemo ini(path);
            table.LoadDefinition(ini, QString(), &m_mainTable, 1);
            m_tabs.requireTabTable(table);
            break;
        }
        case Source::RecordSet:
            // Modifying keeps the tab's own filter and sorts before the base set is chosen again;
            // a new tab starts from the main table with its filter and sorts cleared.
            if (oldIndex >= 0) {
                table.AssignFrom(*m_tabs.TableAt(oldIndex));
            } else {
                table.AssignFrom(m_mainTable);
                table.filter().clear();
                table.Sorts.clear();
                table.setSortOrFilter(false);
            }
            SelectBaseSet(table, baseSet, m_userName);
            break;
        }
        table.SetTitle(description);
    } catch (...) {
        // Removes the half-built tab so the list is as before, then passes the error on.
        m_tabs.DeleteTab(position);
        throw;
    }
    if (oldIndex >= 0) {
        m_tabs.DeleteTab(oldIndex);
        // The new tab's index drops by one when the removed original sat before it.
        if (oldIndex < position)
            --position;
    }
    m_tabs.SetModified();
    m_tabs.SetCurrent(position);
    return position;
}

bool TTabEditor::confirmAndDelete()
{
    if (m_kind != Kind::Delete || m_tabs.Count() <= 1)
        return false;
    if (messageBox(QStringLiteral("Confirm Delete Tab"), QStringLiteral("Delete this tab?"), MsgIconQuestion,
                   MsgButtons::YesNo)
        != IdYes)
        return false;
    m_tabs.DeleteTab(m_tabIndex);
    m_tabs.SetModified();
    // The tab now at the removed place becomes current, or the last tab when the removed one was
    // last.
    m_tabs.SetCurrent(std::min(m_tabIndex, m_tabs.Count() - 1));
    return true;
}
