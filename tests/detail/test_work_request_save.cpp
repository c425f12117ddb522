// The save of a work request without its window, on both backends: the
// checks and stamps of one save as a table of cases, numbering new requests
// (also two clients at once), another client's change or delete meeting the
// post, the relation a new request was made for, and a change row that
// cannot be written.

#include "detail/work_request_save.h"

#include "core/day_number.h"
#include "detail/work_data.h"
#include "detail/ui/rule_widget_window.h"
#include "platform/engine/engine_error.h"
#include "rules_fixture.h"
#include "support/message_box_recorder.h"

#include <QSet>

using namespace Engine;

namespace {

const QString User = QStringLiteral("ANN");

// One client's save: its history, its tree and the save over its Log table.
struct SaveClient
{
    // The environment's callbacks capture this and read level, project, confirm and offForm when
    // the save calls them, so a test may set those fields after construction and before saving.
    // Because of that capture the struct must stay at one address, which is why the fixture holds
    // it through a unique_ptr.
    SaveClient(RulesFixture &fx, RulesClient &client, const QString &user)
        : history(*client.database, fx.catalog), data(*client.database, fx.catalog, &history)
    {
        history.setLoginName(user);
        // The history and the save both read the fixture's clock, so every stamp of one save
        // equals SaveFixture::now() while the test leaves the clock alone.
        history.setClock([&fx] { return fx.clock; });
        TWorkRequestSave::TEnvironment env;
        env.database = client.database;
        env.catalog = &fx.catalog;
        env.workData = &data;
        env.history = &history;
        env.rules = &client.rules();
        // A status counts as closed only when it equals "Closed" in any letter case.
        env.isClosedStatus = [](const QString &status) {
            return status.compare(QStringLiteral("Closed"), Qt::CaseInsensitive) == 0;
        };
        env.login = [user] { return user; };
        env.level = [this] { return level; };
        env.defaultProject = [this] { return project; };
        env.confirmWorkSave = [this] { return confirm; };
        // The field name is upper-cased before the lookup, so offForm must hold upper-case names,
        // as the oneSave rows supply with toUpper().
        env.isOnForm = [this](const QString &field) { return !offForm.contains(field.toUpper()); };
        env.clock = [&fx] { return fx.clock; };
        // Each notification appends its login, so after one posted save oneSave expects exactly
        // one entry, the saving user.
        env.notify = [this](Dataset &, const QString &login) { notified << login; };
        env.recordSetChanged = [this] { ++marks; };
        // The save is built last because its environment points at history and data, which must
        // already exist.
        save = std::make_unique<TWorkRequestSave>(*client.log, env);
    }

    // History is declared before data because data's constructor is given &history and members are
    // initialised in declaration order.
    TQuilChangeHistory history;
    TWorkData data;
    std::unique_ptr<TWorkRequestSave> save;
    // The rows use 0 for a plain user and 1 for an administrator.
    int level = 0;
    QString project;
    bool confirm = false;
    QSet<QString> offForm;
    QStringList notified;
    int marks = 0;
};

// Two clients on one test database: ca saves as ANN through client a, cb as BOB through client b.
// Rows written through b's database are read back through a's.
struct SaveFixture : RulesFixture
{
    explicit SaveFixture(const TestDatabase &db)
        : RulesFixture(db)
    {
        // The change, relation, comment and attachment tables are created on a's database only.
        for (CatalogTable table : {CatalogTable::LogChg, CatalogTable::LogRel, CatalogTable::LogCmt, CatalogTable::LogAtt})
            a.database->createTable(catalogTableDef(catalog, table));
        ca = std::make_unique<SaveClient>(*this, a, User);
        cb = std::make_unique<SaveClient>(*this, b, QStringLiteral("BOB"));
    }

    // The clock as a day number, the form the stamps take; oneSave compares "<now>" expectations
    // with it as a float.
    double now() const { return DayNumber::fromDateTime(clock); }

    // Rows written as another program would, without the save's handlers.
    void storeRaw(const QVariantMap &values)
    {
        // A plain engine table on b's database runs none of the save's handlers, so no number,
        // stamp or change row is added and each row must bring its own id, e.g. {f.id, 10}.
        Engine::Table raw(b.database, logTable());
        raw.open();
        raw.insert();
        for (auto it = values.begin(); it != values.end(); ++it)
            raw.fieldByName(it.key())->setValue(it.value());
        raw.post();
    }
    void reread(RulesClient &client, qint64 id)
    {
        client.log->refresh();
        // A refresh comes first so that rows written through the other client's database can be
        // located.
        QVERIFY(client.log->locate({f().id}, {id}));
    }
    qint64 count(const QString &sql)
    {
        Engine::Query query(a.database, sql);
        query.open();
        // The first column of the first row, as used for COUNT(*) queries.
        return query.field(0)->asInteger();
    }
    qint64 rows(CatalogTable table, const QString &where = QString())
    {
        // The filter, when given, is appended after " WHERE "; an empty filter counts the whole
        // table.
        return count(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                         .arg(catalog.tableName(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    }
    qint64 changeRows(qint64 id) { return rows(CatalogTable::LogChg, QStringLiteral("%1 = %2").arg(f().id).arg(id)); }
    QString storedText(qint64 id, const QString &field)
    {
        Engine::Query query(a.database, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                            .arg(field, logTable(), f().id).arg(id));
        query.open();
        return query.eof() ? QStringLiteral("<none>") : query.field(0)->asString();
    }

    std::unique_ptr<SaveClient> ca;
    std::unique_ptr<SaveClient> cb;
};

// Notes whether a transaction was open on the database while a box was on
// screen (no lock may be held while the user answers).
struct TransactionWatch
{
    // The watch chains onto the presenter already installed, so a MessageBoxRecorder made before
    // it still answers each box. Tests declare the recorder first, and the watch, destroyed first,
    // puts the recorder's presenter back before the recorder restores its own.
    explicit TransactionWatch(Database *database)
    {
        m_previous = setMessageBoxPresenter([this, database](const MessageBoxRequest &request) {
            // The flag only ever turns on: one box shown inside a transaction is enough to fail
            // the check.
            openDuringBox = openDuringBox || database->inTransaction();
            return m_previous(request);
        });
    }
    ~TransactionWatch() { setMessageBoxPresenter(m_previous); }
    bool openDuringBox = false;

private:
    MessageBoxPresenter m_previous;
};

// For tests with no columns of their own: the backend column and one row per backend, named by
// name.
void backendRows(const char *name)
{
    addBackendColumn();
    addBackendRows(name);
}

} // namespace

class TestWorkRequestSave : public QObject
{
    Q_OBJECT

private slots:
    void oneSave_data();
    void oneSave();
    void stoppedSaveCanBeRetried_data() { backendRows("retry"); }
    void stoppedSaveCanBeRetried();
    void bareEnvironment_data() { backendRows("bare"); }
    void bareEnvironment();
    void numbersNewRequests_data() { backendRows("numbers"); }
    void numbersNewRequests();
    void otherClientChangedTheRecord_data();
    void otherClientChangedTheRecord();
    void otherClientDeletedTheRecord_data() { backendRows("deleted"); }
    void otherClientDeletedTheRecord();
    void pendingRelation_data() { backendRows("relation"); }
    void pendingRelation();
    void changeRowFailureKeepsTheInput_data();
    void changeRowFailureKeepsTheInput();
};

// One save of a stored request (id 1) or of a new one: what it asks, whether
// it is saved, and what the record holds then.
void TestWorkRequestSave::oneSave_data()
{
    addBackendColumn();
    QTest::addColumn<QVariantList>("stored");   // rows written beforehand (maps with their _ID)
    QTest::addColumn<QVariantList>("relations"); // {this, other, kind} made beforehand
    QTest::addColumn<bool>("insert");            // a new request, else request 1 edited
    QTest::addColumn<QVariantMap>("typed");
    QTest::addColumn<QVariantMap>("setup");      // level, offForm, confirm, viaMove, note, requireTitle
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QVariantMap>("expect");     // "<now>", "<user>", null for empty
    QTest::addColumn<int>("changeRows");          // of the saved request; -1: not looked at

    // A default catalog supplies only the field names the rows are written with.
    const TCatalog catalog;
    const TFieldNames &f = catalog.fields();
    // These two placeholders are resolved in oneSave, to the clock's day number and to User,
    // because the data function has no fixture.
    const QVariant now = QStringLiteral("<now>");
    const QVariant user = QStringLiteral("<user>");
    // An invalid value: the field is expected to be null or empty.
    const QVariant null;
    // A fixed stamp that the cases expect to survive a save which must not restamp.
    const double earlier = 46000.25;
    // A closed request whose closer is BOB, so ANN at level 0 is neither administrator nor closer.
    const QVariantMap closedByBob{{f.id, 1}, {f.title, "Jam"}, {f.status, "Closed"}, {f.closeDate, earlier},
                                  {f.closedBy, "BOB"}, {f.closed, 1}};
    const QVariantMap plain{{f.id, 1}, {f.title, "Jam"}, {f.status, "Open"}};
    const QVariantMap described{{f.id, 1}, {f.title, "Jam"}, {f.description, "Paper stuck"},
                                {f.descAuthor, "BOB"}, {f.descDate, earlier}};

    struct Row
    {
        const char *name;
        QVariantList stored;
        QVariantList relations;
        bool insert;
        QVariantMap typed, setup;
        QList<int> answers;
        bool saved;
        QStringList captions;
        QVariantMap expect;
        int changeRows;
    };
    // Example: "equal owners asked, Cancel keeps the input" expects openDate stamped but
    // createDate null, so the open date is set before the box is asked and the create date is not.
    // A changeRows of -1 is used where a refused insert leaves no id to count. In "a closed parent
    // blocks reopening" the typed id 2 picks request 2 to edit rather than being typed.
    const QList<Row> rows = {
        {"new request gets its stamps", {}, {}, true, {{f.title, "Jam"}}, {{"project", "Ops"}}, {}, true, {},
         {{f.id, 1}, {f.openDate, now}, {f.createDate, now}, {f.author, user}, {f.project, "Ops"},
          {f.approved, 0}, {f.closed, 0}, {f.updated, now}, {f.updatedBy, user}, {f.closeDate, null}},
         1},
        {"closing on insert stamps close date and closer", {}, {}, true, {{f.status, "Closed"}}, {{"level", 1}}, {},
         true, {}, {{f.closeDate, now}, {f.closedBy, user}, {f.closed, 1}}, 1},
        {"closing on insert as a plain user without being the closer", {}, {}, true, {{f.status, "Closed"}}, {}, {},
         false, {"Cannot Close"}, {{f.closeDate, null}, {f.closedBy, null}, {f.closed, 1}, {f.updated, null}}, -1},
        {"closer in another letter case may close", {}, {}, true, {{f.status, "Closed"}, {f.closedBy, "ann"}}, {},
         {}, true, {}, {{f.closeDate, now}, {f.closedBy, "ann"}}, 1},
        {"closer off the form needs no assigned closer", {}, {}, true, {{f.status, "Closed"}},
         {{"offForm", QStringList{f.closedBy.toUpper()}}}, {}, true, {}, {{f.closeDate, now}, {f.closedBy, user}}, 1},
        {"reopening clears the close date and keeps the closer", {closedByBob}, {}, false, {{f.status, "Open"}}, {},
         {}, true, {}, {{f.closeDate, null}, {f.closedBy, "BOB"}, {f.closed, 0}}, 1},
        {"editing a closed record as a plain user who is not the closer", {closedByBob}, {}, false,
         {{f.title, "Jam again"}}, {}, {}, false, {"Cannot Edit"}, {{f.title, "Jam again"}}, 0},
        {"an administrator may edit a closed record", {closedByBob}, {}, false, {{f.title, "Jam again"}},
         {{"level", 1}}, {}, true, {}, {{f.closeDate, earlier}, {f.closedBy, "BOB"}, {f.updated, now}}, 1},
        {"an open child blocks closing",
         {QVariantMap{{f.id, 1}, {f.title, "Parent"}}, QVariantMap{{f.id, 2}, {f.title, "Child"}, {f.status, "Open"}}},
         {QVariantList{2, 1, TWorkData::OtherIsParent}}, false, {{f.status, "Closed"}}, {{"level", 1}}, {}, false,
         {"Cannot Close"}, {{f.closeDate, null}}, 0},
        {"a closed parent blocks reopening",
         {closedByBob, QVariantMap{{f.id, 2}, {f.title, "Child"}, {f.status, "Closed"}}},
         {QVariantList{2, 1, TWorkData::OtherIsParent}}, false, {{f.status, "Open"}, {f.id, 2}}, {{"level", 1}}, {},
         false, {"Cannot Open"}, {}, 0},
        {"owners abc and ABC are two people", {}, {}, true, {{f.owner, "abc"}, {f.coOwner, "ABC"}}, {}, {}, true, {},
         {{f.owner, "abc"}, {f.coOwner, "ABC"}}, 1},
        {"equal owners asked, OK clears the co-owner", {}, {}, true, {{f.owner, "abc"}, {f.coOwner, "abc"}}, {},
         {IdOk}, true, {"Duplicate Assignment"}, {{f.owner, "abc"}, {f.coOwner, null}}, 1},
        {"equal owners asked, Cancel keeps the input", {}, {}, true, {{f.owner, "abc"}, {f.coOwner, "abc"}}, {},
         {IdCancel}, false, {"Duplicate Assignment"}, {{f.coOwner, "abc"}, {f.openDate, now}, {f.createDate, null}},
         -1},
        {"co-owner off the form is not compared", {}, {}, true, {{f.owner, "abc"}, {f.coOwner, "abc"}},
         {{"offForm", QStringList{f.coOwner.toUpper()}}}, {}, true, {}, {{f.coOwner, "abc"}}, 1},
        {"a new description gets its author", {}, {}, true, {{f.description, "Paper stuck"}}, {}, {}, true, {},
         {{f.descAuthor, user}, {f.descDate, now}, {f.resAuthor, null}}, 1},
        {"the first writer of a description stays", {described}, {}, false, {{f.description, "Paper stuck again"}},
         {}, {}, true, {}, {{f.descAuthor, "BOB"}, {f.descDate, earlier}, {f.updated, now}}, 1},
        {"emptying a description clears its author", {described}, {}, false, {{f.description, ""}}, {}, {}, true, {},
         {{f.descAuthor, null}, {f.descDate, null}, {f.updatedBy, user}}, 1},
        {"a note-only save stamps and writes a change row", {plain}, {}, false, {}, {{"note", true}}, {}, true, {},
         {{f.updated, now}, {f.updatedBy, user}}, 1},
        {"nothing to save while browsing", {plain}, {}, false, {}, {{"browse", true}}, {}, true, {},
         {{f.updated, null}}, 0},
        {"ConfirmWorkSave asks when moving, No keeps the edit", {plain}, {}, false, {{f.title, "Jam 2"}},
         {{"confirm", true}, {"viaMove", true}}, {IdNo}, false, {"Confirm Save Changes"},
         {{f.title, "Jam 2"}, {f.updated, null}}, 0},
        {"ConfirmWorkSave asks when moving, Yes saves", {plain}, {}, false, {{f.title, "Jam 2"}},
         {{"confirm", true}, {"viaMove", true}}, {IdYes}, true, {"Confirm Save Changes"}, {{f.title, "Jam 2"}}, 1},
        {"ConfirmWorkSave does not ask the Save command", {plain}, {}, false, {{f.title, "Jam 2"}},
         {{"confirm", true}}, {}, true, {}, {{f.title, "Jam 2"}}, 1},
        {"a protected field the user changed is refused", {plain}, {}, false, {{f.owner, "BOB"}},
         {{"protect", QStringList{f.owner}}}, {}, false, {"Protected Field"}, {{f.owner, "BOB"}, {f.updated, null}},
         0},
        {"what a new request is given in protected fields is the program's", {}, {}, true, {{f.title, "Jam"}},
         {{"protect", QStringList{f.author, f.approved, f.openDate}}}, {}, true, {}, {{f.author, user}}, 1},
        {"a bad lookup value stops the save", {plain}, {}, false, {{f.priority, "Urgent!"}}, {{"badLookup", true}},
         {}, false, {}, {{f.priority, "Urgent!"}, {f.updated, null}}, 0},
        {"a required field left empty stops the save", {}, {}, true, {{f.owner, "abc"}}, {{"requireTitle", true}},
         {}, false, {"Required Field"}, {{f.owner, "abc"}, {f.createDate, null}, {f.updated, null}}, -1},
    };
    // Every case runs on every backend, named "backend: case".
    for (Backend b : testBackends())
        for (const Row &r : rows)
            QTest::addRow("%s: %s", qPrintable(backendName(b)), r.name)
                << b << r.stored << r.relations << r.insert << r.typed << r.setup << r.answers << r.saved << r.captions
                << r.expect << r.changeRows;
}

void TestWorkRequestSave::oneSave()
{
    QFETCH(Backend, backend);
    QFETCH(QVariantList, stored);
    QFETCH(QVariantList, relations);
    QFETCH(bool, insert);
    QFETCH(QVariantMap, typed);
    QFETCH(QVariantMap, setup);
    QFETCH(QList<int>, answers);
    QFETCH(bool, saved);
    QFETCH(QStringList, captions);
    QFETCH(QVariantMap, expect);
    QFETCH(int, changeRows);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    // Rules are added before rows are stored and before applyRules binds them to the log dataset.
    if (setup.value("requireTitle").toBool())
        fx.addRule(f.title, {{f.ruleRequired, 1}});
    for (const QString &field : setup.value("protect").toStringList())
        fx.addRule(field, {{f.ruleProtected, 1}});
    for (const QVariant &row : stored)
        fx.storeRaw(row.toMap());
    for (const QVariant &relation : relations) {
        const QVariantList r = relation.toList();
        // Relations are made through ca's tree; each list is {this id, other id, kind}.
        QVERIFY(!fx.ca->data.createRelation(r[0].toLongLong(), r[1].toLongLong(), r[2].toInt()).refused());
    }
    SaveClient &c = *fx.ca;
    c.level = setup.value("level").toInt();
    c.project = setup.value("project").toString();
    c.confirm = setup.value("confirm").toBool();
    for (const QString &field : setup.value("offForm").toStringList())
        c.offForm.insert(field);
    int lookupChecks = 0;
    if (setup.value("badLookup").toBool()) {
        // The window opens the list of the bad value itself; the save stops quietly.
        TWorkRequestSave::TView view;
        // The first call gives 1, not 0, so it returns false and stops the save; the test then
        // expects exactly one call.
        view.checkLookupValues = [&lookupChecks] { return ++lookupChecks == 0; };
        c.save->setView(view);
    }

    Table &log = *fx.a.log;
    RulesWindow window(&fx.a.source, f);
    applyRules(fx.a.rules(), &log, &window);

    // A typed id only chooses the stored request to edit, 1 by default, and is removed so it is
    // not written as input.
    const qint64 editedId = typed.value(f.id, 1).toLongLong();
    typed.remove(f.id);
    const qint64 storedRows = stored.size();
    const qint64 changesBefore = fx.rows(CatalogTable::LogChg);
    if (insert) {
        log.insert();
    } else {
        fx.reread(fx.a, editedId);
        // Browsing and note-only cases leave the dataset in browse state, so the save has no field
        // edit to post.
        if (!setup.value("browse").toBool() && !setup.value("note").toBool())
            log.edit();
    }
    for (auto it = typed.begin(); it != typed.end(); ++it)
        log.fieldByName(it.key())->setValue(it.value().toString().isEmpty() ? QVariant() : it.value());
    if (setup.value("note").toBool())
        c.save->setDetailChanged(TWorkRequestSave::Notes);

    // Answers are handed out in order, one per box; the watch is made after the recorder so it
    // wraps the recorder's presenter.
    MessageBoxRecorder boxes({answers.begin(), answers.end()});
    TransactionWatch watch(fx.a.database);
    bool result = false;
    if (setup.value("viaMove").toBool()) {
        // Moving to another record posts the edit, as any other path does.
        try {
            log.checkBrowseMode();
            // An AbortOperation from posting leaves result false, the same as a refused save.
            result = true;
        } catch (const AbortOperation &) {
        }
    } else {
        result = c.save->save(true);
    }
    QCOMPARE(result, saved);
    QCOMPARE(boxes.captions(), captions);
    QCOMPARE(lookupChecks, setup.value("badLookup").toBool() ? 1 : 0);
    QVERIFY(!watch.openDuringBox);
    // A refused save leaves the dataset editing, so the user's input is not lost.
    QCOMPARE(log.isEditing(), !saved);
    QVERIFY(!fx.a.database->inTransaction());
    QVERIFY(!c.save->inSave());

    const auto expected = [&](const QVariant &value) -> QVariant {
        if (value == QVariant(QStringLiteral("<now>")))
            return fx.now();
        if (value == QVariant(QStringLiteral("<user>")))
            return User;
        return value;
    };
    for (auto it = expect.begin(); it != expect.end(); ++it) {
        const Field *field = log.fieldByName(it.key());
        const QVariant want = expected(it.value());
        // Null and empty text both count as empty, because backends may store an emptied field
        // either way.
        if (!want.isValid())
            QVERIFY2(field->isNull() || field->asString().isEmpty(), qPrintable(it.key() + ": " + field->asString()));
        else if (want.typeId() == QMetaType::Double || want.typeId() == QMetaType::Int)
            QCOMPARE(field->asFloat(), want.toDouble());
        else
            QCOMPARE(field->asString(), want.toString());
    }

    if (saved) {
        // Field 0 is the request id, here the number the save gave or kept.
        const qint64 id = log.field(0)->asInteger();
        if (changeRows >= 0)
            QCOMPARE(fx.changeRows(id), qint64(changeRows));
        // What the record shows is what is stored.
        if (const QVariant title = expect.value(f.title); title.isValid())
            QCOMPARE(fx.storedText(id, f.title), title.toString());
        // A browse-only save posts nothing, so it neither notifies nor marks the record set
        // changed; every other saved case does each exactly once.
        const bool posted = !setup.value("browse").toBool();
        QCOMPARE(c.notified, posted ? QStringList{User} : QStringList());
        QCOMPARE(c.marks, posted ? 1 : 0);
        QVERIFY(!c.save->anyDetailChanged());
    } else {
        // Nothing written: no new row, no change row; the input stays.
        QCOMPARE(fx.rows(CatalogTable::Log), storedRows);
        QCOMPARE(fx.rows(CatalogTable::LogChg), changesBefore);
        QCOMPARE(log.state(), insert ? DatasetState::Insert : DatasetState::Edit);
        for (auto it = typed.begin(); it != typed.end(); ++it)
            QCOMPARE(log.fieldByName(it.key())->asString(), it.value().toString());
        QVERIFY(c.notified.isEmpty());
    }
}

// What the save itself left in the record of a stopped save (the closed
// mark follows the status at once) is no user's change the next time.
void TestWorkRequestSave::stoppedSaveCanBeRetried()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    // With the closed mark protected, the retry shows whether the save's own earlier setting of it
    // is taken for a user change.
    fx.addRule(f.closed, {{f.ruleProtected, 1}});
    Table &log = *fx.a.log;
    RulesWindow window(&fx.a.source, f);
    applyRules(fx.a.rules(), &log, &window);

    log.insert();
    log.fieldByName(f.status)->setValue(QStringLiteral("Closed"));
    MessageBoxRecorder boxes;
    // The first save is refused with "Cannot Close" (plain user, no closer) but has already set
    // the closed mark from the status.
    QVERIFY(!fx.ca->save->save(true));
    QCOMPARE(log.fieldByName(f.closed)->asInteger(), 1);
    log.fieldByName(f.closedBy)->setValue(User);
    // With a closer given the same record saves, and no further box (such as one for a protected
    // field) appears.
    QVERIFY(fx.ca->save->save(true));
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Cannot Close")});
    QCOMPARE(fx.storedText(1, f.closed), QStringLiteral("1"));
}

// Only a database and a catalog: no rules, tree or history, and the
// notification seam's default, its trace line.
void TestWorkRequestSave::bareEnvironment()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    // A separate table on b's database with no rules applied and no tree or history behind the
    // save.
    Table log(fx.b.database, fx.logTable());
    log.open();
    TWorkRequestSave::TEnvironment env;
    env.database = fx.b.database;
    env.catalog = &fx.catalog;
    TWorkRequestSave save(log, env);
    // With no notify callback the save writes a trace line, which this recorder collects.
    RulesTraceRecorder trace;

    log.insert();
    log.fieldByName(fx.f().title)->setValue(QStringLiteral("Jam"));
    QVERIFY(save.save(true));
    QCOMPARE(log.field(0)->asInteger(), 1);
    QVERIFY(!log.fieldByName(fx.f().openDate)->isNull());
    QVERIFY(trace.contains(QStringLiteral("Check Notifications")));
    QVERIFY(trace.contains(QStringLiteral("Work Request 1")));
    // Without a history no change row is written.
    QCOMPARE(fx.rows(CatalogTable::LogChg), 0);
}

void TestWorkRequestSave::numbersNewRequests()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    Table &log = *fx.a.log;

    // The first request of an empty table is 1, the next the highest + 1.
    for (qint64 expected : {1, 2}) {
        log.insert();
        log.fieldByName(f.title)->setValue(QStringLiteral("Request %1").arg(expected));
        QVERIFY(fx.ca->save->save(true));
        QCOMPARE(log.field(0)->asInteger(), expected);
    }
    fx.storeRaw({{f.id, 10}, {f.title, "Imported"}});
    log.insert();
    QVERIFY(fx.ca->save->save(true));
    QCOMPARE(log.field(0)->asInteger(), 11);

    // Two clients at once: the other saves the number this one proposed
    // before this one's row is written; this one moves on to the next.
    Table &other = *fx.b.log;
    other.insert();
    other.fieldByName(f.title)->setValue(QStringLiteral("Second client"));
    bool raced = false;
    // The hook wraps a's existing beforePost and acts on its first call only, since std::exchange
    // returns false once and true after. Inside it b saves and takes the number a has just
    // proposed, 12, before a's row is written, so a must move on to 13.
    log.beforePost = [previous = log.beforePost, &raced, &fx, &other](Dataset &ds) {
        previous(ds);
        if (std::exchange(raced, true))
            return;
        QVERIFY(fx.cb->save->save(true)); // takes the number proposed here
        QCOMPARE(other.field(0)->asInteger(), ds.field(0)->asInteger());
    };
    log.insert();
    log.fieldByName(f.title)->setValue(QStringLiteral("First client"));
    QVERIFY(fx.ca->save->save(true));
    QCOMPARE(other.field(0)->asInteger(), 12);
    QCOMPARE(log.field(0)->asInteger(), 13);
    QCOMPARE(fx.storedText(13, f.title), QStringLiteral("First client"));
    // Each client's saved request has exactly one change row, so the retried number did not leave
    // a second one.
    QCOMPARE(fx.changeRows(13), 1);
    QCOMPARE(fx.changeRows(12), 1);
}

void TestWorkRequestSave::otherClientChangedTheRecord_data()
{
    addBackendColumn();
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    for (Backend b : testBackends()) {
        // Yes drops Ann's edit and shows Bob's stored title; No writes Ann's title over Bob's.
        QTest::addRow("%s: Yes cancels and shows the other's title", qPrintable(backendName(b)))
            << b << int(IdYes) << QStringLiteral("Bob's title");
        QTest::addRow("%s: No overwrites", qPrintable(backendName(b))) << b << int(IdNo) << QStringLiteral("Ann's title");
    }
}

void TestWorkRequestSave::otherClientChangedTheRecord()
{
    QFETCH(Backend, backend);
    QFETCH(int, answer);
    QFETCH(QString, stored);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    // Raw rows write no change row, so the change rows counted below come only from the two saves.
    fx.storeRaw({{f.id, 1}, {f.title, "Jam"}});
    fx.reread(fx.a, 1);
    fx.reread(fx.b, 1);

    fx.a.log->edit();
    fx.a.log->fieldByName(f.title)->setValue(QStringLiteral("Ann's title"));
    fx.b.log->edit();
    fx.b.log->fieldByName(f.title)->setValue(QStringLiteral("Bob's title"));
    // Bob saves first, so Ann's later save meets a record that changed since she read it.
    QVERIFY(fx.cb->save->save(true));

    MessageBoxRecorder boxes({answer});
    TransactionWatch watch(fx.a.database);
    QCOMPARE(fx.ca->save->save(true), answer == IdNo);
    QVERIFY(!watch.openDuringBox);
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Record Changed")});
    QVERIFY(boxes.requests().first().text.endsWith(QStringLiteral("Would you like to cancel your changes?")));
    QVERIFY(!fx.a.log->isEditing());
    QCOMPARE(fx.storedText(1, f.title), stored);
    QCOMPARE(fx.a.log->fieldByName(f.title)->asString(), stored);
    // Bob's save always leaves one change row; only overwriting adds Ann's.
    QCOMPARE(fx.changeRows(1), answer == IdNo ? 2 : 1);
    QVERIFY(!fx.a.database->inTransaction());
}

void TestWorkRequestSave::otherClientDeletedTheRecord()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    fx.storeRaw({{f.id, 1}, {f.title, "Jam"}});
    fx.storeRaw({{f.id, 2}, {f.title, "Other"}});
    fx.reread(fx.a, 1);
    fx.a.log->edit();
    fx.a.log->fieldByName(f.title)->setValue(QStringLiteral("Ann's title"));
    // The delete goes straight to the database, behind the back of Ann's open edit.
    fx.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 1").arg(fx.logTable(), f.id));

    MessageBoxRecorder boxes;
    TransactionWatch watch(fx.a.database);
    QVERIFY(!fx.ca->save->save(true));
    QVERIFY(!watch.openDuringBox);
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Record Deleted")});
    QVERIFY(!fx.a.log->isEditing());
    // Only request 2 remains; the refused save wrote no row back and no change row.
    QCOMPARE(fx.rows(CatalogTable::Log), 1);
    QCOMPARE(fx.rows(CatalogTable::LogChg), 0);
    QVERIFY(!fx.a.database->inTransaction());
}

void TestWorkRequestSave::pendingRelation()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    // A raw row as parent, so the next new request gets 13.
    fx.storeRaw({{f.id, 12}, {f.title, "Parent"}});
    Table &log = *fx.a.log;
    TWorkRequestSave &save = *fx.ca->save;
    const QString relations = fx.catalog.tableName(CatalogTable::LogRel);
    const auto relationRows = [&] { return fx.rows(CatalogTable::LogRel); };

    // Cancelled: the relation goes with the new request.
    save.setPendingRelation(QStringLiteral("12"), TWorkRequestSave::ChildOf);
    log.insert();
    // Cancelling the insert clears the pending relation, so the next saved request (13) is made
    // with no relation.
    log.cancel();
    QVERIFY(!save.pendingRelation().isSet());
    log.insert();
    QVERIFY(save.save(true));
    QCOMPARE(relationRows(), 0);

    // Duplicate as Child of 12: related on the first save only.
    int relatedCalls = 0;
    TWorkRequestSave::TView view;
    // The view reports each change of the related list; one pending relation should bring exactly
    // one call.
    view.relatedChanged = [&relatedCalls] { ++relatedCalls; };
    save.setView(view);
    save.setPendingRelation(QStringLiteral("12"), TWorkRequestSave::ChildOf);
    log.insert();
    log.fieldByName(f.title)->setValue(QStringLiteral("Copy of parent"));
    QVERIFY(save.save(true));
    const qint64 child = log.field(0)->asInteger();
    // 14 because 12 and 13 are taken.
    QCOMPARE(child, 14);
    QCOMPARE(relatedCalls, 1);
    QVERIFY(!save.pendingRelation().isSet());
    // One relation row from the child to 12 as its parent.
    QCOMPARE(fx.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3 AND %4 = 12 AND %5 = %6")
                          .arg(relations, f.id).arg(child).arg(f.otherId, f.relation).arg(TWorkData::OtherIsParent)),
             1);
    // The one relation made leaves two rows in the relation table.
    QCOMPARE(relationRows(), 2);
    QCOMPARE(fx.ca->data.parentChain(child).chain, (QList<qint64>{12, child}));

    // A pending relation to a request deleted meanwhile: its box, the request stays saved.
    save.setPendingRelation(QStringLiteral("99"), TWorkRequestSave::PeerOf);
    log.insert();
    MessageBoxRecorder boxes;
    TransactionWatch watch(fx.a.database);
    // The request is still saved; only the relation fails, with a "Not Found" box shown after the
    // transaction ends.
    QVERIFY(save.save(true));
    QVERIFY(!watch.openDuringBox);
    QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Not Found")});
    // Rows 12, 13, 14 and this new one.
    QCOMPARE(fx.rows(CatalogTable::Log), 4);
    QCOMPARE(relationRows(), 2);
}

void TestWorkRequestSave::changeRowFailureKeepsTheInput_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("insert");
    for (Backend b : testBackends()) {
        QTest::addRow("%s: edit", qPrintable(backendName(b))) << b << false;
        QTest::addRow("%s: insert", qPrintable(backendName(b))) << b << true;
    }
}

void TestWorkRequestSave::changeRowFailureKeepsTheInput()
{
    QFETCH(Backend, backend);
    QFETCH(bool, insert);
    KEST_TEST_DATABASE(db, backend);
    SaveFixture fx(*db);
    const TFieldNames &f = fx.f();
    // Request 1 is stored raw and read back before the change table is dropped, so the edit case
    // has a record to edit.
    fx.storeRaw({{f.id, 1}, {f.title, "Jam"}});
    Table &log = *fx.a.log;
    fx.reread(fx.a, 1);
    fx.exec(QStringLiteral("DROP TABLE ") + fx.catalog.tableName(CatalogTable::LogChg));

    insert ? log.insert() : log.edit();
    log.fieldByName(f.title)->setValue(QStringLiteral("Typed"));
    // Writing the change row fails and the error reaches the caller; the asserts below show the
    // record write was rolled back and the input kept.
    QVERIFY_THROWS_EXCEPTION(KestError, fx.ca->save->save(true));
    QCOMPARE(log.state(), insert ? DatasetState::Insert : DatasetState::Edit);
    QCOMPARE(log.fieldByName(f.title)->asString(), QStringLiteral("Typed"));
    // The insert case left no new Log row and the edit case left the stored title unchanged.
    QCOMPARE(fx.rows(CatalogTable::Log), 1);
    QCOMPARE(fx.storedText(1, f.title), QStringLiteral("Jam"));
    QVERIFY(!fx.a.database->inTransaction());
    QVERIFY(fx.ca->notified.isEmpty());
    QVERIFY(!fx.ca->save->inSave());

    // Once the history is back the same input saves.
    fx.a.database->createTable(catalogTableDef(fx.catalog, CatalogTable::LogChg));
    QVERIFY(fx.ca->save->save(true));
    // An insert now gets 2, since 1 was stored raw.
    QCOMPARE(fx.storedText(insert ? 2 : 1, f.title), QStringLiteral("Typed"));
    QCOMPARE(fx.changeRows(insert ? 2 : 1), 1);
}

QTEST_MAIN(TestWorkRequestSave)
#include "test_work_request_save.moc"
