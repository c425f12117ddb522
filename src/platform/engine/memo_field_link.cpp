/*
 * Adapts a dataset field to the TMemoField interface. Text reads and writes go straight to the
 * field, while the editing and browsing questions and refresh go to the field's dataset.
 */
#include "platform/engine/memo_field_link.h"

#include "platform/engine/dataset.h"
#include "platform/engine/table.h"

namespace Engine {

QString MemoFieldLink::text() const
{
    return m_field->asString();
}

void MemoFieldLink::setText(const QString &text)
{
    m_field->setValue(text);
}

bool MemoFieldLink::isEditing() const
{
    return m_field->dataset()->isEditing();
}

bool MemoFieldLink::isBrowsedTable() const
{
    const Dataset *dataset = m_field->dataset();
    // True only for a Table, not for other dataset kinds, that is open and in Browse state.
    return dynamic_cast<const Table *>(dataset) && dataset->isActive() && dataset->state() == DatasetState::Browse;
}

void MemoFieldLink::refreshDataset()
{
    m_field->dataset()->refresh();
}

} // namespace Engine
