// The last check of a save over a window's lookup combos: a value the check
// refuses stops the save with the combo's list open; accepted values, empty
// combos, combos without a lookup, and a date in a field whose rule allows
// the calendar pass.

#include "controls/combo_value_source.h"
#include "detail/ui/lookup_values_on_save.h"
#include "rules_fixture.h"

using Engine::Backend;

class TestLookupValuesOnSave : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void TestLookupValuesOnSave::check_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("answer"); // what the value check answers
    QTest::addColumn<bool>("calendarRule");
    QTest::addColumn<bool>("stops");
    QTest::addColumn<bool>("asked");
    for (const Backend backend : testBackends()) {
        const QByteArray on = backend == Backend::SQLite ? "sqlite: " : "postgresql: ";
        QTest::newRow(on + "accepted") << backend << "Release 4.1" << 0 << false << false << true;
        QTest::newRow(on + "quick added") << backend << "Release 9" << 2 << false << false << true;
        QTest::newRow(on + "not in the list") << backend << "Release 9" << 1 << false << true << true;
        QTest::newRow(on + "inactive") << backend << "Release 1" << 4 << false << true << true;
        QTest::newRow(on + "empty") << backend << "" << 1 << false << false << false;
        QTest::newRow(on + "a date where the rule allows the calendar") << backend << "2026-03-31" << 1 << true
                                                                        << false << false;
        QTest::newRow(on + "a date without a calendar rule") << backend << "2026-03-31" << 1 << false << true << true;
    }
}

void TestLookupValuesOnSave::check()
{
    QFETCH(Backend, backend);
    QFETCH(QString, target);
    QFETCH(int, answer);
    QFETCH(bool, calendarRule);
    QFETCH(bool, stops);
    QFETCH(bool, asked);
    KEST_TEST_DATABASE(db, backend);
    RulesFixture fixture(*db);
    if (calendarRule)
        fixture.addRule(fixture.f().target, {{fixture.f().ruleCalendar, 1}});
    TRules &rules = fixture.a.rules();
    rules.ensureLoaded(fixture.a.log.get());

    QWidget window;
    auto *combo = new TKestDBComboEdit(&window);
    combo->setDataField(fixture.f().target);
    combo->setTableCache(std::make_shared<FunctionComboValues>(QStringList{"Release 4.1"}));
    bool checked = false;
    combo->setCheckValue([&](TKestDBComboEdit &, const QString &) {
        checked = true;
        return answer;
    });
    // A combo without a lookup is never checked.
    auto *plain = new TKestDBComboEdit(&window);
    plain->setEditText(QStringLiteral("anything"));
    combo->setEditText(target);

    TKestDBComboEdit *stopped = LookupValuesOnSave::check(&window, &rules);
    QCOMPARE(stopped, stops ? combo : nullptr);
    QCOMPARE(checked, asked);
}

QTEST_MAIN(TestLookupValuesOnSave)
#include "test_lookup_values_on_save.moc"
