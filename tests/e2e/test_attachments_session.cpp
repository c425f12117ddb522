// Attachments as a user meets them, in the client run as kest runs it on a
// demo installation: open a work request, attach a file as copy-and-link
// through "Create Attachment", see it listed, open it (the opener records
// it), save the work request, and delete the attachment with its copy.

#include "core/message_box.h"
#include "core/startup_state.h"
#include "database/catalog.h"
#include "detail/attachment_files.h"
#include "detail/ui/attach_dialog.h"
#include "detail/ui/attachments_page.h"
#include "detail/ui/prob_form.h"
#include "mainview/ui/tim_form.h"
#include "platform/ui/file_opener.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using Engine::Backend;

class TestAttachmentsSession : public QObject
{
    Q_OBJECT

private slots:
    void attachOpenAndDelete_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void attachOpenAndDelete();
};

void TestAttachmentsSession::attachOpenAndDelete()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    QStringList opened;
    FileOpener::setOpener([&opened](const QString &path) {
        opened << path;
        return true;
    });
    struct RestoreOpener
    {
        ~RestoreOpener() { FileOpener::setOpener({}); }
    } restore;

    TTimForm *main = client->mainWindow();
    const QString id = client->selectFirstOfAllRequests();
    TFilterDBGrid *grid = main->grid();
    QVERIFY(!id.isEmpty());
    emit grid->doubleClicked();
    auto *window = qobject_cast<TProbForm *>(client->waitForWindow("DetailView"));
    QVERIFY(window);
    auto *page = window->findChild<TAttachmentsPage *>("AttachmentsPage");
    QVERIFY(page);
    const int pageIndex = window->pages()->indexOf(page);
    const QString attachments = catalog().tableName(CatalogTable::LogAtt);
    const TFieldNames &f = catalog().fields();
    const int before = client->installation().rows("SELECT COUNT(*) FROM " + attachments + " WHERE " + f.id + " = " + id)
                           .value(0)
                           .toInt();
    QCOMPARE(window->pages()->tabText(pageIndex), QStringLiteral(" Attachments - %1").arg(before));

    // Attach: the user picks the file and keeps "Copy and link".
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("plan.doc"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the plan");
    }
    page->runDialog = [&](TAttachDialog &dialog) {
        dialog.chooseFile = [&source](QWidget *) { return source; };
        dialog.browseButton()->click();
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    };
    QVERIFY(page->button("AttachButton")->isEnabled());
    page->button("AttachButton")->click();
    QCOMPARE(client->boxCaptions(), QStringList());
    QCOMPARE(window->modeText(), QStringLiteral("Edit"));
    QCOMPARE(window->pages()->tabText(pageIndex), QStringLiteral(" Attachments - %1").arg(before + 1));
    window->pages()->setCurrentIndex(pageIndex);
    QVERIFY(QFileInfo(client->grab(window, "attachments-page")).size() > 0);
    QTreeWidget *list = page->list();
    QTreeWidgetItem *item = list->currentItem();
    QVERIFY(item);
    QCOMPARE(item->text(0), QStringLiteral("plan.doc"));
    const QString storedName = client->installation()
                                   .rows("SELECT " + f.attachName + " FROM " + attachments + " WHERE " + f.id + " = "
                                         + id + " AND " + f.attachId + " = " + item->data(0, Qt::UserRole).toString())
                                   .value(0);
    const QString copy = QDir(startupState().attachmentDirectory).filePath(storedName);
    QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));

    // Open: the copy in the attachment folder goes to the opener.
    emit list->itemDoubleClicked(item, 0);
    QCOMPARE(opened, QStringList{copy});

    // Save: the work request the attachment changed is saved.
    QVERIFY(window->trigger("SaveItem"));
    QCOMPARE(client->boxCaptions(), QStringList());
    QCOMPARE(window->modeText(), QStringLiteral("View"));

    // Delete with Yes: the row and the copy go.
    client->answerBoxes({IdYes});
    page->button("DeleteAttachmentButton")->click();
    QCOMPARE(client->boxCaptions().last(), QStringLiteral("Confirm Delete Attachment"));
    QCOMPARE(client->boxes().last().text, QStringLiteral("Delete Attachment: plan.doc?"));
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(QFileInfo::exists(source));
    QCOMPARE(window->pages()->tabText(pageIndex), QStringLiteral(" Attachments - %1").arg(before));
    QCOMPARE(client->installation().rows("SELECT COUNT(*) FROM " + attachments + " WHERE " + f.id + " = " + id).value(0),
             QString::number(before));

    // A file dropped on the window opens the dialog on its path; OK attaches
    // it and shows the Attachments page. A file of another computer is not taken.
    const auto drop = [&](const QUrl &url) {
        QMimeData data;
        data.setUrls({url});
        // The drag enters the window first, which makes it the drop's target.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
        return event.isAccepted();
    };
    QStringList offered;
    page->runDialog = [&](TAttachDialog &dialog) {
        offered << dialog.path();
        dialog.setKind(1); // "Copy the file"
        dialog.okButton()->click();
        return dialog.result() == QDialog::Accepted;
    };
    window->pages()->setCurrentIndex(0);
    QVERIFY(!drop(QUrl(QStringLiteral("https://example.com/plan.doc"))));
    QCOMPARE(offered, QStringList());
    QVERIFY(drop(QUrl::fromLocalFile(source)));
    QCOMPARE(offered, QStringList{source});
    QCOMPARE(window->pages()->currentWidget(), page);
    QCOMPARE(window->pages()->tabText(pageIndex), QStringLiteral(" Attachments - %1").arg(before + 1));
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("plan.doc"));
    QCOMPARE(list->currentItem()->toolTip(0), "Copied from: " + source);
    QVERIFY(window->trigger("SaveItem"));
    QCOMPARE(window->modeText(), QStringLiteral("View"));
}

KEST_CLIENT_TEST_MAIN(TestAttachmentsSession)
#include "test_attachments_session.moc"
