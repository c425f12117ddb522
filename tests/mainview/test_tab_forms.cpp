// The tab dialogs offscreen through their own classes: New/Modify/Delete Tab
// (what OK allows, a refused label keeps the dialog open, delete asks) and
// Tab Display Settings (each choice applies to the tab bar and is stored).

#include "core/ini_memo.h"
#include "database/catalog.h"
#include "mainview/quil_tab_list.h"
#include "mainview/ui/new_tab_form.h"
#include "mainview/ui/tab_prop_form.h"
#include "platform/engine/table.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"
#include "support/memory_settings_store.h"
#include "support/message_box_recorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Tabs "A", "B", "C" on open records; no database needed to build tabs from base sets.
struct Tabs
{
    Tabs()
    {
        for (const char *label : {"A", "B", "C"}) {
            TFilterTable &table = list.AddTab(QString::fromLatin1(label), list.Count());
            SelectBaseSet(table, BaseSets::OpenRecords, QStringLiteral("JSMITH"));
        }
        list.SetCurrent(0);
        list.ClearModified();
    }

    TQuilTabList list;
    Engine::Table main{nullptr, TCatalog().tableName(CatalogTable::Log)};
};

} // namespace

class TestTabForms : public QObject
{
    Q_OBJECT

private slots:
    void newTabThroughTheDialog();
    void okFollowsLabelAndListFile();
    void duplicateLabelKeepsTheDialogOpen();
    void deleteShowsTheTabReadOnlyAndAsks();
    void styleButtonsApplyAtOnceAndAreStored_data();
    void styleButtonsApplyAtOnceAndAreStored();
    void storedLookIsShownAndApplied();
};

void TestTabForms::newTabThroughTheDialog()
{
    Tabs tabs;
    TNewTabForm form(tabs.list, TTabEditor::Kind::New, -1, tabs.main, QStringLiteral("JSMITH"));
    QCOMPARE(form.windowTitle(), QStringLiteral("New Tab Properties"));
    QCOMPARE(form.recordSetBox()->count(), 5);
    QCOMPARE(form.recordSetBox()->currentIndex(), int(BaseSets::OpenRecords));
    QCOMPARE(form.positionBox()->currentText(), QStringLiteral("C"));

    QTest::keyClicks(form.labelEdit(), "Mine");
    QTest::keyClicks(form.descriptionEdit(), "What I own");
    form.recordSetBox()->setCurrentIndex(BaseSets::OwnerRecords);
    form.positionBox()->setCurrentIndex(0);
    form.okButton()->click();

    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(tabs.list.Labels(), QStringList({"A", "Mine", "B", "C"}));
    QCOMPARE(tabs.list.Current(), 1);
    QCOMPARE(BaseSetOf(*tabs.list.TableAt(1)), int(BaseSets::OwnerRecords));
    QCOMPARE(tabs.list.TableAt(1)->Title(), QStringLiteral("What I own"));
    QVERIFY(tabs.list.Modified());
}

void TestTabForms::okFollowsLabelAndListFile()
{
    Tabs tabs;
    TNewTabForm form(tabs.list, TTabEditor::Kind::New, -1, tabs.main, QString());
    form.chooseListFile = [](const QString &) { return QStringLiteral("/lists/open.atl"); };
    QVERIFY(!form.okButton()->isEnabled());
    QVERIFY(form.recordSetBox()->isEnabled());
    QVERIFY(!form.listFileEdit()->isEnabled());

    QTest::keyClicks(form.labelEdit(), "X");
    QVERIFY(form.okButton()->isEnabled());
    form.listFileButton()->click();
    QVERIFY(!form.recordSetBox()->isEnabled());
    QVERIFY(form.browseButton()->isEnabled());
    QVERIFY(!form.okButton()->isEnabled());
    form.browseButton()->click();
    QCOMPARE(form.listFileEdit()->text(), QStringLiteral("/lists/open.atl"));
    QVERIFY(form.okButton()->isEnabled());
    form.currentTabButton()->click();
    QVERIFY(!form.browseButton()->isEnabled());
    form.labelEdit()->clear();
    QVERIFY(!form.okButton()->isEnabled());
}

void TestTabForms::duplicateLabelKeepsTheDialogOpen()
{
    Tabs tabs;
    MessageBoxRecorder boxes;
    TNewTabForm form(tabs.list, TTabEditor::Kind::New, -1, tabs.main, QString());
    QTest::keyClicks(form.labelEdit(), "b");
    form.descriptionEdit()->setFocus();
    form.okButton()->click();

    QCOMPARE(boxes.captions(), QStringList{"Duplicate Tab Name"});
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(form.focusWidget(), form.labelEdit());
    QCOMPARE(tabs.list.Count(), 3);
    QVERIFY(!tabs.list.Modified());

    // Modifying "B" keeps its label without complaint.
    TNewTabForm modify(tabs.list, TTabEditor::Kind::Modify, 1, tabs.main, QString());
    QCOMPARE(modify.windowTitle(), QStringLiteral("Modify Tab Properties - B"));
    QCOMPARE(modify.labelEdit()->text(), QStringLiteral("B"));
    modify.okButton()->click();
    QCOMPARE(modify.result(), int(QDialog::Accepted));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(tabs.list.Labels(), QStringList({"A", "B", "C"}));
}

void TestTabForms::deleteShowsTheTabReadOnlyAndAsks()
{
    Tabs tabs;
    tabs.list.TableAt(1)->SetTitle(QStringLiteral("Second"));
    MessageBoxRecorder boxes({IdNo, IdYes});
    TNewTabForm form(tabs.list, TTabEditor::Kind::Delete, 1, tabs.main, QString());
    QCOMPARE(form.windowTitle(), QStringLiteral("Delete Tab"));
    QCOMPARE(form.okButton()->text(), QStringLiteral("Delete"));
    QCOMPARE(form.labelEdit()->text(), QStringLiteral("B"));
    QCOMPARE(form.descriptionEdit()->text(), QStringLiteral("Second"));
    QVERIFY(form.labelEdit()->isReadOnly());
    QVERIFY(form.descriptionEdit()->isReadOnly());

    form.okButton()->click(); // No
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(tabs.list.Count(), 3);
    form.okButton()->click(); // Yes
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(boxes.captions(), QStringList({"Confirm Delete Tab", "Confirm Delete Tab"}));
    QCOMPARE(tabs.list.Labels(), QStringList({"A", "C"}));

    // The static entry refuses the last tab without asking.
    TQuilTabList single;
    single.AddTab(QStringLiteral("Only"), 0);
    QVERIFY(!TNewTabForm::deleteTab(single, 0));
    QCOMPARE(boxes.requests().size(), 2);
}

void TestTabForms::styleButtonsApplyAtOnceAndAreStored_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("optionsEnabled");
    QTest::newRow("Top") << 0 << int(QTabBar::RoundedNorth) << false;
    QTest::newRow("Bottom") << 3 << int(QTabBar::RoundedSouth) << false;
    QTest::newRow("Left") << 1 << int(QTabBar::RoundedWest) << true;
    QTest::newRow("Right") << 2 << int(QTabBar::RoundedEast) << true;
    QTest::newRow("Buttons") << 4 << int(QTabBar::RoundedNorth) << true;
}

void TestTabForms::styleButtonsApplyAtOnceAndAreStored()
{
    QFETCH(int, tag);
    QFETCH(int, shape);
    QFETCH(bool, optionsEnabled);
    MemorySettingsStore registry;
    registry.WriteInteger("Tabs.Style", "Style", tag == 0 ? 2 : 0);
    QTabBar bar;
    bar.addTab(QStringLiteral("One"));
    TTabPropForm form(&bar, registry);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tab Display Settings"));

    form.styleButton(tag)->click();
    QCOMPARE(int(bar.shape()), shape);
    QCOMPARE(registry.ReadInteger("Tabs.Style", "Style", -1), tag);
    QCOMPARE(form.multipleLinesBox()->isEnabled(), optionsEnabled);
    QCOMPARE(form.wideTabsBox()->isEnabled(), optionsEnabled);
    QCOMPARE(bar.styleSheet().isEmpty(), tag != 4);
    if (!optionsEnabled)
        return;
    form.multipleLinesBox()->click();
    QVERIFY(registry.ReadBool("Tabs.Style", "Lines", false));
    QVERIFY(!bar.usesScrollButtons());
    form.wideTabsBox()->click();
    QVERIFY(registry.ReadBool("Tabs.Style", "Wide", false));
    QVERIFY(bar.expanding());
    form.okButton()->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestTabForms::storedLookIsShownAndApplied()
{
    MemorySettingsStore registry;
    registry.WriteInteger("Tabs.Style", "Style", 2);
    registry.WriteBool("Tabs.Style", "Lines", true);
    QTabBar bar;
    TTabPropForm::apply(&bar, registry);
    QCOMPARE(bar.shape(), QTabBar::RoundedEast);
    QVERIFY(!bar.usesScrollButtons());

    TTabPropForm form(&bar, registry);
    QVERIFY(form.styleButton(2)->isChecked());
    QVERIFY(form.multipleLinesBox()->isChecked());
    QVERIFY(!form.wideTabsBox()->isChecked());

    // A style the program does not know reads as Top.
    registry.WriteInteger("Tabs.Style", "Style", 9);
    TTabPropForm::apply(&bar, registry);
    QCOMPARE(bar.shape(), QTabBar::RoundedNorth);
}

QTEST_MAIN(TestTabForms)
#include "test_tab_forms.moc"
