#pragma once

#include "detail/related_commands.h"
#include "detail/ui/detail_page.h"

#include <memory>

class QPushButton;
class QTableView;
class TRelatedItemsModel;

// The Related page of the detail window: the grid of the work request's
// related items (ID, Title, Relationship) and the Goto, Add and Delete
// buttons. A double-click on a grid row goes to its item. The commands are
// TRelatedCommands'; the page shows the rows again after each of them.
class TRelatedPage : public TDetailPage
{
    Q_OBJECT

public:
    TRelatedPage(const TDetailPageContext &context, QWidget *parent = nullptr);
    ~TRelatedPage() override;

    int showRequest(qint64 id, bool inserting) override;
    void updateCommands() override;

    // The dialog Add shows (tests answer it themselves). Default: TRelateForm.
    void setAskRelation(TRelatedCommands::AskRelation ask) { m_ask = std::move(ask); }

    // The buttons' work, on the selected grid row.
    bool addRelationship();
    bool deleteRelationship();
    bool gotoRelated();

    TRelatedItemsModel *model() const { return m_model.get(); }
    QTableView *grid() const { return m_grid; }
    QPushButton *gotoButton() const { return m_goto; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    TRelatedItemsModel::TItem selectedItem() const;
    // After a relation was written or deleted: the window and this page again.
    void changed();

    std::unique_ptr<TRelatedItemsModel> m_model;
    std::unique_ptr<TRelatedCommands> m_commands;
    TRelatedCommands::AskRelation m_ask;
    QTableView *m_grid = nullptr;
    QPushButton *m_goto = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    int m_count = 0;
};
