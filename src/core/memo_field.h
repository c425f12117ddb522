#pragma once

#include <QString>

// The side of a memo field that a settings text needs: the engine's memo
// fields implement it, tests use a plain in-memory double.
class TMemoField
{
public:
    virtual ~TMemoField() = default;

    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // The field's dataset is in edit or insert state, so a store may assign the field.
    virtual bool isEditing() const = 0;
    // The field's dataset is a browsed table whose current row may be stale.
    virtual bool isBrowsedTable() const { return false; }
    virtual void refreshDataset() {}
};
