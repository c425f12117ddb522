#pragma once

#include <QString>
#include <QStringList>

class TQuilTabList;
namespace Engine {
class Table;
}

// What the New, Modify and Delete Tab dialog does, without the dialog: the
// choices it offers, when OK may be pressed, the duplicate-label check, and
// building the tab the user described.
class TTabEditor
{
public:
    enum class Kind { New, Modify, Delete };
    // Where the new tab's records come from.
    enum class Source { RecordSet, CurrentTab, ListFile };

    // tabIndex: the tab to modify or delete (ignored for a new tab). The main
    // table is the work-request table of the window: its looks go to list
    // files, and a new tab from a base set starts from it.
    TTabEditor(TQuilTabList &tabs, Kind kind, int tabIndex, const Engine::Table &mainTable, const QString &userName);

    Kind kind() const { return m_kind; }
    QString caption() const;
    QString okText() const;
    // The base sets offered, and the labels a tab may go after.
    QStringList baseSetNames() const { return m_baseSetNames; }
    QStringList positionLabels() const;

    // What the dialog shows and the user changes.
    QString label;
    QString description;
    Source source = Source::RecordSet;
    int baseSet = 0;
    QString listFile;
    int positionAfter = -1; // index into positionLabels()

    // A label, and with a list file, its path.
    bool okEnabled() const;
    // Refuses ("Duplicate Tab Name") a label another tab already has; true when it may be used.
    bool checkLabel() const;
    // Builds the tab, puts it in place (removing the modified one), makes it
    // current and marks the tab settings changed; returns its index. Throws
    // KestError when the definition cannot be read; the tabs are then as before.
    int apply();
    // Asks "Delete this tab?"; true when the tab was removed. The last tab stays.
    bool confirmAndDelete();

private:
    TQuilTabList &m_tabs;
    Kind m_kind;
    int m_tabIndex;
    const Engine::Table &m_mainTable;
    QString m_userName;
    QStringList m_baseSetNames;
};
