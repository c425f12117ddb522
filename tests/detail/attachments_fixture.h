/*
 * Builds, for attachment tests, a work-request database whose result columns are joined with '|',
 * a TAttachments keeper over a server/Attach folder inside a QTemporaryDir, and helpers that plant
 * rows and read rows and files back. The constructor makes the folders, pins the history and
 * attachment clocks to fixedNow and the login to ANN, adds the requests, and resets the
 * shared-path check; the destructor resets it again so a check a test installs does not outlive
 * that test. Tests write sources with sourceFile or writeFile, plant rows with plantRow, and read
 * results through rows and attachDirEntries.
 */
#pragma once

// A database with the work-request tables, work requests 1 to 7 and 123, an
// attachment folder in a temporary server directory, and the attachments
// over them; files outside the attachment folder sit beside it.

#include "core/kest_error.h"
#include "detail/attachment_files.h"
#include "detail/attachments.h"
#include "work_request_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct AttachmentsFixture : WorkRequestData
{
    // folder is declared before attachments, so it already exists when its path, with a trailing
    // '/', is passed on here; the directories themselves are only made in the body.
    explicit AttachmentsFixture(const TestDatabase &db)
        : WorkRequestData(db, WorkRequestDbOptions().joiningColumnsWith(QLatin1Char('|'))),
          attachments(*database, catalog, &history, folder.filePath(QStringLiteral("server/Attach")) + u'/')
    {
        QDir(folder.path()).mkpath(QStringLiteral("server/Attach"));
        QDir(folder.path()).mkpath(QStringLiteral("outside"));
        QDir(folder.path()).mkpath(QStringLiteral("source"));
        // Fixed clocks and the ANN login make the dates and the _Updated_By column that the tests
        // compare predictable.
        history.setClock([] { return fixedNow(); });
        attachments.setClock([] { return fixedNow(); });
        attachments.setLogin([] { return QStringLiteral("ANN"); });
        // Only these ids exist, so an id such as 99 is an unknown request.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 123})
            addRequest(id);
        // Every test starts with an empty shared-path check; tests that link install their own.
        AttachmentFiles::setSharedPathCheck({});
    }
    ~AttachmentsFixture() { AttachmentFiles::setSharedPathCheck({}); }

    static QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 14), QTime(9, 30)); }

    QString attachDir() const { return folder.filePath(QStringLiteral("server/Attach")); }
    QString outside(const QString &name) const { return folder.filePath(QStringLiteral("outside/") + name); }

    // A file with the given contents; returns its path.
    static QString writeFile(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        // An open failure or a short write gives an empty string, which callers test with
        // isEmpty() or size().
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
        // A null object is stored as an empty, non-null byte array, so this helper never writes
        // NULL into that column.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(table(CatalogTable::LogAtt), f().id, f().attachId, f().attachType, f().attachName, f().longName,
                      f().object),
             {id, attachId, kind, name, longName, object.isNull() ? QVariant(QByteArray("")) : QVariant(object)});
    }

    // "_Attach_ID|_Type|_Name|Long_Name_|_Updated_By" of a work request's rows.
    QStringList rows(qint64 id)
    {
        // Each row comes back as one string joined with the '|' set in the constructor; ordering
        // by _Attach_ID lets tests pick rows by position.
        return strings(QStringLiteral("SELECT %2, %3, %4, %5, %6 FROM %1 WHERE %7 = ? ORDER BY %2")
                           .arg(table(CatalogTable::LogAtt), f().attachId, f().attachType, f().attachName,
                                f().longName, f().rowUpdatedBy, f().id),
                       {id});
    }

    QStringList attachDirEntries() const
    {
        // Hidden and system entries are included so nothing escapes the empty-folder checks;
        // directories are left out, and sorting by name matches the tests' sorted lists.
        return QDir(attachDir()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    TAttachments attachments;
};
