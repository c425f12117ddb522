/*
 * Lets a list widget take part in two kinds of drag: moving its own lines, which the standard list
 * behaviour handles, and receiving a field dragged from one companion list, which it answers only
 * with the fieldDropped signal. Every drag the list starts carries, besides the standard item
 * data, an extra format with the source list's object name and the first item's field name on two
 * lines. draggedField parses that back and matches the name against a given list, and that is how
 * ownDrag and fromCompanion tell the two kinds apart. The enter, move and drop handlers all test
 * an own drag first, then the companion.
 */
#include "recordsets/ui/field_drop_list.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

const QString TFieldDropList::FieldMimeType = QStringLiteral("application/x-kest-field");

TFieldDropList::TFieldDropList(QWidget *parent) : QListWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TFieldDropList::acceptFieldsFrom(const QListWidget *companion)
{
    m_companion = companion;
}

void TFieldDropList::setReorderable(bool reorderable)
{
    m_reorderable = reorderable;
}

int TFieldDropList::dropRow(const QPoint &position) const
{
    const QModelIndex target = indexAt(position);
    if (!target.isValid())
        return count();
    // The lower half of a line means after it.
    const QRect line = visualRect(target);
    // Example: a drop over row 3 below that line's middle gives 4, above it gives 3.
    return position.y() > line.center().y() ? target.row() + 1 : target.row();
}

QString TFieldDropList::draggedField(const QMimeData *mime, const QListWidget *companion)
{
    if (!mime || !companion || !mime->hasFormat(FieldMimeType))
        return QString();
    const QList<QByteArray> parts = mime->data(FieldMimeType).split('\n');
    // The data must split into exactly two parts, so a field name holding a line break gives more
    // parts and is refused.
    if (parts.size() != 2 || QString::fromUtf8(parts.at(0)) != companion->objectName())
        return QString();
    return QString::fromUtf8(parts.at(1));
}

QStringList TFieldDropList::mimeTypes() const
{
    return QListWidget::mimeTypes() << FieldMimeType;
}

QMimeData *TFieldDropList::mimeData(const QList<QListWidgetItem *> &items) const
{
    // The item data of the standard form serves moves inside the list; the field form serves the companion.
    QMimeData *mime = QListWidget::mimeData(items);
    if (mime && !items.isEmpty())
        mime->setData(FieldMimeType, objectName().toUtf8() + '\n' + items.front()->data(Qt::UserRole).toString().toUtf8());
    return mime;
}

bool TFieldDropList::fromCompanion(const QMimeData *mime) const
{
    return !draggedField(mime, m_companion).isEmpty();
}

bool TFieldDropList::ownDrag(const QMimeData *mime) const
{
    // A list that is not reorderable treats its own lines like any other drag, so they fall
    // through to the companion test.
    return m_reorderable && !draggedField(mime, this).isEmpty();
}

void TFieldDropList::dragEnterEvent(QDragEnterEvent *event)
{
    if (ownDrag(event->mimeData())) {
        QListWidget::dragEnterEvent(event);
    } else if (fromCompanion(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TFieldDropList::dragMoveEvent(QDragMoveEvent *event)
{
    if (ownDrag(event->mimeData())) {
        QListWidget::dragMoveEvent(event);
    } else if (fromCompanion(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TFieldDropList::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (ownDrag(mime)) {
        QListWidget::dropEvent(event);
        return;
    }
    const QString field = draggedField(mime, m_companion);
    if (field.isEmpty()) {
        event->ignore();
        return;
    }
    // A copy: the companion keeps its line, and the window lists both anew.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The row is worked out from the drop position in viewport coordinates, so the window can
    // insert the field there.
    emit fieldDropped(field, dropRow(event->position().toPoint()));
}
