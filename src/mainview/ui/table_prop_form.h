#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TQuilLookupCache;
class TQuilTableCache;

// A lookup table's properties: its labels and the level needed to edit its
// rows. Only a user who may design forms changes them; People keeps its
// labels. OK stores them in "TableInfo" (display type 0) unless the table
// label is another lookup's.
class TTablePropForm : public QDialog
{
    Q_OBJECT

public:
    TTablePropForm(TQuilLookupCache &lookups, TQuilTableCache &table, bool mayDesign, QWidget *parent = nullptr);

    QLineEdit *tableLabel() const { return m_label; }
    QLineEdit *fieldLabel() const { return m_fieldLabel; }
    QComboBox *accessLevel() const { return m_level; }
    QPushButton *okButton() const { return m_ok; }

    // The default labels and level "Admin".
    void useDefaults();
    // Checks the table label and stores the properties; false (the dialog
    // stays open) when the label is another lookup's.
    bool store();

    void accept() override;

private:
    void updateOk();

    TQuilLookupCache &m_lookups;
    TQuilTableCache &m_table;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_fieldLabel = nullptr;
    QComboBox *m_level = nullptr;
    QPushButton *m_ok = nullptr;
};
