#pragma once

#include <QReadWriteLock>
#include <QString>
#include <QStringList>

// The trace file: every line written in this process, appended to the file one
// line at a time (open, append, flush, close) so that the file is complete even
// when the program ends abruptly. Writers take the write lock, so lines from
// several threads never interleave.
class TQuilFileTrace
{
public:
    TQuilFileTrace() = default;
    ~TQuilFileTrace();

    TQuilFileTrace(const TQuilFileTrace &) = delete;
    TQuilFileTrace &operator=(const TQuilFileTrace &) = delete;

    QString FileName() const;
    // Creates (or empties) the file and appends from then on. False when the
    // file cannot be created.
    bool StartFile(const QString &fileName);

    int Level() const;
    void SetLevel(int level);
    bool KeepAll() const;
    void SetKeepAll(bool keepAll);

    // Kept when the level reaches the message level or keep-all is set.
    void AddLine(const QString &line, int messageLevel);
    QStringList Lines() const;

private:
    void appendToFile(const QString &line);
    void saveAll();

    mutable QReadWriteLock m_lock;
    QString m_fileName;
    QStringList m_lines;
    int m_level = 0;
    bool m_keepAll = false;
};
