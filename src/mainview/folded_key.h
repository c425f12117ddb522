#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <unordered_map>

// Hash and equality of texts without regard to case (Unicode case folding, as
// QString::compare with Qt::CaseInsensitive), for maps looked up by a view of
// the typed text: a value check then folds nothing into a new string.
struct TFoldedHash
{
    using is_transparent = void;

    size_t operator()(QStringView text) const noexcept
    {
        size_t hash = 14695981039346656037ull;
        const qsizetype size = text.size();
        const QChar *chars = text.data();
        for (qsizetype i = 0; i < size; ++i) {
            char32_t code = chars[i].unicode();
            if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
                ++i;
            }
            hash = (hash ^ size_t(QChar::toCaseFolded(code))) * 1099511628211ull;
        }
        return hash;
    }
    size_t operator()(const QString &text) const noexcept { return (*this)(QStringView(text)); }
};

struct TFoldedEqual
{
    using is_transparent = void;

    bool operator()(QStringView a, QStringView b) const noexcept { return a.compare(b, Qt::CaseInsensitive) == 0; }
};

// A map whose keys are found without regard to case.
template<typename T>
using TFoldedMap = std::unordered_map<QString, T, TFoldedHash, TFoldedEqual>;
