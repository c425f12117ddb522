#pragma once

#include "core/ini_memo.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "mainview/check_value.h"
#include "mainview/quil_lookup_cache.h"
#include "mainview/quil_table_cache.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "support/test_databases.h"

#include <QDateTime>
#include <QtTest>

#include <memory>

// One client of the shared database: its own session, connection and lookup
// cache, all on the fixture's clock.
struct LookupClient
{
    Engine::Session session;
    Engine::Database *database = nullptr;
    std::unique_ptr<TQuilLookupCache> cache;

    TQuilTableCache &table(const QString &name)
    {
        TQuilTableCache *found = cache->CacheFor(name);
        if (!found)
            qFatal("no lookup %s", qPrintable(name));
        return *found;
    }
    QStringList values(const QString &name, int mode = TQuilTableCache::AllValues)
    {
        TQuilTableCache &t = table(name);
        t.EnsureCurrent();
        return t.Values(mode);
    }
};

// A control that remembers the spelling the check showed.
struct RecordingControl : TLookupValueControl
{
    void showStoredSpelling(const QString &storedText) override { shown << storedText; }
    QStringList shown;
};

// A fresh database with the lookup tables (and RevTable unless asked not
// to), two clients on it, and one clock for both that tests move on by hand.
struct LookupFixture
{
    explicit LookupFixture(const TestDatabase &db, bool withRevTable = true)
        : sqlMode(db.backend() != Engine::Backend::SQLite),
          catalog(sqlMode, sqlMode ? DriverType::PostgreSql : DriverType::MsSql),
          clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
    {
        for (LookupClient *client : {&a, &b}) {
            client->session.setUserName(client == &a ? QStringLiteral("WS1") : QStringLiteral("WS2"));
            client->session.addAlias(QStringLiteral("Kest"), db.params());
            client->database = client->session.database(QStringLiteral("Kest"));
        }
        using T = CatalogTable;
        QList<CatalogTable> tables{T::Priority, T::Status, T::People, T::Lookups, T::Contact};
        if (withRevTable)
            tables << T::RevTable;
        for (CatalogTable table : tables)
            a.database->createTable(catalogTableDef(catalog, table));
        for (LookupClient *client : {&a, &b})
            client->cache =
                std::make_unique<TQuilLookupCache>(client->database, catalog, &settings, [this] { return clock; });
    }

    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable t) const { return catalog.tableName(t); }

    // Moves both clients past the minute in which a revision is not read again.
    void minutePasses() { clock = clock.addSecs(61); }

    // Rows written directly, as another program would: no revision bump.
    void insertRows(CatalogTable t, const QStringList &fields, const QList<QVariantList> &rows)
    {
        Engine::Table table(a.database, catalog.tableName(t));
        table.open();
        for (const QVariantList &row : rows) {
            table.insert();
            for (qsizetype i = 0; i < fields.size(); ++i)
                table.fieldByName(fields.at(i))->setValue(row.at(i));
            table.post();
        }
    }
    // Priorities: value and inactive flag.
    void addPriorities(const QList<QPair<QString, int>> &values)
    {
        QList<QVariantList> rows;
        for (const auto &[value, inactive] : values)
            rows << QVariantList{value, inactive};
        insertRows(CatalogTable::Priority, {f().priority, f().inactive}, rows);
    }

    // One SQL statement on the shared database, values bound.
    qint64 exec(const QString &sql, const QVariantList &values = {})
    {
        Engine::Query query(a.database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        return query.execSql();
    }
    // The rows of a query, fields joined by "|", "" for NULL.
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        Engine::Query query(a.database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        query.open();
        QStringList result;
        for (query.first(); !query.eof(); query.next()) {
            QStringList fields;
            for (int i = 0; i < query.fieldCount(); ++i)
                fields << query.field(i)->asString();
            result << fields.join(u'|');
        }
        return result;
    }
    // The stored revision of a lookup; -1 without a row.
    double storedRevision(const QString &name)
    {
        Engine::Query query(a.database,
                            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(f().revision, table(CatalogTable::RevTable), f().revisionName));
        query.setParam(0, name);
        query.open();
        return query.isEmpty() ? -1 : query.field(0)->asFloat();
    }

    bool sqlMode;
    TCatalog catalog;
    QDateTime clock;
    TIniMemo settings;
    LookupClient a;
    LookupClient b;
};
