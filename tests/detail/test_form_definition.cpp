/*
 * Tests the four-column layout that TFormDefinition reads from the [LogForm] section of an INI
 * memo. The layout is loaded into columns, autosize, sizes and a set of form fields. It is saved
 * back as an exact section, upgraded from stored names, and shared with other clients through a
 * revision stamp in the database. It also marks Log table fields as on or off the form.
 * TraceRecorder catches the trace lines that the definition emits. SharedForm gives two clients
 * one database and one settings file, so a save by one client can be seen by the other.
 */
#include "detail/form_definition.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_field_marks.h"
#include "database/catalog_table_defs.h"
#include "mainview/quil_revisions.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Engine::Backend;

namespace {

// Collects the traced lines: "caption<TAB>text" or the line itself.
class TraceRecorder : public TTraceWindowSink
{
public:
    // The recorder is the trace window while it lives; the destructor clears it so no later trace
    // reaches a destroyed object.
    TraceRecorder() { TraceLog::setWindow(this); }
    ~TraceRecorder() override { TraceLog::setWindow(nullptr); }
    // Only the part after the first tab is kept: "Form\tUp to date" is stored as "Up to date".
    void AppendTraceLine(const QString &line) override { lines.append(line.section(u'\t', 1)); }
    bool IsBeingDestroyed() const override { return false; }
    bool contains(const QString &text) const
    {
        // Matches substrings, so a test can look for a phrase inside a longer trace line.
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(text); });
    }
    QStringList lines;
};

// An unreadable file yields an empty string, so a later comparison fails instead of the test
// crashing.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// QVERIFY here only returns from this helper on failure; the calling test keeps running.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The lines of one section as the file holds them, header included, blank
// lines left out.
QStringList sectionBlock(const QString &text, const QString &section)
{
    QStringList block;
    bool inside = false;
    // A header line turns collection on or off, matched case-insensitively, so "[logform]" also
    // counts. Lines before the first header are never collected.
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(u'['))
            inside = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
        if (inside && !line.trimmed().isEmpty())
            block << line;
    }
    return block;
}

// The default columns as a loaded definition holds them: lower case, with the underscore moved to
// the end. The stored form, checked in defaultsAreTheStoredDefaultColumns, starts with the
// underscore.
const QStringList DefaultColumns{
    QStringLiteral("status_;ext_status_;ext_ref_id_;company_"),
    QStringLiteral("product_;target_;project_;nxt_action_"),
    QStringLiteral("author_;co_owner_;owner_;closed_by_"),
    QStringLiteral("req_type_;int_ref_id_;est_effort_"),
};

// One client: its own session and connection to the shared database, its
// own view of the shared settings file, its own form definition.
struct FormClient
{
    // Members are destroyed in reverse order, so the definition goes before the revisions it was
    // given as a raw pointer, and the revisions go before the session.
    FormClient(const TestDatabase &db, const TCatalog &catalog, const QString &settingsFile, const QString &user)
        : settings(settingsFile), definition(catalog)
    {
        session.setUserName(user);
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        revisions = std::make_unique<TQuilRevisions>(database, catalog);
        definition.setRevisions(revisions.get());
    }
    Engine::Session session;
    Engine::Database *database = nullptr;
    std::unique_ptr<TQuilRevisions> revisions;
    TIniMemo settings;
    TFormDefinition definition;
};

// Two clients of one database and one KestSys.ini.
struct SharedForm
{
    // The initialisers rely on the declaration order: sqlMode must be set before the catalog uses
    // it. The file is written before either client exists, so both read Col0=_STATUS;_OWNER, which
    // loads as "status_;owner_".
    explicit SharedForm(const TestDatabase &db)
        : sqlMode(db.backend() != Backend::SQLite),
          catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql),
          file(db.folder() + QStringLiteral("/KestSys.ini"))
    {
        writeFile(file, QStringLiteral("[Settings]\nUseSQL=0\n\n[LogForm]\nCol0=_STATUS;_OWNER\n"));
        a = std::make_unique<FormClient>(db, catalog, file, QStringLiteral("WS1"));
        b = std::make_unique<FormClient>(db, catalog, file, QStringLiteral("WS2"));
    }
    bool sqlMode;
    TCatalog catalog;
    QString file;
    std::unique_ptr<FormClient> a;
    std::unique_ptr<FormClient> b;
};

} // namespace

class TestFormDefinition : public QObject
{
    Q_OBJECT

private slots:
    void loading_data();
    void loading();
    void defaultsAreTheStoredDefaultColumns();
    void partners();
    void savingWritesTheExactSection();
    void savingWithAutosizeLeavesSizesOut();
    void savingNeedsFourColumns();
    void failedSaveKeepsTheOldSection();
    void upgradeConvertsStoredNames();
    void stampTellsOtherClients_data()
    {
        addBackendColumn();
        addBackendRows("stamp");
    }
    void stampTellsOtherClients();
    void saveKeepsAnotherProgramsSection_data()
    {
        addBackendColumn();
        addBackendRows("other section");
    }
    void saveKeepsAnotherProgramsSection();
    void fieldMarks();
};

// Each row gives the INI text and the expected columns, autosize flag and sizes. The cols list is
// reused, and it is reset to DefaultColumns before each row that edits it.
void TestFormDefinition::loading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("autosize");
    QTest::addColumn<QList<int>>("sizes");
    const QList<int> all25{25, 25, 25, 25};
    QStringList cols = DefaultColumns;

    QTest::newRow("no section") << QStringLiteral("[Settings]\nUseSQL=0\n") << DefaultColumns << true << all25;
    QTest::newRow("empty Col2 keeps its default")
        << QStringLiteral("[LogForm]\nCol0=_title\nCol1=text1_\nCol2=\nCol3=  \n")
        << QStringList{QStringLiteral("title_"), QStringLiteral("text1_"), DefaultColumns.at(2), DefaultColumns.at(3)}
        << true << all25;
    // From "_STATUS;;Customer_; ;Nonsense;_status;TEXT1_;customer_" the loader turns _STATUS into
    // status_, drops the blank pieces, turns Customer_ into company_, gives Nonsense the suffix,
    // and drops the repeated _status and customer_.
    cols[0] = QStringLiteral("status_;company_;nonsense_;text1_");
    QTest::newRow("conversions, blanks, duplicates, upper case")
        << QStringLiteral("[LogForm]\nCol0=_STATUS;;Customer_; ;Nonsense;_status;TEXT1_;customer_\n") << cols << true
        << all25;
    cols = DefaultColumns;
    // req_type_ is listed in Col1 and again in Col3. The first place wins, so Col3 ends up empty
    // rather than holding its defaults.
    cols[1] = QStringLiteral("product_;req_type_");
    cols[3] = QString();
    QTest::newRow("a name in two columns shows once")
        << QStringLiteral("[LogForm]\nCol1=_Product;_Req_Type\nCol3=_req_type\n") << cols << true << all25;
    cols = DefaultColumns;
    // Col0=_OWNER replaces the default Col0 entirely. owner_ is then taken out of the default
    // Col2, leaving "author_;co_owner_;closed_by_".
    cols[0] = QStringLiteral("owner_");
    cols[2] = QStringLiteral("author_;co_owner_;closed_by_");
    QTest::newRow("a field moved out of a default column")
        << QStringLiteral("[LogForm]\nCol0=_OWNER\n") << cols << true << all25;
    QTest::newRow("keys beyond Col3 ignored")
        << QStringLiteral("[LogForm]\nCol4=_title\nColSize4=80\n") << DefaultColumns << true << all25;
    // Sizes that cannot be read, are negative or overflow an int fall back to 25, while 40 is
    // kept. Autosize=0 reads as false.
    QTest::newRow("sizes: unreadable, negative, too large")
        << QStringLiteral("[LogForm]\nAutosize=0\nColSize0=abc\nColSize1=-5\nColSize2=99999999999\nColSize3=40\n")
        << DefaultColumns << false << QList<int>{25, 25, 25, 40};
    // An empty Autosize value counts as on, yet ColSize0 is still read.
    QTest::newRow("empty Autosize is on") << QStringLiteral("[LogForm]\nAutosize=\nColSize0=50\n") << DefaultColumns
                                          << true << QList<int>{50, 25, 25, 25};
    // Zero is a kept size, unlike a negative one.
    QTest::newRow("sizes 0 kept") << QStringLiteral("[LogForm]\nAutosize=0\nColSize0=0\nColSize1=10\n")
                                  << DefaultColumns << false << QList<int>{0, 10, 25, 25};
}

// formFields must be exactly the set of names across all four columns, and every load must emit a
// "LoadFormDefinition" trace.
void TestFormDefinition::loading()
{
    QFETCH(QString, text);
    QFETCH(QStringList, columns);
    QFETCH(bool, autosize);
    QFETCH(QList<int>, sizes);
    TCatalog catalog;
    TIniMemo ini;
    ini.SetText(text);
    TFormDefinition definition(catalog);
    TraceRecorder traces;
    definition.load(ini);
    QCOMPARE(definition.columns(), columns);
    QCOMPARE(definition.autosize(), autosize);
    QCOMPARE(definition.sizes(), sizes);
    QSet<QString> fields;
    for (const QString &column : columns)
        for (const QString &name : column.split(u';', Qt::SkipEmptyParts))
            fields.insert(name);
    QCOMPARE(definition.formFields(), fields);
    QVERIFY(traces.contains(QStringLiteral("LoadFormDefinition")));
}

void TestFormDefinition::defaultsAreTheStoredDefaultColumns()
{
    QCOMPARE(TFormDefinition::defaultColumns(),
             (QStringList{QStringLiteral("_status;_ext_status;_ext_ref_id;company_"),
                          QStringLiteral("_product;_target;_project;_nxt_action"),
                          QStringLiteral("_author;_co_owner;_owner;_closed_by"),
                          QStringLiteral("_req_type;_int_ref_id;_est_effort")}));
    // A definition never loaded shows the default form.
    TCatalog catalog;
    // isOnForm ignores case: "OWNER_" matches owner_ from the defaults.
    TFormDefinition definition(catalog);
    QCOMPARE(definition.columns(), DefaultColumns);
    QVERIFY(definition.isOnForm(QStringLiteral("OWNER_")));
    QVERIFY(!definition.isOnForm(QStringLiteral("Title_")));
}

void TestFormDefinition::partners()
{
    TCatalog catalog;
    TFormDefinition definition(catalog);
    // Partners go both ways. The result is lowered before comparing, so its case is not fixed, and
    // a field without a partner gives an empty string.
    QCOMPARE(definition.partnerOf(QStringLiteral("est_effort_")).toLower(), QStringLiteral("act_effort_"));
    QCOMPARE(definition.partnerOf(QStringLiteral("ACT_EFFORT_")).toLower(), QStringLiteral("est_effort_"));
    QCOMPARE(definition.partnerOf(QStringLiteral("owner_")), QString());
    QCOMPARE(definition.pairedFields().size(), 2);
}

// The save drops the stale Col7, lowers names, removes blank pieces ("title_; ;" becomes "title_")
// and writes -3 as 25. It emits keys in the order Col0-3, Autosize, ColSize0-3 and leaves
// [Settings] as it was.
void TestFormDefinition::savingWritesTheExactSection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, QStringLiteral("[LogForm]\nCol0=old_\nCol7=stale\nAutosize=1\n\n[Settings]\nUseSQL=0\n"));
    TCatalog catalog;
    TIniMemo ini(path);
    TFormDefinition definition(catalog);
    QVERIFY(definition.save(ini,
                            {QStringLiteral("STATUS_;Owner_"), QStringLiteral("title_; ;"), QStringLiteral("text1_"),
                             QStringLiteral("est_effort_")},
                            false, {50, 10, -3, 20}));
    const QString text = readFile(path);
    QCOMPARE(sectionBlock(text, QStringLiteral("LogForm")),
             (QStringList{QStringLiteral("[LogForm]"), QStringLiteral("Col0=status_;owner_"),
                          QStringLiteral("Col1=title_"), QStringLiteral("Col2=text1_"),
                          QStringLiteral("Col3=est_effort_"), QStringLiteral("Autosize=0"), QStringLiteral("ColSize0=50"),
                          QStringLiteral("ColSize1=10"), QStringLiteral("ColSize2=25"), QStringLiteral("ColSize3=20")}));
    QCOMPARE(sectionBlock(text, QStringLiteral("Settings")),
             (QStringList{QStringLiteral("[Settings]"), QStringLiteral("UseSQL=0")}));
    // The saved definition is the one in memory now.
    QCOMPARE(definition.columns().at(0), QStringLiteral("status_;owner_"));
    QCOMPARE(definition.sizes(), (QList<int>{50, 10, 25, 20}));
    QVERIFY(!definition.autosize());
}

// With autosize on, the ColSize keys disappear from the file, and the in-memory sizes reset to 25
// each even though 70, 10, 10, 10 were passed.
void TestFormDefinition::savingWithAutosizeLeavesSizesOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, QStringLiteral("[LogForm]\nAutosize=0\nColSize0=70\n"));
    TCatalog catalog;
    TIniMemo ini(path);
    TFormDefinition definition(catalog);
    QVERIFY(definition.save(ini, DefaultColumns, true, {70, 10, 10, 10}));
    QCOMPARE(sectionBlock(readFile(path), QStringLiteral("LogForm")),
             (QStringList{QStringLiteral("[LogForm]"), QStringLiteral("Col0=") + DefaultColumns.at(0),
                          QStringLiteral("Col1=") + DefaultColumns.at(1), QStringLiteral("Col2=") + DefaultColumns.at(2),
                          QStringLiteral("Col3=") + DefaultColumns.at(3), QStringLiteral("Autosize=1")}));
    QCOMPARE(definition.sizes(), (QList<int>{25, 25, 25, 25}));
}

// Three or five columns are refused and the file stays byte for byte the same.
void TestFormDefinition::savingNeedsFourColumns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestSys.ini"));
    const QString before = QStringLiteral("[LogForm]\nCol0=owner_\n");
    writeFile(path, before);
    TCatalog catalog;
    TIniMemo ini(path);
    TFormDefinition definition(catalog);
    QVERIFY(!definition.save(ini, DefaultColumns.mid(0, 3), true, {}));
    QVERIFY(!definition.save(ini, DefaultColumns + QStringList{QStringLiteral("title_")}, true, {}));
    QCOMPARE(readFile(path), before);
}

// The save throws KestError for a name with a line break, and neither the file nor the loaded
// columns change.
void TestFormDefinition::failedSaveKeepsTheOldSection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestSys.ini"));
    const QString before = QStringLiteral("[LogForm]\nCol0=owner_\nCol1=title_\n");
    writeFile(path, before);
    TCatalog catalog;
    TIniMemo ini(path);
    TFormDefinition definition(catalog);
    definition.load(ini);
    // A line break inside a name cannot be written; nothing of the section may go.
    QVERIFY_THROWS_EXCEPTION(KestError,
                             definition.save(ini,
                                             {QStringLiteral("status_"), QStringLiteral("a_\nb_"), QStringLiteral("c_"),
                                              QStringLiteral("d_")},
                                             true, {}));
    QCOMPARE(readFile(path), before);
    QCOMPARE(definition.columns().at(0), QStringLiteral("owner_"));
}

// upgrade rewrites old names (_STATUS to status_, Customer_ to company_). It fills the absent Col1
// and Col3 with defaults and keeps Autosize and the sizes. It returns true only when it wrote
// something.
void TestFormDefinition::upgradeConvertsStoredNames()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KestSys.ini"));
    writeFile(path, QStringLiteral("[LogForm]\nCol0=_STATUS;Customer_\nCol2=_owner\nAutosize=0\nColSize0=30\n"));
    TCatalog catalog;
    TIniMemo ini(path);
    TFormDefinition definition(catalog);
    QVERIFY(definition.upgrade(ini));
    const QStringList block = sectionBlock(readFile(path), QStringLiteral("LogForm"));
    QVERIFY(block.contains(QStringLiteral("Col0=status_;company_")));
    QVERIFY(block.contains(QStringLiteral("Col2=owner_")));
    // Absent columns are written with the default fields, sizes stay.
    QVERIFY(block.contains(QStringLiteral("Col1=") + DefaultColumns.at(1)));
    QVERIFY(block.contains(QStringLiteral("ColSize0=30")));
    QVERIFY(block.contains(QStringLiteral("Autosize=0")));
    // Once converted, a second upgrade writes nothing.
    const QString after = readFile(path);
    QVERIFY(!definition.upgrade(ini));
    QCOMPARE(readFile(path), after);
}

// The revision table is created first so the stamp can be read and written. Both clients load the
// same file before any save.
void TestFormDefinition::stampTellsOtherClients()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SharedForm f(*db);
    f.a->database->createTable(catalogTableDef(f.catalog, CatalogTable::RevTable));
    f.a->definition.load(f.a->settings);
    f.b->definition.load(f.b->settings);
    QCOMPARE(f.b->definition.columns().at(0), QStringLiteral("status_;owner_"));

    TraceRecorder traces;
    // Before any save the stamp has not moved, so B reports "$WorkRequestForm: Up to date" and
    // returns false.
    QVERIFY(!f.b->definition.updateIfNeeded(f.b->settings));
    QVERIFY(traces.contains(QStringLiteral("$WorkRequestForm: Up to date")));

    // Two Applies within the same millisecond are two changes.
    QStringList columns = DefaultColumns;
    columns[0] = QStringLiteral("status_;title_");
    QVERIFY(f.a->definition.save(f.a->settings, columns, true, {}));
    // The second save must give a strictly larger stamp than the first, even when both fall in one
    // millisecond. The stored revision must equal the writer's loadedStamp.
    const double first = f.a->definition.loadedStamp();
    columns[0] = QStringLiteral("status_;text1_");
    QVERIFY(f.a->definition.save(f.a->settings, columns, true, {}));
    QVERIFY(f.a->definition.loadedStamp() > first);
    QCOMPARE(f.a->revisions->readRevision(TFormDefinition::StampName), f.a->definition.loadedStamp());
    // The writer itself is up to date.
    QVERIFY(!f.a->definition.updateIfNeeded(f.a->settings));

    // The other client keeps its form until it asks, then reloads from disk.
    QCOMPARE(f.b->definition.columns().at(0), QStringLiteral("status_;owner_"));
    traces.lines.clear();
    // B reloads from the settings file only when asked: the call returns true and traces "Update
    // Needed". A second call returns false.
    QVERIFY(f.b->definition.updateIfNeeded(f.b->settings));
    QVERIFY(traces.contains(QStringLiteral("Update Needed")));
    QCOMPARE(f.b->definition.columns().at(0), QStringLiteral("status_;text1_"));
    QVERIFY(f.b->definition.isOnForm(QStringLiteral("TEXT1_")));
    QVERIFY(!f.b->definition.updateIfNeeded(f.b->settings));
}

// Client A's settings were read before the admin section was added by a separate TIniMemo. A's
// save must merge with the file on disk rather than overwrite it with A's older text.
void TestFormDefinition::saveKeepsAnotherProgramsSection()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    SharedForm f(*db);
    f.a->definition.load(f.a->settings);
    // The administration program writes its own section while this client
    // holds the file's text from before.
    TIniMemo admin(f.file);
    admin.WriteString(QStringLiteral("Database Admin"), QStringLiteral("LastCheck"), QStringLiteral("46000"));
    QVERIFY(f.a->definition.save(f.a->settings, DefaultColumns, true, {}));
    const QString text = readFile(f.file);
    QCOMPARE(sectionBlock(text, QStringLiteral("Database Admin")),
             (QStringList{QStringLiteral("[Database Admin]"), QStringLiteral("LastCheck=46000")}));
    QCOMPARE(sectionBlock(text, QStringLiteral("LogForm")).value(1), QStringLiteral("Col0=") + DefaultColumns.at(0));
    // The stamp row was made where there was none.
    QVERIFY(f.b->revisions->readRevision(TFormDefinition::StampName) > 0);
}

// applyFieldMarks sets NotOnForm and visibility on the Log table's fields from the loaded form.
// Optional fields follow the form, some fields are always shown or always hidden, and a fixed set
// carries Maintained.
void TestFormDefinition::fieldMarks()
{
    KEST_TEST_DATABASE(db, Backend::SQLite);
    TCatalog catalog;
    Engine::Session session;
    session.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Database *database = session.database(QStringLiteral("Kest"));
    database->createTable(catalogTableDef(catalog, CatalogTable::Log));
    Engine::Table log(database, catalog.tableName(CatalogTable::Log));
    log.open();
    const TFieldNames &n = catalog.fields();

    TIniMemo ini;
    ini.SetText(QStringLiteral("[LogForm]\nCol0=_status;text1_\nCol1=_title\nCol2=_owner\nCol3=_CLOSE_DATE\n"));
    TFormDefinition definition(catalog);
    definition.load(ini);
    definition.applyFieldMarks(log);

    // Both lambdas dereference findField without a check, so each name must exist in the Log
    // table.
    const auto tag = [&](const QString &name) { return log.findField(name)->tag(); };
    const auto visible = [&](const QString &name) { return log.findField(name)->isVisible(); };
    // Optional fields: on the form they stay, off it they go.
    for (const QString &name : {n.status, n.owner, QStringLiteral("Text1_")}) {
        QVERIFY2(visible(name), qPrintable(name));
        QVERIFY2(!(tag(name) & FieldTags::NotOnForm), qPrintable(name));
    }
    for (const QString &name :
         {n.intRefId, n.project, n.estEffort, QStringLiteral("Text2_"), QStringLiteral("Marker20_")}) {
        QVERIFY2(!visible(name), qPrintable(name));
        QVERIFY2(tag(name) & FieldTags::NotOnForm, qPrintable(name));
    }
    // Fields outside the optional lists are left alone, on the form or not.
    for (const QString &name : {n.title, n.description, n.closeDate, n.updated, n.actEffort}) {
        QVERIFY2(visible(name), qPrintable(name));
        QVERIFY2(!(tag(name) & FieldTags::NotOnForm), qPrintable(name));
    }
    for (const QString &name : {n.discussCmt, n.flagCmt, n.approved, n.approveBy, n.checkCmt}) {
        QVERIFY2(!visible(name), qPrintable(name));
        QVERIFY2(tag(name) & FieldTags::NotOnForm, qPrintable(name));
    }
    for (const QString &name : {n.closed, n.closeDate, n.updatedBy, n.updated})
        QVERIFY2(tag(name) & FieldTags::Maintained, qPrintable(name));
    QVERIFY(!(tag(n.title) & FieldTags::Maintained));

    // A field put back on the form loses the mark and shows again; one taken
    // off gets it.
    ini.SetText(QStringLiteral("[LogForm]\nCol0=_status;_int_ref_id\nCol1=_title\nCol2=_owner\nCol3=_project\n"));
    // Reloading and reapplying must undo the marks from before: int_ref_id comes back and Text1_
    // is now hidden. Maintained is unaffected by form changes.
    definition.load(ini);
    definition.applyFieldMarks(log);
    QVERIFY(visible(n.intRefId));
    QVERIFY(!(tag(n.intRefId) & FieldTags::NotOnForm));
    QVERIFY(!visible(QStringLiteral("Text1_")));
    QVERIFY(tag(QStringLiteral("Text1_")) & FieldTags::NotOnForm);
    QVERIFY(tag(n.closed) & FieldTags::Maintained);
}

QTEST_GUILESS_MAIN(TestFormDefinition)
#include "test_form_definition.moc"
