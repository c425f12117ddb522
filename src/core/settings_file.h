#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// A settings file on disk as a list of lines, plus what it takes to write it
// back the way it was found: its encoding, line ends and byte-order mark.
//
// Writers edit the file under a lock file beside it ("<file>.lock"), always on
// a fresh read of the file, and replace it through a temporary file renamed
// over the original: a reader sees the old or the new file, never half of one,
// and two writers of different keys both land. The file is written as a shared
// file (shared_file.h): never through a symbolic link, keeping its mode and group.
class TSettingsFile
{
public:
    enum class Encoding { Utf8, Latin1 };

    struct Content
    {
        QStringList lines;
        bool exists = false;
        Encoding encoding = Encoding::Utf8;
        bool byteOrderMark = false;
        QString lineEnd = QStringLiteral("\n");
    };

    // Returns true when it changed the lines, so that they are written back.
    using Editor = std::function<bool(QStringList &lines)>;

    explicit TSettingsFile(const QString &path);

    QString path() const { return m_path; }
    QString lockFilePath() const { return m_path + QStringLiteral(".lock"); }

    // How long a writer waits for another writer's lock before it gives up.
    void setLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }
    std::chrono::milliseconds lockTimeout() const { return m_lockTimeout; }

    // The current file; a missing file reads as no lines. Throws KestError when
    // the file exists but cannot be read.
    Content read() const;

    // Locked read-modify-write. Throws KestError naming the file and the reason
    // when the lock is not obtained or the file cannot be written; the file is
    // then left as it was.
    void edit(const Editor &editor);

    // The bytes of a text in the given form (exposed for tests and tools).
    static QByteArray encode(const Content &content);
    static Content decode(const QByteArray &bytes);

private:
    // allowForWriter: a file that looks missing while another writer holds the
    // lock is looked at again for a moment.
    Content readContent(bool allowForWriter) const;

    QString m_path;
    std::chrono::milliseconds m_lockTimeout{10000};
};
