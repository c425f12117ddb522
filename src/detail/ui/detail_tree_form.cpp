/*
 * Keeps a single top-level window that shows a work request's project tree. TProjectTree builds an
 * outline of indented text lines with their statuses and ids, and this window turns the
 * indentation into a QTreeWidget hierarchy, keeping each line's item at the line's index. Buttons
 * and clicks pass the selected line index to TProjectTree's static predicates before calling the
 * environment's callbacks. Adding or deleting a relation rebuilds the outline and reports the ids
 * involved through relationsChanged. The window's geometry is restored from the registry on
 * construction and saved there on close.
 */
#include "detail/ui/detail_tree_form.h"

#include "core/kest_error.h"
#include "core/message_box.h"
#include "platform/ui/window_geometry.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// A guarded pointer, so instance() answers null once the widget has been destroyed.
QPointer<TDetailTreeForm> theForm;
const QString PlacementSection = QStringLiteral("ProjectView");
// Holds, on column 0, the item's index into m_outline.lines, m_outline.ids and m_outline.statuses.
constexpr int LineRole = Qt::UserRole + 1;

// The level is the count of leading spaces: "  Child" gives 2, and a line that is all spaces gives
// its length.
int levelOf(const QString &line)
{
    int level = 0;
    while (level < line.size() && line.at(level) == QLatin1Char(' '))
        ++level;
    return level;
}

QString errorText(const std::exception &error)
{
    // KestError carries its own message; any other exception falls back to what(), read as UTF-8.
    if (const auto *kest = dynamic_cast<const KestError *>(&error))
        return kest->message();
    return QString::fromUtf8(error.what());
}

} // namespace

TDetailTreeForm *TDetailTreeForm::instance()
{
    return theForm.data();
}

// With show false, an existing window is rebuilt only while it is visible. If there is no window
// yet, the call answers null; if the window is hidden, it is returned unchanged.
TDetailTreeForm *TDetailTreeForm::showProjectTree(const TEnvironment &environment, qint64 id, bool show, QWidget *parent)
{
    if (!theForm) {
        if (!show)
            return nullptr;
        // The environment and parent are used only at this first creation; later calls keep the
        // existing window's.
        theForm = new TDetailTreeForm(environment, parent);
    }
    TDetailTreeForm *form = theForm.data();
    if (!show && !form->isVisible())
        return form;
    form->rebuild(id);
    if (show) {
        form->show();
        form->raise();
        form->activateWindow();
    }
    return form;
}

TDetailTreeForm::TDetailTreeForm(TEnvironment environment, QWidget *parent)
    : QWidget(parent, Qt::Window), m_env(std::move(environment)), m_tree(*m_env.database, *m_env.catalog, *m_env.workData)
{
    setObjectName(PlacementSection);
    setWindowTitle(QStringLiteral("Project Tree"));
    resize(535, 360);

    m_view = new QTreeWidget(this);
    m_view->setObjectName(QStringLiteral("Outline"));
    m_view->setColumnCount(2);
    m_view->setHeaderHidden(true);
    m_view->setUniformRowHeights(true);
    m_view->setRootIsDecorated(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setExpandsOnDoubleClick(false);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    const auto button = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // A hint of the form "short|long" gives the tooltip and the status tip. Without a bar,
        // left(-1) returns the whole text, so both tips get it.
        const qsizetype split = hint.indexOf(u'|');
        b->setToolTip(hint.left(split));
        b->setStatusTip(split < 0 ? hint : hint.mid(split + 1));
        return b;
    };
    m_open = button("OpenButton", QStringLiteral("&Open"),
                    QStringLiteral("Open Work Request|Opens the current Work Request"));
    m_add = button("AddButton", QStringLiteral("&Add"), QStringLiteral("Add Relationship"));
    m_delete = button("DeleteButton", QStringLiteral("&Delete"), QStringLiteral("Delete Parent Relationship"));
    m_close = button("CloseButton", QStringLiteral("&Close"), QStringLiteral("Close"));
    m_help = button("HelpButton", QStringLiteral("&Help"), QStringLiteral("Help"));
    // Help stays disabled when the environment supplies no help callback.
    m_help->setEnabled(bool(m_env.help));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {m_open, m_add, m_delete, m_close, m_help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    connect(m_open, &QPushButton::clicked, this, &TDetailTreeForm::openSelected);
    connect(m_add, &QPushButton::clicked, this, &TDetailTreeForm::addRelationship);
    connect(m_delete, &QPushButton::clicked, this, &TDetailTreeForm::deleteRelationship);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (m_env.help)
            m_env.help();
    });
    // A click makes the line current before it selects it: both count.
    connect(m_view, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_view, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    // A single click passes the line index, or -1 when there is no item, and may retarget the
    // detail window.
    connect(m_view, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { lineClicked(item ? item->data(0, LineRole).toInt() : -1); });
    // Expanding on double-click is turned off above, so a double-click only opens the line.
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *) { openSelected(); });

    if (m_env.registry)
        restoreWindowGeometry(this, *m_env.registry, PlacementSection, true);
    updateButtons();
}

TDetailTreeForm::~TDetailTreeForm() = default;

void TDetailTreeForm::closeEvent(QCloseEvent *event)
{
    // The window lives to the end of the program; closing only hides it.
    if (m_env.registry)
        saveWindowGeometry(this, *m_env.registry, PlacementSection, true);
    QWidget::closeEvent(event);
}

bool TDetailTreeForm::canEdit() const
{
    // With no callback, editing counts as not allowed.
    return m_env.canEdit && m_env.canEdit();
}

void TDetailTreeForm::rebuild(qint64 id)
{
    // No clicks on half-built lines.
    setEnabled(false);
    setWindowTitle(TProjectTree::caption(id));
    // When the build fails, the window is left with an empty outline that still carries the id and
    // the error text, so every button disables and the message follows.
    try {
        m_outline = m_tree.build(id);
    } catch (const std::exception &error) {
        m_outline = TProjectTree::TOutline();
        m_outline.itemId = id;
        m_outline.error = errorText(error);
    }
    showOutline();
    // The window is enabled again before the modal message box appears.
    setEnabled(true);
    updateButtons();
    if (!m_outline.error.isEmpty())
        messageBox(QStringLiteral("Project Tree"), m_outline.error, MsgIconStop);
}

void TDetailTreeForm::showOutline()
{
    m_view->clear();
    m_lineItems.clear();
    // The row height is the bounding height of a sample text plus 4 pixels, shared by all rows.
    const int rowHeight = QFontMetrics(m_view->font()).boundingRect(QStringLiteral("ABCD")).height() + 4;
    // The item each level hangs from: a line's parent is the nearest line
    // above it at a smaller level.
    QList<QPair<int, QTreeWidgetItem *>> open;
    for (qsizetype i = 0; i < m_outline.lines.size(); ++i) {
        const QString &line = m_outline.lines.at(i);
        const int level = levelOf(line);
        // Entries at the same or a deeper level are dropped, so the last one left is the parent.
        // For example, for levels 0, 2, 4 and 2, the second 2 drops the 4 and the first 2 and
        // hangs from the 0.
        while (!open.isEmpty() && open.last().first >= level)
            open.removeLast();
        auto *item = open.isEmpty() ? new QTreeWidgetItem(m_view) : new QTreeWidgetItem(open.last().second);
        item->setText(0, line.mid(level));
        // value() gives an empty status when the statuses list is shorter than the lines.
        item->setText(1, m_outline.statuses.value(i));
        item->setData(0, LineRole, int(i));
        // The rows' height; the widths stay the texts' own (a status column
        // sized to contents needs them).
        item->setSizeHint(0, QSize(QFontMetrics(m_view->font()).horizontalAdvance(item->text(0)) + 8, rowHeight));
        open.append({level, item});
        m_lineItems << item;
    }
    m_view->expandAll();
    // The work request's own line is selected; an index out of range clears the selection instead.
    selectLine(m_outline.ownLine);
}

int TDetailTreeForm::selectedLine() const
{
    const QTreeWidgetItem *item = m_view->currentItem();
    // A current item that is not selected counts as no selection and gives -1.
    return item && item->isSelected() ? item->data(0, LineRole).toInt() : -1;
}

QTreeWidgetItem *TDetailTreeForm::itemOfLine(int line) const
{
    return line >= 0 && line < m_lineItems.size() ? m_lineItems.at(line) : nullptr;
}

void TDetailTreeForm::selectLine(int line)
{
    QTreeWidgetItem *item = itemOfLine(line);
    if (item) {
        m_view->setCurrentItem(item);
        m_view->scrollToItem(item);
    } else {
        m_view->setCurrentItem(nullptr);
        m_view->clearSelection();
    }
    updateButtons();
}

void TDetailTreeForm::updateButtons()
{
    const int line = selectedLine();
    const bool edit = canEdit();
    m_open->setEnabled(TProjectTree::canOpen(m_outline, line));
    m_add->setEnabled(TProjectTree::canAdd(m_outline, line, edit));
    m_delete->setEnabled(TProjectTree::canDelete(m_outline, line, edit));
}

void TDetailTreeForm::openSelected()
{
    const int line = selectedLine();
    if (!TProjectTree::canOpen(m_outline, line) || !m_env.openDetail)
        return;
    // The opened line's id comes from ids at the same index; this path passes true, where a single
    // click passes false.
    m_env.openDetail(m_outline.ids.at(line), true);
}

void TDetailTreeForm::lineClicked(int line)
{
    if (TProjectTree::retargets(m_outline, line) && m_env.openDetail)
        m_env.openDetail(m_outline.ids.at(line), false);
}

void TDetailTreeForm::afterWrite()
{
    // The id is read first, because rebuild replaces m_outline.
    const qint64 id = m_outline.itemId;
    rebuild(id);
    if (m_env.relationsChanged)
        m_env.relationsChanged(id);
}

void TDetailTreeForm::addRelationship()
{
    const int line = selectedLine();
    if (!TProjectTree::canAdd(m_outline, line, canEdit()))
        return;
    // The rebuild and the notification happen only when the tree reports that a relation was
    // added.
    if (m_tree.addRelationship(m_outline, m_env.askRelation))
        afterWrite();
}

void TDetailTreeForm::deleteRelationship()
{
    const int line = selectedLine();
    if (!TProjectTree::canDelete(m_outline, line, canEdit()))
        return;
    // The target is taken before the delete and the rebuild, because both change or replace the
    // outline that the line refers to.
    const TProjectTree::TDeleteTarget target = TProjectTree::deleteTarget(m_outline, line);
    const bool deleted = m_tree.deleteRelationship(m_outline, line);
    // Rebuilt also when another user took the relation away meanwhile.
    rebuild(m_outline.itemId);
    if (deleted && m_env.relationsChanged) {
        m_env.relationsChanged(target.id);
        // Both ends of the relation are told, but only once when they are the same work request.
        if (target.otherId != target.id)
            m_env.relationsChanged(target.otherId);
    }
}
