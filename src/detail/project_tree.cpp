/*
 * Builds the Project Tree outline for a work request and carries out the window's Add and Delete
 * buttons. The constructor prepares three statements from the catalog's table and field names.
 * build() asks the work data for the item's parent chain, then addDescendants reads the root and
 * its whole family level by level and lays it out depth first, and addPeers appends the peers
 * section. Every read goes through select(), which counts statements. The outline's four parallel
 * lists grow together through addLine, so one line index addresses a line's text, status, ID and
 * parent.
 */
#include "detail/project_tree.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "database/catalog.h"
#include "detail/relate_choices.h"
#include "detail/work_data.h"
#include "platform/engine/bound_statements.h"

#include <QHash>
#include <QSet>

#include <exception>

namespace {

using Row = QVariantList;

// Identifiers per statement of an "IN" list: well under what either
// database binds in one statement.
constexpr int IdsPerStatement = 500;

// build() compares the parent chain's error against this text, so it must stay the start of what
// corruptedLinks returns; otherwise a loop found up the chain would be treated as having no root
// rather than ending the build.
const QString CorruptedPrefix = QStringLiteral("Links are corrupted.");

QString corruptedLinks(qint64 id)
{
    return QStringLiteral("Links are corrupted.\rDelete the parent relationship for %1").arg(id);
}

// Builds an "IN" list of bound parameters: a count of 3 gives "?,?,?", and 0 gives an empty
// string. Each item takes at most two characters, which is what the reserve allows for.
QString placeholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

// A KestError supplies its own message; any other exception's what() is read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return kest->message();
    return QString::fromUtf8(error.what());
}

// ID 0 stands for a work request not saved yet.
QString itemName(qint64 id)
{
    return id == 0 ? QStringLiteral("New Work Request") : QStringLiteral("Work Request %1").arg(id);
}

// The only place lines are appended, which keeps lines, statuses, ids and parents the same length.
void addLine(TProjectTree::TOutline &outline, const QString &text, const QString &status, qint64 id, qint64 parent)
{
    outline.lines << text;
    outline.statuses << status;
    outline.ids << id;
    outline.parents << parent;
}

} // namespace

// For "  42   Fix login", trimming gives "42   Fix login" and the text before the blank, "42",
// gives 42. A line with no blank is read whole, and a heading such as "Tree" is not numeric and
// gives 0.
qint64 TProjectTree::TOutline::idOfLine(const QString &line)
{
    const QString text = line.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    bool numeric = false;
    const qint64 id = (blank < 0 ? text : text.left(blank)).toLongLong(&numeric);
    return numeric ? id : 0;
}

TProjectTree::TProjectTree(Engine::Database &database, const TCatalog &catalog, TWorkData &workData)
    : m_database(database), m_workData(workData)
{
    const TFieldNames &f = catalog.fields();
    const QString log = catalog.tableName(CatalogTable::Log);
    const QString relations = catalog.tableName(CatalogTable::LogRel);
    // The title and status of one work request, looked up by ID; used for the root line and by
    // Add.
    m_requestSql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?").arg(f.title, f.status, log, f.id);
    // A level's children with what their lines show; a child missing in the
    // work requests comes with a null ID, so the walk still goes below it.
    m_childrenSql = QStringLiteral("SELECT r.%1, r.%2, l.%1, l.%3, l.%4 FROM %5 r LEFT JOIN %6 l ON l.%1 = r.%2 "
                                   "WHERE r.%7 = %8 AND r.%1 IN (%IDS%) ORDER BY r.%1, r.%2")
                        .arg(f.id, f.otherId, f.title, f.status, relations, log, f.relation)
                        .arg(int(TWorkData::OtherIsChild));
    // The item's peer relations. The LEFT JOIN keeps a peer that is gone from the work requests,
    // with a null ID, so addPeers still sees that a relation exists.
    m_peersSql = QStringLiteral("SELECT r.%1, l.%2, l.%3, l.%4 FROM %5 r LEFT JOIN %6 l ON l.%2 = r.%1 "
                                "WHERE r.%2 = ? AND r.%7 = %8 ORDER BY r.%1")
                     .arg(f.otherId, f.id, f.title, f.status, relations, log, f.relation)
                     .arg(int(TWorkData::Peer));
}

void TProjectTree::select(const QString &sql, const QVariantList &values, const std::function<void(const Row &)> &take)
{
    // Counted before running, so a statement that throws is still counted.
    ++m_statementsRun;
    Engine::BoundStatements::select(m_database, sql, values, take);
}

QString TProjectTree::caption(qint64 id)
{
    return QStringLiteral("Project Tree - ") + itemName(id);
}

QString TProjectTree::lineText(int level, qint64 id, const QString &title)
{
    // Level 2, ID 7 and title "Fix" give "  7   Fix".
    return QString(level, QLatin1Char(' ')) + QString::number(id) + QStringLiteral("   ") + title;
}

TProjectTree::TOutline TProjectTree::build(qint64 id)
{
    TOutline outline;
    outline.itemId = id;
    const TWorkData::TParentChain chain = m_workData.parentChain(id);
    // Only a loop up the chain ends the build with no lines. A chain that is otherwise not ok
    // leaves root at -1, so the outline shows the heading and the peers only.
    if (chain.error.startsWith(CorruptedPrefix)) {
        outline.error = chain.error;
        return outline;
    }
    // Two parents somewhere up the chain: no root, the tree part stays empty.
    outline.root = chain.ok() ? chain.root : -1;

    addLine(outline, QStringLiteral("Tree"), QString(), 0, 0);
    if (outline.root >= 0)
        addDescendants(outline);
    // A loop found below the root ends the build here: the outline keeps the lines made so far and
    // has no peers section.
    if (!outline.error.isEmpty())
        return outline;
    addPeers(outline);
    return outline;
}

void TProjectTree::addDescendants(TOutline &outline)
{
    const qint64 root = outline.root;
    bool rootStored = false;
    select(m_requestSql, {root}, [&](const Row &row) {
        rootStored = true;
        addLine(outline, lineText(1, root, row.at(0).toString()), row.at(1).toString(), root, 0);
    });
    // A root missing from the work requests leaves the tree with its heading only.
    if (!rootStored)
        return;
    if (root == outline.itemId)
        outline.ownLine = 1;

    // Read the whole family a level at a time. An item met again is not
    // read again, so a loop cannot keep the reading going; the outline
    // below reports it.
    QHash<qint64, QList<TChild>> children;
    // An ID read once is never queued again, but the edge leading to it is still kept under its
    // parent, so the depth-first walk below meets the item twice and reports it.
    QSet<qint64> read{root};
    QList<qint64> level{root};
    while (!level.isEmpty()) {
        QList<qint64> next;
        // A level of 1200 items runs three statements, for 500, 500 and 200 IDs. Because each ID
        // enters a level at most once, every parent's children come from one statement, in key
        // order.
        for (qsizetype from = 0; from < level.size(); from += IdsPerStatement) {
            const QList<qint64> slice = level.mid(from, IdsPerStatement);
            QVariantList values;
            for (const qint64 item : slice)
                values << item;
            QString sql = m_childrenSql;
            // Works on a copy of the template, because the last slice of a level can be shorter
            // than the rest.
            sql.replace(QLatin1String("%IDS%"), placeholders(slice.size()));
            select(sql, values, [&](const Row &row) {
                const qint64 parent = row.at(0).toLongLong();
                TChild child;
                child.id = row.at(1).toLongLong();
                child.stored = !row.at(2).isNull();
                child.title = row.at(3).toString();
                child.status = row.at(4).toString();
                children[parent] << child;
                if (!read.contains(child.id)) {
                    read.insert(child.id);
                    next << child.id;
                }
            });
        }
        level = next;
    }

    // Depth first, children in key order; a child missing in the work
    // requests has no line, but its own children are still shown.
    struct Step
    {
        qint64 id;
        qint64 parent;
        int level;
        bool stored;
        QString title;
        QString status;
    };
    // The root counts as already visited, so a relation leading back to it is reported like any
    // other item reached a second time. This also happens when one item sits under two parents in
    // the family.
    QSet<qint64> visited{root};
    QList<Step> stack;
    // Pushes in reverse so takeLast pops in key order: children 3, 5 and 9 are pushed as 9, 5, 3,
    // and 3 comes off first.
    const auto pushChildren = [&](qint64 parent, int childLevel) {
        const QList<TChild> list = children.value(parent);
        for (auto child = list.crbegin(); child != list.crend(); ++child)
            stack.append({child->id, parent, childLevel, child->stored, child->title, child->status});
    };
    pushChildren(root, 2);
    while (!stack.isEmpty()) {
        const Step step = stack.takeLast();
        if (visited.contains(step.id)) {
            outline.error = corruptedLinks(step.id);
            return;
        }
        visited.insert(step.id);
        // The size before addLine is the index of the line about to be added. A child missing in
        // the work requests gets no line, yet its children still go one level deeper than it.
        if (step.stored) {
            if (step.id == outline.itemId)
                outline.ownLine = int(outline.lines.size());
            addLine(outline, lineText(step.level, step.id, step.title), step.status, step.id, step.parent);
        }
        pushChildren(step.id, step.level + 1);
    }
}

void TProjectTree::addPeers(TOutline &outline)
{
    // The index the heading is about to take; isPeerLine and retargets use these two marks to tell
    // tree lines from peer lines.
    outline.peersHeading = int(outline.lines.size());
    addLine(outline, QStringLiteral("Peers of ") + itemName(outline.itemId), QString(), 0, 0);
    outline.firstPeerLine = int(outline.lines.size());
    bool anyRow = false;
    select(m_peersSql, {outline.itemId}, [&](const Row &row) {
        // Set even for a peer that is gone, so "None" appears only when no peer relation exists at
        // all; if every peer is gone, the section has no line at all.
        anyRow = true;
        if (row.at(1).isNull())
            return; // the peer is gone from the work requests
        const qint64 peer = row.at(0).toLongLong();
        addLine(outline, lineText(1, peer, row.at(2).toString()), row.at(3).toString(), peer, 0);
    });
    if (!anyRow)
        addLine(outline, QStringLiteral(" None"), QString(), 0, 0);
}

bool TProjectTree::retargets(const TOutline &outline, int line)
{
    // With no peers section (-1), every line that names an item counts as a tree line.
    return !outline.isHeading(line) && (outline.peersHeading < 0 || line < outline.peersHeading);
}

bool TProjectTree::canAdd(const TOutline &outline, int line, bool canEdit)
{
    // Only a root of exactly 0 refuses; the -1 of an item with two parents still allows Add.
    return canEdit && !outline.isHeading(line) && outline.root != 0;
}

bool TProjectTree::canDelete(const TOutline &outline, int line, bool canEdit)
{
    // Below the root line: the root has no parent relation to delete.
    return canEdit && !outline.isHeading(line) && line > 1;
}

TProjectTree::TDeleteTarget TProjectTree::deleteTarget(const TOutline &outline, int line)
{
    TDeleteTarget target;
    // Headings, the "Tree" line and the root line give an invalid target (kind -1).
    if (outline.isHeading(line) || line <= 1)
        return target;
    if (outline.isPeerLine(line)) {
        target.id = outline.itemId;
        target.otherId = outline.ids.at(line);
        target.kind = TWorkData::Peer;
        return target;
    }
    // A tree line: the relation between the line's item and its parent
    // (for the tree's own line, its own parent relation).
    target.id = outline.ids.at(line);
    // The parent recorded when the line was laid out, which can be a child that is missing in the
    // work requests and has no line of its own.
    target.otherId = outline.parents.at(line);
    target.kind = TWorkData::OtherIsParent;
    return target;
}

QString TProjectTree::deleteQuestion(const TDeleteTarget &target)
{
    return TRelatedCommands::deleteQuestion(target.kind);
}

bool TProjectTree::addRelationship(const TOutline &outline, const TRelatedCommands::AskRelation &ask)
{
    const qint64 id = outline.itemId;
    bool hasParent = false;
    QString title;
    try {
        bool stored = false;
        select(m_requestSql, {id}, [&](const Row &row) {
            stored = true;
            title = row.at(0).toString();
        });
        // The lookup runs even for an ID of 0 or less, which is then refused with the same message
        // as an item that is not stored.
        if (id <= 0 || !stored) {
            messageBox(QStringLiteral("Cannot Relate the Work Request"),
                       QStringLiteral("The work request is not found: %1").arg(id), MsgIconStop);
            return false;
        }
        hasParent = m_workData.hasParent(id);
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Cannot Relate"), errorText(error), MsgIconStop);
        return false;
    }

    const TRelateChoices choices(id, title, hasParent);
    // With no dialog callback, nothing is asked and nothing is written.
    const std::optional<TRelatedCommands::TAnswer> answer = ask ? ask(choices) : std::nullopt;
    if (!answer || TRelateChoices::isEmptyId(answer->otherId))
        return false;
    const QString otherText = answer->otherId.trimmed();
    bool numeric = false;
    // "  12 " trims to "12" and reads as 12; "12a" is not numeric and gets the "Not Found"
    // message.
    const qint64 otherId = otherText.toLongLong(&numeric);
    // Tested before the positive-ID check so that relating an item to itself gets its own message.
    if (numeric && otherId == id) {
        messageBox(QStringLiteral("Cannot Relate"), QStringLiteral("Cannot relate an item to itself."), MsgIconStop);
        return false;
    }
    if (!numeric || otherId <= 0) {
        messageBox(QStringLiteral("Not Found"),
                   QStringLiteral("Cannot relate items.\rRecord does not exist: ") + otherText + QLatin1Char('.'),
                   MsgIconStop);
        return false;
    }
    try {
        const TWorkData::TRefusal refusal =
            m_workData.createRelation(id, otherId, TRelateChoices::kindOf(answer->choice));
        if (refusal.refused()) {
            messageBox(refusal.caption, refusal.text, MsgIconStop);
            return false;
        }
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Cannot Relate"), errorText(error), MsgIconStop);
        return false;
    }
    return true;
}

bool TProjectTree::deleteRelationship(const TOutline &outline, int line)
{
    const TDeleteTarget target = deleteTarget(outline, line);
    // Nothing to delete is never confirmed.
    if (!target.valid() || target.otherId <= 0)
        return false;
    if (messageBox(QStringLiteral("Confirm Delete Relationship"), deleteQuestion(target), MsgIconQuestion,
                   MsgButtons::YesNo)
        != IdYes)
        return false;
    try {
        // The work data takes the other item's ID as text.
        const int deleted = m_workData.deleteRelation(target.id, QString::number(target.otherId), target.kind);
        if (deleted == 0) {
            // Another user deleted it meanwhile: say so rather than nothing.
            messageBox(QStringLiteral("Cannot Delete Relationship"),
                       QStringLiteral("The relationship is not found; another user may have deleted it."), MsgIconStop);
            return false;
        }
    } catch (const std::exception &error) {
        messageBox(QStringLiteral("Cannot Delete Relationship"), errorText(error), MsgIconStop);
        return false;
    }
    return true;
}
