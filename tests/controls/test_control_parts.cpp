// The controls' parts that need no database: the known values of a lookup
// combo, the process-wide combo registry with its value check, remembered
// hints, the extra button inside a focused box, label alignment and
// shortening, and the lookup combo's button and drop-down.

#include "controls/combo_registry.h"
#include "controls/combo_value_source.h"
#include "controls/control_button.h"
#include "controls/focus_marker.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_label.h"
#include "controls/known_values.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {

// A window shown and active, with no field entered.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    // Focusing the window itself leaves every field unentered, and hasFocus confirms that the
    // window took the focus.
    window.setFocus(Qt::OtherFocusReason);
    return window.hasFocus();
}

} // namespace

// Each test builds its widgets directly, with no data source; combo values come from
// FunctionComboValues.
class TestControlParts : public QObject
{
    Q_OBJECT

private slots:
    void knownValuesAreLowerCasedSortedAndSingle();
    void registryListsTheCombosOfAWindow();
    void registryChecksValuesAndOpensTheRefusedList();
    void rememberedHintIsTheOneBeforeTheFirstRule();
    void extraButtonSitsInsideTheFocusedEdit();
    void extraButtonOfAComboSitsLeftOfItsButton();
    void labelFollowsItsControl_data();
    void labelFollowsItsControl();
    void shortenedTexts_data();
    void shortenedTexts();
    void comboButtonAndDropDown();
    void infoButtonKeepsClearOfTheLabelAbove();
};

void TestControlParts::knownValuesAreLowerCasedSortedAndSingle()
{
    KnownValues known;
    // The input mixes cases, holds one duplicate that differs only in case, and has punctuation.
    known.assign({"Medium", "high", "HIGH", "Low", "O'Brien & Sons"});
    // Values are stored lower-cased and sorted, with "high" and "HIGH" kept once.
    QCOMPARE(known.values(), (QStringList{"high", "low", "medium", "o'brien & sons"}));
    QVERIFY(known.contains(QStringLiteral("hIgH")));
    QVERIFY(known.contains(QStringLiteral("O'BRIEN & SONS")));
    // Matching is on the whole value: a prefix is not found.
    QVERIFY(!known.contains(QStringLiteral("hig")));
    known.add(QStringLiteral("Aardvark"));
    // Adding "LOW" keeps a single "low", and "Aardvark" takes first place in the order.
    known.add(QStringLiteral("LOW"));
    QCOMPARE(known.values(), (QStringList{"aardvark", "high", "low", "medium", "o'brien & sons"}));
}

void TestControlParts::registryListsTheCombosOfAWindow()
{
    // The registry is process-wide, so counts are measured against what earlier tests left in it.
    const qsizetype before = TKestComboRegistry::combos().size();
    QWidget window;
    auto *first = new TKestDBComboEdit(&window);
    first->setDataField(QStringLiteral("_PRIORITY"));
    first->setEditText(QStringLiteral("High"));
    auto *second = new TKestDBComboEdit(&window);
    second->setDataField(QStringLiteral("_STATUS"));
    second->setEditText(QStringLiteral("Open"));
    auto *unbound = new TKestDBComboEdit(&window);
    unbound->setEditText(QStringLiteral("no field"));
    QWidget elsewhere;
    auto *other = new TKestDBComboEdit(&elsewhere);

    // Combos are listed per window in creation order, including the one with no field.
    QCOMPARE(TKestComboRegistry::combos(&window), (QList<TKestDBComboEdit *>{first, second, unbound}));
    QCOMPARE(TKestComboRegistry::combos(&elsewhere), QList<TKestDBComboEdit *>{other});
    // Four combos were made, across both windows.
    QCOMPARE(TKestComboRegistry::combos().size(), before + 4);
    // fieldValues joins each field and its text as field=text and skips the combo that has no
    // field.
    QCOMPARE(TKestComboRegistry::fieldValues(&window), (QStringList{"_PRIORITY=High", "_STATUS=Open"}));

    // Deleting a combo takes it out of the registry.
    delete second;
    QCOMPARE(TKestComboRegistry::combos(&window), (QList<TKestDBComboEdit *>{first, unbound}));
    delete other;
    QCOMPARE(TKestComboRegistry::combos().size(), before + 2);
}

void TestControlParts::registryChecksValuesAndOpensTheRefusedList()
{
    QWidget window;
    window.resize(300, 200);
    auto values = std::make_shared<FunctionComboValues>(QStringList{"High", "Low"});
    auto make = [&](const QString &text, int top) {
        auto *combo = new TKestDBComboEdit(&window);
        combo->setGeometry(10, top, 150, 24);
        combo->setTableCache(values);
        combo->setEditText(text);
        return combo;
    };
    TKestDBComboEdit *accepted = make(QStringLiteral("high"), 10);
    TKestDBComboEdit *empty = make(QString(), 40);
    TKestDBComboEdit *quickAdded = make(QStringLiteral("Soon"), 70);
    TKestDBComboEdit *refused = make(QStringLiteral("Never"), 100);
    // This combo is given no table cache.
    auto *noTable = new TKestDBComboEdit(&window);
    noTable->setEditText(QStringLiteral("anything"));
    QVERIFY(showActive(window));

    // The hook stands for the lookup cache's check: respells a known value,
    // quick-adds "Soon", finds "Never" nowhere.
    QStringList checked;
    // Returning 1 is what marks a combo as refused here; 0, 2 and 5 all let firstRefused pass the
    // combo by.
    const auto hook = [&](TKestDBComboEdit &combo, const QString &value) {
        checked.append(value);
        if (value.compare(QStringLiteral("high"), Qt::CaseInsensitive) == 0) {
            combo.enterText(QStringLiteral("High"));
            return 0;
        }
        return value == QStringLiteral("Soon") ? 2 : 1;
    };
    for (TKestDBComboEdit *combo : {accepted, empty, quickAdded, refused, noTable})
        combo->setCheckValue(hook);

    // Combos are checked, and the one whose check returned 1 comes back as the first refused.
    QCOMPARE(TKestComboRegistry::firstRefused(&window), refused);
    // Combos without a table or a text are not checked.
    QCOMPARE(checked, (QStringList{"high", "Soon", "Never"}));
    QCOMPARE(accepted->currentText(), QStringLiteral("High"));
    // The refused combo opens its list of values.
    QVERIFY(refused->view()->isVisible());
    refused->hidePopup();
    // Closing the list leaves the focus on the refused combo.
    QVERIFY(refused->hasFocus());

    refused->setEditText(QStringLiteral("Low"));
    // A result of 5 does not count as a refusal.
    refused->setCheckValue([](TKestDBComboEdit &, const QString &) { return 5; });
    checked.clear();
    QCOMPARE(TKestComboRegistry::firstRefused(&window), nullptr);
    // The accepted combo was respelled to "High" by the earlier check, so it is now checked under
    // its new text.
    QCOMPARE(checked, (QStringList{"High", "Soon"}));
}

void TestControlParts::rememberedHintIsTheOneBeforeTheFirstRule()
{
    TKestDBEdit edit;
    edit.setToolTip(QStringLiteral("Own hint"));
    // With no rule hint yet, the remembered hint is the tooltip itself.
    QCOMPARE(edit.rememberedHint(), QStringLiteral("Own hint"));
    edit.setRuleHint(QStringLiteral("First rule"));
    // A rule hint replaces the tooltip that is shown.
    QCOMPARE(edit.toolTip(), QStringLiteral("First rule"));
    edit.setRuleHint(QStringLiteral("Second rule"));
    QCOMPARE(edit.toolTip(), QStringLiteral("Second rule"));
    QCOMPARE(edit.rememberedHint(), QStringLiteral("Own hint"));

    // No hint before the rule: the remembered one is empty, not the rule's.
    TKestDBEdit bare;
    bare.setRuleHint(QStringLiteral("Rule"));
    QCOMPARE(bare.rememberedHint(), QString());
}

void TestControlParts::extraButtonSitsInsideTheFocusedEdit()
{
    QWidget window;
    window.resize(300, 120);
    auto *button = new TKestControlButton(TKestControlButton::Glyph::Calendar, &window);
    auto *first = new TKestDBEdit(&window);
    first->setGeometry(20, 10, 160, 24);
    auto *second = new TKestDBEdit(&window);
    second->setGeometry(20, 50, 200, 28);
    // One button is shared by the two edits.
    first->setExtraButton(button);
    second->setExtraButton(button);
    QVERIFY(showActive(window));
    // The button stays hidden until an edit takes the focus.
    QVERIFY(button->isHidden());

    first->setFocus(Qt::TabFocusReason);
    const int frame = first->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, first);
    // Focus moves the button into the focused edit as a child.
    QCOMPARE(button->parentWidget(), first);
    QVERIFY(button->isVisible());
    // The right edge sits just inside the frame: with a frame of 2 on the 160-wide edit, right is
    // 157.
    QCOMPARE(button->geometry().right(), first->width() - frame - 1);
    // The button fills the height between the frames: with a frame of 2, 24 - 4 = 20.
    QCOMPARE(button->height(), first->height() - 2 * frame);
    // The text stops short of the button.
    QCOMPARE(first->textMargins().right(), button->width());

    // A click on the button leaves the focus in the edit.
    QSignalSpy clicks(button, &QToolButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QVERIFY(first->hasFocus());

    // The same button moves to the next box.
    second->setFocus(Qt::TabFocusReason);
    QCOMPARE(button->parentWidget(), second);
    QCOMPARE(button->geometry().right(), second->width() - frame - 1);
    // The edit that lost the button gets its full text width back.
    QCOMPARE(first->textMargins().right(), 0);

    // Leaving hides it on the parent; a box destroyed while it holds the
    // button does not take the button with it.
    window.setFocus(Qt::OtherFocusReason);
    QCOMPARE(button->parentWidget(), &window);
    QVERIFY(button->isHidden());
    second->setFocus(Qt::TabFocusReason);
    QPointer<TKestControlButton> alive = button;
    // Deleting the edit that holds the button hands the button back to the window first, so the
    // QPointer stays set.
    delete second;
    QVERIFY(alive);
    QCOMPARE(button->parentWidget(), &window);
    QVERIFY(button->isHidden());
}

void TestControlParts::extraButtonOfAComboSitsLeftOfItsButton()
{
    QWidget window;
    window.resize(300, 120);
    auto *button = new TKestControlButton(TKestControlButton::Glyph::Calendar, &window);
    auto *combo = new TKestDBComboEdit(&window);
    combo->setGeometry(20, 10, 200, 26);
    combo->setTableCache(std::make_shared<FunctionComboValues>(QStringList{"High"}));
    combo->setExtraButton(button);
    QVERIFY(showActive(window));

    combo->setFocus(Qt::TabFocusReason);
    // The style option is built as for an editable combo, so that the style reports where the
    // arrow is drawn.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QCOMPARE(button->parentWidget(), combo);
    // The button ends one pixel left of the arrow area, and the line edit ends before the button
    // begins.
    QCOMPARE(button->geometry().right(), arrow.left() - 1);
    QVERIFY(combo->lineEdit()->geometry().right() < button->x());
}

void TestControlParts::labelFollowsItsControl_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("moved");
    // Mode 0 leaves the label where it was, 1 puts it above the control, and 2 puts it level with
    // the control.
    QTest::newRow("0 stays") << 0 << false;
    QTest::newRow("1 above") << 1 << true;
    QTest::newRow("2 level") << 2 << true;
}

void TestControlParts::labelFollowsItsControl()
{
    QFETCH(int, align);
    QFETCH(bool, moved);
    QWidget window;
    auto *label = new TKestLabel(QStringLiteral("&Title:"), &window);
    label->setGeometry(10, 5, 60, 20);
    auto *edit = new TKestDBEdit(&window);
    edit->setGeometry(80, 60, 120, 24);
    edit->setDisplayLabel(label);
    edit->setAlignLabel(align);
    // Hidden widgets hear of their moves when shown.
    window.show();
    // The label's focus control and its Qt buddy both become the edit.
    QCOMPARE(label->FocusControl(), edit);
    QCOMPARE(label->buddy(), edit);

    const auto expectedTop = [&] {
        if (!moved)
            return 5;
        // In mode 1 the label's top is one pixel above its height from the edit's top: an edit at
        // y 60 with a font height of 16 gives 60 - 16 - 1 = 43.
        return align == 1 ? edit->y() - QFontMetrics(label->font()).height() - 1 : edit->y();
    };
    QCOMPARE(label->y(), expectedTop());
    QCOMPARE(label->x(), 10);
    edit->move(80, 120);
    // Moving the edit moves the label with it, while x stays at 10.
    QCOMPARE(label->y(), expectedTop());
}

void TestControlParts::shortenedTexts_data()
{
    QTest::addColumn<QString>("text");
    // Widths are counted in advances of 'W' so that the rows hold for any font.
    QTest::addColumn<int>("widthInW");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << QStringLiteral("Title") << 10 << false;
    QTest::newRow("too long") << QStringLiteral("Customer Reference Number") << 8 << true;
    // Zero width leaves room for nothing, not even the dots.
    QTest::newRow("no room at all") << QStringLiteral("Title") << 0 << true;
}

void TestControlParts::shortenedTexts()
{
    QFETCH(QString, text);
    QFETCH(int, widthInW);
    QFETCH(bool, cut);
    const QFontMetrics metrics(QApplication::font());
    const int width = widthInW * metrics.horizontalAdvance(u'W');
    const QString shortened = TKestLabel::shortened(text, metrics, width);
    if (!cut) {
        QCOMPARE(shortened, text);
        return;
    }
    QVERIFY(shortened.endsWith(QStringLiteral("...")));
    const QString kept = shortened.chopped(3);
    // The part kept before the dots is a leading part of the text.
    QVERIFY(text.startsWith(kept));
    // The longest beginning that fits with its dots, or nothing when none does.
    if (!kept.isEmpty())
        QVERIFY(metrics.horizontalAdvance(shortened) <= width);
    if (kept.size() < text.size())
        QVERIFY(metrics.horizontalAdvance(text.left(kept.size() + 1) + QStringLiteral("...")) > width);

    TKestLabel label(text);
    label.resize(width, 20);
    // A label with ellipsis turned on shows the same text as the static function gives at the
    // label's width.
    label.setShowElipsis(true);
    QCOMPARE(label.shownText(), shortened);
}

void TestControlParts::comboButtonAndDropDown()
{
    QWidget window;
    window.resize(300, 120);
    QStringList values{"High", "Low"};
    auto *combo = new TKestDBComboEdit(&window);
    combo->setGeometry(20, 10, 80, 24);
    // The lambda holds the list by reference, so values added later appear on the next read.
    combo->setTableCache(std::make_shared<FunctionComboValues>([&values] { return values; }));
    auto *plain = new TKestComboEdit(&window);
    plain->setGeometry(20, 50, 120, 24);
    QVERIFY(showActive(window));

    // The plain combo edit always has its button; the lookup combo only while focused,
    // its text running over the button's place meanwhile.
    QVERIFY(plain->isButtonVisible());
    QVERIFY(!combo->isButtonVisible());
    // The text's right edge is recorded while the combo is unfocused and its button is away.
    const int unfocusedRight = combo->lineEdit()->geometry().right();
    combo->setFocus(Qt::TabFocusReason);
    QVERIFY(combo->isButtonVisible());
    QVERIFY(combo->lineEdit()->geometry().right() < unfocusedRight);

    // The drop-down reads the table again before the owner hears of it, and
    // is as wide as its widest value needs.
    values << QStringLiteral("A value much wider than the combo itself");
    QStringList seen;
    // When dropDown fires, the combo's items have already been refilled from the table.
    connect(combo, &TKestComboEdit::dropDown, this, [&] { seen = combo->items(); });
    combo->showPopup();
    QCOMPARE(seen, values);
    // The expected width is the widest text, plus the scroll-bar extent, plus 8.
    const int wanted = combo->view()->fontMetrics().horizontalAdvance(values.last())
        + combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo) + 8;
    QCOMPARE(combo->view()->minimumWidth(), wanted);
    combo->hidePopup();
    // The text the user had stays through the refill.
    QCOMPARE(combo->currentText(), QString());

    window.setFocus(Qt::OtherFocusReason);
    QVERIFY(!combo->isButtonVisible());
    // Leaving the combo hides its button and empties its item list.
    QCOMPARE(combo->count(), 0);
}

void TestControlParts::infoButtonKeepsClearOfTheLabelAbove()
{
    QWidget window;
    window.resize(300, 120);
    auto *info = new TKestControlButton(TKestControlButton::Glyph::Info, &window);
    auto *label = new TKestLabel(QStringLiteral("A label as long as the combo under it"), &window);
    label->setGeometry(20, 30, 260, 18);
    auto *combo = new TKestDBComboEdit(&window);
    combo->setGeometry(20, 50, 160, 24);
    combo->setTableCache(std::make_shared<FunctionComboValues>(QStringList{"High"}));
    combo->setInfoButton(info);
    combo->setDisplayLabel(label);
    // Mode 1 puts the label above the combo, which is where the info button also goes.
    combo->setAlignLabel(1);
    combo->setEditText(QStringLiteral("High"));
    QVERIFY(showActive(window));
    QVERIFY(info->isHidden());

    combo->setFocus(Qt::TabFocusReason);
    QVERIFY(info->isVisible());
    // Over the label's text it would hide words: it stands at the combo's right edge.
    QCOMPARE(info->x(), combo->geometry().right() + 1);
    // The button's bottom sits 2 pixels above the combo's top: a combo at y 50 gives 48.
    QCOMPARE(info->geometry().bottom(), combo->y() - 2);

    // A short label leaves room above the combo's right end.
    label->setText(QStringLiteral("Priority:"));
    // Moving the combo places the info button again.
    combo->move(20, 60);
    // With room above, the button overlaps the combo's right end by two thirds of its width: a
    // 24-wide button starts at right + 1 - 16.
    QCOMPARE(info->x(), combo->geometry().right() + 1 - info->width() * 2 / 3);
}

// Widgets need a full QApplication, so this file uses QTEST_MAIN rather than the GUI-less main.
QTEST_MAIN(TestControlParts)
#include "test_control_parts.moc"
