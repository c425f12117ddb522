#pragma once

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TKestDBEdit;
class TKestDBMemo;
class TQuilCondition;
class TQuilLookupCache;
class TRulesEditor;
class TSettingsStore;

// The "Rules Administration" window ("RulesView"): the fields of one table
// on the left, the chosen field's rule on the right (label, hint, usage
// notes, default, lookup table, access level, text case, and when it is
// required), and a toolbar over what TRulesEditor decides. One per program:
// Show brings it to the front on the table and field asked for.
class TRulesForm : public QMainWindow
{
    Q_OBJECT

public:
    // `registry`: where the window keeps its placement (may be null).
    TRulesForm(TQuilLookupCache &lookups, TSettingsStore *registry, QWidget *parent = nullptr);
    ~TRulesForm() override;

    // Opens (or brings to front) the program's window on the table's rules,
    // positioned on the field. `title` names the table to people ("Work
    // Request"); a lookup is given by its lookup name. Null when the window
    // could not be opened on the table (the reason was shown).
    static TRulesForm *Show(TQuilLookupCache &lookups, TSettingsStore *registry, const QString &tableName,
                            const QString &title, const QString &fieldName = QString(), QWidget *parent = nullptr);
    static TRulesForm *instance();

    // Positions the window on a table and field; false when it stays where
    // it was (a pending edit could not be saved, or the table cannot be read).
    bool openTable(const QString &tableName, const QString &title, const QString &fieldName = QString());
    // Selects a listed field; false when the pending edit kept the selection.
    bool selectField(const QString &fieldName);

    TRulesEditor &editor() const { return *m_editor; }
    QAction *action(const QString &objectName) const;
    QListWidget *fieldList() const { return m_fieldList; }
    QLabel *listCaption() const { return m_listCaption; }
    QLineEdit *databaseColumn() const { return m_column; }
    QLabel *labelCaption() const { return m_labelCaption; }
    TKestDBEdit *labelEdit() const { return m_label; }
    QLineEdit *lookupFieldLabel() const { return m_lookupLabel; }
    TKestDBEdit *hintEdit() const { return m_hint; }
    TKestDBEdit *defaultEdit() const { return m_default; }
    TKestDBMemo *notesMemo() const { return m_notes; }
    QComboBox *lookupTableBox() const { return m_lookupTable; }
    QPushButton *tablePropertiesButton() const { return m_tableProps; }
    QComboBox *accessLevelBox() const { return m_access; }
    QComboBox *textCaseBox() const { return m_textCase; }
    QComboBox *requiredBox() const { return m_required; }
    QLabel *requirementHeading() const { return m_requireHeading; }
    TQuilCondition *conditionTree() const { return m_condition; }
    QPushButton *requireEditButton() const { return m_requireEdit; }
    QPushButton *requireDeleteButton() const { return m_requireDelete; }

    // The toolbar's commands.
    void newRule();
    void editRule();
    bool saveRule();
    void cancelRule();
    void deleteRule();
    void refreshRules();
    // The requirement panel's commands: the "Field Rule Definition" dialog,
    // and clearing the condition.
    void editRequirement();
    void deleteCondition();
    // The chosen lookup table's properties; the notes in a window of their own.
    void showTableProperties();
    void showNotesWindow();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class RuleLink;

    void buildToolbar();
    QWidget *buildRulePanel();
    void fillFieldList();
    // Shows what the rule holds now in the controls that are not bound to
    // it, and enables the commands.
    void showRule();
    void updateCommands();
    // A choice in one of the value lists.
    void choose(const QString &fieldName, const QVariant &value);

    std::unique_ptr<TRulesEditor> m_editor;
    std::unique_ptr<RuleLink> m_link;
    TSettingsStore *m_registry;
    bool m_placed = false;
    bool m_showing = false;

    QListWidget *m_fieldList = nullptr;
    QLabel *m_listCaption = nullptr;
    QLineEdit *m_column = nullptr;
    QLabel *m_labelCaption = nullptr;
    TKestDBEdit *m_label = nullptr;
    QLineEdit *m_lookupLabel = nullptr;
    TKestDBEdit *m_hint = nullptr;
    TKestDBEdit *m_default = nullptr;
    TKestDBMemo *m_notes = nullptr;
    QToolButton *m_notesWindow = nullptr;
    QComboBox *m_lookupTable = nullptr;
    QPushButton *m_tableProps = nullptr;
    QComboBox *m_access = nullptr;
    QComboBox *m_textCase = nullptr;
    QComboBox *m_required = nullptr;
    QLabel *m_requireHeading = nullptr;
    TQuilCondition *m_condition = nullptr;
    QPushButton *m_requireEdit = nullptr;
    QPushButton *m_requireDelete = nullptr;
    QLabel *m_mode = nullptr;
};
