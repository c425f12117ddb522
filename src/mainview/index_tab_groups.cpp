/*
 * Splits the alphabet into letter groups for an index button bar and builds the buttons' captions.
 * The first caption is always the numbers caption. groups builds one group or 26 single letters
 * directly, and reads the start letters for 2 to 25 groups from GroupStarts. caption shows all of
 * a group's letters when they fit the available width, and otherwise a first-last range.
 */
#include "mainview/index_tab_groups.h"

#include <algorithm>
#include <array>

const QString IndexTabGroups::NumbersCaption = QStringLiteral("123");

namespace {

// The first letter of each group for 2 to 25 groups; a group ends where the
// next begins, the last at Z.
constexpr std::array<const char *, 24> GroupStarts = {
    "AM", // 2
    "AJS", // 3
    "AHNT", // 4
    "AGMRU", // 5
    "AEINRU", // 6
    "AEIMPTW", // 7
    "ADGJMPTW", // 8
    "ADGIKMPTW", // 9
    "ADGIKMPRTW", // 10
    "ACEGIKMPRTW", // 11
    "ACEGIKMPRTWY", // 12
    "ACEGIKMPRTUWY", // 13
    "ACEGIKMNPRSUWY", // 14
    "ACDEGIKMNPRSUWY", // 15
    "ACDEGIKMNPRSTUWY", // 16
    "ACDEGIKMNOPRSTUWY", // 17
    "ABCDEGIKMNOPRSTUWY", // 18
    "ABCDEGIKLMNOPRSTUWY", // 19
    "ABCDEGHIKLMNOPRSTUWY", // 20
    "ABCDEFGHIKLMNOPRSTUWY", // 21
    "ABCDEFGHIJKLMNOPRSTUWY", // 22
    "ABCDEFGHIJKLMNOPRSTUVWY", // 23
    "ABCDEFGHIJKLMNOPRSTUVWYZ", // 24
    "ABCDEFGHIJKLMNOPRSTUVWXYZ", // 25
};

QString cased(const QString &text, bool lowerCase)
{
    return lowerCase ? text.toLower() : text;
}

} // namespace

QString IndexTabGroup::letters(bool lowerCase) const
{
    QString text;
    // Every letter from first to last inclusive, so a group from A to C gives "ABC".
    for (char16_t letter = first.unicode(); letter <= last.unicode(); ++letter)
        text.append(QChar(letter));
    return cased(text, lowerCase);
}

QString IndexTabGroup::range(bool lowerCase) const
{
    if (first == last)
        return cased(QString(first), lowerCase);
    return cased(QString(first) + QLatin1Char('-') + QString(last), lowerCase);
}

int IndexTabGroups::buttonCount(int clientHeight, int buttonHeight, int gap, int border)
{
    const int step = std::max(1, gap + buttonHeight);
    // Adding one gap allows for n buttons needing only n - 1 gaps. With height 300, button 20, gap
    // 4 and border 2, (300 + 4 - 4) / 24 gives 12 buttons before the clamp.
    const int fit = (clientHeight + gap - 2 * border) / step;
    return std::clamp(fit, MinButtons, MaxButtons);
}

QList<IndexTabGroup> IndexTabGroups::groups(int n)
{
    // n counts letter groups, one fewer than buttons, hence both bounds minus one.
    n = std::clamp(n, MinButtons - 1, MaxButtons - 1);
    QList<IndexTabGroup> result;
    if (n == 1) {
        result.append({QLatin1Char('A'), QLatin1Char('Z')});
        return result;
    }
    if (n == 26) {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            result.append({QLatin1Char(letter), QLatin1Char(letter)});
        return result;
    }
    // The table's first entry is for two groups, hence n - 2.
    const QLatin1String starts(GroupStarts[n - 2]);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const QChar first = starts.at(i);
        // A group ends on the letter before the next start, and the last ends at Z: "AJS" gives
        // A-I, J-R and S-Z.
        const QChar last = i + 1 < starts.size() ? QChar(starts.at(i + 1).unicode() - 1) : QLatin1Char('Z');
        result.append({first, last});
    }
    return result;
}

QString IndexTabGroups::caption(const IndexTabGroup &group, bool singleGroup, bool lowerCase, int available,
                                const std::function<int(const QString &)> &textWidth)
{
    if (singleGroup)
        return group.range(lowerCase);
    const QString all = group.letters(lowerCase);
    return textWidth(all) > available ? group.range(lowerCase) : all;
}

QStringList IndexTabGroups::captions(int buttons, bool lowerCase, int available,
                                     const std::function<int(const QString &)> &textWidth)
{
    QStringList result{NumbersCaption};
    // One button is taken by numbers, and a lone letter group is always captioned as a range.
    const QList<IndexTabGroup> letterGroups = groups(buttons - 1);
    for (const IndexTabGroup &group : letterGroups)
        result.append(caption(group, letterGroups.size() == 1, lowerCase, available, textWidth));
    return result;
}

QString IndexTabGroups::searchStart(const QString &caption)
{
    if (caption.isEmpty())
        return QString();
    // A search begins at the caption's first character upper-cased, so "a-m" begins at A and "123"
    // at 1.
    return caption.left(1).toUpper();
}
