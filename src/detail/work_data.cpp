/*
 * Reads work requests as a tree and writes relation pairs and whole-request deletes. `Private`
 * builds every SQL text once from catalog table and field names and binds all values separately.
 * The parent and descendant walks each keep a visited set, so a loop ends them with an error.
 * `createRelation`, `deleteRelation` and `deleteWorkRequest` each do their checks and writes
 * inside one `runWrite` call. The `relationsChanged` callback runs only after that call has
 * returned, and only when something was written.
 */
#include "detail/work_data.h"

#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_table.h"
#include "detail/quil_change_history.h"
#include "platform/engine/bound_statements.h"
#include "platform/engine/database.h"
#include "platform/engine/driver.h"
#include "platform/engine/query.h"

#include <QSet>

#include <algorithm>

namespace {

using Row = QVariantList;

// The text given when a walk meets an item a second time; the `\r` breaks the line in the message
// shown.
QString corruptedLinks(qint64 id)
{
    return QStringLiteral("Links are corrupted.\rDelete the parent relationship for %1").arg(id);
}

QString cannotRelate(const QString &reason)
{
    return QStringLiteral("Cannot relate items.\r") + reason;
}

} // namespace

// Holds the database, catalog and optional history, and the prepared SQL texts, with helpers that
// run them; `?` and `:name` placeholders carry every value.
struct TWorkData::Private
{
    Private(Engine::Database &database, const TCatalog &catalog, TQuilChangeHistory *history)
        : database(database), catalog(catalog), history(history)
    {
        const TFieldNames &f = catalog.fields();
        const QString log = catalog.tableName(CatalogTable::Log);
        const QString relations = catalog.tableName(CatalogTable::LogRel);
        const QString notes = catalog.tableName(CatalogTable::LogCmt);
        const QString attachments = catalog.tableName(CatalogTable::LogAtt);
        // Ordered by the other ID, so with kind 1 it lists an item's parents and with kind 2 its
        // children in a stable order.
        relationsOfKindSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ? ORDER BY %1")
                                 .arg(f.otherId, relations, f.id, f.relation);
        relationsSql =
            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1, %2").arg(f.relation, f.otherId, relations, f.id);
        relationExistsSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ?")
                                .arg(relations, f.id, f.relation, f.otherId);
        // Named parameters because this text goes to an `Engine::Query` filled with `setParam`,
        // whose open row is handed to the history.
        relationRowSql = QStringLiteral("SELECT %2, %3, %4 FROM %1 WHERE %2 = :id AND %3 = :kind AND %4 = :other")
                             .arg(relations, f.id, f.relation, f.otherId);
        insertRelationSql =
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)").arg(relations, f.id, f.relation, f.otherId);
        deleteRelationSql =
            QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ? AND %4 = ?").arg(relations, f.id, f.relation, f.otherId);
        statusSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(f.status, log, f.id);
        // A write that changes nothing, to hold the work request's row until
        // the transaction ends: two clients relating the same items take turns.
        holdRequestSql = QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = ?").arg(log, f.id);
        // The three counts the window's pages show, in one statement: one
        // round trip (and one read transaction on SQLite) per record shown.
        const auto countOf = [&f](const QString &table) {
            return QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE %2 = ?)").arg(table, f.id);
        };
        // Each subquery has its own `?`, so the ID is bound three times, in the order notes,
        // relations, attachments.
        countsSql = QStringLiteral("SELECT %1, %2, %3").arg(countOf(notes), countOf(relations), countOf(attachments));
        deleteAttachmentsSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(attachments, f.id);
        deleteNotesSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(notes, f.id);
        deleteRequestSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(log, f.id);
    }

    void select(const QString &sql, const QVariantList &values, const std::function<void(const Row &)> &take)
    {
        Engine::BoundStatements::select(database, sql, values, take);
    }

    qint64 count(const QString &sql, const QVariantList &values)
    {
        qint64 n = 0;
        // Keeps the first column of the last row returned; with no rows the count stays 0.
        select(sql, values, [&n](const Row &row) { n = row.at(0).toLongLong(); });
        return n;
    }

    QList<qint64> ids(const QString &sql, const QVariantList &values)
    {
        QList<qint64> found;
        select(sql, values, [&found](const Row &row) { found << row.at(0).toLongLong(); });
        return found;
    }

    // Only inside a transaction, which the caller rolls back when this throws.
    qint64 execute(const QString &sql, const QVariantList &values)
    {
        return Engine::BoundStatements::execute(database, sql, values);
    }

    bool relationExists(qint64 id, int kind, qint64 other) { return count(relationExistsSql, {id, kind, other}) > 0; }

    // Writes one relation row and the change row that records it on the
    // history of the row's own work request.
    void insertRelation(qint64 id, int kind, qint64 other)
    {
        execute(insertRelationSql, {id, kind, other});
        if (!history)
            return;
        // The new row is read back as stored and passed to the history, with an empty set of
        // previous values and `false`, where `deleteRelation` passes the old values and `true`.
        Engine::Query row(&database, relationRowSql);
        row.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
        row.setParam(QStringLiteral("kind"), kind, Engine::FieldType::SmallInt);
        row.setParam(QStringLiteral("other"), other, Engine::FieldType::Integer);
        row.open();
        history->writeChange(id, {}, false, QStringLiteral("LogRel"), row);
    }

    // Deletes one relation row when it is there, with the change row that
    // records its old values; false when there was no such row.
    bool deleteRelation(qint64 id, int kind, qint64 other)
    {
        // Checked first, so a missing row writes neither a delete nor a change row, and callers
        // count only rows really removed.
        if (!relationExists(id, kind, other))
            return false;
        if (!history) {
            execute(deleteRelationSql, {id, kind, other});
            return true;
        }
        Engine::Query row(&database, relationRowSql);
        row.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
        row.setParam(QStringLiteral("kind"), kind, Engine::FieldType::SmallInt);
        row.setParam(QStringLiteral("other"), other, Engine::FieldType::Integer);
        row.open();
        // The old values are taken while the row still exists, before the delete runs.
        const TQuilChangeHistory::Values before = history->currentValues(row);
        execute(deleteRelationSql, {id, kind, other});
        history->writeChange(id, before, true, QStringLiteral("LogRel"), row);
        return true;
    }

    Engine::Database &database;
    const TCatalog &catalog;
    TQuilChangeHistory *history;

    QString relationsOfKindSql, relationsSql, relationExistsSql, relationRowSql;
    QString insertRelationSql, deleteRelationSql;
    QString statusSql, holdRequestSql;
    QString countsSql;
    QString deleteAttachmentsSql, deleteNotesSql, deleteRequestSql;
};

// A row (5, 1, 9), "9 is my parent", pairs with (9, 2, 5) on item 9; peers pair with peers.
int TWorkData::reciprocal(int kind)
{
    switch (kind) {
    case OtherIsParent:
        return OtherIsChild;
    case OtherIsChild:
        return OtherIsParent;
    default:
        return kind;
    }
}

TWorkData::TWorkData(Engine::Database &database, const TCatalog &catalog, TQuilChangeHistory *history)
    : d(std::make_unique<Private>(database, catalog, history))
{
}

TWorkData::~TWorkData() = default;

bool TWorkData::hasParent(qint64 id)
{
    // True for one kind-1 row or more; `parentChain` is what reports more than one.
    return !d->ids(d->relationsOfKindSql, {id, int(OtherIsParent)}).isEmpty();
}

bool TWorkData::exists(qint64 id)
{
    return statusOf(id).has_value();
}

std::optional<QString> TWorkData::statusOf(qint64 id)
{
    std::optional<QString> status;
    // The lambda runs only for a row found, so a missing ID leaves the optional empty.
    d->select(d->statusSql, {id}, [&status](const Row &row) { status = row.at(0).toString(); });
    return status;
}

QString TWorkData::TParentChain::text() const
{
    QStringList parts;
    for (const qint64 id : chain)
        parts << QString::number(id);
    return parts.join(QStringLiteral("->"));
}

// Walks up one parent at a time, putting each item in front. For item 7 with parent 3, 3 with
// parent 1, and 1 with none, the chain goes [7], [3, 7], [1, 3, 7] and the root is 1.
TWorkData::TParentChain TWorkData::parentChain(qint64 id)
{
    TParentChain result;
    QSet<qint64> visited;
    qint64 item = id;
    for (;;) {
        // For 3 whose parent is 5 and 5 whose parent is 3, the walk adds 3, then 5, then meets 3
        // again and reports 3.
        if (visited.contains(item)) {
            result.root = -1;
            result.error = corruptedLinks(item);
            return result;
        }
        result.chain.prepend(item);
        const QList<qint64> parents = d->ids(d->relationsOfKindSql, {item, int(OtherIsParent)});
        // The walk stops at the first item with two parents; the chain keeps the items met so far.
        if (parents.size() > 1) {
            result.root = -1;
            result.error = QStringLiteral("Item %1 has more than one parent.").arg(item);
            return result;
        }
        if (parents.isEmpty()) {
            result.root = item;
            return result;
        }
        visited.insert(item);
        item = parents.first();
    }
}

TWorkData::TDescendants TWorkData::descendants(qint64 id)
{
    // Depth first, each item after its own descendants, so the starting
    // item comes last. The stack holds the items still to expand and those
    // whose children are all listed.
    TDescendants result;
    // The start is marked as visited, so a child link back to it counts as a loop. For 1 with
    // children 2 and 3, and 2 with child 4, the list comes out 4, 2, 3, 1.
    QSet<qint64> visited{id};
    struct Step
    {
        qint64 id;
        bool expanded;
    };
    QList<Step> stack{{id, false}};
    while (!stack.isEmpty()) {
        const Step step = stack.takeLast();
        if (step.expanded) {
            result.ids << step.id;
            continue;
        }
        stack.append({step.id, true});
        const QList<qint64> children = d->ids(d->relationsOfKindSql, {step.id, int(OtherIsChild)});
        // Reversed, so the first child is listed first.
        for (auto child = children.crbegin(); child != children.crend(); ++child) {
            // A child met twice, whether through a loop or shared by two parents, ends the walk.
            // `ids` keeps only the items already finished.
            if (visited.contains(*child)) {
                result.error = corruptedLinks(*child);
                return result;
            }
            visited.insert(*child);
            stack.append({*child, false});
        }
    }
    return result;
}

TWorkData::TRefusal TWorkData::createRelation(qint64 thisId, qint64 otherId, int kind)
{
    // An unknown kind throws, and an item related to itself is refused, before any transaction is
    // opened.
    if (kind != Peer && kind != OtherIsParent && kind != OtherIsChild)
        throw KestError(QStringLiteral("Unknown relationship kind %1.").arg(kind));
    if (thisId == otherId)
        return {QStringLiteral("Cannot Relate"), QStringLiteral("Cannot relate an item to itself.")};

    TRefusal refusal;
    bool written = false;
    // The checks and both rows in one write transaction: a second client
    // relating the same items waits, and then sees this client's rows.
    d->database.runWrite([&] {
        // Both rows are held in ascending ID order whatever the direction. Two clients relating 4
        // and 9 the opposite way round therefore take them in the same order.
        for (const qint64 id : {std::min(thisId, otherId), std::max(thisId, otherId)})
            d->execute(d->holdRequestSql, {id});
        // Relation rows of an item that is not there would be left behind
        // for good (another user may have deleted it meanwhile).
        if (!exists(thisId)) {
            refusal = {QStringLiteral("Cannot Relate the Work Request"),
                       QStringLiteral("The work request is not found: %1").arg(thisId)};
            return;
        }
        if (!exists(otherId)) {
            refusal = {QStringLiteral("Not Found"),
                       cannotRelate(QStringLiteral("Record does not exist: %1.").arg(otherId))};
            return;
        }
        if (kind != Peer) {
            // With kind 1, thisId gains a parent; with kind 2, otherId gains thisId as its parent.
            // Whichever gains a parent must not have one already.
            const qint64 secondParent = kind == OtherIsParent ? thisId : otherId;
            if (hasParent(secondParent)) {
                refusal = {QStringLiteral("Cannot Relate"),
                           cannotRelate(QStringLiteral("Work Request %1 already has a parent.").arg(secondParent))};
                return;
            }
            const auto alreadyChild = [thisId](const TParentChain &chain) {
                return QStringLiteral("Work Request %1 is already a child in this tree.\r\rLinkage: %2")
                    .arg(thisId)
                    .arg(chain.text());
            };
            // Given a parent, this item was just seen to have none: its chain
            // is itself alone, with nothing more to read.
            const TParentChain chain =
                kind == OtherIsParent ? TParentChain{thisId, {thisId}, QString()} : parentChain(thisId);
            if (!chain.ok()) {
                refusal = {QStringLiteral("Cannot Relate"), cannotRelate(chain.error)};
                return;
            }
            // For kind 2, otherId was just seen to have no parent, so if it is in thisId's chain
            // it can only be the root. Making it thisId's child would then close a loop.
            if (chain.root == otherId && chain.chain.size() > 1) {
                refusal = {QStringLiteral("Cannot Relate"), cannotRelate(alreadyChild(chain))};
                return;
            }
            // This item has no parent yet, so the walk above cannot see the
            // new parent below it; walking up from the new parent can, and a
            // relation that would close a loop is refused.
            if (kind == OtherIsParent) {
                const TParentChain above = parentChain(otherId);
                if (!above.ok()) {
                    refusal = {QStringLiteral("Cannot Relate"), cannotRelate(above.error)};
                    return;
                }
                // The new parent's ancestors include thisId, so thisId is already above it and the
                // link would close a loop.
                if (above.chain.contains(thisId)) {
                    refusal = {QStringLiteral("Cannot Relate"), cannotRelate(alreadyChild(above))};
                    return;
                }
            }
        }
        // Each row of the pair is checked on its own, so a pair stored only on one side gets
        // completed, and a complete pair writes nothing.
        if (!d->relationExists(thisId, kind, otherId)) {
            d->insertRelation(thisId, kind, otherId);
            written = true;
        }
        if (!d->relationExists(otherId, reciprocal(kind), thisId)) {
            d->insertRelation(otherId, reciprocal(kind), thisId);
            written = true;
        }
    });
    // Called after the transaction has ended, and not on a refusal or when both rows were already
    // there.
    if (written && relationsChanged)
        relationsChanged(thisId);
    return refusal;
}

int TWorkData::deleteRelation(qint64 thisId, const QString &otherIdText, int kind)
{
    bool numeric = false;
    // " 42 " gives 42; empty text or "42a" fails the conversion and throws.
    const qint64 otherId = otherIdText.trimmed().toLongLong(&numeric);
    if (!numeric)
        throw KestError(QStringLiteral("%1 is not a work request ID.").arg(otherIdText));
    // Kinds such as 3 return 0 before any transaction is opened.
    if (kind != Peer && kind != OtherIsParent && kind != OtherIsChild)
        return 0;
    int deleted = 0;
    d->database.runWrite([&] {
        deleted = 0;
        if (d->deleteRelation(thisId, kind, otherId))
            ++deleted;
        if (d->deleteRelation(otherId, reciprocal(kind), thisId))
            ++deleted;
    });
    if (deleted && relationsChanged)
        relationsChanged(thisId);
    return deleted;
}

TWorkData::TDependentCounts TWorkData::dependentCounts(qint64 id)
{
    TDependentCounts counts;
    // The same ID fills all three subqueries; with no row returned the counts stay 0.
    d->select(d->countsSql, {id, id, id}, [&counts](const Row &row) {
        counts.notes = row.at(0).toInt();
        counts.relations = row.at(1).toInt();
        counts.attachments = row.at(2).toInt();
    });
    return counts;
}

void TWorkData::deleteWorkRequest(qint64 id)
{
    // Refused before anything is written, since the "Deleted" row is written in the same
    // transaction as the deletes.
    if (!d->history)
        throw KestError(QStringLiteral("Work Request %1 cannot be deleted without its change history.").arg(id));
    QList<qint64> related;
    d->database.runWrite([&] {
        d->history->writeDeleted(id);
        QList<QPair<int, qint64>> relations;
        // All relation rows are read into a list first, and only then deleted one by one.
        d->select(d->relationsSql, {id}, [&relations](const Row &row) {
            relations.append({row.at(0).toInt(), row.at(1).toLongLong()});
        });
        for (const auto &[kind, other] : std::as_const(relations)) {
            // Each relation row is deleted with its reciprocal row on the other item: (id, 1,
            // other) goes with (other, 2, id).
            d->execute(d->deleteRelationSql, {other, reciprocal(kind), id});
            d->execute(d->deleteRelationSql, {id, kind, other});
            // An item related in more than one way is listed once, so the callback runs once for
            // it.
            if (!related.contains(other))
                related << other;
        }
        // The attached files themselves stay where they are.
        d->execute(d->deleteAttachmentsSql, {id});
        d->execute(d->deleteNotesSql, {id});
        // No row deleted means the work request was already gone; throwing inside the transaction
        // means nothing is deleted.
        if (d->execute(d->deleteRequestSql, {id}) == 0)
            throw KestError(QStringLiteral("Work Request %1 not found.").arg(id));
    });
    // Runs after the transaction, once for each item that lost a reciprocal row.
    if (relationsChanged)
        for (const qint64 other : std::as_const(related))
            relationsChanged(other);
}
