#pragma once

#include "mainview/tab_editor.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TQuilTabList;

// The New, Modify and Delete Tab dialog: the tab's label and description,
// where its records come from (a base set, a copy of the current tab, a list
// file) and where it goes. Deleting shows the same dialog read-only. What it
// does is TTabEditor's business.
class TNewTabForm : public QDialog
{
    Q_OBJECT

public:
    TNewTabForm(TQuilTabList &tabs, TTabEditor::Kind kind, int tabIndex, const Engine::Table &mainTable,
                const QString &userName, QWidget *parent = nullptr);

    // Run the dialog for the logged-in user; true when the tabs changed (the
    // new or modified tab is then current).
    static bool newTab(TQuilTabList &tabs, const Engine::Table &mainTable, QWidget *parent = nullptr);
    static bool modifyTab(TQuilTabList &tabs, const Engine::Table &mainTable, int tabIndex, QWidget *parent = nullptr);
    // Asks for confirmation; the last tab is never deleted.
    static bool deleteTab(TQuilTabList &tabs, int tabIndex, QWidget *parent = nullptr);

    const TTabEditor &editor() const { return m_editor; }

    // The list file chooser (a file dialog unless replaced); empty when cancelled.
    std::function<QString(const QString &current)> chooseListFile;

    QLineEdit *labelEdit() const { return m_label; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QRadioButton *recordSetButton() const { return m_useRecordSet; }
    QComboBox *recordSetBox() const { return m_recordSet; }
    QRadioButton *currentTabButton() const { return m_useCurrent; }
    QRadioButton *listFileButton() const { return m_useList; }
    QLineEdit *listFileEdit() const { return m_listFile; }
    QPushButton *browseButton() const { return m_browse; }
    QComboBox *positionBox() const { return m_position; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void accept() override;

private:
    void build();
    void takeInput();
    void updateState();
    void browse();

    TTabEditor m_editor;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_description = nullptr;
    QRadioButton *m_useRecordSet = nullptr;
    QComboBox *m_recordSet = nullptr;
    QRadioButton *m_useCurrent = nullptr;
    QRadioButton *m_useList = nullptr;
    QLineEdit *m_listFile = nullptr;
    QPushButton *m_browse = nullptr;
    QComboBox *m_position = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
