/*
 * Builds the modal "Date Information" dialog from five boxes that are bound through the given data
 * source to the work request's fields, with TDateInfo deciding each box's field, label and whether
 * it can be edited. TDateInfo also holds the texts remembered at opening. OK runs TDateInfo's
 * check on the open and close date texts first, then writes each editable box into the record. Any
 * failure shows a stop box, focuses the box at fault and keeps the dialog open. Cancel, and any
 * other way of rejecting, hands back to TDateInfo's cancel and resets every box.
 */
#include "detail/ui/date_info_form.h"

#include "controls/calendar_opener.h"
#include "controls/kest_db_edit.h"
#include "core/message_box.h"
#include "core/kest_error.h"
#include "platform/engine/data_source.h"
#include "platform/engine/engine_error.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDateInfoForm::TDateInfoForm(Engine::DataSource *source, const TCatalog &catalog, bool mayEdit,
                             std::function<bool(const QString &)> isProtected, QWidget *parent)
    : QDialog(parent), m_info(*source->dataset(), catalog, mayEdit, std::move(isProtected))
{
    setObjectName(QStringLiteral("DateInfoForm"));
    setWindowTitle(QStringLiteral("Date Information"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);

    // What the user could see before typing, for Cancel.
    m_info.remember();

    auto *form = new QFormLayout;
    // These names are indexed by the same i as the TDateInfo::Box values, so their order has to
    // follow that enumeration.
    static const char *const names[] = {"DaysOpenEdit", "CreateDateEdit", "OpenDateEdit", "CloseDateEdit", "UpdatedEdit"};
    for (int i = 0; i < TDateInfo::BoxCount; ++i) {
        const auto which = TDateInfo::Box(i);
        auto *edit = new TKestDBEdit(this);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setDataSource(source);
        edit->setDataField(m_info.fieldName(which));
        auto *label = new QLabel(m_info.label(which), this);
        edit->setDisplayLabel(label);
        const bool editable = m_info.isEditable(which);
        edit->setReadOnly(!editable);
        // Read-only boxes take the button background colour, so they look different from the boxes
        // the user can type in.
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, palette().color(editable ? QPalette::Base : QPalette::Button));
        edit->setPalette(colours);
        // The calendar is offered only on boxes the user may change.
        if (editable)
            CalendarOpener::attachTo(edit);
        m_boxes.at(size_t(i)) = edit;
        m_labels.at(size_t(i)) = label;
        form->addRow(label, edit);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TDateInfoForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDateInfoForm::reject);
    // Help closes the window as OK does once its topic is open.
    connect(buttons, &QDialogButtonBox::helpRequested, this, &TDateInfoForm::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TDateInfoForm::placeBelow(const QWidget *anchor)
{
    if (!anchor)
        return;
    // The size is settled first, so frameGeometry() reports the final width. For example, an
    // anchor whose bottom-right corner is at (800, 300) and a frame 250 wide put the window at
    // (550, 300).
    adjustSize();
    const QPoint bottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    move(bottomRight.x() - frameGeometry().width(), bottomRight.y());
}

bool TDateInfoForm::confirm()
{
    // The date pair is checked before anything is written, so a failing check leaves the record as
    // it was.
    const auto problem = m_info.check(box(TDateInfo::OpenDate)->editText(), box(TDateInfo::CloseDate)->editText());
    if (problem) {
        messageBox(problem->title, problem->message, MsgIconStop);
        box(problem->box)->setFocus();
        return false;
    }
    // Boxes are written in order and the loop stops at the first one the record refuses; the boxes
    // before it have already been written by then.
    for (TKestDBEdit *edit : m_boxes) {
        if (edit->isReadOnly())
            continue;
        try {
            edit->updateRecord();
        } catch (const KestError &error) {
            messageBox(QStringLiteral("Invalid DateTime"), error.message(), MsgIconStop);
            edit->setFocus();
            return false;
        }
    }
    return true;
}

void TDateInfoForm::cancelDates()
{
    m_info.cancel();
    for (TKestDBEdit *edit : m_boxes)
        edit->reset();
}

void TDateInfoForm::accept()
{
    // The dialog closes only when every check and write succeeded.
    if (confirm())
        QDialog::accept();
}

void TDateInfoForm::reject()
{
    // The restored texts are those the record held: nothing left to check.
    cancelDates();
    QDialog::reject();
}
