#pragma once

#include <QFlags>
#include <QString>

class TSettingsStore;

// What a filter grid shows and how it reacts; kept apart from the window so
// settings and tests need no widgets.
enum class TFDBGridOption {
    gridColLines = 0x1,
    gridRowLines = 0x2,
    gridFixedCol = 0x4,          // the indicator column with the record mark
    gridButtonsActive = 0x8,     // header clicks sort
    gridMoveTableOnSelect = 0x10, // the table follows the selected row
    RowSelect = 0x20,            // the whole row is selected, not one cell
    GridUseMarker = 0x40,        // the current row is framed instead of highlighted
};
Q_DECLARE_FLAGS(TFDBGridOptions, TFDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFDBGridOptions)

inline TFDBGridOptions defaultGridOptions()
{
    return TFDBGridOption::gridColLines | TFDBGridOption::gridRowLines | TFDBGridOption::gridFixedCol
        | TFDBGridOption::RowSelect;
}

// The look a user chose for grids, kept per user in a registry section. Only
// lines, the indicator column and the column sizing are the user's; how the
// grid reacts (sorting buttons, following the table, row selection) belongs
// to the window that owns it and is never read back.
struct TGridLook
{
    TFDBGridOptions options = defaultGridOptions();
    bool squeezeColumns = false;

    void IniSave(TSettingsStore &store, const QString &section) const;
    // Missing keys keep the current values.
    void IniOpen(TSettingsStore &store, const QString &section);
};
