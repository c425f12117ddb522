/*
 * Sets up tab-list tests: a session named TESTER on a fresh database holding only the Log and
 * People tables of a default-constructed catalog, base sets pointed at that catalog, and a local
 * login info for JSMITH in the User group. Helpers add and read People rows, make tab lists on the
 * Log table, write and read files in a temporary folder, and turn a list of labelled base sets
 * into saved tab settings text. The macro at the end gives a test its data function with one row
 * per test backend.
 */
#pragma once

#include "access/login_info.h"
#include "access/permission.h"
#include "core/ini_memo.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "mainview/quil_tab_list.h"
#include "platform/engine/database.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "platform/engine/table.h"
#include "recordsets/base_sets.h"
#include "recordsets/filter_table.h"
#include "support/test_databases.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A fresh database with the work-request and user tables of the default
// catalog (kest-setup lays out servers with the same names), one user, and
// a folder for tab files.
struct TabFixture
{
    explicit TabFixture(const TestDatabase &db)
    {
        session.setUserName(QStringLiteral("TESTER"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        database->createTable(catalogTableDef(catalog, CatalogTable::Log));
        database->createTable(catalogTableDef(catalog, CatalogTable::People));
        BaseSets::useCatalog(catalog);
        // permission and info are the fixture's own objects, not the global login info; tabsText
        // hands info.userId to SelectBaseSet.
        permission.setGroup(TQuilPermission::User);
        info.userId = QStringLiteral("JSMITH");
        info.loggedIn = true;
    }

    const TFieldNames &f() const { return catalog.fields(); }

    // Every user added here is active and has User permission; profileInfo and profile are left
    // empty unless given.
    void addUser(const QString &id, int profileType, const QString &profileInfo = QString(),
                 const QString &profile = QString())
    {
        Engine::Table people(database, catalog.tableName(CatalogTable::People));
        people.open();
        people.insert();
        people.fieldByName(f().person)->setValue(id);
        people.fieldByName(f().perm)->setValue(TQuilPermission::User);
        people.fieldByName(f().inactive)->setValue(0);
        people.fieldByName(f().profileType)->setValue(profileType);
        people.fieldByName(f().profileInfo)->setValue(profileInfo);
        people.fieldByName(f().profile)->setValue(profile);
        people.post();
    }

    // One field of the user's row, "<none>" when the user is missing.
    QString userValue(const QString &id, const QString &field) const
    {
        Engine::Table people(database, catalog.tableName(CatalogTable::People));
        people.open();
        if (!people.locate({f().person}, {id}))
            return QStringLiteral("<none>");
        return people.fieldByName(field)->asString();
    }

    // A tab list on the fixture's database.
    std::unique_ptr<TQuilTabList> tabList() const
    {
        // Each call makes a new list that is not shared with earlier ones, pointed at the Log
        // table of this catalog.
        auto tabs = std::make_unique<TQuilTabList>(database);
        tabs->setTableName(catalog.tableName(CatalogTable::Log));
        return tabs;
    }

    // Overwrites any file of that name in the fixture folder, writes the text as UTF-8 and returns
    // the full path; a file that cannot be opened stops the test process.
    QString writeFile(const QString &name, const QString &text) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text.toUtf8());
        return path;
    }

    static QString readFile(const QString &path)
    {
        QFile file(path);
        // "<missing>" marks a file that could not be opened, so a comparison with it fails visibly
        // rather than matching an empty file.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
    }

    // A tab settings text with the given (label, base set) tabs.
    QString tabsText(const QList<std::pair<QString, int>> &tabs)
    {
        // Each tab is added at position Count(), so the saved order follows the input. For example
        // ("Open", 1) becomes tab "Open" on base set 1, titled "Open described".
        auto list = tabList();
        for (const auto &[label, baseSet] : tabs) {
            TFilterTable &table = list->AddTab(label, list->Count());
            SelectBaseSet(table, baseSet, info.userId);
            table.SetTitle(label + QStringLiteral(" described"));
        }
        // The tabs are saved into a fresh settings memo whose text is returned; the list itself is
        // dropped on return.
        TIniMemo ini;
        list->SaveTabs(ini);
        return ini.Text();
    }

    QTemporaryDir dir;
    TCatalog catalog;
    Engine::Session session;
    Engine::Database *database = nullptr;
    TQuilPermission permission;
    TLoginInfo info;
};

// Defines function_data with the column from addBackendColumn and one row per test backend, each
// named after its backend.
#define TAB_BACKEND_ROWS(function)                                                                   \
    void function##_data()                                                                           \
    {                                                                                                \
        addBackendColumn();                                                                          \
        for (Engine::Backend b : testBackends())                                                     \
            QTest::newRow(qPrintable(Engine::backendName(b))) << b;                                  \
    }
