#include "detail/ui/related_page.h"

#include "core/trace.h"
#include "detail/related_items_model.h"
#include "detail/ui/relate_form.h"
#include "detail/work_request_editor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Builds the Related page: a read-only, single-selection grid over a TRelatedItemsModel and three
// buttons. Their clicks, like a double-click on the grid, run gotoRelated, addRelationship and
// deleteRelationship. Those delegate to TRelatedCommands, built from the page context's editor,
// save and work data, and then call changed(). changed() either has the window redisplay or
// reloads this page. showRequest loads the rows for a request, and updateCommands enables each
// button from the row count m_count that it leaves behind.
TRelatedPage::TRelatedPage(const TDetailPageContext &context, QWidget *parent) : TDetailPage(context, parent)
{
    m_model = std::make_unique<TRelatedItemsModel>(*context.environment.database, *context.environment.catalog);
    TRelatedCommands::TEnvironment commands;
    commands.editor = context.editor;
    commands.save = context.save;
    commands.workData = context.workData;
    commands.beep = [] { QApplication::beep(); };
    m_commands = std::make_unique<TRelatedCommands>(commands);
    // window() is looked up each time Add asks, so the dialog's parent is whatever top-level
    // window holds the page at that moment.
    m_ask = [this](const TRelateChoices &choices) { return TRelateForm::ask(choices, window()); };

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("RelatedGrid"));
    m_grid->setToolTip(QStringLiteral("Related items"));
    m_grid->setModel(m_model.get());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(TRelatedItemsModel::TitleColumn, QHeaderView::Stretch);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { gotoRelated(); });

    const auto button = [this](const char *name, const QString &text, const QString &hint) {
        auto *shown = new QPushButton(text, this);
        shown->setObjectName(QLatin1String(name));
        shown->setToolTip(hint);
        return shown;
    };
    m_goto = button("GotoRelatedButton", QStringLiteral("&Goto"), QStringLiteral("Goto Related Item"));
    m_add = button("AddRelationButton", QStringLiteral("&Add"), QStringLiteral("Add Relationship"));
    m_delete = button("DeleteRelationButton", QStringLiteral("De&lete"), QStringLiteral("Delete Relationship"));
    connect(m_goto, &QPushButton::clicked, this, [this] { gotoRelated(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addRelationship(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteRelationship(); });

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_goto);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    updateCommands();
}

TRelatedPage::~TRelatedPage()
{
    // Members are destroyed before the base QWidget deletes its child grid, so the grid is
    // detached here while m_model still exists.
    m_grid->setModel(nullptr);
}

int TRelatedPage::showRequest(qint64 id, bool inserting)
{
    // Keep the selected row where it was when the same request is shown again.
    const int row = id == m_model->shownId() && m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    // The count is cleared before loading, so both a request being inserted and a load that throws
    // leave it at 0, and the Goto and Delete buttons follow that.
    m_count = 0;
    try {
        if (inserting)
            m_model->clear();
        else
            m_count = m_model->load(id);
    } catch (const std::exception &error) {
        trace(QStringLiteral("Detail"),
              QStringLiteral("Cannot list the related items: ") + QString::fromUtf8(error.what()));
        // A failed load is only traced; the grid is emptied rather than left showing the previous
        // request's rows.
        m_model->clear();
    }
    // Clamped to the last row: row 5 with 3 rows loaded selects row 2. With no rows the row is -1,
    // which gives an invalid index and no current row.
    m_grid->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
    updateCommands();
    return m_count;
}

void TRelatedPage::updateCommands()
{
    m_goto->setEnabled(TRelatedCommands::canGoto(m_count));
    m_add->setEnabled(m_commands->canAdd());
    m_delete->setEnabled(m_commands->canDelete(m_count));
}

TRelatedItemsModel::TItem TRelatedPage::selectedItem() const
{
    const QModelIndex current = m_grid->currentIndex();
    // Without a current row the model is asked for row -1.
    return m_model->item(current.isValid() ? current.row() : -1);
}

void TRelatedPage::changed()
{
    // A window-level redisplay is preferred. Without one, only this page is reloaded, for the
    // editor's current ID, and insert mode is treated as a new, empty request.
    if (context().redisplay)
        context().redisplay();
    else
        showRequest(context().editor->currentIdValue(), context().editor->mode() == TWorkRequestEditor::InsertMode);
}

bool TRelatedPage::addRelationship()
{
    const bool added = m_commands->addRelationship(m_ask);
    // The work request went into edit state even when nothing was related.
    changed();
    return added;
}

bool TRelatedPage::deleteRelationship()
{
    const bool deleted = m_commands->deleteRelationship(selectedItem());
    // rowDeleted is told only when a relation was really deleted, but the page is shown again
    // either way.
    if (deleted && context().rowDeleted)
        context().rowDeleted();
    changed();
    return deleted;
}

bool TRelatedPage::gotoRelated()
{
    const bool moved = m_commands->gotoRelated(selectedItem().id);
    // Only a successful move redisplays; a failed one leaves the page as it is.
    if (moved)
        changed();
    return moved;
}
