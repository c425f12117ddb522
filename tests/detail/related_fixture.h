#pragma once

// Requests 10, 12, 14 and 16 on a fresh database, the detail window's record
// set on 12, and the save, editor and Related page commands over them.

#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/quil_change_history.h"
#include "detail/related_commands.h"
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

#include <memory>

namespace RelatedFixture {

using namespace Engine;

// Requests 10, 12, 14 and 16 with their titles, the window's record set on
// 12, and the save, editor and commands the Related page would have.
struct Fixture
{
    explicit Fixture(const TestDatabase &db)
    {
        session.setUserName(QStringLiteral("ANN"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        history = std::make_unique<TQuilChangeHistory>(*database, catalog);
        history->setLoginName(QStringLiteral("ANN"));
        data = std::make_unique<TWorkData>(*database, catalog, history.get());
        for (CatalogTable t : {CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogRel, CatalogTable::LogAtt,
                               CatalogTable::LogChg, CatalogTable::RevTable})
            database->createTable(catalogTableDef(catalog, t));
        for (const auto &[id, title] :
             QList<QPair<int, const char *>>{{10, "Ten"}, {12, "Twelve"}, {14, "Fourteen"}, {16, "Sixteen"}})
            exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                     .arg(table(CatalogTable::Log), f().id, f().title, f().status),
                 {id, QString::fromLatin1(title), QStringLiteral("Open")});

        tabLog = std::make_unique<TFilterTable>(database, table(CatalogTable::Log));
        tabLog->open();
        TWorkRequestSave::TEnvironment saving;
        saving.database = database;
        saving.catalog = &catalog;
        saving.workData = data.get();
        saving.history = history.get();
        saving.login = [] { return QStringLiteral("ANN"); };
        save = std::make_unique<TWorkRequestSave>(*tabLog, saving);
        TWorkRequestEditor::TEnvironment environment;
        environment.catalog = &catalog;
        environment.workData = data.get();
        environment.login = [] { return QStringLiteral("ANN"); };
        environment.level = [] { return 1; };
        environment.canEditRecords = [this] { return canEdit; };
        editor = std::make_unique<TWorkRequestEditor>(*tabLog, *save, environment);
        TRelatedCommands::TEnvironment page;
        page.editor = editor.get();
        page.save = save.get();
        page.workData = data.get();
        page.beep = [this] { ++beeps; };
        commands = std::make_unique<TRelatedCommands>(page);
        QVERIFY(tabLog->LocateID(12));
    }

    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable t) const { return catalog.tableName(t); }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        Query query(database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        query.execSql();
    }

    QStringList strings(const QString &sql, const QVariantList &values = {})
    {
        Query query(database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        QStringList rows;
        for (query.open(); !query.eof(); query.next()) {
            QStringList columns;
            for (int c = 0; c < query.fieldCount(); ++c)
                columns << query.field(c)->asString();
            rows << columns.join(QLatin1Char(' '));
        }
        return rows;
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

    QStringList changes()
    {
        return strings(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4")
                           .arg(f().id, f().changeInfo, table(CatalogTable::LogChg), f().changeId));
    }

    const TCatalog catalog;
    Session session;
    Database *database = nullptr;
    std::unique_ptr<TQuilChangeHistory> history;
    std::unique_ptr<TWorkData> data;
    std::unique_ptr<TFilterTable> tabLog;
    std::unique_ptr<TWorkRequestSave> save;
    std::unique_ptr<TWorkRequestEditor> editor;
    std::unique_ptr<TRelatedCommands> commands;
    bool canEdit = true;
    int beeps = 0;
};

} // namespace RelatedFixture
