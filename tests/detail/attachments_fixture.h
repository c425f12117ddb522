#pragma once

// A database with the work-request tables, work requests 1 to 7 and 123, an
// attachment folder in a temporary server directory, and the attachments
// over them; files outside the attachment folder sit beside it.

#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_table_defs.h"
#include "detail/attachment_files.h"
#include "detail/attachments.h"
#include "detail/quil_change_history.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/session.h"
#include "support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct AttachmentsFixture
{
    explicit AttachmentsFixture(const TestDatabase &db)
        : history(*openDatabase(db), catalog),
          attachments(*database, catalog, &history, folder.filePath(QStringLiteral("server/Attach")) + u'/')
    {
        QDir(folder.path()).mkpath(QStringLiteral("server/Attach"));
        QDir(folder.path()).mkpath(QStringLiteral("outside"));
        QDir(folder.path()).mkpath(QStringLiteral("source"));
        history.setLoginName(QStringLiteral("ANN"));
        history.setClock([] { return fixedNow(); });
        attachments.setClock([] { return fixedNow(); });
        attachments.setLogin([] { return QStringLiteral("ANN"); });
        for (CatalogTable t : {CatalogTable::Log, CatalogTable::LogCmt, CatalogTable::LogRel, CatalogTable::LogAtt,
                               CatalogTable::LogChg, CatalogTable::RevTable})
            database->createTable(catalogTableDef(catalog, t));
        for (int id : {1, 2, 3, 4, 5, 6, 7, 123})
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table(CatalogTable::Log), f().id), {id});
        AttachmentFiles::setSharedPathCheck({});
    }
    ~AttachmentsFixture() { AttachmentFiles::setSharedPathCheck({}); }

    static QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 14), QTime(9, 30)); }

    Engine::Database *openDatabase(const TestDatabase &db)
    {
        session.setUserName(QStringLiteral("ANN"));
        session.addAlias(QStringLiteral("Kest"), db.params());
        database = session.database(QStringLiteral("Kest"));
        return database;
    }

    const TFieldNames &f() const { return catalog.fields(); }
    QString table(CatalogTable t) const { return catalog.tableName(t); }
    QString attachDir() const { return folder.filePath(QStringLiteral("server/Attach")); }
    QString outside(const QString &name) const { return folder.filePath(QStringLiteral("outside/") + name); }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        Engine::Query query(database, sql);
        for (int i = 0; i < values.size(); ++i)
            query.setParam(i, values.at(i));
        query.execSql();
    }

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
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    }

    // A file with the given contents; returns its path.
    static QString writeFile(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return QString();
        return path;
    }
    QString sourceFile(const QString &name, const QByteArray &contents = "plan contents")
    {
        return writeFile(folder.filePath(QStringLiteral("source/") + name), contents);
    }

    // An attachment row written directly, as another client (or anyone with
    // the database) could.
    void plantRow(qint64 id, qint64 attachId, int kind, const QString &name, const QString &longName = QString(),
                  const QByteArray &object = QByteArray())
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(table(CatalogTable::LogAtt), f().id, f().attachId, f().attachType, f().attachName, f().longName,
                      f().object),
             {id, attachId, kind, name, longName, object.isNull() ? QVariant(QByteArray("")) : QVariant(object)});
    }

    // "_Attach_ID|_Type|_Name|Long_Name_|_Updated_By" of a work request's rows.
    QStringList rows(qint64 id)
    {
        return strings(QStringLiteral("SELECT %2, %3, %4, %5, %6 FROM %1 WHERE %7 = ? ORDER BY %2")
                           .arg(table(CatalogTable::LogAtt), f().attachId, f().attachType, f().attachName,
                                f().longName, f().rowUpdatedBy, f().id),
                       {id});
    }

    QStringList changes(qint64 id)
    {
        return strings(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                           .arg(f().changeInfo, table(CatalogTable::LogChg), f().id, f().changeId),
                       {id});
    }

    QStringList attachDirEntries() const
    {
        return QDir(attachDir()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    const TCatalog catalog;
    Engine::Session session;
    Engine::Database *database = nullptr;
    TQuilChangeHistory history;
    TAttachments attachments;
};
