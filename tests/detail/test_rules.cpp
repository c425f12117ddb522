/*
 * Exercises TRules on each test backend against RulesWindow, a small offscreen window of entry
 * controls bound to the work request table. RulesFixture provides the database, the catalog, the
 * Rules table and two clients, a and b, whose control, log dataset and rules are separate. Each
 * test writes Rules rows with addRule and binds them to the log dataset and the window with
 * applyRules. It then drives the record state (insert, edit, cancel) and checks what TRules
 * reports or changes: required checks and markers, labels and hints, protection, reloads between
 * clients, damaged rows, defaults and case, hook answers, and lookup and address fields.
 */
#include "detail/rules.h"

#include "detail/rules_fixture.h"
#include "detail/ui/rule_hook_answers.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table.h"

using Engine::Backend;

Q_DECLARE_METATYPE(QVariantMap)

// The field rules of the work request table on both backends, applied to a
// small window of entry controls offscreen.
class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void requiredCheck_data();
    void requiredCheck();
    // Each slot's data is one row per backend from backends().
    void userRestrictionDoesNotDecide_data() { backends(); }
    void userRestrictionDoesNotDecide();
    void requiredMarkers_data() { backends(); }
    void requiredMarkers();
    void labelRenamesAndClearingRestores_data() { backends(); }
    void labelRenamesAndClearingRestores();
    void adminProtection_data() { backends(); }
    void adminProtection();
    void otherClientReloadsAfterTheMinute_data() { backends(); }
    void otherClientReloadsAfterTheMinute();
    void badRows_data() { backends(); }
    void badRows();
    void caseHintsAndDefaults_data() { backends(); }
    void caseHintsAndDefaults();
    void hookAnswersByTableName_data() { backends(); }
    void hookAnswersByTableName();
    void lookupTablesAndAddressFields_data() { backends(); }
    void lookupTablesAndAddressFields();

private:
    static void backends()
    {
        addBackendColumn();
        addBackendRows("rules");
    }
};

namespace {

// The catalog's field names, shared by every helper and test here.
const TFieldNames &names()
{
    return catalog().fields();
}

// Describes one Rules row as a map. The "field" key carries the field name, the required code sits
// under its catalog column name, and the data text is added only when non-empty.
QVariantMap rule(const QString &field, int required, const QString &data = QString())
{
    QVariantMap values{{QStringLiteral("field"), field}, {names().ruleRequired, required}};
    if (!data.isEmpty())
        values.insert(names().data, data);
    return values;
}

void addRules(RulesFixture &fx, const QVariantList &rules)
{
    for (const QVariant &each : rules) {
        QVariantMap values = each.toMap();
        // "field" is taken out so that only column values reach addRule.
        const QString field = values.take(QStringLiteral("field")).toString();
        fx.addRule(field, values);
    }
}

// Puts text into the window's control of the field as a user would type it
// (the record itself is not written until the control is left).
void type(RulesWindow &window, const QString &field, const QString &text)
{
    // Approved is ticked only for the exact text "1". Anything else unticks it, while a field
    // absent from the map leaves the box untouched.
    const TFieldNames &f = names();
    if (field == f.title)
        window.title->setText(text);
    else if (field == f.owner)
        window.owner->setText(text);
    else if (field == f.status)
        window.status->setEditText(text);
    else if (field == f.approved)
        window.approved->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    else if (field == f.description)
        window.description->setPlainText(text);
    else if (field == f.resolution)
        window.resolution->setPlainText(text);
    else
        QFAIL(qPrintable(QStringLiteral("no control for ") + field));
}

QString fieldOf(const TRuleBoundControl *control)
{
    // Empty for no control, "?" for a control whose widget is not a TKestDataControl, so a test
    // can tell "none found" from "found something unexpected".
    if (!control)
        return QString();
    const auto *data = dynamic_cast<const TKestDataControl *>(control->widget());
    return data ? data->DataField() : QStringLiteral("?");
}

// The resolution rule's message lines; the expected message puts them after the heading and a
// blank line, joined by '\r'.
const QStringList ResolutionLines{QStringLiteral("A closed request needs its resolution."),
                                  QStringLiteral("Say what was done.")};

} // namespace

void TestRules::requiredCheck_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QVariantList>("rules");
    QTest::addColumn<QVariantMap>("typed");
    QTest::addColumn<QString>("expectField");
    QTest::addColumn<QString>("expectMessage");
    QTest::addColumn<bool>("resolutionPageMarked");

    const TFieldNames &f = names();
    // Requires the resolution when the status equals "Closed".
    const QString closedRule = RulesFixture::conditionText(ResolutionLines, f.status, QStringLiteral("Closed"));
    const QString resolutionMessage = QStringLiteral("The 'Resolution' field is required.\r\r")
        + ResolutionLines.join(u'\r');
    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(Engine::backendName(b)), name);
        };
        // The row tag joins the backend name and the case, so failures show which backend they
        // came from.
        row("always, empty") << b << QVariantList{rule(f.title, 1)} << QVariantMap{} << f.title
                             << QStringLiteral("The 'Title' field is required.") << false;
        row("always, filled") << b << QVariantList{rule(f.title, 1)} << QVariantMap{{f.title, "Printer jam"}}
                              << QString() << QString() << false;
        // Blanks only count as empty.
        row("always, blanks only") << b << QVariantList{rule(f.title, 1)} << QVariantMap{{f.title, "   "}} << f.title
                                   << QStringLiteral("The 'Title' field is required.") << false;
        // The rule's field has no control on the window, so nothing is reported.
        row("always, field not on the window") << b << QVariantList{rule(f.email, 1)} << QVariantMap{} << QString()
                                               << QString() << false;
        row("conditionally without conditions is never") << b << QVariantList{rule(f.title, 2)} << QVariantMap{}
                                                         << QString() << QString() << false;
        // A condition text that parses to nothing leaves the rule never required.
        row("conditionally, garbage condition is never")
            << b << QVariantList{rule(f.title, 2, QStringLiteral("[Required:Filters]\n=\x01[[\n"))} << QVariantMap{}
            << QString() << QString() << false;
        row("yes/no always, not ticked") << b << QVariantList{rule(f.approved, 1)} << QVariantMap{{f.approved, "0"}}
                                         << f.approved << QStringLiteral("The 'Approved' field is required.") << false;
        // A yes/no box never touched counts as not ticked.
        row("yes/no always, never touched") << b << QVariantList{rule(f.approved, 1)} << QVariantMap{} << f.approved
                                            << QStringLiteral("The 'Approved' field is required.") << false;
        row("yes/no always, ticked") << b << QVariantList{rule(f.approved, 1)} << QVariantMap{{f.approved, "1"}}
                                     << QString() << QString() << false;
        row("resolution when closed, status typed closed")
            << b << QVariantList{rule(f.resolution, 2, closedRule)} << QVariantMap{{f.status, "Closed"}}
            << f.resolution << resolutionMessage << true;
        row("resolution when closed, status open")
            << b << QVariantList{rule(f.resolution, 2, closedRule)} << QVariantMap{{f.status, "Open"}} << QString()
            << QString() << false;
        row("resolution when closed, resolution given")
            << b << QVariantList{rule(f.resolution, 2, closedRule)}
            << QVariantMap{{f.status, "closed"}, {f.resolution, "Replaced the roller."}} << QString() << QString()
            << false;
        // The condition names a field the table lacks; the rule then never holds, and the trace
        // records it.
        row("condition on a field the table lacks never holds")
            << b << QVariantList{rule(f.title, 2, RulesFixture::conditionText({}, QStringLiteral("Gone_"), "x"))}
            << QVariantMap{} << QString() << QString() << false;
        // The first violated rule in key order, whatever order the rows were written in.
        row("first in key order") << b << QVariantList{rule(f.title, 1), rule(f.approved, 1)} << QVariantMap{}
                                  << f.approved << QStringLiteral("The 'Approved' field is required.") << false;
    }
}

void TestRules::requiredCheck()
{
    QFETCH(Backend, backend);
    QFETCH(QVariantList, rules);
    QFETCH(QVariantMap, typed);
    QFETCH(QString, expectField);
    QFETCH(QString, expectMessage);
    QFETCH(bool, resolutionPageMarked);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    addRules(fx, rules);
    RulesTraceRecorder recorder;

    RulesWindow window(&fx.a.source, fx.f());
    Engine::Table &log = *fx.a.log;
    // A new record: the rules are applied while it is being inserted.
    log.insert();
    TRules &r = fx.a.rules();
    applyRules(r, &log, &window);
    for (auto it = typed.begin(); it != typed.end(); ++it)
        type(window, it.key(), it.value().toString());
    // The condition tests what is typed: the record itself holds no status yet.
    QVERIFY(log.fieldByName(fx.f().status)->isNull());

    const TRuleBoundControl *found = r.CheckRequired(&log);
    QCOMPARE(fieldOf(found), expectField);
    QCOMPARE(r.Message(), expectMessage);
    // The resolution page is made current and its tab starred only in the row where the resolution
    // is missing. The Title and Approved rows leave the page alone.
    QCOMPARE(window.pages->currentIndex() == window.resolutionPage(), resolutionPageMarked);
    QCOMPARE(window.pages->tabText(window.resolutionPage()).startsWith(u'*'), resolutionPageMarked);
    if (resolutionPageMarked)
        QVERIFY(recorder.contains(QStringLiteral("Cond Mand\tTrue mandmsg= ") + expectMessage));
    // Only the "lacks" row expects the missing-field trace line.
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).contains("lacks"))
        QVERIFY(recorder.contains(QStringLiteral("\"Gone_\" is not in the dataset")));

    // Once given, the page mark goes again.
    if (resolutionPageMarked) {
        type(window, fx.f().resolution, QStringLiteral("Done."));
        // With the resolution typed the check finds nothing, and the tab's star is removed.
        QCOMPARE(r.CheckRequired(&log), nullptr);
        QVERIFY(!window.pages->tabText(window.resolutionPage()).startsWith(u'*'));
    }
}

void TestRules::userRestrictionDoesNotDecide()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.addRule(f.resolution,
               {{f.ruleRequired, 2}, {f.data, RulesFixture::conditionText(ResolutionLines, f.status, "Closed")}});
    // A user who sees only Anna's requests: the restriction filters records,
    // it does not decide what a record being typed must hold.
    TFilterList restriction;
    restriction.AddValue(f.owner, QStringLiteral("ANNA"));
    // The current hooks are copied and only the restriction provider is replaced; the scope
    // restores them when the test ends.
    FilterHooks::Hooks hooks = FilterHooks::hooks();
    hooks.restrictionProvider = [&restriction](const Engine::Dataset *, const QString &) { return &restriction; };
    FilterHooks::Scope scope(hooks);

    RulesWindow window(&fx.a.source, f);
    Engine::Table &log = *fx.a.log;
    log.insert();
    TRules &r = fx.a.rules();
    applyRules(r, &log, &window);
    type(window, f.status, QStringLiteral("Closed"));
    // The restriction on Owner does not stop the condition on the typed status from requiring the
    // resolution.
    QCOMPARE(fieldOf(r.CheckRequired(&log)), f.resolution);
}

void TestRules::requiredMarkers()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.addRule(f.title, {{f.ruleRequired, 1}});
    fx.addRule(f.approved, {{f.ruleRequired, 1}});
    fx.addRule(f.resolution,
               {{f.ruleRequired, 2}, {f.data, RulesFixture::conditionText(ResolutionLines, f.status, "Closed")}});
    RulesWindow window(&fx.a.source, f);
    Engine::Table &log = *fx.a.log;
    TRules &r = fx.a.rules();
    applyRules(r, &log, &window);

    log.insert();
    type(window, f.status, QStringLiteral("Closed"));
    // In insert state with the status Closed, Title and Approved (always required) and Resolution
    // (its condition holds) are starred and painted in the required colour. Owner has no rule and
    // is left as it was.
    r.MarkRequired(&log);
    QCOMPARE(window.labelOf(window.title), QStringLiteral("*Title"));
    QCOMPARE(window.title->DisplayLabel()->palette().color(QPalette::WindowText), RuleMarks::requiredColor());
    QCOMPARE(window.labelOf(window.owner), QStringLiteral("Owner"));
    QCOMPARE(window.approved->text(), QStringLiteral("*Approved"));
    QCOMPARE(window.approved->palette().color(QPalette::WindowText), RuleMarks::requiredColor());
    QCOMPARE(window.pages->tabText(window.resolutionPage()), QStringLiteral("*Resolution"));
    QCOMPARE(window.resolutionLabel->text(), QStringLiteral("*Resolution"));

    // In browse state the markers go.
    log.cancel();
    // Browse state removes every marker. The label returns to labelColor and the check box to
    // checkBoxColor, not one shared colour.
    r.MarkRequired(&log);
    QCOMPARE(window.labelOf(window.title), QStringLiteral("Title"));
    QCOMPARE(window.title->DisplayLabel()->palette().color(QPalette::WindowText), RuleMarks::labelColor());
    QCOMPARE(window.approved->text(), QStringLiteral("Approved"));
    QCOMPARE(window.approved->palette().color(QPalette::WindowText), RuleMarks::checkBoxColor());
    QCOMPARE(window.pages->tabText(window.resolutionPage()), QStringLiteral("Resolution"));

    // A window closed since the rules were applied to it: nothing is enforced on it.
    auto *closed = new RulesWindow(&fx.a.source, f);
    applyRules(r, &log, closed);
    delete closed;
    log.insert();
    QCOMPARE(r.CheckRequired(&log), nullptr);
    r.MarkRequired(&log);
    log.cancel();
}

void TestRules::labelRenamesAndClearingRestores()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    // A label rule renames the dataset field, the window's label and, for the resolution, the page
    // tab; a hint becomes the control's tooltip.
    fx.addRule(f.title, {{f.ruleLabel, QStringLiteral("Headline")}, {f.ruleHint, QStringLiteral("What it is about")}});
    fx.addRule(f.resolution, {{f.ruleLabel, QStringLiteral("Fix")}});
    RulesWindow window(&fx.a.source, f);
    Engine::Table &log = *fx.a.log;
    TRules &r = fx.a.rules();
    applyRules(r, &log, &window);
    QCOMPARE(log.fieldByName(f.title)->displayLabel(), QStringLiteral("Headline"));
    QCOMPARE(window.labelOf(window.title), QStringLiteral("Headline"));
    QCOMPARE(window.title->toolTip(), QStringLiteral("What it is about"));
    QCOMPARE(window.pages->tabText(window.resolutionPage()), QStringLiteral("Fix"));
    QCOMPARE(window.resolutionLabel->text(), QStringLiteral("Fix"));
    // Fields without a rule of their own take the label derived from their name.
    QCOMPARE(log.fieldByName(f.owner)->displayLabel(), QStringLiteral("Owner"));

    // A grid's dataset of the same table: labels only.
    TFilterTable grid(fx.a.database, fx.logTable());
    grid.open();
    r.LabelsOnly(&grid);
    QCOMPARE(grid.fieldByName(f.title)->displayLabel(), QStringLiteral("Headline"));

    // The label cleared in the rules window: the derived label comes back
    // everywhere, and the hint the control had of its own.
    fx.updateRule(f.title, f.ruleLabel, QString());
    fx.updateRule(f.title, f.ruleHint, QString());
    // Tells this client's control that the table's rules changed, so the next apply reads them
    // again.
    fx.a.control.RulesChanged(fx.logTable());
    applyRules(r, &log, &window);
    r.LabelsOnly(&grid);
    QCOMPARE(log.fieldByName(f.title)->displayLabel(), TFilterTable::labelFromFieldName(f.title));
    QCOMPARE(log.fieldByName(f.title)->displayLabel(), QStringLiteral("Title"));
    QCOMPARE(window.labelOf(window.title), QStringLiteral("Title"));
    // With the hint rule cleared, the tooltip returns to the control's own hint instead of staying
    // empty.
    QCOMPARE(window.title->toolTip(), QStringLiteral("own hint"));
    QCOMPARE(grid.fieldByName(f.title)->displayLabel(), QStringLiteral("Title"));
    // Only Title's label was cleared; Resolution keeps "Fix" in the grid.
    QCOMPARE(grid.fieldByName(f.resolution)->displayLabel(), QStringLiteral("Fix"));
}

void TestRules::adminProtection()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    // Owner is protected and has a default; Approved is protected. The stored request's owner is
    // ANNA.
    fx.addRule(f.owner, {{f.ruleProtected, 1}, {f.ruleDefault, QStringLiteral("HELPDESK")}});
    fx.addRule(f.approved, {{f.ruleProtected, 1}});
    fx.storeRequest({{f.title, QStringLiteral("Printer jam")}, {f.owner, QStringLiteral("ANNA")}});
    RulesWindow window(&fx.a.source, f);
    window.description->setReadOnly(true); // read-only of its own accord
    Engine::Table &log = *fx.a.log;
    TRules &r = fx.a.rules();

    // A plain user: the protected fields cannot be typed into.
    applyRules(r, &log, &window);
    QVERIFY(r.IsProtected(f.owner));
    QVERIFY(!r.IsProtected(f.title));
    QVERIFY(window.owner->isReadOnly());
    // A protected control is painted with the window's Button colour as its Base, while an open
    // one keeps Base.
    QCOMPARE(window.owner->palette().color(QPalette::Base), window.palette().color(QPalette::Button));
    QVERIFY(window.approved->isReadOnly());
    QVERIFY(!window.title->isReadOnly());
    QCOMPARE(window.title->palette().color(QPalette::Base), window.palette().color(QPalette::Base));
    log.edit();
    // Typing into the protected control is refused, and the field keeps ANNA.
    QVERIFY(!window.owner->enterText(QStringLiteral("BOB")));
    QCOMPARE(log.fieldByName(f.owner)->asString(), QStringLiteral("ANNA"));

    // Whatever path changes it (a replace writes the field directly), the save refuses.
    QVERIFY(!r.CheckProtected(&log));
    log.fieldByName(f.owner)->setValue(QStringLiteral("BOB"));
    // The refusal names the field, the box title and a message built from the field's label.
    std::optional<TRules::TProtectedChange> refused = r.CheckProtected(&log);
    QVERIFY(refused);
    QCOMPARE(refused->fieldName.toUpper(), f.owner.toUpper());
    QCOMPARE(refused->title, QStringLiteral("Protected Field"));
    QCOMPARE(refused->message, QStringLiteral("You cannot change the 'Owner' field."));
    // Put back as it was, nothing is changed.
    log.fieldByName(f.owner)->setValue(QStringLiteral("ANNA"));
    QVERIFY(!r.CheckProtected(&log));
    // A value the program sets is no user's change.
    log.fieldByName(f.owner)->setValue(QStringLiteral("SYSTEM"));
    // NoteSetByProgram excuses this value, so the check passes.
    r.NoteSetByProgram(&log, f.owner);
    QVERIFY(!r.CheckProtected(&log));
    log.cancel();
    // Run once the edit is cancelled, so the noted program value does not carry over to the new
    // record below.
    r.ForgetProgramValues(&log);

    // A new record: the rule's default and the program's zero for yes/no are not the user's.
    log.insert();
    // FillDefaults writes the rule's default; the check does not count it as a user's change.
    r.FillDefaults(&log);
    QCOMPARE(log.fieldByName(f.owner)->asString(), QStringLiteral("HELPDESK"));
    // A zero in the yes/no field passes, but 1 is reported as a change to Approved.
    log.fieldByName(f.approved)->setValue(0);
    QVERIFY(!r.CheckProtected(&log));
    log.fieldByName(f.approved)->setValue(1);
    QCOMPARE(r.CheckProtected(&log)->fieldName.toUpper(), f.approved.toUpper());
    log.cancel();

    // An administrator may change them; the memo stays read-only as its window made it.
    quilPermission().setGroup(TQuilPermission::Admin);
    // Applied again after the group change: protection, read-only state and colour are lifted.
    // Description stays read-only because the window set that itself.
    applyRules(r, &log, &window);
    QVERIFY(!r.IsProtected(f.owner));
    QVERIFY(!window.owner->isReadOnly());
    QCOMPARE(window.owner->palette().color(QPalette::Base), window.palette().color(QPalette::Base));
    QVERIFY(!window.approved->isReadOnly());
    QVERIFY(window.description->isReadOnly());
    log.edit();
    log.fieldByName(f.owner)->setValue(QStringLiteral("BOB"));
    QVERIFY(!r.CheckProtected(&log));
    log.cancel();

    // Without any rights every field is protected.
    quilPermission().setGroup(TQuilPermission::Guest);
    // Title has no protection rule and the rules are not applied again, yet IsProtected reports it
    // for a guest.
    QVERIFY(r.IsProtected(f.title));
}

void TestRules::otherClientReloadsAfterTheMinute()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    TRules &ours = fx.a.rules();
    TRules &theirs = fx.b.rules();
    // Client a and client b each apply their own TRules over the same database; at first both show
    // the derived label.
    ours.ApplyToDataset(fx.a.log.get());
    theirs.ApplyToDataset(fx.b.log.get());
    QCOMPARE(fx.b.log->fieldByName(f.title)->displayLabel(), QStringLiteral("Title"));

    // Saved in the rules window of the first client.
    fx.addRule(f.title, {{f.ruleLabel, QStringLiteral("Headline")}});
    // Only a's control is told of the change, so a sees the new label as soon as it applies again.
    fx.a.control.RulesChanged(fx.logTable());
    ours.ApplyToDataset(fx.a.log.get());
    QCOMPARE(fx.a.log->fieldByName(f.title)->displayLabel(), QStringLiteral("Headline"));

    // The other client keeps its rules within the minute, then reads them again.
    theirs.ApplyToDataset(fx.b.log.get());
    QCOMPARE(fx.b.log->fieldByName(f.title)->displayLabel(), QStringLiteral("Title"));
    // Advances the fixture's clock by the minute b waits before reading the rules again.
    fx.minutePasses();
    theirs.ApplyToDataset(fx.b.log.get());
    QCOMPARE(fx.b.log->fieldByName(f.title)->displayLabel(), QStringLiteral("Headline"));
    // After the reload b holds Title's rule as a stored rule.
    QVERIFY(theirs.findRule(f.title) && theirs.findRule(f.title)->Stored);

    // A deleted rule too.
    fx.exec(QStringLiteral("DELETE FROM %1").arg(fx.catalog.tableName(CatalogTable::Rules)));
    fx.a.control.RulesChanged(fx.logTable());
    fx.minutePasses();
    // Once the minute passes, b's LabelsOnly also drops the deleted rule, and the derived label
    // returns.
    theirs.LabelsOnly(fx.b.log.get());
    QCOMPARE(fx.b.log->fieldByName(f.title)->displayLabel(), QStringLiteral("Title"));
}

void TestRules::badRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    // Codes out of range and a null flags value: the rule is still stored, and reads as not
    // required, user access, mixed case, no flags and not hidden.
    fx.addRule(f.title, {{f.ruleRequired, 7}, {f.ruleProtected, -1}, {f.ruleCharCase, 9}, {f.ruleFlags, QVariant()}});
    // A garbage condition keeps StoredRequired conditional, while the effective kind is not
    // required.
    fx.addRule(f.owner, {{f.ruleRequired, 2}, {f.data, QStringLiteral("\x7f\x01 [[[Required:Filters\n==\n[x")}});
    // The count beyond the keys still yields the three lines, but there is no condition, so the
    // rule is not required.
    fx.addRule(f.resolution, {{f.ruleRequired, 2},
                              {f.data, QStringLiteral("[Required]\nLines=100000\n0=one\n1=two\n2=three\n")}});
    // A rule for a field the table lacks, found again by name in any letter case.
    fx.addRule(QStringLiteral("GONE_"), {{f.ruleRequired, 1}, {f.ruleLabel, QStringLiteral("Gone")}});
    // Only catalog lookup tables are accepted. This text is refused and written to the trace; the
    // rule's own table is refused too, while " status " is accepted trimmed and lower-cased.
    fx.addRule(f.status, {{f.ruleLookupTable, QStringLiteral("Nonsense; DROP TABLE Rules")}});
    fx.addRule(f.priority, {{f.ruleLookupTable, fx.logTable()}});
    fx.addRule(f.product, {{f.ruleLookupTable, QStringLiteral(" status ")}});
    RulesTraceRecorder recorder;

    RulesWindow window(&fx.a.source, f);
    TRules &r = fx.a.rules();
    applyRules(r, fx.a.log.get(), &window);

    const TQuilFieldRule *title = r.findRule(f.title);
    QVERIFY(title && title->Stored);
    QCOMPARE(title->RequiredKind(), int(RuleNotRequired));
    QCOMPARE(title->AccessLevel, int(RuleAccessUser));
    QCOMPARE(title->CharCase, int(RuleMixedCase));
    QCOMPARE(title->Flags, 0);
    QVERIFY(!title->Hidden);
    QCOMPARE(r.findRule(f.owner)->StoredRequired, int(RuleConditionallyRequired));
    QCOMPARE(r.findRule(f.owner)->RequiredKind(), int(RuleNotRequired));
    QCOMPARE(r.findRule(f.resolution)->MessageLines, (QStringList{"one", "two", "three"}));
    QCOMPARE(r.findRule(f.resolution)->RequiredKind(), int(RuleNotRequired));

    // A rule for a field the table does not have is kept, and applied to nothing.
    const TQuilFieldRule *gone = r.findRule(QStringLiteral("gone_"));
    QVERIFY(gone && gone->Stored && !gone->Control);
    QVERIFY(!fx.a.log->findField(QStringLiteral("GONE_")));
    fx.a.log->insert();
    QCOMPARE(r.CheckRequired(fx.a.log.get()), nullptr);
    fx.a.log->cancel();

    // Lookup tables: only the catalog's lookup tables, never the rule's own table.
    QCOMPARE(r.LookupTableOf(f.status), QString());
    QVERIFY(recorder.contains(QStringLiteral("Nonsense; DROP TABLE Rules")));
    QCOMPARE(r.LookupTableOf(f.priority), QString());
    QCOMPARE(r.LookupTableOf(f.product), QStringLiteral("status"));
    // Stored rules come first, in key order.
    QStringList order;
    // Walks the stored rules at the start of the list and checks they are in ascending upper-case
    // name order; all seven rows written above are among them.
    for (int i = 0; i < r.count() && r.rule(i).Stored; ++i)
        order << r.rule(i).FieldName.toUpper();
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(order, sorted);
    QCOMPARE(order.size(), 7);
}

void TestRules::caseHintsAndDefaults()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    // Case code 1 upper-cases what is typed and 2 lower-cases it, as the keyClicks below show.
    fx.addRule(f.title, {{f.ruleCharCase, 1}, {f.ruleDefault, QStringLiteral("New request")}});
    fx.addRule(f.owner, {{f.ruleCharCase, 2}});
    // The calendar code 1 and flags 3 make CalendarOf, CannotDelete and Hidden all true for
    // Status, and Hidden also makes the dataset field invisible.
    fx.addRule(f.status, {{f.ruleDefault, QStringLiteral("Open")}, {f.ruleCalendar, 1}, {f.ruleFlags, 3}});
    fx.addRule(f.approved, {{f.ruleDefault, QStringLiteral("not a number")}});
    RulesWindow window(&fx.a.source, f);
    Engine::Table &log = *fx.a.log;
    TRules &r = fx.a.rules();
    applyRules(r, &log, &window);

    log.insert();
    log.fieldByName(f.status)->setValue(QStringLiteral("Waiting"));
    // Defaults fill only empty fields: Title gets its default, the typed Waiting is kept, and a
    // default Approved cannot hold leaves it null.
    r.FillDefaults(&log);
    QCOMPARE(log.fieldByName(f.title)->asString(), QStringLiteral("New request"));
    QCOMPARE(log.fieldByName(f.status)->asString(), QStringLiteral("Waiting")); // not empty: kept
    QVERIFY(log.fieldByName(f.approved)->isNull()); // a default the field cannot hold

    window.title->clear();
    QTest::keyClicks(window.title, QStringLiteral("Paper Jam"));
    QCOMPARE(window.title->text(), QStringLiteral("PAPER JAM"));
    QTest::keyClicks(window.owner, QStringLiteral("Anna"));
    QCOMPARE(window.owner->text(), QStringLiteral("anna"));
    log.cancel();

    QVERIFY(r.CalendarOf(f.status));
    QVERIFY(!r.CalendarOf(f.title));
    QVERIFY(r.FlagsTest(f.status, RuleFlagCannotDelete));
    QVERIFY(r.FlagsTest(f.status, RuleFlagHidden));
    QVERIFY(!log.fieldByName(f.status)->isVisible());
    QVERIFY(!r.FlagsTest(f.title, RuleFlagHidden));
}

void TestRules::hookAnswersByTableName()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.addRule(f.title, {{f.ruleRequired, 1}, {f.ruleLabel, QStringLiteral("Headline")}});
    // Points the program-wide rule control at the fixture database and clock. Reset's destructor
    // unhooks it even when a QCOMPARE returns early.
    TRuleControl &program = TRuleControl::instance();
    program.setDatabase(fx.a.database, &fx.catalog, [&fx] { return fx.clock; });
    struct Reset
    {
        ~Reset() { TRuleControl::instance().setDatabase(nullptr); }
    } reset;

    RulesWindow window(&fx.a.source, f);
    Engine::Table &log = *fx.a.log;
    // The lower-case table name still finds the rules.
    RuleHookAnswers::applyToWindow(log, fx.logTable().toLower(), &window);
    QCOMPARE(window.labelOf(window.title), QStringLiteral("Headline"));
    TFilterTable grid(fx.a.database, fx.logTable());
    grid.open();
    RuleHookAnswers::applyLabels(grid, fx.logTable());
    QCOMPARE(grid.fieldByName(f.title)->displayLabel(), QStringLiteral("Headline"));

    log.insert();
    // missingRequired gives the label of the missing field, and the rules' message uses that label
    // too.
    QCOMPARE(RuleHookAnswers::missingRequired(log, fx.logTable(), &window), std::optional<QString>("Headline"));
    QCOMPARE(program.RulesFor(fx.logTable())->Message(), QStringLiteral("The 'Headline' field is required."));
    type(window, f.title, QStringLiteral("Paper jam"));
    QCOMPARE(RuleHookAnswers::missingRequired(log, fx.logTable(), &window), std::nullopt);
    // Another window of the table is checked on its own controls.
    RulesWindow other(&fx.a.source, f);
    QCOMPARE(RuleHookAnswers::missingRequired(log, fx.logTable(), &other), std::optional<QString>("Headline"));
    log.cancel();
}

void TestRules::lookupTablesAndAddressFields()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.addRule(f.owner, {{f.ruleLookupTable, QStringLiteral("People")}});
    fx.addRule(f.company, {{f.ruleLookupTable, QStringLiteral("Company")}});
    fx.addRule(f.product, {{f.ruleLookupTable, QStringLiteral("Table3")}});
    fx.addRule(f.title, {{f.ruleRequired, 1}});
    TRules &r = fx.a.rules();
    r.ApplyToDataset(fx.a.log.get());

    // The result, lower-cased and sorted, also holds tables the three rules do not name; Title
    // adds none.
    QCOMPARE(r.LookupTablesOf({f.owner, f.product, f.title}),
             (QStringList{"company", "contact", "people", "priority", "status", "table3", "target"}));
    QVERIFY(r.HasRequirement(f.title));
    QVERIFY(!r.HasRequirement(f.owner));

    // Field names as the dataset spells them (PostgreSQL folds them to lower case).
    QStringList fields = r.AddressFields(fx.a.log.get()).join(u'|').toUpper().split(u'|');
    const auto at = [&fields](const QString &name) { return fields.indexOf(name.toUpper()); };
    // Address fields first: the mail field and those looked up in tables with addresses.
    QVERIFY(at(f.email) >= 0);
    QVERIFY(at(f.company) >= 0);
    QVERIFY(at(f.owner) >= 0);
    QCOMPARE(at(f.product), -1);
    QCOMPARE(at(f.title), -1);
    // Every user field must come after the last address field.
    const int lastAddress = std::max({at(f.email), at(f.company), at(f.owner)});
    for (const QString &user : {f.updatedBy, f.resAuthor, f.descAuthor}) {
        QVERIFY2(at(user) > lastAddress, qPrintable(user));
    }
    // removeDuplicates returns how many it dropped, so zero proves each field appears once.
    QCOMPARE(fields.removeDuplicates(), 0);

    // A lookup table's value field takes the lookup definition's label.
    r.ApplyToDatasetAndWindow(fx.a.log.get(), nullptr, {f.title, QStringLiteral("Subject")});
    QCOMPARE(fx.a.log->fieldByName(f.title)->displayLabel(), QStringLiteral("Subject"));
    QCOMPARE(r.findRule(f.title)->Label, QStringLiteral("Subject"));
}

QTEST_MAIN(TestRules)
#include "test_rules.moc"
