/*
 * Sets up, for work-notes tests, the detail window's objects over requests 10 and 12: a filter
 * table on the log with the markers' calculated fields, a TWorkRequestSave, a TWorkRequestEditor
 * and a TWorkNotes, all on the one fixed Clock. They are built in a chain: the table is installed
 * and opened first, save is built over it, the editor over the table and save, and notes over the
 * table with save and editor in its environment. The editor's cancel hook is set last and calls
 * back into notes. Helpers plant notes and markers with plain SQL and read back stored notes,
 * markers and the notes' tab ids.
 */
#pragma once

// Requests 10 and 12 ("Open", no markers) on a fresh database with a fixed
// clock, the detail window's record set on 12 with the markers' calculated
// fields, its save and editor, and the notes over it, as ANN.

#include "database/work_request_fields.h"
#include "detail/work_notes.h"
#include "work_request_fixture.h"

namespace NotesFixture {

// One time for history, calculated fields, save and notes, so every written date and every
// compared one agree.
const QDateTime Clock(QDate(2026, 3, 10), QTime(9, 30));

struct Fixture : WorkRequestWindow
{
    explicit Fixture(const TestDatabase &db) : WorkRequestWindow(db)
    {
        history.setClock([] { return Clock; });
        // Both requests start with discussCmt and flagCmt at 0.
        for (const qint64 id : {10, 12})
            addOpenRequest(id, QStringLiteral("Item %1").arg(id), {{f().discussCmt, 0}, {f().flagCmt, 0}});
        tabLog = std::make_unique<TFilterTable>(database, table(CatalogTable::Log));
        // The markers' calculated fields, as the window's record set has them.
        WorkRequestFields::TContext calculated;
        calculated.database = database;
        calculated.catalog = &catalog;
        calculated.clock = [] { return Clock; };
        calculated.userId = [] { return QStringLiteral("ANN"); };
        // The calculated fields are installed on the table before open() is called below.
        WorkRequestFields::install(*tabLog, calculated, WorkRequestFields::Wanted::ShownOrUsed);
        tabLog->open();

        TWorkRequestSave::TEnvironment saving = saveEnvironment();
        // Level 1 is shared with the editor's environment further down.
        saving.level = [] { return 1; };
        saving.clock = [] { return Clock; };
        save = std::make_unique<TWorkRequestSave>(*tabLog, saving);

        TWorkRequestEditor::TEnvironment environment = editorEnvironment();
        environment.level = saving.level;
        // Editing is allowed and the work is not closed on save, so the record stays open after a
        // save.
        environment.canEditRecords = [] { return true; };
        environment.closeWorkOnSave = [] { return false; };
        editor = std::make_unique<TWorkRequestEditor>(*tabLog, *save, environment);

        TWorkNotes::TEnvironment env;
        env.database = database;
        env.catalog = &catalog;
        env.history = &history;
        env.save = save.get();
        // Notes reuse the save environment's login, so both write under the same user.
        env.login = saving.login;
        env.clock = [] { return Clock; };
        // Goes through the editor, which already exists when notes is built.
        env.beginEdit = [this] { editor->editCommand(); };
        // Returns the known login in its stored case when the name matches ignoring case, else
        // empty: "jsmith" gives "JSMITH", "carol" gives "".
        env.peopleSpelling = [](const QString &name) {
            for (const QString &login : {QStringLiteral("ANN"), QStringLiteral("JSMITH"), QStringLiteral("BOB")})
                if (login.compare(name, Qt::CaseInsensitive) == 0)
                    return login;
            return QString();
        };
        notes = std::make_unique<TWorkNotes>(*tabLog, env);
        // Set once notes exists: a cancelled edit has notes re-derive the markers, passing whether
        // the details changed.
        editor->view().cancelled = [this](bool detailsChanged) { notes->rederiveMarkers(detailsChanged); };
        // A failed QVERIFY returns from the constructor at once and marks the test failed.
        QVERIFY(tabLog->LocateID(12));
    }

    // A stored note "id comment type recipients" written without any check.
    void plantNote(qint64 id, qint64 commentId, int type, const QString &text, const QString &recipients = {})
    {
        // Written as BOB without going through TWorkNotes; empty recipients are stored as NULL,
        // not as an empty string.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(table(CatalogTable::LogCmt), f().id, f().commentId, f().commentType, f().comments, f().recipients,
                      f().rowUpdatedBy),
             {id, commentId, type, text, recipients.isEmpty() ? QVariant() : QVariant(recipients), QStringLiteral("BOB")});
    }

    void setMarkers(qint64 id, qint64 discuss, qint64 flag)
    {
        exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                 .arg(table(CatalogTable::Log), f().discussCmt, f().flagCmt, f().id),
             {discuss, flag, id});
        // Refreshing lets tabLog see the SQL update; without it the record set keeps the old
        // markers.
        tabLog->refresh();
    }

    // "comment type text" of each stored note of a request, in key order.
    QStringList storedNotes(qint64 id)
    {
        return strings(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY %1")
                           .arg(f().commentId, f().commentType, f().comments, table(CatalogTable::LogCmt), f().id),
                       {id});
    }

    // The stored markers "discuss flag".
    QString storedMarkers(qint64 id)
    {
        // value(0) yields an empty string when the request has no row.
        return strings(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                           .arg(f().discussCmt, f().flagCmt, table(CatalogTable::Log), f().id),
                       {id})
            .value(0);
    }

    // Comment ids in the order tabs() returns them.
    QStringList tabIds()
    {
        QStringList ids;
        for (const TWorkNotes::TNote &note : notes->tabs())
            ids << QString::number(note.commentId);
        return ids;
    }

    std::unique_ptr<TWorkNotes> notes;
};

} // namespace NotesFixture
