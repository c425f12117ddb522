/*
 * Binds a QPlainTextEdit to a field through the shared base: textChanged feeds controlTextChanged,
 * focus events enter and leave the control, and moves and resizes keep the label and marker in
 * place. Unlike the one-line edit, it shows the field's text in the same form whether focused or
 * not, and Escape reverts a change.
 */
#include "controls/kest_db_memo.h"

#include "platform/engine/field.h"

#include <QFocusEvent>
#include <QKeyEvent>

TKestDBMemo::TKestDBMemo(QWidget *parent) : QPlainTextEdit(parent), TKestDataControl(this)
{
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { controlTextChanged(); });
}

TKestDBMemo::~TKestDBMemo() = default;

void TKestDBMemo::setControlText(const QString &text)
{
    // Setting only a text that differs keeps the cursor and undo history, and raises no
    // textChanged, when the field's text is unchanged.
    if (text != toPlainText())
        setPlainText(text);
}

void TKestDBMemo::showField(const Engine::Field *bound)
{
    // A memo shows the field's whole text, focused or not.
    setControlText(bound ? bound->text() : QString());
}

int TKestDBMemo::markerOffset(int) const
{
    // A fixed 5 pixels below the memo's top, beside its first line, instead of centring on its
    // whole height.
    return 5;
}

void TKestDBMemo::focusInEvent(QFocusEvent *event)
{
    enterControl(event->reason());
    QPlainTextEdit::focusInEvent(event);
}

void TKestDBMemo::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QPlainTextEdit::focusOutEvent(event);
}

void TKestDBMemo::keyPressEvent(QKeyEvent *event)
{
    // Only a changed text of a bound memo is reverted; otherwise Escape goes on to QPlainTextEdit.
    if (event->key() == Qt::Key_Escape && isTextModified() && isBound()) {
        reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TKestDBMemo::moveEvent(QMoveEvent *event)
{
    QPlainTextEdit::moveEvent(event);
    controlGeometryChanged();
}

void TKestDBMemo::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    controlGeometryChanged();
}
