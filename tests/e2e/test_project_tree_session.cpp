// The Project Tree as a user meets it, in the client run as kest runs it on a
// demo installation: from a request opened in the detail window, Tools >
// Project Tree shows its tree; Add there makes another request its child (the
// tree and the Related page follow), a click on the child's line moves the
// detail window to it (the tree follows), and Delete there removes the
// parent relationship again.

#include "database/catalog.h"
#include "detail/ui/detail_tree_form.h"
#include "detail/ui/prob_form.h"
#include "detail/ui/relate_form.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using Engine::Backend;

class TestProjectTreeSession : public QObject
{
    Q_OBJECT

private slots:
    void addFollowAndDelete_data()
    {
        addBackendColumn();
        addBackendRows("ADMIN");
    }
    void addFollowAndDelete();
};

namespace {

const int RelatedTab = 3;

void clickLine(TDetailTreeForm *tree, int line)
{
    QTreeWidget *view = tree->outlineView();
    QTreeWidgetItem *item = tree->itemOfLine(line);
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

} // namespace

void TestProjectTreeSession::addFollowAndDelete()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    const TFieldNames &f = catalog().fields();
    const QString log = catalog().tableName(CatalogTable::Log);
    const QString relations = catalog().tableName(CatalogTable::LogRel);
    // Two requests of the demo related to nothing yet.
    const QStringList free =
        client->installation().rows("SELECT " + f.id + " FROM " + log + " WHERE " + f.id + " NOT IN (SELECT " + f.id
                                    + " FROM " + relations + ") ORDER BY " + f.id);
    QVERIFY(free.size() >= 2);
    // The lower ID first, as the relation rows are ordered.
    const QString parent = free.at(0);
    const QString child = free.at(1);
    const auto titleOf = [&](const QString &id) {
        return client->installation().rows("SELECT " + f.title + " FROM " + log + " WHERE " + f.id + " = " + id).value(0);
    };
    const auto statusOf = [&](const QString &id) {
        return client->installation().rows("SELECT " + f.status + " FROM " + log + " WHERE " + f.id + " = " + id).value(0);
    };
    const auto relationRows = [&] {
        return client->installation().rows("SELECT " + f.id + ", " + f.relation + ", " + f.otherId + " FROM " + relations
                                           + " WHERE " + f.id + " IN (" + child + ", " + parent + ") ORDER BY " + f.id);
    };

    // Open the detail window from the grid, go to the parent-to-be, and
    // open its Project Tree.
    TTimForm *main = client->mainWindow();
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    main->grid()->first();
    emit main->grid()->doubleClicked();
    auto *window = qobject_cast<TProbForm *>(client->waitForWindow("DetailView"));
    QVERIFY(window);
    window->gotoBox()->setText(parent);
    QTest::keyClick(window->gotoBox(), Qt::Key_Return);
    QCOMPARE(window->shownId(), parent);
    QVERIFY(window->trigger("ProjectTreeItem"));
    TDetailTreeForm *tree = TDetailTreeForm::instance();
    QVERIFY(tree);
    QVERIFY(tree->isVisible());
    QCOMPARE(tree->windowTitle(), "Project Tree - Work Request " + parent);
    const QString parentLine = " " + parent + "   " + titleOf(parent);
    QCOMPARE(tree->outline().lines, QStringList({"Tree", parentLine, "Peers of Work Request " + parent, " None"}));
    QCOMPARE(tree->outline().statuses.at(1), statusOf(parent));
    QCOMPARE(tree->selectedLine(), 1);

    // Add from the tree: the other request as a child of this one.
    client->whenWindowShows("RelateForm", [&](QWidget *shown) {
        auto *form = static_cast<TRelateForm *>(shown);
        form->relateToEdit()->setText(child);
        form->choiceButton(TRelateChoices::ChildChoice)->setChecked(true);
        form->okButton()->click();
    });
    QVERIFY(tree->addButton()->isEnabled());
    QTest::mouseClick(tree->addButton(), Qt::LeftButton);
    QCOMPARE(client->windows().pending(), QStringList());
    QCOMPARE(client->boxCaptions(), QStringList());
    QCOMPARE(relationRows(), QStringList({parent + "|2|" + child, child + "|1|" + parent}));
    const QString childLine = "  " + child + "   " + titleOf(child);
    QCOMPARE(tree->outline().lines,
             QStringList({"Tree", parentLine, childLine, "Peers of Work Request " + parent, " None"}));
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 1 "));
    QVERIFY(QFileInfo(client->grab(tree, "project-tree")).size() > 0);

    // A click on the child's line moves the detail window there; the tree
    // follows the window and selects the child's own line.
    clickLine(tree, 2);
    QCOMPARE(window->shownId(), child);
    QCOMPARE(tree->windowTitle(), "Project Tree - Work Request " + child);
    QCOMPARE(tree->outline().lines,
             QStringList({"Tree", parentLine, childLine, "Peers of Work Request " + child, " None"}));
    QCOMPARE(tree->selectedLine(), 2);

    // Delete on the child's line removes its parent relationship.
    QVERIFY(tree->deleteButton()->isEnabled());
    client->answerBoxes({IdYes});
    QTest::mouseClick(tree->deleteButton(), Qt::LeftButton);
    QCOMPARE(client->boxes().last().caption, QStringLiteral("Confirm Delete Relationship"));
    QCOMPARE(client->boxes().last().text, QStringLiteral("Delete parent / child relationship?"));
    QCOMPARE(relationRows(), QStringList());
    QCOMPARE(tree->outline().lines,
             QStringList({"Tree", " " + child + "   " + titleOf(child), "Peers of Work Request " + child, " None"}));
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 0 "));
}

KEST_CLIENT_TEST_MAIN(TestProjectTreeSession)
#include "test_project_tree_session.moc"
