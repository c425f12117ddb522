/*
 * Converts stored SQLite text to a QString and back so that bytes that are not UTF-8 keep their
 * values through a round trip. decode() first relies on Qt's UTF-8 conversion and only walks the
 * bytes itself when that produced a replacement character, copying well-formed sequences and
 * turning every other byte into one escape code unit. encode() looks for escape code units; with
 * none it returns plain UTF-8, otherwise it writes the text between escapes as UTF-8 and each
 * escape as its single byte.
 */
#include "platform/engine/sqlite/sqlite_text.h"

namespace Engine::SqliteText {

namespace {

// A byte b becomes the code unit EscapeBase + b. Only bytes 0x80..0xFF ever reach this, because a
// byte below 0x80 is always a one-byte sequence. For example, 0xFF becomes U+DCFF.
constexpr char16_t EscapeBase = 0xDC00;

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
int sequenceLength(const unsigned char *bytes, qsizetype at, qsizetype length)
{
    const unsigned char lead = bytes[at];
    const qsizetype left = length - at;
    // next(k) is false past the end of the input, so a truncated sequence counts as ill-formed
    // (0).
    const auto next = [&](int k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < left && isContinuation(bytes[at + k], low, high);
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return next(1) ? 2 : 0;
    if (lead == 0xE0)
        return next(1, 0xA0) && next(2) ? 3 : 0;
    if (lead == 0xED)
        return next(1, 0x80, 0x9F) && next(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF)
        return next(1) && next(2) ? 3 : 0;
    if (lead == 0xF0)
        return next(1, 0x90) && next(2) && next(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return next(1) && next(2) && next(3) ? 4 : 0;
    // A second byte of at most 0x8F after F4 keeps the value at or below U+10FFFF.
    if (lead == 0xF4)
        return next(1, 0x80, 0x8F) && next(2) && next(3) ? 4 : 0;
    return 0;
}

bool isEscape(const QString &text, qsizetype at)
{
    const char16_t c = text.at(at).unicode();
    // A low surrogate that follows a high surrogate is half of a real pair, not an escape.
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF && (at == 0 || !text.at(at - 1).isHighSurrogate());
}

} // namespace

QString decode(const char *bytes, qsizetype length)
{
    QString text = QString::fromUtf8(bytes, length);
    // Bytes that are not UTF-8 become replacement characters: only then is
    // the text read again, byte by byte.
    if (Q_LIKELY(!text.contains(QChar::ReplacementCharacter)))
        return text;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    QString exact;
    exact.reserve(length);
    qsizetype at = 0;
    while (at < length) {
        const int size = sequenceLength(data, at, length);
        if (size == 0) {
            // Only the lead byte is escaped, and the scan resumes at the next byte. For example,
            // E2 28 gives the escape for E2 and then '('.
            exact.append(QChar(char16_t(EscapeBase + data[at])));
            ++at;
            continue;
        }
        exact.append(QString::fromUtf8(bytes + at, size));
        at += size;
    }
    return exact;
}

QByteArray encode(const QString &text)
{
    qsizetype first = 0;
    // Finding the first escape up front lets text without escapes take a single toUtf8() pass.
    while (first < text.size() && !isEscape(text, first))
        ++first;
    if (Q_LIKELY(first == text.size()))
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() + 8);
    qsizetype from = 0;
    for (qsizetype at = first; at < text.size(); ++at) {
        if (!isEscape(text, at))
            continue;
        bytes += QStringView(text).mid(from, at - from).toUtf8();
        // Subtracting EscapeBase gives back the original byte, 0x80..0xFF.
        bytes += char(text.at(at).unicode() - EscapeBase);
        from = at + 1;
    }
    bytes += QStringView(text).mid(from).toUtf8();
    return bytes;
}

} // namespace Engine::SqliteText
