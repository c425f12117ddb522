#pragma once

#include "database/work_request_calc.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class TCatalog;
namespace Engine {
class Database;
}

// What the calculated work-request fields read outside the record, from the
// database: the discussion and flag notes, the Parent and Child relation rows
// and the efforts of children, and the targets' delivery dates (from the
// function start-up gives, the Target lookup's cache).
//
// A grid shows records a block at a time; prefetch() reads what a block needs
// in a few statements (notes by identifier lists, the child walk level by
// level), so a page of 40 rows costs a handful of reads rather than several
// per row. Whatever the block did not bring (a record re-read on its own, a
// scan with no blocks) is read for that record alone. Every value is bound;
// only catalog table and field names are in the SQL texts. What was read is
// kept until the next block, and never beyond a few thousand entries.
class TWorkRequestLinks : public WorkRequestCalc::TWorkRequestLinkSource
{
public:
    using DeliveryDates = std::function<QDate(const QString &target)>;

    TWorkRequestLinks(Engine::Database *database, const TCatalog &catalog, DeliveryDates deliveryDates = {});

    struct TBlockRecord
    {
        qint64 id = 0;
        qint64 discussNote = 0;
        qint64 flagNote = 0;
    };
    enum Need { Notes = 0x1, Relations = 0x2 };
    // Reads, in a few statements, what the calculation of these records needs.
    void prefetch(const QList<TBlockRecord> &records, int needs);
    // Drops what was read (after the notes or relations changed).
    void forget();

    QDate deliveryDate(const QString &target) override;
    std::optional<WorkRequestCalc::TNote> note(qint64 workRequest, qint64 noteNumber) override;
    bool hasParent(qint64 workRequest) override;
    QList<qint64> children(qint64 workRequest) override;
    std::optional<WorkRequestCalc::TEffort> effort(qint64 workRequest) override;
    void linksCorrupted(qint64 workRequest, qint64 seenAgain) override;

    // Statements run so far (tests check that a block costs a few).
    int statementsRun() const { return m_statementsRun; }

private:
    using Row = QVariantList;
    // Runs a bound query and hands each row to `take`.
    void select(const QString &sql, const QVariantList &values, const std::function<void(const Row &)> &take);
    // Runs `sql` once per slice of `ids`, its "%IDS%" replaced by the slice's placeholders.
    void selectIn(const QString &sql, const QList<qint64> &ids, const QVariantList &leading,
                  const std::function<void(const Row &)> &take);
    void prefetchNotes(const QList<TBlockRecord> &records);
    void prefetchRelations(const QList<TBlockRecord> &records);
    void readRelations(const QList<qint64> &ids); // Parent and Child rows of these requests
    void readEfforts(const QList<qint64> &ids);
    void keepBounded();

    Engine::Database *m_database;
    DeliveryDates m_deliveryDates;
    QString m_noteSql, m_notesInSql;
    QString m_relationsInSql;
    QString m_effortSql, m_effortsInSql;

    QHash<QPair<qint64, qint64>, std::optional<WorkRequestCalc::TNote>> m_notes;
    QHash<qint64, bool> m_hasParent;
    QHash<qint64, QList<qint64>> m_children;
    QHash<qint64, std::optional<WorkRequestCalc::TEffort>> m_efforts;
    QHash<QString, QDate> m_deliveryDatesRead;
    int m_statementsRun = 0;
};
