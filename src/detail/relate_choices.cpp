/*
 * Answers the Add Relationship dialog's questions from three values fixed at construction: the
 * current item's ID, its title and whether it already has a parent. Captions and relation kinds
 * use the same switch shape, in which PeerChoice, and any value not listed, falls through to the
 * peer answer.
 */
#include "detail/relate_choices.h"

#include "detail/work_data.h"

TRelateChoices::TRelateChoices(qint64 currentId, const QString &title, bool hasParent)
    : m_id(currentId), m_title(title), m_hasParent(hasParent)
{
}

QString TRelateChoices::relateWhat() const
{
    return QString::number(m_id) + QLatin1Char(' ') + m_title;
}

QString TRelateChoices::caption(Choice choice) const
{
    switch (choice) {
    case ChildChoice:
        return QStringLiteral("Child of ") + QString::number(m_id);
    case ParentChoice:
        return QStringLiteral("Parent of ") + QString::number(m_id);
    case PeerChoice:
        break;
    }
    return QStringLiteral("Peer of ") + QString::number(m_id);
}

bool TRelateChoices::enabled(Choice choice) const
{
    // Only Parent of is ever disabled, and only when the item already has a parent.
    return choice != ParentChoice || !m_hasParent;
}

bool TRelateChoices::isEmptyId(const QString &text)
{
    const QString shown = text.trimmed();
    // The text is trimmed first, so "  New Work Request " also counts as naming no item.
    return shown.isEmpty() || shown == QLatin1String("New Work Request");
}

int TRelateChoices::kindOf(Choice choice)
{
    switch (choice) {
    case ChildChoice:
        return TWorkData::OtherIsChild;
    case ParentChoice:
        return TWorkData::OtherIsParent;
    case PeerChoice:
        break;
    }
    return TWorkData::Peer;
}
