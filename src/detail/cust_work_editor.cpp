/*
 * Keeps the dialog's working state: the Available list and four column lists of field names, a
 * selection given as list index and row, and a stored definition that changes are measured
 * against. The constructor pads the stored columns and sizes to four entries, then fill places the
 * named fields into the columns and every other offered field into the sorted Available list. Each
 * command checks its can* test before changing a list, then moves the selection along with the
 * field so the next command acts on it. result builds what Apply saves, and setStored makes that
 * the new baseline.
 */
#include "detail/cust_work_editor.h"

#include "database/catalog.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

#include <algorithm>
#include <utility>

CustWorkEditor::CustWorkEditor(const TCatalog &catalog, const Engine::Dataset &workRequests, Stored stored,
                               std::function<bool(const QString &field)> isRequired)
    : m_catalog(catalog), m_dataset(workRequests), m_stored(std::move(stored)), m_isRequired(std::move(isRequired))
{
    // Padding to four entries lets columnsChanged and applyEnabled call at(i) for every column
    // without going out of range; missing columns count as empty and missing sizes as 25.
    while (m_stored.columns.size() < ColumnCount)
        m_stored.columns << QString();
    while (m_stored.sizes.size() < ColumnCount)
        m_stored.sizes << 25;
    fill(m_stored.columns);
}

QString CustWorkEditor::missingFieldMessage(const QString &name)
{
    return QStringLiteral("The '") + name + QStringLiteral("' field has not been found.") + QStringLiteral("\r\r")
        + QStringLiteral("You database may need repair.") + QStringLiteral("\r")
        + QStringLiteral("Contact technical support for assistance.\r");
}

QString CustWorkEditor::cannotRemoveMessage()
{
    return QStringLiteral("This field cannot be removed because the field may be required.\r\r"
                          "You must first delete the required rule before you can remove the field.");
}

void CustWorkEditor::fill(const QStringList &columns)
{
    m_available.clear();
    m_warnings.clear();
    for (QStringList &column : m_columns)
        column.clear();
    const QStringList offered = m_catalog.defaultFormFields() + m_catalog.customFields() + m_catalog.nonFormFields();
    QStringList placed;
    for (int i = 0; i < ColumnCount; ++i) {
        // value(i) yields an empty text for a missing column, and SkipEmptyParts drops empty
        // entries, so "a;;b" places a and b.
        for (const QString &entry : columns.value(i).split(u';', Qt::SkipEmptyParts)) {
            const Engine::Field *field = m_dataset.findField(entry.trimmed());
            // The first placement of a field wins, and later duplicates in any column are skipped.
            // Names the dataset lacks are dropped here without a warning; only offered fields
            // produce warnings.
            if (!field || placed.contains(field->fieldName(), Qt::CaseInsensitive))
                continue;
            // The dataset's spelling is kept, so a stored "cost" is listed as the dataset names
            // it.
            m_columns[size_t(i)] << field->fieldName();
            placed << field->fieldName();
        }
    }
    for (const QString &name : offered) {
        const Engine::Field *field = m_dataset.findField(name);
        if (!field) {
            m_warnings << missingFieldMessage(name);
            continue;
        }
        // The three catalog lists may overlap; the second test keeps a field from entering
        // Available twice.
        if (!placed.contains(field->fieldName(), Qt::CaseInsensitive)
            && !m_available.contains(field->fieldName(), Qt::CaseInsensitive))
            insertAvailable(field->fieldName());
    }
    // A fill always leaves nothing selected, with the Available list current.
    m_list = AvailableList;
    m_row = -1;
}

void CustWorkEditor::insertAvailable(const QString &field)
{
    // Sorted by what the list shows, as a sorted list box keeps it.
    const QString text = entryText(field);
    // Finds the first entry whose shown text sorts after the new one, ignoring case; inserting
    // before it keeps the list sorted and puts equal texts after the existing ones. With "Area"
    // and "Cost" listed, "Bay" goes before "Cost".
    const auto at = std::find_if(m_available.begin(), m_available.end(), [&](const QString &other) {
        return entryText(other).compare(text, Qt::CaseInsensitive) > 0;
    });
    m_available.insert(at, field);
}

QStringList CustWorkEditor::column(int column) const
{
    return column >= 0 && column < ColumnCount ? m_columns[size_t(column)] : QStringList();
}

QString CustWorkEditor::labelOf(const QString &field) const
{
    const Engine::Field *found = m_dataset.findField(field);
    return found ? found->displayLabel() : field;
}

QString CustWorkEditor::partnerInTable(const QString &field) const
{
    // A partner counts only when the dataset has it, and is returned in the dataset's spelling.
    const QString partner = m_catalog.pairedField(field);
    const Engine::Field *found = partner.isEmpty() ? nullptr : m_dataset.findField(partner);
    return found ? found->fieldName() : QString();
}

QString CustWorkEditor::entryText(const QString &field) const
{
    const QString partner = partnerInTable(field);
    // A field labelled "Cost" whose partner is labelled "Est" is shown as "Cost/Est".
    return partner.isEmpty() ? labelOf(field) : labelOf(field) + u'/' + labelOf(partner);
}

QStringList &CustWorkEditor::listOf(int list)
{
    // Callers must pass AvailableList or a column 0..3; any other value indexes the array out of
    // range.
    return list == AvailableList ? m_available : m_columns[size_t(list)];
}

const QStringList &CustWorkEditor::listOf(int list) const
{
    return list == AvailableList ? m_available : m_columns[size_t(list)];
}

void CustWorkEditor::select(int list, int row)
{
    // An out-of-range row clears the selection; an out-of-range list also falls back to Available.
    if (list < AvailableList || list >= ColumnCount || row < 0 || row >= listOf(list).size()) {
        m_list = list >= AvailableList && list < ColumnCount ? list : AvailableList;
        m_row = -1;
        return;
    }
    m_list = list;
    m_row = row;
}

QString CustWorkEditor::selectedField() const
{
    return m_row >= 0 ? listOf(m_list).at(m_row) : QString();
}

bool CustWorkEditor::canAdd() const
{
    return m_list == AvailableList && m_row >= 0;
}

bool CustWorkEditor::canMove() const
{
    // The last field of a column can never leave it, since addTo and remove both depend on this
    // test for column fields.
    return m_list != AvailableList && m_row >= 0 && listOf(m_list).size() > 1;
}

bool CustWorkEditor::canRemove() const
{
    // Fields listed by customiseFields may still move between columns but never go back to
    // Available.
    return canMove() && !m_catalog.customiseFields().contains(selectedField(), Qt::CaseInsensitive);
}

bool CustWorkEditor::canMoveUp() const
{
    return canMove() && m_row > 0;
}

bool CustWorkEditor::canMoveDown() const
{
    return canMove() && m_row < listOf(m_list).size() - 1;
}

int CustWorkEditor::sizeOf(const QString &text, int fallback)
{
    bool ok = false;
    // " 40 " gives 40; "abc" or an empty text gives the fallback.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool CustWorkEditor::columnsChanged() const
{
    for (int i = 0; i < ColumnCount; ++i) {
        // Names are joined with ";" and compared in lower case, so ["Cost","Area"] matches a
        // stored "cost;area".
        if (m_columns[size_t(i)].join(u';').toLower() != m_stored.columns.at(i).toLower())
            return true;
    }
    return false;
}

bool CustWorkEditor::applyEnabled(bool autosize, const QStringList &sizeTexts) const
{
    if (columnsChanged() || autosize != m_stored.autosize)
        return true;
    // With Autosize on both now and in the stored definition, the size texts do not matter.
    if (autosize)
        return false;
    for (int i = 0; i < ColumnCount; ++i) {
        // A text that is no number counts 0 here, though result would save 25 for it.
        if (sizeOf(sizeTexts.value(i), 0) != m_stored.sizes.at(i))
            return true;
    }
    return false;
}

QList<int> CustWorkEditor::targetColumns() const
{
    QList<int> targets;
    for (int i = 0; i < ColumnCount; ++i) {
        // With Available selected, m_list is -1, so all four columns are offered.
        if (i != m_list)
            targets << i;
    }
    return targets;
}

bool CustWorkEditor::addTo(int column)
{
    // A column field may only leave through canMove, so a column's last field cannot be moved out.
    if (column < 0 || column >= ColumnCount || column == m_list || !(canAdd() || canMove()))
        return false;
    const QString field = selectedField();
    listOf(m_list).removeAt(m_row);
    m_columns[size_t(column)] << field;
    m_lastTarget = column;
    m_list = column;
    // The field was appended, so it now sits at the end of its new column.
    m_row = int(m_columns[size_t(column)].size()) - 1;
    return true;
}

CustWorkEditor::RemoveResult CustWorkEditor::remove()
{
    if (!canRemove())
        return RemoveResult::NotAllowed;
    const QString field = selectedField();
    // A field a rule may require is refused after canRemove passes; the lists stay unchanged.
    if (m_isRequired && m_isRequired(field))
        return RemoveResult::Required;
    listOf(m_list).removeAt(m_row);
    insertAvailable(field);
    m_list = AvailableList;
    // The field was inserted at its sorted place, so the selection is found by searching for it.
    m_row = int(m_available.indexOf(field));
    return RemoveResult::Removed;
}

bool CustWorkEditor::moveUp()
{
    if (!canMoveUp())
        return false;
    listOf(m_list).swapItemsAt(m_row, m_row - 1);
    --m_row;
    return true;
}

bool CustWorkEditor::moveDown()
{
    if (!canMoveDown())
        return false;
    listOf(m_list).swapItemsAt(m_row, m_row + 1);
    ++m_row;
    return true;
}

void CustWorkEditor::setDefault()
{
    // Replaces the edited columns with the catalog's defaults; m_stored is untouched, so
    // applyEnabled still compares with what was saved.
    fill(m_catalog.defaultFormColumns());
}

CustWorkEditor::Stored CustWorkEditor::result(bool autosize, const QStringList &sizeTexts) const
{
    Stored stored;
    for (const QStringList &column : m_columns)
        stored.columns << column.join(u';').toLower();
    stored.autosize = autosize;
    for (int i = 0; i < ColumnCount; ++i) {
        // A size that is no number, or a negative one, is the default width.
        const int size = sizeOf(sizeTexts.value(i), 25);
        // "x" or "-3" gives 25, while "0" stays 0.
        stored.sizes << (size < 0 ? 25 : size);
    }
    return stored;
}

CustWorkEditor::Sample CustWorkEditor::sample() const
{
    Sample sample;
    // With no selection, or a field the dataset lacks, the sample stays Kind::None with empty
    // texts.
    const Engine::Field *field = m_row >= 0 ? m_dataset.findField(selectedField()) : nullptr;
    if (!field)
        return sample;
    sample.label = field->displayLabel();
    const Engine::FieldType type = field->dataType();
    const bool paired = !partnerInTable(field->fieldName()).isEmpty();
    sample.boxWidth = paired ? 55 : 130;
    // SmallInt fields are previewed as check boxes, like booleans.
    if (type == Engine::FieldType::SmallInt || type == Engine::FieldType::Boolean) {
        sample.kind = Sample::Kind::CheckBox;
    } else if (type == Engine::FieldType::Float || type == Engine::FieldType::BCD) {
        sample.kind = Sample::Kind::Edit;
        sample.text = paired ? QStringLiteral("34.5") : QStringLiteral("1234.56");
        if (paired)
            sample.partnerText = QStringLiteral("12.5");
    } else if (Engine::isDateType(type)) {
        sample.kind = Sample::Kind::Date;
        sample.text = QStringLiteral("10/1/1998");
    } else {
        sample.kind = Sample::Kind::Edit;
        sample.text = QStringLiteral("Abc 123");
    }
    return sample;
}
