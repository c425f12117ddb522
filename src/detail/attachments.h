#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TCatalog;
class TQuilChangeHistory;

namespace Engine {
class Database;
}

// The files attached to work requests (the attachment rows) and what is done
// with them: listed, attached in one of three ways, opened, saved elsewhere
// and deleted. No widgets: the Attachments page and the "Create Attachment"
// dialog ask here and show the answers.
//
// Kinds: 0 a link to a file on a shared drive (_Name its path), 1 a copy kept
// in the row (_Object; _Name the path it came from), 2 a copy placed in the
// attachment folder (_Name its file name there, Long_Name_ the source's).
//
// Each row is written with its change row ("LogAtt") in one transaction
// (joining the caller's when one is open). Attachment numbers count up from 1
// within a work request and come from TQuilUniqueID, which tries the next one
// when another client took a number first.
//
// Stored names are not trusted to name paths: a copy's file is always the
// base name of _Name inside the attachment folder (see AttachmentFiles).
class TAttachments
{
public:
    enum Kind { Link = 0, Copy = 1, CopyAndLink = 2 };

    struct TAttachment
    {
        qint64 requestId = 0;
        qint64 attachId = 0;
        int kind = Link;
        QString name;
        QString longName;
        // The name the list shows.
        QString displayName() const;
        // The list's hint while the item is selected: "Linked to: " or
        // "Copied from: " + _Name; none for a copy in the attachment folder.
        QString hint() const;
    };

    // `attachDirectory`: the attachment folder ("Attach" in the server
    // directory). `history` writes the change rows; it may be null in tests.
    TAttachments(Engine::Database &database, const TCatalog &catalog, TQuilChangeHistory *history,
                 const QString &attachDirectory);
    ~TAttachments();

    TAttachments(const TAttachments &) = delete;
    TAttachments &operator=(const TAttachments &) = delete;

    const QString &attachDirectory() const { return m_attachDirectory; }
    // The clock of _Attach_DATE and the login of _Updated_By (tests set fixed ones).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setLogin(std::function<QString()> login) { m_login = std::move(login); }

    // --- reading
    int count(qint64 requestId);
    // The work request's attachments by number.
    QList<TAttachment> list(qint64 requestId);
    std::optional<TAttachment> find(qint64 requestId, qint64 attachId);

    // --- attaching
    // Attaches the file at `path` to a saved work request, as `kind`, and
    // returns the row written. Kind 2 copies the file into the attachment
    // folder first (see AttachmentFiles::createCopy); kind 1 reads it into
    // the row; kind 0 needs a shared path (AttachmentFiles::isSharedPath). Throws KestError with the reason, leaving no row and no copy.
    TAttachment attach(qint64 requestId, int kind, const QString &path);

    // --- using
    // The file of a link (its path) or of a copy in the attachment folder;
    // KestError when the stored name is not valid or leaves the folder.
    // Kind 1 has none.
    QString storedFile(const TAttachment &attachment) const;
    // A file of kind 0 or 2 that is not there.
    static QString missingFileText(const QString &path);
    // A link to a file that is not on a shared drive ("Cannot Link to Private File").
    static QString privateFileText();
    // The file to open: kinds 0 and 2 their stored file (KestError with
    // missingFileText() when it is gone); kind 1 its contents written to a
    // fresh folder under the user's private temporary folder, under the file
    // name it was attached with.
    QString fileToOpen(const TAttachment &attachment);
    // Writes the attachment to `target` (replacing it): kind 1 from the
    // row, the others copied from their file.
    void saveTo(const TAttachment &attachment, const QString &target);
    // The name the save dialog proposes: the display name for kinds 0 and 2,
    // the file-name part of _Name for kind 1.
    static QString proposedSaveName(const TAttachment &attachment);

    // --- deleting
    // Deletes the row with its change row (the old values); then, for kind
    // 2 only, its copy in the attachment folder (a copy that cannot be
    // deleted stays; the row is gone). Linked files are never deleted.
    // False when the row was gone already.
    bool remove(const TAttachment &attachment);

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_attachDirectory;
    std::function<QDateTime()> m_clock;
    std::function<QString()> m_login;
};
