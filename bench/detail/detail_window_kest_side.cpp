/*
 * Builds the client-side stack of the detail window over one database and drives it case by case.
 * The constructor installs the filtered-table hooks, then builds the log table, a data source over
 * it, the history, work data, save, editor and notes objects, all sharing that one table. It opens
 * the table and builds a window with a control for each ruled field. retarget, saveEdit, saveNew,
 * addNote and relate each run one case through these objects. The destructor releases the window,
 * notes, editor and save before detaching the source and dropping the table, then clears the rule
 * control's database and sets the group back to Guest.
 */
#include "detail_window_kest_side.h"

#include "common/field_totals.h"

#include "access/permission.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "core/day_number.h"
#include "database/catalog.h"
#include "database/work_request_fields.h"
#include "detail/quil_change_history.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "detail/ui/rule_widget_window.h"
#include "detail/work_data.h"
#include "detail/work_notes.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/data_source.h"
#include "platform/engine/field.h"
#include "recordsets/catalog_open_handler.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_table.h"
#include "recordsets/log_range_hook.h"

#include <QDateTime>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace {

// The filtered-table hooks start-up installs: the work-request ranges, the
// catalog's open handler with the calculated fields, the rules' labels.
FilterTableHooks::Hooks clientHooks(TCatalog &catalog, TQuilLookupCache *lookups, const QString &user)
{
    // The user is captured by value in each lambda, so the hooks keep their own copy of the login.
    FilterTableHooks::Hooks hooks = logRangeHooks(catalog, [user] { return user; });
    CatalogOpenHandler::TOptions open;
    open.workRequests.catalog = &catalog;
    open.workRequests.clock = [] { return QDateTime::currentDateTime(); };
    open.workRequests.userId = [user] { return user; };
    const QString targetTable = catalog.tableName(CatalogTable::Target);
    const QString deliveryDate = catalog.fields().deliveryDate;
    // Reads a target's delivery date from the cached target table. It returns a null QDate when
    // that table has no cache or the value is null; otherwise it converts the stored day number
    // with DayNumber::toDateTime.
    open.workRequests.deliveryDates = [lookups, targetTable, deliveryDate](const QString &target) -> QDate {
        TQuilTableCache *targets = lookups->CacheFor(targetTable);
        if (!targets)
            return {};
        targets->EnsureCurrent();
        const QVariant date = targets->FieldValue(target, deliveryDate);
        return date.isNull() ? QDate() : DayNumber::toDateTime(date.toDouble()).date();
    };
    // Only tables that have rules get their labels applied; other tables are left as they are.
    open.labels = [](Engine::Dataset &dataset, const QString &tableName) {
        if (TRules *rules = TRuleControl::instance().RulesFor(tableName))
            rules->LabelsOnly(&dataset);
    };
    CatalogOpenHandler::addTo(hooks, open);
    return FilterHooks::withCatalogNames(std::move(hooks), catalog);
}

// A window holding a data control for each ruled field, so the rules'
// required checks apply (they look at the fields a window shows).
std::unique_ptr<QWidget> ruledWindow(Engine::DataSource *source, const TCatalog &catalog, const TRules &rules)
{
    const TFieldNames &f = catalog.fields();
    // The window has no parent and is returned as a unique_ptr; each control is parented to it, so
    // all are freed with the window.
    auto window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    for (int i = 0; i < rules.count(); ++i) {
        const QString &field = rules.rule(i).FieldName;
        TKestDataControl *control = nullptr;
        // The resolution and description fields, matched case-insensitively, get memo controls,
        // and every other ruled field gets a single-line edit. Each control is bound to the shared
        // source and its field.
        if (field.compare(f.resolution, Qt::CaseInsensitive) == 0 || field.compare(f.description, Qt::CaseInsensitive) == 0) {
            auto *memo = new TKestDBMemo(window.get());
            column->addWidget(memo);
            control = memo;
        } else {
            auto *edit = new TKestDBEdit(window.get());
            column->addWidget(edit);
            control = edit;
        }
        control->setDataSource(source);
        control->setDataField(field);
    }
    return window;
}

} // namespace

DetailWindowKestSide::DetailWindowKestSide(Engine::Database &database, TCatalog &catalog, const QString &user)
    : m_catalog(catalog), m_user(user)
{
    // Logged in as a plain user: the rules protect nothing from the edits.
    quilPermission().setGroup(TQuilPermission::User);
    m_lookups = std::make_unique<TQuilLookupCache>(&database, catalog);
    // The rule control is a singleton; the destructor clears this database from it again.
    TRuleControl::instance().setDatabase(&database, &catalog);
    m_hooks = std::make_unique<FilterTableHooks::Scope>(clientHooks(catalog, m_lookups.get(), user));

    // As the window opens its tables: its own record set over the work
    // requests in key order, the history, the work-request data, the rules.
    m_tabLog = std::make_unique<TFilterTable>(&database, catalog.tableName(CatalogTable::Log));
    // Counts every scan of the log table, so the run can report whether opening the window
    // scanned.
    m_tabLog->BeforeScan = [this](TFilterTable &) { ++m_scans; };
    m_source = std::make_unique<Engine::DataSource>(m_tabLog.get());
    m_history = std::make_unique<TQuilChangeHistory>(database, catalog);
    m_history->setLoginName(user);
    m_workData = std::make_unique<TWorkData>(database, catalog, m_history.get());
    m_rules = TRuleControl::instance().RulesFor(catalog.tableName(CatalogTable::Log));

    TQuilLookupCache *lookups = m_lookups.get();
    TWorkRequestSave::TEnvironment save;
    save.database = &database;
    save.catalog = &catalog;
    save.workData = m_workData.get();
    save.history = m_history.get();
    save.rules = m_rules;
    // A status counts as closed only when the Status cache exists and its _Action value for that
    // status is 1. A missing value reads as 0, so it counts as open.
    save.isClosedStatus = [lookups](const QString &status) {
        TQuilTableCache *statuses = lookups->CacheFor(QStringLiteral("Status"));
        return statuses && statuses->FieldValue(status, QStringLiteral("_Action"), 0).toInt() == 1;
    };
    save.login = [user] { return user; };
    save.level = [] { return quilPermission().level(); };
    // A no-op, so saves send no notification.
    save.notify = [](Engine::Dataset &, const QString &) {};
    m_save = std::make_unique<TWorkRequestSave>(*m_tabLog, save);

    TWorkRequestEditor::TEnvironment editor;
    editor.catalog = &catalog;
    editor.workData = m_workData.get();
    editor.rules = m_rules;
    // The editor shares the save's login and level lambdas.
    editor.login = save.login;
    editor.level = save.level;
    // Editing is always allowed, and saving never closes the work.
    editor.canEditRecords = [] { return true; };
    editor.closeWorkOnSave = [] { return false; };
    editor.today = [] { return QDate::currentDate(); };
    // Builds the name as first and last name joined by a space and trimmed, so first " Ann " with
    // an empty last name gives "Ann". An empty login or a missing People cache gives an empty
    // string.
    editor.fullName = [lookups](const QString &login) {
        TQuilTableCache *people = lookups->CacheFor(QStringLiteral("People"));
        if (!people || login.isEmpty())
            return QString();
        const QString first = people->FieldValue(login, QStringLiteral("_First_Name")).toString().trimmed();
        const QString last = people->FieldValue(login, QStringLiteral("_Last_Name")).toString().trimmed();
        return (first + QLatin1Char(' ') + last).trimmed();
    };
    m_editor = std::make_unique<TWorkRequestEditor>(*m_tabLog, *m_save, editor);

    TWorkNotes::TEnvironment notes;
    notes.database = &database;
    notes.catalog = &catalog;
    notes.history = m_history.get();
    notes.save = m_save.get();
    notes.login = save.login;
    // Notes begin an edit through m_editor, so the editor must outlive the notes; the destructor
    // resets notes before the editor.
    notes.beginEdit = [this] { m_editor->editCommand(); };
    m_notes = std::make_unique<TWorkNotes>(*m_tabLog, notes);
    // The table opens only after save, editor and notes are built on it.
    m_tabLog->open();

    // If the log table has no rules, construction fails here, after the table is already open.
    if (!m_rules)
        throw std::runtime_error("the work-request table has no rules");
    m_rules->ensureLoaded(m_tabLog.get());
    // The rules are loaded against the table before the window and applyRules use them.
    m_window = ruledWindow(m_source.get(), catalog, *m_rules);
    applyRules(*m_rules, m_tabLog.get(), m_window.get());
}

DetailWindowKestSide::~DetailWindowKestSide()
{
    // The window goes first because its controls are bound to m_source. The source's dataset is
    // cleared before the table is destroyed, so the source never points at a freed table.
    m_window.reset();
    m_notes.reset();
    m_editor.reset();
    m_save.reset();
    m_source->setDataset(nullptr);
    m_tabLog.reset();
    TRuleControl::instance().setDatabase(nullptr);
    quilPermission().setGroup(TQuilPermission::Guest);
}

void DetailWindowKestSide::setControlsFollow(bool follow)
{
    // Turns the source on or off, which sets whether the window's controls follow the current
    // record.
    m_source->setEnabled(follow);
}

bool DetailWindowKestSide::retarget(qint64 id, ReadTotals &stored, Shown &shown)
{
    // Returns false and adds nothing to the totals when the editor cannot enter view mode or the
    // id is not in the record set.
    if (!m_editor->enterViewMode() || !m_tabLog->LocateID(id))
        return false;
    TFilterTable &table = *m_tabLog;
    ++stored.rows;
    // Each field's value goes to the calculated totals if it is calculated, otherwise to the
    // stored totals.
    for (const auto &field : table.fields())
        addFieldValue(*field, field->isCalculated() ? shown.calculated : stored);

    // What the window's redisplay reads: the page captions with the counts,
    // the markers, the full names in the user fields' hints, the Days Open hint.
    const TWorkData::TDependentCounts counts = m_workData->dependentCounts(id);
    shown.notes += counts.notes;
    shown.relations += counts.relations;
    shown.attachments += counts.attachments;
    const TFieldNames &f = m_catalog.fields();
    // The caption and hint strings are summed as character counts, so every one of them is
    // actually built and read.
    qint64 characters = m_editor->caption().size() + m_editor->resolutionPageCaption(QStringLiteral(" Resolution ")).size()
                        + m_editor->flagHint().size() + m_editor->overdueHint().size()
                        + m_editor->discussHint().size() + m_editor->daysOpenHint().size();
    // These are the six user fields; a field not in the table gives an empty value to userHint.
    for (const QString &name : {f.coOwner, f.owner, f.closedBy, f.author, f.approveBy, f.descAuthor}) {
        const Engine::Field *field = table.findField(name);
        characters += m_editor->userHint(QString(), field ? field->asString() : QString()).size();
    }
    shown.captionCharacters += characters;
    // Required marks are refreshed after the reads, as the window's redisplay does.
    m_rules->MarkRequired(&table);
    return true;
}

bool DetailWindowKestSide::saveEdit(const QString &priority, double estimate)
{
    const TFieldNames &f = m_catalog.fields();
    // The record is put into edit before the two fields are set, and save(true) reports success.
    m_editor->editCommand();
    m_tabLog->fieldByName(f.priority)->setAsString(priority);
    m_tabLog->fieldByName(f.estEffort)->setAsFloat(estimate);
    return m_save->save(true);
}

qint64 DetailWindowKestSide::saveNew(const QString &title, const QString &priority, const QString &owner,
                                     const QString &description)
{
    const TFieldNames &f = m_catalog.fields();
    m_editor->newWorkRequest();
    m_tabLog->fieldByName(f.title)->setAsString(title);
    m_tabLog->fieldByName(f.priority)->setAsString(priority);
    m_tabLog->fieldByName(f.owner)->setAsString(owner);
    m_tabLog->fieldByName(f.description)->setAsString(description);
    // A failed save returns 0; otherwise the editor supplies the new record's id.
    if (!m_save->save(true))
        return 0;
    return m_editor->currentIdValue();
}

bool DetailWindowKestSide::addNote(const QString &text)
{
    // The note starts with the text startAttention returns, and the given text is appended to it.
    // If finishAttention fails, the request is not saved.
    const TWorkNotes::TNote &note = m_notes->startAttention(TWorkNotes::Attention::Discuss);
    if (!m_notes->finishAttention(TWorkNotes::Attention::Discuss, note.text + text, {}))
        return false;
    return m_save->save(true);
}

QString DetailWindowKestSide::relate(qint64 child, qint64 parent)
{
    // Returns an empty string when the relation is made, or "caption: text" when it is refused.
    const TWorkData::TRefusal refusal = m_workData->createRelation(child, parent, TWorkData::OtherIsParent);
    return refusal.refused() ? refusal.caption + QStringLiteral(": ") + refusal.text : QString();
}
