/*
 * Builds the editable, field-bound combo from QComboBox and TKestDataControl. The data control
 * decides when the field is entered or left and calls back entering, leaving and the extra-button
 * hooks. This class keeps the line editor's geometry matched to whether the combo arrow is drawn
 * and whether an extra button sits inside. placeEditor is rerun after each change that can move
 * either, and showPopup fills the items before any list opens.
 */
#include "controls/kest_combo_edit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

TKestComboEdit::TKestComboEdit(QWidget *parent) : QComboBox(parent), TKestDataControl(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    // The component pack's incremental search: the whole list drops down
    // with the first item that begins with the typed text made current.
    auto *search = new QCompleter(model(), this);
    search->setCaseSensitivity(Qt::CaseInsensitive);
    search->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    search->setFilterMode(Qt::MatchStartsWith);
    search->setMaxVisibleItems(20);
    setCompleter(search);
    // The filter on the line editor catches its double-clicks, which the combo itself does not
    // receive, and re-emits them as doubleClicked.
    lineEdit()->installEventFilter(this);
    // Every text change, from typing or from choosing an item, goes to the data control; changes
    // made inside loading() are ignored there.
    connect(this, &QComboBox::editTextChanged, this, [this] { controlTextChanged(); });
}

TKestComboEdit::~TKestComboEdit() = default;

void TKestComboEdit::setShowButton(ButtonShown shown)
{
    if (m_showButton == shown)
        return;
    m_showButton = shown;
    placeEditor();
    update();
}

bool TKestComboEdit::isButtonVisible() const
{
    switch (m_showButton) {
    case ButtonShown::Never:
        return false;
    case ButtonShown::WhileFocused:
        return isEntered();
    case ButtonShown::Always:
        return true;
    }
    return true;
}

void TKestComboEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    lineEdit()->setReadOnly(readOnly);
}

void TKestComboEdit::setItems(const QStringList &values)
{
    QLineEdit *editor = lineEdit();
    // Text, caret and selection are saved first because clear() and addItems() change the edit
    // text.
    const QString text = editor->text();
    const int cursor = editor->cursorPosition();
    const int selectionStart = editor->selectionStart();
    const int selectionLength = editor->selectionLength();
    // Inside loading, the clear and refill do not count as user edits, so the field is not marked
    // modified.
    loading([&] {
        clear();
        addItems(values);
        // Filling a combo makes its first item current; the box keeps the
        // field's text instead.
        setCurrentIndex(-1);
        setEditText(text);
    });
    if (selectionStart >= 0)
        editor->setSelection(selectionStart, selectionLength);
    else
        editor->setCursorPosition(cursor);
    // The combo places its editor anew when its rows change.
    placeEditor();
}

QStringList TKestComboEdit::items() const
{
    QStringList values;
    values.reserve(count());
    for (int i = 0; i < count(); ++i)
        values.append(itemText(i));
    return values;
}

void TKestComboEdit::showPopup()
{
    // Filling first lets a lookup combo reread its table each time the list opens; dropDown then
    // already sees the new items.
    fillItems();
    emit dropDown();
    QComboBox::showPopup();
}

void TKestComboEdit::entering()
{
    // Runs after enterControl has attached the extra button, so the editor is shortened to fit and
    // a WhileFocused arrow appears.
    placeEditor();
    update();
}

void TKestComboEdit::leaving()
{
    placeEditor();
    update();
}

void TKestComboEdit::attachExtraButton(QWidget *button)
{
    // Unlike the base placement, the button stands left of the combo arrow when the arrow is
    // drawn, otherwise at the inner frame edge.
    if (button->parentWidget() != this)
        button->setParent(this);
    button->setFocusPolicy(Qt::NoFocus);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const int height = std::max(1, this->height() - 2 * frame);
    const QSize hint = button->sizeHint();
    // The width is the hint clamped between 10 and the larger of 16 and the inner height, e.g. a
    // 24-high box with frame 2 gives height 20, so an 18-wide hint stays 18 and a 30-wide one
    // becomes 20.
    const int width = std::clamp(hint.isValid() ? hint.width() : height, 10, std::max(16, height));
    const int right = isButtonVisible()
        ? style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).left()
        : this->width() - frame;
    button->setGeometry(right - width, frame, width, height);
    button->show();
    button->raise();
    placeEditor();
}

void TKestComboEdit::detachExtraButton(QWidget *button)
{
    TKestDataControl::detachExtraButton(button);
    placeEditor();
}

void TKestComboEdit::placeEditor()
{
    QLineEdit *editor = lineEdit();
    if (!editor)
        return;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QRect area = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (!isButtonVisible()) {
        // Without its button the box's text runs to the frame.
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        area.setRight(width() - frame - 1);
    }
    if (extraButtonAttached())
        area.setRight(std::min(area.right(), ExtraButton()->x() - 1));
    editor->setGeometry(area);
}

void TKestComboEdit::focusInEvent(QFocusEvent *event)
{
    // enterControl runs first, resetting the text and placing the marker and extra button; it
    // returns false when the focus only comes back from a pop-up or another window, and then the
    // caret is left alone.
    const bool entered = enterControl(event->reason());
    QComboBox::focusInEvent(event);
    placeEditor();
    // Entry by mouse keeps the caret where the click put it.
    if (entered && event->reason() != Qt::MouseFocusReason) {
        // No auto-select: the caret waits at the end of the text.
        lineEdit()->deselect();
        lineEdit()->end(false);
    }
}

void TKestComboEdit::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QComboBox::focusOutEvent(event);
}

void TKestComboEdit::keyPressEvent(QKeyEvent *event)
{
    // While the search list is open, Enter, Tab and Escape are the
    // completer's: left unhandled here, it takes the current item.
    if (completer() && completer()->popup() && completer()->popup()->isVisible()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any modifier other than Shift or keypad lets the combo handle the key; Shift+Enter moves
        // to the previous field.
        if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            break;
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape restores the field's text only when the user changed a bound combo; otherwise the
        // combo's own Escape handling runs.
        if (isTextModified() && isBound()) {
            reset();
            lineEdit()->selectAll();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void TKestComboEdit::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    if (!isButtonVisible()) {
        // Without its button the combo looks like the edit boxes beside it.
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = rect();
        // A combo without a frame (the record panel's) draws its background only.
        frame.lineWidth = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this) : 0;
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        if (m_readOnly)
            frame.state |= QStyle::State_ReadOnly;
        painter.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
        return;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
}

void TKestComboEdit::moveEvent(QMoveEvent *event)
{
    QComboBox::moveEvent(event);
    // Lets the data control re-place the label, the focus marker and an attached extra button, all
    // of which follow the combo's position.
    controlGeometryChanged();
}

void TKestComboEdit::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    controlGeometryChanged();
    placeEditor();
}

void TKestComboEdit::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    placeEditor();
}

void TKestComboEdit::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        placeEditor();
}

bool TKestComboEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QComboBox::eventFilter(watched, event);
}
