// Stored passwords: salted hashes that name their cost, legacy numbers
// accepted once for renewal, and values that match nothing.

#include "platform/crypto/password_hash.h"

#include <QtTest>

using PasswordHash::Match;

// Registers Match with Qt's meta-type system so a QTest column and QFETCH can carry it as a typed
// value.
Q_DECLARE_METATYPE(PasswordHash::Match)

namespace {

// A small iteration count for the hashes the rows make. verify is told this is the wanted cost, so
// a hash made at Cost / 2 counts as too cheap.
constexpr int Cost = 1000;

} // namespace

class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void verify_data();
    void verify();
    void newHashesAreSaltedAtTheFullCost();
    void legacyNumbersAreFixed();
    void noPassword();
};

// Each row pairs a stored text with a typed password and the Match that verify must return when
// the wanted cost is Cost.
void TestPasswordHash::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Match>("expected");

    // Made once and reused. Later rows split it on '$' into four parts: method name, cost, a
    // base64 part and the key. They rebuild the parts with one of them damaged.
    const QString hash = PasswordHash::hash(QStringLiteral("Tr0ub4dor&3"), Cost);
    QTest::newRow("hash, right") << hash << "Tr0ub4dor&3" << Match::Yes;
    QTest::newRow("hash, other case") << hash << "tr0ub4dor&3" << Match::No;
    QTest::newRow("hash, empty typed") << hash << "" << Match::No;
    // Blanks around the stored value are ignored, so the padded hash still matches.
    QTest::newRow("hash, surrounding blanks in the field") << ("  " + hash + " ") << "Tr0ub4dor&3" << Match::Yes;
    // The right password on a hash made at 500 iterations, against a wanted 1000, still opens it.
    // The result asks for renewal.
    QTest::newRow("hash below the wanted cost") << PasswordHash::hash("pw", Cost / 2) << "pw" << Match::YesRehash;
    QTest::newRow("non-ASCII password") << PasswordHash::hash(QStringLiteral("pässwörd✓"), Cost)
                                        << QStringLiteral("pässwörd✓") << Match::Yes;

    // No password yet: nothing opens it, not even an empty text.
    QTest::newRow("empty stored, empty typed") << ""
                                               << "" << Match::No;
    // An empty stored value means no password, so no typed text matches it.
    QTest::newRow("empty stored, any typed") << "" << "x" << Match::No;
    QTest::newRow("blank stored, empty typed") << "   "
                                               << "" << Match::No;

    // The legacy form is the decimal text of legacyNumber. A right password gives YesRehash, never
    // plain Yes, so the caller is told to store a salted hash instead.
    const QString legacy = QString::number(PasswordHash::legacyNumber("secret"));
    QTest::newRow("legacy number, right") << legacy << "secret" << Match::YesRehash;
    QTest::newRow("legacy number, wrong") << legacy << "secreT" << Match::No;
    QTest::newRow("legacy number, empty typed") << legacy << "" << Match::No;
    // legacyNumber of an empty text is 0, so "0" is the legacy form of no password. Even an empty
    // typed text must not open it.
    QTest::newRow("legacy 0 (no password), empty typed") << "0"
                                                         << "" << Match::No;
    QTest::newRow("legacy 0 (no password), any typed") << "0"
                                                       << "x" << Match::No;

    // Damaged or foreign values open nothing, not even with an empty password.
    const QStringList parts = hash.split('$');
    QTest::newRow("garbage") << "not a password" << "not a password" << Match::No;
    QTest::newRow("garbage, empty typed") << "not a password" << "" << Match::No;
    // The same layout under another method name is refused rather than checked.
    QTest::newRow("other method") << QString(hash).replace("pbkdf2-sha256", "pbkdf2-sha1") << "Tr0ub4dor&3" << Match::No;
    // parts[1] is the cost. A zero cost, and a cost past the limit, each make the whole value
    // unusable.
    QTest::newRow("cost 0") << QStringList{parts[0], "0", parts[2], parts[3]}.join('$') << "Tr0ub4dor&3" << Match::No;
    QTest::newRow("cost beyond the limit") << QStringList{parts[0], "99999999999", parts[2], parts[3]}.join('$')
                                           << "Tr0ub4dor&3" << Match::No;
    // The key part is replaced by a much shorter one.
    QTest::newRow("short key") << QStringList{parts[0], parts[1], parts[2], "AAAA"}.join('$') << "Tr0ub4dor&3" << Match::No;
    QTest::newRow("bad base64") << QStringList{parts[0], parts[1], "!!!!", parts[3]}.join('$') << "Tr0ub4dor&3" << Match::No;
    // Only three '$'-separated parts.
    QTest::newRow("missing part") << QStringList{parts[0], parts[1], parts[3]}.join('$') << "Tr0ub4dor&3" << Match::No;
    // 2^32 cannot be a 32-bit legacy number, so it is treated as garbage.
    QTest::newRow("number beyond 32 bits") << "4294967296" << "x" << Match::No;
}

// verify takes the typed text first, the stored value second and the wanted cost third.
void TestPasswordHash::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(Match, expected);
    QCOMPARE(PasswordHash::verify(typed, stored, Cost), expected);
}

void TestPasswordHash::newHashesAreSaltedAtTheFullCost()
{
    // hash without a cost uses the default. The prefix shows it as 600000, and storedIterations
    // reads it back equal to DefaultIterations.
    const QString first = PasswordHash::hash("same");
    const QString second = PasswordHash::hash("same", Cost);
    QVERIFY(first.startsWith("pbkdf2-sha256$600000$"));
    QCOMPARE(PasswordHash::storedIterations(first), PasswordHash::DefaultIterations);
    QVERIFY(!first.contains("same"));
    QVERIFY(!PasswordHash::isLegacyNumber(first));
    // Salted: the same password never gives the same text.
    QVERIFY(first.section('$', 2) != second.section('$', 2));
    // Hashing the same password again at the same cost still gives a different text, because each
    // call draws a new salt.
    QVERIFY(PasswordHash::hash("same", Cost) != second);
    // Without a cost argument, verify matches a default-cost hash plainly, with no rehash.
    QCOMPARE(PasswordHash::verify("same", first), Match::Yes);
    // An empty password hashes to an empty text, which is the same form that noPassword accepts as
    // none.
    QVERIFY(PasswordHash::hash(QString()).isEmpty());
}

void TestPasswordHash::legacyNumbersAreFixed()
{
    // Installations depend on these values: every stored legacy number was made by them.
    QCOMPARE(PasswordHash::legacyNumber(QString()), 0);
    // Exact values that must never change.
    QCOMPARE(PasswordHash::legacyNumber("secret"), -685412370);
    QCOMPARE(PasswordHash::legacyNumber("Morvane Kest"), 1323087527);
    // Changing only the last letter changes the number.
    QVERIFY(PasswordHash::legacyNumber("secreu") != -685412370);
    QVERIFY(PasswordHash::isLegacyNumber("-685412370"));
    // A negative decimal text counts as a legacy number. A trailing letter stops it from counting.
    QVERIFY(PasswordHash::isLegacyNumber("-12"));
    QVERIFY(!PasswordHash::isLegacyNumber("12a"));
}

void TestPasswordHash::noPassword()
{
    // Null, blank, "0" and blank-padded "0" all mean no password. On failure the value is printed.
    for (const QString &none : {QString(), QStringLiteral("   "), QStringLiteral("0"), QStringLiteral(" 0 ")})
        QVERIFY2(PasswordHash::isNoPassword(none), qPrintable(none));
    // A legacy number, a real hash and garbage all count as a password being set, so damaged
    // values never fall back to "no password".
    for (const QString &some : {QStringLiteral("-685412370"), PasswordHash::hash("x", Cost), QStringLiteral("garbage")})
        QVERIFY2(!PasswordHash::isNoPassword(some), qPrintable(some));
}

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestPasswordHash)
#include "test_password_hash.moc"
