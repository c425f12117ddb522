/*
 * Builds the captions, status-bar hints and questions of the work request's detail window from
 * plain values, holding no state, so the functions may be called in any order. windowCaption
 * relies on relationPrefix for an insert with a pending relation. Each status-bar hint ends in
 * "|", which is where fullNameHint splices in a user's name.
 */
#include "detail/detail_captions.h"

#include <QStringList>

namespace DetailCaptions {

QString relationPrefix(int relationCode)
{
    switch (relationCode) {
    case 0:
        return QStringLiteral("Peer of ");
    case 1:
        return QStringLiteral("Child of ");
    case 2:
        return QStringLiteral("Parent of ");
    default:
        return QString();
    }
}

QString windowCaption(const TCaptionState &state)
{
    // A closed table wins over everything else, even while inserting.
    if (!state.tableOpen)
        return QStringLiteral("Work Request");
    if (!state.inserting)
        return QStringLiteral("Work Request ") + state.id;
    // A relation names the caption only when the code gives a prefix (0..2) and the other item's
    // ID is set. For example, code 1, ID "42" and title "Fix" give "Child of 42 - Fix". Code -1,
    // or an empty ID, falls through to "New Work Request".
    const QString prefix = relationPrefix(state.relationCode);
    if (!prefix.isEmpty() && !state.relationId.isEmpty())
        return prefix + state.relationId + QStringLiteral(" - ") + state.relationTitle;
    return QStringLiteral("New Work Request");
}

QString recordDescription(bool inserting, const QString &id, const QString &title)
{
    if (inserting)
        return QStringLiteral("New Work Request");
    return id + QStringLiteral("  ") + title;
}

QString descriptionPage(const QString &windowCaption)
{
    return u' ' + windowCaption + u' ';
}

QString notesPage(int count)
{
    return QStringLiteral(" Notes - %1 ").arg(count);
}

QString relatedPage(int count)
{
    return QStringLiteral(" Related - %1 ").arg(count);
}

QString attachmentsPage(int count)
{
    return QStringLiteral(" Attachments - %1").arg(count);
}

QString resolutionPage(const QString &currentCaption, const QString &label, bool hasText)
{
    // Only the first character of the caption shown so far is tested, so the required marker
    // survives each relabel. For example, "* Resolution - none " becomes "* Resolution " once the
    // memo has text.
    const QString prefix = currentCaption.startsWith(u'*') ? QStringLiteral("* ") : QStringLiteral(" ");
    return prefix + label + (hasText ? QStringLiteral(" ") : QStringLiteral(" - none "));
}

QString flagHint(bool flagged, const QString &names)
{
    return flagged ? QStringLiteral("Flagged by ") + names + u'|' : QStringLiteral("Not Flagged|");
}

QString overdueHint(int overdue, int daysOverdue)
{
    // Zero or a negative overdue value means not overdue, whatever daysOverdue holds. Otherwise 1
    // gives "Overdue 1 Day|" and 3 gives "Overdue 3 Days|".
    if (overdue <= 0)
        return QStringLiteral("Not Overdue|");
    return QStringLiteral("Overdue %1 %2|")
        .arg(daysOverdue)
        .arg(daysOverdue == 1 ? QStringLiteral("Day") : QStringLiteral("Days"));
}

QString discussHint(bool discussed, const QString &by)
{
    if (!discussed)
        return QStringLiteral("Not Discussed|");
    if (by.isEmpty())
        return QStringLiteral("Discussed|");
    return QStringLiteral("Discussed by ") + by + u'|';
}

QString daysOpenHint(const QList<QPair<QString, QString>> &labelledValues)
{
    QStringList lines;
    for (const auto &[label, value] : labelledValues) {
        if (!value.isEmpty())
            lines << label + QStringLiteral(": ") + value;
    }
    // No separator follows the last line, and a list whose values are all empty gives an empty
    // string.
    return lines.join(QStringLiteral("\r\n"));
}

QString fullNameHint(const QString &hint, const QString &fullName)
{
    if (fullName.isEmpty())
        return hint;
    const QString addition = QStringLiteral(" - ") + fullName;
    // Only the first "|" counts. For example, "Flagged by ab|long" with the name "Ann" gives
    // "Flagged by ab - Ann|long".
    const qsizetype bar = hint.indexOf(u'|');
    if (bar < 0)
        return hint + addition;
    // The hint is const and insert works in place, so the insert is done on a copy.
    QString result = hint;
    return result.insert(bar, addition);
}

QString approvalCaption(const QString &label, const QString &approvedBy)
{
    return approvedBy.isEmpty() ? label : label + u' ' + approvedBy;
}

QString duplicateSaveQuestion(const QString &windowCaption)
{
    return QStringLiteral("Do you want to save the changes made to \r") + windowCaption + u'?';
}

QString closeSaveQuestion(const QString &windowCaption)
{
    return QStringLiteral("Do you want to save the changes you made to ") + windowCaption + u'?';
}

QString gotoNotValid(const QString &text)
{
    return text + QStringLiteral(" is not a valid ID");
}

QString gotoNotFound(const QString &text)
{
    return QStringLiteral("Work Request ") + text + QStringLiteral(" not found.");
}

QString deleteFirstQuestion(const QString &description, int notes, int relations, int attachments)
{
    const QString sixSpaces = QStringLiteral("      ");
    QString text = QStringLiteral("Are you sure you want to delete:\r\r") + description + sixSpaces
        + QStringLiteral("\r\rThis operation can NOT be undone!\r");
    // The dependents block appears only when some count is nonzero, and it gets one line per
    // nonzero count. For example, 2 notes and no other rows add "\rYou will be deleting:\r", then
    // six spaces + "2  Note(s)\r".
    if (notes || relations || attachments) {
        text += QStringLiteral("\rYou will be deleting:\r");
        const auto line = [&](int count, const char *what) {
            if (count)
                text += sixSpaces + QString::number(count) + QLatin1String(what) + u'\r';
        };
        line(notes, "  Note(s)");
        line(relations, "  Relationship(s)");
        line(attachments, "  Attachment(s)");
    }
    // A closing "\r" is added in every case.
    return text + u'\r';
}

QString deleteSecondQuestion(const QString &description)
{
    return description + QStringLiteral("      \r\rAre you sure you want to delete this work request?");
}

} // namespace DetailCaptions
