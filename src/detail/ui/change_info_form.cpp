/*
 * A single program-wide window that shows one work request's change history as HTML built by
 * TQuilChangeHTML. Open creates or reuses the window held in theForm and sets the id, which also
 * rebuilds the title. It then either renders at once or starts a 100 ms single-shot timer that
 * calls render. render produces the page and loads it into a TChangeBrowser. The copy commands put
 * either the selection as plain text or the whole page on the clipboard, as HTML with fragment
 * marks plus a tag-stripped text. Window geometry is restored in the constructor and saved in
 * closeEvent.
 */
#include "detail/ui/change_info_form.h"

#include "core/kest_error.h"
#include "core/trace.h"
#include "core/window_message.h"
#include "platform/ui/window_geometry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

namespace {

// Because of WA_DeleteOnClose, closing deletes the window and this pointer turns null. The next
// Open with show then builds a new one.
QPointer<TChangeInfoForm> theForm;
const QString PlacementSection = QStringLiteral("ChangesView");
const QString TraceCaption = QStringLiteral("Changes");

} // namespace

TChangeBrowser::TChangeBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

QVariant TChangeBrowser::loadResource(int, const QUrl &)
{
    return QVariant(); // the page is all there is
}

TChangeInfoForm::TChangeInfoForm(Engine::Database *database, const TCatalog *catalog, TSettingsStore *registry,
                                 QWidget *parent)
    : QMainWindow(parent), m_database(database), m_catalog(catalog), m_registry(registry),
      m_html(database, catalog)
{
    setObjectName(PlacementSection);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Changes"));
    // Any close deletes the window, including the close that render makes on a read error.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 420);

    m_viewer = new TChangeBrowser(this);
    m_viewer->setObjectName(QStringLiteral("HTMLViewer"));
    setCentralWidget(m_viewer);

    QToolBar *bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    // Splits the hint at '|' into tool tip and status tip: "Print|Prints the document" gives
    // "Print" and "Prints the document". Without a '|', left(-1) and mid(0) give both the whole
    // hint.
    const auto tool = [this, bar](const char *name, const QString &text, const QString &hint, auto slot) {
        QAction *item = bar->addAction(text);
        item->setObjectName(QLatin1String(name));
        const qsizetype split = hint.indexOf(u'|');
        item->setToolTip(hint.left(split));
        item->setStatusTip(hint.mid(split + 1));
        connect(item, &QAction::triggered, this, slot);
        return item;
    };
    tool("PrintButton", QStringLiteral("  Print  "), QStringLiteral("Print|Prints the document"), [this] { printWithDialog(); });
    tool("CloseButton", QStringLiteral("  Close  "), QStringLiteral("Close|Closes this window"), [this] { close(); });
    QAction *helpButton = tool("HelpButton", QStringLiteral("  Help  "), QStringLiteral("Help|Displays window help"), [this] {
        if (m_help)
            m_help();
    });
    // Stays disabled until setHelp installs a callback.
    helpButton->setEnabled(false);

    const auto popupItem = [this](const char *name, const QString &text, auto slot) {
        QAction *item = new QAction(text, this);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, slot);
        addAction(item);
        return item;
    };
    QAction *selectAllItem = popupItem("SelectAllItem", QStringLiteral("Select All"), [this] { selectAll(); });
    QAction *copyItem = popupItem("CopyItem", QStringLiteral("Copy"), [this] { copy(); });
    QAction *copyHtmlItem = popupItem("CopyHTMLItem", QStringLiteral("Copy HTML"), [this] { copyHtml(); });
    m_viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built for each request from the same three actions. exec blocks until the menu
    // closes.
    connect(m_viewer, &QWidget::customContextMenuRequested, this, [=, this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(selectAllItem);
        menu.addAction(copyItem);
        menu.addAction(copyHtmlItem);
        menu.exec(m_viewer->viewport()->mapToGlobal(at));
    });

    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    // Delays the first render after showing, so the window appears before the page is read.
    m_renderTimer->setInterval(100);
    connect(m_renderTimer, &QTimer::timeout, this, [this] { render(); });

    if (m_registry)
        restoreWindowGeometry(this, *m_registry, PlacementSection, true);
    KestWindows::add(this, KestWindows::Role::ChangeHistory);
}

TChangeInfoForm::~TChangeInfoForm() = default;

TChangeInfoForm *TChangeInfoForm::instance()
{
    return theForm.data();
}

TChangeInfoForm *TChangeInfoForm::Open(Engine::Database *database, const TCatalog *catalog, TSettingsStore *registry,
                                       qint64 id, bool show, QWidget *parent)
{
    // With no window and no show, nothing is created and the result is null.
    if (!theForm) {
        if (!show)
            return nullptr;
        theForm = new TChangeInfoForm(database, catalog, registry, parent);
    }
    TChangeInfoForm *form = theForm.data();
    if (!show && !form->isVisible())
        return form; // a hidden window is brought up to date when it is shown again
    // The id is set before showing, so the title is right when the window appears.
    form->setId(id);
    if (show) {
        form->show();
        form->raise();
        form->activateWindow();
        // start() restarts a running timer, so several Opens within 100 ms render once.
        form->m_renderTimer->start();
    } else {
        // An already visible window is updated at once when show is not asked.
        form->render();
    }
    return form;
}

QAction *TChangeInfoForm::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TChangeInfoForm::setHelp(std::function<void()> help)
{
    m_help = std::move(help);
    // The button is found by object name and is enabled only when the callback is non-empty.
    action(QStringLiteral("HelpButton"))->setEnabled(bool(m_help));
}

void TChangeInfoForm::setId(qint64 id)
{
    m_id = id;
    updateCaption();
}

void TChangeInfoForm::updateCaption()
{
    QString title = QStringLiteral("New Work Request");
    // Without a database, a catalog or a positive id the title stays "New Work Request". A read
    // error is traced and also keeps that title.
    if (m_database && m_catalog && m_id > 0) {
        try {
            title = TQuilChangeHTML::readTitle(m_database, *m_catalog, m_id);
        } catch (const KestError &error) {
            trace(TraceCaption, QStringLiteral("title of %1 not read: %2").arg(m_id).arg(error.message()));
        }
    }
    // Example: id 42 with title "Printer" gives "Change History - 42 Printer".
    setWindowTitle(QStringLiteral("Change History - ") + QString::number(m_id) + u' ' + title);
}

void TChangeInfoForm::render()
{
    // Stops a pending timeout so the page is not rendered twice.
    m_renderTimer->stop();
    if (m_id <= 0) {
        m_html.clear();
        m_viewer->clear();
        return;
    }
    try {
        // The viewer is reloaded only when render returns true or the viewer is still empty.
        // Otherwise the shown page and its selection stay.
        if (m_html.render(m_id) || m_viewer->document()->isEmpty())
            m_viewer->setHtml(m_html.html());
    } catch (const KestError &error) {
        // Without its change table the window has nothing to show.
        trace(TraceCaption, QStringLiteral("change rows of %1 not read: %2").arg(m_id).arg(error.message()));
        // close deletes the window, so the caller must not use the form after render returns.
        close();
    }
}

void TChangeInfoForm::print(QPrinter *printer) const
{
    m_viewer->document()->print(printer);
}

void TChangeInfoForm::printWithDialog()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        print(&printer);
}

void TChangeInfoForm::selectAll()
{
    m_viewer->selectAll();
}

void TChangeInfoForm::copy()
{
    // With nothing selected, Copy behaves as Copy HTML and copies the whole page.
    if (!m_viewer->textCursor().hasSelection()) {
        copyHtml();
        return;
    }
    // The selection as plain text, its paragraph ends as line breaks.
    QString text = m_viewer->textCursor().selectedText();
    // selectedText marks paragraph and line breaks with Unicode separators; they become CR LF
    // here.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    // Non-breaking spaces become plain spaces.
    text.replace(QChar::Nbsp, u' ');
    QApplication::clipboard()->setText(text);
}

void TChangeInfoForm::copyHtml()
{
    // setMimeData hands ownership of the object to the clipboard. Other callers of htmlMimeData
    // own what it returns.
    QApplication::clipboard()->setMimeData(htmlMimeData());
}

QMimeData *TChangeInfoForm::htmlMimeData() const
{
    auto *data = new QMimeData;
    const QString page = m_html.html();
    data->setHtml(fragmentHtml(page));
    data->setText(plainText(page));
    return data;
}

QString TChangeInfoForm::fragmentHtml(const QString &page)
{
    QString html = page;
    // 6 is the length of "<body>", and only a tag without attributes matches. Example:
    // "<html><body>x</body>" becomes "<html><body><!--StartFragment-->x<!--EndFragment--></body>".
    const qsizetype body = html.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
    if (body >= 0)
        html.insert(body + 6, QStringLiteral("<!--StartFragment-->"));
    else
        html.prepend(QStringLiteral("<!--StartFragment-->"));
    // The last "</body>" is the one used.
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (end >= 0)
        html.insert(end, QStringLiteral("<!--EndFragment-->"));
    else
        html.append(QStringLiteral("<!--EndFragment-->"));
    return html;
}

QString TChangeInfoForm::plainText(const QString &page)
{
    QString text = page;
    const qsizetype body = text.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
    // Drops everything up to and including "<body>"; without one the whole page is kept.
    if (body >= 0)
        text = text.mid(body + 6);
    text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("</td>"), QString(10, u' '), Qt::CaseInsensitive);
    // Compiled once. It removes everything from a "<" up to the next ">".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.remove(tag);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&")); // last: "&amp;lt;" stays "&lt;"
    return text;
}

bool TChangeInfoForm::event(QEvent *event)
{
    // Only CloseChangeTable is swallowed here; every other event goes to the base class.
    if (event->type() == KestMessageEvent::eventType()) {
        // The change rows are read per rendering and no table is held open,
        // so a request to close the change table has nothing to release.
        if (static_cast<KestMessageEvent *>(event)->code() == KestMessage::CloseChangeTable)
            return true;
    }
    return QMainWindow::event(event);
}

void TChangeInfoForm::closeEvent(QCloseEvent *event)
{
    // The geometry is saved before the base class handles the close.
    if (m_registry)
        saveWindowGeometry(this, *m_registry, PlacementSection, true);
    QMainWindow::closeEvent(event);
}
