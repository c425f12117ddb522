#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class TFilterDBGrid;
class TIndexTabs;
class TLookupEditor;
class TQuilLookupCache;
class TTableDetail;
namespace Engine {
class DataSource;
}

// The lookup editor window ("LookupAdminView"): a selector of the lookup
// tables, the chosen lookup's values in a grid with the index bar beside it,
// the current row's fields in a record panel, and a toolbar over what
// TLookupEditor decides. One per program: Show brings the open one to the
// front on the lookup asked for.
class TLookupForm : public QMainWindow
{
    Q_OBJECT

public:
    // `userLevel`: the user's permission level; People is offered from level 1 on.
    TLookupForm(TQuilLookupCache &lookups, int userLevel, QWidget *parent = nullptr);
    ~TLookupForm() override;

    // Opens (or brings to front) the program's editor on that lookup.
    static TLookupForm *Show(TQuilLookupCache &lookups, int userLevel, const QString &lookupName,
                             QWidget *parent = nullptr);
    static TLookupForm *instance();

    // Shows that lookup (a name of the selector); false when unknown.
    bool selectLookup(const QString &lookupName);

    TLookupEditor &editor() const { return *m_editor; }
    QComboBox *tableSelector() const { return m_selector; }
    TFilterDBGrid *valueList() const { return m_grid; }
    TIndexTabs *indexBar() const { return m_indexBar; }
    TTableDetail *recordPanel() const { return m_detail; }
    QAction *action(const QString &objectName) const;

    // The toolbar's commands.
    void newRecord();
    void editRecord();
    bool saveRecord();
    void cancelRecord();
    void deleteRecord();
    // The table's properties dialog.
    void showProperties();
    // The Rules Administration window on this table, at the focused field.
    void showRules();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolbar();
    void refreshList();
    void announceChange();
    void followList();
    void updateCommands();
    void applyRules();
    QString rulesTableName() const;

    std::unique_ptr<TLookupEditor> m_editor;
    int m_userLevel;
    QComboBox *m_selector = nullptr;
    TFilterDBGrid *m_grid = nullptr;
    TIndexTabs *m_indexBar = nullptr;
    TTableDetail *m_detail = nullptr;
    QCheckBox *m_showInactive = nullptr;
    std::unique_ptr<Engine::DataSource> m_source;
    bool m_following = false;
};
