#pragma once

#include "detail/relate_choices.h"
#include "detail/related_items_model.h"

#include <QString>

#include <functional>
#include <optional>

class TWorkData;
class TWorkRequestEditor;
class TWorkRequestSave;

// The Related page's commands without its widgets: Add Relationship (the
// checks around the dialog, then the relation pair), Delete Relationship
// (the question, then both rows), Goto Related Item, and when each may be
// used. Each write puts the work request into edit state first and marks
// its relations as changed, so that its next save stamps it. Refusals and
// failures are shown through the message-box routine.
class TRelatedCommands
{
public:
    struct TEnvironment
    {
        TWorkRequestEditor *editor = nullptr; // required: mode, current record, permission, moving
        TWorkRequestSave *save = nullptr; // required: the relations' detail-changed flag
        TWorkData *workData = nullptr; // required: the relation rows
        std::function<void()> beep;
    };

    // What the "Add Relationship" dialog answered.
    struct TAnswer
    {
        QString otherId; // the "Relate to:" text
        TRelateChoices::Choice choice = TRelateChoices::PeerChoice;
    };
    // Shows the dialog; nothing when it was cancelled.
    using AskRelation = std::function<std::optional<TAnswer>(const TRelateChoices &choices)>;

    explicit TRelatedCommands(TEnvironment environment);

    // --- when the page's buttons are enabled (`count`: the relations shown)
    bool canAdd() const; // edit permission, and the work request is stored
    static bool canGoto(int count) { return count > 0; }
    bool canDelete(int count) const;

    // Add Relationship. True when a relation was written or found written.
    bool addRelationship(const AskRelation &ask);
    // Delete Relationship of the selected grid row. True when the relation
    // was deleted.
    bool deleteRelationship(const TRelatedItemsModel::TItem &item);
    // Goto Related Item: the window moves to the row's item (a pending edit
    // is saved first). True when it moved.
    bool gotoRelated(const QString &idText);

    // The question Delete asks for a kind; empty for kinds it does not delete.
    static QString deleteQuestion(int kind);
    // The kind a Relationship text stands for: "Peer" 0, "Parent" 1,
    // "Child" 2; -1 for "Dependant" and anything else.
    static int kindOfText(const QString &relationship);

private:
    void beep() const;
    QString currentTitle() const;

    TEnvironment m_env;
};
