// The logic of two side windows of the detail window on both backends: the
// help text of a field from its Rules row, and what the Date Information
// drop-down lets the user change, confirm and cancel.

#include "detail/date_info.h"
#include "detail/usage_notes.h"

#include "platform/engine/table.h"
#include "work_request_fixture.h"

#include <QtTest>

using namespace Engine;

namespace {

// Builds a work-request database that also has the Rules table; addRule writes one row naming a
// table, a field and its help text, which may be null.
struct NotesFixture : WorkRequestDb
{
    explicit NotesFixture(const TestDatabase &db) : WorkRequestDb(db, WorkRequestDbOptions().withTable(CatalogTable::Rules))
    {
    }

    void addRule(const QString &table, const QString &field, const QVariant &help)
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                 .arg(this->table(CatalogTable::Rules), f().ruleTableName, f().ruleFieldName, f().ruleHelp),
             {table, field, help});
    }
};

// Work request 1 with the given dates, as the detail window's table holds it.
struct DatesFixture : WorkRequestDb
{
    explicit DatesFixture(const TestDatabase &db) : WorkRequestDb(db) {}

    // Adds request 1 with the given date values, opens the Log table on it limited to key 1, and
    // keeps the table in the fixture so the returned reference stays valid for the whole test.
    Table &open(const QVariantMap &dates)
    {
        addRequest(1, dates);
        request = std::make_unique<Table>(database, table(CatalogTable::Log));
        request->open();
        request->setRange({1}, {1});
        request->first();
        return *request;
    }

    // Reads the value through SQL rather than the open table, so it shows what was actually
    // stored; it is empty if there is no such row.
    QString stored(const QString &field)
    {
        return strings(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 1").arg(field, table(CatalogTable::Log), f().id))
            .value(0);
    }

    std::unique_ptr<Table> request;
};

// Fixed texts in which the close moment falls after the open moment, used as the valid dates in
// every test below.
const QString openText = QStringLiteral("2026-03-02 09:00:00");
const QString closeText = QStringLiteral("2026-03-05 17:30:00");

} // namespace

class TestUsageNotesDateInfo : public QObject
{
    Q_OBJECT

private slots:
    void usageNotes_data();
    void usageNotes();
    void dateEditability_data();
    void dateEditability();
    void dateChecks_data();
    void dateChecks();
    void cancelRestores_data() { addBackendColumn(); addBackendRows("cancel"); }
    void cancelRestores();
};

void TestUsageNotesDateInfo::usageNotes_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("help");
    const QString help = QStringLiteral("Who asked for the work.\nAsk them first.");
    for (const Backend backend : testBackends()) {
        const QByteArray name = backend == Backend::SQLite ? "sqlite: " : "postgres: ";
        QTest::newRow(name + "row found") << backend << "Log" << "_Contact" << true << help;
        // Lower-case names still find the row stored as LOG/_CONTACT, so lookup is upper-cased.
        QTest::newRow(name + "names upper-cased") << backend << "log" << "_contact" << true << help;
        QTest::newRow(name + "no row: empty") << backend << "Log" << "_Title" << false << QString();
        // A row for the same field under another table is not taken.
        QTest::newRow(name + "other table's row not taken") << backend << "Company" << "_Contact" << false << QString();
        // The row exists but its help is null: found is true while the help is empty, so found
        // tells "no row" apart from "no text".
        QTest::newRow(name + "row without help") << backend << "Log" << "_STATUS" << true << QString();
    }
}

void TestUsageNotesDateInfo::usageNotes()
{
    QFETCH(Backend, backend);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(bool, found);
    QFETCH(QString, help);
    KEST_TEST_DATABASE(db, backend);
    NotesFixture fx(*db);
    fx.addRule(QStringLiteral("LOG"), QStringLiteral("_CONTACT"), QStringLiteral("Who asked for the work.\nAsk them first."));
    fx.addRule(QStringLiteral("LOG"), QStringLiteral("_STATUS"), QVariant());

    TUsageNotes notes(fx.database, fx.catalog);
    // Another field first: the table is kept open and moved.
    notes.show(QStringLiteral("LOG"), QStringLiteral("_STATUS"));
    QCOMPARE(notes.show(table, field), found);
    QCOMPARE(notes.found(), found);
    QCOMPARE(notes.help(), help);
    // The rules table is opened read-only; the notes only show help text.
    QVERIFY(notes.rules().isReadOnly());
    QCOMPARE(TUsageNotes::caption(QStringLiteral("Contact")), QStringLiteral("Contact Usage Notes"));
}

void TestUsageNotesDateInfo::dateEditability_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("mayEdit");
    QTest::addColumn<int>("protectedBox"); // -1: none
    QTest::addColumn<bool>("hasClose");
    QTest::addColumn<QString>("editable"); // boxes C(reate), O(pen), X (close)
    for (const Backend backend : testBackends()) {
        const QByteArray name = backend == Backend::SQLite ? "sqlite: " : "postgres: ";
        // Expected edit boxes for each row: without a close date the close box is read-only,
        // without the edit right no box is editable, and a protected field removes only its own
        // box.
        QTest::newRow(name + "closed request") << backend << true << -1 << true << "COX";
        QTest::newRow(name + "no close date: closed read-only") << backend << true << -1 << false << "CO";
        QTest::newRow(name + "no edit right") << backend << false << -1 << true << "";
        QTest::newRow(name + "open date protected") << backend << true << int(TDateInfo::OpenDate) << true << "CX";
        QTest::newRow(name + "close date protected") << backend << true << int(TDateInfo::CloseDate) << true << "CO";
    }
}

void TestUsageNotesDateInfo::dateEditability()
{
    QFETCH(Backend, backend);
    QFETCH(bool, mayEdit);
    QFETCH(int, protectedBox);
    QFETCH(bool, hasClose);
    QFETCH(QString, editable);
    KEST_TEST_DATABASE(db, backend);
    DatesFixture fx(*db);
    QVariantMap dates{{fx.f().openDate, openText}, {fx.f().createDate, openText}};
    if (hasClose)
        dates.insert(fx.f().closeDate, closeText);
    Table &request = fx.open(dates);

    // The rules name the fields as the table spells them.
    const QString protectedField =
        protectedBox < 0 ? QString() : TDateInfo(request, fx.catalog, true).field(TDateInfo::Box(protectedBox))->fieldName();
    // The predicate is asked by field name whether the rules protect that field.
    TDateInfo info(request, fx.catalog, mayEdit, [&](const QString &name) { return name == protectedField; });
    QString got;
    if (info.isEditable(TDateInfo::CreateDate))
        got += u'C';
    if (info.isEditable(TDateInfo::OpenDate))
        got += u'O';
    if (info.isEditable(TDateInfo::CloseDate))
        got += u'X';
    QCOMPARE(got, editable);
    // Days Open and Updated are never editable in any row.
    QVERIFY(!info.isEditable(TDateInfo::DaysOpen));
    QVERIFY(!info.isEditable(TDateInfo::Updated));
    QCOMPARE(info.fieldName(TDateInfo::Updated), fx.f().updated);
}

void TestUsageNotesDateInfo::dateChecks_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("hasClose");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<int>("box"); // -1: confirmed
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Invalid DateTime.");
    // An order error gives the same first line as a bad date, followed by a carriage return and
    // the reason.
    const QString order = QStringLiteral("Invalid DateTime.\rThe Close date cannot be before the open date.");
    for (const Backend backend : testBackends()) {
        const QByteArray name = backend == Backend::SQLite ? "sqlite: " : "postgres: ";
        QTest::newRow(name + "both fine") << backend << true << openText << closeText << -1 << QString();
        // A close equal to the open moment is accepted; only a close earlier than the open fails.
        QTest::newRow(name + "same moment") << backend << true << closeText << closeText << -1 << QString();
        // When open is after close, the problem is reported on the open box, not the close box.
        QTest::newRow(name + "open after close") << backend << true << "2026-03-06 08:00:00" << closeText
                                                 << int(TDateInfo::OpenDate) << order;
        QTest::newRow(name + "open not a digit") << backend << true << "x1" << closeText << int(TDateInfo::OpenDate)
                                                 << invalid;
        QTest::newRow(name + "open empty") << backend << true << "" << closeText << int(TDateInfo::OpenDate) << invalid;
        // Text that looks like a date but is not one is quoted back, while empty or non-digit text
        // gives only the bare "Invalid DateTime.".
        QTest::newRow(name + "31 February") << backend << true << "31/02/2026" << closeText << int(TDateInfo::OpenDate)
                                            << "'31/02/2026' is not a date.";
        QTest::newRow(name + "1x") << backend << true << openText << "1x" << int(TDateInfo::CloseDate)
                                   << "'1x' is not a date.";
        // This open text is rejected with the bare message, the same as empty text.
        QTest::newRow(name + "day zero") << backend << true << "1899-12-30 00:00:00" << closeText
                                         << int(TDateInfo::OpenDate) << invalid;
        // A read-only close box is not read: its text is whatever it shows.
        QTest::newRow(name + "no close date") << backend << false << openText << "" << -1 << QString();
    }
}

void TestUsageNotesDateInfo::dateChecks()
{
    QFETCH(Backend, backend);
    QFETCH(bool, hasClose);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(int, box);
    QFETCH(QString, message);
    KEST_TEST_DATABASE(db, backend);
    DatesFixture fx(*db);
    QVariantMap dates{{fx.f().openDate, openText}};
    if (hasClose)
        dates.insert(fx.f().closeDate, closeText);
    // No create date is stored here; check only reads the open and close texts it is given.
    TDateInfo info(fx.open(dates), fx.catalog, true);

    // A null result means the dates are confirmed; otherwise it names the box to go back to, along
    // with the title and message to show.
    const auto problem = info.check(open, close);
    QCOMPARE(problem ? int(problem->box) : -1, box);
    if (problem) {
        QCOMPARE(problem->title, QStringLiteral("Invalid DateTime"));
        QCOMPARE(problem->message, message);
    }
}

void TestUsageNotesDateInfo::cancelRestores()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    DatesFixture fx(*db);
    Table &request = fx.open({{fx.f().openDate, openText}, {fx.f().closeDate, closeText}, {fx.f().title, QStringLiteral("T")}});
    const QString storedOpen = fx.stored(fx.f().openDate);

    // Not editing at opening: typing started the edit, Cancel ends it.
    {
        // The request is browsing when remembered, so cancel must also end the edit that typing
        // started.
        TDateInfo info(request, fx.catalog, true);
        info.remember();
        QVERIFY(!info.wasEditing());
        request.edit();
        request.fieldByName(fx.f().openDate)->setText(QStringLiteral("2026-03-04 10:00:00"));
        info.cancel();
        QCOMPARE(request.state(), DatasetState::Browse);
        // Cancel puts the open text back to the remembered one and returns the table to Browse.
        QCOMPARE(request.fieldByName(fx.f().openDate)->text(), info.rememberedOpenText());
    }
    // Editing at opening: the texts go back, the title typed before stays.
    {
        request.edit();
        request.fieldByName(fx.f().title)->setText(QStringLiteral("Changed"));
        // This time the edit was open before the window remembered, so cancel must keep it open.
        TDateInfo info(request, fx.catalog, true);
        info.remember();
        QVERIFY(info.wasEditing());
        request.fieldByName(fx.f().openDate)->setText(QStringLiteral("2026-03-04 10:00:00"));
        request.fieldByName(fx.f().closeDate)->setText(QStringLiteral("2026-03-08 10:00:00"));
        info.cancel();
        QCOMPARE(request.state(), DatasetState::Edit);
        QCOMPARE(request.fieldByName(fx.f().openDate)->text(), info.rememberedOpenText());
        QCOMPARE(request.fieldByName(fx.f().closeDate)->text(), info.rememberedCloseText());
        // Cancel restores only the date texts; the title typed before remember keeps its change.
        QCOMPARE(request.fieldByName(fx.f().title)->asString(), QStringLiteral("Changed"));
        // Ends the outer edit without posting, so nothing from either block reaches the database.
        request.cancel();
    }
    // Read through SQL: no cancel wrote the typed dates.
    QCOMPARE(fx.stored(fx.f().openDate), storedOpen);
}

QTEST_GUILESS_MAIN(TestUsageNotesDateInfo)
#include "test_usage_notes_date_info.moc"
