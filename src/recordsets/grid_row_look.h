#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>

// What a filter grid notes about each row it shows, read from the fields the
// owner named (discussed, overdue, flagged: value 1; inactive: its value).
struct TGridRowMarks
{
    bool discuss = false;
    bool overdue = false;
    bool flag = false;
    int inactive = 0;

    bool operator==(const TGridRowMarks &) const = default;
};
Q_DECLARE_METATYPE(TGridRowMarks)

// The images a row's first column and the indicator column show.
enum class TGridImage { Clock, Discuss, Flag, Check, RecordMark };

struct TGridImageRef
{
    TGridImage list;
    int index = 0;
    bool operator==(const TGridImageRef &) const = default;
};

// How one row is drawn.
struct TGridRowLook
{
    QColor background;           // invalid: the grid's base or highlight colour
    QColor text;                 // invalid: the grid's text or highlighted text colour
    bool highlighted = false;    // drawn in the selection colours
    bool framed = false;         // the current row framed (GridUseMarker)
    bool strikeOut = false;
    QList<TGridImageRef> firstColumnImages;
    bool recordMark = false;     // in the indicator column

    bool operator==(const TGridRowLook &) const = default;
};

struct TGridLookInputs
{
    QColor attentionColor = QColor(0xFF, 0xFF, 0xAA);
    bool useMarker = false;   // GridUseMarker
    bool checkImages = false; // a check image list is set
    int checkImageCount = 0;
};

// The look of a row from its marks; `current` is the grid's current row.
TGridRowLook gridRowLook(const TGridRowMarks &marks, bool current, const TGridLookInputs &inputs);

// Text colour of rows that ask for attention or are inactive.
inline QColor gridMaroon()
{
    return QColor(0x80, 0x00, 0x00);
}
