/*
 * Implements the reversible hex scrambling of stored secrets and chooses its key.
 * ScrambleKey::installation reads the environment variable on its first call and keeps the result,
 * including any parse error, for the rest of the process. scramble and unscramble each restart the
 * running key from the seed, so a text must be unscrambled whole and with the key it was scrambled
 * with. scrambleText and unscrambleText build a scrambler on the installation key for each call.
 */
#include "database/password_scrambler.h"

#include "core/kest_error.h"

#include <QByteArray>
#include <QStringList>

namespace {

const char KeyVariable[] = "KEST_SCRAMBLE_KEY";
const QString TooLong = QStringLiteral("Encrypt ASCII string too long");
const char HexDigits[] = "0123456789ABCDEF";

// What KEST_SCRAMBLE_KEY said, read on first use and kept for the process.
struct InstalledKey
{
    ScrambleKey key;
    QString error; // non-empty when the variable is malformed
};

InstalledKey readInstalledKey()
{
    // An unset or empty variable leaves the built-in key in place.
    InstalledKey installed{ScrambleKey::builtIn(), QString()};
    const QByteArray text = qgetenv(KeyVariable);
    if (text.isEmpty())
        return installed;
    // A parse failure is stored rather than thrown, so every later call to installation reports
    // it, not only the first.
    try {
        installed.key = ScrambleKey::fromText(QString::fromUtf8(text));
    } catch (const KestError &error) {
        installed.error = error.message();
    }
    return installed;
}

// Returns -1 for any character that is not a hexadecimal digit; unscramble turns that into an
// error.
int hexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

} // namespace

ScrambleKey ScrambleKey::builtIn()
{
    // Changing these makes every stored server password unreadable.
    return ScrambleKey{0x4B37, 0xA3C5, 0x2F69};
}

ScrambleKey ScrambleKey::fromText(const QString &text)
{
    const QStringList parts = text.split(u',');
    quint16 numbers[3] = {};
    bool valid = parts.size() == 3;
    // The loop stops at the first part that fails, because valid is also its condition.
    for (int i = 0; valid && i < 3; ++i) {
        // Base 0 lets decimal and 0x-hex both be read. For example, " 0x10 " is trimmed and gives
        // 16, and "70000" is refused by the check below.
        const uint number = parts.at(i).trimmed().toUInt(&valid, 0);
        valid = valid && number <= 0xFFFF;
        numbers[i] = quint16(number);
    }
    if (!valid)
        throw KestError(QStringLiteral("%1 must hold three numbers from 0 to 65535 separated by commas "
                                       "(seed,multiplier,increment).")
                            .arg(QLatin1String(KeyVariable)));
    return ScrambleKey{numbers[0], numbers[1], numbers[2]};
}

ScrambleKey ScrambleKey::installation()
{
    // This is a function-local static, so the environment is read once per process. Later changes
    // to the variable are not seen.
    static const InstalledKey installed = readInstalledKey();
    if (!installed.error.isEmpty())
        throw KestError(installed.error);
    return installed.key;
}

PasswordScrambler::PasswordScrambler(const ScrambleKey &key)
    : m_key(key)
{
}

QString PasswordScrambler::scramble(const QString &text) const
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 50 two-byte characters already make 100 bytes
    // and are refused.
    if (bytes.size() >= MaxBytes)
        throw KestError(TooLong);
    QString result;
    result.reserve(bytes.size() * 2);
    quint16 key = m_key.seed;
    for (const char c : bytes) {
        // Each byte is combined with the key's high byte. For example, with key 0x1234 the letter
        // 'A' (0x41) becomes 0x41 ^ 0x12 = 0x53, written as "53".
        const quint8 scrambled = quint8(c) ^ quint8(key >> 8);
        // The key advances from the scrambled byte, not the plain one, so unscramble can rebuild
        // the same key sequence from the digits alone.
        key = quint16((key + scrambled) * m_key.multiplier + m_key.increment);
        result += QLatin1Char(HexDigits[scrambled >> 4]);
        result += QLatin1Char(HexDigits[scrambled & 0xF]);
    }
    return result;
}

QString PasswordScrambler::unscramble(const QString &scrambled) const
{
    QByteArray bytes;
    quint16 key = m_key.seed;
    // Because the loop requires i + 1 < size, a trailing odd digit is skipped, and an empty text
    // gives an empty result.
    for (qsizetype i = 0; i + 1 < scrambled.size(); i += 2) {
        const int high = hexDigitValue(scrambled.at(i));
        const int low = hexDigitValue(scrambled.at(i + 1));
        // The reported position is 1-based and points at the bad digit. For example, in "4G" the G
        // is reported at position 2.
        if (high < 0 || low < 0)
            throw KestError(QStringLiteral("A scrambled text holds a character that is not a hexadecimal digit "
                                           "at position %1.")
                                .arg(high < 0 ? i + 1 : i + 2));
        // This check comes before the byte is added, so at most 99 bytes come back, the same bound
        // scramble enforces. The 100th digit pair is refused.
        if (bytes.size() + 1 >= MaxBytes)
            throw KestError(TooLong);
        const quint8 byte = quint8(high * 16 + low);
        bytes += char(byte ^ quint8(key >> 8));
        // The key advances with the scrambled byte read from the digits, matching scramble step
        // for step.
        key = quint16((key + byte) * m_key.multiplier + m_key.increment);
    }
    return QString::fromUtf8(bytes);
}

QString scrambleText(const QString &text)
{
    return PasswordScrambler().scramble(text);
}

QString unscrambleText(const QString &scrambled)
{
    return PasswordScrambler().unscramble(scrambled);
}
