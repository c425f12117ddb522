// The lookup editor as a new user meets it, in the client run as kest runs
// it on a demo installation: Admin > Priority..., New, "Urgent" typed, Save;
// the value is in the table with its revision moved, the client's own lookup
// cache lists it, and a second client's Priority combo offers it once its
// revision check has run (its clock moved past the minute, never waited).

#include "controls/table_detail.h"
#include "database/catalog.h"
#include "mainview/lookup_cache_setup.h"
#include "mainview/lookup_editor.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/lookup_combo_binding.h"
#include "mainview/ui/lookup_form.h"
#include "mainview/ui/tim_form.h"
#include "controls/kest_db_combo_edit.h"
#include "platform/engine/session.h"
#include "support/kest_client_harness.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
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
    void everyLookupOfTheAdminMenuOpens_data() { addBackendColumn(); addBackendRows("ADMIN"); }
    void everyLookupOfTheAdminMenuOpens();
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

    // A second client on the same database, its Priority combo bound to its
    // own lookup cache, which has read the table before Urgent exists.
    Engine::Session otherSession;
    otherSession.setUserName(QStringLiteral("WS2"));
    otherSession.addAlias(QStringLiteral("Kest"), client->installation().params());
    QDateTime otherClock = QDateTime::currentDateTime();
    LookupCacheSetup::TOptions options;
    options.database = otherSession.database(QStringLiteral("Kest"));
    options.clock = [&otherClock] { return otherClock; };
    const std::unique_ptr<TQuilLookupCache> otherCache = LookupCacheSetup::create(options);
    TKestDBComboEdit otherCombo;
    QVERIFY(LookupComboBinding::bind(otherCombo, *otherCache, QStringLiteral("Priority")));
    const auto offered = [&otherCombo] {
        otherCombo.refillItems();
        QStringList items;
        for (int i = 0; i < otherCombo.count(); ++i)
            items << otherCombo.itemText(i);
        return items;
    };
    QVERIFY(offered().contains("1-Urgent"));
    QVERIFY(!offered().contains("Urgent"));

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

    // Within the minute the other client trusts what it read; after it, the
    // revision check finds the bump and the combo offers the new value.
    QVERIFY(!offered().contains("Urgent"));
    otherClock = otherClock.addSecs(61);
    QVERIFY(offered().contains("Urgent"));
    QVERIFY(otherCombo.isKnownValue("urgent"));

    form->close();
    QVERIFY(client->logOut());
}

// Each lookup table of the demo, and People, opens from its Admin item in the
// editor on its own rows, without a box.
void TestLookupEditorSession::everyLookupOfTheAdminMenuOpens()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    QMenu *admin = nullptr;
    for (QAction *action : client->mainWindow()->menuBar()->actions())
        if (action->menu() && action->text().remove(u'&') == QLatin1String("Admin"))
            admin = action->menu();
    QVERIFY(admin);
    int opened = 0;
    for (QAction *item : admin->actions()) {
        const bool people = item->objectName() == QLatin1String("PeopleItem");
        if (!people && !item->objectName().startsWith(QLatin1String("Lookup_")))
            continue;
        const QString table = people ? catalog().tableName(CatalogTable::People) : item->objectName().mid(7);
        QVERIFY2(item->isEnabled(), qPrintable(table));
        item->trigger();
        auto *form = qobject_cast<TLookupForm *>(client->waitForWindow("LookupAdminView"));
        QVERIFY2(form, qPrintable(table));
        QCOMPARE(form->editor().cache()->TableName().toLower(), table.toLower());
        QCOMPARE(client->boxCaptions(), QStringList());
        QVERIFY2(form->recordPanel()->ItemCount() > 0, qPrintable(table));
        client->grab(form, "lookup-editor-" + table.toLower());
        form->close();
        QCoreApplication::processEvents();
        ++opened;
    }
    QVERIFY(opened >= 10);
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestLookupEditorSession)
#include "test_lookup_editor_session.moc"
