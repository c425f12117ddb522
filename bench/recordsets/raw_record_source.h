#pragma once

#include "common/read_totals.h"

#include <QDate>
#include <QList>
#include <QString>

// The title and status of one work request, read or written by the raw side.
struct TitleAndStatus
{
    qint64 id = 0;
    QString title;
    QString status;
};

// One row of a page with the calculated fields of its relations and notes
// (RawCalculatedStatements::treePage).
struct TreePageRow
{
    qint64 id = 0;
    qint64 children = 0;
    double totalEstimate = 0;
    int discuss = 0;
    int flag = 0;
};

// The raw side of the record-set cases on one demo database: the database's
// own C library, the statements a C programmer would write.
class RawRecordSource
{
public:
    virtual ~RawRecordSource() = default;

    // The identifiers of "All Open Records" in its order (OpenRecords::selectIdsSql).
    virtual QList<qint64> openRecordIds() = 0;
    // Runs the statement of the first `rows` work requests by identifier,
    // reading the list fields, and finishes it (as closing a window would).
    virtual void readFirstPage(int rows, ReadTotals &totals) = 0;
    // SELECT COUNT over the work-request table.
    virtual qint64 countRecords() = 0;
    virtual QList<TitleAndStatus> titlesAndStatuses(const QList<qint64> &ids) = 0;
    // Writes the titles and statuses in one transaction.
    virtual void writeTitlesAndStatuses(const QList<TitleAndStatus> &records) = 0;

    // The overdue identifiers of "All Open Records" on the day, by due date,
    // then identifier (RawCalculatedStatements::overdueIds).
    virtual QList<qint64> overdueIds(const QDate &today) = 0;
    // The first `rows` of "All Open Records" by identifier with their child
    // counts, effort totals, discussion and flag for the user
    // (RawCalculatedStatements::treePage).
    virtual QList<TreePageRow> treePage(int rows, const QString &userId) = 0;
};
