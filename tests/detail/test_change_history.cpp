// Change-history rows on both backends: what a save of a work request or a
// note records, deletes, the row going with the write it describes, and two
// clients' rows in number order.

#include "detail/quil_change_history.h"

#include "core/day_number.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "platform/engine/database.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

using namespace Engine;

namespace {

// One client: its own session on the shared test database.
struct Client
{
    // history is built on the database that openDatabase returns, which also sets up the session
    // first.
    explicit Client(const TestDatabase &db, const QString &user)
        : history(*(database = openDatabase(db, user)), catalog)
    {
        history.setLoginName(user);
    }

    // Each client registers the test database in its own session under its own user name, so two
    // clients hold separate connections.
    Database *openDatabase(const TestDatabase &db, const QString &user)
    {
        session.setUserName(user);
        session.addAlias(QStringLiteral("Kest"), db.params());
        return session.database(QStringLiteral("Kest"));
    }

    // Table and column names come from the catalog rather than being written out, so queries
    // follow the catalog's definitions.
    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable t) const { return catalog.tableName(t); }

    // The change rows of one work request in number order: (user, text).
    QList<QPair<QString, QString>> changes(qint64 id)
    {
        Query query(database, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :id ORDER BY %5")
                                  .arg(f().updatedBy, f().changeInfo, table(CatalogTable::LogChg), f().id,
                                       f().changeId));
        query.setParam(QStringLiteral("id"), id);
        QList<QPair<QString, QString>> rows;
        for (query.open(); !query.eof(); query.next())
            rows.append({query.field(0)->asString(), query.field(1)->asString()});
        return rows;
    }

    QString lastChange(qint64 id)
    {
        const auto rows = changes(id);
        // Returns a marker instead of calling last() on an empty list, so a missing row fails the
        // comparison with a readable value.
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.last().second;
    }

    // Declaration order matters: catalog, session and database are initialised before history,
    // whose initializer uses all three.
    const TCatalog catalog;
    Session session;
    Database *database = nullptr;
    TQuilChangeHistory history;
};

// The four tables live in the shared database, so one client creating them serves every client.
void createTables(Client &c)
{
    for (CatalogTable t : {CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogChg, CatalogTable::RevTable})
        c.database->createTable(catalogTableDef(c.catalog, t));
}

// The work-request table of a client, its saves writing change rows.
std::unique_ptr<Table> workRequests(Client &c, TQuilChangeHistory::OnDelete onDelete =
                                                   TQuilChangeHistory::OnDelete::ReplaceHistory)
{
    // History is attached before the table opens, under the name "Log" that heads each change
    // text, with the id field keying its rows; the default deletion mode replaces a request's rows
    // with one, as deletedWorkRequestLeavesOneRow checks.
    auto log = std::make_unique<Table>(c.database, c.table(CatalogTable::Log));
    c.history.attach(*log, *c.database, QStringLiteral("Log"), c.f().id, onDelete);
    log->open();
    return log;
}

// Gives each backend one row named after the case.
void backendRows(const char *caseName)
{
    addBackendColumn();
    addBackendRows(caseName);
}

} // namespace

class TestChangeHistory : public QObject
{
    Q_OBJECT

private slots:
    void saveRecordsWhatChanged_data();
    void saveRecordsWhatChanged();
    void stampsAndNumbers_data() { backendRows("stamps"); }
    void stampsAndNumbers();
    void deletedNoteRecordsItsOldValues_data() { backendRows("note"); }
    void deletedNoteRecordsItsOldValues();
    void deletedWorkRequestLeavesOneRow_data() { backendRows("work request"); }
    void deletedWorkRequestLeavesOneRow();
    void failedWritesLeaveNeitherRow_data() { backendRows("failures"); }
    void failedWritesLeaveNeitherRow();
    void alwaysWriteOff_data() { backendRows("always write off"); }
    void alwaysWriteOff();
    void twoClientsInterleave_data() { backendRows("two clients"); }
    void twoClientsInterleave();
};

void TestChangeHistory::saveRecordsWhatChanged_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("after");
    QTest::addColumn<QString>("text");
    // Twelve words, long enough that a change inside them records only an excerpt around the
    // change.
    const QString longText = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    QString changedLong = longText;
    changedLong.replace(QStringLiteral("seven"), QStringLiteral("SEVEN"));
    struct Row
    {
        const char *name;
        QString field;
        QVariant before, after;
        QString text;
    };
    const TCatalog catalog;
    const TFieldNames &f = catalog.fields();
    // Section headers begin each change text, with CR LF line ends; edits list old values under .1
    // and new ones under .2.
    const QString edits = QStringLiteral("[Log.Edits]\r\n");
    const QString desc = QStringLiteral("[Log.%1]\r\n").arg(f.description);
    // Expected texts: an unchanged save records empty text; a cleared value leaves only its old .1
    // line, a value set after 0 leaves only .2; description changes get their own section with an
    // Inf line and the changed text or, for the long one, the words around the change.
    const QList<Row> rows = {
        {"unchanged save", f.priority, "High", "High", ""},
        {"priority High to Low", f.priority, "High", "Low",
         edits + f.priority + ".1=High\r\n" + f.priority + ".2=Low\r\n"},
        {"priority cleared", f.priority, "High", QVariant(), edits + f.priority + ".1=High\r\n"},
        {"small integer 0 to 5", f.discussCmt, 0, 5, edits + f.discussCmt + ".2=5\r\n"},
        {"float with a dot", f.estEffort, 1.5, 2.25,
         edits + f.estEffort + ".1=1.5\r\n" + f.estEffort + ".2=2.25\r\n"},
        {"word appended to a short description", f.description, "one two three", "one two three four",
         desc + "Inf=1,1,13,0,5,1,,\r\none two three four\r\n"},
        {"change inside a long description", f.description, longText, changedLong,
         desc + "Inf=0,0,9,5,5,1,,\r\nfive six sevenSEVEN eight nine\r\n"},
        {"new description", f.description, QVariant(), "first\r\n[second]",
         desc + "Inf=-1,-1,,,,2,,\r\nfirst\r\n[second]\r\n"},
    };
    // Every case runs on every backend, with the backend's name first in the row name.
    for (Backend b : testBackends())
        for (const Row &r : rows)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name) << b << r.field << r.before << r.after << r.text;
}

void TestChangeHistory::saveRecordsWhatChanged()
{
    QFETCH(Backend, backend);
    QFETCH(QString, field);
    QFETCH(QVariant, before);
    QFETCH(QVariant, after);
    QFETCH(QString, text);
    KEST_TEST_DATABASE(db, backend);
    Client c(*db, QStringLiteral("ANN"));
    createTables(c);
    auto log = workRequests(c);

    // The first save of a new record already writes one row, so the edit's row is the second.
    log->insert();
    log->fieldByName(c.f().id)->setValue(1);
    log->fieldByName(field)->setValue(before);
    log->post();
    QCOMPARE(c.changes(1).size(), 1);

    log->edit();
    log->fieldByName(field)->setValue(after);
    log->post();
    // Every case, the unchanged save included, adds a second row here.
    QCOMPARE(c.changes(1).size(), 2);
    // PostgreSQL gives the field names in lower case.
    QCOMPARE(c.lastChange(1).toLower(), text.toLower());
    // No transaction stays open after a save.
    QVERIFY(!c.database->inTransaction());
}

void TestChangeHistory::stampsAndNumbers()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Client c(*db, QStringLiteral("ANN"));
    createTables(c);
    const QDateTime clock(QDate(2026, 3, 4), QTime(10, 30));
    // A fixed clock makes the stamp written for a record that has none predictable.
    c.history.setClock([clock] { return clock; });
    auto log = workRequests(c);

    // A new record lists what it was given; the save's own stamp is not a change.
    log->insert();
    log->fieldByName(c.f().id)->setValue(7);
    log->fieldByName(c.f().title)->setValue(QStringLiteral("Printer <jams>"));
    // updated and updatedBy are stamps: they are set here, yet left out of the recorded text
    // below.
    log->fieldByName(c.f().updated)->setValue(46100.5);
    log->fieldByName(c.f().updatedBy)->setValue(QStringLiteral("SOMEONE"));
    log->post();
    // Only the id and title appear, as new values (.2) because nothing came before; the title's
    // angle brackets pass through unchanged.
    QCOMPARE(c.lastChange(7).toLower(), QStringLiteral("[Log.Edits]\r\n%1.2=7\r\n%2.2=Printer <jams>\r\n").arg(c.f().id, c.f().title).toLower());

    // A target with a delivery date is recorded as that date.
    log->edit();
    log->fieldByName(c.f().target)->setValue(QStringLiteral("R1"));
    // The target's entry records the delivery date 46000 instead of the text R1.
    log->fieldByName(c.f().targetDate)->setValue(46000.0);
    // Clearing the stamp makes the second row fall back to the clock.
    log->fieldByName(c.f().updated)->clear();
    log->post();
    QCOMPARE(c.lastChange(7).toLower(),
             QStringLiteral("[Log.Edits]\r\n%1.2=46000\r\n%2.2=46000\r\n").arg(c.f().target, c.f().targetDate).toLower());

    // Ordered by change number: 1 for the insert, 2 for the edit.
    Query rows(c.database, QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %1")
                               .arg(c.f().changeId, c.f().updated, c.f().updatedBy, c.table(CatalogTable::LogChg)));
    rows.open();
    QCOMPARE(rows.field(0)->asInteger(), 1);
    QCOMPARE(rows.field(1)->asDateTime(), 46100.5); // the record's own stamp
    // The row names the login user, not the SOMEONE written into the record.
    QCOMPARE(rows.field(2)->asString(), QStringLiteral("ANN"));
    rows.next();
    QCOMPARE(rows.field(0)->asInteger(), 2);
    QCOMPARE(rows.field(1)->asDateTime(), DayNumber::fromDateTime(clock)); // none on the record: now
}

void TestChangeHistory::deletedNoteRecordsItsOldValues()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Client c(*db, QStringLiteral("ANN"));
    createTables(c);
    Table notes(c.database, c.table(CatalogTable::LogCmt));
    // Notes use the default deletion mode, which, unlike the work-request case, keeps the earlier
    // row and adds one for the deletion.
    c.history.attach(notes, *c.database, QStringLiteral("LogCmt"), c.f().id);
    notes.open();
    notes.insert();
    notes.fieldByName(c.f().id)->setValue(3);
    notes.fieldByName(c.f().commentId)->setValue(2);
    notes.fieldByName(c.f().comments)->setValue(QStringLiteral("Call back\r\n\r\n  on Monday"));
    notes.post();
    notes.remove();

    // The deletion lists old values under .1, and the note text gets its own section, with its
    // blank line and leading spaces kept.
    QCOMPARE(c.lastChange(3).toLower(), QStringLiteral("[LogCmt.Edits]\r\n%1.1=3\r\n%2.1=2\r\n"
                                             "[LogCmt.%3]\r\nInf=1,1,0,22,0,3,,\r\nCall back\r\n\r\n  on Monday\r\n")
                                  .arg(c.f().id, c.f().commentId, c.f().comments).toLower());
    QCOMPARE(c.changes(3).size(), 2);
}

void TestChangeHistory::deletedWorkRequestLeavesOneRow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Client c(*db, QStringLiteral("ANN"));
    createTables(c);
    auto log = workRequests(c);
    for (int id : {1, 2}) {
        log->insert();
        log->fieldByName(c.f().id)->setValue(id);
        log->post();
        log->edit();
        log->fieldByName(c.f().title)->setValue(QStringLiteral("t"));
        log->post();
    }
    // first() lands on request 1, which is checked before it is removed.
    log->first();
    QCOMPARE(log->fieldByName(c.f().id)->asInteger(), 1);
    log->remove();
    // Request 1's two rows become a single row reading Deleted.
    QCOMPARE(c.changes(1).size(), 1);
    QCOMPARE(c.lastChange(1), QStringLiteral("Deleted"));
    QCOMPARE(c.changes(2).size(), 2); // the other request keeps its history
    QVERIFY(!c.database->inTransaction());
}

void TestChangeHistory::failedWritesLeaveNeitherRow()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Client c(*db, QStringLiteral("ANN"));
    createTables(c);
    auto log = workRequests(c);
    log->insert();
    log->fieldByName(c.f().id)->setValue(1);
    log->post();

    // The work request's own write fails (its key is taken): no change row.
    log->insert();
    // The same key as the existing record, so the backend rejects the insert.
    log->fieldByName(c.f().id)->setValue(1);
    log->fieldByName(c.f().title)->setValue(QStringLiteral("second"));
    QVERIFY_THROWS_EXCEPTION(EngineError, log->post());
    // cancel leaves the insert state after the failed post, so the table can be used again.
    log->cancel();
    QCOMPARE(c.changes(1).size(), 1);

    // The change row cannot be written (a user name longer than the field):
    // the save is rolled back with it.
    c.history.setLoginName(QString(300, QLatin1Char('x')));
    log->first();
    log->edit();
    log->fieldByName(c.f().title)->setValue(QStringLiteral("lost"));
    QVERIFY_THROWS_EXCEPTION(EngineError, log->post());
    log->cancel();
    QCOMPARE(c.changes(1).size(), 1);
    QVERIFY(!c.database->inTransaction());
    Query title(c.database, QStringLiteral("SELECT %1 FROM %2").arg(c.f().title, c.table(CatalogTable::Log)));
    title.open();
    // Only one record exists and its title is still empty, so the edit to "lost" was undone along
    // with the failed history row.
    QCOMPARE(title.field(0)->asString(), QString());
}

void TestChangeHistory::alwaysWriteOff()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Client c(*db, QStringLiteral("ANN"));
    createTables(c);
    // With writing off, a save records a row only when there is something to record.
    c.history.setAlwaysWrite(false);
    auto log = workRequests(c);
    log->insert();
    log->fieldByName(c.f().id)->setValue(1);
    log->post(); // nothing but the key, which is not empty: one row
    log->edit();
    log->post(); // unchanged: none
    QCOMPARE(c.changes(1).size(), 1);
}

void TestChangeHistory::twoClientsInterleave()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    Client ann(*db, QStringLiteral("ANN"));
    // Two clients on the same database, each with its own session and login name.
    Client bob(*db, QStringLiteral("BOB"));
    createTables(ann);
    // ann creates request 5 before bob opens his table, so bob's table holds it.
    auto annLog = workRequests(ann);
    annLog->insert();
    annLog->fieldByName(ann.f().id)->setValue(5);
    annLog->post();
    auto bobLog = workRequests(bob);
    for (int round = 0; round < 2; ++round) {
        for (Table *log : {annLog.get(), bobLog.get()}) {
            // refresh reloads the rows so that each client edits the version the other last saved.
            log->refresh();
            log->first();
            log->edit();
            // The title varies with the round and the client, so each edit changes it.
            log->fieldByName(ann.f().title)->setValue(QStringLiteral("r%1 by %2").arg(round).arg(log == bobLog.get()));
            log->post();
        }
    }
    QStringList users;
    for (const auto &row : ann.changes(5))
        users << row.first;
    // The insert gives ANN's first row; after that the saves alternate, and ordering by change
    // number follows the order of writes across both sessions.
    QCOMPARE(users, QStringList({"ANN", "ANN", "BOB", "ANN", "BOB"}));
}

QTEST_GUILESS_MAIN(TestChangeHistory)
#include "test_change_history.moc"
