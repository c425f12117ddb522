// The Project Tree window offscreen on both backends: one window per run,
// shown or only followed, the outline with its status column and own line
// selected, the buttons' enabling, a click re-targeting the detail window
// while Open brings it up, Add and Delete writing and rebuilding, a planted
// loop ending with its message, and the placement kept under "ProjectView".

#include "detail/ui/detail_tree_form.h"

#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"
#include "work_request_fixture.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Engine;

namespace {

// Items 1 to 6; 2 and 4 are children of 1, 3 a child of 2, 5 a peer of 3.
struct Fixture : WorkRequestData
{
    explicit Fixture(const TestDatabase &db) : WorkRequestData(db)
    {
        for (int id = 1; id <= 6; ++id)
            addRequest(id,
                       {{f().title, QStringLiteral("Item %1").arg(id)},
                        {f().status, id % 2 ? QStringLiteral("Open") : QStringLiteral("Closed")}});
        plantRelations(QStringLiteral("2 1 1;1 2 2;4 1 1;1 2 4;3 1 2;2 2 3;3 0 5;5 0 3"));
        environment.database = database;
        environment.catalog = &catalog;
        environment.workData = &data;
        environment.registry = &registry;
        environment.canEdit = [this] { return editAllowed; };
        environment.openDetail = [this](qint64 id, bool show) { opened << QStringLiteral("%1 %2").arg(id).arg(show); };
        environment.relationsChanged = [this](qint64 id) { changed << id; };
        environment.askRelation = [this](const TRelateChoices &) { return answer; };
    }
    ~Fixture() { delete TDetailTreeForm::instance(); }

    // Each outline row as the window shows it: indent by depth, text, status.
    static QStringList rows(const TDetailTreeForm &form)
    {
        QStringList shown;
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            shown << QString(depth, QLatin1Char('.')) + item->text(0) + QLatin1Char('|') + item->text(1);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < form.outlineView()->topLevelItemCount(); ++i)
            walk(form.outlineView()->topLevelItem(i), 0);
        return shown;
    }

    MemorySettingsStore registry;
    TDetailTreeForm::TEnvironment environment;
    bool editAllowed = true;
    QStringList opened;
    QList<qint64> changed;
    std::optional<TRelatedCommands::TAnswer> answer;
};

QStringList boxTexts(const MessageBoxRecorder &boxes)
{
    QStringList texts;
    for (const MessageBoxRequest &box : boxes.requests())
        texts << box.caption + QLatin1Char('|') + box.text;
    return texts;
}

} // namespace

class TestDetailTreeForm : public QObject
{
    Q_OBJECT

private slots:
    void showAndFollow_data() { backendRows(); }
    void showAndFollow();
    void clickOpenAndButtons_data() { backendRows(); }
    void clickOpenAndButtons();
    void addAndDelete_data() { backendRows(); }
    void addAndDelete();
    void loopShowsItsMessage_data() { backendRows(); }
    void loopShowsItsMessage();

private:
    static void backendRows()
    {
        addBackendColumn();
        addBackendRows("tree window");
    }
};

void TestDetailTreeForm::showAndFollow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);

    // Without show nothing is made.
    QVERIFY(!TDetailTreeForm::showProjectTree(fx.environment, 3, false));
    QVERIFY(!TDetailTreeForm::instance());

    TDetailTreeForm *form = TDetailTreeForm::showProjectTree(fx.environment, 3, true);
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->size(), QSize(535, 360));
    QCOMPARE(form->windowTitle(), QStringLiteral("Project Tree - Work Request 3"));
    QCOMPARE(Fixture::rows(*form),
             (QStringList{"Tree|", ".1   Item 1|Open", "..2   Item 2|Closed", "...3   Item 3|Open",
                          "..4   Item 4|Closed", "Peers of Work Request 3|", ".5   Item 5|Open"}));
    QCOMPARE(form->selectedLine(), 3);
    QCOMPARE(form->outlineView()->currentItem()->text(0), QStringLiteral("3   Item 3"));
    QVERIFY(form->outlineView()->currentItem()->parent()->isExpanded());

    // A visible window follows without show; the same window is reused.
    QCOMPARE(TDetailTreeForm::showProjectTree(fx.environment, 6, false), form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Project Tree - Work Request 6"));
    QCOMPARE(Fixture::rows(*form), (QStringList{"Tree|", ".6   Item 6|Closed", "Peers of Work Request 6|", ".None|"}));

    // Closing hides it and keeps its placement; hidden, it does not follow.
    form->move(40, 50);
    form->close();
    QVERIFY(!form->isVisible());
    QCOMPARE(TDetailTreeForm::instance(), form);
    QVERIFY(!fx.registry.values.keys().filter(QStringLiteral("ProjectView/")).isEmpty());
    QCOMPARE(TDetailTreeForm::showProjectTree(fx.environment, 3, false), form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Project Tree - Work Request 6"));

    // A work request not saved yet.
    TDetailTreeForm::showProjectTree(fx.environment, 0, true);
    QCOMPARE(form->windowTitle(), QStringLiteral("Project Tree - New Work Request"));
    QCOMPARE(Fixture::rows(*form), (QStringList{"Tree|", "Peers of New Work Request|", ".None|"}));
    QCOMPARE(form->selectedLine(), -1);
    QVERIFY(!form->openButton()->isEnabled());
}

void TestDetailTreeForm::clickOpenAndButtons()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    TDetailTreeForm *form = TDetailTreeForm::showProjectTree(fx.environment, 3, true);

    struct Expect
    {
        int line;
        bool open, add, del;
    };
    // Tree, root, 2, 3 (own), 4, Peers heading, peer 5.
    const QList<Expect> expected = {{0, false, false, false}, {1, true, true, false}, {2, true, true, true},
                                    {3, true, true, true},    {4, true, true, true},  {5, false, false, false},
                                    {6, true, true, true}};
    for (const Expect &e : expected) {
        form->selectLine(e.line);
        QCOMPARE(form->openButton()->isEnabled(), e.open);
        QCOMPARE(form->addButton()->isEnabled(), e.add);
        QCOMPARE(form->deleteButton()->isEnabled(), e.del);
    }
    QCOMPARE(form->openButton()->toolTip(), QStringLiteral("Open Work Request"));
    QCOMPARE(form->openButton()->statusTip(), QStringLiteral("Opens the current Work Request"));
    QCOMPARE(form->addButton()->toolTip(), QStringLiteral("Add Relationship"));
    QCOMPARE(form->deleteButton()->toolTip(), QStringLiteral("Delete Parent Relationship"));

    // Without edit permission only Open is left.
    fx.editAllowed = false;
    form->selectLine(2);
    QVERIFY(form->openButton()->isEnabled());
    QVERIFY(!form->addButton()->isEnabled());
    QVERIFY(!form->deleteButton()->isEnabled());

    // A click on a tree line re-targets without showing; on a heading or a
    // peer line nothing happens; Open (and a double click) show.
    const auto click = [form](int line) {
        QTreeWidgetItem *item = form->itemOfLine(line);
        QTreeWidget *view = form->outlineView();
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    };
    click(4);
    click(0);
    click(6);
    QCOMPARE(fx.opened, QStringList{"4 0"});
    QCOMPARE(form->selectedLine(), 6);
    form->openButton()->click();
    QCOMPARE(fx.opened, (QStringList{"4 0", "5 1"}));
    // A double click is a click, then the double click.
    click(2);
    QTreeWidget *view = form->outlineView();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(form->itemOfLine(2)).center());
    QCOMPARE(fx.opened, (QStringList{"4 0", "5 1", "2 0", "2 1"}));
}

void TestDetailTreeForm::addAndDelete()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    TDetailTreeForm *form = TDetailTreeForm::showProjectTree(fx.environment, 3, true);

    // Add makes 6 a child of the tree's item, whatever line is selected.
    form->selectLine(1);
    fx.answer = TRelatedCommands::TAnswer{QStringLiteral("6"), TRelateChoices::ChildChoice};
    form->addButton()->click();
    QCOMPARE(fx.changed, QList<qint64>{3});
    QCOMPARE(Fixture::rows(*form).mid(3, 2), (QStringList{"...3   Item 3|Open", "....6   Item 6|Closed"}));
    QCOMPARE(form->selectedLine(), 3);

    // Delete on the line of 4 takes 4's parent relation, after a Yes.
    MessageBoxRecorder boxes({IdNo, IdYes});
    form->selectLine(int(form->outline().lines.indexOf(QStringLiteral("  4   Item 4"))));
    form->deleteButton()->click();
    QVERIFY(fx.relations().contains(QStringLiteral("4 1 1")));
    form->selectLine(int(form->outline().lines.indexOf(QStringLiteral("  4   Item 4"))));
    form->deleteButton()->click();
    QCOMPARE(boxTexts(boxes), (QStringList(2, "Confirm Delete Relationship|Delete parent / child relationship?")));
    QVERIFY(!fx.relations().contains(QStringLiteral("4 1 1")));
    QVERIFY(!fx.relations().contains(QStringLiteral("1 2 4")));
    QVERIFY(!form->outline().lines.contains(QStringLiteral("  4   Item 4")));
    QCOMPARE(form->selectedLine(), 3);
}

void TestDetailTreeForm::loopShowsItsMessage()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Fixture fx(*db);
    fx.plantRelations(QStringLiteral("3 2 1"));
    MessageBoxRecorder boxes;
    TDetailTreeForm *form = TDetailTreeForm::showProjectTree(fx.environment, 3, true);
    QCOMPARE(boxTexts(boxes), QStringList{"Project Tree|Links are corrupted.\rDelete the parent relationship for 1"});
    QVERIFY(form->isEnabled());
    QCOMPARE(Fixture::rows(*form).first(), QStringLiteral("Tree|"));
}

QTEST_MAIN(TestDetailTreeForm)
#include "test_detail_tree_form.moc"
