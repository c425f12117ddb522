#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TQuilLookupCache;
class TQuilTableCache;
class TFilterTable;
namespace Engine {
class Table;
class Dataset;
}

// What the lookup editor window decides, without widgets: which lookup it
// edits, which values it lists, and what New, Edit, Save, Cancel and Delete
// do to the lookup's rows, with the editor's messages. Every post and delete
// bumps the lookup's revision in the row's own transaction, so other clients
// see the change at their next revision check; the editor's own cache reloads.
//
// A shared lookup (rows in Lookups) shows and writes only its own rows. In
// People, the ADMIN user cannot be deleted and always keeps system access, and
// an editor edits only people up to the editor's own level and grants at most
// that level.
class TLookupEditor
{
public:
    enum class DeleteOutcome { Deleted, MadeInactive, Kept, Refused };

    // `userLevel`: the level of the user's permission group (-1 .. 2).
    TLookupEditor(TQuilLookupCache &lookups, int userLevel);
    ~TLookupEditor();

    TLookupEditor(const TLookupEditor &) = delete;
    TLookupEditor &operator=(const TLookupEditor &) = delete;

    // Opens the named lookup (a name the lookup cache knows); false when it
    // knows none of that name. Cancels an edit in progress.
    bool open(const QString &lookupName);
    TQuilLookupCache &lookups() const { return m_lookups; }
    bool isOpen() const { return m_cache != nullptr; }
    TQuilTableCache *cache() const { return m_cache; }
    // The lookup's rows, on the current record; null when none is open.
    Engine::Table *table() const { return m_table.get(); }
    bool isPeople() const;

    // The fields the list and the record panel show: the lookup's fields
    // without those the table hides and, in People, without the password,
    // the profile and the settings.
    QStringList shownFields() const;

    // Whether this user may change the lookup's rows.
    bool mayEdit() const;
    // Whether this user may change the current row (in People, only people
    // up to the user's own level).
    bool mayEditCurrent() const;

    bool showInactive() const { return m_showInactive; }
    void setShowInactive(bool on);
    // The values listed: the active ones, or all with "Show Inactive".
    QStringList values() const;
    // Makes the row of that value (any case) current; false when absent.
    bool gotoValue(const QString &value);
    // The rows the value list shows (for the window's grid): the lookup's
    // own rows, without the inactive ones unless "Show Inactive" is on, in
    // value order. Read again after every write; null when none is open.
    TFilterTable *listTable() const { return m_list.get(); }
    // The value of the current row ("" when none).
    QString currentValue() const;

    // New and Edit: false (and nothing changes) when the user may not edit.
    bool newRecord();
    bool editRecord();
    bool isEditing() const;
    // Checks and posts the record: "Blank Record" for an empty value,
    // "Duplicate Value" for a value the lookup holds already; true when posted.
    bool save();
    void cancel();
    // Asks as the editor does: an inactive row (or a table without
    // _Inactive) is deleted after a confirmation; an active one may be made
    // inactive instead.
    DeleteOutcome deleteCurrent();

private:
    bool checkPeopleRules();
    void reopen();
    void reopenList();
    // Labels for fields that have none of their own: the value field takes
    // the table's field label ("Priority"), others a readable form of their
    // name ("description_" shows as "Description"); field rules may relabel.
    void labelFields(Engine::Dataset &dataset) const;

    TQuilLookupCache &m_lookups;
    int m_userLevel;
    TQuilTableCache *m_cache = nullptr;
    std::unique_ptr<Engine::Table> m_table;
    std::unique_ptr<TFilterTable> m_list;
    bool m_showInactive = false;
    QString m_originalValue; // the value of the row being edited
};
