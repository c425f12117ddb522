/*
 * Binds a QCheckBox to a field by mapping between the field and three check states. fieldState
 * reads a boolean field directly and matches any other field's text against the ';'-separated
 * lists; writeField writes true or false, the first listed value, or a null for grey. The shared
 * base decides when each runs: showField displays, differsFromField decides whether a write is
 * needed, and writeField runs on leaving or from updateRecord. Every stateChanged goes to
 * controlTextChanged, and focus and geometry events are passed to the base so the marker, label
 * and extra button follow.
 */
#include "controls/kest_db_check_box.h"

#include "platform/engine/field.h"

#include <QFocusEvent>

namespace {

// Compares case-insensitively against each ';'-separated entry; e.g. values "Yes;Y" and text "y"
// match the second entry.
bool matchesOneOf(const QString &values, const QString &text)
{
    const QStringList list = values.split(u';');
    for (const QString &value : list) {
        if (value.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The value written for a state is the text before the first ';', e.g. "Yes;Y" gives "Yes"; a list
// without ';' gives itself.
QString firstOf(const QString &values)
{
    return values.section(u';', 0, 0);
}

} // namespace

TKestDBCheckBox::TKestDBCheckBox(QWidget *parent) : TKestDBCheckBox(QString(), parent) {}

TKestDBCheckBox::TKestDBCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent), TKestDataControl(this)
{
    // Every state change goes through controlTextChanged, and the base decides whether it counts
    // as the user's.
    connect(this, &QCheckBox::stateChanged, this, [this] { controlTextChanged(); });
}

TKestDBCheckBox::~TKestDBCheckBox() = default;

void TKestDBCheckBox::setValueChecked(const QString &values)
{
    m_valueChecked = values;
    // Shows the field again so the box reflects the new list at once.
    reset();
}

void TKestDBCheckBox::setValueUnchecked(const QString &values)
{
    m_valueUnchecked = values;
    reset();
}

Qt::CheckState TKestDBCheckBox::fieldState(const Engine::Field &bound) const
{
    // Null is checked first, so a null boolean field shows grey rather than cleared.
    if (bound.isNull())
        return Qt::PartiallyChecked;
    if (bound.dataType() == Engine::FieldType::Boolean)
        return bound.asBoolean() ? Qt::Checked : Qt::Unchecked;
    // A text that is in both lists counts as ticked, because ValueChecked is tried first.
    const QString text = bound.text();
    if (matchesOneOf(m_valueChecked, text))
        return Qt::Checked;
    if (matchesOneOf(m_valueUnchecked, text))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

// Gives the state as text in the form setControlText reads back: grey gives an empty text.
QString TKestDBCheckBox::controlText() const
{
    switch (checkState()) {
    case Qt::Checked:
        return firstOf(m_valueChecked);
    case Qt::Unchecked:
        return firstOf(m_valueUnchecked);
    default:
        return QString();
    }
}

void TKestDBCheckBox::setControlText(const QString &text)
{
    // Any non-empty text not in ValueChecked clears the box, even one that is in neither list;
    // only fieldState shows grey for such a value.
    if (text.isEmpty())
        setCheckState(Qt::PartiallyChecked);
    else
        setCheckState(matchesOneOf(m_valueChecked, text) ? Qt::Checked : Qt::Unchecked);
}

void TKestDBCheckBox::showField(const Engine::Field *bound)
{
    // Without an open bound field the box is cleared, not grey.
    setCheckState(bound ? fieldState(*bound) : Qt::Unchecked);
}

bool TKestDBCheckBox::differsFromField(const Engine::Field &bound) const
{
    // Compares states, not texts, so a field holding "yes" while ValueChecked is "True;Yes" counts
    // as unchanged and is not rewritten as "True".
    return checkState() != fieldState(bound);
}

void TKestDBCheckBox::writeField(Engine::Field &bound)
{
    switch (checkState()) {
    case Qt::PartiallyChecked:
        // Grey writes a null, which fieldState reads back as grey.
        bound.clear();
        break;
    case Qt::Checked:
        if (bound.dataType() == Engine::FieldType::Boolean)
            bound.setAsBoolean(true);
        else
            bound.setText(firstOf(m_valueChecked));
        break;
    case Qt::Unchecked:
        if (bound.dataType() == Engine::FieldType::Boolean)
            bound.setAsBoolean(false);
        else
            bound.setText(firstOf(m_valueUnchecked));
        break;
    }
}

// QCheckBox calls this for a click or Space; a box that may not be changed keeps its state.
void TKestDBCheckBox::nextCheckState()
{
    if (!canModify())
        return;
    // Grey is the field's state, not a choice: a click ticks or clears.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TKestDBCheckBox::toggleField()
{
    if (!canModify())
        return;
    // A bound box whose dataset cannot enter edit state stays as it was; an unbound box just
    // toggles.
    if (isBound() && !beginEdit())
        return;
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Writes the new state into the record buffer at once instead of waiting for the control to be
    // left.
    updateRecord();
}

void TKestDBCheckBox::focusInEvent(QFocusEvent *event)
{
    enterControl(event->reason());
    QCheckBox::focusInEvent(event);
}

void TKestDBCheckBox::focusOutEvent(QFocusEvent *event)
{
    // Leaving writes a changed state back to the field before QCheckBox handles the focus loss.
    leaveControl(event->reason());
    QCheckBox::focusOutEvent(event);
}

void TKestDBCheckBox::moveEvent(QMoveEvent *event)
{
    QCheckBox::moveEvent(event);
    // Once the widget has moved, the label and the marker are placed again.
    controlGeometryChanged();
}

void TKestDBCheckBox::resizeEvent(QResizeEvent *event)
{
    QCheckBox::resizeEvent(event);
    controlGeometryChanged();
}
