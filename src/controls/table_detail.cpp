/*
 * Builds and lays out the record panel. Build takes the dataset's fields from fieldsToShow and
 * turns each into a TableDetailField shape. TableDetailLayout then computes metrics shared by all
 * fields and proposes a kind for each, and makeField and placeField make and position a label and
 * data-aware control per field, each recorded as a Piece. ReLayout reuses those Pieces, refreshing
 * shapes and metrics and moving the controls without making them again; AddButton and AddCheckBox
 * append further Pieces below the fields. m_items keeps every made widget in creation order for
 * Item, freePieces and fitContent, and m_active and m_layingOut keep Build, ReLayout and
 * resizeEvent from running inside one another.
 */
#include "controls/table_detail.h"

#include "controls/calendar_opener.h"
#include "controls/kest_combo_edit.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "controls/kest_label.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "core/trace.h"
#include "platform/engine/data_source.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

const QString TraceCaption = QStringLiteral("TableDetail");

// Null for a null widget, without calling fromWidget.
TKestDataControl *dataControl(QWidget *control)
{
    return control ? TKestDataControl::fromWidget(control) : nullptr;
}

// Painting stops while the panel builds or re-lays out and resumes after,
// whatever happens in between.
class PaintPause
{
public:
    // The earlier updates-enabled state is kept, so a pause inside another pause does not switch
    // painting back on when it ends.
    explicit PaintPause(QWidget *widget) : m_widget(widget), m_enabled(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~PaintPause() { m_widget->setUpdatesEnabled(m_enabled); }

    PaintPause(const PaintPause &) = delete;
    PaintPause &operator=(const PaintPause &) = delete;

private:
    QWidget *m_widget;
    bool m_enabled;
};

class Flag
{
public:
    // Holds the flag true for its scope; the destructor clears it even when an exception leaves
    // the scope, so Build and ReLayout cannot stay locked out.
    explicit Flag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~Flag() { m_flag = false; }

    Flag(const Flag &) = delete;
    Flag &operator=(const Flag &) = delete;

private:
    bool &m_flag;
};

} // namespace

TTableDetail::TTableDetail(QWidget *parent) : QScrollArea(parent)
{
    // Not resizable: fitContent sets the content widget's size itself, and the scroll bars appear
    // when that size exceeds the viewport.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_content = new QWidget;
    // Empty until the first build; fitContent gives it its real size.
    m_content->resize(0, 0);
    setWidget(m_content);
}

TTableDetail::~TTableDetail()
{
    // The marker belongs to the owner's window; it may stand on this panel
    // because a control of it had the focus last.
    if (m_cursorImage && m_cursorImage->parentWidget() == m_content) {
        // Hidden and handed to the panel's parent, so freeing m_content along with the panel does
        // not free the marker.
        m_cursorImage->hide();
        m_cursorImage->setParent(parentWidget());
    }
}

void TTableDetail::setDatasource(Engine::DataSource *source)
{
    // Each setter rebuilds at once; Build returns without work while the panel is inactive or
    // already laying out.
    m_source = source;
    Build();
}

void TTableDetail::setDisplayFields(const QStringList &names)
{
    m_displayFields = names;
    Build();
}

QStringList TTableDetail::shownFields() const
{
    QStringList names;
    for (const Piece &piece : m_pieces) {
        if (piece.role == Piece::Role::Field)
            names.append(piece.fieldName);
    }
    return names;
}

void TTableDetail::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    m_labelFontSet = true;
}

void TTableDetail::UseLookupEditorSettings()
{
    // Only stored values change here; nothing is rebuilt, so they take effect at the next Build or
    // ReLayout.
    m_spacing.leftMargin = 6;
    m_spacing.rightMargin = 4;
    m_spacing.topMargin = 16;
    m_spacing.bottomMargin = 6;
    m_spacing.labelOffset = 12;
    m_spacing.lineSpacing = 8;
    m_spacing.maxFieldWidth = 386;
    QFont labels(QStringLiteral("Arial"));
    labels.setPixelSize(13);
    setLabelFont(labels);
    m_labelColor = Qt::black;
}

// ---------------------------------------------------------------- arithmetic

TableDetailLayout TTableDetail::layout() const
{
    const QFontMetrics panel(font());
    const QFontMetrics labels(LabelFont());
    TableDetailFonts fonts;
    // The font metrics are captured by value, so the width functions stay usable in the returned
    // layout after this call returns.
    fonts.panelTextWidth = [panel](const QString &text) { return panel.horizontalAdvance(text); };
    fonts.panelTextHeight = panel.height();
    fonts.labelTextWidth = [labels](const QString &text) { return labels.horizontalAdvance(text); };
    return TableDetailLayout(m_spacing, fonts);
}

TableDetailMetrics TTableDetail::computeMetrics(const QList<TableDetailField> &fields) const
{
    // The vertical scroll bar's width goes to the metrics along with the width inside the frame.
    const int scrollBar = verticalScrollBar()->sizeHint().width();
    return layout().metrics(contentsRect().width(), scrollBar, fields);
}

QList<Engine::Field *> TTableDetail::fieldsToShow() const
{
    QList<Engine::Field *> fields;
    Engine::Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    if (!dataset)
        return fields;
    if (m_displayFields.isEmpty()) {
        for (const auto &field : dataset->fields())
            fields.append(field.get());
        return fields;
    }
    for (const QString &name : m_displayFields) {
        // A missing name is traced and skipped, so the list can be shorter than DisplayFields.
        if (Engine::Field *field = dataset->findField(name))
            fields.append(field);
        else
            trace(TraceCaption, QStringLiteral("No field %1 to show").arg(name));
    }
    return fields;
}

// ---------------------------------------------------------------- building

void TTableDetail::Build()
{
    // Resize events raised while controls are made, and handlers that call Build or ReLayout
    // again, return here at once.
    if (!m_active || m_layingOut)
        return;
    // Flag is made before PaintPause, so on leaving, painting resumes first and the flag clears
    // after.
    Flag building(m_layingOut);
    PaintPause pause(this);
    Clear();
    // Recorded so that a later resize event for this same size does not lay the panel out again.
    m_laidOutSize = size();
    Engine::Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    if (!dataset) {
        // With no dataset m_items is empty, so fitContent gives the content a height of 0.
        fitContent();
        return;
    }

    int position = m_spacing.topMargin;
    if (BeforeCreate)
        BeforeCreate(dataset);
    const QList<Engine::Field *> fields = fieldsToShow();
    QList<TableDetailField> shapes;
    for (const Engine::Field *field : fields)
        shapes.append(TableDetailField::of(*field));
    // The metrics come from every field's shape before any control exists, so all labels and
    // controls share one fieldLeft and label rectangle width.
    m_metrics = computeMetrics(shapes);
    m_metricsValid = true;
    const TableDetailLayout arithmetic = layout();

    for (qsizetype i = 0; i < fields.size(); ++i) {
        Engine::Field &field = *fields[i];
        // The layout proposes the kind; BeforeFieldCreate may replace it and move the field's top.
        FieldKind kind = arithmetic.kindFor(shapes[i], m_metrics);
        if (BeforeFieldCreate)
            BeforeFieldCreate(field, kind, position);
        Piece piece;
        piece.fieldName = field.fieldName();
        piece.shape = shapes[i];
        piece.kind = kind;
        makeField(field, kind, piece);
        placeField(arithmetic, piece, position);
        // Spacing goes only between fields: with top margin 16, two fields 20 high and line
        // spacing 8, they sit at 16 and 44 and m_position ends at 64.
        position += piece.control->height();
        if (i + 1 < fields.size())
            position += m_spacing.lineSpacing;
        // The control is read before the piece is moved into m_pieces.
        QWidget *control = piece.control;
        m_pieces.push_back(std::move(piece));
        // Position is passed by reference, so the handler can move where the next field goes.
        if (AfterFieldCreate)
            AfterFieldCreate(field, control, position);
    }
    if (AfterCreate)
        AfterCreate(dataset);
    m_position = position;
    // Tells ReLayout that the pieces exist and can be reused instead of built.
    m_built = true;
    fitContent();
}

void TTableDetail::Clear()
{
    if (BeforeDelete)
        BeforeDelete(*this);
    freePieces();
}

void TTableDetail::freePieces()
{
    // First pass: write back text still being edited while every control still exists.
    for (const QPointer<QWidget> &item : std::as_const(m_items)) {
        if (!item)
            continue;
        // Freeing a control skips the leaving that writes what the user
        // typed into the record buffer; do it here, so nothing typed is lost.
        if (TKestDataControl *data = dataControl(item); data && data->isEntered() && data->isTextModified()) {
            // Each control's failure is caught on its own, so one refused value does not stop the
            // others from being written or the panel from being cleared.
            try {
                data->updateRecord();
            } catch (const Engine::AbortOperation &) {
                // Refused quietly by the dataset's own handler.
            } catch (const KestError &error) {
                // The control is going: the user is told what was not taken.
                trace(TraceCaption, QStringLiteral("%1 not written: %2").arg(data->DataField(), error.message()));
                messageBox(KestTitles::Application, error.message(), MsgIconStop);
            }
        }
    }
    // Controls first: each lets go of its label and buttons as it goes.
    const QList<QPointer<QWidget>> items = std::exchange(m_items, {});
    m_pieces.clear();
    for (const QPointer<QWidget> &item : items) {
        if (item && !qobject_cast<TKestLabel *>(item))
            delete item.data();
    }
    // Then the labels; a widget already freed is a null QPointer, and deleting null does nothing.
    for (const QPointer<QWidget> &item : items)
        delete item.data();
    // Left unbuilt, so the next ReLayout builds; the bottom restarts at 0.
    m_built = false;
    m_position = 0;
}

void TTableDetail::makeField(Engine::Field &field, FieldKind kind, Piece &piece)
{
    // The label is made and listed before its control, so Item yields label then control for each
    // field.
    auto *label = new TKestLabel(m_content);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(LabelFont());
    if (m_labelColor.isValid()) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, m_labelColor);
        label->setPalette(colours);
    }
    m_items.append(label);
    piece.label = label;
    piece.control = makeControl(field, kind, label);
    m_items.append(piece.control);
    // A check box carries the label as its caption.
    label->setVisible(kind != FieldKind::CheckBox);
    // Shown explicitly, since a child created after its parent is visible starts hidden in Qt.
    piece.control->show();
}

QWidget *TTableDetail::makeControl(Engine::Field &field, FieldKind kind, TKestLabel *label)
{
    QWidget *control = nullptr;
    TKestDataControl *data = nullptr;
    const QString name = field.fieldName();
    switch (kind) {
    case FieldKind::Edit: {
        auto *edit = new TKestDBEdit(m_content);
        edit->setFrame(false);
        // Only date and date-time edits answer a double click; the field is looked up again by
        // name when it happens.
        if (field.dataType() == Engine::FieldType::Date || field.dataType() == Engine::FieldType::DateTime)
            connect(edit, &TKestDBEdit::doubleClicked, this, [this, name, edit] { dateDoubleClicked(name, edit); });
        control = edit;
        data = edit;
        break;
    }
    case FieldKind::LookupCombo: {
        auto *combo = new TKestDBComboEdit(m_content);
        combo->setFrame(false);
        combo->setMaxVisibleItems(20);
        combo->setShowButton(TKestComboEdit::ButtonShown::WhileFocused);
        control = combo;
        data = combo;
        break;
    }
    case FieldKind::Memo: {
        auto *memo = new TKestDBMemo(m_content);
        memo->setFrameShape(QFrame::NoFrame);
        // Blob fields get a vertical scroll bar always, other memo fields never.
        memo->setVerticalScrollBarPolicy(Engine::isBlobType(field.dataType()) ? Qt::ScrollBarAlwaysOn
                                                                              : Qt::ScrollBarAlwaysOff);
        control = memo;
        data = memo;
        break;
    }
    case FieldKind::CheckBox: {
        // The caption comes from the field's display label; makeField hides the separate label for
        // this kind.
        auto *box = new TKestDBCheckBox(TableDetailLayout::checkBoxCaption(field.displayLabel()), m_content);
        box->setValueChecked(QStringLiteral("1;Yes"));
        box->setValueUnchecked(QStringLiteral("0;No;"));
        control = box;
        data = box;
        break;
    }
    case FieldKind::ComboEdit: {
        auto *combo = new TKestComboEdit(m_content);
        combo->setFrame(false);
        combo->setShowButton(TKestComboEdit::ButtonShown::Always);
        // The drop-down in the colours and font of the panel.
        combo->view()->setFont(m_content->font());
        QPalette colours = combo->view()->palette();
        colours.setColor(QPalette::Base, m_content->palette().color(QPalette::Window));
        combo->view()->setPalette(colours);
        control = combo;
        data = combo;
        break;
    }
    }
    // Every control uses the panel's font, while labels use LabelFont.
    control->setFont(font());
    // The control is bound to the source, the field name, its label and the focus marker before it
    // is coloured.
    data->setDataSource(m_source);
    data->setDataField(name);
    data->setDisplayLabel(label);
    data->setCursorImage(m_cursorImage);
    if (m_popupMenu) {
        // An editable combo's line edit gets the menu too, as right clicks on the text land on the
        // line edit, not on the combo.
        QList<QWidget *> targets{control};
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
            targets.append(combo->lineEdit());
        for (QWidget *target : targets) {
            target->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(target, &QWidget::customContextMenuRequested, this, [this, target](const QPoint &at) {
                // m_popupMenu is read at click time, so a menu set or cleared later applies to
                // controls already made; with none, nothing is shown.
                if (m_popupMenu)
                    m_popupMenu->popup(target->mapToGlobal(at));
            });
        }
    }
    // canModify is asked only after the control is bound to source and field.
    colourControl(control, data->canModify());
    return control;
}

void TTableDetail::colourControl(QWidget *control, bool modifiable) const
{
    // Controls that cannot be changed get the button face; others FieldColor, or the palette's
    // base while FieldColor is invalid.
    QColor background = palette().color(QPalette::Button);
    if (modifiable)
        background = m_fieldColor.isValid() ? m_fieldColor : palette().color(QPalette::Base);
    if (auto *edit = qobject_cast<TKestDBEdit *>(control))
        edit->setWindowColor(background);
    QPalette colours = control->palette();
    colours.setColor(QPalette::Base, background);
    // Text colour changes only when FieldTextColor is valid.
    if (m_fieldTextColor.isValid())
        colours.setColor(QPalette::Text, m_fieldTextColor);
    control->setPalette(colours);
}

void TTableDetail::placeField(const TableDetailLayout &arithmetic, Piece &piece, int position)
{
    if (piece.label) {
        // Label geometry and text both come from the shared metrics and the field's kind.
        piece.label->setGeometry(arithmetic.labelRect(m_metrics, position));
        piece.label->setText(arithmetic.labelText(piece.shape.label, piece.kind, m_metrics));
    }
    QSize size = arithmetic.controlSize(piece.kind, piece.shape, m_metrics);
    // The box and its caption are never cut off.
    if (piece.kind == FieldKind::CheckBox)
        size.setWidth(std::max(size.width(), piece.control->sizeHint().width()));
    // Every control's left edge is the metrics' fieldLeft; its top is the given position.
    piece.control->setGeometry(QRect(QPoint(m_metrics.fieldLeft, position), size));
}

void TTableDetail::ReLayout()
{
    if (!m_active || m_layingOut)
        return;
    // Before any build there are no pieces to move, so building takes over.
    if (!m_built) {
        Build();
        return;
    }
    Flag layingOut(m_layingOut);
    PaintPause pause(this);
    m_laidOutSize = size();

    // A rule may have given a field another label since the build.
    Engine::Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    QList<TableDetailField> shapes;
    for (Piece &piece : m_pieces) {
        if (piece.role != Piece::Role::Field)
            continue;
        // A field no longer found keeps its old shape; kinds chosen at build are not recomputed
        // here.
        if (const Engine::Field *field = dataset ? dataset->findField(piece.fieldName) : nullptr)
            piece.shape = TableDetailField::of(*field);
        shapes.append(piece.shape);
    }
    m_metrics = computeMetrics(shapes);
    const TableDetailLayout arithmetic = layout();

    // Same stacking as Build between fields; each added item gets LineSpacing above it, as
    // placeAdded gave it.
    int position = m_spacing.topMargin;
    bool first = true;
    for (Piece &piece : m_pieces) {
        // Pieces whose control was freed elsewhere are skipped and add no height.
        if (!piece.control)
            continue;
        if (piece.role == Piece::Role::Field) {
            if (!first)
                position += m_spacing.lineSpacing;
            placeField(arithmetic, piece, position);
        } else {
            position += m_spacing.lineSpacing;
            // Added items keep their size and only move to the new field column.
            piece.control->move(m_metrics.fieldLeft, position);
        }
        position += piece.control->height();
        first = false;
    }
    // Positions once passed to AddButton or AddCheckBox are not kept: added items are restacked
    // right below what precedes them in m_pieces.
    m_position = position;
    fitContent();
}

QPushButton *TTableDetail::AddButton(const QString &caption, int &position)
{
    // Metrics exist even before any build, so fieldLeft is known for the new button.
    ensureMetrics();
    auto *button = new QPushButton(caption, m_content);
    button->setFont(font());
    placeAdded(button, Piece::Role::Button, layout().buttonSize(caption, m_metrics), position);
    return button;
}

QPushButton *TTableDetail::AddButton(const QString &caption)
{
    // Starts at the panel's bottom; the moved position is dropped here, but placeAdded raises
    // m_position.
    int position = m_position;
    return AddButton(caption, position);
}

QCheckBox *TTableDetail::AddCheckBox(const QString &caption, int &position)
{
    ensureMetrics();
    auto *box = new QCheckBox(caption, m_content);
    box->setFont(font());
    box->setTristate(false);
    box->setChecked(false);
    QSize size = layout().checkBoxSize(caption, m_metrics);
    // The layout's size is widened to the box's size hint, so its caption fits.
    size.setWidth(std::max(size.width(), box->sizeHint().width()));
    placeAdded(box, Piece::Role::CheckBox, size, position);
    return box;
}

void TTableDetail::ensureMetrics()
{
    // Computed once from no fields; a later Build or ReLayout replaces them.
    if (!m_metricsValid) {
        m_metrics = computeMetrics({});
        m_metricsValid = true;
    }
}

// An added button or check box goes below `position` in the field column,
// which then points below it; the panel grows to hold it.
void TTableDetail::placeAdded(QWidget *control, Piece::Role role, QSize size, int &position)
{
    // With position 64 and line spacing 8, a button 24 high goes at 72 and position becomes 96.
    position += m_spacing.lineSpacing;
    control->setGeometry(QRect(QPoint(m_metrics.fieldLeft, position), size));
    position += control->height();
    control->show();
    Piece piece;
    piece.role = role;
    piece.control = control;
    m_pieces.push_back(piece);
    m_items.append(control);
    // The maximum keeps an item placed higher up from shrinking the panel.
    m_position = std::max(m_position, position);
    fitContent();
}

QCheckBox *TTableDetail::AddCheckBox(const QString &caption)
{
    int position = m_position;
    return AddCheckBox(caption, position);
}

void TTableDetail::fitContent()
{
    int right = 0;
    for (const QPointer<QWidget> &item : std::as_const(m_items)) {
        // Hidden items, such as the labels of check boxes, do not widen the content.
        if (item && !item->isHidden())
            right = std::max(right, item->geometry().right() + 1);
    }
    const QRect inside = contentsRect();
    // No items gives a height of 0 whatever the margins. With a viewport 300 by 200, m_position
    // 250, bottom margin 6 and a scroll bar 16 wide: height 256 exceeds 200, so width is 284, or
    // more if an item ends further right.
    const int height = m_items.isEmpty() ? 0 : m_position + m_spacing.bottomMargin;
    int width = inside.width();
    if (height > inside.height())
        width -= verticalScrollBar()->sizeHint().width();
    m_content->resize(std::max(width, right), height);
}

// ---------------------------------------------------------------- what was built

const TTableDetail::Piece *TTableDetail::pieceOfField(const QString &name) const
{
    // The first field piece whose name matches without regard to case; buttons and added check
    // boxes are never found.
    for (const Piece &piece : m_pieces) {
        if (piece.role == Piece::Role::Field && piece.fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return &piece;
    }
    return nullptr;
}

QWidget *TTableDetail::ControlOfField(const QString &name) const
{
    const Piece *piece = pieceOfField(name);
    return piece ? piece->control.data() : nullptr;
}

TKestLabel *TTableDetail::LabelOfField(const QString &name) const
{
    const Piece *piece = pieceOfField(name);
    return piece ? piece->label.data() : nullptr;
}

TTableDetail::FieldKind TTableDetail::KindOfField(const QString &name) const
{
    const Piece *piece = pieceOfField(name);
    // An unknown name also gives Edit; ControlOfField tells the two cases apart.
    return piece ? piece->kind : FieldKind::Edit;
}

int TTableDetail::ItemCount() const
{
    return int(m_items.size());
}

QWidget *TTableDetail::Item(int index) const
{
    // Null outside the range and for an item freed since it was made.
    return index >= 0 && index < m_items.size() ? m_items.at(index).data() : nullptr;
}

void TTableDetail::dateDoubleClicked(const QString &fieldName, TKestDBEdit *edit)
{
    if (!OnDateDblClick) {
        CalendarOpener::open(edit);
        return;
    }
    Engine::Dataset *dataset = m_source ? m_source->dataset() : nullptr;
    // With a handler, nothing happens when the field has gone from the dataset.
    if (Engine::Field *field = dataset ? dataset->findField(fieldName) : nullptr)
        OnDateDblClick(*field, *edit);
}

void TTableDetail::resizeEvent(QResizeEvent *event)
{
    // The base class handles the viewport first; a relayout follows only for a size not yet laid
    // out, outside any build or relayout.
    QScrollArea::resizeEvent(event);
    if (!m_active || m_layingOut || event->size() == m_laidOutSize)
        return;
    ReLayout();
}
