#pragma once

#include <QString>

#include <optional>

class TFilteritem;

// The bounds of a range condition, read once from its values. The in-memory
// test and the SQL text both take their bounds from here, so both cut the
// same way. An empty start or end bounds nothing (for texts, an empty end
// with ExcludeEnd lets nothing through, as an exclusive end of "" must).
namespace FilterRange {

struct IntegerBounds
{
    std::optional<qint64> start, end;
    bool excludeStart = false, excludeEnd = false;
    bool contains(qint64 value) const;
};
IntegerBounds integerBounds(const TFilteritem &item);

struct FloatBounds
{
    std::optional<double> start, end;
    bool excludeStart = false, excludeEnd = false;
    bool contains(double value) const;
};
FloatBounds floatBounds(const TFilteritem &item);

// Dates compare to the second: a value matches when from <= value < before
// (milliseconds since 30 December 1899). A start or end without a time of
// day stands for the whole day: an end day is included up to its last
// second (excluded whole with ExcludeEnd), an excluded start day is left out
// whole. With a time, ExcludeStart and ExcludeEnd exclude that second.
struct DateBounds
{
    std::optional<qint64> from, before;
    bool contains(qint64 msecs) const;
};
DateBounds dateBounds(const TFilteritem &item);

// Texts compare by character number; the field text is cut to the length of
// the end value before it is compared with the end. Values are upper-cased
// unless the condition matches case.
struct TextBounds
{
    enum UpperKind { NoUpper, NothingPasses, UpperBound };
    std::optional<QString> start;
    bool excludeStart = false;
    UpperKind upperKind = NoUpper;
    QString end;
    qsizetype endLength = 0;
    bool excludeEnd = false;
    // `text` already upper-cased when the condition ignores case.
    bool contains(const QString &text) const;
};
TextBounds textBounds(const TFilteritem &item);

} // namespace FilterRange
