#pragma once

#include "recordsets/filter_def_editor.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

// The "Filter" dialog: edits one condition of a definition. Simple mode has
// one value box; advanced mode a list of values or a range, and the match
// options. The AND/OR list says where the condition goes; the change panel
// (notification rules) asks whether the field must have changed. What it all
// means is TFilterDefEditor's business.
class TFilterDefForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFilterDefForm(TFilterDefRequest request, QWidget *parent = nullptr);

    // Runs the dialog; the condition and its placement after OK.
    static std::optional<TFilterDefResult> edit(TFilterDefRequest request, QWidget *parent = nullptr);

    const TFilterDefEditor &editor() const { return m_editor; }
    bool isAdvanced() const { return m_advanced; }
    void setAdvanced(bool advanced);
    // The controls' contents as the editor reads them.
    TFilterDefInput input() const;
    // Set after OK.
    const std::optional<TFilterDefResult> &result() const { return m_result; }
    int helpContext() const { return m_editor.helpContext(m_advanced); }

    // The controls, for the window's users and tests.
    QWidget *changePanel() const { return m_changePanel; }
    QRadioButton *conditionAndChangedButton() const { return m_conditionAndChanged; }
    QRadioButton *conditionOnlyButton() const { return m_conditionOnly; }
    QRadioButton *changedOnlyButton() const { return m_changedOnly; }
    QComboBox *valueBox() const { return m_valueBox; }
    QRadioButton *useListButton() const { return m_useList; }
    QTableWidget *valueList() const { return m_valueList; }
    QRadioButton *useRangeButton() const { return m_useRange; }
    QLineEdit *startEdit() const { return m_start; }
    QLineEdit *endEdit() const { return m_end; }
    QCheckBox *excludeStartBox() const { return m_excludeStart; }
    QCheckBox *excludeEndBox() const { return m_excludeEnd; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QCheckBox *matchWholeBox() const { return m_matchWhole; }
    QCheckBox *matchNotBox() const { return m_matchNot; }
    QComboBox *partnerBox() const { return m_partner; }
    QRadioButton *andButton() const { return m_and; }
    QRadioButton *orButton() const { return m_or; }
    QPushButton *modeButton() const { return m_mode; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }
    // The calendar button inside the focused range edit (date fields only).
    QAction *calendarAction(QLineEdit *edit) const;

    // Values typed into the value box before, per field (the box's history).
    static QStringList history(const QString &fieldName);

signals:
    void helpRequested(int context);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fill(const TFilterDefInput &input);
    void okClicked();
    void updateEnabled();
    void pickDate(QLineEdit *edit);

    TFilterDefEditor m_editor;
    bool m_advanced = false;
    std::optional<TFilterDefResult> m_result;

    QWidget *m_changePanel = nullptr;
    QRadioButton *m_conditionAndChanged = nullptr;
    QRadioButton *m_conditionOnly = nullptr;
    QRadioButton *m_changedOnly = nullptr;
    QStackedWidget *m_pages = nullptr;
    QComboBox *m_valueBox = nullptr;
    QRadioButton *m_useList = nullptr;
    QTableWidget *m_valueList = nullptr;
    QRadioButton *m_useRange = nullptr;
    QLabel *m_startLabel = nullptr;
    QLabel *m_endLabel = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QAction *m_startCalendar = nullptr;
    QAction *m_endCalendar = nullptr;
    QCheckBox *m_excludeStart = nullptr;
    QCheckBox *m_excludeEnd = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_matchWhole = nullptr;
    QCheckBox *m_matchNot = nullptr;
    QComboBox *m_partner = nullptr;
    QRadioButton *m_and = nullptr;
    QRadioButton *m_or = nullptr;
    QPushButton *m_mode = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};
