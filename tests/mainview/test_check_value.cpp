/*
 * Tests LookupValueCheck against a LookupFixture, running each database case once per test
 * backend. A check returns a code (0 accepted, 1 not in the list, 4 inactive, or the answer taken
 * from a box), reports the stored spelling through an out parameter or to the control's
 * showStoredSpelling, and shows boxes only when a control is given. MessageBoxRecorder answers
 * those boxes from the list passed to it, which is how the tests choose Quick Add, Make Active,
 * Help or Setup. The quick add and make active cases look at the rows written, the revision bump
 * and when the second client sees the change, and also at what happens when the write fails or
 * another user got there first.
 */
#include "mainview/check_value.h"

#include "mainview/lookup_fixture.h"
#include "platform/crypto/password_hash.h"
#include "support/message_box_recorder.h"

using Engine::Backend;
namespace Check = LookupValueCheck;

namespace {

// Collects the text of each button the box shows, in order, so a test can compare the button set
// against an expected list.
QStringList buttonTexts(const MessageBoxRequest &request)
{
    QStringList texts;
    for (const MessageBoxButton &button : request.shownButtons())
        texts << button.text;
    return texts;
}

// A check as a control makes it, by a user of the given level.
Check::TRequest typed(const QString &lookup, const QString &value, RecordingControl *control, int level = 2)
{
    // The default level of 2 lets these tests quick add and make active; setupHelpAndRights passes
    // 0 to fall below the table's level.
    Check::TRequest request;
    request.lookupName = lookup;
    request.value = value;
    request.control = control;
    request.userLevel = level;
    return request;
}

} // namespace

class TestCheckValue : public QObject
{
    Q_OBJECT

private slots:
    void typedValues_data();
    void typedValues();
    // Tests with no column but the backend take only the backend rows.
    void previousValueOfTheField_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void previousValueOfTheField();
    void badValueBoxes_data();
    void badValueBoxes();
    void setupHelpAndRights_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void setupHelpAndRights();
    void quickAdd_data();
    void quickAdd();
    void quickAddedPersonHasNoPassword_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void quickAddedPersonHasNoPassword();
    void quickAddOfAValueJustArchived_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void quickAddOfAValueJustArchived();
    void quickAddOfAValueAddedWithoutBump_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void quickAddOfAValueAddedWithoutBump();
    void quickAddRefusedWritesNothing_data();
    void quickAddRefusedWritesNothing();
    void makeActive_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void makeActive();
    void makeActiveRaced_data();
    void makeActiveRaced();
};

// Traced cases: "uRGENT" finds "Urgent" regardless of case and is spelled back as stored; "OLD" is
// accepted because the field's previous value "Old" matches it, while "old" after "Urgent" is
// refused with 4; "Urg%" is compared as text, not as a LIKE pattern, so it gives 1; an empty value
// is accepted with an empty spelling.
void TestCheckValue::typedValues_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stored");
    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(Engine::backendName(b)), name);
        };
        row("another case, respelled") << b << "uRGENT"
                                       << "" << 0 << "Urgent";
        row("as stored") << b << "Urgent"
                         << "" << 0 << "Urgent";
        row("inactive") << b << "old"
                        << "" << 4 << "";
        row("inactive, kept as it was") << b << "OLD"
                                        << "Old" << 0 << "Old";
        row("inactive, another value before") << b << "old"
                                              << "Urgent" << 4 << "";
        row("missing") << b << "Urgen"
                       << "" << 1 << "";
        row("like pattern is no match") << b << "Urg%"
                                        << "" << 1 << "";
        row("empty") << b << ""
                     << "" << 0 << "";
        row("quote") << b << "O'Brien"
                     << "" << 0 << "O'Brien";
    }
}

// With no control set the request shows no box, so the recorder needs no answers and the spelling
// comes back through the out parameter.
void TestCheckValue::typedValues()
{
    QFETCH(Backend, backend);
    QFETCH(QString, value);
    QFETCH(QString, previous);
    QFETCH(int, code);
    QFETCH(QString, stored);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Urgent", 0}, {"Old", 1}, {"O'Brien", 0}});
    MessageBoxRecorder boxes;
    Check::TRequest request;
    request.lookupName = "Priority";
    request.value = value;
    request.previousValue = previous;
    QString spelled;
    // Without a control the code comes back without a box.
    QCOMPARE(Check::check(*f.a.cache, request, &spelled), code);
    QCOMPARE(spelled, stored);
    QCOMPARE(boxes.requests().size(), 0);
}

// CheckValue takes the previous value from the field itself: in edit mode the field holds "Old",
// so "old" is accepted; after insert it is empty, so the same value is Inactive.
void TestCheckValue::previousValueOfTheField()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Old", 1}});
    // LookupFixture does not create the Log table, so this test makes it for the record being
    // edited.
    f.a.database->createTable(catalogTableDef(f.catalog, CatalogTable::Log));
    f.insertRows(CatalogTable::Log, {f.f().id, f.f().priority}, {{1, "Old"}});
    Engine::Table log(f.a.database, f.table(CatalogTable::Log));
    log.open();
    Engine::Field *priority = log.fieldByName(f.f().priority);
    MessageBoxRecorder boxes;
    // A record that already held the inactive value keeps it; a new one may not take it.
    log.edit();
    QCOMPARE(CheckValue(*f.a.cache, "Priority", priority, nullptr, "old"), int(Check::Accepted));
    log.cancel();
    log.insert();
    QCOMPARE(CheckValue(*f.a.cache, "Priority", priority, nullptr, "old"), int(Check::Inactive));
    log.cancel();
    // A name that is no lookup table has nothing to check against.
    QCOMPARE(CheckValue(*f.a.cache, "Log", priority, nullptr, "anything"), int(Check::Accepted));
}

// Caption and text are built from the lookup name and the value; when the user may not change the
// table, Quick Add or Make Active and Setup are left out, leaving Cancel and Help.
void TestCheckValue::badValueBoxes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("mayChange");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("missing") << 1 << true << "Severity Not Found"
                             << "'Hot' is not in the 'Severity' list."
                             << QStringList{"Quick Add", "Setup", "Cancel", "Help"};
    QTest::newRow("inactive") << 4 << true << "Severity Is Inactive"
                              << "'Hot' is inactive and can no longer be used in the 'Severity' list."
                              << QStringList{"Make Active", "Setup", "Cancel", "Help"};
    QTest::newRow("missing, user may not change the table")
        << 1 << false << "Severity Not Found"
        << "'Hot' is not in the 'Severity' list." << QStringList{"Cancel", "Help"};
    QTest::newRow("inactive, user may not change the table")
        << 4 << false << "Severity Is Inactive"
        << "'Hot' is inactive and can no longer be used in the 'Severity' list." << QStringList{"Cancel", "Help"};
}

void TestCheckValue::badValueBoxes()
{
    QFETCH(int, code);
    QFETCH(bool, mayChange);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    // Builds the box without showing it, so no database or recorder is needed.
    const MessageBoxRequest box = Check::badValueBox("Severity", "Hot", code, mayChange);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, text);
    QCOMPARE(buttonTexts(box), buttons);
    // Enter and Escape cancel, answering the check's own code.
    QCOMPARE(box.defaultAnswer(), code);
    QCOMPARE(box.escapeAnswer(), std::optional<int>(code));
}

// The first answer is Help: showHelp runs once and the same box is shown again, which is why two
// identical captions are recorded; the second answer, OpenEditor, is returned as the check's code.
void TestCheckValue::setupHelpAndRights()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Urgent", 0}});
    RecordingControl control;
    int helpShown = 0;
    {
        MessageBoxRecorder boxes({Check::HelpAnswer, Check::OpenEditor});
        Check::TRequest request = typed("Priority", "Hot", &control);
        request.showHelp = [&] { ++helpShown; };
        QCOMPARE(Check::check(*f.a.cache, request), int(Check::OpenEditor));
        QCOMPARE(helpShown, 1);
        QCOMPARE(boxes.captions(), QStringList({"Priority Not Found", "Priority Not Found"}));
    }
    {
        // A user below the table's level (Admin by default) is offered no
        // change, and an answer that asks for one changes nothing.
        MessageBoxRecorder boxes({Check::QuickAdded});
        // A QuickAdded answer to a box that does not offer Quick Add still returns NotInList.
        QCOMPARE(Check::check(*f.a.cache, typed("Priority", "Hot", &control, 0)), int(Check::NotInList));
        QCOMPARE(buttonTexts(boxes.requests().first()), QStringList({"Cancel", "Help"}));
        // The cache finds a lookup by name regardless of case, since "Priority" and "priority"
        // both reach it in these tests.
        QCOMPARE(f.a.values("priority"), QStringList{"Urgent"});
    }
    // Neither check accepted a value, so the control was never given a spelling.
    QVERIFY(control.shown.isEmpty());
}

// The values carry quotes, LIKE wildcards and SQL text, so a quick add that builds SQL from them
// or matches by pattern would write or find the wrong rows.
void TestCheckValue::quickAdd_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("value");
    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(Engine::backendName(b)), name);
        };
        row("priority") << b << "Priority"
                        << "Critical";
        row("quotes and ampersand, shared lookup") << b << "Table1"
                                                   << "O'Brien & Sons";
        row("percent") << b << "Status"
                       << "100%";
        row("underscore") << b << "Status"
                          << "a_b";
        row("sql text") << b << "Status"
                        << "x'); DELETE FROM Status; --";
    }
}

void TestCheckValue::quickAdd()
{
    QFETCH(Backend, backend);
    QFETCH(QString, lookup);
    QFETCH(QString, value);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Urgent", 0}});
    // "aXb" and "1000" would match "a_b" and "100%" as LIKE patterns, so a pattern lookup would
    // wrongly report those values as present.
    f.insertRows(CatalogTable::Status, {f.f().status, f.f().inactive}, {{"aXb", 0}, {"1000", 0}});
    // A Table2 row in the shared Lookups table shows that a quick add into Table1 leaves the other
    // shared lookup alone.
    f.insertRows(CatalogTable::Lookups, {f.f().lookupTable, f.f().lookupField, f.f().inactive}, {{"table2", "Other", 0}});
    const QStringList before = f.a.values(lookup);
    QCOMPARE(f.b.values(lookup), before);
    // Revisions are stored under the lookup name in lower case, so Table1 is kept as "table1".
    const double revisionBefore = f.storedRevision(lookup.toLower());

    RecordingControl control;
    MessageBoxRecorder boxes({Check::QuickAdded});
    QCOMPARE(Check::check(*f.a.cache, typed(lookup, value, &control)), int(Check::QuickAdded));
    QCOMPARE(boxes.captions().size(), 1);
    QCOMPARE(control.shown, QStringList{value});

    // Written as typed, with its revision bump; the writer's cache has it at once.
    TQuilTableCache &cache = f.a.table(lookup);
    const QString valueField = cache.ValueField();
    // A shared lookup keeps every lookup's rows in one physical table, told apart by the
    // lookupTable column, so the query narrows to 'table1'.
    const QString where = cache.IsShared() ? QStringLiteral(" AND %1 = 'table1'").arg(f.f().lookupTable) : QString();
    QCOMPARE(f.rows(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?%4")
                        .arg(valueField, f.f().inactive, cache.PhysicalTable(), where),
                    {value}),
             QStringList{value + "|0"});
    QVERIFY(f.storedRevision(lookup.toLower()) > revisionBefore);
    QStringList after = before;
    after << value;
    QCOMPARE(f.a.values(lookup).size(), after.size());
    QVERIFY(f.a.values(lookup).contains(value));
    // The writer's cache has the value at once, so checking it again without a control is
    // accepted.
    QCOMPARE(Check::check(*f.a.cache, typed(lookup, value, nullptr)), int(Check::Accepted));

    // The other client within a minute.
    QCOMPARE(f.b.values(lookup), before);
    // Moving the shared clock 61 seconds makes b read the revision again and see the bump.
    f.minutePasses();
    QVERIFY(f.b.values(lookup).contains(value));
    // Nothing else changed: the other rows, the other shared lookup.
    QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(f.table(CatalogTable::Status))).first(),
             lookup == "Status" ? "3" : "2");
    QCOMPARE(f.b.values("Table2"), QStringList{"Other"});
}

void TestCheckValue::quickAddedPersonHasNoPassword()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // A quick-added person gets Guest permission, an empty password, profile type 1 and is active,
    // whatever the rows already there hold.
    f.insertRows(CatalogTable::People, {f.f().person, f.f().perm, f.f().password, f.f().inactive},
                 {{"ADMIN", "System", PasswordHash::hash("pw", 1000), 0}});
    RecordingControl control;
    MessageBoxRecorder boxes({Check::QuickAdded});
    QCOMPARE(Check::check(*f.a.cache, typed("People", "NEWHIRE", &control)), int(Check::QuickAdded));
    QCOMPARE(f.rows(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %1 = 'NEWHIRE'")
                        .arg(f.f().person, f.f().perm, f.f().password, f.f().profileType, f.f().inactive,
                             f.table(CatalogTable::People))),
             QStringList{"NEWHIRE|Guest||1|0"});
}

void TestCheckValue::quickAddOfAValueJustArchived()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"High", 0}});
    QCOMPARE(f.a.values("priority"), QStringList{"High"});
    // Another user adds Urgent and archives it; this client has not looked since.
    f.addPriorities({{"Urgent", 1}});
    // Client b's Touch on the same database bumps the stored revision; client a read the values
    // before that and its clock has not moved.
    f.b.table("priority").Touch();

    RecordingControl control;
    MessageBoxRecorder boxes({Check::QuickAdded});
    // The insert of "urgent" meets the inactive Urgent row, so the check returns Inactive, shows
    // "Cannot Add Value" and writes no row, leaving the count at 2.
    QCOMPARE(Check::check(*f.a.cache, typed("Priority", "urgent", &control)), int(Check::Inactive));
    QCOMPARE(boxes.captions(), QStringList({"Priority Not Found", "Cannot Add Value"}));
    QCOMPARE(boxes.requests().last().text, QStringLiteral("urgent has been archvived by another user."));
    QVERIFY(control.shown.isEmpty());
    QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(f.table(CatalogTable::Priority))).first(), "2");
}

void TestCheckValue::quickAddOfAValueAddedWithoutBump()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"High", 0}});
    QCOMPARE(f.a.values("priority"), QStringList{"High"});
    // Another program adds Urgent without bumping the revision: the insert
    // meets the key, and the value is taken as the other user's.
    f.addPriorities({{"Urgent", 0}});

    RecordingControl control;
    MessageBoxRecorder boxes({Check::QuickAdded});
    // Here the existing active row is taken as the added value, and the control is given its
    // stored spelling "Urgent", not the typed one.
    QCOMPARE(Check::check(*f.a.cache, typed("Priority", "urgent", &control)), int(Check::QuickAdded));
    QCOMPARE(boxes.captions(), QStringList{"Priority Not Found"});
    QCOMPARE(control.shown, QStringList{"Urgent"});
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(f.f().priority, f.table(CatalogTable::Priority))),
             QStringList({"High", "Urgent"}));
    // The cache now holds the value under its stored spelling, found here with an upper-case key.
    QCOMPARE(f.a.table("priority").ValueState("URGENT").text, QStringLiteral("Urgent"));
}

void TestCheckValue::quickAddRefusedWritesNothing_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("bumpFails");
    QTest::addColumn<QString>("errorPart");
    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(Engine::backendName(b)), name);
        };
        // The priority field takes at most 10 characters, so "Exceedingly urgent" (18) is refused
        // by the database.
        row("too long for the field") << b << "Exceedingly urgent" << false << "longer than 10 characters";
        row("the revision cannot be bumped") << b << "Hot" << true << "";
    }
}

void TestCheckValue::quickAddRefusedWritesNothing()
{
    QFETCH(Backend, backend);
    QFETCH(QString, value);
    QFETCH(bool, bumpFails);
    QFETCH(QString, errorPart);
    KEST_TEST_DATABASE(db, backend);
    // Without the usual RevTable the test can create one whose check refuses every lookup name of
    // three or more characters, such as "priority".
    LookupFixture f(*db, !bumpFails);
    if (bumpFails) {
        // A revision table that refuses every row of a lookup name: the
        // value's row must go with the refused bump.
        f.a.database->connection().execute(
            QStringLiteral(
                "CREATE TABLE %1 (%2 VARCHAR(40) PRIMARY KEY CHECK (length(%2) < 3), %3 DOUBLE PRECISION, %4 TEXT)")
                .arg(f.table(CatalogTable::RevTable), f.f().revisionName, f.f().revision, f.f().revisionInfo));
    }
    f.addPriorities({{"High", 0}});
    QCOMPARE(f.a.values("priority"), QStringList{"High"});

    RecordingControl control;
    MessageBoxRecorder boxes({Check::QuickAdded});
    // A failed quick add returns NotInList. "Could not add value: " is 21 characters and the two
    // carriage returns make 23, so a length above value plus 24 demands at least two characters of
    // error text after them.
    QCOMPARE(Check::check(*f.a.cache, typed("Priority", value, &control)), int(Check::NotInList));
    QCOMPARE(boxes.captions(), QStringList({"Priority Not Found", "Cannot Add Value"}));
    const QString text = boxes.requests().last().text;
    QVERIFY2(text.startsWith("Could not add value: " + value + "\r\r") && text.size() > value.size() + 24,
             qPrintable(text));
    QVERIFY2(text.contains(errorPart), qPrintable(text));
    QVERIFY(control.shown.isEmpty());
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2").arg(f.f().priority, f.table(CatalogTable::Priority))),
             QStringList{"High"});
    // No revision row was written in either case, and no value row was kept, so a quick add whose
    // bump fails is undone as a whole.
    QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(f.table(CatalogTable::RevTable))).first(), "0");
    // The cache still lists only High, so the failed quick add left nothing behind in it.
    QCOMPARE(f.a.values("priority"), QStringList{"High"});
}

void TestCheckValue::makeActive()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Old", 1}});
    f.insertRows(CatalogTable::People, {f.f().person, f.f().perm, f.f().password, f.f().inactive},
                 {{"FORMER", "System", PasswordHash::hash("pw", 1000), 1}});

    RecordingControl control;
    // Two answers are queued, one for each check below; each shows one Make Active box.
    MessageBoxRecorder boxes({Check::MadeActive, Check::MadeActive});
    QCOMPARE(Check::check(*f.a.cache, typed("Priority", "old", &control)), int(Check::MadeActive));
    QCOMPARE(boxes.captions(), QStringList{"Priority Is Inactive"});
    QCOMPARE(control.shown, QStringList{"Old"});
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2").arg(f.f().inactive, f.table(CatalogTable::Priority))),
             QStringList{"0"});
    // The revision table started empty, so a stored revision above 0 shows that making the value
    // active bumped it.
    QVERIFY(f.storedRevision("priority") > 0);
    QCOMPARE(f.a.values("priority", TQuilTableCache::ActiveValues), QStringList{"Old"});

    // A person made active needs a new password before logging in again.
    QCOMPARE(Check::check(*f.a.cache, typed("People", "former", &control)), int(Check::MadeActive));
    // Making a person active clears the password as well as the inactive flag, so the row reads
    // "FORMER||0".
    QCOMPARE(f.rows(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                        .arg(f.f().person, f.f().password, f.f().inactive, f.table(CatalogTable::People))),
             QStringList{"FORMER||0"});
}

void TestCheckValue::makeActiveRaced_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("race");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("shown");
    for (Backend b : testBackends()) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(Engine::backendName(b)), name);
        };
        row("made active elsewhere") << b << "activate" << 0 << QStringList{"Old"};
        row("made active elsewhere, no bump") << b << "activate quietly" << 0 << QStringList{"Old"};
        row("deleted elsewhere") << b << "delete" << 1 << QStringList();
    }
}

// Client a reads Old as inactive, then the race changes the row by plain SQL; except for "activate
// quietly", b also bumps the revision. Either way a's Make Active finds nothing to change, shows
// "Cannot Make Active", and returns 0 with "Old" shown if the row is now active or 1 with nothing
// shown if it is gone.
void TestCheckValue::makeActiveRaced()
{
    QFETCH(Backend, backend);
    QFETCH(QString, race);
    QFETCH(int, code);
    QFETCH(QStringList, shown);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"Old", 1}, {"High", 0}});
    QCOMPARE(f.a.values("priority", TQuilTableCache::InactiveValues), QStringList{"Old"});

    const QString table = f.table(CatalogTable::Priority);
    if (race == "delete")
        f.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, f.f().priority), {"Old"});
    else
        f.exec(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %3 = ?").arg(table, f.f().inactive, f.f().priority), {"Old"});
    if (race != "activate quietly")
        f.b.table("priority").Touch();

    RecordingControl control;
    MessageBoxRecorder boxes({Check::MadeActive});
    QCOMPARE(Check::check(*f.a.cache, typed("Priority", "old", &control)), code);
    QCOMPARE(boxes.captions(), QStringList({"Priority Is Inactive", "Cannot Make Active"}));
    QCOMPARE(boxes.requests().last().text, QStringLiteral("old has been made active or deleted by another user."));
    QCOMPARE(control.shown, shown);
}

// Runs without a GUI application; every box goes to the recorders in the tests.
QTEST_GUILESS_MAIN(TestCheckValue)
#include "test_check_value.moc"
