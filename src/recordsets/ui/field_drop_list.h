#pragma once

#include <QListWidget>

// A list of fields (items show a label and carry the field name under
// Qt::UserRole) that the user reorders by dragging and fills by dragging a
// field in from its companion list, as the chosen sorts and columns of the
// Data Properties dialog are filled from their available fields. The list
// keeps no items of its own making: it tells the window which field came and
// where, and the window lists the fields anew.
class TFieldDropList : public QListWidget
{
    Q_OBJECT

public:
    // Drags of a field carry the source list's object name and the field name under this type.
    static const QString FieldMimeType;

    explicit TFieldDropList(QWidget *parent = nullptr);

    // Fields dragged from `companion` may be dropped here (it must have an object name).
    void acceptFieldsFrom(const QListWidget *companion);
    // Whether this list's own lines move by dragging.
    void setReorderable(bool reorderable);

    // The row a drop at `position` (in the viewport) goes before: the count below the last item.
    int dropRow(const QPoint &position) const;
    // The field a drag from `companion` carries, empty for any other drag.
    static QString draggedField(const QMimeData *mime, const QListWidget *companion);

signals:
    // A field of the companion list was dropped to go before `row`.
    void fieldDropped(const QString &fieldName, int row);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool fromCompanion(const QMimeData *mime) const;
    bool ownDrag(const QMimeData *mime) const;

    const QListWidget *m_companion = nullptr;
    bool m_reorderable = false;
};
