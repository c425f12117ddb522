#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

// Texts compared without regard to case (Unicode simple case folding, as
// QString::compare with Qt::CaseInsensitive). A value check looks the typed
// text up this way on every keystroke of a save, so nothing here folds a text
// into a new string, and plain ASCII takes a short path.
namespace FoldedText {

inline char32_t fold(char32_t code) noexcept
{
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    return QChar::toCaseFolded(code);
}

inline size_t hash(QStringView text) noexcept
{
    size_t h = 14695981039346656037ull;
    const qsizetype size = text.size();
    const QChar *chars = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = chars[i].unicode();
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            ++i;
        }
        h = (h ^ size_t(fold(code))) * 1099511628211ull;
    }
    return h ^ (h >> 29);
}

inline bool equal(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size())
        return a.compare(b, Qt::CaseInsensitive) == 0;
    const qsizetype size = a.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) // beyond ASCII: Qt's own comparison decides
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if (x != y && fold(x) != fold(y))
            return false;
    }
    return true;
}

// <0, 0 or >0 as QStringView::compare with Qt::CaseInsensitive.
inline int compare(QStringView a, QStringView b) noexcept
{
    const qsizetype size = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive);
        if (x != y) {
            const char32_t fx = fold(x), fy = fold(y);
            if (fx != fy)
                return fx < fy ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

} // namespace FoldedText

struct TFoldedHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return FoldedText::hash(text); }
    size_t operator()(const QString &text) const noexcept { return FoldedText::hash(text); }
};

struct TFoldedEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return FoldedText::equal(a, b); }
};

// A map whose keys are found without regard to case.
template<typename T>
using TFoldedMap = std::unordered_map<QString, T, TFoldedHash, TFoldedEqual>;

// The rows of a value list by value, without regard to case: for each value
// the first row that holds it. Open addressing over one flat array, the
// texts side by side in one buffer, so a lookup touches the slot and the text
// it names and nothing else.
class TFoldedIndex
{
public:
    void build(const QStringList &values);
    void clear();
    // The first row holding the text, or -1.
    int find(QStringView text) const noexcept;

private:
    struct Slot
    {
        quint32 check = 0; // high bits of the hash
        qint32 row = -1;
        quint32 offset = 0; // of the text in m_texts
        quint32 length = 0;
    };
    QStringView textOf(const Slot &slot) const noexcept
    {
        return QStringView(m_texts.data() + slot.offset, qsizetype(slot.length));
    }

    std::vector<char16_t> m_texts;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};
