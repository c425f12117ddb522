#pragma once

#include <functional>

class QWidget;
class TKestComboEdit;
class TKestControlButton;
class TKestDBEdit;

// How a date box opens the calendar pop-up. The pop-up is a window of the
// work request detail, a layer above the controls, so the client installs
// it here once at start-up; a date box's calendar button and double-click
// call open(). Before an opener is installed (a test of the controls alone)
// nothing opens. User-interface thread only.
class CalendarOpener
{
public:
    using Opener = std::function<void(QWidget *box)>;

    // The pop-up's opener; an empty function takes it away again.
    static void install(Opener opener);
    static bool isInstalled();
    // Opens the calendar for a date box or for a button inside one (then the
    // box is meant). False when no opener is installed or there is no box.
    static bool open(QWidget *box);

    // Gives a date box its calendar: a calendar button shown inside the box
    // while it has the focus (its ExtraButton, kept on the box's parent
    // between entries) and a double-click, both opening the pop-up for it.
    static TKestControlButton *attachTo(TKestDBEdit *edit);
    static TKestControlButton *attachTo(TKestComboEdit *combo);
};
