// The notes of the detail window without widgets, on both backends, with a
// fixed clock: numbering and tab order, the note written with the request's
// save and dropped with its cancel, Delete with its questions and its marker
// reset in one transaction (a failure leaves both), Clear with its two
// questions, the markers derived again after a cancel, and the Attention
// note of Discuss and Flags.

#include "detail/work_notes.h"

#include "notes_fixture.h"
#include "platform/engine/driver.h"
#include "support/message_box_recorder.h"

#include <QtTest>

using namespace Engine;

namespace {

using NotesFixture::Clock;
using NotesFixture::Fixture;

// One row per backend: `add(backendName, backend)`.
template<class Add>
void eachBackend(Add add)
{
    // qPrintable's pointer lives only until the end of this full expression, so add must use the
    // name at once, as QTest::addRow does by copying it.
    for (Backend b : testBackends())
        add(qPrintable(backendName(b)), b);
}

} // namespace

class TestWorkNotes : public QObject
{
    Q_OBJECT

private slots:
    void notesAreNumberedDownwardsAndListedOldestFirst_data();
    void notesAreNumberedDownwardsAndListedOldestFirst();
    void aNewNoteGoesWithTheSaveAndIsDroppedOnCancel_data();
    void aNewNoteGoesWithTheSaveAndIsDroppedOnCancel();
    void notesOfTheNextRequestAfterANoteWritten_data();
    void notesOfTheNextRequestAfterANoteWritten();
    void deleteAsksAndResetsItsMarker_data();
    void deleteAsksAndResetsItsMarker();
    void aFailedDeleteLeavesNoteAndMarker_data();
    void aFailedDeleteLeavesNoteAndMarker();
    void clearMarker_data();
    void clearMarker();
    void aCancelledEditKeepsNotesWrittenAndStampsTheRequest_data();
    void aCancelledEditKeepsNotesWrittenAndStampsTheRequest();
    void markersAreDerivedAgainAfterCancel_data();
    void markersAreDerivedAgainAfterCancel();
    void attentionNotes_data();
    void attentionNotes();
    void flagHeader_data();
    void flagHeader();
};

void TestWorkNotes::notesAreNumberedDownwardsAndListedOldestFirst_data()
{
    addBackendColumn();
    addBackendRows("notesAreNumberedDownwardsAndListedOldestFirst");
}

void TestWorkNotes::notesAreNumberedDownwardsAndListedOldestFirst()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // A note on item 10 shows that numbering is per request: item 12's notes still start at -1.
    fx.plantNote(10, -1, 0, QStringLiteral("other request"));
    QList<qint64> numbers;
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
        // newNote returns the next number downward and puts the editor into EditMode; save(true)
        // writes each note before the next one starts.
        numbers << fx.notes->newNote();
        QCOMPARE(fx.editor->mode(), TWorkRequestEditor::EditMode);
        fx.notes->setDraftText(text);
        QVERIFY(fx.save->save(true));
    }
    QCOMPARE(numbers, (QList<qint64>{-1, -2, -3}));
    // Stored notes come newest first (-3 first) as "id kind text", while the tabs list them oldest
    // first.
    QCOMPARE(fx.storedNotes(12),
             (QStringList{QStringLiteral("-3 0 third"), QStringLiteral("-2 0 second"), QStringLiteral("-1 0 first")}));
    QCOMPARE(fx.tabIds(), (QStringList{QStringLiteral("-1"), QStringLiteral("-2"), QStringLiteral("-3")}));
    QCOMPARE(fx.notes->count(false), 3);
    // The author and date of the note come from the login and the clock.
    const QStringList written =
        fx.strings(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 12 AND %4 = -1")
                       .arg(fx.f().rowUpdatedBy, fx.table(CatalogTable::LogCmt), fx.f().id, fx.f().commentId));
    QCOMPARE(written, QStringList{QStringLiteral("ANN")});
    QCOMPARE(fx.notes->tabs().first().date, Clock);
    // Each note wrote its change row under "LogCmt".
    int noteRows = 0;
    // Counts item 12's change rows that mention "LogCmt", one per note written.
    for (const QString &change : fx.changes(12))
        noteRows += change.contains(QStringLiteral("LogCmt")) ? 1 : 0;
    QCOMPARE(noteRows, 3);
}

void TestWorkNotes::notesOfTheNextRequestAfterANoteWritten_data()
{
    addBackendColumn();
    addBackendRows("notesOfTheNextRequestAfterANoteWritten");
}

// The window moves on after a note was written: the stored notes of the next
// request are found, edited, numbered and deleted as its own.
void TestWorkNotes::notesOfTheNextRequestAfterANoteWritten()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.notes->newNote();
    fx.notes->setDraftText(QStringLiteral("on twelve"));
    QVERIFY(fx.save->save(true));
    fx.plantNote(10, -1, 0, QStringLiteral("kept"));
    fx.plantNote(10, -2, 0, QStringLiteral("to go"));
    // Moves the window from item 12 to item 10, whose notes were planted after the window first
    // loaded.
    QVERIFY(fx.tabLog->LocateID(10));

    QVERIFY(fx.notes->editNote(-1));
    fx.editor->editCommand();
    fx.notes->setDraftText(QStringLiteral("kept, edited"));
    QVERIFY(fx.save->save(true));
    fx.notes->deleteNote(-2);
    // After -2 is deleted only -1 is left, so the next note number is -2 again.
    QCOMPARE(fx.notes->newNote(), qint64(-2));
    fx.notes->setDraftText(QStringLiteral("new on ten"));
    QVERIFY(fx.save->save(true));
    // Item 12's note is untouched by the work on item 10.
    QCOMPARE(fx.storedNotes(10),
             (QStringList{QStringLiteral("-2 0 new on ten"), QStringLiteral("-1 0 kept, edited")}));
    QCOMPARE(fx.storedNotes(12), QStringList{QStringLiteral("-1 0 on twelve")});
}

void TestWorkNotes::aNewNoteGoesWithTheSaveAndIsDroppedOnCancel_data()
{
    addBackendColumn();
    addBackendRows("aNewNoteGoesWithTheSaveAndIsDroppedOnCancel");
}

void TestWorkNotes::aNewNoteGoesWithTheSaveAndIsDroppedOnCancel()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.notes->newNote();
    // Typing into the new note while editing counts it before it is saved.
    QCOMPARE(fx.notes->count(false), 0);
    QCOMPARE(fx.notes->count(true), 1);
    fx.notes->setDraftText(QStringLiteral("typed"));
    QCOMPARE(fx.notes->count(false), 1);
    QVERIFY(fx.storedNotes(12).isEmpty());
    {
        // The recorder answers Yes to the question the cancel asks; it stops answering at the end
        // of this block.
        MessageBoxRecorder boxes({IdYes});
        QVERIFY(fx.editor->cancelCommand());
    }
    QVERIFY(!fx.notes->hasDraft());
    QVERIFY(fx.storedNotes(12).isEmpty());
    QCOMPARE(fx.notes->count(true), 0);

    // Appending another note writes the one being typed at once.
    fx.notes->newNote();
    fx.notes->setDraftText(QStringLiteral("one"));
    // Starting a second note writes the typed first one immediately and marks the Notes detail as
    // changed; the second note waits for the save.
    fx.notes->newNote();
    QCOMPARE(fx.storedNotes(12), QStringList{QStringLiteral("-1 0 one")});
    QVERIFY(fx.save->detailChanged(TWorkRequestSave::Notes));
    fx.notes->setDraftText(QStringLiteral("two"));
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedNotes(12).size(), 2);
    // Editing a stored note: its text is rewritten with the save.
    fx.editor->editCommand();
    QVERIFY(fx.notes->editNote(-1));
    fx.notes->setDraftText(QStringLiteral("one, again"));
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedNotes(12).last(), QStringLiteral("-1 0 one, again"));
}

void TestWorkNotes::deleteAsksAndResetsItsMarker_data()
{
    addBackendColumn();
    QTest::addColumn<qint64>("deleted");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("markersAfter");
    // Markers are "discuss flag"; discussShown is the discuss field of the shown record after the
    // delete.
    QTest::addColumn<int>("discussShown");
    const QString cannotUndo = QStringLiteral("\r\rThis operation cannot be undone.");
    eachBackend([&](const char *backend, Backend b) {
        // A plain note leaves both markers; deleting the discussion note -2 sets the discuss
        // marker to 0, and deleting the flag note -3 sets the flag marker to 0.
        QTest::addRow("%s: plain note", backend)
            << b << qint64(-1) << QStringLiteral("Delete Note?") + cannotUndo << QStringLiteral("-2 -3") << 1;
        QTest::addRow("%s: discussion note", backend)
            << b << qint64(-2) << QStringLiteral("Delete note and clear discuss?") + cannotUndo
            << QStringLiteral("0 -3") << 0;
        QTest::addRow("%s: flag note", backend)
            << b << qint64(-3) << QStringLiteral("Delete note and clear flag?") + cannotUndo << QStringLiteral("-2 0")
            << 1;
    });
}

void TestWorkNotes::deleteAsksAndResetsItsMarker()
{
    QFETCH(Backend, backend);
    QFETCH(qint64, deleted);
    QFETCH(QString, question);
    QFETCH(QString, markersAfter);
    QFETCH(int, discussShown);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantNote(12, -1, 0, QStringLiteral("plain"));
    fx.plantNote(12, -2, 1, QStringLiteral("talk"));
    // The flag note has kind 100 and two recipients; the discussion note has kind 1.
    fx.plantNote(12, -3, 100, QStringLiteral("flag"), QStringLiteral("ANN\nJSMITH"));
    fx.setMarkers(12, -2, -3);
    // The question depends on the note's kind, warning when a discuss or flag marker will be
    // cleared as well.
    QCOMPARE(fx.notes->deleteQuestion(deleted), question);

    fx.editor->editCommand();
    // The title is edited before the delete, so the later save must not clash with the marker the
    // delete wrote.
    fx.tabLog->fieldByName(fx.f().title)->setValue(QStringLiteral("edited meanwhile"));
    fx.notes->deleteNote(deleted);
    // The note and its marker went together, before the request's own save.
    QCOMPARE(fx.storedMarkers(12), markersAfter);
    QCOMPARE(fx.storedNotes(12).size(), 2);
    QCOMPARE(fx.tabLog->fieldByName(fx.f().discuss)->asInteger(), qint64(discussShown));
    // The save of the edit is no conflict with the marker written under it.
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedMarkers(12), markersAfter);
    QCOMPARE(fx.tabLog->fieldByName(fx.f().title)->asString(), QStringLiteral("edited meanwhile"));
    const QStringList rows = fx.changes(12);
    QVERIFY(!rows.isEmpty());
}

void TestWorkNotes::aFailedDeleteLeavesNoteAndMarker_data()
{
    addBackendColumn();
    addBackendRows("aFailedDeleteLeavesNoteAndMarker");
}

void TestWorkNotes::aFailedDeleteLeavesNoteAndMarker()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantNote(12, -1, 1, QStringLiteral("talk"));
    fx.setMarkers(12, -1, 0);
    fx.editor->editCommand();
    // The change row cannot be written: the delete fails after the marker was reset.
    fx.exec(QStringLiteral("DROP TABLE %1").arg(fx.table(CatalogTable::LogChg)));
    QVERIFY_THROWS_EXCEPTION(std::exception, fx.notes->deleteNote(-1));
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("-1 0"));
    QCOMPARE(fx.storedNotes(12), QStringList{QStringLiteral("-1 1 talk")});
    // The marker held in memory is also left at -1, not only the stored one.
    QCOMPARE(fx.notes->discussMarker(), qint64(-1));
}

void TestWorkNotes::clearMarker_data()
{
    addBackendColumn();
    QTest::addColumn<qint64>("note");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("markersAfter");
    QTest::addColumn<QString>("noteAfter");
    eachBackend([](const char *backend, Backend b) {
        // Clearing the discuss marker sets it to 0 and turns the note into a plain one ("-1 0
        // talk").
        QTest::addRow("%s: discussion marker", backend)
            << b << qint64(-1) << QStringLiteral("ANN\nJSMITH") << QStringLiteral("Confirm Remove Discuss")
            << QStringLiteral("0 -2") << QStringLiteral("-1 0 talk");
        // Clearing the flag for the login ANN matches "ann" without regard to case, drops that
        // name from the header, and keeps the marker while JSMITH remains.
        QTest::addRow("%s: one of two recipients", backend)
            << b << qint64(-2) << QStringLiteral("ann\nJSMITH") << QStringLiteral("Confirm Remove Flag")
            << QStringLiteral("-1 -2") << QStringLiteral("-2 100 --- [JSMITH flagged by BOB] ---\nlook");
        // With the last recipient gone the flag marker becomes 0, while the note keeps kind 100
        // and a header without names.
        QTest::addRow("%s: the last recipient", backend)
            << b << qint64(-2) << QStringLiteral("ANN") << QStringLiteral("Confirm Remove Flag")
            << QStringLiteral("-1 0") << QStringLiteral("-2 100 --- [Flagged by BOB] ---\nlook");
    });
}

void TestWorkNotes::clearMarker()
{
    QFETCH(Backend, backend);
    QFETCH(qint64, note);
    QFETCH(QString, recipients);
    QFETCH(QString, caption);
    QFETCH(QString, markersAfter);
    QFETCH(QString, noteAfter);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantNote(12, -1, 1, QStringLiteral("talk"));
    fx.plantNote(12, -2, 100, QStringLiteral("--- [ANN, JSMITH flagged by BOB] ---\nlook"), recipients);
    fx.setMarkers(12, -1, -2);
    QVERIFY(fx.notes->canClearMarker(-1, true));
    QVERIFY(fx.notes->canClearMarker(-2, true));
    // The same flag note is refused when the second argument is false.
    QVERIFY(!fx.notes->canClearMarker(-2, false));
    {
        MessageBoxRecorder boxes({IdNo});
        // Answering No returns false and changes nothing; the recorded box shows which
        // confirmation was asked.
        QVERIFY(!fx.notes->clearMarker(note));
        QCOMPARE(boxes.requests().value(0).caption, caption);
    }
    MessageBoxRecorder boxes({IdYes});
    QVERIFY(fx.notes->clearMarker(note));
    // The cleared marker is stored by the request's save.
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedMarkers(12), markersAfter);
    QVERIFY2(fx.storedNotes(12).contains(noteAfter), qPrintable(fx.storedNotes(12).join(u'|')));
}

void TestWorkNotes::aCancelledEditKeepsNotesWrittenAndStampsTheRequest_data()
{
    addBackendColumn();
    addBackendRows("cancel after a note was written");
}

void TestWorkNotes::aCancelledEditKeepsNotesWrittenAndStampsTheRequest()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    const int changesBefore = int(fx.changes(12).size());
    fx.notes->newNote();
    fx.notes->setDraftText(QStringLiteral("kept"));
    fx.notes->newNote(); // the first note is written now
    fx.notes->setDraftText(QStringLiteral("dropped"));
    fx.tabLog->fieldByName(fx.f().title)->setValue(QStringLiteral("not kept"));
    MessageBoxRecorder boxes({IdYes});
    QVERIFY(fx.editor->cancelCommand());
    // The note written stays, the one being typed and the title go; the
    // request is saved again for its update stamp.
    QCOMPARE(fx.storedNotes(12), QStringList{QStringLiteral("-1 0 kept")});
    QCOMPARE(fx.current(fx.f().title), QStringLiteral("Item 12"));
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::ViewMode);
    // The update stamp shows the request was saved again although the edit was cancelled.
    QVERIFY(!fx.tabLog->fieldByName(fx.f().updated)->isNull());
    // One change row for the note, one for the save that stamped the request.
    QCOMPARE(int(fx.changes(12).size()), changesBefore + 2);
}

void TestWorkNotes::markersAreDerivedAgainAfterCancel_data()
{
    addBackendColumn();
    QTest::addColumn<qint64>("discuss");
    QTest::addColumn<qint64>("flag");
    QTest::addColumn<QString>("markersAfter");
    eachBackend([](const char *backend, Backend b) {
        QTest::addRow("%s: right markers stay", backend) << b << qint64(-2) << qint64(-3) << QStringLiteral("-2 -3");
        // Whatever markers are stored, cancel derives them from the notes again: the discussion
        // note -2 rather than the older -1, and the flag note -3, since -4 has no recipients.
        QTest::addRow("%s: stale markers", backend) << b << qint64(-7) << qint64(-9) << QStringLiteral("-2 -3");
        QTest::addRow("%s: no markers", backend) << b << qint64(0) << qint64(0) << QStringLiteral("-2 -3");
    });
}

void TestWorkNotes::markersAreDerivedAgainAfterCancel()
{
    QFETCH(Backend, backend);
    QFETCH(qint64, discuss);
    QFETCH(qint64, flag);
    QFETCH(QString, markersAfter);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantNote(12, -1, 1, QStringLiteral("old talk"));
    fx.plantNote(12, -2, 1, QStringLiteral("talk"));
    fx.plantNote(12, -3, 100, QStringLiteral("flag"), QStringLiteral("JSMITH"));
    fx.plantNote(12, -4, 100, QStringLiteral("empty flag"));
    fx.setMarkers(12, discuss, flag);
    fx.editor->editCommand();
    MessageBoxRecorder boxes({IdYes});
    QVERIFY(fx.editor->cancelCommand());
    QCOMPARE(fx.storedMarkers(12), markersAfter);
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::ViewMode);
}

void TestWorkNotes::attentionNotes_data()
{
    addBackendColumn();
    addBackendRows("attentionNotes");
}

void TestWorkNotes::attentionNotes()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // Flag: a new note with its header, the names as typed.
    const TWorkNotes::TNote &flagNote = fx.notes->startAttention(TWorkNotes::Attention::Flag);
    // The flag note starts as a new note, -1, whose header names the login as the one who flagged.
    QCOMPARE(flagNote.commentId, qint64(-1));
    QCOMPARE(flagNote.text, QStringLiteral("--- [Flagged by ANN] ---\n"));
    const QStringList names{QStringLiteral("jsmith"), QStringLiteral("ANN")};
    // The names are stored as typed, "jsmith\nANN", and the flag field is 1 before the save; the
    // stored marker becomes the note id -1 once the save is done.
    QVERIFY(fx.notes->finishAttention(TWorkNotes::Attention::Flag,
                                      TWorkNotes::withFlagHeader(flagNote.text, names, QStringLiteral("ANN")) + "see",
                                      names));
    QCOMPARE(fx.tabLog->fieldByName(fx.f().flag)->asInteger(), qint64(1));
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("0 -1"));
    QCOMPARE(fx.strings(QStringLiteral("SELECT %1 FROM %2").arg(fx.f().recipients, fx.table(CatalogTable::LogCmt))),
             QStringList{QStringLiteral("jsmith\nANN")});

    // Discuss, cancelled: nothing is kept and the request is not discussed.
    fx.notes->startAttention(TWorkNotes::Attention::Discuss);
    fx.notes->cancelAttention();
    QVERIFY(!fx.notes->hasDraft());
    // Discuss, OK: a discussion note and its marker.
    const TWorkNotes::TNote &talk = fx.notes->startAttention(TWorkNotes::Attention::Discuss);
    QCOMPARE(talk.text, QStringLiteral("--- [Discussed by ANN] ---\n"));
    QVERIFY(fx.notes->finishAttention(TWorkNotes::Attention::Discuss, talk.text + "why?", {}));
    QCOMPARE(fx.tabLog->fieldByName(fx.f().discuss)->asInteger(), qint64(1));
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("-2 -1"));
    // The flag again edits the flag note; no names left takes the marker away.
    const TWorkNotes::TNote &again = fx.notes->startAttention(TWorkNotes::Attention::Flag);
    QCOMPARE(again.commentId, qint64(-1));
    // With no names left, finishAttention returns false and the save sets the flag marker to 0;
    // the flag note itself is the same -1.
    QVERIFY(!fx.notes->finishAttention(TWorkNotes::Attention::Flag, again.text, {}));
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("-2 0"));
    // Unknown names are told apart, known ones take the People spelling.
    const TWorkNotes::TNames checked =
        fx.notes->checkNames(TWorkNotes::splitNames(QStringLiteral("jsmith, nobody;bob")));
    QCOMPARE(checked.known, (QStringList{QStringLiteral("JSMITH"), QStringLiteral("BOB")}));
    QCOMPARE(checked.unknown, QStringList{QStringLiteral("nobody")});
}

void TestWorkNotes::flagHeader_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no names") << QStringList{} << QStringLiteral("--- [Flagged by ANN] ---");
    QTest::newRow("two names") << QStringList{QStringLiteral("BOB"), QStringLiteral("JSMITH")}
                               << QStringLiteral("--- [BOB, JSMITH flagged by ANN] ---");
    QStringList many;
    // Forty six-character names, USER00 to USER39.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("USER%1").arg(i, 2, 10, QLatin1Char('0'));
    QString expected = QStringLiteral("--- [");
    int taken = 0;
    for (const QString &name : many) {
        // The limit is mirrored here: after k names the text is 8k+3 long, and the check 8k+3+6+14
        // <= 255 lets k reach 30 (USER00 to USER29, 243 characters) before it stops.
        if (expected.size() + name.size() + 14 > 255)
            break;
        expected += (taken++ ? QStringLiteral(", ") : QString()) + name;
    }
    // The names that do not fit are shown as "..." before the author part.
    QTest::newRow("too many names") << many << expected + QStringLiteral("... flagged by ANN] ---");
}

void TestWorkNotes::flagHeader()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(TWorkNotes::flagHeader(names, QStringLiteral("ANN")), expected);
    // With the author part the header may go past 255 but stays within 285; the 30-name case is
    // 266.
    QVERIFY(TWorkNotes::flagHeader(names, QStringLiteral("ANN")).size() <= 255 + 30);
}

QTEST_GUILESS_MAIN(TestWorkNotes)
#include "test_work_notes.moc"
