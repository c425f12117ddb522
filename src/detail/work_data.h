#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TCatalog;
class TQuilChangeHistory;

namespace Engine {
class Database;
}

// The work requests as a tree, and the writes that span a work request and
// its dependent rows (notes, relations, attachments, change history).
//
// Relation rows (_ID, _Relation, _OTHER_ID) come in pairs, one on each item:
// kind 0 peer (reciprocal 0), kind 1 "the other item is my parent"
// (reciprocal 2), kind 2 "the other item is my child" (reciprocal 1); kind 3
// rows are kept as they are (reciprocal 3). Each item has at most one parent.
//
// Every value is bound; only catalog table and field names are in the SQL.
// Every write is one transaction (joining the caller's when one is open), so
// a relation pair, or a delete with all it takes along, is written whole or
// not at all. The walks keep a visited set: a loop in the stored relations
// ends them with an error, never runs forever.
class TWorkData
{
public:
    enum RelationKind { Peer = 0, OtherIsParent = 1, OtherIsChild = 2 };
    static int reciprocal(int kind); // 0->0, 1->2, 2->1, others unchanged

    // `history` writes the change rows of relations ("LogRel" section) and
    // the "Deleted" row of a deleted work request; it may be null in tests
    // of the walks alone.
    TWorkData(Engine::Database &database, const TCatalog &catalog, TQuilChangeHistory *history);
    ~TWorkData();

    TWorkData(const TWorkData &) = delete;
    TWorkData &operator=(const TWorkData &) = delete;

    // --- reading
    // True when the item has at least one kind-1 row.
    bool hasParent(qint64 id);
    // Whether a work request with that ID exists.
    bool exists(qint64 id);
    // The stored _STATUS of a work request; nothing when it does not exist.
    std::optional<QString> statusOf(qint64 id);

    // The parent chain of an item: from the root down to the item itself.
    // A loop gives the error "Links are corrupted.\rDelete the parent
    // relationship for " + ID (the item met again); an item with two parents
    // gives "Item " + ID + " has more than one parent." and root -1.
    struct TParentChain
    {
        qint64 root = -1;
        QList<qint64> chain; // root first, the starting item last
        QString error;       // empty when the chain was built
        bool ok() const { return error.isEmpty(); }
        // The chain joined with "->".
        QString text() const;
    };
    TParentChain parentChain(qint64 id);

    // Every descendant of an item (children, their children, ...), the item
    // itself last. A loop gives the "Links are corrupted" error and the walk
    // ends there.
    struct TDescendants
    {
        QList<qint64> ids;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };
    TDescendants descendants(qint64 id);

    // --- relations
    // A refusal shown as a message box (caption "Cannot Relate" or "Not
    // Found" and its text); empty when the relation was made.
    struct TRefusal
    {
        QString caption;
        QString text;
        bool refused() const { return !caption.isEmpty(); }
    };
    // Relates `thisId` to `otherId` with `kind` (seen from thisId): the
    // checks (the other exists, one parent per item, no loop in either
    // direction) and then the pair of rows, each with its change row, in one
    // transaction. Rows that exist already are not written again. The
    // transaction first holds both work requests' rows, so a second client
    // relating the same items waits for this one and then sees its rows.
    // A `thisId` that is not stored is refused with "Cannot Relate the Work
    // Request" / "The work request is not found: " + ID.
    // A write that fails throws, with nothing written; a kind other than
    // 0, 1 or 2 throws KestError.
    TRefusal createRelation(qint64 thisId, qint64 otherId, int kind);
    // Deletes the relation (thisId, kind, other) and its reciprocal row on
    // the other item, each when present, with a change row ("LogRel", the
    // old values) for each row deleted, all in one transaction: a failure
    // leaves both rows. `otherIdText` is the ID as the Related page shows
    // it; one that is no number throws KestError. A kind other than 0, 1 or 2
    // (a "Dependant" row) deletes nothing. Returns the rows deleted.
    int deleteRelation(qint64 thisId, const QString &otherIdText, int kind);

    // --- deleting
    struct TDependentCounts
    {
        int notes = 0;
        int relations = 0;
        int attachments = 0;
        bool any() const { return notes || relations || attachments; }
    };
    TDependentCounts dependentCounts(qint64 id);

    // Deletes a work request for good, in one transaction: its change rows are
    // replaced by one "Deleted" row, each relation row goes with its
    // reciprocal row on the other item, then the attachment rows (their files
    // stay), the note rows and the work request row. Throws (with nothing
    // deleted) when any of it fails, KestError when the work request is
    // gone already (another user deleted it) or there is no history.
    void deleteWorkRequest(qint64 id);

    // Called after each relation written or deleted (the project tree
    // rebuilds): with thisId after createRelation wrote a row, and with each
    // other item that lost its reciprocal row to a delete.
    std::function<void(qint64 id)> relationsChanged;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
