// The Changes window as a new user meets it, in the client run as kest runs
// it on a demo installation: a row selected, Tools > Change History... shows
// that work request's demo changes, and the window follows the next row.

#include "detail/ui/change_info_form.h"
#include "database/catalog.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QFileInfo>
#include <QTabBar>
#include <QtTest>

using Engine::Backend;

class TestChangeHistorySession : public QObject
{
    Q_OBJECT

private slots:
    // The backend rows feed the QFETCH(Backend, backend) below, so the test runs once for each
    // backend these helpers list.
    void historyFollowsTheSelectedRow_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void historyFollowsTheSelectedRow();
};

void TestChangeHistorySession::historyFollowsTheSelectedRow()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    TTimForm *main = client->mainWindow();
    // Index 2 is the third tab, "All Records" in the demo's tab list, so the grid holds every work
    // request.
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    TFilterDBGrid *grid = main->grid();
    grid->first();
    const QString first = grid->currentId().toString();
    QVERIFY(!first.isEmpty());

    QVERIFY(client->triggerMenu({"Tools", "Change History..."}));
    auto *form = qobject_cast<TChangeInfoForm *>(client->waitForWindow("ChangesView"));
    QVERIFY(form);
    // The trailing space keeps an ID such as 1 from matching a title for 12.
    QVERIFY2(form->windowTitle().startsWith("Change History - " + first + ' '), qPrintable(form->windowTitle()));
    const TFieldNames &f = catalog().fields();
    // Counts the change rows straight from the installation's database, apart from what the form
    // shows.
    const auto changeRows = [&](const QString &id) {
        return client->installation()
            .rows("SELECT COUNT(*) FROM " + catalog().tableName(CatalogTable::LogChg) + " WHERE " + f.id + " = " + id)
            .value(0)
            .toInt();
    };
    QVERIFY(changeRows(first) > 0);
    // Retries until the text appears, because the viewer may be filled after the window shows.
    QTRY_VERIFY(form->viewer()->toPlainText().contains("Change History: " + first));
    QVERIFY(form->viewer()->toPlainText().contains(" edit by "));
    QVERIFY(QFileInfo(client->grab(form, "change-history")).size() > 0);

    // Moving the grid's row must retitle and refill the open form without reopening it.
    grid->next();
    const QString second = grid->currentId().toString();
    QVERIFY(second != first);
    QVERIFY2(form->windowTitle().startsWith("Change History - " + second + ' '), qPrintable(form->windowTitle()));
    // A request without change rows leaves the viewer empty instead of showing a heading.
    if (changeRows(second) > 0)
        QVERIFY(form->viewer()->toPlainText().contains("Change History: " + second));
    else
        QVERIFY(form->viewer()->toPlainText().isEmpty());
    QCOMPARE(client->boxCaptions(), QStringList());

    // The form is closed before the logout.
    form->close();
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestChangeHistorySession)
#include "test_change_history_session.moc"
