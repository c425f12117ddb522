/*
 * Turns passwords into stored text and checks typed passwords against it. hash picks a random
 * 16-byte salt, runs PBKDF2 over the UTF-8 text and joins method, cost, salt and key with '$'.
 * verify trims the stored value and tries, in order, the no-password case, a legacy integer, and
 * finally a parsed hash recomputed with its own salt and cost. parse serves both verify and
 * storedIterations.
 */
#include "platform/crypto/password_hash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <array>

namespace PasswordHash {

namespace {

const QString Method = QStringLiteral("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int MinSaltBytes = 8;
constexpr int KeyBytes = 32;

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Exactly four '$' parts are required. The cost is read as 64-bit and range-checked before
// narrowing, so a value too big for int is rejected instead of wrapping. Base64 decoding aborts on
// any bad character, a salt under 8 bytes fails, and a key must be exactly 32 bytes. A hash from
// hash() has a 24-character salt field and a 44-character key field.
bool parse(const QString &stored, ParsedHash &out)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != Method)
        return false;
    bool ok = false;
    const qlonglong iterations = parts.at(1).toLongLong(&ok);
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.size() < MinSaltBytes || key.decoded.size() != KeyBytes)
        return false;
    out.iterations = int(iterations);
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, KeyBytes);
}

// Compares every byte whatever the first difference, so the time taken says
// nothing about how much of a guess was right.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// The mixing of the legacy number: a byte sum with each byte combined with a
// byte of the seed.
constexpr quint32 LegacySeed = 0x4B3A5D17u;

// Sums the first count bytes, each XORed with the seed byte at i % 4 (starting from the seed's
// highest byte) and weighted by i + 1. The sum wraps modulo 2^32, and a count of 0 gives 0.
quint32 legacySum(const QByteArray &bytes, qsizetype count)
{
    const std::array<quint8, 4> seed = {quint8(LegacySeed >> 24), quint8(LegacySeed >> 16), quint8(LegacySeed >> 8),
                                        quint8(LegacySeed)};
    quint32 sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += quint32(quint8(bytes.at(i)) ^ seed[size_t(i % 4)]) * quint32(i + 1);
    return sum;
}

// Multiplies exponent times in unsigned arithmetic, so overflow wraps modulo 2^32. An exponent of
// 0 gives 1.
quint32 wrappingPower(quint32 base, int exponent)
{
    quint32 result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

} // namespace

QString hash(const QString &password, int iterations)
{
    // An empty result is what isNoPassword reads as no password.
    if (password.isEmpty())
        return QString();
    // Costs are clamped, so 0 becomes 1 and 20000000 becomes MaxIterations, keeping every stored
    // cost within what parse accepts.
    iterations = qBound(1, iterations, MaxIterations);
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // 16 / 4 = 4 random 32-bit words fill exactly the 16 salt bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / int(sizeof(quint32)));
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Method)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, iterations).toBase64()));
}

Match verify(const QString &typed, const QString &stored, int wantedIterations)
{
    // Only the stored value is trimmed; the typed text is compared as given.
    const QString value = stored.trimmed();
    // No password opens nothing, not even an empty text: a person without
    // one cannot log in until it is set.
    if (isNoPassword(value))
        return Match::No;
    // This check runs after isNoPassword, so a legacy 0 has already been refused. An empty typed
    // text never matches.
    if (isLegacyNumber(value)) {
        const qint32 number = value.toInt();
        const bool right = !typed.isEmpty() && legacyNumber(typed) == number;
        return right ? Match::YesRehash : Match::No;
    }
    ParsedHash parsed;
    if (typed.isEmpty() || !parse(value, parsed))
        return Match::No;
    if (!sameBytes(derive(typed, parsed.salt, parsed.iterations), parsed.key))
        return Match::No;
    // For example, a stored cost of 100000 against the default 600000 gives YesRehash.
    return parsed.iterations < wantedIterations ? Match::YesRehash : Match::Yes;
}

bool isNoPassword(const QString &stored)
{
    const QString value = stored.trimmed();
    // The legacy number of the empty text is 0.
    return value.isEmpty() || (isLegacyNumber(value) && value.toInt() == 0);
}

bool isLegacyNumber(const QString &stored)
{
    // Any value that toInt accepts as a signed 32-bit number after trimming counts. A hash text
    // fails because of its letters and '$'.
    bool ok = false;
    stored.trimmed().toInt(&ok);
    return ok;
}

qint32 legacyNumber(const QString &text)
{
    // Sums over all the UTF-8 bytes, the first half and the first third (integer division, so a
    // 5-byte text uses 2 and 1 bytes). They are combined as whole³ + third − half², wrapping, and
    // read as signed. An empty text makes every sum 0, hence 0.
    const QByteArray bytes = text.toUtf8();
    const quint32 whole = legacySum(bytes, bytes.size());
    const quint32 half = legacySum(bytes, bytes.size() / 2);
    const quint32 third = legacySum(bytes, bytes.size() / 3);
    return qint32(wrappingPower(whole, 3) + third - wrappingPower(half, 2));
}

int storedIterations(const QString &stored)
{
    ParsedHash parsed;
    // Legacy numbers and empty values do not parse as hashes and give 0.
    return parse(stored.trimmed(), parsed) ? parsed.iterations : 0;
}

} // namespace PasswordHash
