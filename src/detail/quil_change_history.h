#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class TCatalog;
class THighWaterMark;

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// Writes the change-history rows of the change table: who saved which record
// when, with the old and new text of each plain field that changed and an
// excerpt around the change of each memo field (see ChangeText).
//
// A change row belongs to the write it describes: attach() hooks the source
// dataset so the row is written by its after-post (after-delete) handler,
// inside the transaction of that post (delete). A post that fails, or a
// change row that cannot be written, rolls both back: a saved record always
// has its history and a failed save leaves none.
class TQuilChangeHistory
{
public:
    // A record's values in the change text's form, by upper-cased field name.
    using Values = QHash<QString, QString>;

    TQuilChangeHistory(Engine::Database &database, const TCatalog &catalog);
    ~TQuilChangeHistory();

    TQuilChangeHistory(const TQuilChangeHistory &) = delete;
    TQuilChangeHistory &operator=(const TQuilChangeHistory &) = delete;

    // The login name recorded in _UPDATED_BY.
    const QString &loginName() const { return m_loginName; }
    void setLoginName(const QString &name) { m_loginName = name; }
    // On (the default): a row is written on every save, even when nothing
    // changed (its text is then empty). Off: such saves write nothing.
    bool alwaysWrite() const { return m_alwaysWrite; }
    void setAlwaysWrite(bool on) { m_alwaysWrite = on; }
    // The clock of _UPDATED when the source has none (tests set a fixed one).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The current record's values, and the values it had when editing began.
    // A work request's target shows its target date when that is set.
    Values currentValues(const Engine::Dataset &source) const;
    Values originalValues(const Engine::Dataset &source) const;

    // The change text between `before` and the source's current record (all
    // new texts empty with `deleted`), under the section name `section`.
    QString changeText(const Values &before, bool deleted, const QString &section,
                       const Engine::Dataset &source) const;

    // Writes one change row for work request `id`; returns its _Change_ID,
    // 0 when nothing changed and alwaysWrite is off. Joins the caller's
    // transaction when one is open, else commits on its own. Throws when the
    // row cannot be written (and writes nothing).
    qint64 writeChange(qint64 id, const Values &before, bool deleted, const QString &section,
                       const Engine::Dataset &source);

    // A work request deleted for good: its rows are replaced by one row whose
    // text is "Deleted". Same transaction rules as writeChange.
    qint64 writeDeleted(qint64 id);

    // What a delete of an attached dataset writes.
    enum class OnDelete {
        OldValues,      // a row with the old values (notes, relations, attachments)
        ReplaceHistory, // writeDeleted (the work request itself)
    };
    // Hooks the source so each post and delete writes its change row inside
    // the write's transaction (installing the work-request tables' write
    // transaction on `database` when the source has none). idField names the
    // work request's ID in the source. The history must outlive the source's
    // use of the hooks; earlier handlers are kept and run first.
    void attach(Engine::Dataset &source, Engine::Database &database, const QString &section, const QString &idField,
                OnDelete onDelete = OnDelete::OldValues);

private:
    struct Pending;

    qint64 writeRow(qint64 id, const QString &text, double updated);
    // The upper-case name of the field at `index` of the dataset being recorded.
    const QString &upperName(qsizetype index, const QString &name) const;
    double now() const;

    Engine::Database &m_database;
    const TCatalog &m_catalog;
    QString m_loginName;
    bool m_alwaysWrite = true;
    std::function<QDateTime()> m_clock;
    // Kept for the life of the history: once it has found its counter row it
    // takes numbers in one statement.
    std::unique_ptr<THighWaterMark> m_counter;
    mutable QList<std::pair<QString, QString>> m_upperNames; // field name, upper case, by position
};
