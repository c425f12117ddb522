// The "Add Relationship" dialog and the detail window's Related page,
// offscreen through their own classes: the dialog's captions, its Parent
// choice and OK; the page's grid, caption count, buttons and hints over a
// work-request record set on both backends, Add through an answered dialog,
// Delete, and a double-click that goes to the related item.

#include "detail/ui/relate_form.h"
#include "detail/ui/related_page.h"

#include "core/message_box.h"
#include "detail/related_items_model.h"
#include "related_fixture.h"
#include "support/message_box_recorder.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace Engine;
using RelatedFixture::Fixture;

// The dialog is tested once per typed-text row. The page is tested once per backend row, and each
// run opens its own test database.
class TestRelatedPage : public QObject
{
    Q_OBJECT

private slots:
    void relateForm_data();
    void relateForm();
    void page_data()
    {
        // One row per test backend; page() fetches the Backend column to open a database of that
        // kind.
        addBackendColumn();
        addBackendRows("page");
    }
    void page();
};

void TestRelatedPage::relateForm_data()
{
    // Each row gives whether item 12 already has a parent, the text typed into "Relate to", and
    // whether OK must then be enabled. Empty text, blanks only and the new request's caption all
    // leave OK disabled; "14" enables it.
    QTest::addColumn<bool>("hasParent");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("okEnabled");
    QTest::newRow("a root, an ID typed") << false << "14" << true;
    QTest::newRow("a root, nothing typed") << false << "" << false;
    QTest::newRow("blanks only") << false << "   " << false;
    QTest::newRow("the new request's text") << false << "New Work Request" << false;
    QTest::newRow("an item with a parent") << true << "14" << true;
}

void TestRelatedPage::relateForm()
{
    QFETCH(bool, hasParent);
    QFETCH(QString, typed);
    QFETCH(bool, okEnabled);
    // Item 12 titled "Twelve": the captions embed the ID, so the radio buttons read "Peer of 12",
    // and the read-only edit shows ID and title joined by a space.
    TRelateForm form(TRelateChoices(12, QStringLiteral("Twelve"), hasParent));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Add Relationship"));
    QCOMPARE(form.relateWhatEdit()->text(), QStringLiteral("12 Twelve"));
    QVERIFY(form.relateWhatEdit()->isReadOnly());
    QCOMPARE(form.relateToEdit()->text(), QString());
    QCOMPARE(form.choiceButton(TRelateChoices::PeerChoice)->text(), QStringLiteral("Peer of 12"));
    QCOMPARE(form.choiceButton(TRelateChoices::ChildChoice)->text(), QStringLiteral("Child of 12"));
    QCOMPARE(form.choiceButton(TRelateChoices::ParentChoice)->text(), QStringLiteral("Parent of 12"));
    QVERIFY(form.choiceButton(TRelateChoices::PeerChoice)->isChecked());
    // Parent is offered only to an item that has no parent yet; Peer starts checked and Child is
    // always enabled in these rows.
    QCOMPARE(form.choiceButton(TRelateChoices::ParentChoice)->isEnabled(), !hasParent);
    QVERIFY(form.choiceButton(TRelateChoices::ChildChoice)->isEnabled());
    // Before anything is typed OK is disabled in every row.
    QVERIFY(!form.okButton()->isEnabled());
    QStringList labels;
    for (const QLabel *label : form.findChildren<QLabel *>())
        labels << label->text();
    // The labels are compared in the order findChildren returns them, so reordering the form's
    // labels changes this list.
    QCOMPARE(labels, QStringList({"Relate What:", "Relate to:"}));
    QCOMPARE(form.findChild<QGroupBox *>()->title(), QStringLiteral("As:"));

    // Typed key by key, as a user would, so the edit's change handling decides OK's state.
    QTest::keyClicks(form.relateToEdit(), typed);
    QCOMPARE(form.okButton()->isEnabled(), okEnabled);
    // On the button's circle: a wide button's middle may lie past its text.
    QRadioButton *child = form.choiceButton(TRelateChoices::ChildChoice);
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(6, child->height() / 2));
    // The answer carries the clicked choice and the typed text unchanged, even in rows where OK
    // stays disabled: the blanks row gives otherId "   ".
    QCOMPARE(form.answer().choice, TRelateChoices::ChildChoice);
    QCOMPARE(form.answer().otherId, typed);
    // kindOf maps each of the three radio choices to its TWorkData relation kind; all three are
    // checked here.
    QCOMPARE(TRelateChoices::kindOf(form.answer().choice), int(TWorkData::OtherIsChild));
    QCOMPARE(TRelateChoices::kindOf(TRelateChoices::ParentChoice), int(TWorkData::OtherIsParent));
    QCOMPARE(TRelateChoices::kindOf(TRelateChoices::PeerChoice), int(TWorkData::Peer));
}

void TestRelatedPage::page()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    // Each link is planted in both directions, 12 with 14 and 12 with 16, so item 12 starts with
    // two related items.
    fx.plantRelations(QStringLiteral("12 0 14;14 0 12;12 3 16;16 3 12"));
    // The page reads everything through this context: the fixture's database and catalog, its
    // editor, its save object and its work data.
    TDetailPageContext context;
    context.environment.database = fx.database;
    context.environment.catalog = &fx.catalog;
    context.editor = fx.editor.get();
    context.save = fx.save.get();
    context.workData = &fx.data;
    TRelatedPage page(context);
    page.resize(500, 200);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Records every message box the page raises and answers from a queue filled with addAnswers.
    MessageBoxRecorder boxes;

    // The grid, its hint and the buttons' hints.
    QCOMPARE(page.showRequest(12, false), 2);
    QCOMPARE(page.grid()->toolTip(), QStringLiteral("Related items"));
    QCOMPARE(page.gotoButton()->toolTip(), QStringLiteral("Goto Related Item"));
    QCOMPARE(page.addButton()->toolTip(), QStringLiteral("Add Relationship"));
    QCOMPARE(page.deleteButton()->toolTip(), QStringLiteral("Delete Relationship"));
    QCOMPARE(page.grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
    // Row 0 is item 14, "Fourteen". Row 1 is item 16, whose relation column reads "Dependant".
    QCOMPARE(page.grid()->model()->index(0, 1).data().toString(), QStringLiteral("Fourteen"));
    QCOMPARE(page.grid()->model()->index(1, 2).data().toString(), QStringLiteral("Dependant"));
    QVERIFY(page.gotoButton()->isEnabled());
    QVERIFY(page.addButton()->isEnabled());
    QVERIFY(page.deleteButton()->isEnabled());

    // A request being created lists nothing and cannot relate yet.
    QCOMPARE(page.showRequest(12, true), 0);
    // The returned count (0) and the grid model's row count (1) differ here. That is why Goto and
    // Delete are checked as disabled rather than relying on an empty grid.
    QCOMPARE(page.grid()->model()->rowCount(), 1);
    QVERIFY(!page.gotoButton()->isEnabled());
    QVERIFY(!page.deleteButton()->isEnabled());
    // Without the edit right: Goto only.
    fx.canEdit = false;
    // Showing the request again reads canEdit anew; the count is still 2.
    QCOMPARE(page.showRequest(12, false), 2);
    QVERIFY(page.gotoButton()->isEnabled());
    QVERIFY(!page.addButton()->isEnabled());
    QVERIFY(!page.deleteButton()->isEnabled());
    fx.canEdit = true;
    // Commands are re-evaluated once the right is restored, so Add and Delete work in the later
    // steps.
    page.updateCommands();

    // Add: 10 as the parent of 12; the page lists it at once.
    int asked = 0;
    // Stands in for the dialog: it answers ID 10 as Parent only while Parent is enabled, otherwise
    // it cancels. asked counts how often the page opened it.
    page.setAskRelation([&asked](const TRelateChoices &choices) {
        ++asked;
        return choices.enabled(TRelateChoices::ParentChoice)
            ? std::optional<TRelatedCommands::TAnswer>({QStringLiteral("10"), TRelateChoices::ParentChoice})
            : std::nullopt;
    });
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    QCOMPARE(asked, 1);
    // A successful add raises no message box.
    QCOMPARE(boxes.captions(), QStringList());
    // The add writes both directions of the 10–12 link, "10 2 12" and "12 1 10", beside the
    // planted rows. The fixture lists relations in ascending order.
    QCOMPARE(fx.relations(), QStringLiteral("10 2 12;12 0 14;12 1 10;12 3 16;14 0 12;16 3 12"));
    // Three relations now. The new one takes row 1 with relation caption "Parent", moving 16 down.
    QCOMPARE(page.model()->relationCount(), 3);
    QCOMPARE(page.grid()->model()->index(1, 0).data().toString(), QStringLiteral("10"));
    QCOMPARE(page.grid()->model()->index(1, 2).data().toString(), QStringLiteral("Parent"));
    // A second time "Parent of" is no longer offered.
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    // The page still asks, but 12 now has a parent, so the stub cancels and the relations stay as
    // they were.
    QCOMPARE(asked, 2);
    QCOMPARE(fx.relations(), QStringLiteral("10 2 12;12 0 14;12 1 10;12 3 16;14 0 12;16 3 12"));

    // Delete the parent row, answered Yes: both rows go.
    page.grid()->setCurrentIndex(page.grid()->model()->index(1, 0));
    // Queued for the confirmation box the delete raises.
    boxes.addAnswers({IdYes});
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    QCOMPARE(boxes.requests().last().text, QStringLiteral("Delete parent / child relationship?"));
    // Both directions of the 10–12 link are gone; the planted rows remain.
    QCOMPARE(fx.relations(), QStringLiteral("12 0 14;12 3 16;14 0 12;16 3 12"));
    QCOMPARE(page.model()->relationCount(), 2);
    // The save object is told the Relations detail changed.
    QVERIFY(fx.save->detailChanged(TWorkRequestSave::Relations));

    // A double-click on the peer's row goes there (the pending edit is saved first).
    const QRect cell = page.grid()->visualRect(page.grid()->model()->index(0, 1));
    // The single click makes the cell current before the double-click acts on it. After the jump
    // the editor holds 14 in view mode, and the page shows 14's relations, whose first row is 12.
    QTest::mouseClick(page.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(page.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(fx.editor->currentId(), QStringLiteral("14"));
    QCOMPARE(fx.editor->mode(), TWorkRequestEditor::ViewMode);
    QCOMPARE(page.model()->shownId(), 14);
    QCOMPARE(page.grid()->model()->index(0, 0).data().toString(), QStringLiteral("12"));
}

QTEST_MAIN(TestRelatedPage)
#include "test_related_page.moc"
