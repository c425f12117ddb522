/*
 * Runs the single detail window for work requests: OpenDetail creates it or reuses the one held in
 * theWindow, then moves it to the request asked for. The constructor's order matters: settings are
 * read, then openTables opens the work-request table and creates the history, work data, rules,
 * save object and editor that the header, pages and field panel later bind to. The pages receive a
 * TDetailPageContext whose callbacks lead back into linksChanged, which re-reads the fields
 * derived from notes and relations. Saves call announceChange, which tells the main and list
 * windows which request changed. The destructor detaches the controls before the tables are
 * destroyed.
 */
#include "detail/ui/prob_form.h"

#include "access/login_info.h"
#include "access/permission.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "controls/kest_label.h"
#include "core/changed_records_notice.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/settings_store.h"
#include "core/trace.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "database/catalog_field_marks.h"
#include "database/work_request_fields.h"
#include "detail/form_definition.h"
#include "detail/quil_change_history.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "detail/work_data.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "detail/ui/attachments_page.h"
#include "detail/ui/form_panel_controls.h"
#include "detail/ui/lookup_values_on_save.h"
#include "detail/ui/notes_page.h"
#include "detail/ui/quil_form_panel.h"
#include "detail/ui/related_page.h"
#include "detail/ui/rule_widget_window.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "mainview/ui/lookup_combo_binding.h"
#include "platform/engine/data_source.h"
#include "platform/engine/field.h"
#include "platform/ui/window_geometry.h"
#include "recordsets/filter_table.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null when the window is destroyed, so the next OpenDetail builds a new one.
QPointer<TProbForm> theWindow;
// Serves as the window's object name and as the settings section for its options and geometry.
const QString Section = QStringLiteral("DetailView");

} // namespace

TProbForm::TProbForm(const TDetailWindowEnvironment &environment, const TFilterTable *recordSet, qint64 requestedId,
                     QWidget *parent)
    : QMainWindow(parent), m_env(environment)
{
    setObjectName(Section);
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Work Request"));
    setAcceptDrops(true);
    setMinimumSize(560, 460);
    resize(760, 620);
    // The window's keys act wherever the focus is, over a text field's own.
    qApp->installEventFilter(this);

    // Read first, so the bold font and zoom are known before any control is built; the font is
    // applied further down.
    readSettings();
    openTables(recordSet);
    buildMenus();
    buildToolBar();

    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(4, 4, 4, 4);
    buildHeader(centre);
    m_panel = new TQuilFormPanel(centre);
    m_panel->setObjectName(QStringLiteral("FormPanel"));
    layout->addWidget(m_panel, 2);
    buildPages();
    layout->addWidget(m_pages, 3);
    setCentralWidget(centre);
    buildStatusBar();
    setStatusMessage(QStringLiteral("Loading the Work Request..."));

    connectEditor();
    buildFieldPanel();
    applyRules();
    installFieldPopups();
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (isActiveWindow())
            updateClipboardCommands();
    });
    // Goes to the requested work request before the saved geometry is restored and the first
    // redisplay runs.
    position(requestedId);
    if (m_env.registry)
        restoreWindowGeometry(this, *m_env.registry, Section, true);
    setBoldFont(m_boldFont);
    m_pages->setCurrentIndex(0);
    setStatusMessage(QString());
    m_created = true;
    redisplay();
    KestWindows::add(this, KestWindows::Role::Detail);
}

TProbForm::~TProbForm()
{
    // The filter sits on the application object, so it must come off before this object is gone.
    qApp->removeEventFilter(this);
    writeSettings();
    // The controls let go of the record before the tables go.
    m_panel->ClearForm();
    for (TKestDataControl *control : findChildren<TKestDBEdit *>())
        control->setDataSource(nullptr);
    // The data source lets go of the record set while the tables still exist.
    m_dataLog->setDataset(nullptr);
}

TProbForm *TProbForm::instance()
{
    return theWindow.data();
}

TProbForm *TProbForm::OpenDetail(const TDetailWindowEnvironment &environment, const TFilterTable *recordSet,
                                 const QString &idText, bool show, QWidget *parent)
{
    // RestoreCursor's destructor removes the wait cursor on every return, and also if an exception
    // leaves this function.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor
    {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;

    // With no window yet, the id is parsed and text that is not a number becomes 0, which position
    // treats as "go to the last record". On an existing window "-1" starts a new request, while
    // "0" or the id already shown leaves it where it is.
    TProbForm *window = theWindow.data();
    if (!window) {
        bool ok = false;
        qint64 id = idText.trimmed().toLongLong(&ok);
        if (!ok)
            id = 0;
        window = new TProbForm(environment, recordSet, id, parent);
        theWindow = window;
    } else if (idText == QLatin1String("-1")) {
        window->m_editor->newWorkRequest();
    } else if (idText != QLatin1String("0") && idText != window->shownId()) {
        // For example "42" while 17 is shown: the move happens only if enterViewMode returns true.
        bool ok = false;
        const qint64 id = idText.trimmed().toLongLong(&ok);
        // A work request being edited is saved (or kept) first, as moving does.
        if (ok && window->m_editor->enterViewMode())
            window->m_tabLog->LocateID(id);
    }
    // A minimised window is restored. A hidden one first refreshes its form definition, and if
    // that changed, the field setup is rebuilt through FieldSetupChanged before the window is
    // shown on its first page, with the focus in the title box.
    if (show) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        if (window->isVisible()) {
            window->raise();
        } else {
            if (window->m_env.form && window->m_env.systemSettings
                && window->m_env.form->updateIfNeeded(*window->m_env.systemSettings))
                window->handleMessage(int(KestMessage::FieldSetupChanged), 0);
            window->show();
            window->m_pages->setCurrentIndex(0);
            if (QWidget *title = window->titleControl())
                title->setFocus();
        }
        window->activateWindow();
    }
    window->updateCommandStates();
    window->redisplay();
    return window;
}

// --- creation

void TProbForm::openTables(const TFilterTable *recordSet)
{
    (void)recordSet;
    // Everything created here must exist before the header, pages and field panel are built, since
    // they bind to these objects.
    const TCatalog &catalog = *m_env.catalog;
    // The window moves through the work requests in key order: a copy of a
    // tab's sorted or filtered record set would scan it again on every open.
    m_tabLog = std::make_unique<TFilterTable>(m_env.database, catalog.tableName(CatalogTable::Log));
    m_dataLog = std::make_unique<Engine::DataSource>(m_tabLog.get());

    m_history = std::make_unique<TQuilChangeHistory>(*m_env.database, catalog);
    m_history->setLoginName(loginInfo().userId);
    m_workData = std::make_unique<TWorkData>(*m_env.database, catalog, m_history.get());
    // The rules may be null; applyRules checks for that.
    m_rules = TRuleControl::instance().RulesFor(catalog.tableName(CatalogTable::Log));

    TWorkRequestSave::TEnvironment save;
    save.database = m_env.database;
    save.catalog = m_env.catalog;
    save.workData = m_workData.get();
    save.history = m_history.get();
    save.rules = m_rules;
    TQuilLookupCache *lookups = m_env.lookupCache;
    // A status counts as closed when its _Action value in the Status cache is 1; with no cache,
    // nothing is closed.
    save.isClosedStatus = [lookups](const QString &status) {
        TQuilTableCache *statuses = lookups ? lookups->CacheFor(QStringLiteral("Status")) : nullptr;
        return statuses && statuses->FieldValue(status, QStringLiteral("_Action"), 0).toInt() == 1;
    };
    save.login = [] { return loginInfo().userId; };
    TQuilPermission *permission = m_env.permission;
    // Without a permission object the level is -1.
    save.level = [permission] { return permission ? permission->level() : -1; };
    save.defaultProject = [] { return loginInfo().defaultProject; };
    TIniMemo *userSettings = m_env.userSettings;
    save.confirmWorkSave = [userSettings] {
        return userSettings && userSettings->ReadBool(QStringLiteral("Settings"), QStringLiteral("ConfirmWorkSave"), false);
    };
    TFormDefinition *form = m_env.form;
    save.isOnForm = [form](const QString &field) { return form && form->isOnForm(field); };
    // After a save, the change is announced to the other windows before any outer callback runs.
    save.recordSetChanged = [this, outer = m_env.recordSetChanged] {
        announceChange(m_editor ? m_editor->currentIdValue() : 0);
        if (outer)
            outer();
    };
    m_save = std::make_unique<TWorkRequestSave>(*m_tabLog, save);

    TWorkRequestEditor::TEnvironment editor;
    editor.catalog = m_env.catalog;
    editor.workData = m_workData.get();
    editor.rules = m_rules;
    editor.login = save.login;
    editor.level = save.level;
    // With no permission object, records cannot be edited.
    editor.canEditRecords = [permission] { return permission && permission->hasRight(RightEditRecords); };
    editor.closeWorkOnSave = [userSettings] {
        return userSettings && userSettings->ReadBool(QStringLiteral("Settings"), QStringLiteral("CloseWorkOnSave"), false);
    };
    // Joins the first and last names and trims the result, e.g. "Ann" and an empty last name give
    // "Ann". An empty login or a missing People cache gives an empty string.
    editor.fullName = [lookups](const QString &login) {
        TQuilTableCache *people = lookups ? lookups->CacheFor(QStringLiteral("People")) : nullptr;
        if (!people || login.isEmpty())
            return QString();
        const QString first = people->FieldValue(login, QStringLiteral("_First_Name")).toString().trimmed();
        const QString last = people->FieldValue(login, QStringLiteral("_Last_Name")).toString().trimmed();
        return (first + QLatin1Char(' ') + last).trimmed();
    };
    m_editor = std::make_unique<TWorkRequestEditor>(*m_tabLog, *m_save, editor);

    // Without the Edit Records right the work requests are only read.
    m_tabLog->setReadOnly(!(permission && permission->hasRight(RightEditRecords)));
    // An open failure is traced and rethrown, so the window's construction fails with it.
    try {
        m_tabLog->open();
    } catch (const KestError &error) {
        trace(QStringLiteral("Detail"), QStringLiteral("Cannot open the work requests: ") + error.message());
        throw;
    }
    // Runs after the open, so recalculate works on an active table.
    markShownCalculatedFields();
}

void TProbForm::linksChanged()
{
    // Notes or relations written here change the markers and totals the
    // record shows: they are read again, not taken from what was read before.
    WorkRequestFields::linksChanged(*m_tabLog);
    updateCommandStates();
    redisplay();
}

void TProbForm::markShownCalculatedFields()
{
    // The status bar's markers and the hints show calculated fields no
    // control is bound to: they are computed for the window all the same.
    const TFieldNames &f = m_env.catalog->fields();
    // Each listed field without the RowMark tag has the tag added. The table recalculates only
    // when a tag was added and it is open, so calling this again costs nothing.
    bool tagged = false;
    for (const QString &name : {f.flag, f.flaggedBy, f.flagNames, f.overdue, f.daysOverdue, f.discuss, f.discussBy,
                                f.daysOpen}) {
        Engine::Field *field = m_tabLog->findField(name);
        if (field && !(field->tag() & FieldTags::RowMark)) {
            field->setTag(field->tag() | FieldTags::RowMark);
            tagged = true;
        }
    }
    if (tagged && m_tabLog->isActive())
        m_tabLog->recalculate();
}

void TProbForm::buildHeader(QWidget *parent)
{
    const TFieldNames &names = m_env.catalog->fields();
    auto *header = new QWidget(parent);
    // Row 0 holds the labels and row 1 the boxes; column 1, the title, takes all spare width.
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto label = [header](const QString &text) {
        auto *shown = new TKestLabel(header);
        shown->setText(text);
        return shown;
    };

    m_idEdit = new TKestDBEdit(header);
    m_idEdit->setObjectName(QStringLiteral("IDEdit"));
    m_idEdit->setReadOnly(true);
    m_idEdit->setAlignment(Qt::AlignCenter);
    m_idEdit->setFixedWidth(80);
    m_idEdit->setDataField(names.id);

    m_titleEdit = new TKestDBEdit(header);
    m_titleEdit->setObjectName(QStringLiteral("TitleEdit"));
    m_titleEdit->setDataField(names.title);

    m_priorityCombo = new TKestDBComboEdit(header);
    m_priorityCombo->setObjectName(QStringLiteral("PriorityCombo"));
    m_priorityCombo->setDataField(names.priority);
    m_priorityCombo->setFixedWidth(120);

    m_daysOpenEdit = new TKestDBEdit(header);
    m_daysOpenEdit->setObjectName(QStringLiteral("DaysOpenEdit"));
    m_daysOpenEdit->setReadOnly(true);
    m_daysOpenEdit->setFixedWidth(70);
    m_daysOpenEdit->setDataField(names.daysOpen);

    TKestLabel *idLabel = label(QStringLiteral("ID"));
    TKestLabel *titleLabel = label(QStringLiteral("Title"));
    TKestLabel *priorityLabel = label(QStringLiteral("Priority"));
    TKestLabel *daysLabel = label(QStringLiteral("Days Open"));
    // Linking each box to its label with setDisplayLabel, not just placing them side by side.
    m_idEdit->setDisplayLabel(idLabel);
    m_titleEdit->setDisplayLabel(titleLabel);
    m_priorityCombo->setDisplayLabel(priorityLabel);
    m_daysOpenEdit->setDisplayLabel(daysLabel);
    grid->addWidget(idLabel, 0, 0);
    grid->addWidget(titleLabel, 0, 1);
    grid->addWidget(priorityLabel, 0, 2);
    grid->addWidget(daysLabel, 0, 3);
    grid->addWidget(m_idEdit, 1, 0);
    grid->addWidget(m_titleEdit, 1, 1);
    grid->addWidget(m_priorityCombo, 1, 2);
    grid->addWidget(m_daysOpenEdit, 1, 3);
    grid->setColumnStretch(1, 1);
    for (TKestDataControl *control :
         std::initializer_list<TKestDataControl *>{m_idEdit, m_titleEdit, m_priorityCombo, m_daysOpenEdit})
        control->setDataSource(m_dataLog.get());
    // The priority list is bound only when a lookup cache exists.
    if (m_env.lookupCache)
        LookupComboBinding::bind(*m_priorityCombo, *m_env.lookupCache, QStringLiteral("Priority"),
                                 m_env.openLookupEditor);
    // The Days Open box opens the date information; its hint lists the dates.
    m_daysOpenEdit->installEventFilter(this);
    // Relies on the parent having a QVBoxLayout, as the constructor's centre widget does. The
    // header is added before the form panel, so it sits above it.
    static_cast<QVBoxLayout *>(parent->layout())->addWidget(header);
}

void TProbForm::buildPages()
{
    const TFieldNames &names = m_env.catalog->fields();
    // The tab order sets the page indexes: Description is 0, the page the window returns to on
    // show. The "- 0" counts in the captions are the starting text.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    m_descriptionMemo = new TKestDBMemo(m_pages);
    m_descriptionMemo->setObjectName(QStringLiteral("DescriptionMemo"));
    m_descriptionMemo->setDataField(names.description);
    m_descriptionMemo->setDataSource(m_dataLog.get());
    m_pages->addTab(m_descriptionMemo, QStringLiteral(" Description "));

    m_notesPage = new TNotesPage(pageContext(), m_pages);
    m_notesPage->setObjectName(QStringLiteral("NotesPage"));
    m_pages->addTab(m_notesPage, QStringLiteral(" Notes - 0 "));

    m_resolutionMemo = new TKestDBMemo(m_pages);
    m_resolutionMemo->setObjectName(QStringLiteral("ResolutionMemo"));
    m_resolutionMemo->setDataField(names.resolution);
    m_resolutionMemo->setDataSource(m_dataLog.get());
    m_pages->addTab(m_resolutionMemo, QStringLiteral(" Resolution "));

    m_relatedPage = new TRelatedPage(pageContext(), m_pages);
    m_relatedPage->setObjectName(QStringLiteral("RelatedPage"));
    m_pages->addTab(m_relatedPage, QStringLiteral(" Related - 0 "));

    auto *attachments = new TAttachmentsPage(pageContext(), m_pages);
    attachments->rowDeleted = pageContext().rowDeleted;
    m_attachmentsPage = attachments;
    m_attachmentsPage->setObjectName(QStringLiteral("AttachmentsPage"));
    m_pages->addTab(m_attachmentsPage, QStringLiteral(" Attachments - 0"));
}

// Builds a fresh context on each call. It holds raw pointers to objects this window owns, so pages
// must not outlive the window.
TDetailPageContext TProbForm::pageContext()
{
    TDetailPageContext context;
    context.environment = m_env;
    context.workRequests = m_tabLog.get();
    context.editor = m_editor.get();
    context.save = m_save.get();
    context.workData = m_workData.get();
    context.history = m_history.get();
    // A page's redisplay re-reads the link-derived fields through linksChanged.
    context.redisplay = [this] { linksChanged(); };
    // After a deleted row, the note markers are derived again, told whether any detail changed,
    // before the fields are re-read.
    context.rowDeleted = [this] {
        if (auto *notes = qobject_cast<TNotesPage *>(m_notesPage))
            notes->notes().rederiveMarkers(m_save->anyDetailChanged());
        linksChanged();
    };
    // Redisplays only when the editor reports the id as found.
    context.showWorkRequest = [this](qint64 id) {
        if (m_editor->gotoId(QString::number(id)) == TWorkRequestEditor::GotoResult::Found)
            redisplay();
    };
    return context;
}

namespace {

// A page that only counts its rows, until the page's own commands arrive.
class TCountPage : public TDetailPage
{
public:
    using Count = std::function<int(const TWorkData::TDependentCounts &)>;
    // Shows a centred text with a count of the dependent rows picked out by m_count.
    TCountPage(const TDetailPageContext &context, const QString &what, Count count, QWidget *parent)
        : TDetailPage(context, parent), m_what(what), m_count(std::move(count))
    {
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
    }
    // A new or inserting request counts 0. A read error is traced and also counts 0. With "links"
    // as the word, 3 reads "3 links." and 0 reads "No links.".
    int showRequest(qint64 id, bool inserting) override
    {
        int shown = 0;
        if (id > 0 && !inserting) {
            try {
                shown = m_count(context().workData->dependentCounts(id));
            } catch (const std::exception &error) {
                trace(QStringLiteral("Detail"), QString::fromUtf8(error.what()));
            }
        }
        m_label->setText(shown == 0 ? QStringLiteral("No %1.").arg(m_what) : QStringLiteral("%1 %2.").arg(shown).arg(m_what));
        return shown;
    }

private:
    QString m_what;
    Count m_count;
    QLabel *m_label = nullptr;
};

} // namespace

TDetailPage *TProbForm::makeCountPage(const QString &name, const QString &what,
                                      std::function<int(const TWorkData::TDependentCounts &)> count)
{
    // Parented to the tab widget, but not added as a tab here.
    auto *page = new TCountPage(pageContext(), what, std::move(count), m_pages);
    page->setObjectName(name);
    return page;
}

void TProbForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    m_modePanel = new QLabel(bar);
    m_modePanel->setObjectName(QStringLiteral("ModePanel"));
    m_modePanel->setMinimumWidth(60);
    bar->addWidget(m_modePanel);
    // The three marker labels sit in m_markerPanels[0..2] in the order flag, overdue, discuss.
    static const char *const markerNames[] = {"FlagPanel", "OverduePanel", "DiscussPanel"};
    for (int i = 0; i < 3; ++i) {
        m_markerPanels[i] = new QLabel(bar);
        m_markerPanels[i]->setObjectName(QLatin1String(markerNames[i]));
        m_markerPanels[i]->setMinimumWidth(22);
        bar->addWidget(m_markerPanels[i]);
    }
    m_messagePanel = new QLabel(bar);
    m_messagePanel->setObjectName(QStringLiteral("MessagePanel"));
    // The message panel takes the spare width; the user panel stays at the right as a permanent
    // widget.
    bar->addWidget(m_messagePanel, 1);
    m_userPanel = new QLabel(bar);
    m_userPanel->setObjectName(QStringLiteral("UserPanel"));
    bar->addPermanentWidget(m_userPanel);
}

void TProbForm::buildFieldPanel()
{
    TFormDefinition *form = m_env.form;
    // Without a form definition the field panel is left empty.
    if (!form)
        return;
    m_panel->setDatasource(m_dataLog.get());
    m_panel->setCurrentFields(form->columns());
    m_panel->setPairedFields(form->pairedFields());
    m_panel->setAutosize(form->autosize());
    const QList<int> sizes = form->sizes();
    for (int column = 0; column < sizes.size(); ++column)
        m_panel->setColumnWeight(column, sizes.at(column));
    // The creation callbacks are set before BuildForm, which makes the controls through them. The
    // stepper is attached only afterwards, because it needs the built next-action control.
    TRules *rules = m_rules;
    m_panel->OnCreateField = FormPanelControls::detailWindowChoice(*m_panel, [rules] { return rules; });
    m_panel->AfterCreateControl =
        FormPanelControls::detailWindowSetUp(*m_env.catalog, m_env.lookupCache, [rules] { return rules; },
                                             m_env.openLookupEditor);
    m_panel->BuildForm();
    attachNextActionStepper();
}

void TProbForm::attachNextActionStepper()
{
    // The previous stepper is deleted first, so rebuilding the panel does not leave two.
    delete m_nextActionStepper;
    QWidget *control = m_panel->FindControl(m_env.catalog->fields().nxtAction);
    if (!control)
        return;
    // Two small arrows inside the box's right edge, left of any date button.
    auto *stepper = new QWidget(control);
    stepper->setObjectName(QStringLiteral("NextActionStepper"));
    auto *column = new QVBoxLayout(stepper);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The arrows take no focus, so the focused control keeps it. Its value is written first, so a
    // typed value reaches the record before the step. Nothing is redisplayed when the editor's
    // step returns false.
    const auto arrow = [this, stepper, column](Qt::ArrowType type, const char *name, bool up) {
        auto *button = new QToolButton(stepper);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(type);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setFixedSize(14, 9);
        connect(button, &QToolButton::clicked, this, [this, up] {
            writeFocusedControl();
            if (!(up ? m_editor->nextActionUp() : m_editor->nextActionDown()))
                return;
            updateCommandStates();
            redisplay();
        });
        column->addWidget(button);
    };
    arrow(Qt::UpArrow, "NextActionUp", true);
    arrow(Qt::DownArrow, "NextActionDown", false);
    stepper->setFixedSize(14, 18);
    m_nextActionStepper = stepper;
    control->installEventFilter(this);
    // For a 200 by 24 box, the 14 by 18 stepper goes to x 184 and y 3. The function is kept in
    // m_stepperPlace so it can be run again.
    const auto place = [stepper, control] {
        stepper->move(control->width() - stepper->width() - 2, (control->height() - stepper->height()) / 2);
        stepper->raise();
        stepper->show();
    };
    place();
    m_stepperPlace = place;
}

void TProbForm::applyRules()
{
    if (m_rules)
        ::applyRules(*m_rules, m_tabLog.get(), this);
}

void TProbForm::position(qint64 requestedId)
{
    // -1 asks for a new request; a failure is only traced, and the window opens anyway.
    if (requestedId == -1) {
        try {
            m_editor->newWorkRequest();
        } catch (const std::exception &error) {
            trace(QStringLiteral("Detail"), QString::fromUtf8(error.what()));
        }
        return;
    }
    // An id of 0 or less, or one not found, falls back to the last record.
    if (requestedId <= 0 || !m_tabLog->LocateID(requestedId))
        m_tabLog->last();
}

void TProbForm::readSettings()
{
    if (!m_env.registry)
        return;
    m_boldFont = m_env.registry->ReadBool(Section, QStringLiteral("BoldFont"), false);
    const int zoom = m_env.registry->ReadInteger(Section, QStringLiteral("ZoomScale"), 100);
    // Only 125, 150 and 175 are kept; any other stored value, such as 130, becomes 100.
    m_zoom = (zoom == 125 || zoom == 150 || zoom == 175) ? zoom : 100;
}

void TProbForm::writeSettings()
{
    if (!m_env.registry)
        return;
    m_env.registry->WriteInteger(Section, QStringLiteral("ZoomScale"), m_zoom);
    m_env.registry->WriteBool(Section, QStringLiteral("BoldFont"), m_boldFont);
    const QString id = shownId();
    // LastProb is written only when a request is shown.
    if (!id.isEmpty())
        m_env.registry->WriteInteger(Section, QStringLiteral("LastProb"), id.toInt());
    saveWindowGeometry(this, *m_env.registry, Section, true);
}

void TProbForm::announceChange(qint64 id)
{
    // The main view and the list windows show a saved (or deleted) request
    // at once; other clients learn of it through their watch timer.
    if (id <= 0)
        return;
    // The id is added to the shared notice, marked as taken by the detail window, and the main and
    // list windows are told.
    ChangedRecordsNotice &notice = changedRecordsNotice();
    notice.add({id});
    notice.markTaken(KestWindows::Role::Detail);
    KestWindows::broadcast({KestWindows::Role::Main, KestWindows::Role::List}, KestMessage::RecordsChanged);
}

void TProbForm::userChanged()
{
    // Change rows name whoever is logged in now.
    m_history->setLoginName(loginInfo().userId);
    applyPermissions();
}

void TProbForm::applyPermissions()
{
    // The table is reopened only when its read-only state differs from the editor's right, and
    // only while browsing, so an edit in progress is never closed. The current id is kept and
    // found again, with the last record as fallback.
    const bool readOnly = !m_editor->canEdit();
    if (m_tabLog->isReadOnly() == readOnly || !m_editor->isBrowsing())
        return;
    const qint64 id = m_editor->currentIdValue();
    m_tabLog->close();
    m_tabLog->setReadOnly(readOnly);
    m_tabLog->open();
    if (id <= 0 || !m_tabLog->LocateID(id))
        m_tabLog->last();
}

QWidget *TProbForm::titleControl() const
{
    return m_titleEdit;
}

QString TProbForm::shownId() const
{
    // Empty before openTables has created the editor.
    return m_editor ? m_editor->currentId() : QString();
}
