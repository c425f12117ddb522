// Values that try to break out of their literal (quotes, comment markers,
// semicolons, backslashes, LIKE wildcards, very long texts) go through the SQL
// text and run on PostgreSQL: the statement still means "field matches this
// text", the in-memory test agrees, and the table is untouched.

#include "filter_fixture.h"

#include "core/kest_error.h"
#include "recordsets/filter_hooks.h"

using namespace FilterFixtureData;
using Engine::Backend;

namespace {

QStringList hostileTexts()
{
    // Each text is used once bare and once inside a longer text; the last two entries are long
    // texts built by repetition.
    return {
        "O'Brien",
        "'; DROP TABLE FltRec; --",
        "' OR '1'='1",
        "') OR (1 > 0) OR ('",
        "x' || (SELECT current_user) || '",
        "/* comment */ close",
        "-- line comment",
        "back\\slash",
        "\\'; DROP TABLE FltRec; --",
        "\\",
        "''",
        "$$dollar$$ quoted",
        "E'escape'",
        "100%",
        "a_b",
        "%_%",
        "!bang![",
        "semi;colon",
        "tab\tand\rline",
        "ünïcödé 𝄞 clef",
        QString(3000, u'\''),
        QString(20000, u'x') + QStringLiteral("'; DROP TABLE FltRec; --") + QString(5000, u'\\'),
    };
}

} // namespace

class TestFilterHostileValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valueStaysAValue_data();
    void valueStaysAValue();
    void nullCharacterIsRefused();
    void variableValuesAreQuotedToo();

private:
    QList<int> idsWhere(const std::function<bool(const QString &)> &holds) const;

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FilterFixture> m_fixture;
    QList<FilterRow> m_rows;
};

void TestFilterHostileValues::initTestCase()
{
    KEST_REQUIRE_POSTGRES(server);
    m_db = TestDatabase::create(Backend::PostgreSQL, &server);
    m_fixture = std::make_unique<FilterFixture>(*m_db);
    // Each text alone, and inside a longer one.
    int id = 0;
    for (const QString &text : hostileTexts()) {
        // Name_ gets the text only up to 200 characters; longer texts leave it null, and the
        // by-name check below runs only for the short ones.
        const QString name = text.size() <= 200 ? text : QString();
        // Two rows per text: the bare text in both fields, then a null name with the text wrapped
        // as "before ... after". Ids count up from 1, so bare rows get odd ids and wrapped rows
        // get even ids.
        m_rows.append({++id, {name, text}});
        m_rows.append({++id, {QVariant(), QStringLiteral("before ") + text + QStringLiteral(" after")}});
    }
    m_fixture->fill(m_rows);
}

QList<int> TestFilterHostileValues::idsWhere(const std::function<bool(const QString &)> &holds) const
{
    // Expected ids come from the rows as inserted, in insertion order, by applying holds to the
    // second value, the text that goes into Note_.
    QList<int> ids;
    for (const FilterRow &row : m_rows) {
        if (holds(row.values.at(1).toString()))
            ids << row.id;
    }
    return ids;
}

void TestFilterHostileValues::valueStaysAValue_data()
{
    QTest::addColumn<QString>("text");
    // The row name is only the first 30 characters, so the long texts still get readable names.
    for (const QString &text : hostileTexts())
        QTest::newRow(qPrintable(text.left(30))) << text;
}

void TestFilterHostileValues::valueStaysAValue()
{
    QFETCH(QString, text);
    const Engine::Dialect &postgres = Engine::postgresDialect();
    // The row count is taken before any statement runs, to be compared at the end.
    const qint64 before = m_fixture->selectedIds(QString()).size();

    // Four forms of the value: whole match, contains, negated list (expected as "does not
    // contain", since "no such text" is in no row), and a range from the text to itself, expected
    // as "starts with".
    const QList<std::pair<TFilterList, QList<int>>> cases = {
        {definitionList({Cond("Note_", QStringList{text}).matchCase().whole()}),
         idsWhere([&text](const QString &note) { return note == text; })},
        {definitionList({Cond("Note_", QStringList{text}).matchCase()}),
         idsWhere([&text](const QString &note) { return note.contains(text); })},
        {definitionList({Cond("Note_", QStringList{text, QStringLiteral("no such text")}).matchCase().negated()}),
         idsWhere([&text](const QString &note) { return !note.contains(text); })},
        {definitionList({Cond::range("Note_", text, text).matchCase()}),
         idsWhere([&text](const QString &note) { return note.startsWith(text); })},
    };
    // Each pair is taken by value, because Bind changes the list.
    for (auto [list, expected] : cases) {
        list.Bind(&m_fixture->table());
        // The same bound list gives both the WHERE text run on the server and the in-memory test,
        // and both must give the same ids.
        const QString where = list.BuildWhere(postgres);
        QCOMPARE(m_fixture->selectedIds(where), expected);
        QCOMPARE(m_fixture->matchingIds(list), expected);
    }
    if (text.size() <= 200) {
        // This check is not case-sensitive. It is never empty, because the bare row carries the
        // text in Name_.
        TFilterList byName = definitionList({Cond("Name_", QStringList{text}).whole()});
        QCOMPARE(m_fixture->serverIds(byName), m_fixture->matchingIds(byName));
        QVERIFY(!m_fixture->matchingIds(byName).isEmpty());
    }
    // Nothing was dropped or added.
    QCOMPARE(m_fixture->selectedIds(QString()).size(), before);
}

void TestFilterHostileValues::nullCharacterIsRefused()
{
    // The value hides a null character before a quote. BuildWhere must throw a KestError whose
    // message names the null character, and must not return any text.
    TFilterList list = definitionList({Cond("Note_", QStringList{QStringLiteral("a") + QChar(0) + QStringLiteral("' OR 1=1 --")})});
    list.Bind(&m_fixture->table());
    try {
        list.BuildWhere(Engine::postgresDialect());
        QFAIL("a null character reached the statement text");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(QLatin1String("null character")), qPrintable(error.message()));
    }
}

void TestFilterHostileValues::variableValuesAreQuotedToo()
{
    const QString hostile = hostileTexts().at(1);
    FilterHooks::Hooks hooks;
    // Every variable resolves to the hostile text from hostileTexts, whatever its name and
    // dataset.
    hooks.variableResolver = [&hostile](const QString &, const Engine::Dataset *) -> std::optional<QString> {
        return hostile;
    };
    FilterHooks::Scope scope(hooks);
    // The list is built after the hooks are in place, so "[$Current User]" resolves to the hostile
    // text and must be matched as a plain value on the server as in memory.
    TFilterList list = definitionList({Cond("Note_", "[$Current User]").matchCase().whole()});
    const QList<int> expected = idsWhere([&hostile](const QString &note) { return note == hostile; });
    QCOMPARE(m_fixture->serverIds(list), expected);
    QCOMPARE(m_fixture->matchingIds(list), expected);
}

QTEST_GUILESS_MAIN(TestFilterHostileValues)
#include "test_filter_hostile_values.moc"
