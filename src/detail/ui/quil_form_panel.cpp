/*
 * Builds a scrolling data-entry form: for each column of field names it creates a label and a
 * bound data control per dataset field, and lays them out side by side with sunken separators
 * between columns. BuildForm first calls ClearForm, which saves unsaved typing and deletes the old
 * widgets, then creates controls through the optional OnCreateField and AfterCreateControl hooks
 * and positions everything with placeAll. A field listed in the pairing text gets its partner
 * placed beside it in the same row. m_controls maps lower-cased field names to controls for
 * lookup, and m_building keeps resize events from laying out a half-built form.
 */
#include "detail/ui/quil_form_panel.h"

#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_label.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "detail/form_panel_layout.h"
#include "platform/engine/data_source.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

TKestDataControl *dataControl(QWidget *control)
{
    return control ? TKestDataControl::fromWidget(control) : nullptr;
}

} // namespace

// The content widget is not resized by the scroll area; placeAll sets its size, matching the
// viewport width, so no horizontal scroll bar is ever needed.
TQuilFormPanel::TQuilFormPanel(QWidget *parent) : QScrollArea(parent), m_content(new QWidget)
{
    setObjectName(QStringLiteral("QuilFormPanel"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
}

TQuilFormPanel::~TQuilFormPanel()
{
    // The controls go with the content; the owner's events are not called.
    BeforeClearForm = nullptr;
}

// Missing columns are filled with the default weight first; for example setColumnWeight(2, 3) on
// an empty list gives [default, default, 3]. Negative columns are ignored.
void TQuilFormPanel::setColumnWeight(int column, int weight)
{
    if (column < 0)
        return;
    while (m_weights.size() <= column)
        m_weights.append(FormPanelLayout::DefaultWeight);
    m_weights[column] = weight;
}

int TQuilFormPanel::columnWeight(int column) const
{
    // Columns without a stored weight use the default weight.
    return column >= 0 && column < m_weights.size() ? m_weights.at(column) : FormPanelLayout::DefaultWeight;
}

QString TQuilFormPanel::partnerOf(const QString &fieldName) const
{
    // Each line has the form "Field=Partner"; the left side is matched case-insensitively and the
    // first match wins. For example " Cost = Tax " gives "Tax". A line starting with "=" is
    // skipped because equals must be past position 0.
    for (const QString &line : m_pairedFields) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

QStringList TQuilFormPanel::columnNames(int column) const
{
    QStringList names;
    // Names are separated by ";" and trimmed, so "A; ;B" yields ["A", "B"]. The mapper may rename
    // a name or return an empty string to drop it.
    for (const QString &entry : m_currentFields.at(column).split(u';')) {
        QString name = entry.trimmed();
        if (FieldNameMapper && !name.isEmpty())
            name = FieldNameMapper(name);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool TQuilFormPanel::isYesNo(const Engine::Field &field) const
{
    // FieldTypeOf, when set, overrides the field's own data type; SmallInt and Boolean fields
    // become check boxes.
    const Engine::FieldType type = FieldTypeOf ? FieldTypeOf(field) : field.dataType();
    return type == Engine::FieldType::SmallInt || type == Engine::FieldType::Boolean;
}

int TQuilFormPanel::rowHeight() const
{
    // The row height is derived from the single-line text height of the font.
    return FormPanelLayout::rowHeight(QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("XZ")).height());
}

int TQuilFormPanel::clientWidth() const
{
    return viewport()->width();
}

void TQuilFormPanel::ClearForm()
{
    if (BeforeClearForm)
        BeforeClearForm();
    // BeforeClearForm runs before any control is touched.
    for (const auto &column : m_columns) {
        for (const Entry &entry : column) {
            // Freeing a control skips the leaving that writes what was typed
            // into the record buffer; do it here, so nothing typed is lost.
            TKestDataControl *data = dataControl(entry.control);
            if (!data || !data->isEntered() || !data->isTextModified())
                continue;
            try {
                data->updateRecord();
            } catch (const Engine::AbortOperation &) {
                // Refused quietly by the dataset's own handler.
            } catch (const KestError &error) {
                // The control is going: the user is told what was not taken.
                messageBox(KestTitles::Application, error.message(), MsgIconStop);
            }
        }
    }
    // The lists are swapped out before deleting, so m_columns is already empty while the widgets
    // are destroyed. All controls go first, then all labels.
    const auto columns = std::exchange(m_columns, {});
    for (const auto &column : columns) {
        for (const Entry &entry : column)
            delete entry.control.data();
    }
    for (const auto &column : columns) {
        for (const Entry &entry : column)
            delete entry.label.data();
    }
    for (const QPointer<QFrame> &separator : std::exchange(m_separators, {}))
        delete separator.data();
    // The map held raw pointers to the controls just deleted, so it must be emptied here.
    m_controls.clear();
    m_content->resize(0, 0);
}

TKestLabel *TQuilFormPanel::makeLabel(const Engine::Field &field)
{
    // Labels are children of the content widget and take the panel's text colour, not a colour of
    // their own.
    auto *label = new TKestLabel(m_content);
    label->setObjectName(field.fieldName() + QStringLiteral("Label"));
    label->setTextFormat(Qt::PlainText);
    // The label is linked to its control, which would make an "&" in the
    // caption an access key; the caption is shown as it is.
    QString caption = field.displayLabel();
    label->setText(caption.replace(u'&', QStringLiteral("&&")));
    label->setFont(font());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    label->setPalette(colours);
    label->show();
    return label;
}

QWidget *TQuilFormPanel::makeControl(Engine::Field &field, TKestLabel *label)
{
    QWidget *control = nullptr;
    // The hook receives the control by reference; leaving it null makes BuildForm skip the field.
    if (OnCreateField)
        OnCreateField(field, control, label);
    else if (isYesNo(field))
        control = new TKestDBCheckBox(m_content);
    else
        control = new TKestDBEdit(m_content);
    if (!control)
        return nullptr;
    // A control created by the hook under another parent is moved onto the content widget so it
    // scrolls with the form.
    if (control->parentWidget() != m_content)
        control->setParent(m_content);
    configure(field, control, label);
    if (AfterCreateControl)
        AfterCreateControl(field, control, label);
    return control;
}

void TQuilFormPanel::configure(Engine::Field &field, QWidget *control, TKestLabel *label)
{
    control->setObjectName(field.fieldName());
    control->setFont(font());
    TKestDataControl *data = dataControl(control);
    if (data) {
        // In design mode controls are named and given their field but not bound to the data
        // source.
        if (!m_designMode)
            data->setDataSource(m_source);
        data->setDataField(field.fieldName());
        if (label)
            data->setDisplayLabel(label);
    }
    // Calculated or read-only fields give a disabled check box, or a read-only edit painted in the
    // Button colour instead of Base.
    const bool fieldReadOnly = field.isCalculated() || field.isReadOnly();
    if (auto *box = qobject_cast<TKestDBCheckBox *>(control)) {
        box->setText(field.displayLabel());
        box->setValueChecked(QStringLiteral("1;Yes"));
        box->setValueUnchecked(QStringLiteral("0;No;"));
        box->setEnabled(!fieldReadOnly);
    } else {
        if (auto *combo = qobject_cast<TKestDBComboEdit *>(control)) {
            combo->setFrame(false);
            combo->setMaxVisibleItems(20);
            combo->setShowButton(TKestComboEdit::ButtonShown::WhileFocused);
        } else if (auto *edit = qobject_cast<TKestDBEdit *>(control)) {
            edit->setFrame(false);
        }
        const bool readOnly = fieldReadOnly || (data && data->isReadOnly());
        const QColor background = palette().color(readOnly ? QPalette::Button : QPalette::Base);
        if (auto *edit = qobject_cast<TKestDBEdit *>(control)) {
            edit->setReadOnly(readOnly);
            edit->setWindowColor(background);
        }
        QPalette colours = control->palette();
        colours.setColor(QPalette::Base, background);
        control->setPalette(colours);
    }
    if (label) {
        // Linking the label to the control lets clicking the label focus the field; raise keeps
        // the label above the control when they overlap.
        label->setFocusControl(control);
        label->raise();
    }
    control->show();
}

void TQuilFormPanel::BuildForm()
{
    // m_building blocks re-entry, for example from a hook that triggers another build.
    if (m_building)
        return;
    m_building = true;
    const bool painting = updatesEnabled();
    setUpdatesEnabled(false);
    ClearForm();
    Engine::Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    for (int column = 0; column < m_currentFields.size(); ++column) {
        m_columns.emplace_back();
        // Every column after the first gets a separator to its left, so n columns have n - 1
        // separators. Columns are still created when there is no dataset, so the layout keeps the
        // column count.
        if (column > 0) {
            auto *separator = new QFrame(m_content);
            separator->setObjectName(QStringLiteral("Separator%1").arg(column));
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->show();
            m_separators.append(separator);
        }
        if (!dataset)
            continue;
        for (const QString &name : columnNames(column)) {
            Engine::Field *field = dataset->findField(name);
            // A field already placed, compared by lower-cased name, is not placed again, whether
            // it is repeated in a list or was added earlier as a partner.
            if (!field || m_controls.contains(field->fieldName().toLower()))
                continue;
            Entry entry;
            entry.fieldName = field->fieldName();
            // Check boxes show the caption themselves, so yes/no fields get no separate label.
            if (!isYesNo(*field))
                entry.label = makeLabel(*field);
            entry.control = makeControl(*field, entry.label);
            if (!entry.control) {
                delete entry.label.data();
                continue;
            }
            m_controls.insert(entry.fieldName.toLower(), entry.control);
            m_columns.back().push_back(entry);

            // The partner goes directly after its field in the same column and is marked, so
            // placeAll puts it in the same row.
            const QString partnerName = partnerOf(entry.fieldName);
            Engine::Field *partner = partnerName.isEmpty() ? nullptr : dataset->findField(partnerName);
            if (!partner || m_controls.contains(partner->fieldName().toLower()))
                continue;
            Entry beside;
            beside.fieldName = partner->fieldName();
            beside.partner = true;
            beside.label = makeLabel(*partner);
            beside.control = makeControl(*partner, beside.label);
            if (!beside.control) {
                delete beside.label.data();
                continue;
            }
            m_controls.insert(beside.fieldName.toLower(), beside.control);
            m_columns.back().push_back(beside);
        }
    }
    // The flag is cleared before placeAll so later resize events lay the form out again; the
    // updates state is then restored to what it was before.
    m_building = false;
    placeAll();
    setUpdatesEnabled(painting);
    if (AfterLoadForm)
        AfterLoadForm();
}

void TQuilFormPanel::ReLayout()
{
    placeAll();
}

void TQuilFormPanel::placeAll()
{
    using namespace FormPanelLayout;
    // The size is recorded so resizeEvent can skip a layout when nothing has changed.
    m_laidOutSize = size();
    const int count = int(m_columns.size());
    const QList<int> widths = columnWidths(availableWidth(clientWidth(), count), count, m_autosize, m_weights);
    const int row = rowHeight();
    const int labelHeight = QFontMetrics(font()).size(Qt::TextSingleLine, QStringLiteral("X")).height();
    int bottom = 0;
    for (int column = 0; column < count; ++column) {
        const int x = columnLeft(widths, column);
        const int w = widths.at(column);
        int y = VerticalStep;
        const auto &entries = m_columns.at(size_t(column));
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry &entry = entries.at(i);
            // Partner entries are positioned together with the entry before them.
            if (entry.partner || !entry.control)
                continue;
            // For entries [A, B (partner), C], A and B share one row at the paired width, and C
            // goes on the next row.
            const bool paired = i + 1 < entries.size() && entries.at(i + 1).partner;
            const int width = paired ? pairedWidth(w) : w;
            const int labelTop = y;
            if (entry.label) {
                entry.label->setGeometry(x, y, width, labelHeight);
                y += labelHeight + LabelToControl;
            }
            entry.control->setGeometry(x, y, width, row);
            if (paired) {
                const Entry &beside = entries.at(i + 1);
                const int left = partnerLeft(x, width);
                if (beside.label)
                    beside.label->setGeometry(left, labelTop, partnerLabelWidth(width), labelHeight);
                if (beside.control)
                    beside.control->setGeometry(left, y, width, row);
            }
            bottom = std::max(bottom, y + row);
            y += row + RowGap;
        }
    }
    const int contentHeight = bottom + VerticalStep;
    // The content is at least as tall as the viewport, so the separators reach the bottom edge
    // even on a short form.
    const int height = std::max(contentHeight, viewport()->height());
    m_content->resize(clientWidth(), height);
    // Separator column - 1 sits at the left edge of column; a separator that has already been
    // deleted is skipped.
    for (int column = 1; column < count && column - 1 < m_separators.size(); ++column) {
        if (QFrame *separator = m_separators.at(column - 1))
            separator->setGeometry(separatorLeft(widths, column), SeparatorTop, 2,
                                   std::max(height - SeparatorBottomGap - SeparatorTop, 0));
    }
}

QWidget *TQuilFormPanel::FindControl(const QString &fieldName) const
{
    // The lookup is case-insensitive, because the keys are stored lower-cased.
    return m_controls.value(fieldName.toLower());
}

TKestLabel *TQuilFormPanel::FindLabel(const QString &fieldName) const
{
    for (const auto &column : m_columns) {
        for (const Entry &entry : column) {
            // Yes/no fields have no label, so a match can still return null.
            if (entry.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
                return entry.label;
        }
    }
    return nullptr;
}

QList<QFrame *> TQuilFormPanel::separators() const
{
    QList<QFrame *> result;
    // Separators that have already been deleted come back as null pointers.
    for (const QPointer<QFrame> &separator : m_separators)
        result << separator.data();
    return result;
}

void TQuilFormPanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // No layout is done during BuildForm, or when the size equals the one last laid out.
    if (m_building || event->size() == m_laidOutSize)
        return;
    placeAll();
}
