// Scrambled settings values: what one program scrambles the other reads back,
// the built-in key stays what stored files were written with, and texts that
// could not be read back are refused on both sides.

#include "core/kest_error.h"
#include "database/password_scrambler.h"

#include <QtTest>

// Registering the type lets ScrambleKey be used as a QTest data column and read with QFETCH.
Q_DECLARE_METATYPE(ScrambleKey)

namespace {

// Read by ScrambleKey::installation() on its first use in this process.
const ScrambleKey InstalledForTest{1, 2, 3};

} // namespace

class TestPasswordScrambler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void builtInKeyIsStable();
    void unscrambleReadsDigitsInPairs_data();
    void unscrambleReadsDigitsInPairs();
    void tooLongTexts();
    void keyFromText_data();
    void keyFromText();
    void installationKeyComesFromTheEnvironment();
};

void TestPasswordScrambler::initTestCase()
{
    // initTestCase runs before every other slot, so the variable is set before any test can
    // trigger the single read of the installation key. The blanks and the 0x form must still parse
    // to 1, 2, 3, which is the key InstalledForTest holds.
    qputenv("KEST_SCRAMBLE_KEY", " 1, 0x2 ,3");
}

// The rows cover the empty text, quotes and equals signs, multibyte UTF-8, the 99-byte maximum,
// and the two extreme keys.
void TestPasswordScrambler::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ScrambleKey>("key");

    const ScrambleKey builtIn = ScrambleKey::builtIn();
    QTest::newRow("empty") << QString() << builtIn;
    QTest::newRow("plain") << "s3cret" << builtIn;
    QTest::newRow("quotes, blanks, equals sign") << "a'b\" c=d;" << builtIn;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Pässwörd€") << builtIn;
    QTest::newRow("99 bytes") << QString(99, u'x') << builtIn;
    QTest::newRow("zero key") << "s3cret" << ScrambleKey{0, 0, 0};
    QTest::newRow("all-ones key") << "s3cret" << ScrambleKey{0xFFFF, 0xFFFF, 0xFFFF};
}

void TestPasswordScrambler::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(ScrambleKey, key);

    const PasswordScrambler scrambler(key);
    const QString scrambled = scrambler.scramble(text);
    // The output has two hex digits per UTF-8 byte, not per character. Pässwörd€ is 9 characters
    // but 13 bytes, because ä and ö take two bytes each and € takes three, so it scrambles to 26
    // digits.
    QCOMPARE(scrambled.size(), text.toUtf8().size() * 2);
    static const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    QVERIFY2(upperHex.match(scrambled).hasMatch(), qPrintable(scrambled));
    QCOMPARE(scrambler.unscramble(scrambled), text);
    // Unscrambling accepts lowercase hex digits as well, even though scramble only writes
    // uppercase.
    QCOMPARE(scrambler.unscramble(scrambled.toLower()), text);
}

void TestPasswordScrambler::builtInKeyIsStable()
{
    // Every KestSys.ini written so far depends on these texts: a changed key
    // or algorithm fails here before it locks installations out.
    const PasswordScrambler scrambler(ScrambleKey::builtIn());
    QCOMPARE(scrambler.scramble(QStringLiteral("kest")), QStringLiteral("20EBD5A9"));
    QCOMPARE(scrambler.unscramble(QStringLiteral("1B3A39412F22B66C558B5F")), QString::fromUtf8("Pa'ss wörd"));
    // This text under the key 1, 2, 3 is the one installationKeyComesFromTheEnvironment expects
    // unscrambleText to read back, because that key is the installation key during this run.
    QCOMPARE(PasswordScrambler(ScrambleKey{1, 2, 3}).scramble(QStringLiteral("kest")), QStringLiteral("6B657171"));
    // The same text under another key reads differently.
    QVERIFY(PasswordScrambler(ScrambleKey{1, 2, 3}).unscramble(QStringLiteral("20EBD5A9")) != QLatin1String("kest"));
}

// Digits are read two at a time. An odd digit left over at the end is dropped, so one digit alone
// yields an empty text. Positions in the error messages count from 1: Z is the fifth character of
// 20EBZ5A9, and the blank is the third character of 20 BD5A9.
void TestPasswordScrambler::unscrambleReadsDigitsInPairs_data()
{
    QTest::addColumn<QString>("scrambled");
    QTest::addColumn<QString>("text"); // empty with an error
    QTest::addColumn<QString>("error");

    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("trailing single digit ignored") << "20EBD5A9F" << "kest" << "";
    QTest::newRow("a single digit alone") << "2" << "" << "";
    QTest::newRow("not a hexadecimal digit")
        << "20EBZ5A9" << "" << "A scrambled text holds a character that is not a hexadecimal digit at position 5.";
    QTest::newRow("blank inside") << "20 BD5A9" << ""
                                  << "A scrambled text holds a character that is not a hexadecimal digit at position 3.";
}

// A row that expects a text must not raise. A row that raises is judged only by its message, which
// has to match the error column.
void TestPasswordScrambler::unscrambleReadsDigitsInPairs()
{
    QFETCH(QString, scrambled);
    QFETCH(QString, text);
    QFETCH(QString, error);

    const PasswordScrambler scrambler(ScrambleKey::builtIn());
    try {
        QCOMPARE(scrambler.unscramble(scrambled), text);
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const KestError &raised) {
        QCOMPARE(raised.message(), error);
    }
}

void TestPasswordScrambler::tooLongTexts()
{
    const PasswordScrambler scrambler(ScrambleKey::builtIn());
    // Two hundred digits make 100 bytes, one more than the limit, and that is refused whatever the
    // digits are.
    QVERIFY_THROWS_EXCEPTION(KestError, scrambler.unscramble(QString(200, u'A')));
    try {
        scrambler.unscramble(QString(200, u'0'));
        QFAIL("200 digits were unscrambled");
    } catch (const KestError &error) {
        QCOMPARE(error.message(), QStringLiteral("Encrypt ASCII string too long"));
    }
    // 99 bytes are the most a scrambled text holds: 198 digits, and a 199th is ignored.
    const QString longest = scrambler.scramble(QString(99, u'x'));
    QCOMPARE(longest.size(), 198);
    QCOMPARE(scrambler.unscramble(longest + u'0'), QString(99, u'x'));
    // The 199th digit is dropped as a leftover single digit, but a 200th digit makes a 100th byte
    // and is refused.
    QVERIFY_THROWS_EXCEPTION(KestError, scrambler.unscramble(longest + QLatin1String("00")));

    // What could not be read back is not written: 100 bytes, or 50 two-byte characters.
    for (const QString &text : {QString(100, u'x'), QString(50, QChar(0xE4))}) {
        try {
            scrambler.scramble(text);
            QFAIL("a text of 100 bytes was scrambled");
        } catch (const KestError &error) {
            QCOMPARE(error.message(), QStringLiteral("Encrypt ASCII string too long"));
        }
    }
}

// A key is three comma-separated numbers from 0 to 65535, each written in decimal or 0x
// hexadecimal, with blanks allowed around each part. The built-in key equals the hexadecimal
// triple in the second row.
void TestPasswordScrambler::keyFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<ScrambleKey>("key");

    QTest::newRow("decimal") << "1,2,3" << true << ScrambleKey{1, 2, 3};
    QTest::newRow("hexadecimal and blanks") << " 0x4B37 , 0xA3C5,0x2F69 " << true << ScrambleKey::builtIn();
    QTest::newRow("limits") << "0,65535,65535" << true << ScrambleKey{0, 0xFFFF, 0xFFFF};
    QTest::newRow("too large") << "1,2,65536" << false << ScrambleKey{};
    QTest::newRow("negative") << "1,-2,3" << false << ScrambleKey{};
    QTest::newRow("two numbers") << "1,2" << false << ScrambleKey{};
    QTest::newRow("four numbers") << "1,2,3,4" << false << ScrambleKey{};
    QTest::newRow("not a number") << "1,two,3" << false << ScrambleKey{};
    QTest::newRow("empty part") << "1,,3" << false << ScrambleKey{};
}

// Valid rows must parse to the expected key. Invalid rows must raise a KestError whose message
// starts with the fixed text.
void TestPasswordScrambler::keyFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(ScrambleKey, key);

    try {
        QCOMPARE(ScrambleKey::fromText(text), key);
        QVERIFY2(valid, "an invalid key was accepted");
    } catch (const KestError &error) {
        QVERIFY2(!valid, qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(QLatin1String("KEST_SCRAMBLE_KEY must hold three numbers")),
                 qPrintable(error.message()));
    }
}

// scrambleText and unscrambleText use the installation key, which came from the variable set in
// initTestCase.
void TestPasswordScrambler::installationKeyComesFromTheEnvironment()
{
    QCOMPARE(ScrambleKey::installation(), InstalledForTest);
    QCOMPARE(scrambleText(QStringLiteral("kest")), PasswordScrambler(InstalledForTest).scramble(QStringLiteral("kest")));
    QCOMPARE(unscrambleText(QStringLiteral("6B657171")), QStringLiteral("kest"));
    // Read once: a later change of the variable does not switch keys mid-run.
    qputenv("KEST_SCRAMBLE_KEY", "9,9,9");
    QCOMPARE(ScrambleKey::installation(), InstalledForTest);
}

QTEST_GUILESS_MAIN(TestPasswordScrambler)
#include "test_password_scrambler.moc"
