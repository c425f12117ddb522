#pragma once

#include "common/read_totals.h"
#include "recordsets/filter_table_hooks.h"

#include <QString>

#include <memory>

class TCatalog;
class TFilterTable;
class TQuilChangeHistory;
class TQuilLookupCache;
class TRules;
class TWorkData;
class TWorkNotes;
class TWorkRequestEditor;
class TWorkRequestSave;
class QWidget;
namespace Engine {
class DataSource;
class Database;
} // namespace Engine

// The system's side of the detail window cases: what the work request window
// holds, without its window chrome - its TFilterTable over the work requests
// (plain, in key order, with the client's open hooks and so the calculated
// fields), the change history, the work-request data, the field rules applied
// to a window of data controls on the ruled fields (so their checks run on
// save), the save, the editor and the notes, opened the way the window opens them.
class DetailWindowKestSide
{
public:
    // What moving to a record showed beside its stored fields.
    struct Shown
    {
        ReadTotals calculated;   // the calculated fields
        qint64 notes = 0, relations = 0, attachments = 0;
        qint64 captionCharacters = 0; // captions, marker and name hints
    };

    DetailWindowKestSide(Engine::Database &database, TCatalog &catalog, const QString &user);
    ~DetailWindowKestSide();

    TFilterTable &tabLog() const { return *m_tabLog; }
    // Whether the data controls follow the record. The retarget case leaves
    // them out: what it compares is the record and what the window reads for
    // it, not the widgets laying out its text. The next move shows the record again.
    void setControlsFollow(bool follow);
    // Scans of the record set since it was made.
    int scans() const { return m_scans; }

    // The window moved to a record, as opening it on an ID does: a pending
    // edit saved, the record located, and what the window then shows read.
    // False when there is no such record. The stored fields go into `stored`.
    bool retarget(qint64 id, ReadTotals &stored, Shown &shown);
    // The current record edited (priority and estimate) and saved; false when the save stopped.
    bool saveEdit(const QString &priority, double estimate);
    // A new request made and saved; its identifier, 0 when the save stopped.
    qint64 saveNew(const QString &title, const QString &priority, const QString &owner, const QString &description);
    // Discuss on the current record: a note with the "Discussed by" line and
    // `text`, the discussion marker on it, saved with the request; false
    // when the save stopped.
    bool addNote(const QString &text);
    // `child` related to `parent` as the Related page relates them; the
    // refusal's text, empty when both rows were written.
    QString relate(qint64 child, qint64 parent);

private:
    const TCatalog &m_catalog;
    QString m_user;
    // The hooks go last, after the table opened under them.
    std::unique_ptr<FilterTableHooks::Scope> m_hooks;
    std::unique_ptr<TQuilLookupCache> m_lookups;
    std::unique_ptr<TQuilChangeHistory> m_history;
    std::unique_ptr<TWorkData> m_workData;
    TRules *m_rules = nullptr;
    std::unique_ptr<TFilterTable> m_tabLog;
    std::unique_ptr<Engine::DataSource> m_source;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TWorkRequestSave> m_save;
    std::unique_ptr<TWorkRequestEditor> m_editor;
    std::unique_ptr<TWorkNotes> m_notes;
    int m_scans = 0;
};
