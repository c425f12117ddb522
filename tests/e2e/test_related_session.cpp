// The Related page as a user meets it, in the client run as kest runs it on
// a demo installation: a request opened from the grid is related as the
// child of another through "Add Relationship", the page lists the parent,
// Goto moves to it (where the page lists the child), and Delete there removes
// both rows; each row written or deleted leaves its change row. A copy made
// as a child lists its parent once it is saved.

#include "database/catalog.h"
#include "detail/related_items_model.h"
#include "detail/ui/prob_form.h"
#include "detail/ui/relate_form.h"
#include "detail/ui/related_page.h"
#include "detail/work_request_editor.h"
#include "mainview/ui/tim_form.h"
#include "recordsets/ui/filter_db_grid.h"
#include "support/kest_client_harness.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QFileInfo>
#include <QtTest>

using Engine::Backend;

class TestRelatedSession : public QObject
{
    Q_OBJECT

private slots:
    void relateGotoAndDelete_data()
    {
        addBackendColumn();
        addBackendRows("ADMIN");
    }
    void relateGotoAndDelete();
};

namespace {

const int RelatedTab = 3;

QString scalar(KestClientHarness &client, const QString &sql)
{
    return client.installation().rows(sql).value(0);
}

// The grid's rows as "ID|Title|Relationship".
QStringList shownRows(const TRelatedPage *page)
{
    QStringList rows;
    const QAbstractItemModel *model = page->grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + '|' + model->index(row, 1).data().toString() + '|'
                + model->index(row, 2).data().toString();
    return rows;
}

} // namespace

void TestRelatedSession::relateGotoAndDelete()
{
    QFETCH(Backend, backend);
    KEST_CLIENT_HARNESS(client, backend);
    QVERIFY(client->start("ADMIN"));
    const TFieldNames &f = catalog().fields();
    const QString log = catalog().tableName(CatalogTable::Log);
    const QString relations = catalog().tableName(CatalogTable::LogRel);
    const QString changes = catalog().tableName(CatalogTable::LogChg);
    // Two requests of the demo that are related to nothing yet.
    const QStringList free =
        client->installation().rows("SELECT " + f.id + " FROM " + log + " WHERE " + f.id + " NOT IN (SELECT " + f.id
                                    + " FROM " + relations + ") ORDER BY " + f.id);
    QVERIFY(free.size() >= 2);
    const QString child = free.at(0);
    const QString parent = free.at(1);
    const QString parentTitle = scalar(*client, "SELECT " + f.title + " FROM " + log + " WHERE " + f.id + " = " + parent);
    const QString childTitle = scalar(*client, "SELECT " + f.title + " FROM " + log + " WHERE " + f.id + " = " + child);
    const auto relationRows = [&] {
        return client->installation().rows("SELECT " + f.id + ", " + f.relation + ", " + f.otherId + " FROM "
                                           + relations + " WHERE " + f.id + " IN (" + child + ", " + parent + ") OR "
                                           + f.otherId + " IN (" + child + ", " + parent + ") ORDER BY " + f.id);
    };
    const auto relationChanges = [&] {
        return scalar(*client,
                      "SELECT COUNT(*) FROM " + changes + " WHERE " + f.id + " IN (" + child + ", " + parent + ") AND "
                          + f.changeInfo + " LIKE '%LogRel%'")
            .toInt();
    };

    // Open the detail window from the grid, then go to the child-to-be.
    TTimForm *main = client->mainWindow();
    QTest::mouseClick(main->tabBar(), Qt::LeftButton, {}, main->tabBar()->tabRect(2).center());
    main->grid()->first();
    emit main->grid()->doubleClicked();
    auto *window = qobject_cast<TProbForm *>(client->waitForWindow("DetailView"));
    QVERIFY(window);
    window->gotoBox()->setText(child);
    QTest::keyClick(window->gotoBox(), Qt::Key_Return);
    QCOMPARE(window->shownId(), child);
    auto *page = window->findChild<TRelatedPage *>("RelatedPage");
    QVERIFY(page);
    window->pages()->setCurrentIndex(RelatedTab);
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 0 "));
    QVERIFY(!page->gotoButton()->isEnabled());
    QVERIFY(page->addButton()->isEnabled());

    // Add Relationship: the other request, "Parent of" this one, OK.
    QString offered;
    client->whenWindowShows("RelateForm", [&](QWidget *shown) {
        auto *form = static_cast<TRelateForm *>(shown);
        offered = form->relateWhatEdit()->text() + '|' + form->choiceButton(TRelateChoices::ParentChoice)->text();
        form->relateToEdit()->setText(parent);
        form->choiceButton(TRelateChoices::ParentChoice)->setChecked(true);
        QVERIFY(form->okButton()->isEnabled());
        form->okButton()->click();
    });
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QCOMPARE(client->windows().pending(), QStringList());
    QCOMPARE(offered, child + ' ' + childTitle + "|Parent of " + child);
    QCOMPARE(client->boxCaptions(), QStringList());
    QCOMPARE(relationRows(), QStringList({child + "|1|" + parent, parent + "|2|" + child}));
    QCOMPARE(relationChanges(), 2);
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 1 "));
    QCOMPARE(shownRows(page), QStringList{parent + '|' + parentTitle + "|Parent"});
    QCOMPARE(window->modeText(), QStringLiteral("Edit"));
    QVERIFY(page->gotoButton()->isEnabled());
    QVERIFY(page->deleteButton()->isEnabled());

    // Goto: the pending edit is saved (stamped for the relation) and the
    // window shows the parent, whose page lists the child.
    QTest::mouseClick(page->gotoButton(), Qt::LeftButton);
    QCOMPARE(client->boxCaptions(), QStringList());
    QCOMPARE(window->shownId(), parent);
    QCOMPARE(window->modeText(), QStringLiteral("View"));
    QCOMPARE(shownRows(page), QStringList{child + '|' + childTitle + "|Child"});
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 1 "));
    window->pages()->setCurrentIndex(RelatedTab);
    QVERIFY(QFileInfo(client->grab(window, "related-page")).size() > 0);

    // Delete Relationship on the parent's page, answered Yes: both rows go.
    window->pages()->setCurrentIndex(RelatedTab);
    page->grid()->setCurrentIndex(page->grid()->model()->index(0, 0));
    client->answerBoxes({IdYes});
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    QCOMPARE(client->boxes().last().caption, QStringLiteral("Confirm Delete Relationship"));
    QCOMPARE(client->boxes().last().text, QStringLiteral("Delete parent / child relationship?"));
    QCOMPARE(relationRows(), QStringList());
    QCOMPARE(relationChanges(), 4);
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 0 "));
    QCOMPARE(shownRows(page), QStringList{"||"});
    QVERIFY(!page->deleteButton()->isEnabled());
    QVERIFY(window->trigger("SaveItem"));
    QCOMPARE(window->modeText(), QStringLiteral("View"));

    // Duplicate as Child: once the copy is saved its page lists its parent.
    QVERIFY(window->trigger("DuplicateChildItem"));
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 0 "));
    QVERIFY(window->trigger("SaveItem"));
    QVERIFY(window->shownId() != parent);
    QCOMPARE(window->pages()->tabText(RelatedTab), QStringLiteral(" Related - 1 "));
    QCOMPARE(shownRows(page), QStringList{parent + '|' + parentTitle + "|Parent"});
    QVERIFY(client->logOut());
}

KEST_CLIENT_TEST_MAIN(TestRelatedSession)
#include "test_related_session.moc"
