/*
 * Binds a QLineEdit to a field through the shared base: textChanged feeds controlTextChanged,
 * focus events enter and leave the control, and moves and resizes keep the label and marker in
 * place. Entering sets the length limit from the field. Attaching the extra button widens the
 * right text margin by the button's width, and detaching restores the margins saved before the
 * first attach. Enter and Escape are handled before QLineEdit sees them.
 */
#include "controls/kest_db_edit.h"

#include "platform/engine/field.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

// QLineEdit's default maximum length, used when the field gives no size.
constexpr int UnlimitedLength = 32767;

} // namespace

TKestDBEdit::TKestDBEdit(QWidget *parent) : QLineEdit(parent), TKestDataControl(this)
{
    connect(this, &QLineEdit::textChanged, this, [this] { controlTextChanged(); });
}

TKestDBEdit::~TKestDBEdit() = default;

void TKestDBEdit::setWindowColor(const QColor &color)
{
    m_windowColor = color;
    QPalette colours = palette();
    // An invalid colour puts back the default palette's Base colour.
    colours.setColor(QPalette::Base, color.isValid() ? color : QPalette().color(QPalette::Base));
    setPalette(colours);
}

void TKestDBEdit::entering()
{
    const Engine::Field *bound = field();
    // Only a String field with a positive size limits the text; e.g. a size of 30 allows 30
    // characters, and any other field gets 32767.
    setMaxLength(bound && bound->dataType() == Engine::FieldType::String && bound->size() > 0 ? bound->size()
                                                                                              : UnlimitedLength);
}

void TKestDBEdit::leaving() {}

void TKestDBEdit::attachExtraButton(QWidget *button)
{
    TKestDataControl::attachExtraButton(button);
    // The text never runs under the button.
    if (!m_narrowed) {
        // The margins are saved only on the first attach, so a second attach without a detach does
        // not save margins that are already widened.
        m_ownMargins = textMargins();
        m_narrowed = true;
    }
    // E.g. an own right margin of 2 and a 16-pixel button give a right margin of 18.
    setTextMargins(m_ownMargins.left(), m_ownMargins.top(), m_ownMargins.right() + button->width(),
                   m_ownMargins.bottom());
}

void TKestDBEdit::detachExtraButton(QWidget *button)
{
    TKestDataControl::detachExtraButton(button);
    // Margins are restored only when they were widened; a detach without an attach leaves them
    // alone.
    if (m_narrowed)
        setTextMargins(m_ownMargins);
    m_narrowed = false;
}

void TKestDBEdit::focusInEvent(QFocusEvent *event)
{
    // The edit text goes in before QLineEdit selects it for a tab entry.
    enterControl(event->reason());
    QLineEdit::focusInEvent(event);
}

void TKestDBEdit::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QLineEdit::focusOutEvent(event);
}

void TKestDBEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any modifier other than keypad or Shift (e.g. Ctrl+Enter) sends the key on to QLineEdit.
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            break;
        // A dialog key for the window: on to the next field, nothing posted.
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    case Qt::Key_Escape:
        // An unchanged or unbound edit passes Escape on to QLineEdit.
        if (isTextModified() && isBound()) {
            reset();
            // The restored text is selected so that typing replaces it.
            selectAll();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void TKestDBEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    // Emitted after QLineEdit has handled the double click.
    emit doubleClicked();
}

void TKestDBEdit::moveEvent(QMoveEvent *event)
{
    QLineEdit::moveEvent(event);
    controlGeometryChanged();
}

void TKestDBEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    controlGeometryChanged();
}
