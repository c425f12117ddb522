/*
 * Tests TIniMemo, an INI-style settings text held in memory that can be bound to a memo field.
 * Reads match section and key without regard to case, and only the first matching header is
 * searched. Writes replace, insert or append lines while keeping the blank lines between sections.
 * FakeMemoField stands in for the field: it records refreshes and lets each test set the editing
 * and browsed states, so the tests can check when a load or a store touches the field. Batches of
 * edits are tested to land whole, or to leave both the text and the field as they were when any
 * step throws.
 */
#include "core/ini_memo.h"

#include "core/kest_error.h"
#include "core/memo_field.h"

#include <QLocale>
#include <QTest>

// A memo field as a settings text sees it: text, dataset state, refreshes.
class FakeMemoField : public TMemoField
{
public:
    // Returned by text() and replaced by setText(). Tests seed it directly as the field's stored
    // contents.
    QString fieldText;
    // Returned by isEditing(). Store tests set it to true so that StoreToMemoField writes into
    // fieldText.
    bool editing = false;
    // Returned by isBrowsedTable(). When it is true, the refresh test expects LoadFromMemoField to
    // call refreshDataset before it reads.
    bool browsed = false;
    // Counts refreshDataset calls, so a test can check that a load refreshed once or not at all.
    int refreshes = 0;
    // When set, each refresh replaces fieldText with this string, which models a dataset whose row
    // changed underneath.
    QString textAfterRefresh;

    QString text() const override { return fieldText; }
    void setText(const QString &text) override { fieldText = text; }
    bool isEditing() const override { return editing; }
    bool isBrowsedTable() const override { return browsed; }
    void refreshDataset() override
    {
        ++refreshes;
        // The check is isNull rather than isEmpty, so an empty string that was set on purpose
        // still replaces the field on refresh, while the default null string leaves it alone.
        if (!textAfterRefresh.isNull())
            fieldText = textAfterRefresh;
    }
};

class TestIniMemo : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts under the C locale, where the decimal separator is a point, because
    // writeFloatAndDateTime switches the default to German.
    void init() { QLocale::setDefault(QLocale::c()); }
    // Leaves the process-wide default locale as C once all tests have run.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void readString_data();
    void readString();
    void readNumbersAndBooleans();
    void sectionKeysAndLines();
    void sectionExists();

    void writeString_data();
    void writeString();
    void writeRejectsTextThatBreaksStructure_data();
    void writeRejectsTextThatBreaksStructure();
    void writeBoolInMemory();
    void writeFloatAndDateTime();
    void eraseSection_data();
    void eraseSection();

    void multiLineValues();
    void multiLineEmptyTextErasesSection_data();
    void multiLineEmptyTextErasesSection();
    void multiLineDamagedCount();

    void memoLoadCompactsBlankLines_data();
    void memoLoadCompactsBlankLines();
    void memoFieldNotAssigned();
    void memoLoadRefreshesBrowsedTable();
    void memoStoreOnlyWhileEditing();
    void memoLoadsOnFirstUse();

    void batchInMemory();
    void batchFailureLeavesText_data();
    void batchFailureLeavesText();
};

// ---- Reading -----------------------------------------------------------------

void TestIniMemo::readString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString plain = QStringLiteral("[Settings]\nUseSQL=1\n");
    QTest::newRow("plain") << plain << "Settings" << "UseSQL" << "1";
    QTest::newRow("section name in other case") << plain << "SETTINGS" << "UseSQL" << "1";
    QTest::newRow("key in other case") << plain << "Settings" << "usesql" << "1";
    QTest::newRow("missing key") << plain << "Settings" << "Other" << "<default>";
    QTest::newRow("missing section") << plain << "Log" << "UseSQL" << "<default>";
    QTest::newRow("empty text") << "" << "Settings" << "UseSQL" << "<default>";

    // Two headers name the same section in different case. Only the first block is searched, so B,
    // which exists only under the second header, reads as missing.
    const QString twice = QStringLiteral("[Settings]\nA=first\n[SETTINGS]\nA=second\nB=only later\n");
    QTest::newRow("first of two headers wins") << twice << "Settings" << "A" << "first";
    QTest::newRow("second header never searched") << twice << "Settings" << "B" << "<default>";

    // Blanks around '=' belong to the key and the value. The key is 'Key ' and the value ' 1', and
    // each matches only verbatim.
    const QString blanks = QStringLiteral("[S]\nKey = 1\n");
    QTest::newRow("key is not trimmed") << blanks << "S" << "Key" << "<default>";
    QTest::newRow("key with its blank") << blanks << "S" << "Key " << " 1";

    // A value with a single quote at each end loses that one pair. A lone quote or an unclosed
    // opening quote stays as written, and doubled inner quotes are not collapsed.
    QTest::newRow("quoted value") << "[S]\nPath='/srv/kest'\n" << "S" << "Path" << "/srv/kest";
    QTest::newRow("quotes only") << "[S]\nA=''\n" << "S" << "A" << "";
    QTest::newRow("single quote") << "[S]\nA='\n" << "S" << "A" << "'";
    QTest::newRow("opening quote only") << "[S]\nA='x\n" << "S" << "A" << "'x";
    QTest::newRow("inner quotes stay") << "[S]\nA='it''s'\n" << "S" << "A" << "it''s";
    // Only the first '=' splits key from value, and an empty key is a valid lookup.
    QTest::newRow("value holds =") << "[S]\nA=b=c\n" << "S" << "A" << "b=c";
    QTest::newRow("empty value") << "[S]\nA=\n" << "S" << "A" << "";
    QTest::newRow("empty key") << "[S]\n=x\n" << "S" << "" << "x";

    // A line starting with a blank or a tab is never an entry. A line without '=' is skipped, so a
    // later matching line still counts.
    QTest::newRow("blank-led line ignored") << "[S]\n A=1\n" << "S" << "A" << "<default>";
    QTest::newRow("tab-led line ignored") << "[S]\n\tA=1\n" << "S" << "A" << "<default>";
    QTest::newRow("line without = never matches") << "[S]\nA\nA=2\n" << "S" << "A" << "2";
    // Any line starting with '[' closes the current section, even without ']'. A header needs ']',
    // and its name runs to the first one, so '[S]x]' still names S.
    QTest::newRow("any [ line ends a section") << "[S]\n[broken\nA=1\n" << "S" << "A" << "<default>";
    QTest::newRow("header needs ]") << "[S\nA=1\n" << "S" << "A" << "<default>";
    QTest::newRow("name ends at the first ]") << "[S]x]\nA=1\n" << "S" << "A" << "1";
    QTest::newRow("blank-led header is no header") << " [S]\nA=1\n" << "S" << "A" << "<default>";
    QTest::newRow("section before the next") << "[S]\nA=1\n\n[T]\nA=2\n" << "T" << "A" << "2";

    // CR LF, lone CR and a missing final line end all split into the same lines.
    QTest::newRow("CR LF text") << "[S]\r\nA=1\r\n" << "S" << "A" << "1";
    QTest::newRow("CR text") << "[S]\rA=1\r" << "S" << "A" << "1";
    QTest::newRow("no final line end") << "[S]\nA=1" << "S" << "A" << "1";
}

void TestIniMemo::readString()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    TIniMemo memo;
    memo.SetText(text);
    // The marker default comes back whenever no entry matches, which tells a missing entry apart
    // from an empty value.
    QCOMPARE(memo.ReadString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniMemo::readNumbersAndBooleans()
{
    TIniMemo memo;
    memo.SetText(QStringLiteral("[S]\nLevel=9\nBad=nine\nOn=-1\nOff=0\nOdd=2\nSpaced= 4\n"));
    QCOMPARE(memo.ReadInteger("S", "Level", 0), 9);
    QCOMPARE(memo.ReadInteger("S", "Bad", 5), 5);
    QCOMPARE(memo.ReadInteger("S", "Missing", 5), 5);
    // ' 4' reads as 4, so integer parsing accepts the leading blank that ReadString keeps.
    QCOMPARE(memo.ReadInteger("S", "Spaced", 0), 4);
    // Booleans are read as integers: -1 and 2 are true and 0 is false. A non-number gives the
    // default, as 'Bad' with default true shows.
    QCOMPARE(memo.ReadBool("S", "On", false), true);
    QCOMPARE(memo.ReadBool("S", "Off", true), false);
    QCOMPARE(memo.ReadBool("S", "Odd", false), true);
    QCOMPARE(memo.ReadBool("S", "Bad", true), true);
    QCOMPARE(memo.ReadBool("S", "Missing", true), true);
}

void TestIniMemo::sectionKeysAndLines()
{
    TIniMemo memo;
    // The section mixes an entry with an empty value, a quoted key, a blank-led line, an empty
    // line, a line without '=' and a key with a trailing blank, and it ends at [Next].
    memo.SetText(QStringLiteral("[Log:DefaultColumns]\nTITLE=\n'OWNER'=1\n ignored\n\nBARE LINE\nKey = 1\n[Next]\nX=1\n"));

    // The list is prefilled to prove that ReadSectionKeys clears it before filling it.
    QStringList keys{QStringLiteral("left over")};
    memo.ReadSectionKeys(QStringLiteral("log:defaultcolumns"), keys);
    // Surrounding quotes are dropped from keys ('OWNER'). The line without '=' gives an empty key,
    // the blank-led and empty lines give none, and 'Key ' keeps its blank.
    QCOMPARE(keys, (QStringList{"TITLE", "OWNER", "", "Key "}));

    QStringList lines;
    memo.ReadSectionLines(QStringLiteral("Log:DefaultColumns"), lines);
    // Lines come back as raw text, quotes and blanks untouched; only blank-led and empty lines are
    // left out.
    QCOMPARE(lines, (QStringList{"TITLE=", "'OWNER'=1", "BARE LINE", "Key = 1"}));

    // A missing section empties both output lists rather than leaving what they held from the
    // earlier calls.
    memo.ReadSectionKeys(QStringLiteral("Missing"), keys);
    QVERIFY(keys.isEmpty());
    memo.ReadSectionLines(QStringLiteral("Missing"), lines);
    QVERIFY(lines.isEmpty());
}

void TestIniMemo::sectionExists()
{
    TIniMemo memo;
    // A header with no entries still counts, and names match whole, never by prefix.
    memo.SetText(QStringLiteral("[Database Admin]\n[Empty]\n"));
    QVERIFY(memo.SectionExists(QStringLiteral("database admin")));
    QVERIFY(memo.SectionExists(QStringLiteral("Empty")));
    QVERIFY(!memo.SectionExists(QStringLiteral("Database")));
}

// ---- Writing in memory -------------------------------------------------------

void TestIniMemo::writeString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Replacing an entry also rewrites its key in the case the caller gave, here 'a'.
    QTest::newRow("replaces an entry, other case")
        << "[S]\nA=1\nB=2\n" << "s" << "a" << "9" << "[S]\na=9\nB=2\n";
    QTest::newRow("appends at the end of the last section")
        << "[S]\nA=1\n" << "S" << "B" << "2" << "[S]\nA=1\nB=2\n";
    // A new key goes after the section's last non-blank line, so the blank lines that separate it
    // from the next header stay below the new entry.
    QTest::newRow("inserts before the blank line that precedes the next header")
        << "[S]\nA=1\n\n[T]\nX=1\n" << "S" << "B" << "2" << "[S]\nA=1\nB=2\n\n[T]\nX=1\n";
    QTest::newRow("inserts before several blank lines")
        << "[S]\nA=1\n\n\n[T]\n" << "S" << "B" << "2" << "[S]\nA=1\nB=2\n\n\n[T]\n";
    QTest::newRow("into an empty section before the next")
        << "[S]\n\n[T]\n" << "S" << "B" << "2" << "[S]\nB=2\n\n[T]\n";
    // A new section is appended after one blank line, except when the text is empty or already
    // ends in a blank line.
    QTest::newRow("missing section: blank line, header, entry")
        << "[S]\nA=1\n" << "Log" << "Path" << "Log" << "[S]\nA=1\n\n[Log]\nPath=Log\n";
    QTest::newRow("missing section in an empty text: no blank line")
        << "" << "Log" << "Path" << "Log" << "[Log]\nPath=Log\n";
    QTest::newRow("text already ending in a blank line gets no second")
        << "[S]\nA=1\n\n" << "T" << "X" << "1" << "[S]\nA=1\n\n[T]\nX=1\n";
    // Only the first of two same-named headers is searched, so its entry is replaced and the
    // second block is left as it is.
    QTest::newRow("first of two headers is written")
        << "[S]\nA=1\n[S]\nA=2\n" << "S" << "A" << "3" << "[S]\nA=3\n[S]\nA=2\n";
    // The blank-led line is no entry, so the write appends a new A line rather than replacing that
    // one.
    QTest::newRow("blank-led line is not the entry")
        << "[S]\n A=1\n" << "S" << "A" << "2" << "[S]\n A=1\nA=2\n";
    QTest::newRow("value keeps its blanks")
        << "" << "S" << "A" << " x " << "[S]\nA= x \n";
    // A value that starts and ends with a quote gets one more pair: 'x' is stored as ''x''. The
    // read strips one pair and returns 'x' unchanged.
    QTest::newRow("quoted value gets a second pair")
        << "" << "S" << "A" << "'x'" << "[S]\nA=''x''\n";
    QTest::newRow("key with trailing blank is its own key")
        << "[S]\nKey=1\n" << "S" << "Key " << "2" << "[S]\nKey=1\nKey =2\n";
}

void TestIniMemo::writeString()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    TIniMemo memo;
    memo.SetText(text);
    memo.WriteString(section, key, value);
    QCOMPARE(memo.Text(), expected);
    // Every case also round-trips: the written value reads back exactly.
    QCOMPARE(memo.ReadString(section, key, QStringLiteral("<default>")), value);
}

void TestIniMemo::writeRejectsTextThatBreaksStructure_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Each case would break the line structure. Line ends split an entry, '=' or a leading blank
    // or '[' change how a key parses, and ']' ends a section name early.
    QTest::newRow("line break in value") << "S" << "A" << "one\ntwo";
    QTest::newRow("carriage return in value") << "S" << "A" << "one\rtwo";
    QTest::newRow("= in key") << "S" << "A=B" << "1";
    QTest::newRow("key starting with a blank") << "S" << " A" << "1";
    QTest::newRow("key starting with [") << "S" << "[A]" << "1";
    QTest::newRow("line break in key") << "S" << "A\nB" << "1";
    QTest::newRow("] in section") << "S]x" << "A" << "1";
    QTest::newRow("line break in section") << "S\nT" << "A" << "1";
}

void TestIniMemo::writeRejectsTextThatBreaksStructure()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    TIniMemo memo;
    const QString before = QStringLiteral("[S]\nA=1\n");
    memo.SetText(before);
    try {
        memo.WriteString(section, key, value);
        QFAIL("the write was accepted");
    } catch (const KestError &error) {
        // The error message names the offending section or key.
        QVERIFY2(error.message().contains(section) || error.message().contains(key), qPrintable(error.message()));
    }
    // A refused write leaves the text exactly as it was.
    QCOMPARE(memo.Text(), before);
}

void TestIniMemo::writeBoolInMemory()
{
    TIniMemo memo;
    memo.WriteBool("Settings", "ToolBarHints", true);
    memo.WriteBool("Settings", "FieldHints", false);
    // Booleans are stored as -1 and 0. Writing to an empty memo creates the header with no blank
    // line before it.
    QCOMPARE(memo.Text(), QStringLiteral("[Settings]\nToolBarHints=-1\nFieldHints=0\n"));
    QCOMPARE(memo.ReadBool("Settings", "ToolBarHints", false), true);
    QCOMPARE(memo.ReadBool("Settings", "FieldHints", true), false);
}

void TestIniMemo::writeFloatAndDateTime()
{
    // Under a locale whose decimal separator is a comma, stored floats still use a point. The Text
    // variants convert between the locale form and the stored form in both directions.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    TIniMemo memo;
    memo.WriteFloat("Report", "Margin", 1.5);
    memo.WriteFloatText("Report", "Width", QStringLiteral("2,75"));
    QCOMPARE(memo.ReadString("Report", "Margin", {}), QStringLiteral("1.5"));
    QCOMPARE(memo.ReadString("Report", "Width", {}), QStringLiteral("2.75"));
    QCOMPARE(memo.ReadFloatText("Report", "Margin", {}), QStringLiteral("1,5"));
    QCOMPARE(memo.ReadFloat("Report", "Width", 0), 2.75);
    QCOMPARE(memo.ReadFloatText("Report", "Missing", QStringLiteral("x")), QStringLiteral("x"));
    // NaN has no stored form, so WriteFloat throws.
    QVERIFY_THROWS_EXCEPTION(KestError, memo.WriteFloat("Report", "Bad", qQNaN()));

    const double lastBackup = 45356 + 0.5;
    memo.WriteDateTime("Database Admin", "LastBackup", lastBackup);
    // Zero is stored as an empty value, and an empty value reads back as 0 rather than as the
    // default.
    memo.WriteDateTime("Database Admin", "LastCompact", 0);
    QCOMPARE(memo.ReadString("Database Admin", "LastBackup", {}), QStringLiteral("05.03.2024 12:00"));
    QCOMPARE(memo.ReadDateTime("Database Admin", "LastBackup", -1), lastBackup);
    QCOMPARE(memo.ReadString("Database Admin", "LastCompact", QStringLiteral("x")), QString());
    QCOMPARE(memo.ReadDateTime("Database Admin", "LastCompact", -1), 0.0);
    QCOMPARE(memo.ReadDateTime("Database Admin", "Missing", -1), -1.0);
    // Only a missing key gives the default. A value that is not a date and time reads as 0.
    memo.WriteString("Database Admin", "ShutDownTime", QStringLiteral("gestern"));
    QCOMPARE(memo.ReadDateTime("Database Admin", "ShutDownTime", -1), 0.0);
}

void TestIniMemo::eraseSection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");

    const QString three = QStringLiteral("[A]\na=1\n\n[B]\nb=1\n\n[C]\nc=1\n");
    // Erasing removes the header, its entries and the blank line after them. For the last section,
    // the blank line before it stays.
    QTest::newRow("middle") << three << "b" << "[A]\na=1\n\n[C]\nc=1\n";
    QTest::newRow("first") << three << "A" << "[B]\nb=1\n\n[C]\nc=1\n";
    QTest::newRow("last") << three << "C" << "[A]\na=1\n\n[B]\nb=1\n\n";
    QTest::newRow("missing") << three << "D" << three;
    // Only the first of two same-named headers is erased, together with its entries.
    QTest::newRow("first of two equal headers")
        << "[A]\na=1\n[a]\na=2\n" << "A" << "[a]\na=2\n";
}

void TestIniMemo::eraseSection()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, expected);

    TIniMemo memo;
    memo.SetText(text);
    memo.EraseSection(section);
    QCOMPARE(memo.Text(), expected);
}

// ---- Multi-line values -------------------------------------------------------

void TestIniMemo::multiLineValues()
{
    TIniMemo memo;
    memo.SetText(QStringLiteral("[Mail]\nPrivate=0\n"));
    // The value is stored as a Lines count plus numbered entries. CR LF becomes one line break,
    // leading blanks stay, trailing blanks and trailing empty lines are dropped, and a quoted line
    // gets a second pair like any value.
    memo.WriteLines(QStringLiteral("Signature"), QStringLiteral("Regards,\r\n  Support\n\n'quoted'\nlast  \n\n"));
    QCOMPARE(memo.Text(), QStringLiteral("[Mail]\nPrivate=0\n\n[Signature]\nLines=5\n0=Regards,\n1=  Support\n2=\n3=''quoted''\n4=last\n"));
    // ReadLines finds the section regardless of case and joins the entries with plain line breaks.
    QCOMPARE(memo.ReadLines(QStringLiteral("signature")), QStringLiteral("Regards,\n  Support\n\n'quoted'\nlast"));

    // A shorter value replaces the whole section: no line of the old one survives.
    memo.WriteLines(QStringLiteral("Signature"), QStringLiteral("Bye"));
    QStringList lines;
    memo.ReadLines(QStringLiteral("Signature"), lines);
    QCOMPARE(lines, QStringList{"Bye"});
    QVERIFY(!memo.Text().contains(QStringLiteral("1=")));
    QCOMPARE(memo.Text(), QStringLiteral("[Mail]\nPrivate=0\n\n[Signature]\nLines=1\n0=Bye\n"));
}

void TestIniMemo::multiLineEmptyTextErasesSection_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // Text made only of blanks and line ends counts as empty.
    QTest::newRow("blanks and line ends") << "  \n\t\r\n ";
}

void TestIniMemo::multiLineEmptyTextErasesSection()
{
    QFETCH(QString, text);
    TIniMemo memo;
    memo.SetText(QStringLiteral("[Note]\nLines=2\n0=a\n1=b\n\n[Other]\nX=1\n"));
    memo.WriteLines(QStringLiteral("Note"), text);
    QVERIFY(!memo.SectionExists(QStringLiteral("Note")));
    // The erase also takes the blank line after the section.
    QCOMPARE(memo.Text(), QStringLiteral("[Other]\nX=1\n"));
    QCOMPARE(memo.ReadLines(QStringLiteral("Note")), QString());
}

void TestIniMemo::multiLineDamagedCount()
{
    TIniMemo memo;
    // Counts that are far too large, negative or not a number.
    memo.SetText(QStringLiteral("[Huge]\nLines=2000000000\n0=a\n2=c\n[Neg]\nLines=-3\n0=a\n[Word]\nLines=many\n0=a\n"));
    QStringList lines;
    memo.ReadLines(QStringLiteral("Huge"), lines);
    // A missing numbered entry in between reads as an empty line, and the result ends after the
    // last entry present rather than running on to the count.
    QCOMPARE(lines, (QStringList{"a", "", "c"}));
    // A negative or non-numeric count yields no lines.
    QCOMPARE(memo.ReadLines(QStringLiteral("Neg")), QString());
    QCOMPARE(memo.ReadLines(QStringLiteral("Word")), QString());
}

// ---- Memo fields ---------------------------------------------------------------

void TestIniMemo::memoLoadCompactsBlankLines_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QStringList>("lines");

    // A load drops leading blank lines and collapses each inner run of blank lines, including ones
    // holding only blanks or tabs, to one empty line.
    QTest::newRow("leading and doubled blanks")
        << "\n \n[S]\n\n\t\nA=1\n" << QStringList{"[S]", "", "A=1"};
    // The blank lines at the end are not collapsed the way an inner run is: two empty lines
    // remain.
    QTest::newRow("last line kept even after a blank one")
        << "[S]\r\nA=1\r\n\r\n\r\n" << QStringList{"[S]", "A=1", "", ""};
    QTest::newRow("blank runs inside collapse to one")
        << "[S]\r\n\r\n\r\n\r\nA=1" << QStringList{"[S]", "", "A=1"};
    // Blank lines alone leave one empty line, while an empty field leaves no lines at all.
    QTest::newRow("only blank lines")
        << "\n\n\n" << QStringList{""};
    QTest::newRow("nothing to compact")
        << "[S]\nA=1\n\n[T]\n" << QStringList{"[S]", "A=1", "", "[T]"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestIniMemo::memoLoadCompactsBlankLines()
{
    QFETCH(QString, fieldText);
    QFETCH(QStringList, lines);

    FakeMemoField field;
    field.fieldText = fieldText;
    TIniMemo memo;
    memo.SetMemoField(&field);
    // The result is checked as lines, not raw text, so the field's line-end style does not matter.
    memo.LoadFromMemoField();
    QCOMPARE(memo.Lines(), lines);
}

void TestIniMemo::memoFieldNotAssigned()
{
    TIniMemo memo;
    // Both operations run through member-function pointers, and each must throw this same message
    // while no field is bound.
    for (const auto &operation : {&TIniMemo::LoadFromMemoField, &TIniMemo::StoreToMemoField}) {
        try {
            (memo.*operation)();
            QFAIL("no error without a memo field");
        } catch (const KestError &error) {
            QCOMPARE(error.message(), QStringLiteral("Memo field is not assigned."));
        }
    }
}

void TestIniMemo::memoLoadRefreshesBrowsedTable()
{
    FakeMemoField field;
    field.fieldText = QStringLiteral("[Settings]\nLongHints=0\n");
    field.textAfterRefresh = QStringLiteral("[Settings]\nLongHints=-1\n");
    TIniMemo memo;
    memo.SetMemoField(&field);

    // The table is not browsed, so there is no refresh and the field's first text is what loads.
    memo.LoadFromMemoField();
    QCOMPARE(field.refreshes, 0);
    QCOMPARE(memo.ReadBool("Settings", "LongHints", true), false);

    field.browsed = true;
    // Browsed: the load refreshes once before reading, so the refreshed text with -1 is what
    // loads.
    memo.LoadFromMemoField();
    QCOMPARE(field.refreshes, 1);
    QCOMPARE(memo.ReadBool("Settings", "LongHints", false), true);
}

void TestIniMemo::memoStoreOnlyWhileEditing()
{
    FakeMemoField field;
    field.fieldText = QStringLiteral("[Settings]\nFieldHints=0\n");
    TIniMemo memo;
    memo.SetMemoField(&field);
    memo.LoadFromMemoField();
    // Replaces the loaded text with one that has leading and doubled blank lines, to show that
    // storing compacts it.
    memo.SetText(QStringLiteral("\n\n[Settings]\n\n\nFieldHints=0\n"));
    memo.WriteBool("Settings", "ToolBarHints", true);

    // The field is not editing, so the store leaves the field untouched.
    memo.StoreToMemoField();
    QCOMPARE(field.fieldText, QStringLiteral("[Settings]\nFieldHints=0\n"));
    // The text compacts even when the field stays as it was.
    QCOMPARE(memo.Lines(), (QStringList{"[Settings]", "", "FieldHints=0", "ToolBarHints=-1"}));

    field.editing = true;
    memo.StoreToMemoField();
    // While editing, the field receives the compacted lines joined with CR LF, including a final
    // CR LF.
    QCOMPARE(field.fieldText, QStringLiteral("[Settings]\r\n\r\nFieldHints=0\r\nToolBarHints=-1\r\n"));

    // What was stored loads back as the same lines.
    TIniMemo other;
    other.SetMemoField(&field);
    other.LoadFromMemoField();
    QCOMPARE(other.Lines(), memo.Lines());
}

void TestIniMemo::memoLoadsOnFirstUse()
{
    FakeMemoField field;
    field.fieldText = QStringLiteral("[Settings]\nLongHints=0\n");

    TIniMemo reader;
    reader.SetMemoField(&field);
    // No load was called; the first read loads from the bound field.
    QCOMPARE(reader.ReadBool("Settings", "LongHints", true), false);

    // A first write goes on top of the field's text, not in place of it.
    TIniMemo writer;
    writer.SetMemoField(&field);
    writer.WriteBool("Settings", "FieldHints", false);
    QCOMPARE(writer.Lines(), (QStringList{"[Settings]", "LongHints=0", "FieldHints=0"}));

    // Once loaded, an emptied text stays empty: it is not "no text" any more.
    writer.EraseSection("Settings");
    QCOMPARE(writer.ReadBool("Settings", "LongHints", true), true);

    // A text given before binding is kept.
    TIniMemo given;
    given.SetText(QStringLiteral("[Settings]\nLongHints=-1\n"));
    given.SetMemoField(&field);
    QCOMPARE(given.ReadBool("Settings", "LongHints", false), true);
}

// ---- Batches of edits -----------------------------------------------------------

// A user's settings text rewrites a section in one batch: the text loads from
// its field first, the batch lands whole, booleans keep the memo style, and
// the field takes the new section in one store.
void TestIniMemo::batchInMemory()
{
    FakeMemoField field;
    field.fieldText = QStringLiteral("[Settings]\r\nLongHints=0\r\n\r\n[Restriction]\r\nOld=1\r\n");
    TIniMemo settings;
    settings.SetMemoField(&field);

    // The edits run on the memo passed in. The read inside it sees the field's text, which is
    // loaded on first use.
    settings.writeBatch([](TIniMemo &batch) {
        QCOMPARE(batch.ReadString("Restriction", "Old", {}), QStringLiteral("1"));
        batch.EraseSection("Restriction");
        batch.WriteString("Restriction", "Field0", "_status");
        batch.WriteBool("Restriction", "Not", true);
        batch.WriteBool("Settings", "FieldHints", false);
    });
    // FieldHints lands before the blank line that precedes [Restriction]. The erase keeps the
    // blank line before the last section, so the re-added section gets no second one.
    QCOMPARE(settings.Lines(), (QStringList{"[Settings]", "LongHints=0", "FieldHints=0", "", "[Restriction]",
                                            "Field0=_status", "Not=-1"}));
    // The field is not editing, so the batch has stored nothing yet.
    QCOMPARE(field.fieldText, QStringLiteral("[Settings]\r\nLongHints=0\r\n\r\n[Restriction]\r\nOld=1\r\n"));

    field.editing = true;
    settings.StoreToMemoField();
    QCOMPARE(field.fieldText, QStringLiteral("[Settings]\r\nLongHints=0\r\nFieldHints=0\r\n\r\n[Restriction]\r\n"
                                             "Field0=_status\r\nNot=-1\r\n"));

    // A text not bound to a field works the same way.
    TIniMemo plain;
    plain.writeBatch([](TIniMemo &batch) { batch.WriteBool("Settings", "ToolBarHints", true); });
    QCOMPARE(plain.Text(), QStringLiteral("[Settings]\nToolBarHints=-1\n"));
}

// A batch that fails midway leaves the text and its field as they were.
void TestIniMemo::batchFailureLeavesText_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // The three failures are a write refused inside the batch, an error thrown by the caller's
    // code, and a write to the memo itself instead of the batch while the batch is open.
    QTest::newRow("refused value") << "refused value" << "the value holds a line break";
    QTest::newRow("caller's error") << "caller's error" << "rule set incomplete";
    QTest::newRow("text written inside its own batch") << "nested" << "while a batch of edits to it is open";
}

void TestIniMemo::batchFailureLeavesText()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);

    FakeMemoField field;
    field.fieldText = QStringLiteral("[Restriction]\r\nField0=_owner\r\n");
    field.editing = true;
    TIniMemo settings;
    settings.SetMemoField(&field);
    // Lines loads the field on first use, so before holds the field's original content.
    const QStringList before = settings.Lines();

    try {
        settings.writeBatch([&](TIniMemo &batch) {
            batch.EraseSection("Restriction");
            batch.WriteString("Restriction", "Field0", "_status");
            // The erase and the first write have run when the chosen failure happens, and the
            // final write is never reached.
            if (failure == QLatin1String("refused value"))
                batch.WriteString("Restriction", "Value0", "two\nlines");
            else if (failure == QLatin1String("caller's error"))
                throw KestError(QStringLiteral("rule set incomplete"));
            else
                settings.WriteString("Settings", "LongHints", "0");
            batch.WriteString("Restriction", "Value0", "Open");
        });
        QFAIL("the batch did not fail");
    } catch (const KestError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    // The memo has its lines from before the batch, so the erase and the first write are
    // discarded.
    QCOMPARE(settings.Lines(), before);
    // The field is editing, so the store writes the unchanged text back in its original CR LF
    // form.
    settings.StoreToMemoField();
    QCOMPARE(field.fieldText, QStringLiteral("[Restriction]\r\nField0=_owner\r\n"));

    // After a failed batch, plain writes work again, so the batch no longer counts as open.
    settings.WriteString("Restriction", "Value0", "Open");
    QCOMPARE(settings.ReadString("Restriction", "Value0", {}), QStringLiteral("Open"));
}

QTEST_GUILESS_MAIN(TestIniMemo)
#include "test_ini_memo.moc"
