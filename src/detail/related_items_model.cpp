/*
 * Fills the Related grid from the relation rows of one work request. load() resets the model and
 * queries the relations table by ID. For each row, a second query checks that the other item still
 * exists in the log table before its ID, title and relationship name are filled in. The collected
 * items are assigned to m_items at the end, so a thrown read error leaves the model empty. The
 * view reads only m_items, padded to one blank row when there are none.
 */
#include "detail/related_items_model.h"

#include "database/catalog.h"
#include "database/linked_row_fields.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"

TRelatedItemsModel::TRelatedItemsModel(Engine::Database &database, const TCatalog &catalog, QObject *parent)
    : QAbstractTableModel(parent), m_database(database), m_catalog(catalog)
{
}

TRelatedItemsModel::~TRelatedItemsModel() = default;

int TRelatedItemsModel::load(qint64 id)
{
    beginResetModel();
    m_items.clear();
    m_id = id;
    struct EndReset
    {
        TRelatedItemsModel *model;
        // Ending the reset in a destructor keeps beginResetModel and endResetModel paired when the
        // early return or an exception leaves load().
        ~EndReset() { model->endResetModel(); }
    } endReset{this};
    // An ID of 0 or less leaves the model empty, with m_id still set to that ID.
    if (id <= 0)
        return 0;

    const TFieldNames &f = m_catalog.fields();
    const QString relationsTable = m_catalog.tableName(CatalogTable::LogRel);
    // Key order, so the grid lists the relations the same way every time.
    Engine::Query relations(&m_database,
                            QStringLiteral("SELECT * FROM %1 WHERE %2 = :id ORDER BY %2, %3, %4")
                                .arg(relationsTable, f.id, f.relation, f.otherId));
    relations.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    LinkedRowFields::installRelationRows(relations, &m_database, m_catalog);
    Engine::Query exists(
        &m_database,
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 = :id").arg(f.id, m_catalog.tableName(CatalogTable::Log)));

    QList<TItem> items;
    relations.open();
    // This is looked up once, not per row; a null result means the relations table has no kind
    // column.
    const Engine::Field *kindField = relations.findField(f.relation);
    for (; !relations.eof(); relations.next()) {
        TItem item;
        const Engine::Field *other = relations.fieldByName(f.otherId);
        // A null other ID, or an other item that no longer exists, still appends an item, left
        // blank, so the returned count includes it.
        if (!other->isNull()) {
            // One exists query is reused: it is closed, given the next ID and reopened for each
            // relation row.
            exists.close();
            exists.setParam(QStringLiteral("id"), other->asInteger(), Engine::FieldType::Integer);
            exists.open();
            if (!exists.isEmpty()) {
                item.id = other->asString();
                item.title = relations.fieldByName(f.relTitle)->asString();
                // A relation table without kinds holds peers only.
                item.kind = kindField && !kindField->isNull() ? int(kindField->asInteger()) : 0;
                item.relationship =
                    kindField ? relations.fieldByName(f.typeDesc)->asString() : LinkedRowFields::relationKindName(0);
            }
        }
        items << item;
    }
    m_items = items;
    return int(m_items.size());
}

void TRelatedItemsModel::clear()
{
    beginResetModel();
    m_items.clear();
    m_id = 0;
    endResetModel();
}

TRelatedItemsModel::TItem TRelatedItemsModel::item(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : TItem();
}

int TRelatedItemsModel::rowCount(const QModelIndex &parent) const
{
    // With no relations the grid keeps one blank row.
    return parent.isValid() ? 0 : std::max(1, int(m_items.size()));
}

int TRelatedItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TRelatedItemsModel::data(const QModelIndex &index, int role) const
{
    // Tooltips show the same text as the cell.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // item() returns a blank TItem for the padding row, so its cells show empty strings.
    const TItem shown = item(index.row());
    switch (index.column()) {
    case IdColumn:
        return shown.id;
    case TitleColumn:
        return shown.title;
    case RelationshipColumn:
        return shown.relationship;
    default:
        return {};
    }
}

QVariant TRelatedItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[] = {"ID", "Title", "Relationship"};
    // Sections outside 0..2 get no title.
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}
