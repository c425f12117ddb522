/*
 * Reads and changes the attachment rows of a work request in the LogAtt table, along with the
 * files behind them. A row's kind decides where its contents live: a Link row names a file on a
 * shared path, a CopyAndLink row names a copy in the attachment folder, and a Copy row keeps the
 * bytes in its object field. Private builds the SQL texts once from the catalog's names and runs
 * the read queries. Every write goes through a Table that prepare() hands to the change history,
 * or to SqlTransactions when there is no history. attach(), fileToOpen(), saveTo() and remove()
 * each branch on the kind.
 */
#include "detail/attachments.h"

#include "core/day_number.h"
#include "core/kest_error.h"
#include "database/catalog.h"
#include "database/catalog_table.h"
#include "database/linked_row_fields.h"
#include "database/sql_transactions.h"
#include "database/unique_id.h"
#include "detail/attachment_files.h"
#include "detail/quil_change_history.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"
#include "platform/engine/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Passed to the change history as the section under which changes to these rows are written.
const QString Section = QStringLiteral("LogAtt");

} // namespace

struct TAttachments::Private
{
    // Only catalog names are formatted into the texts; the request and attachment numbers are
    // bound as :id and :attach when a query runs.
    Private(Engine::Database &database, const TCatalog &catalog, TQuilChangeHistory *history)
        : database(database), catalog(catalog), history(history)
    {
        const TFieldNames &f = catalog.fields();
        const QString table = catalog.tableName(CatalogTable::LogAtt);
        countSql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :id").arg(table, f.id);
        // This column order fixes the positions read() expects: 0 request, 1 attachment number, 2
        // kind, 3 name, 4 long name.
        const QString columns = QStringList{f.id, f.attachId, f.attachType, f.attachName, f.longName}.join(u',');
        // Ordered so that list() gives the attachments in ascending attachment number.
        listSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id ORDER BY %4").arg(columns, table, f.id, f.attachId);
        findSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id AND %4 = :attach").arg(columns, table, f.id, f.attachId);
        // The object field is read on its own, and only when a Copy is opened or saved, so listing
        // never loads the stored bytes.
        objectSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id AND %4 = :attach").arg(f.object, table, f.id, f.attachId);
    }

    const TFieldNames &f() const { return catalog.fields(); }

    // The rows of a query over (_ID, _Attach_ID) as attachments.
    QList<TAttachment> read(const QString &sql, qint64 requestId, std::optional<qint64> attachId)
    {
        Engine::Query query(&database, sql);
        query.setParam(QStringLiteral("id"), requestId, Engine::FieldType::Integer);
        // :attach is bound only when an attachment number is given, which is the case for findSql;
        // listSql has no such parameter.
        if (attachId)
            query.setParam(QStringLiteral("attach"), *attachId, Engine::FieldType::Integer);
        QList<TAttachment> rows;
        for (query.open(); !query.eof(); query.next()) {
            TAttachment row;
            row.requestId = query.field(0)->asInteger();
            row.attachId = query.field(1)->asInteger();
            row.kind = int(query.field(2)->asInteger());
            row.name = query.field(3)->asString();
            row.longName = query.field(4)->asString();
            rows << row;
        }
        return rows;
    }

    // The attachment table as a dataset whose posts and deletes write their
    // change rows in the same transaction.
    void prepare(Engine::Table &rows)
    {
        // With a history, the history takes over the table's posts and deletes; without one, only
        // SqlTransactions is installed.
        if (history)
            history->attach(rows, database, Section, f().id);
        else
            SqlTransactions::install(rows, database);
    }

    Engine::Database &database;
    const TCatalog &catalog;
    TQuilChangeHistory *history;
    QString countSql, listSql, findSql, objectSql;
};

QString TAttachments::TAttachment::displayName() const
{
    return LinkedRowFields::attachmentDisplayName(longName, name, kind);
}

QString TAttachments::TAttachment::hint() const
{
    // CopyAndLink and any unknown kind give no hint.
    switch (kind) {
    case Link:
        return QStringLiteral("Linked to: ") + name;
    case Copy:
        return QStringLiteral("Copied from: ") + name;
    default:
        return QString();
    }
}

TAttachments::TAttachments(Engine::Database &database, const TCatalog &catalog, TQuilChangeHistory *history,
                           const QString &attachDirectory)
    : d(std::make_unique<Private>(database, catalog, history)), m_attachDirectory(attachDirectory)
{
}

TAttachments::~TAttachments() = default;

int TAttachments::count(qint64 requestId)
{
    Engine::Query query(&d->database, d->countSql);
    query.setParam(QStringLiteral("id"), requestId, Engine::FieldType::Integer);
    query.open();
    // No result row gives 0.
    return query.eof() ? 0 : int(query.field(0)->asInteger());
}

QList<TAttachments::TAttachment> TAttachments::list(qint64 requestId)
{
    return d->read(d->listSql, requestId, std::nullopt);
}

std::optional<TAttachments::TAttachment> TAttachments::find(qint64 requestId, qint64 attachId)
{
    const QList<TAttachment> rows = d->read(d->findSql, requestId, attachId);
    if (rows.isEmpty())
        return std::nullopt;
    // Only the first matching row is returned.
    return rows.first();
}

TAttachments::TAttachment TAttachments::attach(qint64 requestId, int kind, const QString &path)
{
    // Checked before anything is read or written, so an unknown kind touches neither the table nor
    // the folder.
    if (kind != Link && kind != Copy && kind != CopyAndLink)
        throw KestError(QStringLiteral("Unknown attachment kind %1.").arg(kind));
    const QString source = AttachmentFiles::networkForm(path);
    // networkForm() returns an empty path for a blank one.
    if (source.isEmpty())
        throw KestError(QStringLiteral("No file was named to attach."));
    if (!QFileInfo(source).isFile())
        throw KestError(missingFileText(source));
    // A link to a file only this computer sees would be a dead link for everybody else.
    if (kind == Link && !AttachmentFiles::isSharedPath(source))
        throw KestError(privateFileText());
    // A Copy's bytes are read before the row is started, so an unreadable file fails with no row
    // inserted.
    QByteArray contents;
    if (kind == Copy)
        contents = AttachmentFiles::readWhole(source);

    const TFieldNames &f = d->f();
    Engine::Table master(&d->database, d->catalog.tableName(CatalogTable::Log));
    master.open();
    // The work request must exist: the numbering set up below uses this table as its master
    // dataset, and a missing request is refused before any row is inserted.
    if (!master.findKey({requestId}))
        throw KestError(QStringLiteral("The work request is not found: %1").arg(requestId));

    Engine::Table rows(&d->database, d->catalog.tableName(CatalogTable::LogAtt));
    d->prepare(rows);
    // Configured to number the attachment field within the request given by the master row;
    // nextID() supplies the number used in the copy's name before the post.
    TQuilUniqueID numbers(d->catalog);
    numbers.setFieldName(f.attachId);
    numbers.setIndexFieldNames(f.id + u';' + f.attachId);
    numbers.setMasterFieldName(f.id);
    numbers.setMasterDataset(&master);
    numbers.setDataset(&rows);
    rows.open();
    rows.insert();

    TAttachment made;
    made.requestId = requestId;
    made.kind = kind;
    made.name = source;
    QString created;
    try {
        rows.fieldByName(f.id)->setValue(requestId);
        rows.fieldByName(f.attachType)->setValue(kind);
        // The clock and login functions, when set, replace the current time and the empty user
        // name.
        rows.fieldByName(f.attachDate)->setAsDateTime(DayNumber::fromDateTime(m_clock ? m_clock() : QDateTime::currentDateTime()));
        rows.fieldByName(f.rowUpdatedBy)->setValue(m_login ? m_login() : QString());
        if (kind == CopyAndLink) {
            // The copy is made before the post, so the name the row stores is the file's actual
            // name, including the unique fallback name.
            created = AttachmentFiles::createCopy(m_attachDirectory, requestId, numbers.nextID(), source);
            made.longName = QFileInfo(source).fileName();
            // The name is the file's name in the folder and longName is the source's own name:
            // plan.doc for request 123, attachment 2 gives name Req_00123_02_plan.doc and longName
            // plan.doc.
            made.name = QFileInfo(created).fileName();
            rows.fieldByName(f.longName)->setValue(made.longName);
        } else if (kind == Copy) {
            rows.fieldByName(f.object)->setValue(contents);
        }
        // For Link and Copy the name stays the clean source path set above.
        rows.fieldByName(f.attachName)->setValue(made.name);
        rows.post();
    } catch (...) {
        // No row, no copy: a copy whose row failed would be found by nobody.
        if (!created.isEmpty())
            QFile::remove(created);
        try {
            // A failure to cancel is swallowed, so the original exception is the one rethrown.
            rows.cancel();
        } catch (...) {
        }
        throw;
    }
    // Read back after the post, so this is the number the row was saved with.
    made.attachId = rows.fieldByName(f.attachId)->asInteger();
    return made;
}

QString TAttachments::storedFile(const TAttachment &attachment) const
{
    switch (attachment.kind) {
    case Link:
        // A link's name is the stored absolute path itself and gets no folder check.
        return attachment.name;
    case CopyAndLink:
        // Only the base name is used, inside the attachment folder, and a link that leads out of
        // the folder is refused.
        return AttachmentFiles::pathInside(m_attachDirectory, attachment.name);
    default:
        // Copy rows and any unknown kind have no file.
        throw KestError(QStringLiteral("A copy kept in the database has no file of its own."));
    }
}

QString TAttachments::missingFileText(const QString &path)
{
    return QStringLiteral("The file cannot be found.\rIt may have been deleted or removed.\r\rFile: ") + path;
}

QString TAttachments::privateFileText()
{
    return QStringLiteral("The file specified is not shared.\r\rYou must copy the file to a shared directory\r"
                          "before creating a linked attachment.");
}

QString TAttachments::fileToOpen(const TAttachment &attachment)
{
    if (attachment.kind == Copy) {
        Engine::Query query(&d->database, d->objectSql);
        query.setParam(QStringLiteral("id"), attachment.requestId, Engine::FieldType::Integer);
        query.setParam(QStringLiteral("attach"), attachment.attachId, Engine::FieldType::Integer);
        query.open();
        if (query.eof())
            throw KestError(QStringLiteral("The attachment cannot be found."));
        // Each opening writes into a new private folder, so two openings of one attachment never
        // overwrite each other.
        return AttachmentFiles::writeToPrivateFolder(attachment.name, query.field(0)->asBytes());
    }
    const QString path = storedFile(attachment);
    // Link and CopyAndLink files are checked to still exist before the path is returned.
    if (!QFileInfo(path).isFile())
        throw KestError(missingFileText(path));
    return path;
}

void TAttachments::saveTo(const TAttachment &attachment, const QString &target)
{
    if (attachment.kind == Copy) {
        Engine::Query query(&d->database, d->objectSql);
        query.setParam(QStringLiteral("id"), attachment.requestId, Engine::FieldType::Integer);
        query.setParam(QStringLiteral("attach"), attachment.attachId, Engine::FieldType::Integer);
        query.open();
        if (query.eof())
            throw KestError(QStringLiteral("The attachment cannot be found."));
        // writeWhole() replaces the target only after all the bytes are written.
        AttachmentFiles::writeWhole(target, query.field(0)->asBytes());
        return;
    }
    const QString path = storedFile(attachment);
    if (!QFileInfo(path).isFile())
        throw KestError(missingFileText(path));
    // The whole file is held in memory between the read and the write.
    AttachmentFiles::writeWhole(target, AttachmentFiles::readWhole(path));
}

QString TAttachments::proposedSaveName(const TAttachment &attachment)
{
    // A Copy's name is the full source path it came from, so only its base name is proposed; an
    // invalid base name gives an empty proposal.
    if (attachment.kind == Copy)
        return AttachmentFiles::safeBaseName(attachment.name).value_or(QString());
    return attachment.displayName();
}

bool TAttachments::remove(const TAttachment &attachment)
{
    const TFieldNames &f = d->f();
    Engine::Table rows(&d->database, d->catalog.tableName(CatalogTable::LogAtt));
    d->prepare(rows);
    rows.open();
    // A row that is already gone returns false and deletes nothing.
    if (!rows.findKey({attachment.requestId, attachment.attachId}))
        return false;
    // What the row says now, not what the list showed.
    const int kind = int(rows.fieldByName(f.attachType)->asInteger());
    const QString name = rows.fieldByName(f.attachName)->asString();
    rows.remove();
    // Only a copy in the attachment folder is deleted: a Link file is left where it is, and a
    // Copy's bytes went with its row.
    if (kind != CopyAndLink)
        return true;
    // The row goes first: a file that stays is only wasted space, a row whose
    // file went first would point at nothing.
    try {
        // Resolved through pathInside(), so a stored name cannot delete a file outside the folder;
        // the result of QFile::remove is ignored.
        QFile::remove(AttachmentFiles::pathInside(m_attachDirectory, name));
    } catch (const KestError &) {
        // A name that leaves the folder deletes nothing.
    }
    // True once the row is gone, whether or not the file could be deleted.
    return true;
}
