/*
 * Reads a condition's range start and end texts once into typed bounds (integer, float, date or
 * text) and tests values against them. The same bounds feed the in-memory test and the SQL writer.
 * Each builder copies the exclusive flags and leaves an empty side unset. Each contains method
 * then checks only the sides that are present.
 */
#include "recordsets/filter_range.h"

#include "recordsets/filter_item.h"
#include "recordsets/filter_values.h"

namespace FilterRange {

using namespace FilterValues;

namespace {

template<typename T>
bool within(const std::optional<T> &start, const std::optional<T> &end, bool excludeStart, bool excludeEnd, T value)
{
    // Written as negated comparisons, so a NaN value fails every bound that is present.
    if (start && (excludeStart ? !(value > *start) : !(value >= *start)))
        return false;
    if (end && (excludeEnd ? !(value < *end) : !(value <= *end)))
        return false;
    return true;
}

} // namespace

bool IntegerBounds::contains(qint64 value) const
{
    return within(start, end, excludeStart, excludeEnd, value);
}

IntegerBounds integerBounds(const TFilteritem &item)
{
    IntegerBounds bounds;
    bounds.excludeStart = item.excludeStart;
    bounds.excludeEnd = item.excludeEnd;
    // Bound text made only of whitespace counts as no bound.
    if (!item.rangeStart().trimmed().isEmpty())
        bounds.start = toInteger(item.rangeStart());
    if (!item.rangeEnd().trimmed().isEmpty())
        bounds.end = toInteger(item.rangeEnd());
    return bounds;
}

bool FloatBounds::contains(double value) const
{
    return within(start, end, excludeStart, excludeEnd, value);
}

FloatBounds floatBounds(const TFilteritem &item)
{
    FloatBounds bounds;
    bounds.excludeStart = item.excludeStart;
    bounds.excludeEnd = item.excludeEnd;
    if (!item.rangeStart().trimmed().isEmpty())
        bounds.start = toFloat(item.rangeStart());
    if (!item.rangeEnd().trimmed().isEmpty())
        bounds.end = toFloat(item.rangeEnd());
    return bounds;
}

bool DateBounds::contains(qint64 msecs) const
{
    return (!from || msecs >= *from) && (!before || msecs < *before);
}

DateBounds dateBounds(const TFilteritem &item)
{
    // Unreadable dates count as day 0, cut to whole seconds.
    const auto bound = [](const QString &text) {
        return floorTo(dayToMsecs(readDateTime(text).value_or(0.0)), MsecsPerSecond);
    };
    DateBounds bounds;
    if (!item.rangeStart().trimmed().isEmpty()) {
        const qint64 start = bound(item.rangeStart());
        // Example: a start of 5 Jan at midnight with ExcludeStart gives from = 6 Jan 00:00. A
        // start of 10:30:00 gives 10:30:01.
        const bool wholeDay = floorTo(start, MsecsPerDay) == start;
        bounds.from = item.excludeStart ? start + (wholeDay ? MsecsPerDay : MsecsPerSecond) : start;
    }
    if (!item.rangeEnd().trimmed().isEmpty()) {
        const qint64 end = bound(item.rangeEnd());
        const bool wholeDay = floorTo(end, MsecsPerDay) == end;
        // Example: an inclusive end of day D at midnight gives before = D+1 00:00. With ExcludeEnd
        // it gives D 00:00, so the whole day is left out.
        bounds.before = item.excludeEnd ? end : end + (wholeDay ? MsecsPerDay : MsecsPerSecond);
    }
    return bounds;
}

bool TextBounds::contains(const QString &text) const
{
    if (start) {
        const int order = compareCharacters(text, *start);
        if (excludeStart ? order <= 0 : order < 0)
            return false;
    }
    switch (upperKind) {
    case NoUpper: return true;
    case NothingPasses: return false;
    case UpperBound: break;
    }
    // Example: with end "AB", the text "ABZ" is cut to "AB" and passes an inclusive end, but not
    // an exclusive one.
    const int order = compareCharacters(leftCharacters(text, endLength), end);
    return excludeEnd ? order < 0 : order <= 0;
}

TextBounds textBounds(const TFilteritem &item)
{
    const auto cased = [&item](const QString &value) { return item.matchCase ? value : upperCased(value); };
    TextBounds bounds;
    bounds.excludeStart = item.excludeStart;
    bounds.excludeEnd = item.excludeEnd;
    // An empty start with ExcludeStart still becomes a bound, which keeps the empty text itself
    // out.
    if (!item.rangeStart().isEmpty() || item.excludeStart)
        bounds.start = cased(item.rangeStart());
    if (item.rangeEnd().isEmpty()) {
        bounds.upperKind = item.excludeEnd ? TextBounds::NothingPasses : TextBounds::NoUpper;
    } else {
        bounds.upperKind = TextBounds::UpperBound;
        bounds.end = cased(item.rangeEnd());
        bounds.endLength = characterCount(bounds.end);
    }
    return bounds;
}

} // namespace FilterRange
