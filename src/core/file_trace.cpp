/*
 * Keeps every accepted trace line in memory and, once a file is started, appends each one to it; a
 * read-write lock guards all the state. AddLine accepts a line by level or by keep-all. On
 * destruction, with keep-all set, a file named and a level of at least 0, the whole list is
 * written again through QSaveFile, so lines added before StartFile reach the file then.
 */
#include "core/file_trace.h"

#include <QFile>
#include <QSaveFile>

TQuilFileTrace::~TQuilFileTrace()
{
    QWriteLocker lock(&m_lock);
    // The write lock is taken so that no line is added while the list is being saved.
    if (m_keepAll && !m_fileName.isEmpty() && m_level >= 0)
        saveAll();
}

QString TQuilFileTrace::FileName() const
{
    QReadLocker lock(&m_lock);
    return m_fileName;
}

bool TQuilFileTrace::StartFile(const QString &fileName)
{
    QWriteLocker lock(&m_lock);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The file is readable and writable by its owner only.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    m_fileName = fileName;
    return true;
}

int TQuilFileTrace::Level() const
{
    QReadLocker lock(&m_lock);
    return m_level;
}

void TQuilFileTrace::SetLevel(int level)
{
    QWriteLocker lock(&m_lock);
    m_level = level;
}

bool TQuilFileTrace::KeepAll() const
{
    QReadLocker lock(&m_lock);
    return m_keepAll;
}

void TQuilFileTrace::SetKeepAll(bool keepAll)
{
    QWriteLocker lock(&m_lock);
    m_keepAll = keepAll;
}

void TQuilFileTrace::AddLine(const QString &line, int messageLevel)
{
    QWriteLocker lock(&m_lock);
    // For example, with level 1 a line of message level 2 is dropped unless keep-all is set.
    if (m_level < messageLevel && !m_keepAll)
        return;
    m_lines.append(line);
    // With keep-all a line reaches the file even when the level is negative.
    if (!m_fileName.isEmpty() && (m_keepAll || m_level >= 0))
        appendToFile(line);
}

QStringList TQuilFileTrace::Lines() const
{
    QReadLocker lock(&m_lock);
    return m_lines;
}

// Trace output is optional work: a file that cannot be written loses the line, not the program.
void TQuilFileTrace::appendToFile(const QString &line)
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    file.write(line.toUtf8());
    file.write("\n");
    file.flush();
}

void TQuilFileTrace::saveAll()
{
    // QSaveFile writes elsewhere and replaces the file only on commit, so a failed save leaves the
    // old file.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    for (const QString &line : std::as_const(m_lines)) {
        file.write(line.toUtf8());
        file.write("\n");
    }
    file.commit();
}
