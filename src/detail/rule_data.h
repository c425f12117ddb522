#pragma once

#include "recordsets/filter_list.h"

#include <QString>
#include <QStringList>

#include <functional>

// The rule's settings text kept in Rules.Data_: the [Required] message lines
// and the requirement condition, a filter definition stored with the prefix
// "Required".
struct TRuleData {
    QStringList messageLines;
    TFilterList condition;
};

// The section of the message lines and the prefix of the condition.
QString ruleDataSection();
QString ruleConditionPrefix();

// Reads a rule's text. Garbage gives no lines and no condition; a line count
// beyond the numbered keys present reads only as far as the last key present
// ("Lines=100000" with the keys 0, 1 and 2 reads three lines). `isField` tells
// which names in the condition are fields (see TFilterList::LoadFromIni).
TRuleData readRuleData(const QString &text, const std::function<bool(const QString &)> &isField = {});

// The text for Data_: [Required] Lines=n with the keys 0 .. n-1, then the
// condition's sections. Trailing empty message lines are dropped. KestError
// when a line or condition value cannot be held by the text.
QString writeRuleData(const QStringList &messageLines, const TFilterList &condition);
