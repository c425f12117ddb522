#pragma once

#include "access/permission.h"
#include "controls/kest_db_check_box.h"
#include "controls/kest_db_combo_edit.h"
#include "controls/kest_db_edit.h"
#include "controls/kest_db_memo.h"
#include "controls/kest_label.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/rule_control.h"
#include "detail/rule_data.h"
#include "detail/rules.h"
#include "detail/ui/rule_widget_window.h"
#include "platform/engine/data_source.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Collects what reaches the trace window: "caption<TAB>text".
class RulesTraceRecorder : public TTraceWindowSink
{
public:
    RulesTraceRecorder() { TraceLog::setWindow(this); }
    ~RulesTraceRecorder() override { TraceLog::setWindow(nullptr); }
    void AppendTraceLine(const QString &line) override { lines.append(line.section(u'\t', 1)); }
    bool IsBeingDestroyed() const override { return false; }
    bool contains(const QString &text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(text); });
    }
    QStringList lines;
};

// A small work request window: Title and Owner edits with labels, a Status
// lookup combo, an Approved check box, and two pages holding the Description
// and Resolution memos (the Resolution memo with a label of its own).
class RulesWindow : public QWidget
{
public:
    RulesWindow(Engine::DataSource *source, const TFieldNames &f)
    {
        resize(480, 420);
        auto *column = new QVBoxLayout(this);
        title = place<TKestDBEdit>(source, f.title, column);
        owner = place<TKestDBEdit>(source, f.owner, column);
        status = place<TKestDBComboEdit>(source, f.status, column);
        approved = new TKestDBCheckBox(QStringLiteral("Approved"), this);
        approved->setValueChecked(QStringLiteral("1;Yes"));
        approved->setValueUnchecked(QStringLiteral("0;No;"));
        approved->setDataSource(source);
        approved->setDataField(f.approved);
        column->addWidget(approved);

        pages = new QTabWidget(this);
        description = new TKestDBMemo;
        description->setDataSource(source);
        description->setDataField(f.description);
        pages->addTab(description, QStringLiteral("Description"));
        auto *resolutionPage = new QWidget;
        auto *pageColumn = new QVBoxLayout(resolutionPage);
        resolutionLabel = new TKestLabel(QStringLiteral("Resolution"), resolutionPage);
        resolution = new TKestDBMemo(resolutionPage);
        resolution->setDataSource(source);
        resolution->setDataField(f.resolution);
        resolution->setDisplayLabel(resolutionLabel);
        pageColumn->addWidget(resolutionLabel);
        pageColumn->addWidget(resolution);
        pages->addTab(resolutionPage, QStringLiteral("Resolution"));
        column->addWidget(pages);
    }

    template<typename Control>
    Control *place(Engine::DataSource *source, const QString &field, QVBoxLayout *column)
    {
        auto *label = new TKestLabel(field, this);
        auto *control = new Control(this);
        control->setObjectName(field);
        control->setDataSource(source);
        control->setDataField(field);
        control->setDisplayLabel(label);
        control->setToolTip(QStringLiteral("own hint"));
        column->addWidget(label);
        column->addWidget(control);
        return control;
    }

    QString labelOf(TKestDataControl *control) const { return control->DisplayLabel()->text(); }
    int resolutionPage() const { return 1; }

    TKestDBEdit *title = nullptr;
    TKestDBEdit *owner = nullptr;
    TKestDBComboEdit *status = nullptr;
    TKestDBCheckBox *approved = nullptr;
    QTabWidget *pages = nullptr;
    TKestDBMemo *description = nullptr;
    TKestLabel *resolutionLabel = nullptr;
    TKestDBMemo *resolution = nullptr;
};

// One client of the shared database: its own session, its own rule keeper
// on the fixture's clock, and the work request table open behind a source.
struct RulesClient
{
    Engine::Session session;
    Engine::Database *database = nullptr;
    TRuleControl control;
    std::unique_ptr<Engine::Table> log;
    Engine::DataSource source;

    TRules &rules() { return *control.RulesFor(log.get()); }
};

// A fresh database with the work request table, Rules and RevTable; two
// clients on it; one clock for both that the tests move on by hand. The
// user is a plain user until a test says otherwise.
struct RulesFixture
{
    explicit RulesFixture(const TestDatabase &db)
        : sqlMode(db.backend() != Engine::Backend::SQLite),
          catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql),
          clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
    {
        for (RulesClient *client : {&a, &b}) {
            client->session.setUserName(client == &a ? QStringLiteral("WS1") : QStringLiteral("WS2"));
            client->session.addAlias(QStringLiteral("Kest"), db.params());
            client->database = client->session.database(QStringLiteral("Kest"));
        }
        for (CatalogTable table : {CatalogTable::Log, CatalogTable::Rules, CatalogTable::RevTable})
            a.database->createTable(catalogTableDef(catalog, table));
        for (RulesClient *client : {&a, &b}) {
            client->control.setDatabase(client->database, &catalog, [this] { return clock; });
            client->log = std::make_unique<Engine::Table>(client->database, logTable());
            client->log->open();
            client->source.setDataset(client->log.get());
        }
        quilPermission().setGroup(TQuilPermission::User);
    }
    ~RulesFixture() { quilPermission().setGroup(TQuilPermission::Guest); }

    const TFieldNames &f() const { return catalog.fields(); }
    QString logTable() const { return catalog.tableName(CatalogTable::Log); }
    void minutePasses() { clock = clock.addSecs(61); }

    // A Rules row of the work request table: column -> value (physical names).
    void addRule(const QString &field, const QVariantMap &values)
    {
        Engine::Table rules(a.database, catalog.tableName(CatalogTable::Rules));
        rules.open();
        rules.insert();
        rules.fieldByName(f().ruleTableName)->setValue(logTable().toUpper());
        rules.fieldByName(f().ruleFieldName)->setValue(field.toUpper());
        for (auto it = values.begin(); it != values.end(); ++it)
            rules.fieldByName(it.key())->setValue(it.value());
        rules.post();
    }
    // Changes one column of a stored rule, as the rules window would.
    void updateRule(const QString &field, const QString &column, const QVariant &value)
    {
        Engine::Table rules(a.database, catalog.tableName(CatalogTable::Rules));
        rules.open();
        QVERIFY(rules.locate({f().ruleTableName, f().ruleFieldName}, {logTable().toUpper(), field.toUpper()}));
        rules.edit();
        rules.fieldByName(column)->setValue(value);
        rules.post();
    }
    // The Data_ text of a conditional rule: its lines and "field = value".
    static QString conditionText(const QStringList &lines, const QString &field, const QString &value)
    {
        TFilterList condition;
        if (!field.isEmpty())
            condition.AddValue(field, value);
        return writeRuleData(lines, condition);
    }
    // One SQL statement on the shared database.
    qint64 exec(const QString &sql)
    {
        Engine::Query query(a.database, sql);
        return query.execSql();
    }
    // A work request stored with these values, made current on both clients.
    void storeRequest(const QVariantMap &values)
    {
        Engine::Table &log = *a.log;
        log.insert();
        log.fieldByName(f().id)->setValue(1);
        for (auto it = values.begin(); it != values.end(); ++it)
            log.fieldByName(it.key())->setValue(it.value());
        log.post();
        for (RulesClient *client : {&a, &b}) {
            client->log->refresh();
            client->log->first();
        }
    }

    bool sqlMode;
    TCatalog catalog;
    QDateTime clock;
    RulesClient a;
    RulesClient b;
};
