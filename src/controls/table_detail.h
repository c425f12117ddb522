#pragma once

#include "controls/table_detail_layout.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class TKestDBEdit;
class TKestLabel;

namespace Engine {
class Dataset;
class DataSource;
class Field;
} // namespace Engine

// The record panel: one record of a dataset as a column of right-aligned
// labels with a data-aware control per field beside them, in a scroll box.
// The control follows the field's type (see TableDetailLayout); the owner
// may choose another kind or move a field before it is made, reach every
// control afterwards, and add buttons and check boxes below the fields.
//
// Setting Datasource or DisplayFields builds the panel again; a resize to
// another size re-lays it out without making the controls again. While the
// panel builds or re-lays out it does not paint, so the focused control
// keeps the focus and what the user typed.
class TTableDetail : public QScrollArea
{
    Q_OBJECT

public:
    using FieldKind = DetailFieldKind;
    using Option = TableDetailOption;
    using Options = TableDetailOptions;

    explicit TTableDetail(QWidget *parent = nullptr);
    ~TTableDetail() override;

    // --- what is shown
    // The dataset shown; none leaves the panel empty.
    Engine::DataSource *Datasource() const { return m_source; }
    void setDatasource(Engine::DataSource *source);
    // The fields shown, by name, in order; empty shows every field of the
    // dataset in field order. A name the dataset lacks is left out.
    QStringList DisplayFields() const { return m_displayFields; }
    void setDisplayFields(const QStringList &names);
    // The names of the fields the last build showed.
    QStringList shownFields() const;

    // --- look
    // The labels' font; until one is set, the panel's own.
    QFont LabelFont() const { return m_labelFontSet ? m_labelFont : font(); }
    void setLabelFont(const QFont &font);
    // The labels' text colour; invalid (as at creation) keeps the palette's.
    QColor LabelFontColor() const { return m_labelColor; }
    void setLabelFontColor(const QColor &color) { m_labelColor = color; }
    int LeftMargin() const { return m_spacing.leftMargin; }
    void setLeftMargin(int margin) { m_spacing.leftMargin = margin; }
    int RightMargin() const { return m_spacing.rightMargin; }
    void setRightMargin(int margin) { m_spacing.rightMargin = margin; }
    int TopMargin() const { return m_spacing.topMargin; }
    void setTopMargin(int margin) { m_spacing.topMargin = margin; }
    int BottomMargin() const { return m_spacing.bottomMargin; }
    void setBottomMargin(int margin) { m_spacing.bottomMargin = margin; }
    int LabelOffset() const { return m_spacing.labelOffset; }
    void setLabelOffset(int offset) { m_spacing.labelOffset = offset; }
    int LineSpacing() const { return m_spacing.lineSpacing; }
    void setLineSpacing(int spacing) { m_spacing.lineSpacing = spacing; }
    // The background and text of controls that may be changed; invalid (as
    // at creation) takes the palette's window colours. Others have the
    // button face.
    QColor FieldColor() const { return m_fieldColor; }
    void setFieldColor(const QColor &color) { m_fieldColor = color; }
    QColor FieldTextColor() const { return m_fieldTextColor; }
    void setFieldTextColor(const QColor &color) { m_fieldTextColor = color; }
    // 0: computed (see Options).
    int MaxFieldWidth() const { return m_spacing.maxFieldWidth; }
    void setMaxFieldWidth(int width) { m_spacing.maxFieldWidth = width; }
    int MaxLabelWidth() const { return m_spacing.maxLabelWidth; }
    void setMaxLabelWidth(int width) { m_spacing.maxLabelWidth = width; }
    Options options() const { return m_spacing.options; }
    void setOptions(Options options) { m_spacing.options = options; }
    // While false the panel neither builds nor re-lays out.
    bool Active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // The focus marker every control is given.
    QWidget *CursorImage() const { return m_cursorImage; }
    void setCursorImage(QWidget *image) { m_cursorImage = image; }
    // The menu every control shows on a right click; none keeps their own.
    QMenu *PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }

    // The lookup editor's look: margins 6, 4, 16 and 6, label offset 12,
    // line spacing 8, fields at most 386 wide, black 13-pixel Arial labels.
    void UseLookupEditorSettings();

    // --- events
    std::function<void(Engine::Dataset *dataset)> BeforeCreate;
    std::function<void(Engine::Dataset *dataset)> AfterCreate;
    // Before a field's label and control are made: may choose another kind
    // and move the position (the top of the field).
    std::function<void(Engine::Field &field, FieldKind &kind, int &position)> BeforeFieldCreate;
    // After a field was made; the position is where the next one goes.
    std::function<void(Engine::Field &field, QWidget *control, int &position)> AfterFieldCreate;
    std::function<void(TTableDetail &panel)> BeforeDelete;
    // A date or date-time edit was double-clicked. Without a handler the
    // calendar pop-up opens for it (see CalendarOpener).
    std::function<void(Engine::Field &field, TKestDBEdit &edit)> OnDateDblClick;

    // --- building
    // Makes every label and control again.
    void Build();
    // BeforeDelete, then frees every label and control.
    void Clear();
    // Places the labels and controls again for the panel's size, without
    // making them again; builds when nothing was built yet.
    void ReLayout();
    // A button below what is there, LineSpacing under the position (the
    // panel's own position when none is given); the position moves below it.
    QPushButton *AddButton(const QString &caption, int &position);
    QPushButton *AddButton(const QString &caption);
    // An unbound check box there, cleared, without a grey state.
    QCheckBox *AddCheckBox(const QString &caption, int &position);
    QCheckBox *AddCheckBox(const QString &caption);

    // --- what was built
    // The control bound to a field (names compared without regard to case);
    // null when the field is not shown.
    QWidget *ControlOfField(const QString &name) const;
    TKestLabel *LabelOfField(const QString &name) const;
    FieldKind KindOfField(const QString &name) const;
    // Every label, control, button and check box made, in the order made.
    int ItemCount() const;
    QWidget *Item(int index) const;
    // The bottom of the last field or added item; the panel reaches
    // BottomMargin below it.
    int Position() const { return m_position; }
    const TableDetailMetrics &metrics() const { return m_metrics; }
    // The widget inside the scroll box that holds the labels and controls.
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Piece
    {
        enum class Role { Field, Button, CheckBox };
        Role role = Role::Field;
        QString fieldName;
        TableDetailField shape;
        FieldKind kind = FieldKind::Edit;
        QPointer<TKestLabel> label;
        QPointer<QWidget> control;
    };

    TableDetailLayout layout() const;
    TableDetailMetrics computeMetrics(const QList<TableDetailField> &fields) const;
    // The fields to show: DisplayFields, or every field; those the dataset lacks left out.
    QList<Engine::Field *> fieldsToShow() const;
    void makeField(Engine::Field &field, FieldKind kind, Piece &piece);
    QWidget *makeControl(Engine::Field &field, FieldKind kind, TKestLabel *label);
    void placeField(const TableDetailLayout &layout, Piece &piece, int position);
    void ensureMetrics();
    void placeAdded(QWidget *control, Piece::Role role, QSize size, int &position);
    void fitContent();
    void freePieces();
    const Piece *pieceOfField(const QString &name) const;
    void dateDoubleClicked(const QString &fieldName, TKestDBEdit *edit);
    void colourControl(QWidget *control, bool modifiable) const;

    Engine::DataSource *m_source = nullptr;
    QStringList m_displayFields;
    QFont m_labelFont;
    bool m_labelFontSet = false;
    QColor m_labelColor;
    QColor m_fieldColor;
    QColor m_fieldTextColor;
    TableDetailSpacing m_spacing;
    bool m_active = true;
    QPointer<QWidget> m_cursorImage;
    QPointer<QMenu> m_popupMenu;

    QWidget *m_content = nullptr;
    std::vector<Piece> m_pieces;
    QList<QPointer<QWidget>> m_items;
    TableDetailMetrics m_metrics;
    bool m_metricsValid = false;
    bool m_built = false;
    bool m_layingOut = false;
    QSize m_laidOutSize;
    int m_position = 0;
};
