#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Engine {
class Field;
}

// The texts and widths of a filter grid's cells, free of any window so the
// rules can be checked on their own.
namespace GridCells {

// A float as "%*.*f" with the grid's digits and precision; zero (and NULL) shows nothing.
QString floatText(double value, int digits, int precision);
// What a cell shows for the field on the current record: the display text,
// or the float form for float and currency fields.
QString cellText(const Engine::Field &field, int floatDigits, int floatPrecision);

// "  1234 records, 20 records per page", with " (EOF)" while the last record shows.
QString counterText(qint64 count, int perPage, bool lastRecordShown);

// Text widths in pixels in the grid's font and in its bold header font.
struct Metrics
{
    std::function<int(const QString &)> textWidth;
    std::function<int(const QString &)> boldWidth;
};

// The widest a column is shown, in characters. Display widths come from
// shared files (tab files, the installation's column list); wider than this a
// column fills several screens anyway, and a number like 2000000000 would
// make the pixel widths overflow.
constexpr int MaxDisplayWidth = 1000;

// A stored display width within 0 (none given) .. MaxDisplayWidth.
constexpr int boundedDisplayWidth(int width)
{
    return width < 0 ? 0 : width > MaxDisplayWidth ? MaxDisplayWidth : width;
}

struct ColumnShape
{
    QString label;
    Engine::FieldType type = Engine::FieldType::String;
    int displayWidth = 10; // characters
};

struct WidthRules
{
    bool squeezeColumns = false;     // every column exactly as wide as its widest cell
    bool squeezeFirstColumn = false; // the first column takes only a third of its spare room
    int filterImageWidth = 0;        // room for the filter image in the header (0: none)
    int firstColumnImageWidth = 0;   // the widest row-mark images beside a first-column text (0: none)
};

// Widths of the columns for the cell texts of the rows shown (cells[column][row]).
QList<int> columnWidths(const QList<ColumnShape> &columns, const QList<QStringList> &cells, const Metrics &metrics,
                        const WidthRules &rules);

// The sort fields after a click on a column's header button: a click on an
// unsorted column sorts by it alone, a click on a sort field removes every
// sort; a shift-click on a sorted table adds the column or takes it out.
QStringList sortsAfterHeaderClick(const QStringList &sorts, const QString &fieldName, bool shift);

} // namespace GridCells
