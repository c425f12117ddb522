#pragma once

#include "detail/cust_work_editor.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TCatalog;
class TFilterTable;
class TFormDefinition;
class TIniMemo;
namespace Engine {
class Database;
class Dataset;
class Table;
} // namespace Engine

// "Customize Work Request": the administrator chooses which fields of the
// work request table the detail window shows, in which of four columns, and
// how wide the columns are. Works on copies; Apply saves the definition for
// every client, marks the main view's work requests again and tells the
// windows that show work requests to rebuild.
class TCustWorkForm : public QDialog
{
    Q_OBJECT

public:
    // `mainWorkRequests` (may be null) is the main view's work request table,
    // whose field marks follow the saved form.
    TCustWorkForm(Engine::Database *database, const TCatalog &catalog, TFormDefinition &form, TIniMemo &system,
                  Engine::Dataset *mainWorkRequests, QWidget *parent = nullptr);
    ~TCustWorkForm() override;

    // Opens the dialog modally; the "Database Warning" boxes come first.
    static void Execute(Engine::Database *database, const TCatalog &catalog, TFormDefinition &form, TIniMemo &system,
                        Engine::Dataset *mainWorkRequests, QWidget *parent);

    // The "Add Field to Column" choice: the column chosen, or -1 when the
    // user cancelled. Tests answer it; by default the dialog asks.
    using ChooseColumn = std::function<int(const QString &caption, const QString &heading, const QString &label,
                                           const QList<int> &columns, int preselected)>;
    void setChooseColumn(ChooseColumn choose) { m_chooseColumn = std::move(choose); }

    CustWorkEditor &editor() { return *m_editor; }
    // Shows the "Database Warning" boxes of the fill.
    void showWarnings();

    // The commands, as the buttons give them.
    void addField();
    void moveField();
    void removeField();
    void moveUp();
    void moveDown();
    void setDefault();
    // Saves when anything changed; false when the save failed.
    bool apply();
    // Applies when needed and closes.
    void okPressed();
    // Closes without asking.
    void cancelPressed();
    // Closing otherwise asks about unsaved changes.
    void reject() override;

    // Selects a row of a list (CustWorkEditor::AvailableList or a column).
    void selectEntry(int list, int row);

private:
    void buildWidgets();
    void refillLists();
    void updateButtons();
    void updatePreview();
    void listClicked(int list);
    bool chooseAndPlace(bool move);
    QStringList sizeTexts() const;
    int defaultChoose(const QString &caption, const QString &heading, const QString &label, const QList<int> &columns,
                      int preselected);
    QListWidget *listWidget(int list) const;

    Engine::Database *m_database;
    const TCatalog &m_catalog;
    TFormDefinition &m_form;
    TIniMemo &m_system;
    Engine::Dataset *m_mainWorkRequests;
    std::unique_ptr<TFilterTable> m_table;
    std::unique_ptr<CustWorkEditor> m_editor;
    ChooseColumn m_chooseColumn;
    bool m_filling = false;

    QListWidget *m_available = nullptr;
    std::array<QListWidget *, CustWorkEditor::ColumnCount> m_columns{};
    std::array<QLineEdit *, CustWorkEditor::ColumnCount> m_sizes{};
    QCheckBox *m_autosize = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
    QLabel *m_exampleLabel = nullptr;
    QCheckBox *m_exampleCheck = nullptr;
    QLineEdit *m_exampleEdit = nullptr;
    QLineEdit *m_examplePartner = nullptr;
    QToolButton *m_exampleCalendar = nullptr;
};
