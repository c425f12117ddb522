// The lookup editor as a new user meets it, in the client run as kest runs
// it on a demo installation: Admin > Priority..., New, "Urgent" typed, Save;
// the value is in the table with its revision moved, and the client's own
// lookup cache lists it.

#include "controls/table_detail.h"
#include "database/catalog.h"
#include "mainview/lookup_editor.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/lookup_form.h"
#include "support/kest_client_harness.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>

using Engine::Backend;

class TestLookupEditorSession : public QObject
{
    Q_OBJECT

private slots:
    void addPriorityFromTheAdminMenu_data() { addBackendColumn(); addBackendRows("ADMIN adds Urgent"); }
    void addPriorityFromTheAdminMenu();
};

void TestLookupEditorSession::addPriorityFromTheAdminMenu()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    const QString priorities = catalog().tableName(CatalogTable::Priority);
    const QString priority = catalog().fields().priority;
    const QString urgent = "SELECT COUNT(*) FROM " + priorities + " WHERE " + priority + " = 'Urgent'";
    const QString revision = "SELECT " + catalog().fields().revision + " FROM "
        + catalog().tableName(CatalogTable::RevTable) + " WHERE " + catalog().fields().revisionName + " = 'priority'";
    const QStringList revisionBefore = client->installation().rows(revision);
    QCOMPARE(client->installation().rows(urgent), QStringList{"0"}); // the demo has "1-Urgent"

    QVERIFY(client->triggerMenu({"Admin", "Priority..."}));
    auto *form = qobject_cast<TLookupForm *>(client->waitForWindow("LookupAdminView"));
    QVERIFY(form);
    QCOMPARE(form->editor().cache()->TableName(), QStringLiteral("Priority"));

    form->action("NewButton")->trigger();
    auto *edit = qobject_cast<QLineEdit *>(form->recordPanel()->ControlOfField(priority));
    QVERIFY(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "Urgent");
    form->action("SaveButton")->trigger();
    QCOMPARE(client->boxCaptions(), QStringList());
    QVERIFY(!form->editor().isEditing());

    QCOMPARE(client->installation().rows(urgent), QStringList{"1"});
    QVERIFY(client->installation().rows(revision) != revisionBefore);
    QVERIFY(form->editor().values().contains("Urgent"));
    QVERIFY(QFileInfo(client->grab(form, "lookup-editor-priority")).size() > 0);

    form->close();
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestLookupEditorSession)
#include "test_lookup_editor_session.moc"
