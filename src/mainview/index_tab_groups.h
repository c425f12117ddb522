#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One button of the lookup editor's index bar: a run of letters.
struct IndexTabGroup
{
    QChar first;
    QChar last;

    // Every letter of the group, upper or lower case: "ABC".
    QString letters(bool lowerCase = false) const;
    // First letter, "-", last letter ("A-C"); a single letter alone ("T").
    QString range(bool lowerCase = false) const;
    bool operator==(const IndexTabGroup &other) const = default;
};

// The index bar's arithmetic without its widgets: how many buttons fit the
// bar's height, how the alphabet splits over them, their captions, and what
// a click on one looks for in the value list. The first button always reads
// "123"; the others split A to Z into groups that keep letters that begin
// many values (S, T, M, C ...) apart first.
class IndexTabGroups
{
public:
    static constexpr int MinButtons = 2;
    static constexpr int MaxButtons = 27;
    static const QString NumbersCaption;

    // The buttons that fit a bar whose inside is `clientHeight` high: as many
    // as (client height + gap - 2 x border) / (gap + button height), but at
    // least 2 and at most 27 (the numbers button and one per letter).
    static int buttonCount(int clientHeight, int buttonHeight, int gap, int border);

    // The letter groups of n buttons after the numbers button, n from 1 (the
    // whole alphabet) to 26 (a button per letter); n outside is taken as the
    // nearer of the two.
    static QList<IndexTabGroup> groups(int n);

    // A group's caption: all its letters when they fit the width available,
    // else first letter, "-", last letter. The single group of a bar with
    // one letter button always reads "A-Z".
    static QString caption(const IndexTabGroup &group, bool singleGroup, bool lowerCase, int available,
                           const std::function<int(const QString &text)> &textWidth);
    // Every button's caption, "123" first, for a bar of `buttons` buttons.
    static QStringList captions(int buttons, bool lowerCase, int available,
                                const std::function<int(const QString &text)> &textWidth);

    // What the value list moves to for a clicked caption: the nearest value
    // at or after its first character in upper case; "1" for "123".
    static QString searchStart(const QString &caption);
};
