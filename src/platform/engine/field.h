#pragma once

#include "platform/engine/field_type.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace Engine {

class Dataset;

// One field of a dataset: its definition, how it shows, and typed access to
// the current record's value. Values are held by the dataset; a field only
// knows its position in the record.
class Field
{
public:
    Field(Dataset *dataset, const QString &name, FieldType type, int size, int index, bool calculated);

    Dataset *dataset() const { return m_dataset; }
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    // Position in the record (stored fields first, then calculated ones).
    int index() const { return m_index; }
    bool isCalculated() const { return m_calculated; }

    // Display properties, kept by the dataset's owners.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    int displayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    // Where in the visible column order the field stands (the dataset keeps it).
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }

    // The current record's value.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    double asDateTime() const; // day number; 0 for null
    bool asBoolean() const;
    QByteArray asBytes() const;

    // Setting needs the dataset in edit or insert state (calculated fields:
    // while calculating). The value is converted to the field's type; a value
    // that does not fit (text too long, not a number) is an InvalidValue error.
    void setValue(const QVariant &value);
    void setAsString(const QString &text);
    void setAsInteger(qint64 value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsDateTime(double dayNumber);
    void setAsBoolean(bool value) { setValue(value); }
    void clear() { setValue(QVariant()); }

    // Text handlers: what grids and controls show and how typed text is stored.
    using GetTextHandler = std::function<QString(const Field &field, bool displayText)>;
    using SetTextHandler = std::function<void(Field &field, const QString &text)>;
    void setOnGetText(GetTextHandler handler) { m_onGetText = std::move(handler); }
    void setOnSetText(SetTextHandler handler) { m_onSetText = std::move(handler); }
    // The text shown in a grid or control.
    QString displayText() const;
    // The text for editing; setText stores typed text through the handler.
    QString text() const;
    void setText(const QString &text);

    // The value converted to this field's type; throws InvalidValue when it does not fit.
    QVariant converted(const QVariant &value) const;

private:
    friend class Dataset;

    Dataset *m_dataset;
    QString m_name;
    FieldType m_type;
    int m_size;
    int m_index;
    bool m_calculated;
    QString m_displayLabel;
    int m_displayWidth = 0;
    bool m_visible = true;
    int m_tag = 0;
    bool m_readOnly = false;
    bool m_required = false;
    Qt::Alignment m_alignment;
    int m_position = 0;
    GetTextHandler m_onGetText;
    SetTextHandler m_onSetText;
};

} // namespace Engine
