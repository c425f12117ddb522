// The Attachments page and the "Create Attachment" dialog offscreen: OK
// enabling, Browse, the refusal of a private file, the list with its icons
// and hints, opening through the replaced opener (and its failure), saving
// and deleting with the Del key, on both backends.

#include "attachments_fixture.h"

#include "detail/ui/attach_dialog.h"
#include "detail/ui/attachments_page.h"
#include "platform/ui/file_opener.h"
#include "support/message_box_recorder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Engine;

namespace {

// Builds a data table with a backend column and one row per backend, named after caseName, so each
// test that uses it runs once on every backend.
void backendRows(const char *caseName)
{
    addBackendColumn();
    addBackendRows(caseName);
}

// The opener for the test's lifetime: records what was opened and answers
// with `succeed`.
struct RecordingOpener
{
    // The installed lambda captures this, so the opener has to stay where it was built for as long
    // as it is installed; every call appends the path and returns succeed unchanged.
    explicit RecordingOpener(bool succeed = true)
    {
        FileOpener::setOpener([this, succeed](const QString &path) {
            opened << path;
            return succeed;
        });
    }
    // Installs an empty opener again, so later code cannot reach a lambda that points into a
    // destroyed object.
    ~RecordingOpener() { FileOpener::setOpener({}); }
    // Paths in the order the page handed them to the opener; it stays empty when a failure stops
    // an open before the opener is reached.
    QStringList opened;
};

// The page over the fixture's database, without a window: its commands that
// need the window's editor are not offered.
struct PageFixture
{
    // Every field of the context is filled before the page is built, so the page already has the
    // database, catalog, attachment folder and history when its constructor runs.
    explicit PageFixture(AttachmentsFixture &fx)
    {
        context.environment.database = fx.database;
        context.environment.catalog = &fx.catalog;
        // The attachment folder is given with a trailing separator, so the page receives it in
        // directory-prefix form.
        context.environment.attachmentDirectory = fx.attachDir() + u'/';
        context.history = &fx.history;
        page = std::make_unique<TAttachmentsPage>(context);
    }
    // Declared before page, so it is destroyed after the page, which was built from it.
    TDetailPageContext context;
    std::unique_ptr<TAttachmentsPage> page;
};

} // namespace

class TestAttachmentsPage : public QObject
{
    Q_OBJECT

private slots:
    void dialogTexts();
    void dialogOkAndBrowse();
    void dialogRefusesPrivateLink_data();
    void dialogRefusesPrivateLink();
    void listShowsRows_data() { backendRows("list"); }
    void listShowsRows();
    void openThroughOpener_data() { backendRows("open"); }
    void openThroughOpener();
    void saveAndDeleteKey_data() { backendRows("save and delete"); }
    void saveAndDeleteKey();
};

// Checks the dialog's caption, intro and choice texts with their mnemonics, that Copy and Link is
// chosen by default, and that setKind round-trips through kind().
void TestAttachmentsPage::dialogTexts()
{
    TAttachDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Attachment"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("IntroLabel"))->text(),
             QStringLiteral("Select the attach method and the file to attach."));
    QStringList choices;
    for (const char *name : {"CopyAndLinkButton", "CopyButton", "LinkButton"})
        choices << dialog.findChild<QRadioButton *>(QString::fromLatin1(name))->text();
    QCOMPARE(choices, (QStringList{QStringLiteral("Co&py and link to the file"), QStringLiteral("Cop&y the file"),
                                   QStringLiteral("&Link to the file")}));
    // kind() returns an int, so the enum is cast for the comparison.
    QCOMPARE(dialog.kind(), int(TAttachments::CopyAndLink));
    QCOMPARE(dialog.browseButton()->text(), QStringLiteral("&Browse"));
    dialog.setKind(TAttachments::Copy);
    QCOMPARE(dialog.kind(), int(TAttachments::Copy));
    dialog.setKind(TAttachments::Link);
    QCOMPARE(dialog.kind(), int(TAttachments::Link));
}

// OK follows only whether the box holds something other than blanks: a path to a file that does
// not exist still enables it, while the icon appears only for a file that exists.
void TestAttachmentsPage::dialogOkAndBrowse()
{
    QTemporaryDir folder;
    const QString file = AttachmentsFixture::writeFile(folder.filePath(QStringLiteral("plan.doc")), "x");
    TAttachDialog dialog;
    QVERIFY(!dialog.okButton()->isEnabled());
    QVERIFY(dialog.fileIcon()->pixmap().isNull());
    dialog.pathBox()->setText(QStringLiteral("   "));
    QVERIFY(!dialog.okButton()->isEnabled());
    dialog.pathBox()->setText(folder.filePath(QStringLiteral("not-there.doc")));
    QVERIFY(dialog.okButton()->isEnabled());
    QVERIFY(dialog.fileIcon()->pixmap().isNull());
    // Browse puts the chosen file in the box, and its icon beside it.
    dialog.chooseFile = [&file](QWidget *) { return file + QStringLiteral("/../plan.doc"); };
    dialog.browseButton()->click();
    QCOMPARE(dialog.pathBox()->text(), file);
    QVERIFY(!dialog.fileIcon()->pixmap().isNull());
    // Cancelling the file dialog keeps the path.
    dialog.chooseFile = [](QWidget *) { return QString(); };
    dialog.browseButton()->click();
    QCOMPARE(dialog.path(), file);
}

// Only a Link to a file that the check calls private is refused, with one message box; the two
// copying kinds are accepted whatever the check answers.
void TestAttachmentsPage::dialogRefusesPrivateLink_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("link to a private file") << int(TAttachments::Link) << false << false
                                            << QStringList{QStringLiteral("Cannot Link to Private File")};
    QTest::newRow("link to a shared file") << int(TAttachments::Link) << true << true << QStringList();
    QTest::newRow("copy of a private file") << int(TAttachments::Copy) << false << true << QStringList();
    QTest::newRow("copy and link of a private file") << int(TAttachments::CopyAndLink) << false << true
                                                     << QStringList();
}

void TestAttachmentsPage::dialogRefusesPrivateLink()
{
    QFETCH(int, kind);
    QFETCH(bool, shared);
    QFETCH(bool, accepted);
    QFETCH(QStringList, boxes);
    QTemporaryDir folder;
    const QString file = AttachmentsFixture::writeFile(folder.filePath(QStringLiteral("plan.doc")), "x");
    QStringList checked;
    // Records every path handed to the shared-path check and answers with the row's value.
    AttachmentFiles::setSharedPathCheck([&](const QString &path) {
        checked << path;
        return shared;
    });
    // Captures message boxes instead of showing them, so the refusal can be read back without
    // blocking the test.
    MessageBoxRecorder recorder;
    TAttachDialog dialog(file);
    dialog.setKind(kind);
    // Shown first, so isVisible afterwards tells whether OK closed the dialog.
    dialog.show();
    dialog.okButton()->click();
    // Removed before the comparisons, because a failing QCOMPARE returns at once and would
    // otherwise leave this test's lambda installed for later tests.
    AttachmentFiles::setSharedPathCheck({});
    QCOMPARE(recorder.captions(), boxes);
    if (!boxes.isEmpty())
        QCOMPARE(recorder.requests().first().text, TAttachments::privateFileText());
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted); // a refusal keeps the dialog open
    // The check runs only for Link and is given exactly the dialog's file; for the copying kinds
    // it is never asked.
    QCOMPARE(checked, kind == TAttachments::Link ? QStringList{file} : QStringList());
}

// Request 5 gets three rows with ids 1 to 3, one of each kind.
void TestAttachmentsPage::listShowsRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    fx.plantRow(5, 1, TAttachments::Link, QStringLiteral("/srv/share/a.txt"));
    fx.plantRow(5, 2, TAttachments::Copy, QStringLiteral("/home/ann/b.pdf"), QString(), "pdf");
    fx.plantRow(5, 3, TAttachments::CopyAndLink, QStringLiteral("Req_00005_03_c.doc"), QStringLiteral("c.doc"));
    PageFixture pf(fx);
    TAttachmentsPage &page = *pf.page;

    // showRequest returns how many rows it listed: here 3.
    QCOMPARE(page.showRequest(5, false), 3);
    QTreeWidget *list = page.list();
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("File"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Description"));
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        // Each item is flattened to "text|id|hint" so all three can be compared at once; the
        // attachment id travels in Qt::UserRole of column 0.
        shown << item->text(0) + u'|' + item->data(0, Qt::UserRole).toString() + u'|' + item->toolTip(0);
        QVERIFY(!item->icon(0).isNull());
    }
    // Item text is the path's file name. The hint says "Linked to:" for a Link and "Copied from:"
    // for a Copy, each followed by the original path. The Copy and Link row has no hint: its
    // stored name "Req_00005_03_c.doc" is shown as "c.doc".
    QCOMPARE(shown, (QStringList{QStringLiteral("a.txt|1|Linked to: /srv/share/a.txt"),
                                 QStringLiteral("b.pdf|2|Copied from: /home/ann/b.pdf"), QStringLiteral("c.doc|3|")}));
    // The list's hint follows the selected item.
    page.selectAttachment(2);
    QCOMPARE(list->toolTip(), QStringLiteral("Copied from: /home/ann/b.pdf"));
    page.selectAttachment(3);
    QCOMPARE(list->toolTip(), QString());
    // Hints of the buttons; without edit permission nothing is offered.
    QCOMPARE(page.button(QStringLiteral("OpenAttachmentButton"))->toolTip(), QStringLiteral("Open Attachment"));
    QCOMPARE(page.button(QStringLiteral("AttachButton"))->toolTip(), QStringLiteral("Attach Document"));
    QCOMPARE(page.button(QStringLiteral("SaveAttachmentButton"))->toolTip(), QStringLiteral("Save Attachment"));
    QCOMPARE(page.button(QStringLiteral("DeleteAttachmentButton"))->toolTip(), QStringLiteral("Delete Attachment"));
    // This page has no window, and none of the four buttons is enabled here.
    for (const char *name : {"OpenAttachmentButton", "AttachButton", "SaveAttachmentButton", "DeleteAttachmentButton"})
        QVERIFY2(!page.button(QString::fromLatin1(name))->isEnabled(), name);

    // A new work request, and one without attachments, list nothing.
    QCOMPARE(page.showRequest(5, true), 0);
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(page.showRequest(6, false), 0);
    QCOMPARE(list->topLevelItemCount(), 0);
}

void TestAttachmentsPage::openThroughOpener()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    // A stored copy exists only for row 1; row 2 names a file that was never written.
    QVERIFY(AttachmentsFixture::writeFile(QDir(fx.attachDir()).filePath(QStringLiteral("Req_00005_01_c.doc")), "c")
                .size());
    fx.plantRow(5, 1, TAttachments::CopyAndLink, QStringLiteral("Req_00005_01_c.doc"), QStringLiteral("c.doc"));
    fx.plantRow(5, 2, TAttachments::CopyAndLink, QStringLiteral("Req_00005_02_gone.doc"), QStringLiteral("gone.doc"));
    fx.plantRow(5, 3, TAttachments::Copy, QStringLiteral("/home/ann/b.txt"), QString(), "kept");
    PageFixture pf(fx);
    TAttachmentsPage &page = *pf.page;
    page.showRequest(5, false);

    {
        RecordingOpener opener;
        MessageBoxRecorder boxes;
        page.selectAttachment(1);
        page.openAttachment();
        page.selectAttachment(3);
        // A double-click on the current item opens it just as openAttachment does.
        emit page.list()->itemDoubleClicked(page.list()->currentItem(), 0);
        QCOMPARE(boxes.captions(), QStringList());
        QCOMPARE(opener.opened.size(), 2);
        QCOMPARE(opener.opened.at(0), QDir(fx.attachDir()).filePath(QStringLiteral("Req_00005_01_c.doc")));
        // Only the file name of the Copy row's opened path is checked, not its folder.
        QCOMPARE(QFileInfo(opener.opened.at(1)).fileName(), QStringLiteral("b.txt"));

        // A vanished file, and a row another user deleted meanwhile.
        page.selectAttachment(2);
        page.openAttachment();
        // Deletes row 3 directly in the table while the page still lists it.
        fx.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 5 AND %3 = 3")
                    .arg(fx.table(CatalogTable::LogAtt), fx.f().id, fx.f().attachId));
        page.selectAttachment(3);
        page.openAttachment();
        // Neither failure reached the opener: the count is still 2.
        QCOMPARE(opener.opened.size(), 2);
        QCOMPARE(boxes.captions(), (QStringList{QStringLiteral("Cannot Open Attachment"),
                                                QStringLiteral("Cannot Open Attachment")}));
        QCOMPARE(boxes.requests().at(0).text,
                 TAttachments::missingFileText(QDir(fx.attachDir()).filePath(QStringLiteral("Req_00005_02_gone.doc"))));
        // A row that is gone from the table gets a fixed text, not the one for a missing file.
        QCOMPARE(boxes.requests().at(1).text, QStringLiteral("The attachment cannot be found."));
    }
    {
        // No application for the file.
        RecordingOpener opener(false);
        MessageBoxRecorder boxes;
        page.selectAttachment(1);
        page.openAttachment();
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Cannot Open Attachment")});
        QCOMPARE(boxes.requests().first().text,
                 QStringLiteral("There is no associated application for the file:\r\r")
                     + QDir(fx.attachDir()).filePath(QStringLiteral("Req_00005_01_c.doc")));
    }
}

void TestAttachmentsPage::saveAndDeleteKey()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    AttachmentsFixture fx(*db);
    const QString copy = QDir(fx.attachDir()).filePath(QStringLiteral("Req_00005_01_c.doc"));
    QVERIFY(AttachmentsFixture::writeFile(copy, "c").size());
    // The row has no display name, only the stored name "Req_00005_01_c.doc".
    fx.plantRow(5, 1, TAttachments::CopyAndLink, QStringLiteral("Req_00005_01_c.doc"), QString());
    PageFixture pf(fx);
    TAttachmentsPage &page = *pf.page;
    page.showRequest(5, false);
    page.selectAttachment(1);

    // Save proposes the display name and its extension's filter.
    QString proposed, filter;
    const QString target = fx.folder.filePath(QStringLiteral("saved.doc"));
    // Replaces the save dialog: it records the proposed name and filter and returns the target
    // without asking anyone.
    page.chooseSaveFile = [&](QWidget *, const QString &initial, const QString &offered) {
        proposed = initial;
        filter = offered;
        return target;
    };
    page.saveAttachment();
    // With no display name stored, "Req_00005_01_c.doc" is offered as "c.doc", and its extension
    // gives the "(*.doc)" filter.
    QCOMPARE(proposed, QStringLiteral("c.doc"));
    QCOMPARE(filter, QStringLiteral("(*.doc)"));
    QVERIFY(QFileInfo::exists(target));

    // Del in the list asks, and No keeps it all.
    int deleted = 0;
    page.rowDeleted = [&deleted] { ++deleted; };
    // Queued answers: the first confirmation gets No, the second Yes.
    MessageBoxRecorder boxes({IdNo, IdYes});
    // Without a window the delete button starts disabled, so it is enabled by hand before Del is
    // pressed in the list.
    page.button(QStringLiteral("DeleteAttachmentButton"))->setEnabled(true); // no window: enabled by hand
    QTest::keyClick(page.list(), Qt::Key_Delete);
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Confirm Delete Attachment")});
    QCOMPARE(boxes.requests().first().text, QStringLiteral("Delete Attachment: c.doc?"));
    // After No, the row is still in the table and rowDeleted has not fired.
    QCOMPARE(fx.rows(5).size(), 1);
    QCOMPARE(deleted, 0);
    // The second Del is answered Yes. The table row and the stored copy both go, and so does the
    // list item. rowDeleted fires exactly once.
    QTest::keyClick(page.list(), Qt::Key_Delete);
    QCOMPARE(deleted, 1);
    QVERIFY(fx.rows(5).isEmpty());
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(page.list()->topLevelItemCount(), 0);
}

QTEST_MAIN(TestAttachmentsPage)
#include "test_attachments_page.moc"
