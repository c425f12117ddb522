/*
 * Tests TQuilLookupCache, the per-client cache of lookup values, against each backend.
 * LookupFixture gives two clients, a and b, over one database. A change written by one client
 * reaches the other only after the table's revision is bumped with Touch and a check interval
 * passes through minutePasses. The cases cover ordering and case-insensitive lookup, field values
 * with null defaults, and shared lookups keyed by name in one physical table. They also cover
 * revision bumps tied to the editor's writes, which names get a cache at all, properties read from
 * TableInfo settings, and the values the filter dialog offers.
 */
#include "mainview/quil_lookup_cache.h"

#include "access/user_variable.h"
#include "core/kest_error.h"
#include "database/password_scrambler.h"
#include "mainview/lookup_cache_setup.h"
#include "mainview/lookup_fixture.h"
#include "mainview/lookup_table_info.h"
#include "mainview/lookup_value_writes.h"
#include "recordsets/filter_value_source.h"

using Engine::Backend;

// Every case except onlyLookupTablesAreCached runs once for each backend row added by its _data
// function.
class TestQuilLookupCache : public QObject
{
    Q_OBJECT

private slots:
    void valuesInOneCaseInsensitiveOrder_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void valuesInOneCaseInsensitiveOrder();
    void fieldValues_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void fieldValues();
    void sharedLookupListsOnlyItsRows_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void sharedLookupListsOnlyItsRows();
    void anotherClientsChangeSeenAfterTheNextCheck_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void anotherClientsChangeSeenAfterTheNextCheck();
    void writersOwnCacheReloads_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void writersOwnCacheReloads();
    void editorWritesBumpWithTheRow_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void editorWritesBumpWithTheRow();
    void onlyLookupTablesAreCached_data();
    void onlyLookupTablesAreCached();
    void propertiesFromTableInfo_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void propertiesFromTableInfo();
    void filterDialogListsLookupValues_data()
    {
        addBackendColumn();
        addBackendRows("lookups");
    }
    void filterDialogListsLookupValues();
};

void TestQuilLookupCache::valuesInOneCaseInsensitiveOrder()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // Only alpha has its inactive flag set to 1.
    f.addPriorities({{"beta", 0},
                     {"Zeta", 0},
                     {"alpha", 1},
                     {"_under", 0},
                     {"9", 0},
                     {QString::fromUtf8("émile"), 0},
                     {"Alpha", 0},
                     {"ab", 0},
                     {"a b", 0},
                     {"Eve", 0},
                     {"10", 0}});
    // Digits compare as text, so '10' precedes '9'. '_' and a space sort before letters, and
    // letters compare without case, with Alpha placed before alpha. The accented value ends the
    // list, after every unaccented letter.
    const QStringList all{
        "10", "9", "_under", "a b", "ab", "Alpha", "alpha", "beta", "Eve", "Zeta", QString::fromUtf8("émile")};
    QCOMPARE(f.a.values("Priority"), all);
    QStringList active = all;
    active.removeAll("alpha");
    // A lower-case table name finds the same cache.
    QCOMPARE(f.a.values("priority", TQuilTableCache::ActiveValues), active);
    QCOMPARE(f.a.values("priority", TQuilTableCache::InactiveValues), QStringList{"alpha"});

    TQuilTableCache &priority = f.a.table("PRIORITY");
    // Count includes the inactive alpha, giving 11 rows.
    QCOMPARE(priority.Count(), 11);
    // Found without regard to case, in the table's spelling; an active spelling first.
    QCOMPARE(priority.ValueState("ALPHA").text, QStringLiteral("Alpha"));
    QVERIFY(!priority.ValueState("ALPHA").inactive);
    QCOMPARE(priority.ValueState("ALPHA", TQuilTableCache::InactiveValues).text, QStringLiteral("alpha"));
    QVERIFY(priority.ValueState("ALPHA", TQuilTableCache::InactiveValues).inactive);
    // Case folding also covers non-ASCII letters.
    QCOMPARE(priority.ValueState(QString::fromUtf8("ÉMILE")).text, QString::fromUtf8("émile"));
    QVERIFY(!priority.ValueState("zeta", TQuilTableCache::InactiveValues).found());
    // Only whole values match; a prefix or the empty string finds nothing.
    QVERIFY(!priority.ValueState("alph").found());
    QVERIFY(!priority.ValueState("").found());
    QCOMPARE(priority.ValueField().toLower(), f.f().priority.toLower());
}

void TestQuilLookupCache::fieldValues()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // Closed has nulls in its description and sort order, which the null checks below rely on.
    f.insertRows(CatalogTable::Status,
                 {f.f().status, f.f().lookupDescription, f.f().sortOrder, f.f().action, f.f().inactive},
                 {{"Open", "Being worked", 2.5, 0, 0}, {"Closed", QVariant(), QVariant(), 1, 0}});
    TQuilTableCache &status = f.a.table("Status");
    // EnsureCurrent brings the cache up to date with the rows just inserted before they are read.
    status.EnsureCurrent();
    QCOMPARE(status.FieldValue("open", f.f().lookupDescription), QVariant("Being worked"));
    QCOMPARE(status.FieldValue("OPEN", f.f().sortOrder).toDouble(), 2.5);
    QCOMPARE(status.FieldValue("closed", f.f().action).toInt(), 1);
    // Null fields give the empty value of their type.
    QCOMPARE(status.FieldValue("closed", f.f().lookupDescription), QVariant(QString()));
    QCOMPARE(status.FieldValue("closed", f.f().sortOrder), QVariant(0.0));
    // An absent value or field gives the default.
    QCOMPARE(status.FieldValue("pending", f.f().lookupDescription, "none"), QVariant("none"));
    QCOMPARE(status.FieldValue("open", "NoSuchField_", 7), QVariant(7));
    QStringList names;
    // Fields() lists the value field first, and the inactive flag is among the fields.
    for (const TQuilTableCache::TField &field : status.Fields())
        names << field.name.toLower();
    QCOMPARE(names.first(), f.f().status.toLower());
    QVERIFY(names.contains(f.f().inactive.toLower()));
}

void TestQuilLookupCache::sharedLookupListsOnlyItsRows()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    const TFieldNames &n = f.f();
    // Shared lookups live in the Lookups table, with one row per value and the lookup name in
    // lookupTable. The table10 row checks that table1 does not match it by prefix.
    f.insertRows(CatalogTable::Lookups, {n.lookupTable, n.lookupField, n.inactive},
                 {{"table1", "South", 0},
                  {"table1", "North", 0},
                  {"table2", "Red", 0},
                  {"table10", "Ten", 0},
                  {"table1", "Gone", 1}});
    // Lookup names match without case. Table3 has no rows and gives an empty list.
    QCOMPARE(f.a.values("Table1"), QStringList({"Gone", "North", "South"}));
    QCOMPARE(f.a.values("table1", TQuilTableCache::ActiveValues), QStringList({"North", "South"}));
    QCOMPARE(f.a.values("TABLE2"), QStringList{"Red"});
    QCOMPARE(f.a.values("Table3"), QStringList());
    TQuilTableCache &table1 = f.a.table("Table1");
    QVERIFY(table1.IsShared());
    QCOMPARE(table1.PhysicalTable(), f.table(CatalogTable::Lookups));
    QCOMPARE(table1.ValueField().toLower(), n.lookupField.toLower());
    // The lookupTable column does not appear among the cache's fields.
    for (const TQuilTableCache::TField &field : table1.Fields())
        QVERIFY(field.name.compare(n.lookupTable, Qt::CaseInsensitive) != 0);
}

void TestQuilLookupCache::anotherClientsChangeSeenAfterTheNextCheck()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"High", 0}, {"Low", 0}});
    QCOMPARE(f.a.values("priority", TQuilTableCache::ActiveValues), QStringList({"High", "Low"}));
    // CheckValue accepts 'low' for Low without regard to case.
    QCOMPARE(CheckValue(*f.a.cache, "Priority", nullptr, nullptr, "low"), int(LookupValueCheck::Accepted));

    // The other client makes Low inactive and bumps the revision.
    f.exec(QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %3 = ?")
               .arg(f.table(CatalogTable::Priority), f.f().inactive, f.f().priority),
           {"Low"});
    // Touch on b's cache raises the stored revision that a compares at its next check.
    f.b.table("priority").Touch();

    // Within the minute the cache stands; at the next check it is reported.
    QCOMPARE(CheckValue(*f.a.cache, "Priority", nullptr, nullptr, "low"), int(LookupValueCheck::Accepted));
    // minutePasses moves beyond the check interval, so a rereads the revision, sees the change and
    // reloads.
    f.minutePasses();
    QCOMPARE(CheckValue(*f.a.cache, "Priority", nullptr, nullptr, "low"), int(LookupValueCheck::Inactive));
    QCOMPARE(f.a.values("priority", TQuilTableCache::ActiveValues), QStringList{"High"});
}

void TestQuilLookupCache::writersOwnCacheReloads()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"High", 0}});
    QCOMPARE(f.a.values("priority"), QStringList{"High"});
    QCOMPARE(f.b.values("priority"), QStringList{"High"});

    // Client a adds a row as the lookup editor does: the row, then the bump.
    f.addPriorities({{"Urgent", 0}});
    // The writer's own Touch reloads a at once, while b still waits for its next check.
    f.a.table("priority").Touch();
    QCOMPARE(f.a.values("priority"), QStringList({"High", "Urgent"}));
    QCOMPARE(f.b.values("priority"), QStringList{"High"});
    f.minutePasses();
    QCOMPARE(f.b.values("priority"), QStringList({"High", "Urgent"}));
}

void TestQuilLookupCache::editorWritesBumpWithTheRow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.addPriorities({{"High", 0}});
    QCOMPARE(f.b.values("priority"), QStringList{"High"});
    TQuilTableCache &cache = f.a.table("priority");
    Engine::Table table(f.a.database, f.table(CatalogTable::Priority));
    // This ties a revision bump to each write on table, so the row change and its bump succeed or
    // fail together, as the later delete shows.
    LookupValueWrites::bumpRevisionWithEveryWrite(table, cache);
    table.open();

    // A post and its bump: the other client sees the row after its next check.
    table.insert();
    table.fieldByName(f.f().priority)->setValue("Low");
    table.fieldByName(f.f().inactive)->setValue(0);
    table.post();
    const double afterPost = f.storedRevision("priority");
    // A positive stored revision after the post shows that the bump ran.
    QVERIFY(afterPost > 0);
    f.minutePasses();
    QCOMPARE(f.b.values("priority"), QStringList({"High", "Low"}));

    // A delete whose bump fails leaves the row where it was.
    f.exec(QStringLiteral("DROP TABLE %1").arg(f.table(CatalogTable::RevTable)));
    // The revision table is recreated with a CHECK on the name's length that the priority revision
    // row fails, so the bump that follows the delete raises an error.
    f.a.database->connection().execute(
        QStringLiteral(
            "CREATE TABLE %1 (%2 VARCHAR(40) PRIMARY KEY CHECK (length(%2) < 3), %3 DOUBLE PRECISION, %4 TEXT)")
            .arg(f.table(CatalogTable::RevTable), f.f().revisionName, f.f().revision, f.f().revisionInfo));
    QVERIFY(table.locate({f.f().priority}, {"Low"}));
    bool refused = false;
    // remove must throw KestError from the failed bump. The query afterwards shows that Low was
    // not deleted.
    try {
        table.remove();
    } catch (const KestError &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(f.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(f.f().priority, f.table(CatalogTable::Priority))),
             QStringList({"High", "Low"}));
}

void TestQuilLookupCache::onlyLookupTablesAreCached_data()
{
    // Cached names are the named lookup tables in any case and the numbered custom lookups up to
    // table20. Table21, other catalog tables, a table map name, a name with SQL appended and the
    // empty name get no cache.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cached");
    QTest::newRow("lookup table") << "Priority" << true;
    QTest::newRow("people, any case") << "PEOPLE" << true;
    QTest::newRow("custom lookup") << "table20" << true;
    QTest::newRow("beyond the custom lookups") << "Table21" << false;
    QTest::newRow("work requests") << "Log" << false;
    QTest::newRow("revisions") << "RevTable" << false;
    QTest::newRow("table map name") << "notes" << false;
    QTest::newRow("sql") << "Priority; DROP TABLE People" << false;
    QTest::newRow("empty") << "" << false;
}

void TestQuilLookupCache::onlyLookupTablesAreCached()
{
    QFETCH(QString, name);
    QFETCH(bool, cached);
    // Nothing is read from the database: only names are decided here.
    const TCatalog catalog;
    // A fresh database file in a temporary directory; createIfMissing lets the session create it
    // empty.
    QTemporaryDir dir;
    Engine::ConnectionParams params;
    params.databaseFile = dir.filePath("kest.db");
    params.createIfMissing = true;
    Engine::Session session;
    session.addAlias("Kest", params);
    Engine::Database *database = session.database("Kest");
    TQuilLookupCache cache(database, catalog);
    QCOMPARE(cache.CacheFor(name) != nullptr, cached);
    QCOMPARE(cache.HasCache(name), cached);
    // Every name-based query must agree with the cached flag. A map line without '=' sits beside
    // the valid one, and LabelsFor drops an uncached name, giving 1 label instead of 2.
    QCOMPARE(cache.MapField("Log", "Text1_", name), cached);
    cache.setLookupMap({"log.text2_=" + name, "no line"});
    QCOMPARE(cache.LookupNameFor("log", "text2_").isEmpty(), !cached);
    QCOMPARE(cache.LabelsFor({name, "Status"}).size(), cached ? 2 : 1);
}

void TestQuilLookupCache::propertiesFromTableInfo()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    // Priority gets level 2 and a label. Status gets a scrambled level 9, outside the accepted
    // range. Log gets keys although it is not a lookup.
    f.settings.SetText(QStringLiteral("[TableInfo]\nPriority=%1\nPriority.Label=Severity\nStatus=%2\n"
                                      "Log=%3\nLog.Label=Hidden\n")
                           .arg(scrambleText("priority=2"), scrambleText("status=9"), scrambleText("log=0")));
    f.a.cache->ReloadProperties();
    TQuilTableCache &priority = f.a.table("priority");
    QCOMPARE(priority.AccessLevel(), 2);
    // For access level 2, MayEdit refuses level 1 and allows level 2.
    QVERIFY(!priority.MayEdit(1));
    QVERIFY(priority.MayEdit(2));
    QCOMPARE(priority.DisplayLabel(), QStringLiteral("Severity"));
    // With no field label stored, FieldLabel gives 'Priority'.
    QCOMPARE(priority.FieldLabel(), QStringLiteral("Priority"));
    // A tampered level reads as Admin; a key naming no lookup is left alone.
    QCOMPARE(f.a.table("status").AccessLevel(), 1);
    QVERIFY(!f.a.cache->HasCache("Log"));

    // Stored by one client, read by the other.
    TQuilTableCache &people = f.a.table("People");
    people.setLabels("Staff", "Login");
    people.setAccessLevel(0);
    people.SaveProperties();
    TQuilTableCache &otherPeople = f.b.table("people");
    // b's People cache, first fetched after SaveProperties, reports the saved labels and level.
    QCOMPARE(otherPeople.DisplayLabel(), QStringLiteral("Staff"));
    QCOMPARE(otherPeople.FieldLabel(), QStringLiteral("Login"));
    QCOMPARE(otherPeople.AccessLevel(), 0);

    // Display type 1: the labels follow the field the lookup serves.
    Engine::Table statuses(f.a.database, f.table(CatalogTable::Status));
    statuses.open();
    statuses.fieldByName(f.f().lookupDescription)->setDisplayLabel("Stage");
    // Register ties the Status lookup to the description field of an open Status table with
    // display type 1, so both labels take that field's display label, Stage.
    TQuilTableCache *registered = f.a.cache->Register("Status", "Status", f.f().lookupDescription, &statuses, 1);
    QVERIFY(registered);
    QCOMPARE(registered->DisplayLabel(), QStringLiteral("Stage"));
    QCOMPARE(registered->FieldLabel(), QStringLiteral("Stage"));
    registered->setDisplayType(0);
    // After switching to display type 0, the display label is no longer the field's label but
    // 'Status'.
    QCOMPARE(registered->DisplayLabel(), QStringLiteral("Status"));
    // Registration also makes the field map to the lookup, reported in lower case.
    QCOMPARE(f.a.cache->LookupNameFor(statuses.tableName(), f.f().lookupDescription), QStringLiteral("status"));
}

void TestQuilLookupCache::filterDialogListsLookupValues()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    LookupFixture f(*db);
    f.a.database->createTable(catalogTableDef(f.catalog, CatalogTable::Log));
    const TFieldNames &n = f.f();
    f.insertRows(CatalogTable::People, {n.person, n.inactive}, {{"JSMITH", 0}, {"ADMIN", 0}, {"OLDHAND", 1}});
    f.addPriorities({{"High", 0}, {"Low", 1}});
    f.insertRows(CatalogTable::Log, {n.id, n.title, n.owner, n.priority}, {{1, "First", "JSMITH", "High"}});
    Engine::Table log(f.a.database, f.table(CatalogTable::Log));
    log.open();

    TQuilLookupCache &cache = *f.a.cache;
    // The map built from the catalog must link Log's owner field to people.
    const QStringList lines = LookupCacheSetup::lookupMapLines(f.catalog);
    QVERIFY2(lines.contains("log." + n.owner.toLower() + "=people"), qPrintable(lines.join(", ")));
    cache.setLookupMap(lines);
    cache.Register("Priority", "Priority", n.priority, &log, 1);
    // With the cache installed as the filter value source, valuesFor answers from lookups rather
    // than from the table's own data.
    LookupCacheSetup::installFilterValueSource(&cache);

    // The owner list starts with the current-user variable, then every People value in order,
    // inactive ones included. The priority list also includes the inactive Low.
    QCOMPARE(FilterValueSource::valuesFor(&log, n.owner),
             QStringList({UserVariable::CurrentUser, "ADMIN", "JSMITH", "OLDHAND"}));
    QCOMPARE(FilterValueSource::valuesFor(&log, n.priority), QStringList({"High", "Low"}));
    // A field without a lookup offers its own values.
    QCOMPARE(FilterValueSource::valuesFor(&log, n.title), QStringList{"First"});
    LookupCacheSetup::installFilterValueSource(nullptr);
    // With no source installed, valuesFor falls back to the values found in the field itself,
    // which here is the single owner in Log.
    QCOMPARE(FilterValueSource::valuesFor(&log, n.owner), QStringList{"JSMITH"});
}

QTEST_GUILESS_MAIN(TestQuilLookupCache)
#include "test_quil_lookup_cache.moc"
