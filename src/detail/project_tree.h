#pragma once

#include "detail/related_commands.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCatalog;
class TWorkData;

namespace Engine {
class Database;
}

// The Project Tree window's content without its widgets: the outline of a
// work request's family (from the root of its parent chain down), its peers,
// and what the window's buttons do on a line.
//
// The descendants are read a level at a time, one statement per level (per
// 500 items of a level), children in key order, so a deep and wide tree costs
// a handful of round trips rather than one per item. A loop in the stored
// relations ends the walk with "Links are corrupted.\rDelete the parent
// relationship for " + ID.
class TProjectTree
{
public:
    // One outline: line texts (one leading blank per level, then ID, three
    // blanks, title), the parallel statuses (empty for headings) and the
    // work request each line names (0 for the headings "Tree", "Peers of ..."
    // and "None").
    struct TOutline
    {
        qint64 itemId = 0; // the item the tree is shown for (0: unsaved)
        qint64 root = -1; // top of its parent chain; -1 with two parents
        QStringList lines;
        QStringList statuses;
        QList<qint64> ids; // per line; 0 on headings
        QList<qint64> parents; // per tree line: the item of its parent line's relation; 0 elsewhere
        int ownLine = -1; // the item's own line, selected after a build
        int peersHeading = -1; // the "Peers of" line
        int firstPeerLine = -1; // the line after it
        QString error; // a loop in the relations; the build ended there

        bool isHeading(int line) const { return line < 0 || line >= ids.size() || ids.at(line) == 0; }
        bool isPeerLine(int line) const { return firstPeerLine >= 0 && line >= firstPeerLine; }
        // The ID a line names: the text before its first blank (after the level's blanks).
        static qint64 idOfLine(const QString &line);
    };

    TProjectTree(Engine::Database &database, const TCatalog &catalog, TWorkData &workData);

    // Builds the outline for `id` (0 for a work request not saved yet).
    // Throws when the database fails.
    TOutline build(qint64 id);

    // The window caption for an item.
    static QString caption(qint64 id);
    // The text of one line at `level`.
    static QString lineText(int level, qint64 id, const QString &title);

    // --- the buttons on the selected line
    static bool canOpen(const TOutline &outline, int line) { return !outline.isHeading(line); }
    // A single click re-targets the detail window: tree lines only.
    static bool retargets(const TOutline &outline, int line);
    static bool canAdd(const TOutline &outline, int line, bool canEdit);
    static bool canDelete(const TOutline &outline, int line, bool canEdit);

    // What Delete removes on a line: the parent relation of the line's item
    // (kind 1, towards the item of its parent line) on a tree line, the peer
    // relation of the tree's item (kind 0) on a peer line.
    struct TDeleteTarget
    {
        qint64 id = 0;
        qint64 otherId = 0;
        int kind = -1;
        bool valid() const { return kind >= 0; }
    };
    static TDeleteTarget deleteTarget(const TOutline &outline, int line);
    static QString deleteQuestion(const TDeleteTarget &target);

    // Add: relates the tree's item through the "Add Relationship" dialog
    // (the same checks and refusals as the Related page). True when a
    // relation was written.
    bool addRelationship(const TOutline &outline, const TRelatedCommands::AskRelation &ask);
    // Delete: confirms, then deletes the relation pair. Failures are shown.
    // True when rows were deleted.
    bool deleteRelationship(const TOutline &outline, int line);

    // The statements the builds have run (the parent chain's not counted).
    int statementsRun() const { return m_statementsRun; }

private:
    struct TChild
    {
        qint64 id = 0;
        bool stored = false;
        QString title;
        QString status;
    };
    void select(const QString &sql, const QVariantList &values, const std::function<void(const QVariantList &)> &take);
    void addDescendants(TOutline &outline);
    void addPeers(TOutline &outline);

    Engine::Database &m_database;
    TWorkData &m_workData;
    QString m_requestSql, m_childrenSql, m_peersSql;
    int m_statementsRun = 0;
};
