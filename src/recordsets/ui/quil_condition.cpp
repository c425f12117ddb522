/*
 * Shows a filter's conditions as an indented list that the user edits by keyboard, double-click
 * and drag and drop. A TFilterOutline holds the conditions; the widget's items are rebuilt from it
 * after each change, so row numbers are outline indices. Adding and editing go through requestFor,
 * the replaceable condition editor and applyEdit. Dropping a line moves it within the outline, and
 * dropping a field from the attached field list adds a condition on that field. Each successful
 * change refreshes the list and emits OnChanged.
 */
#include "recordsets/ui/quil_condition.h"

#include "core/message_box.h"
#include "core/startup_state.h"
#include "database/sql_dialect.h"
#include "platform/engine/dataset.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_value_source.h"
#include "recordsets/ui/filter_def_form.h"

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTextDocument>

// Its payload is the dragged row as decimal text, so only drags started by an outline carry it.
const QString TQuilCondition::LineMimeType = QStringLiteral("application/x-kest-filter-line");

namespace {

// The format Qt's item views use for dragged items; drops from the attached field list arrive
// under it.
const QString ItemListMimeType = QStringLiteral("application/x-qabstractitemmodeldatalist");
// Pixels per indent level: a line at level 2 starts 32 pixels to the right.
constexpr int IndentWidth = 16;

// Lines are shifted right by their level.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted = option;
        // Only the left edge moves, so the text is drawn in the narrowed rectangle with the right
        // edge unchanged.
        shifted.rect.adjust(index.data(TQuilCondition::IndentRole).toInt() * IndentWidth, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

// The field name of the first item of a drag out of a list widget.
QString draggedFieldName(const QMimeData *mime)
{
    // Each encoded item is a row, a column and a role-to-value map; only the first item is read,
    // since the loop returns on its first pass.
    QByteArray encoded = mime->data(ItemListMimeType);
    QDataStream stream(&encoded, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        int row = 0, column = 0;
        QMap<int, QVariant> roles;
        stream >> row >> column >> roles;
        const QString name = roles.value(Qt::UserRole).toString();
        // Qt::UserRole is preferred; an item without it gives its display text instead.
        return name.isEmpty() ? roles.value(Qt::DisplayRole).toString() : name;
    }
    // No data under the format, or an empty stream, gives an empty name, which dropEvent ignores.
    return QString();
}

} // namespace

TQuilCondition::TQuilCondition(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("QuilCondition"));
    // The delegate is parented to the widget, so it is deleted with it.
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The default editor opens the form as a child of this widget; setConditionEditor replaces it.
    m_editor = [this](const TFilterDefRequest &request) { return TFilterDefForm::edit(request, this); };
    // The item is turned back into its row, since the outline works by index.
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { editCondition(row(item)); });
}

void TQuilCondition::loadFrom(const TFilterList &list)
{
    m_outline.load(list);
    // No row is selected after a load.
    refresh(-1);
}

void TQuilCondition::storeTo(TFilterList &list) const
{
    m_outline.store(list);
}

void TQuilCondition::refresh(int selectedRow)
{
    // Every item is rebuilt, so items stay in step with the outline indices after any insert,
    // delete or move.
    clear();
    for (int i = 0; i < m_outline.count(); ++i) {
        auto *line = new QListWidgetItem(m_outline.lineText(i), this);
        line->setData(IndentRole, m_outline.indent(i));
    }
    // Conditions hold values from shared definitions: the hint shows them as written.
    setToolTip(Qt::convertFromPlainText(m_outline.groupingText(), Qt::WhiteSpaceNoWrap));
    // A row out of range, such as -1 after the last line is deleted, leaves nothing selected.
    if (selectedRow >= 0 && selectedRow < count())
        setCurrentRow(selectedRow);
}

TFilterDefRequest TQuilCondition::requestFor(const QString &fieldName, int edited, int position) const
{
    const TFilterList &conditions = m_outline.conditions();
    const Engine::Dataset *dataset = conditions.dataset();
    // Without a dataset the field cannot be looked up, and the name is used as both name and
    // label.
    const Engine::Field *field = dataset ? dataset->findField(fieldName) : nullptr;

    TFilterDefRequest request;
    request.fieldName = field ? field->fieldName() : fieldName;
    request.fieldLabel = field ? field->displayLabel() : fieldName;
    // The type is taken from the first source that knows it: the dataset's field, then the edited
    // condition's stored type, then the hook's lookup by table name; otherwise the request keeps
    // its own default.
    if (field)
        request.fieldType = field->dataType();
    else if (edited >= 0 && conditions.item(edited).dataType != Engine::FieldType::Unknown)
        request.fieldType = conditions.item(edited).dataType;
    else if (const Engine::FieldType resolved = FilterHooks::resolveFieldType(conditions.tableName(), fieldName);
             resolved != Engine::FieldType::Unknown)
        request.fieldType = resolved;
    request.context = m_context;
    request.advanced = m_advanced;
    request.conditions = conditions;
    request.edited = edited;
    request.requestedPosition = position;
    request.changeMatching = m_changeMatching;
    // Matching case is offered outside SQL mode, and in SQL mode only when the dialect says text
    // tests match case.
    request.matchCaseAvailable = !startupState().sqlMode || FilterHooks::dialect().sql().memoTestsMatchCase();
    request.lookupValues = FilterValueSource::valuesFor(dataset, request.fieldName);
    return request;
}

bool TQuilCondition::addCondition(const QString &fieldName, int position)
{
    // -1 as `edited` marks a new condition; `position` tells the outline where to place it.
    return applyEdit(m_editor(requestFor(fieldName, -1, position)), -1);
}

bool TQuilCondition::editCondition(int row)
{
    if (row < 0 || row >= m_outline.count())
        return false;
    // The row doubles as the condition index, because refresh builds one item per condition in
    // order.
    return applyEdit(m_editor(requestFor(m_outline.conditions().item(row).fieldName, row, -1)), row);
}

bool TQuilCondition::applyEdit(const std::optional<TFilterDefResult> &result, int edited)
{
    // No result means the editor was cancelled: nothing changes and no signal is sent.
    if (!result)
        return false;
    // place returns the condition's row in the outline, or a negative number when it was not
    // placed.
    const int placed = m_outline.place(result->condition, edited, result->partner, result->useOr);
    if (placed < 0)
        return false;
    refresh(placed);
    emit OnChanged();
    return true;
}

void TQuilCondition::deleteSelected()
{
    const int selected = currentRow();
    // The beep answers a delete with no current row, or with a current row that is not selected.
    if (selected < 0 || !currentItem() || !currentItem()->isSelected()) {
        QApplication::beep();
        return;
    }
    m_outline.remove(selected);
    // With three lines and row 2 deleted, two remain and row min(2, 1) = 1 is selected; deleting
    // the only line gives -1, which selects nothing.
    refresh(std::min(selected, m_outline.count() - 1));
    emit OnChanged();
}

bool TQuilCondition::moveLine(int from, int onto)
{
    int movedTo = -1;
    // movedTo receives the line's new row, which is used only when the result is Moved.
    switch (m_outline.move(from, onto, false, &movedTo)) {
    case TFilterOutline::MoveResult::BelowItself:
        messageBox(QStringLiteral("Cannot move to sub item"), QStringLiteral("A item cannot be moved below itself."),
                   MsgIconWarning);
        return false;
    case TFilterOutline::MoveResult::Unchanged:
        return false;
    case TFilterOutline::MoveResult::Moved:
        break;
    }
    refresh(movedTo);
    emit OnChanged();
    return true;
}

QStringList TQuilCondition::mimeTypes() const
{
    return {LineMimeType};
}

QMimeData *TQuilCondition::mimeData(const QList<QListWidgetItem *> &items) const
{
    if (items.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    // Only the first item's row is sent; the list allows a single selection. Row 3 is sent as "3".
    mime->setData(LineMimeType, QByteArray::number(row(items.front())));
    return mime;
}

Qt::DropActions TQuilCondition::supportedDropActions() const
{
    // Lines are moved, and field drops are copied so the field list keeps its item.
    return Qt::MoveAction | Qt::CopyAction;
}

bool TQuilCondition::acceptsDrop(const QMimeData *mime) const
{
    // Field drops are accepted only while a field list is attached.
    return mime->hasFormat(LineMimeType) || (m_fieldList && mime->hasFormat(ItemListMimeType));
}

void TQuilCondition::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TQuilCondition::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TQuilCondition::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // The index is invalid when the drop lands below the last line.
    const QModelIndex target = indexAt(event->position().toPoint());
    if (mime->hasFormat(LineMimeType)) {
        event->setDropAction(Qt::IgnoreAction); // the outline moves the line itself
        event->accept();
        // A line dropped on empty space is accepted but not moved.
        if (target.isValid())
            moveLine(mime->data(LineMimeType).toInt(), target.row());
        return;
    }
    if (m_fieldList && mime->hasFormat(ItemListMimeType)) {
        // Copy, so the source list does not remove the dragged field.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        const QString fieldName = draggedFieldName(mime);
        if (!fieldName.isEmpty())
            addCondition(fieldName, target.isValid() ? target.row() : -1);
        return;
    }
    event->ignore();
}

void TQuilCondition::keyPressEvent(QKeyEvent *event)
{
    // Delete and Return/Enter act on the current line; any other key gets the list's usual
    // handling.
    if (event->key() == Qt::Key_Delete) {
        deleteSelected();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        editCondition(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}
