/*
 * Works out how one grid row is drawn from its marks, whether it is the current row, and the
 * grid's settings, giving the colours, strike-out, first-column images and record mark.
 */
#include "recordsets/grid_row_look.h"

TGridRowLook gridRowLook(const TGridRowMarks &marks, bool current, const TGridLookInputs &inputs)
{
    TGridRowLook look;
    const bool attention = marks.discuss || marks.overdue || marks.flag;
    // Framed rows keep their own colours, so the marks still show on the current row.
    look.highlighted = current && !inputs.useMarker;
    look.framed = current && inputs.useMarker;
    look.recordMark = current;
    // The attention colours apply only when the row is not highlighted, because selection colours
    // take precedence.
    if (attention && !look.highlighted) {
        look.background = inputs.attentionColor;
        look.text = gridMaroon();
    }
    // An inactive value of exactly 1 strikes the row out. Other values only choose a check image
    // below.
    if (marks.inactive == 1) {
        look.strikeOut = true;
        if (!look.highlighted)
            look.text = gridMaroon();
    }
    // The images are added in a fixed order: clock, discuss, flag, check.
    if (marks.overdue)
        look.firstColumnImages << TGridImageRef{TGridImage::Clock, 0};
    if (marks.discuss)
        look.firstColumnImages << TGridImageRef{TGridImage::Discuss, 0};
    if (marks.flag)
        look.firstColumnImages << TGridImageRef{TGridImage::Flag, 0};
    // The check image index is inactive minus 1 and must fall inside the list. With inactive 3 and
    // four images, image 2 is shown; inactive 0 or 1 never shows a check.
    if (inputs.checkImages && marks.inactive - 1 >= 0 && marks.inactive - 1 < inputs.checkImageCount)
        look.firstColumnImages << TGridImageRef{TGridImage::Check, marks.inactive - 1};
    return look;
}
