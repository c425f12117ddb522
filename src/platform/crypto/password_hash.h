#pragma once

#include <QString>

// How People._Password holds a password: a salted, deliberately slow hash in
// a text that names its own method and cost,
//     pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>
// so the cost can rise later without making older hashes unreadable. An empty
// field means the user has no password yet: nothing matches it, so nobody
// logs in as that user until a password is set (a person added by a value
// check starts so, and the first password of a new installation is chosen at
// its first login).
//
// Older rows may still hold the legacy password number (a signed 32-bit
// integer text). That number is a plain checksum anyone can collide, so it is
// accepted once and the caller replaces it with a hash on that login.
namespace PasswordHash {

// PBKDF2-HMAC-SHA256 at the cost recommended for it today.
constexpr int DefaultIterations = 600000;
// A stored cost beyond this is treated as damage, not as work to do.
constexpr int MaxIterations = 10000000;

enum class Match {
    No,
    Yes,
    // Right password, but the stored form is weaker than wanted (a legacy
    // number, or a hash of lower cost): store a new hash now.
    YesRehash,
};

// A new salted hash of the text; empty for an empty text (no password).
QString hash(const QString &password, int iterations = DefaultIterations);

// The typed text against the stored value. No password (see isNoPassword)
// and a value that is neither a legacy number nor a well-formed hash match
// nothing. wantedIterations decides YesRehash.
Match verify(const QString &typed, const QString &stored, int wantedIterations = DefaultIterations);

// True when the stored value holds no password: empty, blank, or the legacy
// number of the empty text (0).
bool isNoPassword(const QString &stored);

// True for a stored value in the legacy number form.
bool isLegacyNumber(const QString &stored);

// The legacy password number of a text (0 for an empty text); kept only to
// recognise old rows.
qint32 legacyNumber(const QString &text);

// The cost of a stored hash; 0 when the value is not a well-formed hash.
int storedIterations(const QString &stored);

} // namespace PasswordHash
