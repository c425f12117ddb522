#pragma once

#include "platform/engine/field_type.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QStringList>

#include <functional>
#include <vector>

class TKestLabel;

namespace Engine {
class DataSource;
class Field;
} // namespace Engine

// The work request's field panel: the fields the administrator put on the
// form, in up to four columns side by side with a vertical line between
// them. Each field is a label with its control below; a yes/no field is a
// single check box whose caption is the field's label; a field with a
// partner (estimated and actual effort) shares its row with it at half width.
//
// The owner chooses each control (OnCreateField); the panel binds it to the
// field, places it and re-places everything when its size changes, without
// making the controls again. A name the dataset lacks is left out.
class TQuilFormPanel : public QScrollArea
{
    Q_OBJECT

public:
    // The owner makes the control of a field (parent: the panel's content()).
    // Leaving it null skips the field.
    using CreateFieldEvent = std::function<void(Engine::Field &field, QWidget *&control, TKestLabel *label)>;

    explicit TQuilFormPanel(QWidget *parent = nullptr);
    ~TQuilFormPanel() override;

    // --- what is shown (setting these does not build; call BuildForm)
    Engine::DataSource *Datasource() const { return m_source; }
    void setDatasource(Engine::DataSource *source) { m_source = source; }
    // One line per column, field names separated by ";".
    QStringList CurrentFields() const { return m_currentFields; }
    void setCurrentFields(const QStringList &columns) { m_currentFields = columns; }
    // Lines "field=partner".
    QStringList PairedFields() const { return m_pairedFields; }
    void setPairedFields(const QStringList &pairs) { m_pairedFields = pairs; }
    // Equal column widths; off: the column weights share the width.
    bool Autosize() const { return m_autosize; }
    void setAutosize(bool autosize) { m_autosize = autosize; }
    // Controls are made and placed but not bound to the data source.
    bool DesignMode() const { return m_designMode; }
    void setDesignMode(bool design) { m_designMode = design; }
    // A column without a weight counts 25.
    void setColumnWeight(int column, int weight);
    int columnWeight(int column) const;
    // The name a stored form entry stands for (field-name conversion); none
    // keeps the name as written.
    std::function<QString(const QString &name)> FieldNameMapper;
    // The type a field is laid out by (the catalog's declared type); none
    // takes the dataset field's own.
    std::function<Engine::FieldType(const Engine::Field &field)> FieldTypeOf;

    // --- events
    CreateFieldEvent OnCreateField;
    CreateFieldEvent AfterCreateControl;
    std::function<void()> BeforeClearForm;
    std::function<void()> AfterLoadForm;

    // --- building
    // Clears, then makes a label and control for every field of the columns.
    void BuildForm();
    // BeforeClearForm, then frees every control, label and separator.
    void ClearForm();
    // Places everything again for the panel's width.
    void ReLayout();

    // --- what was built
    // The control of a field (any case); null when it is not on the panel.
    QWidget *FindControl(const QString &fieldName) const;
    TKestLabel *FindLabel(const QString &fieldName) const;
    QList<QFrame *> separators() const;
    int rowHeight() const;
    // The widget inside the scroll box that holds everything.
    QWidget *content() const { return m_content; }
    // The partner of a field by PairedFields; empty when it has none.
    QString partnerOf(const QString &fieldName) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        QString fieldName;
        QPointer<TKestLabel> label;
        QPointer<QWidget> control;
        // Shown beside the entry before it in its column.
        bool partner = false;
    };

    QStringList columnNames(int column) const;
    bool isYesNo(const Engine::Field &field) const;
    TKestLabel *makeLabel(const Engine::Field &field);
    QWidget *makeControl(Engine::Field &field, TKestLabel *label);
    void configure(Engine::Field &field, QWidget *control, TKestLabel *label);
    void placeAll();
    int clientWidth() const;

    Engine::DataSource *m_source = nullptr;
    QStringList m_currentFields;
    QStringList m_pairedFields;
    bool m_autosize = true;
    bool m_designMode = false;
    QList<int> m_weights;

    QWidget *m_content = nullptr;
    std::vector<std::vector<Entry>> m_columns;
    QList<QPointer<QFrame>> m_separators;
    QHash<QString, QPointer<QWidget>> m_controls; // lower-cased field name
    QSize m_laidOutSize;
    bool m_building = false;
};
