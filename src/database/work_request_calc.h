#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The arithmetic of the calculated work-request fields, apart from any
// dataset: what a record's ages, due date, overdue state, discussion and flag
// state, root mark, child count and effort totals are, given its stored
// values, the clock, the logged-in user and what its notes, relations and
// target say (asked of TWorkRequestLinkSource).
//
// "Open" means the request has no close date. Ages count whole days: the days
// open count full 24-hour days (a request opened yesterday evening is 0 days
// old this morning); the days to and past a due date count calendar days, as
// the due date is a day.
namespace WorkRequestCalc {

// The stored values the calculation reads; a value the dataset lacks stays
// empty and the fields computed from it stay empty too.
struct TStored
{
    qint64 id = 0;
    QDateTime openDate;
    QDateTime closeDate; // invalid: open
    QDate nextAction;
    QString target; // a target name, or a date typed as the target
    QDate targetDate; // used when the target text is a date
    qint64 discussNote = 0; // negative: the discussion note's number
    qint64 flagNote = 0; // negative: the flag note's number
    double actualEffort = 0;
    double estimatedEffort = 0;

    bool isOpen() const { return !closeDate.isValid(); }
};

// A note the request points at.
struct TNote
{
    QString author;
    QString recipients; // one user ID per line
};

// The effort of one work request in a relation walk.
struct TEffort
{
    double actual = 0;
    double estimated = 0;
};

// Where the calculation reads what lies outside the record.
class TWorkRequestLinkSource
{
public:
    virtual ~TWorkRequestLinkSource() = default;
    // The delivery date of a target of the Target table; invalid when none.
    virtual QDate deliveryDate(const QString &target) = 0;
    virtual std::optional<TNote> note(qint64 workRequest, qint64 noteNumber) = 0;
    // Whether the request has a relation row of kind Parent.
    virtual bool hasParent(qint64 workRequest) = 0;
    // The requests its relation rows of kind Child name, in key order.
    virtual QList<qint64> children(qint64 workRequest) = 0;
    // The efforts of a request; none when it is not in the table.
    virtual std::optional<TEffort> effort(qint64 workRequest) = 0;
    // A relation walk met a request it had already visited.
    virtual void linksCorrupted(qint64 workRequest, qint64 seenAgain) = 0;
};

struct TDue
{
    QDate due; // invalid: no due date
    std::optional<int> daysLeft;
    std::optional<int> daysOverdue;
    bool overdue = false;
};

struct TTotals
{
    int children = 0;
    double actualEffort = 0;
    double estimatedEffort = 0;
    double remainingEffort() const { return estimatedEffort - actualEffort; }
};

struct TFlag
{
    bool flagged = false; // the logged-in user is among the recipients
    QString flaggedBy;
    QString names; // the recipients, as stored
};

struct TDiscussion
{
    bool discussed = false;
    QString by;
};

// Whole 24-hour days from `from` to `to` (negative when `to` is earlier).
int wholeDaysBetween(const QDateTime &from, const QDateTime &to);
// The days open: to the close date, or to now while open.
int daysOpen(const TStored &stored, const QDateTime &now);
// A target text that is a date (the formats users type), else invalid.
QDate targetTextAsDate(const QString &target);
// The earlier of the two dates that are set; invalid when neither is.
QDate earlierSet(const QDate &a, const QDate &b);
// The due date and what follows from it; `targetDeliveryDate` is the target
// table's date for a target that is not a date itself.
TDue due(const TStored &stored, const QDate &targetDeliveryDate, const QDateTime &now);
TDiscussion discussion(const TStored &stored, TWorkRequestLinkSource &links);
TFlag flag(const TStored &stored, const QString &userId, TWorkRequestLinkSource &links);
// The remaining effort; none when it comes to 0.
std::optional<double> remainingEffort(const TStored &stored);
// The request's own efforts plus those of its children, their children and
// so on, depth first, each request counted once even when old links loop.
TTotals totals(const TStored &stored, TWorkRequestLinkSource &links);

} // namespace WorkRequestCalc
