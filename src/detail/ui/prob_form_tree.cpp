#include "detail/ui/prob_form.h"

#include "detail/ui/detail_tree_form.h"
#include "detail/ui/relate_form.h"
#include "detail/work_request_editor.h"

#include <QPointer>

// The Project Tree follows this window: shown from the Tools menu, rebuilt
// on every redisplay while it is visible. It is made a child of this window,
// which outlives it, so the work data it writes through stays valid.
void TProbForm::showProjectTree(bool show)
{
    if (!show && !TDetailTreeForm::instance())
        return;
    if (!m_editor || !m_workData)
        return;
    const qint64 id = m_editor->mode() == TWorkRequestEditor::InsertMode ? 0 : m_editor->currentIdValue();
    QPointer<TProbForm> window(this);
    TDetailTreeForm::TEnvironment tree;
    tree.database = m_env.database;
    tree.catalog = m_env.catalog;
    tree.workData = m_workData.get();
    tree.registry = m_env.registry;
    tree.canEdit = [window] { return window && window->m_editor->canEdit(); };
    tree.openDetail = [window](qint64 id, bool show) {
        if (window)
            TProbForm::OpenDetail(window->m_env, nullptr, QString::number(id), show);
    };
    tree.askRelation = [](const TRelateChoices &choices) {
        return TRelateForm::ask(choices, TDetailTreeForm::instance());
    };
    tree.relationsChanged = [window](qint64) {
        // The markers, the Related page and the tree are read again.
        if (window)
            window->linksChanged();
    };
    TDetailTreeForm::showProjectTree(tree, id, show, this);
}
