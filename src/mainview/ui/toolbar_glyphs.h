// Pictures for the main window's toolbar buttons that the style has no icon
// for. Each is drawn as lines and shapes at whatever size the toolbar asks,
// so large buttons stay sharp and no two commands share a picture.
#pragma once

#include <QIcon>

enum class ToolbarGlyph {
    WorkRequest,  // a form with a title bar and fields
    Print,        // a printer
    ReportDesign, // a page with a pencil
    Find,         // a magnifying glass
    ProjectTree,  // a small tree of nodes
    List,         // a page of lines
    Crosstab,     // a grid with shaded headings
    Chart,        // three bars
    LookupTable,  // a table with a heading row
    Rules,        // a page of ticked lines
    People,       // two persons
    Autosize,     // a column edge with arrows both ways
    Sort,         // an arrow beside "A" over "Z"
    Filter,       // a funnel
    Columns,      // three columns
    Records,      // a stack of records
};

// The icon of the glyph; disabled buttons draw it in grey.
QIcon toolbarGlyph(ToolbarGlyph glyph);
