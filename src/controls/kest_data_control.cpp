/*
 * Binds a widget to a named field of a dataset reached through a data source and manages entering
 * and leaving that field. The nested Link turns dataset notices into reset() of the shown text,
 * except while the edit started by typing is beginning. Typing sets m_modified and starts editing.
 * updateRecord writes the text into the field on leaving or when the link asks for data. The
 * widget subclass supplies controlText and setControlText and forwards focus and geometry events
 * here, while one extra button and one focus marker move onto the entered control and wait hidden
 * on the parent otherwise.
 */
#include "controls/kest_data_control.h"

#include "controls/kest_label.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "platform/engine/data_source.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>

class TKestDataControl::Link : public Engine::DataLink
{
public:
    explicit Link(TKestDataControl *control) : m_control(control) {}

    void activeChanged() override { m_control->linkNotice(nullptr, true); }
    void dataSetChanged() override { m_control->linkNotice(nullptr, true); }
    void dataSetScrolled() override { m_control->linkNotice(nullptr, true); }
    // A field notice reaches the control only for its own field; a null field means the whole
    // record changed.
    void recordChanged(Engine::Field *field) override { m_control->linkNotice(field, field == nullptr); }
    void updateData() override
    {
        if (!m_control->m_destroying)
            m_control->updateRecord();
    }

private:
    TKestDataControl *m_control;
};

namespace {

bool comesBackFromElsewhere(int reason)
{
    // A pop-up (the calendar, a drop-down) or another window took the focus
    // for a while: the user has not left the field.
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

} // namespace

TKestDataControl::TKestDataControl(QWidget *control) : m_control(control), m_link(std::make_unique<Link>(this)) {}

TKestDataControl::~TKestDataControl()
{
    m_destroying = true;
    // Detaching the link first stops notices and data requests while the control is being torn
    // down.
    m_link->setDataSource(nullptr);
    // The shared button and marker outlive this control: a button inside it
    // goes back to the parent, hidden, instead of dying with it.
    if (m_extraButton && m_extraButton->parentWidget() == m_control) {
        m_extraButton->hide();
        m_extraButton->setParent(m_control->parentWidget());
    }
    // The marker is hidden only when this control is the entered one and the marker still lives on
    // its parent, so a marker already moved elsewhere stays.
    if (m_cursorImage && m_entered && m_cursorImage->parentWidget() == m_control->parentWidget())
        m_cursorImage->hide();
}

// ---------------------------------------------------------------- the field

Engine::DataSource *TKestDataControl::DataSource() const
{
    return m_link->dataSource();
}

void TKestDataControl::setDataSource(Engine::DataSource *source)
{
    m_link->setDataSource(source);
}

void TKestDataControl::setDataField(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    linkNotice(nullptr, true);
}

bool TKestDataControl::isBound() const
{
    // Bound needs only a data source and a field name; the field itself may still be missing, and
    // field() then returns null.
    return m_link->dataSource() && !m_fieldName.isEmpty();
}

Engine::Dataset *TKestDataControl::dataset() const
{
    return m_link->dataset();
}

Engine::Field *TKestDataControl::field() const
{
    // Looked up each time: a dataset may be closed, reopened or destroyed
    // under the link without telling it.
    Engine::Dataset *set = m_link->dataset();
    if (!set || !set->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return set->findField(m_fieldName);
}

bool TKestDataControl::canModify() const
{
    if (isReadOnly())
        return false;
    // An unbound control edits freely; a bound one needs a real, non-calculated field in a
    // modifiable dataset, and a read-only field is accepted only while inserting.
    if (!isBound())
        return true;
    const Engine::Field *bound = field();
    if (!bound || bound->isCalculated())
        return false;
    const Engine::Dataset *set = bound->dataset();
    if (!set->canModify())
        return false;
    return !bound->isReadOnly() || set->state() == Engine::DatasetState::Insert;
}

QString TKestDataControl::editText() const
{
    // Unsaved typing wins over the field, so checks see the text as the user left it.
    if (m_modified || !isBound())
        return controlText();
    const Engine::Field *bound = field();
    return bound ? bound->text() : QString();
}

bool TKestDataControl::beginEdit()
{
    Engine::Field *bound = field();
    if (!bound || !canModify())
        return false;
    Engine::Dataset *set = bound->dataset();
    if (set->isEditing())
        return true;
    try {
        set->edit();
    } catch (const Engine::AbortOperation &) {
        return false;
    } catch (const KestError &error) {
        reportError(error.message());
        return false;
    }
    return set->isEditing();
}

bool TKestDataControl::enterText(const QString &text)
{
    if (!canModify())
        return false;
    if (!isBound()) {
        setControlText(text);
        return true;
    }
    if (!beginEdit())
        return false;
    // loading keeps controlTextChanged from reacting to this change, so m_modified is set by hand
    // for updateRecord to write it.
    loading([&] { setControlText(text); });
    m_modified = true;
    updateRecord();
    return true;
}

void TKestDataControl::updateRecord()
{
    if (!m_modified)
        return;
    Engine::Field *bound = field();
    if (!bound) {
        // With a bound but missing field the pending text is dropped; an unbound control keeps the
        // flag, as its text is its value.
        m_modified = isBound() ? false : m_modified;
        return;
    }
    // A text equal to the field's clears the flag without calling edit(), so leaving an unchanged
    // field never opens an edit.
    if (!differsFromField(*bound)) {
        m_modified = false;
        return;
    }
    Engine::Dataset *set = bound->dataset();
    if (!set->isEditing()) {
        if (!canModify()) {
            reset();
            return;
        }
        set->edit();
    }
    writeField(*bound);
    // The field tells the links of its change, which shows its own form of
    // the text; a text it took unchanged leaves nothing to tell.
    m_modified = false;
}

void TKestDataControl::reset()
{
    if (!isBound())
        return;
    loading([&] { showField(field()); });
    m_modified = false;
}

void TKestDataControl::showField(const Engine::Field *bound)
{
    if (!bound) {
        setControlText(QString());
        return;
    }
    setControlText(m_entered && canModify() ? bound->text() : bound->displayText());
}

void TKestDataControl::writeField(Engine::Field &bound)
{
    bound.setText(controlText());
}

bool TKestDataControl::differsFromField(const Engine::Field &bound) const
{
    return controlText() != bound.text();
}

void TKestDataControl::linkNotice(const Engine::Field *changed, bool wholeRecord)
{
    if (m_destroying)
        return;
    if (!wholeRecord && changed != field())
        return;
    // Typing into an empty dataset inserts a record, which announces itself;
    // the text being typed stays (it becomes the field's value on leaving).
    if (m_startingEdit)
        return;
    reset();
}

void TKestDataControl::controlTextChanged()
{
    if (isLoading())
        return;
    m_modified = true;
    // Only a bound control with the focus starts dataset editing; text set while unfocused waits
    // for updateRecord.
    if (!isBound() || !m_control->hasFocus())
        return;
    // Set only around beginEdit, so the reset in linkNotice is suppressed just for notices raised
    // by that edit call.
    m_startingEdit = true;
    const bool editing = beginEdit();
    m_startingEdit = false;
    if (!editing) {
        QApplication::beep();
        reset();
    }
}

// ---------------------------------------------------------------- entering and leaving

bool TKestDataControl::enterControl(int focusReason)
{
    // A return from a pop-up or another window is not a new entry: nothing is reset and false
    // tells the caller so.
    if (m_entered && comesBackFromElsewhere(focusReason))
        return false;
    m_entered = true;
    placeMarker();
    if (m_extraButton)
        attachExtraButton(m_extraButton);
    entering();
    // Pending typing survives re-entry; otherwise the field is shown in its edit form when
    // modifiable, since m_entered is already set.
    if (!m_modified)
        reset();
    return true;
}

bool TKestDataControl::leaveControl(int focusReason)
{
    // Not being entered, or leaving only for a pop-up or another window, counts as success with
    // nothing written.
    if (!m_entered || comesBackFromElsewhere(focusReason))
        return true;
    try {
        // The record is written before m_entered is cleared, so a refused write leaves the control
        // entered.
        updateRecord();
    } catch (const Engine::AbortOperation &) {
        // A silent abort drops the typed text and shows the field again, then leaving goes on.
        reset();
    } catch (const KestError &error) {
        // The text stays for the user to correct; the report and the return
        // of the focus wait until the focus change has finished.
        const QString message = error.message();
        QPointer<QWidget> control = m_control;
        QTimer::singleShot(0, m_control, [message, control] {
            reportError(message);
            if (control)
                control->setFocus(Qt::OtherFocusReason);
        });
        // False with m_entered still true keeps the marker and extra button in place for the
        // correction.
        return false;
    }
    m_entered = false;
    hideMarker();
    if (m_extraButton && m_extraButton->parentWidget() == m_control)
        detachExtraButton(m_extraButton);
    leaving();
    reset();
    return true;
}

void TKestDataControl::reportError(const QString &message)
{
    messageBox(KestTitles::Application, message, MsgIconStop);
}

// ---------------------------------------------------------------- label and marker

void TKestDataControl::setDisplayLabel(QLabel *label)
{
    // The old label is unlinked only while it still points at this control, so a label already
    // given to another control keeps its link.
    if (auto *old = qobject_cast<TKestLabel *>(m_label.data()); old && old != label && old->FocusControl() == m_control)
        old->setFocusControl(nullptr);
    m_label = label;
    if (auto *kestLabel = qobject_cast<TKestLabel *>(label))
        kestLabel->setFocusControl(m_control);
    alignLabel();
}

void TKestDataControl::setAlignLabel(int align)
{
    // 0 leaves the label where it is, 1 puts it just above the control, 2 level with its top;
    // other values are clamped into that range.
    m_alignLabel = std::clamp(align, 0, 2);
    alignLabel();
}

void TKestDataControl::alignLabel()
{
    if (!m_label || m_alignLabel == 0 || m_label->parentWidget() != m_control->parentWidget())
        return;
    // E.g. a control at y 100 with a 15-pixel label font gives a label top of 84; a label on
    // another parent is never moved.
    const int top = m_alignLabel == 1 ? m_control->y() - QFontMetrics(m_label->font()).height() - 1 : m_control->y();
    m_label->move(m_label->x(), top);
}

void TKestDataControl::setCursorImage(QWidget *image)
{
    if (m_cursorImage == image)
        return;
    if (m_entered)
        hideMarker();
    m_cursorImage = image;
    if (m_entered)
        placeMarker();
}

void TKestDataControl::controlGeometryChanged()
{
    alignLabel();
    if (m_entered)
        placeMarker();
    if (m_extraButton && extraButtonAttached())
        attachExtraButton(m_extraButton);
}

int TKestDataControl::markerOffset(int imageHeight) const
{
    // Centres the marker vertically, e.g. a 24-high control and an 11-high marker give 6, with
    // integer division rounding down.
    return (m_control->height() - imageHeight) / 2;
}

void TKestDataControl::placeMarker()
{
    QWidget *parent = m_control->parentWidget();
    if (!m_cursorImage || !parent)
        return;
    // The marker lives on the control's parent, 2 pixels left of the control, so it is reparented
    // when the focus moves to a control under another parent.
    if (m_cursorImage->parentWidget() != parent)
        m_cursorImage->setParent(parent);
    const QRect box = m_control->geometry();
    m_cursorImage->move(box.left() - m_cursorImage->width() - 2, box.top() + markerOffset(m_cursorImage->height()));
    m_cursorImage->show();
    m_cursorImage->raise();
}

void TKestDataControl::hideMarker()
{
    if (m_cursorImage && m_cursorImage->parentWidget() == m_control->parentWidget())
        m_cursorImage->hide();
}

// ---------------------------------------------------------------- extra button

void TKestDataControl::setExtraButton(QWidget *button)
{
    if (m_extraButton == button)
        return;
    if (m_extraButton && extraButtonAttached())
        detachExtraButton(m_extraButton);
    m_extraButton = button;
    if (!button)
        return;
    button->setFocusPolicy(Qt::NoFocus);
    if (m_entered) {
        attachExtraButton(button);
    } else if (button->parentWidget() != m_control->parentWidget()) {
        button->setParent(m_control->parentWidget());
        button->hide();
    } else {
        button->hide();
    }
}

bool TKestDataControl::extraButtonAttached() const
{
    // Attached means a child of this control that is not hidden; a button on the parent, or a
    // hidden one, counts as detached.
    return m_extraButton && m_extraButton->parentWidget() == m_control && m_extraButton->isVisibleTo(m_control);
}

int TKestDataControl::extraButtonWidth() const
{
    return extraButtonAttached() ? m_extraButton->width() : 0;
}

void TKestDataControl::attachExtraButton(QWidget *button)
{
    if (button->parentWidget() != m_control)
        button->setParent(m_control);
    button->setFocusPolicy(Qt::NoFocus);
    const int frame = m_control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_control);
    const int height = std::max(1, m_control->height() - 2 * frame);
    const QSize hint = button->sizeHint();
    const int width = std::clamp(hint.isValid() ? hint.width() : height, 10, std::max(16, height));
    // Other buttons inside the box keep their place at its right edge.
    int others = 0;
    // Only direct child buttons visible to the control count, and each pushes the extra button
    // further left by its width.
    for (QAbstractButton *child : m_control->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        if (child != button && child->isVisibleTo(m_control))
            others += child->width();
    }
    // E.g. width 120, frame 2, an 18-wide button and one 16-wide other button give x 84.
    button->setGeometry(m_control->width() - frame - width - others, frame, width, height);
    button->show();
    button->raise();
}

void TKestDataControl::detachExtraButton(QWidget *button)
{
    button->hide();
    button->setParent(m_control->parentWidget());
}

// ---------------------------------------------------------------- hints

void TKestDataControl::setRuleHint(const QString &hint)
{
    if (!m_hintRemembered) {
        m_rememberedHint = m_control->toolTip();
        m_hintRemembered = true;
    }
    m_control->setToolTip(hint);
}

QString TKestDataControl::rememberedHint() const
{
    return m_hintRemembered ? m_rememberedHint : m_control->toolTip();
}

TKestDataControl *TKestDataControl::fromWidget(QWidget *widget)
{
    // Walks up the parents from the widget, so a button inside a box finds the box, but stops at
    // the window boundary.
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *control = dynamic_cast<TKestDataControl *>(at))
            return control;
        if (at->isWindow())
            break;
    }
    return nullptr;
}
