// A grid over the Rules table: coded columns read as words, the columns carry
// their titles, and CurrentLabel is the rule's label or the derived one.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/rules_table_display.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QtTest>

using Engine::Backend;

class TestRulesTableDisplay : public QObject
{
    Q_OBJECT

private slots:
    void showsRulesAsWords_data() { addBackendColumn(); addBackendRows("rules grid"); }
    void showsRulesAsWords();
};

void TestRulesTableDisplay::showsRulesAsWords()
{
    QFETCH(Backend, backend);
    KEST_TEST_DATABASE(db, backend);
    // The catalog's first argument is true on every backend except SQLite; the whole grid is built
    // from this catalog's table names and field names.
    const TCatalog catalog(backend != Backend::SQLite, DriverType::PostgreSql);
    const TFieldNames &f = catalog.fields();
    Engine::Session session;
    session.addAlias(QStringLiteral("Kest"), db->params());
    Engine::Database *database = session.database(QStringLiteral("Kest"));
    // The Rules table is created from the catalog's own definition, so the column names written
    // below are the ones the display code looks up.
    database->createTable(catalogTableDef(catalog, CatalogTable::Rules));
    {
        Engine::Table writer(database, catalog.tableName(CatalogTable::Rules));
        writer.open();
        // Each row stores the coded columns as plain numbers. Two labels are null, so CurrentLabel
        // has to derive them, and the _STATUS row holds codes that no word stands for.
        const struct { const char *field; QVariant label; int required, level, letterCase, flags; } rows[] = {
            {"_RESOLUTION", QVariant(), 2, 1, 1, 2},
            {"_TITLE", QStringLiteral("Summary"), 1, 0, 0, 1},
            {"_STATUS", QVariant(), 9, -1, 0, 0}, // out of range: shown as the number
        };
        for (const auto &row : rows) {
            writer.insert();
            writer.fieldByName(f.ruleTableName)->setValue(QStringLiteral("LOG"));
            writer.fieldByName(f.ruleFieldName)->setValue(QString::fromLatin1(row.field));
            writer.fieldByName(f.ruleLabel)->setValue(row.label);
            writer.fieldByName(f.ruleRequired)->setValue(row.required);
            writer.fieldByName(f.ruleProtected)->setValue(row.level);
            writer.fieldByName(f.ruleCharCase)->setValue(row.letterCase);
            writer.fieldByName(f.ruleFlags)->setValue(row.flags);
            writer.post();
        }
    }
    Engine::Table rules(database, catalog.tableName(CatalogTable::Rules));
    // Installing before open sets the titles and word display on the fields the table is about to
    // create; the second call checks that a repeat leaves them single.
    RulesTableDisplay::install(rules, catalog);
    rules.open();
    RulesTableDisplay::install(rules, catalog); // as at the next opening: nothing doubles
    QCOMPARE(rules.fieldByName(f.ruleProtected)->displayLabel(), QStringLiteral("Access Level"));
    QCOMPARE(rules.fieldByName(f.ruleCurrentLabel)->displayLabel(), QStringLiteral("Label"));
    QHash<QString, QStringList> shown;
    // Rows are keyed by field name, so the checks below do not depend on the order the backend
    // returns them in.
    for (rules.first(); !rules.eof(); rules.next()) {
        shown.insert(rules.fieldByName(f.ruleFieldName)->asString(),
                     {rules.fieldByName(f.ruleCurrentLabel)->asString(), rules.fieldByName(f.ruleRequired)->displayText(),
                      rules.fieldByName(f.ruleProtected)->displayText(), rules.fieldByName(f.ruleCharCase)->displayText(),
                      rules.fieldByName(f.ruleFlags)->displayText()});
    }
    // A null label is derived from the field name: "_RESOLUTION" reads as "Resolution". Required 2
    // reads "Conditionally" and 1 reads "Always"; level 1 reads "Admin" and 0 reads "User"; case 1
    // reads "Uppercase" and 0 reads "Mixed Case"; flags 2 reads "Cannot Delete" and 1 reads
    // "Hidden".
    QCOMPARE(shown.value("_RESOLUTION"), (QStringList{"Resolution", "Conditionally", "Admin", "Uppercase", "Cannot Delete"}));
    QCOMPARE(shown.value("_TITLE"), (QStringList{"Summary", "Always", "User", "Mixed Case", "Hidden"}));
    // Codes 9 and -1 fall outside the known values and show as their digits, while flags 0 shows
    // as an empty text, not "0".
    QCOMPARE(shown.value("_STATUS"), (QStringList{"Status", "9", "-1", "Mixed Case", ""}));
    // What an edit box shows stays the number.
    rules.first();
    // displayText gives the word, but text(), which an edit box uses, must stay the raw stored
    // value.
    QCOMPARE(rules.fieldByName(f.ruleRequired)->text(), rules.fieldByName(f.ruleRequired)->asString());
}

QTEST_GUILESS_MAIN(TestRulesTableDisplay)
#include "test_rules_table_display.moc"
