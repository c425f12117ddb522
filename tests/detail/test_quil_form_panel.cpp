// The work request's field panel built over a work request table offscreen:
// where labels, controls and separators go, a yes/no field as one check box
// without a label, the effort pair sharing a row, re-layout on resize, the
// owner's events, and the detail window's choice of controls.
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_label.h"
#include "detail/form_panel_layout.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "detail/rules_admin_fixture.h"
#include "detail/ui/form_panel_controls.h"
#include "detail/ui/quil_form_panel.h"
#include "platform/engine/data_source.h"
#include "recordsets/filter_table.h"

#include <QFontMetrics>

using Engine::Backend;
using namespace FormPanelLayout;

namespace {

// The fixture's work request table open behind a panel 500 × 400 wide.
struct PanelFixture : RulesAdminFixture
{
    explicit PanelFixture(const TestDatabase &db) : RulesAdminFixture(db), table(database, logTable()), source(&table)
    {
        table.open();
        panel.setDatasource(&source);
        panel.resize(500, 400);
        QStringList columns = catalog.defaultFormColumns();
        columns[0] += QStringLiteral(";Marker1_;NoSuchField");
        panel.setCurrentFields(columns);
        panel.setPairedFields(catalog.pairedFields());
    }

    QRect place(const QString &field) const
    {
        QWidget *control = panel.FindControl(field);
        return control ? control->geometry() : QRect();
    }

    TFilterTable table;
    Engine::DataSource source;
    TQuilFormPanel panel;
};

} // namespace

class TestQuilFormPanel : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        addBackendColumn();
        addBackendRows("build");
    }
    void build();
    void relayout();
    void events();
    void detailWindowChoice();
};

// Columns side by side at equal widths, each field a label with its control
// below; the yes/no field one row without a label; the effort pair at half
// width on one row; separators between the columns; names found in any case.
void TestQuilFormPanel::build()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    PanelFixture f(*db);
    f.table.findField(f.f().extRefId)->setDisplayLabel(QStringLiteral("R&D Ref"));
    f.panel.show();
    f.panel.BuildForm();

    const int w = (500 - 92) / 4;
    // An "&" in a label is no access key.
    QCOMPARE(f.panel.FindLabel(f.f().extRefId)->text(), QStringLiteral("R&&D Ref"));
    const QList<int> widths{w, w, w, w};
    const int labelHeight = QFontMetrics(f.panel.font()).size(Qt::TextSingleLine, QStringLiteral("X")).height();
    const int row = f.panel.rowHeight();
    const int firstControlTop = VerticalStep + labelHeight + LabelToControl;

    // Column 0: status at the top, its label above it.
    QCOMPARE(f.place(f.f().status.toUpper()), QRect(16, firstControlTop, w, row));
    TKestLabel *statusLabel = f.panel.FindLabel(f.f().status);
    QVERIFY(statusLabel);
    QCOMPARE(statusLabel->geometry(), QRect(16, VerticalStep, w, labelHeight));
    QVERIFY(statusLabel->isVisible());
    QCOMPARE(statusLabel->text(), f.table.findField(f.f().status)->displayLabel());
    QCOMPARE(statusLabel->FocusControl(), f.panel.FindControl(f.f().status));
    QCOMPARE(statusLabel->objectName(), f.table.findField(f.f().status)->fieldName() + QStringLiteral("Label"));
    QVERIFY(qobject_cast<TKestDBEdit *>(f.panel.FindControl(f.f().status)));
    QCOMPARE(f.place(f.f().extStatus).top(), firstControlTop + row + RowGap + labelHeight + LabelToControl);
    QCOMPARE(f.panel.FindControl(QStringLiteral("NoSuchField")), nullptr);

    // The yes/no field: one row, no label, caption = the field's label.
    auto *marker = qobject_cast<TKestDBCheckBox *>(f.panel.FindControl(QStringLiteral("marker1_")));
    QVERIFY(marker);
    QCOMPARE(f.panel.FindLabel(QStringLiteral("Marker1_")), nullptr);
    QCOMPARE(marker->text(), f.table.findField(QStringLiteral("Marker1_"))->displayLabel());
    const QRect company = f.place(f.f().company);
    QCOMPARE(marker->geometry(), QRect(16, company.bottom() + 1 + RowGap, w, row));

    // Column 3: the estimate with the actual effort beside it, half width each.
    const int x3 = columnLeft(widths, 3);
    const QRect estimate = f.place(f.f().estEffort);
    const QRect actual = f.place(f.f().actEffort);
    QCOMPARE(estimate.left(), x3);
    QCOMPARE(estimate.width(), pairedWidth(w));
    QCOMPARE(actual, QRect(partnerLeft(x3, pairedWidth(w)), estimate.top(), pairedWidth(w), row));
    QCOMPARE(f.panel.FindLabel(f.f().actEffort)->geometry(),
             QRect(actual.left(), estimate.top() - labelHeight - LabelToControl, partnerLabelWidth(pairedWidth(w)),
                   labelHeight));

    // Separators between the columns, down the panel.
    const QList<QFrame *> separators = f.panel.separators();
    QCOMPARE(separators.size(), 3);
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(separators.at(i - 1)->frameShape(), QFrame::VLine);
        QCOMPARE(separators.at(i - 1)->x(), separatorLeft(widths, i));
        QCOMPARE(separators.at(i - 1)->y(), SeparatorTop);
    }

    // Bound to the table: the controls show the record's values.
    auto *status = dynamic_cast<TKestDataControl *>(f.panel.FindControl(f.f().status));
    QVERIFY(status);
    QCOMPARE(status->DataSource(), &f.source);

    if (!qEnvironmentVariableIsEmpty("KEST_GRAB_DIR"))
        f.panel.grab().save(qEnvironmentVariable("KEST_GRAB_DIR") + QStringLiteral("/quil_form_panel.png"));
}

// A resize re-places the same controls; weights share the width when
// Autosize is off (50, 10, 20, 20 of 500 pixels: 204, 41, 82, 82).
void TestQuilFormPanel::relayout()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    PanelFixture f(*db);
    f.panel.show();
    f.panel.BuildForm();
    QWidget *status = f.panel.FindControl(f.f().status);
    QCOMPARE(status->width(), 102);

    f.panel.resize(700, 400);
    QCOMPARE(f.panel.FindControl(f.f().status), status);
    QCOMPARE(status->width(), (700 - 92) / 4);

    f.panel.resize(500, 400);
    f.panel.setAutosize(false);
    for (int i = 0; i < 4; ++i)
        f.panel.setColumnWeight(i, QList<int>{50, 10, 20, 20}.at(i));
    f.panel.ReLayout();
    const QList<int> widths{204, 41, 82, 82};
    QCOMPARE(status->width(), 204);
    QCOMPARE(f.place(f.f().product), QRect(columnLeft(widths, 1), status->y(), 41, f.panel.rowHeight()));
    QCOMPARE(f.place(f.f().author).width(), 82);
    QCOMPARE(f.place(f.f().reqType).width(), 82);
    QCOMPARE(f.panel.columnWeight(7), DefaultWeight);
}

// The owner's events: OnCreateField may skip a field, AfterCreateControl sees
// each control, BeforeClearForm and AfterLoadForm frame every build;
// DesignMode leaves the controls unbound.
void TestQuilFormPanel::events()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    PanelFixture f(*db);
    QStringList created;
    int cleared = 0;
    int loaded = 0;
    f.panel.OnCreateField = [&](Engine::Field &field, QWidget *&control, TKestLabel *) {
        if (field.fieldName().compare(f.f().company, Qt::CaseInsensitive) != 0)
            control = new TKestDBEdit(f.panel.content());
    };
    f.panel.AfterCreateControl = [&](Engine::Field &field, QWidget *&, TKestLabel *) { created << field.fieldName(); };
    f.panel.BeforeClearForm = [&] { ++cleared; };
    f.panel.AfterLoadForm = [&] {
        ++loaded;
        QVERIFY(f.panel.FindControl(f.f().status));
    };
    f.panel.setDesignMode(true);
    f.panel.BuildForm();
    QCOMPARE(cleared, 1);
    QCOMPARE(loaded, 1);
    QCOMPARE(f.panel.FindControl(f.f().company), nullptr);
    QCOMPARE(f.panel.FindLabel(f.f().company), nullptr);
    QVERIFY(!created.contains(f.table.findField(f.f().company)->fieldName()));
    QVERIFY(created.contains(f.table.findField(f.f().actEffort)->fieldName()));
    QCOMPARE(dynamic_cast<TKestDataControl *>(f.panel.FindControl(f.f().status))->DataSource(), nullptr);

    const QPointer<QWidget> old = f.panel.FindControl(f.f().status);
    f.panel.BuildForm();
    QCOMPARE(cleared, 2);
    QCOMPARE(loaded, 2);
    QVERIFY(!old);
    f.panel.ClearForm();
    QCOMPARE(f.panel.FindControl(f.f().status), nullptr);
    QVERIFY(f.panel.separators().isEmpty());
}

// A field whose rule names a lookup table gets a lookup combo; yes/no fields
// a check box; any other field, text ones without a lookup table included, an edit.
void TestQuilFormPanel::detailWindowChoice()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    PanelFixture f(*db);
    f.insertRule(QStringLiteral("LOG"), f.f().extStatus.toUpper(), {{f.f().ruleLookupTable, QStringLiteral("ExtStat")}});
    TRules *rules = TRuleControl::instance().RulesFor(&f.table);
    QVERIFY(rules);
    rules->ensureLoaded(&f.table);
    f.panel.OnCreateField = FormPanelControls::detailWindowChoice(f.panel, [rules] { return rules; });
    f.panel.AfterCreateControl =
        FormPanelControls::detailWindowSetUp(f.catalog, f.lookups.get(), [rules] { return rules; });
    QStringList columns = f.panel.CurrentFields();
    columns[1] += QStringLiteral(";Date1_");
    f.panel.setCurrentFields(columns);
    f.panel.BuildForm();
    // The lookup combo takes its values from the lookup cache; dates get a calendar button.
    QVERIFY(qobject_cast<TKestDBComboEdit *>(f.panel.FindControl(f.f().extStatus))->TableCache());
    QVERIFY(dynamic_cast<TKestDataControl *>(f.panel.FindControl(QStringLiteral("Date1_")))->ExtraButton());
    QVERIFY(!dynamic_cast<TKestDataControl *>(f.panel.FindControl(f.f().extRefId))->ExtraButton());
    QVERIFY(qobject_cast<TKestDBComboEdit *>(f.panel.FindControl(f.f().extStatus)));
    QVERIFY(qobject_cast<TKestDBCheckBox *>(f.panel.FindControl(QStringLiteral("Marker1_"))));
    QVERIFY(qobject_cast<TKestDBEdit *>(f.panel.FindControl(f.f().extRefId)));
    QVERIFY(qobject_cast<TKestDBEdit *>(f.panel.FindControl(f.f().estEffort)));
    QCOMPARE(FormPanelControls::kindFor(*f.table.findField(f.f().extStatus), Engine::FieldType::String, nullptr),
             FormPanelControls::Kind::Edit);
}

QTEST_MAIN(TestQuilFormPanel)
#include "test_quil_form_panel.moc"
