// The Notes page and the "Attention" window offscreen, through their own
// classes, on both backends: tabs in the order notes were written with the
// marker images, the note label, the buttons' hints and states, Delete with
// its question, and the Attention window's captions, header rewriting,
// unknown-names question and Cancel.

#include "detail/ui/attention_form.h"
#include "detail/ui/notes_page.h"

#include "access/login_info.h"
#include "notes_fixture.h"
#include "platform/engine/driver.h"
#include "support/message_box_recorder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace Engine;

using NotesFixture::Fixture;

namespace {

// The page over the fixture's window objects.
struct PageFixture : Fixture
{
    // Logs in as ANN and builds a TNotesPage over the fixture's database, Log table, editor, save
    // and history objects.
    explicit PageFixture(const TestDatabase &db) : Fixture(db)
    {
        // ANN is the name the Attention memo header shows and one of the two logins the people
        // spelling accepts.
        loginInfo().userId = QStringLiteral("ANN");
        TDetailPageContext context;
        context.environment.database = database;
        context.environment.catalog = &catalog;
        context.workRequests = tabLog.get();
        context.editor = editor.get();
        context.save = save.get();
        context.workData = &data;
        context.history = &history;
        // Redisplay shows the page again for the Log table's current id, passing false as the
        // second argument.
        context.redisplay = [this] { page->showRequest(tabLog->fieldByName(f().id)->asInteger(), false); };
        // The page is created after the context is filled; the lambdas above and below reach it
        // only through this.
        page = std::make_unique<TNotesPage>(context);
        // A cancel in the request editor is passed on to the page, together with whether anything
        // had changed.
        editor->view().cancelled = [this](bool changed) { page->editCancelled(changed); };
        // Maps a typed name to its stored login case-insensitively and returns an empty string for
        // anyone else, so "jsmith" becomes "JSMITH" and "nobody" is unknown.
        page->notes().setPeopleSpelling([](const QString &name) {
            for (const QString &login : {QStringLiteral("ANN"), QStringLiteral("JSMITH")})
                if (login.compare(name, Qt::CaseInsensitive) == 0)
                    return login;
            return QString();
        });
    }

    // showRequest returns the number of notes shown for request 12, as the counts at 420, 435, 456
    // and 488 show.
    int show() { return page->showRequest(12, false); }

    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < page->tabBar()->count(); ++i)
            texts << (page->tabBar()->tabIcon(i).isNull() ? page->tabBar()->tabText(i) : QStringLiteral("image"));
        return texts;
    }

    std::unique_ptr<TNotesPage> page;
};

} // namespace

class TestNotesPage : public QObject
{
    Q_OBJECT

private slots:
    void tabsLabelsAndButtons_data();
    void tabsLabelsAndButtons();
    void deleteAsksAndClearsTheMarker_data();
    void deleteAsksAndClearsTheMarker();
    void attentionWindowFlags_data();
    void attentionWindowFlags();
    void attentionWindowDiscussCancelled_data();
    void attentionWindowDiscussCancelled();
};

void TestNotesPage::tabsLabelsAndButtons_data()
{
    addBackendColumn();
    addBackendRows("page");
}

void TestNotesPage::tabsLabelsAndButtons()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    PageFixture fx(*db);
    // With no notes the count is 0 and Delete stays disabled.
    QCOMPARE(fx.show(), 0);
    QCOMPARE(fx.page->noteLabel()->text(), QStringLiteral("Note for Request"));
    QVERIFY(!fx.page->button(QStringLiteral("DeleteNoteButton"))->isEnabled());
    QCOMPARE(fx.page->button(QStringLiteral("AddNoteButton"))->toolTip(), QStringLiteral("Add Note"));
    QCOMPARE(fx.page->button(QStringLiteral("DeleteNoteButton"))->toolTip(), QStringLiteral("Delete Note"));
    QCOMPARE(fx.page->button(QStringLiteral("ShowNoteButton"))->toolTip(), QStringLiteral("Show Memo Window"));
    QCOMPARE(fx.page->button(QStringLiteral("ClearMarkerButton"))->toolTip(),
             QStringLiteral("Clear Discuss or Flag marker"));
    QCOMPARE(fx.page->authorBox()->toolTip(), QStringLiteral("Note Author"));
    QCOMPARE(fx.page->dateBox()->toolTip(), QStringLiteral("Comment Written"));

    // Three notes with ids -1 to -3. setMarkers then points the discuss marker at -2 and the flag
    // marker at -3, which is why only the first tab keeps its number text.
    fx.plantNote(12, -1, 0, QStringLiteral("first"));
    fx.plantNote(12, -2, 1, QStringLiteral("talk"));
    fx.plantNote(12, -3, 100, QStringLiteral("flag"), QStringLiteral("ANN"));
    fx.setMarkers(12, -2, -3);
    QCOMPARE(fx.show(), 3);
    // A plain tab shows its number padded with blanks; a marked note shows an icon instead.
    QCOMPARE(fx.tabTexts(), (QStringList{QStringLiteral(" 1 "), QStringLiteral("image"), QStringLiteral("image")}));
    // The newest note is shown; the first tab is the first note written.
    QCOMPARE(fx.page->currentNote(), qint64(-3));
    QCOMPARE(fx.page->noteLabel()->text(), QStringLiteral("Note 3 of Request"));
    fx.page->tabBar()->setCurrentIndex(0);
    QCOMPARE(fx.page->editor()->toPlainText(), QStringLiteral("first"));
    // The note was planted without an author, so it shows BOB.
    QCOMPARE(fx.page->authorBox()->text(), QStringLiteral("BOB"));
    QVERIFY(fx.page->button(QStringLiteral("DeleteNoteButton"))->isEnabled());
    // Existing notes stay read-only; only Add makes the editor writable.
    QVERIFY(fx.page->editor()->isReadOnly());
    // Message 8 selects a note by its number.
    QVERIFY(fx.page->selectNote(-2));
    QCOMPARE(fx.page->tabBar()->currentIndex(), 1);
    QCOMPARE(fx.page->editor()->toPlainText(), QStringLiteral("talk"));
    QVERIFY(!fx.page->selectNote(-9));

    // Add: the request is edited, a fourth tab is typed into and counted.
    fx.page->addNote();
    // Adding a note puts the whole request editor into edit mode.
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::EditMode);
    QVERIFY(!fx.page->editor()->isReadOnly());
    fx.page->editor()->setPlainText(QStringLiteral("typed"));
    // The typed note counts before it is saved.
    QCOMPARE(fx.show(), 4);
    QCOMPARE(fx.page->noteLabel()->text(), QStringLiteral("Note 4 of Request"));
    QVERIFY(fx.save->save(true));
    // The saved note takes the next id below the planted ones, -4.
    QCOMPARE(fx.storedNotes(12).first(), QStringLiteral("-4 0 typed"));
}

void TestNotesPage::deleteAsksAndClearsTheMarker_data()
{
    addBackendColumn();
    addBackendRows("delete");
}

void TestNotesPage::deleteAsksAndClearsTheMarker()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    PageFixture fx(*db);
    fx.plantNote(12, -1, 1, QStringLiteral("talk"));
    // Note -1 holds the discuss marker, which is why the question at 480 also mentions clearing
    // discuss.
    fx.setMarkers(12, -1, 0);
    fx.show();
    {
        // The recorder answers the question No, so the note survives (483); the scope ends this
        // recorder before the Yes one.
        MessageBoxRecorder boxes({IdNo});
        fx.page->deleteNote();
        QCOMPARE(boxes.requests().value(0).caption, QStringLiteral("Confirm Delete"));
        QCOMPARE(boxes.requests().value(0).text,
                 QStringLiteral("Delete note and clear discuss?\r\rThis operation cannot be undone."));
    }
    QCOMPARE(fx.storedNotes(12).size(), 1);
    MessageBoxRecorder boxes({IdYes});
    fx.page->deleteNote();
    // Answering Yes removes the note and resets both markers to "0 0".
    QVERIFY(fx.storedNotes(12).isEmpty());
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("0 0"));
    QCOMPARE(fx.show(), 0);
}

void TestNotesPage::attentionWindowFlags_data()
{
    addBackendColumn();
    addBackendRows("flag");
}

void TestNotesPage::attentionWindowFlags()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    PageFixture fx(*db);
    fx.show();
    bool ran = false;
    // runAttention stands in for running the Attention window: the test drives the form inside it
    // and returns the form's result as the dialog's answer.
    fx.page->runAttention = [&](TAttentionForm &form) {
        ran = true;
        // The checks sit in an inner void lambda because QCOMPARE and QVERIFY return from the
        // enclosing function on failure, which an int-returning lambda cannot do.
        [&] {
            QCOMPARE(form.windowTitle(), QStringLiteral(" New Flag"));
            QVERIFY(!form.selectNamesButton()->isEnabled());
            QCOMPARE(form.selectNamesButton()->text(), QStringLiteral("Select Names&..."));
            // A new flag's memo starts with a header naming the logged-in user.
            QCOMPARE(form.memo()->toPlainText(), QStringLiteral("--- [Flagged by ANN] ---\n"));
            // A new flag needs a name before OK.
            QVERIFY(!form.okButton()->isEnabled());
            // Typing names rewrites the header with the known ones in their stored spelling;
            // "nobody" is left out of it.
            QTest::keyClicks(form.namesBox(), QStringLiteral("jsmith nobody"));
            QCOMPARE(form.memo()->toPlainText(), QStringLiteral("--- [JSMITH flagged by ANN] ---\n"));
            QVERIFY(form.okButton()->isEnabled());
            form.memo()->appendPlainText(QStringLiteral("please look"));
            {
                // The first accept meets the Unknown Recipients question; answering Cancel keeps
                // the dialog open, as 523 checks.
                MessageBoxRecorder boxes({IdCancel});
                form.accept();
                QCOMPARE(boxes.requests().value(0).caption, QStringLiteral("Unknown Recipients"));
                QVERIFY(boxes.requests().value(0).text.contains(QStringLiteral("nobody")));
            }
            QCOMPARE(form.result(), int(QDialog::Rejected)); // still open
            // OK to the same question lets the second accept go through.
            MessageBoxRecorder boxes({IdOk});
            form.accept();
        }();
        return form.result();
    };
    fx.page->flag();
    QVERIFY(ran);
    // flag only edits the request; the marker reaches the database on the save at 532.
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::EditMode);
    QVERIFY(fx.save->save(true));
    // The flag marker now holds -1, the id of the note just written.
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("0 -1"));
    // Recipients are stored as typed, one per line with the unknown name included, beside the
    // comment type 100.
    QCOMPARE(fx.strings(QStringLiteral("SELECT %1, %2 FROM %3")
                            .arg(fx.f().recipients, fx.f().commentType, fx.table(CatalogTable::LogCmt))),
             QStringList{QStringLiteral("jsmith\nnobody 100")});
    // The flag note edited again: its caption and its names.
    fx.page->runAttention = [&](TAttentionForm &form) {
        [&] {
            QCOMPARE(form.windowTitle(), QStringLiteral(" Edit Flag"));
            // Reopened, the names box joins the stored names with "; " and shows jsmith in its
            // login spelling.
            QCOMPARE(form.namesBox()->text(), QStringLiteral("JSMITH; nobody"));
        }();
        form.reject();
        return form.result();
    };
    fx.page->flag();
    // Rejecting the edit leaves the flag marker where it was.
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("0 -1"));
}

void TestNotesPage::attentionWindowDiscussCancelled_data()
{
    addBackendColumn();
    addBackendRows("discuss");
}

void TestNotesPage::attentionWindowDiscussCancelled()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    PageFixture fx(*db);
    fx.show();
    // A rejected Discuss leaves the discuss field at 0 and discussBy null, and the save writes no
    // note.
    fx.page->runAttention = [&](TAttentionForm &form) {
        [&] { QCOMPARE(form.windowTitle(), QStringLiteral(" New Discuss Note")); }();
        form.reject();
        return form.result();
    };
    fx.page->discuss();
    QCOMPARE(fx.tabLog->fieldByName(fx.f().discuss)->asInteger(), qint64(0));
    QVERIFY(fx.tabLog->fieldByName(fx.f().discussBy)->isNull());
    QVERIFY(fx.save->save(true));
    QVERIFY(fx.storedNotes(12).isEmpty());
    // An accepted Discuss with text sets the discuss field to 1 before the save; afterwards the
    // marker is the new note's id -1 and the page shows a single icon tab.
    fx.page->runAttention = [&](TAttentionForm &form) {
        form.memo()->appendPlainText(QStringLiteral("let us talk"));
        form.accept();
        return form.result();
    };
    fx.page->discuss();
    QCOMPARE(fx.tabLog->fieldByName(fx.f().discuss)->asInteger(), qint64(1));
    QVERIFY(fx.save->save(true));
    QCOMPARE(fx.storedMarkers(12), QStringLiteral("-1 0"));
    QCOMPARE(fx.tabTexts(), QStringList{QStringLiteral("image")});
}

QTEST_MAIN(TestNotesPage)
#include "test_notes_page.moc"
