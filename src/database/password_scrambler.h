#pragma once

#include <QString>

// The key of the reversible scrambling of stored secrets (the SQL server
// password in KestSys.ini, table passwords in the system settings text). Kest
// and KestAdm must use the same key, or neither can read what the other wrote.
//
// The built-in values serve every installation that sets nothing. An
// installation that wants its own key sets the environment variable
//     KEST_SCRAMBLE_KEY="seed,multiplier,increment"
// (three numbers 0..65535, decimal or 0x-hex) for every user of both programs;
// it is read once per process. Changing it makes texts scrambled under the old
// key unreadable, so stored passwords must be entered again afterwards.
struct ScrambleKey
{
    quint16 seed = 0;
    quint16 multiplier = 0;
    quint16 increment = 0;

    bool operator==(const ScrambleKey &) const = default;

    static ScrambleKey builtIn();
    // "seed,multiplier,increment"; KestError naming the variable when malformed.
    static ScrambleKey fromText(const QString &text);
    // The installation's key: KEST_SCRAMBLE_KEY when set, else the built-in one.
    // A malformed variable fails every use with the same clear error instead
    // of silently scrambling under another key.
    static ScrambleKey installation();
};

// Scrambling turns a text into twice as many upper-case hexadecimal digits:
// each byte (UTF-8) is combined by exclusive or with the high byte of a 16-bit
// running key, and after each byte the key becomes (key + scrambled byte) *
// multiplier + increment, modulo 65536. This hides a password from a casual
// look at the file; it is no protection against anyone who can read the
// program, so the settings file still needs sensible access rights.
class PasswordScrambler
{
public:
    explicit PasswordScrambler(const ScrambleKey &key = ScrambleKey::installation());

    // Scrambled texts hold fewer than this many bytes.
    static constexpr int MaxBytes = 100;

    // KestError "Encrypt ASCII string too long" for a text of MaxBytes bytes
    // or more, which unscrambling could not give back.
    QString scramble(const QString &text) const;
    // Reads the digits two at a time (a trailing single digit is ignored;
    // lower-case digits are read like upper-case ones). KestError "Encrypt
    // ASCII string too long" when the result would reach MaxBytes bytes, and
    // a clear KestError for any character that is not a hexadecimal digit.
    QString unscramble(const QString &scrambled) const;

private:
    ScrambleKey m_key;
};

// The installation's scrambler, for the callers that have no key of their own.
QString scrambleText(const QString &text);
QString unscrambleText(const QString &scrambled);
