#pragma once

#include "detail/change_html.h"

#include <QMainWindow>
#include <QTextBrowser>

#include <functional>

class QMimeData;
class QPrinter;
class QTimer;
class TCatalog;
class TSettingsStore;
namespace Engine {
class Database;
}

// The page viewer of the Changes window: it shows the page text only. Nothing
// outside it is loaded (images, style sheets) and links are not followed.
class TChangeBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit TChangeBrowser(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
};

// The "Changes" window: the change history of one work request as a page,
// following the work request the main view or the detail window is on. One
// per program. It re-reads only while it is shown.
class TChangeInfoForm : public QMainWindow
{
    Q_OBJECT

public:
    // `registry`: where the window keeps its place ("ChangesView"); may be null.
    TChangeInfoForm(Engine::Database *database, const TCatalog *catalog, TSettingsStore *registry,
                    QWidget *parent = nullptr);
    ~TChangeInfoForm() override;

    // Opens the program's window on `id` (0: none). Without `show` a window
    // that does not exist or is hidden is left alone; a shown one re-renders
    // at once. With `show` the window is created when needed, shown, and
    // renders after a short delay.
    static TChangeInfoForm *Open(Engine::Database *database, const TCatalog *catalog, TSettingsStore *registry,
                                 qint64 id, bool show, QWidget *parent = nullptr);
    static TChangeInfoForm *instance();

    // Renders the page of the current ID now; on a change table that cannot
    // be read the window closes.
    void render();
    void setId(qint64 id);
    qint64 id() const { return m_id; }

    TChangeBrowser *viewer() const { return m_viewer; }
    const TQuilChangeHTML &page() const { return m_html; }
    QAction *action(const QString &objectName) const;

    // The commands of the tool bar and the pop-up menu.
    void print(QPrinter *printer) const;
    void printWithDialog();
    void selectAll();
    void copy();
    void copyHtml();
    // What Copy HTML puts on the clipboard: the page with its fragment marks
    // as HTML, and the plain version.
    QMimeData *htmlMimeData() const;

    // The page with "<!--StartFragment-->" after "<body>" and "<!--EndFragment-->" before "</body>".
    static QString fragmentHtml(const QString &page);
    // The page's text after "<body>" without tags: "<br>" as a line break, a
    // cell end as ten blanks, the entities decoded.
    static QString plainText(const QString &page);

    // Help for this window; the Help button is disabled while there is none.
    void setHelp(std::function<void()> help);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void updateCaption();

    Engine::Database *m_database;
    const TCatalog *m_catalog;
    TSettingsStore *m_registry;
    TQuilChangeHTML m_html;
    qint64 m_id = 0;
    TChangeBrowser *m_viewer = nullptr;
    QTimer *m_renderTimer = nullptr;
    std::function<void()> m_help;
};
