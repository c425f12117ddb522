#pragma once

#include <QString>

// What the "Add Relationship" dialog offers and answers, without its
// widgets: the current work request as "Relate What:" shows it, the three
// "As:" choices named after its ID, whether "Parent of" may be chosen (not
// when the item has a parent already: the other item would be a second
// one), when OK may be pressed, and the relation kind a choice stands for
// (seen from the current item, as TWorkData::createRelation takes it).
class TRelateChoices
{
public:
    enum Choice { PeerChoice = 0, ChildChoice = 1, ParentChoice = 2 };

    TRelateChoices(qint64 currentId, const QString &title, bool hasParent);

    qint64 currentId() const { return m_id; }
    QString relateWhat() const; // ID + " " + title
    QString caption(Choice choice) const; // "Peer of " / "Child of " / "Parent of " + ID
    bool enabled(Choice choice) const;
    Choice initialChoice() const { return PeerChoice; }

    // Whether the "Relate to:" text names no item: blank, or the "New Work
    // Request" a new item's caption leaves there.
    static bool isEmptyId(const QString &text);
    static bool okEnabled(const QString &text) { return !isEmptyId(text); }

    // The relation kind: Peer 0; "Parent of" 1 (the other item becomes the
    // parent of the current one); "Child of" 2 (the other becomes its child).
    static int kindOf(Choice choice);

private:
    qint64 m_id;
    QString m_title;
    bool m_hasParent;
};
