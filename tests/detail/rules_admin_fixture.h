/*
 * Sets up, for rules-administration tests, a session on the test database with every catalog table
 * created, filter and table-open hooks held in scopes for the fixture's lifetime, a lookup cache,
 * and the process-wide TRuleControl bound to this database, with the permission group raised to
 * System. The destructor unbinds TRuleControl and sets the group back to Guest, since both are
 * shared instances the next test would otherwise inherit. MessageCounter registers as a window of
 * a role and records each KestMessage code sent to it. Helpers write rule rows directly and read
 * rules and revision stamps back through read-only Engine tables.
 */
#pragma once

#include "access/permission.h"
#include "core/ini_memo.h"
#include "core/window_message.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/rule_control.h"
#include "mainview/quil_lookup_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/catalog_open_handler.h"
#include "recordsets/filter_catalog_hooks.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table_hooks.h"
#include "support/test_databases.h"

#include <QDateTime>
#include <QObject>
#include <QtTest>

#include <memory>

// A window that counts the codes it is sent.
class MessageCounter : public QObject
{
public:
    // Registering under the role lets messages sent to that role reach this object.
    explicit MessageCounter(KestWindows::Role role) { KestWindows::add(this, role); }
    int count(KestMessage code) const { return int(codes.count(code)); }
    QList<KestMessage> codes;

protected:
    // Message events are recorded and consumed; every other event goes to QObject's own handler.
    bool event(QEvent *event) override
    {
        if (event->type() == KestMessageEvent::eventType()) {
            codes << static_cast<KestMessageEvent *>(event)->code();
            return true;
        }
        return QObject::event(event);
    }
};

// A fresh database with every catalog table, the program's opening set-up
// for tables (calculated work-request fields, hidden marks), a lookup cache,
// the rule keeper on the database, and a user holding every right (System).
struct RulesAdminFixture
{
    // sqlMode is true for every backend but SQLite, and then the catalog uses PostgreSql,
    // otherwise MsSql. Members start in declaration order, which matches this list, so the catalog
    // exists before the hook scopes that read it.
    explicit RulesAdminFixture(const TestDatabase &db)
        : sqlMode(db.backend() != Engine::Backend::SQLite),
          catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql),
          filterHooks(FilterHooks::catalogHooks(catalog)),
          tableHooks(openHooks(catalog))
    {
        session.setUserName(QStringLiteral("WS1"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        // The database is taken under the Kest alias just registered with the test's parameters.
        database = session.database(QStringLiteral("Kest"));
        for (const Engine::TableDef &def : allCatalogTableDefs(catalog))
            database->createTable(def);
        lookups = std::make_unique<TQuilLookupCache>(database, catalog, &settings,
                                                     [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); });
        // The rule keeper gets the same fixed time as the lookup cache.
        TRuleControl::instance().setDatabase(database, &catalog,
                                             [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); });
        quilPermission().setGroup(TQuilPermission::System);
    }

    ~RulesAdminFixture()
    {
        // Unbinding the shared rule keeper keeps it from holding this fixture's database after it
        // is gone.
        TRuleControl::instance().setDatabase(nullptr);
        quilPermission().setGroup(TQuilPermission::Guest);
    }

    // Static so the initializer list can call it before the body runs; the context is given the
    // catalog, a fixed clock and ADMIN as user, but no database.
    static FilterTableHooks::Hooks openHooks(const TCatalog &catalog)
    {
        FilterTableHooks::Hooks hooks;
        WorkRequestFields::TContext context;
        context.catalog = &catalog;
        context.clock = [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)); };
        context.userId = [] { return QStringLiteral("ADMIN"); };
        CatalogOpenHandler::addTo(hooks, context);
        return hooks;
    }

    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable t) const { return catalog.tableName(t); }
    QString logTable() const { return table(CatalogTable::Log); }

    // A rule row written directly, as another program would.
    void insertRule(const QString &tableName, const QString &fieldName, const QVariantMap &values)
    {
        // Names in values are physical column names looked up with fieldByName; the table and
        // field names are stored as given, not upper-cased.
        Engine::Table rules(database, table(CatalogTable::Rules));
        rules.open();
        rules.insert();
        rules.fieldByName(f().ruleTableName)->setValue(tableName);
        rules.fieldByName(f().ruleFieldName)->setValue(fieldName);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            rules.fieldByName(it.key())->setValue(it.value());
        rules.post();
    }

    // The stored rules in key order, each "TABLE|FIELD|Flags|Required|Protected|CharCase|LookupTab|Default|Label|Hint".
    QStringList rules()
    {
        Engine::Table rules(database, table(CatalogTable::Rules));
        rules.setReadOnly(true);
        rules.open();
        QStringList result;
        for (rules.first(); !rules.eof(); rules.next()) {
            QStringList fields;
            for (const QString &name :
                 {f().ruleTableName, f().ruleFieldName, f().ruleFlags, f().ruleRequired, f().ruleProtected,
                  f().ruleCharCase, f().ruleLookupTable, f().ruleDefault, f().ruleLabel, f().ruleHint})
                fields << (rules.fieldByName(name)->isNull() ? QStringLiteral("null")
                                                             : rules.fieldByName(name)->asString());
            result << fields.join(u'|');
        }
        return result;
    }

    // One stored value of a rule; "" for none.
    QString ruleValue(const QString &tableName, const QString &fieldName, const QString &column)
    {
        Engine::Table rules(database, table(CatalogTable::Rules));
        rules.setReadOnly(true);
        rules.open();
        // The key is (table name, field name); a missing rule gives "", the same as an empty
        // stored value.
        if (!rules.findKey({tableName, fieldName}))
            return QString();
        return rules.fieldByName(column)->asString();
    }

    // Whether RevTable holds a stamp of that name (in any case).
    bool hasRevision(const QString &name)
    {
        Engine::Table revisions(database, table(CatalogTable::RevTable));
        revisions.setReadOnly(true);
        revisions.open();
        // A plain scan over every stamp, comparing names without regard to case.
        for (revisions.first(); !revisions.eof(); revisions.next()) {
            if (revisions.fieldByName(f().revisionName)->asString().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    bool sqlMode;
    TCatalog catalog;
    FilterHooks::Scope filterHooks;
    FilterTableHooks::Scope tableHooks;
    Engine::Session session;
    Engine::Database *database = nullptr;
    TIniMemo settings;
    // Made in the constructor body, once the session has its database.
    std::unique_ptr<TQuilLookupCache> lookups;
};
