#pragma once

#include "detail/project_tree.h"
#include "detail/related_commands.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCatalog;
class TSettingsStore;
class TWorkData;

namespace Engine {
class Database;
}

// The "Project Tree" window: a work request's family as an outline, the
// status of each item in a second column, and Open, Add, Delete, Close and
// Help. There is one per program run: created on first use, afterwards only
// rebuilt (hidden, not destroyed, when closed). What it shows and what its
// buttons write is TProjectTree's.
class TDetailTreeForm : public QWidget
{
    Q_OBJECT

public:
    struct TEnvironment
    {
        Engine::Database *database = nullptr; // required
        const TCatalog *catalog = nullptr; // required
        TWorkData *workData = nullptr; // required: the relation rows
        TSettingsStore *registry = nullptr; // the "ProjectView" placement
        std::function<bool()> canEdit; // the user's edit permission
        // The detail window on a work request: with show set it is opened
        // and brought up (Open); without it an existing detail window only
        // moves to the item (a single click).
        std::function<void(qint64 id, bool show)> openDetail;
        // The "Add Relationship" dialog.
        TRelatedCommands::AskRelation askRelation;
        // After Add or Delete wrote relations of an item (the detail window
        // refreshes its Related page).
        std::function<void(qint64 id)> relationsChanged;
        std::function<void()> help;
    };

    // The window for `id`. With `show` it is created when missing and shown;
    // without it nothing happens unless the window exists and is visible.
    static TDetailTreeForm *showProjectTree(const TEnvironment &environment, qint64 id, bool show,
                                            QWidget *parent = nullptr);
    static TDetailTreeForm *instance();

    explicit TDetailTreeForm(TEnvironment environment, QWidget *parent = nullptr);
    ~TDetailTreeForm() override;

    // Rebuilds the outline for `id` and selects the item's own line.
    void rebuild(qint64 id);

    const TProjectTree::TOutline &outline() const { return m_outline; }
    QTreeWidget *outlineView() const { return m_view; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *helpButton() const { return m_help; }

    // The selected outline line (-1 when none), and selecting one.
    int selectedLine() const;
    void selectLine(int line);
    QTreeWidgetItem *itemOfLine(int line) const;

    // The buttons' and the click's work, also for tests.
    void openSelected();
    void addRelationship();
    void deleteRelationship();
    void lineClicked(int line);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showOutline();
    void updateButtons();
    bool canEdit() const;
    void afterWrite();

    TEnvironment m_env;
    TProjectTree m_tree;
    TProjectTree::TOutline m_outline;
    QList<QTreeWidgetItem *> m_lineItems;
    QTreeWidget *m_view = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_help = nullptr;
};
