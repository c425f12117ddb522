#pragma once

#include "core/memo_field.h"

namespace Engine {

class Field;

// Lets a settings text load from and store into a memo field of a dataset
// (the user settings in People._Settings).
class MemoFieldLink : public TMemoField
{
public:
    explicit MemoFieldLink(Field *field) : m_field(field) {}

    Field *field() const { return m_field; }

    QString text() const override;
    void setText(const QString &text) override;
    bool isEditing() const override;
    bool isBrowsedTable() const override;
    void refreshDataset() override;

private:
    Field *m_field;
};

} // namespace Engine
