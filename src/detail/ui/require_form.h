#pragma once

#include "recordsets/filter_list.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TQuilCondition;
namespace Engine {
class Dataset;
}

// The "Field Rule Definition" dialog: the message shown when the field is
// required, and the condition on the work request's fields under which it
// is. Columns are added to the condition by "Add Condition" or a
// double-click; the Filter dialog asks for the values.
class TRequireForm : public QDialog
{
    Q_OBJECT

public:
    // `workRequests`: the dataset whose fields the condition may test (the
    // condition is bound to it); `label`: the field's label.
    TRequireForm(const QString &label, const QStringList &messageLines, const TFilterList &condition,
                 Engine::Dataset *workRequests, QWidget *parent = nullptr);

    // Runs the dialog; true after OK, with the lines and condition written back.
    static bool edit(const QString &label, QStringList &messageLines, TFilterList &condition,
                     Engine::Dataset *workRequests, QWidget *parent = nullptr);

    // The message as lines, the whole text trimmed first.
    QStringList messageLines() const;
    // The condition as the outline holds it.
    TFilterList condition() const;

    QPlainTextEdit *messageMemo() const { return m_message; }
    QListWidget *columnList() const { return m_columns; }
    TQuilCondition *conditionTree() const { return m_condition; }
    QLabel *heading() const { return m_heading; }

    // The buttons' work.
    bool addCondition();
    bool modifyCondition();
    void removeCondition();
    void clearConditions();

private:
    void updateButtons();

    Engine::Dataset *m_workRequests;
    QLabel *m_heading = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QListWidget *m_columns = nullptr;
    TQuilCondition *m_condition = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_clear = nullptr;
};
