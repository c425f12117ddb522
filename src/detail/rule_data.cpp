#include "detail/rule_data.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/trace.h"

#include <algorithm>

#include <QSet>

QString ruleDataSection()
{
    return QStringLiteral("Required");
}

QString ruleConditionPrefix()
{
    return QStringLiteral("Required");
}

namespace {

// The message lines as far as the numbered keys go: the stored count is
// trusted only up to the last key actually present, so a damaged count
// neither invents empty lines nor costs memory.
QStringList readMessageLines(TIniMemo &ini)
{
    const QString section = ruleDataSection();
    QStringList keys;
    ini.ReadSectionKeys(section, keys);
    QSet<int> present;
    for (const QString &key : std::as_const(keys)) {
        bool isNumber = false;
        const int index = key.toInt(&isNumber);
        if (isNumber && index >= 0 && key == QString::number(index))
            present.insert(index);
    }
    const int stated = ini.ReadInteger(section, QStringLiteral("Lines"), 0);
    int count = 0;
    for (int index : std::as_const(present)) {
        if (index < stated)
            count = std::max(count, index + 1);
    }
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(ini.ReadString(section, QString::number(i), QString()));
    return lines;
}

} // namespace

TRuleData readRuleData(const QString &text, const std::function<bool(const QString &)> &isField)
{
    TRuleData data;
    if (text.trimmed().isEmpty())
        return data;
    TIniMemo ini;
    try {
        ini.SetText(text);
        data.messageLines = readMessageLines(ini);
    } catch (const KestError &error) {
        trace(QStringLiteral("Rule Data"), QStringLiteral("unreadable text: %1").arg(error.message()));
        data.messageLines.clear();
        return data;
    }
    try {
        data.condition.LoadFromIni(ini, ruleConditionPrefix(), isField);
    } catch (const KestError &error) {
        // A condition that cannot be read is no condition: the rule then
        // counts as never required rather than failing every save.
        trace(QStringLiteral("Rule Data"), QStringLiteral("unreadable condition: %1").arg(error.message()));
        data.condition.clear();
    }
    return data;
}

QString writeRuleData(const QStringList &messageLines, const TFilterList &condition)
{
    QStringList lines = messageLines;
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();

    TIniMemo ini;
    const QString section = ruleDataSection();
    // Key by key rather than WriteLines: a line that is itself empty keeps its
    // place, and a line break inside a line is refused by the text.
    ini.WriteInteger(section, QStringLiteral("Lines"), int(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        ini.WriteString(section, QString::number(i), lines.at(i));
    condition.SaveToIni(ini, ruleConditionPrefix());
    return ini.Text();
}
