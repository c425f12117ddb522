/*
 * A single shared date-picker pop-up that opens under a date box, starts on a date read from the
 * box's text and writes the picked date back on OK. ShowCalendar takes the instance and calls
 * openFor, which resolves the box with dateBox, reads its text and field type, and places and
 * shows the frame. Clicks on the grid lead to pick; Escape and a loss of activation lead to
 * cancel. Both end in closeEvent, which writes back only for Ok and then emits closed. m_closing
 * and m_finished make sure each opening produces at most one write-back and one closed signal.
 */
#include "detail/ui/calendar_form.h"

#include "controls/kest_data_control.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/startup_state.h"
#include "detail/calendar_month.h"
#include "detail/ui/kest_calendar.h"
#include "platform/engine/field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// The date box a control means: the control itself when it is one, else
// the box a button inside it belongs to.
QWidget *dateBox(QWidget *control)
{
    if (!control)
        return nullptr;
    // A data-aware control maps to the widget it wraps.
    if (TKestDataControl *data = TKestDataControl::fromWidget(control))
        return data->control();
    // Walks up from the control to its window; the first combo or line edit found is the box. A
    // tool button inside a line edit therefore resolves to that edit.
    for (QWidget *at = control; at && !at->isWindow(); at = at->parentWidget()) {
        if (qobject_cast<QComboBox *>(at))
            return at;
        if (qobject_cast<QLineEdit *>(at)) {
            // A combo's own line edit means the combo.
            if (auto *combo = qobject_cast<QComboBox *>(at->parentWidget()); combo && combo->lineEdit() == at)
                return combo;
            return at;
        }
    }
    // No box found: openFor returns without showing anything.
    return nullptr;
}

} // namespace

// As a Qt::Popup the frame closes on a click outside it. That close reaches closeEvent with the
// Cancel result that openFor set.
TCalendarForm::TCalendarForm(QWidget *parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);

    m_prior = new QToolButton(this);
    m_prior->setArrowType(Qt::LeftArrow);
    m_prior->setAutoRaise(true);
    m_prior->setToolTip(tr("Prior month"));
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::RightArrow);
    m_next->setAutoRaise(true);
    m_next->setToolTip(tr("Next month"));
    m_monthButton = new QToolButton(this);
    m_monthButton->setPopupMode(QToolButton::InstantPopup);
    m_monthButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_monthButton->setAutoRaise(true);
    m_monthMenu = new QMenu(m_monthButton);
    m_monthButton->setMenu(m_monthMenu);
    m_today = new QPushButton(QStringLiteral("Today"), this);
    m_calendar = new TKestCalendar(this);
    m_calendar->setStartOfWeek(0);
    m_calendar->setUseCurrentDate(false);
    // The buttons leave the keyboard to the month grid.
    for (QWidget *button : {static_cast<QWidget *>(m_prior), static_cast<QWidget *>(m_next),
                            static_cast<QWidget *>(m_monthButton), static_cast<QWidget *>(m_today)})
        button->setFocusPolicy(Qt::NoFocus);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    header->addWidget(m_prior);
    header->addWidget(m_monthButton, 1);
    header->addWidget(m_next);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addStretch(1);
    footer->addWidget(m_today);
    footer->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(header);
    layout->addWidget(m_calendar, 1);
    layout->addLayout(footer);
    // Keys given to the frame go to the month grid.
    setFocusProxy(m_calendar);

    connect(m_prior, &QToolButton::clicked, this, &TCalendarForm::PriorClick);
    connect(m_next, &QToolButton::clicked, this, &TCalendarForm::NextClick);
    connect(m_today, &QPushButton::clicked, this, &TCalendarForm::TodayClick);
    connect(m_monthMenu, &QMenu::aboutToShow, this, &TCalendarForm::fillMonthMenu);
    connect(m_calendar, &TKestCalendar::changed, this, &TCalendarForm::dateChanged);
    connect(m_calendar, &TKestCalendar::clicked, this, &TCalendarForm::pick);
    connect(m_calendar, &TKestCalendar::doubleClicked, this, &TCalendarForm::pick);
    // Sets the month caption for the initial date.
    dateChanged();
}

TCalendarForm::~TCalendarForm() = default;

TCalendarForm *TCalendarForm::instance()
{
    // QPointer turns null if the form is deleted, so the next call builds a new one.
    static QPointer<TCalendarForm> form;
    if (!form)
        form = new TCalendarForm;
    return form;
}

TCalendarForm *TCalendarForm::ShowCalendar(QWidget *control)
{
    TCalendarForm *form = instance();
    form->openFor(control);
    return form;
}

void TCalendarForm::openFor(QWidget *control)
{
    // Any close other than pick, including the popup's close on an outside click, ends as Cancel.
    m_result = Result::Cancel;
    m_closing = false;
    if (isVisible()) {
        // Opened again for another box: the first one is cancelled quietly.
        m_finished = true;
        // hide() sends no close event, so the earlier box gets neither a write-back nor closed.
        // m_finished makes pick and cancel do nothing meanwhile.
        hide();
    }
    m_box = dateBox(control);
    if (!m_box)
        return;

    QString text;
    Engine::FieldType type = Engine::FieldType::Unknown;
    // The combo's own drop-down list is closed before the pop-up appears.
    if (auto *combo = qobject_cast<QComboBox *>(m_box.data()))
        combo->hidePopup();
    // Only a data-aware control gives a field type for openingDate; a plain edit or combo leaves
    // it Unknown.
    if (TKestDataControl *data = TKestDataControl::fromWidget(m_box)) {
        text = data->editText();
        if (const Engine::Field *field = data->field())
            type = field->dataType();
    } else if (auto *edit = qobject_cast<QLineEdit *>(m_box.data())) {
        text = edit->text();
    } else if (auto *combo = qobject_cast<QComboBox *>(m_box.data())) {
        text = combo->currentText();
    }

    const QDate today = QDate::currentDate();
    m_calendar->setToday(today);
    // The box's locale, not the pop-up's, is used to read the text.
    m_calendar->setDate(CalendarMonth::openingDate(text, type, today, m_box->locale()));
    dateChanged();
    // Cleared only once the new date is set, so pick, cancel and closeEvent act from here on.
    m_finished = false;
    place();
    show();
    raise();
    activateWindow();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void TCalendarForm::place()
{
    // Sizes the frame first so width() and height() are current for the placement.
    adjustSize();
    QPoint at = m_box->mapToGlobal(QPoint(0, m_box->height()));
    // Kept on the box's screen: above the box when there is no room below.
    if (QScreen *screen = m_box->screen()) {
        const QRect room = screen->availableGeometry();
        // If the pop-up overflows the screen bottom it flips above the box. Example: the box's
        // lower edge at y 1000, a height of 200 and an available bottom of 1079 give 1200 > 1080,
        // so the pop-up goes to the box top minus 200.
        if (at.y() + height() > room.bottom() + 1)
            at.setY(m_box->mapToGlobal(QPoint(0, 0)).y() - height());
        // Clamps x into the screen. The max keeps the upper bound at or above the lower one when
        // the pop-up is wider than the screen, as std::clamp requires. Example: a room of 0..1919,
        // width 250 and x 1800 give x 1670.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width())));
        // After flipping up, the pop-up never goes above the screen top.
        at.setY(std::max(at.y(), room.top()));
    }
    move(at);
}

QString TCalendarForm::monthCaption() const
{
    return m_monthButton->text();
}

void TCalendarForm::dateChanged()
{
    m_monthButton->setText(CalendarMonth::monthCaption(m_calendar->date(), locale()));
}

void TCalendarForm::fillMonthMenu()
{
    // Rebuilt on each opening, so the checked item follows the month currently shown.
    m_monthMenu->clear();
    const int year = m_calendar->DateElement(1);
    for (int month = 1; month <= 12; ++month) {
        QAction *item = m_monthMenu->addAction(CalendarMonth::monthMenuCaption(year, month, locale()));
        item->setCheckable(true);
        item->setChecked(month == m_calendar->DateElement(2));
        connect(item, &QAction::triggered, this, [this, month] { m_calendar->setMonth(month); });
    }
}

void TCalendarForm::PriorClick()
{
    m_calendar->PrevMonth();
}

void TCalendarForm::NextClick()
{
    m_calendar->NextMonth();
}

void TCalendarForm::TodayClick()
{
    m_calendar->setDate(m_calendar->today());
}

void TCalendarForm::pick()
{
    // Makes a second click, or a double-click after a click, do nothing once closing has started.
    if (m_closing || m_finished)
        return;
    m_closing = true;
    m_result = Result::Ok;
    close();
}

void TCalendarForm::cancel()
{
    if (m_closing || m_finished)
        return;
    m_closing = true;
    m_result = Result::Cancel;
    close();
}

void TCalendarForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is consumed here so it does not reach the parent widgets.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TCalendarForm::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Another window took the focus: the pick is off. The month menu is a
    // pop-up of the pop-up's own and does not count.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()
        && QApplication::activePopupWidget() != m_monthMenu && QApplication::activePopupWidget() != this)
        cancel();
}

void TCalendarForm::closeEvent(QCloseEvent *event)
{
    // Runs after the base handler. m_finished limits each opening to one write-back and one closed
    // signal.
    QFrame::closeEvent(event);
    if (m_finished)
        return;
    m_finished = true;
    m_closing = true;
    // The box is updated before closed is emitted, so listeners see the new text.
    if (m_result == Result::Ok)
        writeBack();
    emit closed(m_result);
}

void TCalendarForm::writeBack()
{
    // m_box is a QPointer, so a box deleted while the pop-up was open writes nothing.
    if (!m_box)
        return;
    const QString text = CalendarMonth::dateText(m_calendar->date(), m_box->locale());
    // A KestError from entering the text is shown in a message box, and closed is still emitted
    // afterwards.
    try {
        if (TKestDataControl *data = TKestDataControl::fromWidget(m_box)) {
            // A read-only box, or one holding this date already, stays as it is.
            if (data->canModify() && data->editText() != text)
                data->enterText(text);
        } else if (auto *edit = qobject_cast<QLineEdit *>(m_box.data())) {
            // Read-only edits and non-editable combos are left unchanged.
            if (!edit->isReadOnly() && edit->text() != text)
                edit->setText(text);
        } else if (auto *combo = qobject_cast<QComboBox *>(m_box.data())) {
            if (combo->isEditable() && combo->currentText() != text)
                combo->setEditText(text);
        }
    } catch (const KestError &error) {
        messageBox(KestTitles::Application, error.message(), MsgIconStop);
    }
}
