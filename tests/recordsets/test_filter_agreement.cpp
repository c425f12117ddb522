// Many random definitions over a fixed table: the in-memory test (on the
// embedded database and on PostgreSQL) and the SQL text run on PostgreSQL
// must select exactly the same records. Seeded, so a failure repeats; set
// KEST_FILTER_SEED to explore other seeds.

#include "filter_fixture.h"

#include "core/ini_memo.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_values.h"

#include <QRandomGenerator>

using namespace FilterFixtureData;
using Engine::Backend;

namespace {

// Each run checks 600 definitions against 90 records. The closing check needs more than 150 of
// those definitions to select some but not all records.
constexpr int DefinitionCount = 600;
constexpr int RecordCount = 90;

// The pool mixes case variants, a quote, the LIKE wildcards % and _, accented letters, padding, a
// tab, a backslash and "--". These are texts that quoting, case folding and pattern matching can
// treat in different ways.
const QStringList TextPool = {
    "Alpha", "alpha", "ALPHA beta", "beta", "Gamma ray", "O'Brien", "x_y%z", "Crème brûlée", "ÉCLAIR", "zeta", "a",
    "ab", "abc", "B", "b c", "  padded  ", "tab\there", "back\\slash", "semi;colon -- not a comment", "100%", "_",
};

// Draws uniformly over the pool; the pool must not be empty.
QVariant pick(QRandomGenerator &rng, const QVariantList &pool)
{
    return pool.at(int(rng.bounded(int(pool.size()))));
}

QString pickText(QRandomGenerator &rng, const QStringList &pool)
{
    return pool.at(int(rng.bounded(int(pool.size()))));
}

// bounded(100) yields 0 to 99, so percent 30 is true for 30 of the 100 values. Percent 0 is never
// true and 100 is always true.
bool chance(QRandomGenerator &rng, int percent)
{
    return int(rng.bounded(100)) < percent;
}

QList<FilterRow> makeRecords(QRandomGenerator &rng)
{
    const QVariant null;
    // The null appears twice so it is drawn more often. The empty string is kept as a value
    // separate from null.
    QVariantList texts{null, null, QString("")};
    for (const QString &text : TextPool)
        texts << text;
    // Both ends of the 32-bit range are included, along with negative numbers and zero.
    const QVariantList integers{null, -5, 0, 1, 10, 15, 20, 100, 2147483647, -2147483647};
    const QVariantList flags{null, 0, 1};
    const QVariantList floats{null, 0.0, 1.5, -1.0, 2.25, 100000.0, 1e20, 0.0001, 123456.789, 1e-5, 10.0};
    const QVariantList prices{null, 0.0, 2.5, 10.0, 0.1, -3.75, 1234.5678};
    const QVariantList days{null, day(2000, 3, 1), day(2000, 3, 4), day(2000, 3, 5), day(2000, 3, 6), day(1999, 12, 31)};
    // The timestamps fall at midnight, midday, one second before midnight and one second after it,
    // around 2000-03-05. These test where date conditions draw their day boundaries.
    const QVariantList stamps{null,
                              day(2000, 3, 5),
                              day(2000, 3, 5, 12),
                              day(2000, 3, 5, 23, 59, 59),
                              day(2000, 3, 6, 0, 0, 1),
                              day(2000, 3, 4, 12, 30, 15),
                              day(2000, 3, 6),
                              day(1999, 12, 31, 23, 59, 59)};
    const QVariantList booleans{null, true, false};
    const QVariantList words{null, 0, 7, 12, 120, 65535};

    QList<FilterRow> rows;
    // Each record gets ids 1 to 90 in turn and ten values drawn in a fixed order. Because the
    // generator is consumed in the same order every run, a seed always yields the same records.
    for (int id = 1; id <= RecordCount; ++id) {
        rows.append({id,
                     {pick(rng, texts), pick(rng, texts), pick(rng, integers), pick(rng, flags), pick(rng, floats),
                      pick(rng, prices), pick(rng, days), pick(rng, stamps), pick(rng, booleans), pick(rng, words)}});
    }
    return rows;
}

// A value for a condition on the field: record values, parts of them, other
// cases, unreadable text and empty values.
QString conditionValue(QRandomGenerator &rng, Engine::FieldType type)
{
    using Engine::FieldType;
    // About 8 percent of values are empty for every field type.
    if (chance(rng, 8))
        return QString();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        // This variable is resolved by the test's hook to "alpha", so string conditions also check
        // variable expansion.
        if (chance(rng, 5))
            return QStringLiteral("[$Current User]");
        QString text = pickText(rng, TextPool);
        if (chance(rng, 40) && text.size() > 1) {
            // from is in [0, size) and the length is 1 to size - from. For "Gamma ray" (size 9)
            // with from 3, the piece is one of "m" through "ma ray".
            const int from = int(rng.bounded(int(text.size())));
            text = text.mid(from, 1 + int(rng.bounded(int(text.size() - from))));
        }
        if (chance(rng, 25))
            text = chance(rng, 50) ? text.toUpper() : text.toLower();
        return text;
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
        // "Yes", "No", "abc" and a padded " 10 " test how non-numeric and spaced text is read for
        // integer fields.
        return pickText(rng, {"-5", "0", "1", "10", "12", "15", "20", "100", "2147483647", "Yes", "yes", "No", "abc", " 10 "});
    case FieldType::Word:
    case FieldType::Boolean:
        return pickText(rng, {"0", "1", "7", "12", "2", "120", "65535", "5", "abc"});
    case FieldType::Float:
    case FieldType::Currency:
        return pickText(rng, {"0", "1", "1.5", "-1", "2.25", "2.5", "10", "100000", "1e+20", "0.0001", "1e-05", "0.1",
                              "1234.5678", "123456.789", "-3.75", "5", ".", "abc"});
    case FieldType::Date:
    case FieldType::DateTime: {
        const QList<double> days{day(2000, 3, 4), day(2000, 3, 5), day(2000, 3, 6), day(1999, 12, 31),
                                 day(2000, 3, 5, 12), day(2000, 3, 5, 23, 59, 59), day(2000, 3, 4, 12, 30, 15),
                                 day(2000, 3, 6, 0, 0, 1)};
        const double chosen = days.at(int(rng.bounded(int(days.size()))));
        // A date is written in one of four ways: the filter's own date text, the whole day number,
        // unparsable or differently formatted text, or the engine's date-time text.
        switch (rng.bounded(4)) {
        case 0: return FilterValues::dateValueText(chosen);
        case 1: return QString::number(std::floor(chosen));
        case 2: return chance(rng, 50) ? QStringLiteral("not a date") : QStringLiteral("2000-03-05 12:00");
        default: break;
        }
        return Engine::DayText::fromDayNumber(chosen, Engine::FieldType::DateTime);
    }
    default:
        return QString();
    }
}

TFilterList randomDefinition(QRandomGenerator &rng, const Engine::Table &table)
{
    const QStringList fields = valueFields();
    TFilterList list;
    // The definition gets one to four conditions, starting at level 1 or 2.
    const int conditions = 1 + int(rng.bounded(4));
    int level = 1 + int(rng.bounded(2));
    for (int i = 0; i < conditions; ++i) {
        TFilteritem condition;
        condition.fieldName = pickText(rng, fields);
        // Every value field is expected to exist in the table, because the result of findField is
        // used without a check.
        const Engine::FieldType type = table.findField(condition.fieldName)->dataType();
        // A kind of 0 to 2 gives a range (30 percent), 3 or 4 gives a value list of two to four
        // values (20 percent), and the rest give a single value.
        const int kind = int(rng.bounded(10));
        if (kind < 3) {
            condition.type = TFilteritem::Range;
            condition.values = {conditionValue(rng, type), conditionValue(rng, type)};
        } else if (kind < 5) {
            condition.type = TFilteritem::ValueList;
            const int count = 2 + int(rng.bounded(3));
            for (int k = 0; k < count; ++k)
                condition.values << conditionValue(rng, type);
        } else {
            condition.values = {conditionValue(rng, type)};
        }
        condition.matchCase = chance(rng, 30);
        condition.matchWhole = chance(rng, 30);
        condition.matchNot = chance(rng, 25);
        condition.excludeStart = chance(rng, 30);
        condition.excludeEnd = chance(rng, 30);
        condition.level = level;
        list.add(condition);
        // The level moves by -2 to +2 and never drops below 1. For example, level 1 with a draw of
        // 0 becomes -1, which is raised back to 1.
        level = std::max(1, level + int(rng.bounded(5)) - 2);
    }
    return list;
}

QString describe(const TFilterList &list, const QString &where)
{
    TIniMemo ini;
    list.SaveToIni(ini, QString());
    // Carriage returns in the WHERE text become line breaks so the failure message prints them on
    // separate lines.
    return ini.Text() + QStringLiteral("\nWHERE ") + QString(where).replace(u'\r', u'\n');
}

} // namespace

class TestFilterAgreement : public QObject
{
    Q_OBJECT

private slots:
    void memoryAndServerSelectTheSameRecords();
};

void TestFilterAgreement::memoryAndServerSelectTheSameRecords()
{
    // This test needs a PostgreSQL server from this macro.
    KEST_REQUIRE_POSTGRES(server);
    // KEST_FILTER_SEED overrides the fixed default seed. Either way, the seed is printed with any
    // failure so the run can be repeated.
    const quint32 seed = qEnvironmentVariableIsSet("KEST_FILTER_SEED")
        ? quint32(qEnvironmentVariableIntValue("KEST_FILTER_SEED"))
        : 20240607u;
    QRandomGenerator rng(seed);
    // The records are drawn before any definition, so the records depend only on the seed.
    const QList<FilterRow> rows = makeRecords(rng);

    const auto postgresDb = TestDatabase::create(Backend::PostgreSQL, &server);
    const auto sqliteDb = TestDatabase::create(Backend::SQLite, nullptr);
    FilterFixture postgres(*postgresDb);
    FilterFixture embedded(*sqliteDb);
    postgres.fill(rows);
    embedded.fill(rows);

    FilterHooks::Hooks hooks;
    // Only "Current User", in any case, resolves, and it resolves to "alpha". Other variables get
    // nullopt.
    hooks.variableResolver = [](const QString &name, const Engine::Dataset *) -> std::optional<QString> {
        if (name.compare(QLatin1String("Current User"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("alpha");
        return std::nullopt;
    };
    // The hooks are installed for as long as scope lives, which covers every definition below.
    FilterHooks::Scope scope(hooks);
    const Engine::Dialect &dialect = Engine::postgresDialect();

    int nonTrivial = 0;
    for (int i = 0; i < DefinitionCount; ++i) {
        TFilterList list = randomDefinition(rng, postgres.table());
        const QList<int> embeddedIds = embedded.matchingIds(list);
        const QList<int> memoryIds = postgres.matchingIds(list);
        QString where;
        QList<int> serverIds;
        // Building the WHERE text or running it can throw. The failure message then reports the
        // definition index, the seed and the definition.
        try {
            where = list.BuildWhere(dialect);
            serverIds = postgres.selectedIds(where);
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QStringLiteral("definition %1 (seed %2) failed: %3\n%4")
                                 .arg(i).arg(seed).arg(QString::fromUtf8(error.what()), describe(list, where))));
        }
        const QList<int> embeddedTableIds = embedded.filterTableIds(list);
        const QList<int> serverTableIds = postgres.filterTableIds(list);
        // The lists compare in order, so the embedded and server in-memory results, the server's
        // WHERE result and both filtered tables must match memoryIds exactly.
        if (embeddedIds != memoryIds || memoryIds != serverIds || embeddedTableIds != memoryIds
            || serverTableIds != memoryIds) {
            const auto ids = [](const QList<int> &list) {
                QStringList texts;
                for (int id : list)
                    texts << QString::number(id);
                return texts.join(u' ');
            };
            QFAIL(qPrintable(QStringLiteral("definition %1 (seed %2) disagrees\nembedded: %3\nmemory:   %4\nserver:   %5\n"
                                            "embedded filtered table: %6\nserver filtered table:   %7\n%8")
                                 .arg(i).arg(seed).arg(ids(embeddedIds), ids(memoryIds), ids(serverIds),
                                                       ids(embeddedTableIds), ids(serverTableIds), describe(list, where))));
        }
        // A definition counts only when the server selects some records but not all 90.
        if (!serverIds.isEmpty() && serverIds.size() < RecordCount)
            ++nonTrivial;
    }
    // The generator must produce definitions that actually discriminate.
    QVERIFY2(nonTrivial > DefinitionCount / 4, qPrintable(QString::number(nonTrivial)));
}

// Generates a main() with a core application and no GUI.
QTEST_GUILESS_MAIN(TestFilterAgreement)
#include "test_filter_agreement.moc"
