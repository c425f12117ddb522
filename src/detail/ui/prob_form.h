#pragma once

#include "detail/ui/detail_page.h"
#include "detail/ui/detail_window_environment.h"
#include "detail/work_data.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class TFilterTable;
class TKestDBComboEdit;
class TKestDBEdit;
class TNotesForm;
class TKestDBMemo;
class TKestDBCheckBox;
class TQuilChangeHistory;
class TQuilFormPanel;
class TRules;
class TWorkRequestEditor;
class TWorkRequestSave;
namespace Engine {
class DataSource;
}

// The detail window: one work request at a time, with its header (ID,
// Title, Priority, Days Open), the administrator's field panel and the
// Description, Notes, Resolution, Related and Attachments pages. What it
// does is decided by TWorkRequestEditor and TWorkRequestSave; the window
// builds the controls, forwards commands and keys, and shows what they say.
//
// One per program run: closing hides it, OpenDetail shows or re-targets it.
class TProbForm : public QMainWindow
{
    Q_OBJECT

public:
    // `recordSet`: the record set the window moves in (its definition is
    // copied; the caller's table is never moved). `requestedId`: -1 starts
    // a new work request, 0 or a missing ID the last record.
    TProbForm(const TDetailWindowEnvironment &environment, const TFilterTable *recordSet, qint64 requestedId,
              QWidget *parent = nullptr);
    ~TProbForm() override;

    // The one detail window of the program (null when none).
    static TProbForm *instance();
    // Opens or re-targets the one window: "-1" a new work request, "0" keeps
    // the record, any other ID moves there (no message when absent).
    static TProbForm *OpenDetail(const TDetailWindowEnvironment &environment, const TFilterTable *recordSet,
                                 const QString &idText, bool show, QWidget *parent = nullptr);

    // --- what tests and other windows drive
    TWorkRequestEditor &editor() const { return *m_editor; }
    TWorkRequestSave &saver() const { return *m_save; }
    TFilterTable &workRequests() const { return *m_tabLog; }
    QAction *action(const QString &objectName) const;
    QTabWidget *pages() const { return m_pages; }
    TQuilFormPanel *fieldPanel() const { return m_panel; }
    QLineEdit *gotoBox() const { return m_gotoBox; }
    QWidget *titleControl() const;
    // The status bar's texts: mode, the three markers' hints, the message.
    QString modeText() const;
    QString markerHint(int index) const; // 0 flag, 1 overdue, 2 discuss
    QString statusText() const;
    // The ID shown ("" when none).
    QString shownId() const;

    // Runs a command by its action's object name ("EditItem", "SaveItem").
    bool trigger(const QString &objectName);
    // Redisplays captions, pages, markers and command states.
    void redisplay();
    // "Usage Notes": the help of the focused control's field (a beep when the
    // focus is on no field). The window is made once and re-targeted.
    void showUsageNotes();
    TNotesForm *notesForm() const;
    // The Date Information drop-down below the Days Open box (modal).
    void showDateInformation();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // creation (prob_form.cpp)
    void buildHeader(QWidget *parent);
    void buildPages();
    void buildStatusBar();
    // What the Notes, Related and Attachments pages work with.
    TDetailPageContext pageContext();
    TDetailPage *makeCountPage(const QString &name, const QString &what,
                               std::function<int(const TWorkData::TDependentCounts &)> count);
    void openTables(const TFilterTable *recordSet);
    void markShownCalculatedFields();
    // Notes or relations changed here: the record's markers are computed again.
    void linksChanged();
    // The Project Tree on this window's work request (prob_form_tree.cpp):
    // shown, or only rebuilt when it is visible.
    void showProjectTree(bool show);
    void buildFieldPanel();
    void applyRules();
    void position(qint64 requestedId);
    void readSettings();
    void writeSettings();
    void connectEditor();
    // menus, toolbar and keys (prob_form_menus.cpp)
    void buildMenus();
    void buildToolBar();
    QAction *addItem(QMenu *menu, const QString &name, const QString &text, const QString &hint,
                     std::function<void()> command, const QKeySequence &key = {});
    void updateCommandStates();
    void setZoom(int percent);
    void setBoldFont(bool bold);
    void logInCommand();
    void gotoEntered();
    // Save from the menu, F2 or the toolbar (which may close the window).
    void saveCommand(bool fromToolbar);
    // display (prob_form_display.cpp)
    void showMarkers();
    void showPageCaptions();
    void showNameHints();
    void showDaysOpenHint();
    void setStatusMessage(const QString &text);
    void handleMessage(int code, qint64 parameter);
    // Tells the windows that show work requests that this one changed.
    void announceChange(qint64 id);
    // The up/down control beside the next-action date.
    void attachNextActionStepper();
    // pop-up and clipboard (prob_form_popup.cpp)
    void installFieldPopups();
    void showFieldPopup(QWidget *control, const QPoint &globalPos);
    void clipboardCommand(const char *slot);
    void updateClipboardCommands();
    // Another user logged in: the change rows' name, the permissions.
    void userChanged();
    // Without the Edit Records right the work requests are read-only.
    void applyPermissions();
    // The focused entry control writes its text into the record.
    void writeFocusedControl();

    TDetailWindowEnvironment m_env;
    std::unique_ptr<TFilterTable> m_tabLog;
    std::unique_ptr<Engine::DataSource> m_dataLog;
    std::unique_ptr<TQuilChangeHistory> m_history;
    std::unique_ptr<TWorkData> m_workData;
    std::unique_ptr<TWorkRequestSave> m_save;
    std::unique_ptr<TWorkRequestEditor> m_editor;
    TRules *m_rules = nullptr;

    QHash<QString, QAction *> m_actions;
    QToolBar *m_toolBar = nullptr;
    QLineEdit *m_gotoBox = nullptr;
    TKestDBEdit *m_idEdit = nullptr;
    TKestDBEdit *m_titleEdit = nullptr;
    TKestDBComboEdit *m_priorityCombo = nullptr;
    TKestDBEdit *m_daysOpenEdit = nullptr;
    TQuilFormPanel *m_panel = nullptr;
    QTabWidget *m_pages = nullptr;
    TKestDBMemo *m_descriptionMemo = nullptr;
    TKestDBMemo *m_resolutionMemo = nullptr;
    TDetailPage *m_notesPage = nullptr;
    TDetailPage *m_relatedPage = nullptr;
    TDetailPage *m_attachmentsPage = nullptr;
    QLabel *m_modePanel = nullptr;
    QLabel *m_markerPanels[3] = {nullptr, nullptr, nullptr};
    QLabel *m_userPanel = nullptr;
    QLabel *m_messagePanel = nullptr;
    QPointer<QWidget> m_nextActionStepper;
    QPointer<TNotesForm> m_notesForm;
    std::function<void()> m_stepperPlace; // keeps the stepper at its box's right edge
    int m_zoom = 100;
    bool m_boldFont = false;
    bool m_created = false;
    qint64 m_lastShownId = 0;
};
