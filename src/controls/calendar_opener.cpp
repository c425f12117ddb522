/*
 * Keeps one process-wide calendar callback and attaches calendar buttons to date and combo edits.
 * install replaces the callback, open calls a copy of it with the target box, and attachTo creates
 * a hidden button on the box's parent whose click, like a double-click on the box, goes through
 * open. Before install, or once the box is gone, open does nothing and returns false.
 */
#include "controls/calendar_opener.h"

#include "controls/control_button.h"
#include "controls/kest_combo_edit.h"
#include "controls/kest_db_edit.h"

#include <QPointer>

namespace {

CalendarOpener::Opener &installedOpener()
{
    // A function-local static exists from first use, whatever order other statics are initialised
    // in.
    static CalendarOpener::Opener opener;
    return opener;
}

// The button lives on the box's parent, hidden, until the box is entered.
template<typename Box>
TKestControlButton *attachButton(Box *box)
{
    // A null box gets no button; attachTo then returns null.
    if (!box)
        return nullptr;
    auto *button = new TKestControlButton(TKestControlButton::Glyph::Calendar, box->parentWidget());
    button->hide();
    button->setToolTip(QObject::tr("Calendar"));
    // QPointer turns null when the box is deleted, so a later click passes null and open returns
    // false.
    QPointer<QWidget> target = box;
    QObject::connect(button, &TKestControlButton::clicked, button, [target] { CalendarOpener::open(target); });
    QObject::connect(box, &Box::doubleClicked, button, [target] { CalendarOpener::open(target); });
    box->setExtraButton(button);
    return button;
}

} // namespace

void CalendarOpener::install(Opener opener)
{
    installedOpener() = std::move(opener);
}

bool CalendarOpener::isInstalled()
{
    return bool(installedOpener());
}

bool CalendarOpener::open(QWidget *box)
{
    // A copy: the opener may be replaced while the pop-up runs.
    const Opener opener = installedOpener();
    if (!opener || !box)
        return false;
    opener(box);
    return true;
}

TKestControlButton *CalendarOpener::attachTo(TKestDBEdit *edit)
{
    return attachButton(edit);
}

TKestControlButton *CalendarOpener::attachTo(TKestComboEdit *combo)
{
    return attachButton(combo);
}
