#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TCatalog;
namespace Engine {
class Database;
}

// The revisions of the cached lookups, against the shared rows of RevTable
// (Name_ = the lookup name in lower case, Revision_ = the date-time of its last
// change as a day number). Every change of a lookup row bumps its row; each
// client compares the revision its cache was loaded at with the row at most
// once a minute, so another user's change reaches it within a minute.
//
// Names are always bound as values, never written into the SQL text. A
// missing revision row counts as revision 0; a missing RevTable is created.
// The item list is guarded by a mutex (a check within the minute reads only
// the clock and two atomics); the reads and writes of RevTable run on the
// database's connection and so on the thread that owns the database.
class TQuilRevisions
{
public:
    using Clock = std::function<QDateTime()>;

    // Checks more than this far apart read the row again.
    static constexpr qint64 CheckIntervalMs = 60 * 1000;

    // `clock` gives the current date-time (tests move it on; default: now,
    // and a monotonic clock for the minute between checks).
    TQuilRevisions(Engine::Database *database, const TCatalog &catalog, Clock clock = {});
    ~TQuilRevisions();

    TQuilRevisions(const TQuilRevisions &) = delete;
    TQuilRevisions &operator=(const TQuilRevisions &) = delete;

    Engine::Database *database() const { return m_database; }
    QDateTime now() const;

    // The state of one lookup, made on first use and kept as long as the
    // revisions; a table cache holds its own, so that a check within the
    // minute costs no more than reading the clock.
    struct TItem
    {
        QString name; // lower case
        // Under the mutex:
        double known = -1; // the revision the cache was loaded at; -1 never loaded
        double latest = 0; // the revision last read
        qint64 lastCheckMs = 0;
        bool checked = false;
        bool forceCheck = false;
        // The span of the clock (ms) in which the cache counts as current
        // without a read: from the last check to a minute after it; empty
        // while a check is due.
        std::atomic<qint64> freshFrom{0};
        std::atomic<qint64> freshUntil{-1};
    };
    TItem &item(const QString &name);

    // What a revision check found.
    struct TCheck
    {
        bool current = true; // the cache may be used as loaded
        bool checked = false; // the row was read
        double latest = 0; // the latest revision read (when checked, or for a cache never loaded)
    };

    // IsCurrent: reads the row unless the lookup was loaded, force-check is
    // off and the last check lies no more than 60 seconds in the past (and
    // not in the future: a clock set back reads again). The cache is current
    // when the revision it was loaded at equals the row's. Each read is traced
    // under "Revision" as name + ": ForceCheck=" + flag + ", Out of date: " + flag.
    TCheck IsCurrent(const QString &name) { return IsCurrent(item(name)); }
    TCheck IsCurrent(TItem &item);

    // The cache of the lookup was loaded at this revision (the latest that
    // IsCurrent read before the rows were read).
    void Loaded(const QString &name, double revision) { Loaded(item(name), revision); }
    void Loaded(TItem &item, double revision);
    // -1 until the lookup was loaded.
    double knownRevision(const QString &name);

    // While on, every IsCurrent reads the row.
    void ForceCheck(const QString &name, bool on);
    // The next IsCurrent reads the row (once).
    void checkSoon(const QString &name);

    // Bumps the lookup's row after a change of one of its rows: the new
    // revision is the current date-time, or a millisecond past the stored
    // one when that is not earlier (two bumps in the same instant, or a
    // writer whose clock is behind), so a bump always changes the stored
    // value. Runs inside the caller's open transaction when there is one (the
    // row and its bump then commit together), else in a transaction of its
    // own. The writer's own item keeps the revision it was loaded at and
    // checks again at its next IsCurrent, so the writer's cache reloads too.
    void Touch(const QString &name);

    // The stored revision of the lookup, 0 when it has no row (or there is no
    // RevTable, which is then created).
    double readRevision(const QString &name);

private:
    static QString key(const QString &name) { return name.toLower(); }
    qint64 nowMs() const;
    static void checkDue(TItem &item);
    void updateFreshness(TItem &item); // under the mutex
    void bump(const QString &name);
    void createRevTable();

    Engine::Database *m_database;
    const TCatalog &m_catalog;
    Clock m_clock;
    QElapsedTimer m_monotonic;
    QString m_selectSql;
    QString m_updateSql;
    QString m_insertSql;
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<TItem>> m_items;
};
