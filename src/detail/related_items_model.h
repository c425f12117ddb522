#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class TCatalog;

namespace Engine {
class Database;
}

// The related items of one work request as the Related page's grid shows
// them: one row per relation row, in key order, with the other item's ID,
// its title and the kind's name ("Peer", "Parent", "Child", "Dependant").
// A relation whose other item is gone is counted but its row stays blank;
// with no relations the grid keeps one blank row.
//
// The rows are read when load() is called and kept until the next load; the
// model never reads while a view paints.
class TRelatedItemsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { IdColumn = 0, TitleColumn = 1, RelationshipColumn = 2 };

    // One grid row; blank (no ID) for a relation to a missing item.
    struct TItem
    {
        QString id;
        QString title;
        QString relationship;
        int kind = -1; // the stored kind; -1 in a blank row
        bool isBlank() const { return id.isEmpty(); }
    };

    TRelatedItemsModel(Engine::Database &database, const TCatalog &catalog, QObject *parent = nullptr);
    ~TRelatedItemsModel() override;

    // Reads the relation rows of work request `id` (none for 0 or less) and
    // returns how many there are. Throws when they cannot be read (the grid
    // is left empty).
    int load(qint64 id);
    // Forgets the rows (a new work request has none yet).
    void clear();
    qint64 shownId() const { return m_id; }
    // The relation rows counted by the last load.
    int relationCount() const { return int(m_items.size()); }
    // The grid row `row`; a blank item outside the rows.
    TItem item(int row) const;

    // --- QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Engine::Database &m_database;
    const TCatalog &m_catalog;
    QList<TItem> m_items;
    qint64 m_id = 0;
};
