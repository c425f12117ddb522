#pragma once

// What the work-request tests share: a fresh database opened as one user with
// the work-request tables, rows written and read back without any check, and
// the window's record set with the save, history and editor over it.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/quil_change_history.h"
#include "detail/work_data.h"
#include "detail/work_request_editor.h"
#include "detail/work_request_save.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "recordsets/filter_table.h"
#include "support/test_databases.h"

#include <QtTest>

#include <functional>
#include <memory>

// How a test's client opens the shared database.
struct WorkRequestDbOptions
{
    // The session's user and the history's login name.
    QString user = QStringLiteral("ANN");
    // When set, how long this client waits for another's locks.
    int lockWaitMs = -1;
    // A second client finds the tables the first one made.
    bool createTables = true;
    // Tables wanted beside the work request's own (Log, LogCmt, LogRel,
    // LogAtt, LogChg and RevTable).
    QList<CatalogTable> extraTables;
    // What `strings` puts between the columns of a row.
    QChar columnSeparator = QLatin1Char(' ');

    WorkRequestDbOptions asUser(const QString &name) const
    {
        WorkRequestDbOptions o = *this;
        o.user = name;
        return o;
    }
    WorkRequestDbOptions waitingForLocks(int ms) const
    {
        WorkRequestDbOptions o = *this;
        o.lockWaitMs = ms;
        return o;
    }
    WorkRequestDbOptions withoutTables() const
    {
        WorkRequestDbOptions o = *this;
        o.createTables = false;
        return o;
    }
    WorkRequestDbOptions withTable(CatalogTable t) const
    {
        WorkRequestDbOptions o = *this;
        o.extraTables << t;
        return o;
    }
    WorkRequestDbOptions joiningColumnsWith(QChar c) const
    {
        WorkRequestDbOptions o = *this;
        o.columnSeparator = c;
        return o;
    }
};

// A fresh database with the work-request tables, as one user.
struct WorkRequestDb
{
    explicit WorkRequestDb(const TestDatabase &db, const WorkRequestDbOptions &options = {})
        : user(options.user), columnSeparator(options.columnSeparator)
    {
        Engine::ConnectionParams params = db.params();
        if (options.lockWaitMs >= 0)
            params.busyTimeoutMs = options.lockWaitMs;
        session.setUserName(user);
        session.addAlias(QStringLiteral("Kest"), params);
        database = session.database(QStringLiteral("Kest"));
        if (!options.createTables)
            return;
        QList<CatalogTable> tables{CatalogTable::Log,    CatalogTable::LogCmt, CatalogTable::LogRel,
                                   CatalogTable::LogAtt, CatalogTable::LogChg, CatalogTable::RevTable};
        tables += options.extraTables;
        for (CatalogTable t : tables)
            database->createTable(catalogTableDef(catalog, t));
    }

    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable t) const { return catalog.tableName(t); }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        Engine::Query query(database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        query.execSql();
    }

    // Each row's columns as text, joined by the column separator.
    QStringList strings(const QString &sql, const QVariantList &values = {})
    {
        Engine::Query query(database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        QStringList rows;
        for (query.open(); !query.eof(); query.next()) {
            QStringList columns;
            for (int c = 0; c < query.fieldCount(); ++c)
                columns << query.field(c)->asString();
            rows << columns.join(columnSeparator);
        }
        return rows;
    }

    // A work request written without any check: its ID and the given fields.
    void addRequest(qint64 id, const QVariantMap &fields = {})
    {
        QStringList columns{f().id};
        QStringList marks{QStringLiteral("?")};
        QVariantList values{id};
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            columns << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table(CatalogTable::Log), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
    }

    // An "Open" request with its title and any further fields.
    void addOpenRequest(qint64 id, const QString &title, QVariantMap more = {})
    {
        more.insert(f().title, title);
        more.insert(f().status, QStringLiteral("Open"));
        addRequest(id, more);
    }

    // Raw relation rows "id kind other;..." written without any check.
    void plantRelations(const QString &rows)
    {
        for (const QString &row : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                     .arg(table(CatalogTable::LogRel), f().id, f().relation, f().otherId),
                 {parts.at(0).toLongLong(), parts.at(1).toInt(), parts.at(2).toLongLong()});
        }
    }

    // Every relation row, "id kind other" in key order, joined by ";".
    QString relations()
    {
        return strings(QStringLiteral("SELECT %2, %3, %4 FROM %1 ORDER BY %2, %3, %4")
                           .arg(table(CatalogTable::LogRel), f().id, f().relation, f().otherId))
            .join(QLatin1Char(';'));
    }

    // The change rows' text of one request, in the order they were written.
    QStringList changes(qint64 id)
    {
        return strings(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                           .arg(f().changeInfo, table(CatalogTable::LogChg), f().id, f().changeId),
                       {id});
    }

    // Every change row, "id text", in the order they were written.
    QStringList changes()
    {
        return strings(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                           .arg(f().id, f().changeInfo, table(CatalogTable::LogChg), f().changeId));
    }

    TCatalog catalog;
    const QString user;
    const QChar columnSeparator;
    Engine::Session session;
    Engine::Database *database = nullptr;
};

// The database with the change history and work data of its user.
struct WorkRequestData : WorkRequestDb
{
    explicit WorkRequestData(const TestDatabase &db, const WorkRequestDbOptions &options = {})
        : WorkRequestDb(db, options), history(*database, catalog), data(*database, catalog, &history)
    {
        history.setLoginName(user);
    }

    TQuilChangeHistory history;
    TWorkData data;
};

// The detail window's objects over the database without its widgets: the
// record set, its save and its editor. A test builds them with the
// environments below, adding what it needs.
struct WorkRequestWindow : WorkRequestData
{
    using WorkRequestData::WorkRequestData;

    // The save's required parts and the user's login.
    TWorkRequestSave::TEnvironment saveEnvironment()
    {
        TWorkRequestSave::TEnvironment saving;
        saving.database = database;
        saving.catalog = &catalog;
        saving.workData = &data;
        saving.history = &history;
        saving.login = [login = user] { return login; };
        return saving;
    }

    // The editor's catalog, tree and the user's login.
    TWorkRequestEditor::TEnvironment editorEnvironment()
    {
        TWorkRequestEditor::TEnvironment environment;
        environment.catalog = &catalog;
        environment.workData = &data;
        environment.login = [login = user] { return login; };
        return environment;
    }

    QString current(const QString &field) const { return tabLog->fieldByName(field)->asString(); }

    std::unique_ptr<TFilterTable> tabLog;
    std::unique_ptr<TWorkRequestSave> save;
    std::unique_ptr<TWorkRequestEditor> editor;
};
