#pragma once

#include "common/read_totals.h"

#include <QString>

class TCatalog;

// The raw side of the detail window cases: the database's own C library doing
// what the window needs, with statements prepared once - the work request by
// its identifier with the counts of its notes, relations and attachments, and
// the writes of a save (the row, then the change-history counter raised and
// the change row inserted with its number, in one transaction).
class RawDetailWindow
{
public:
    struct Counts
    {
        qint64 notes = 0;
        qint64 relations = 0;
        qint64 attachments = 0;
    };
    // An edit of two fields with the save's stamps and its change row.
    struct Edit
    {
        qint64 id = 0;
        QString priority;
        double estEffort = 0;
        double updated = 0; // day number of whole seconds
        QString user;
        QString changeText;
    };
    // A new request with the stamps of a save and its change row.
    struct NewRequest
    {
        QString title;
        QString priority;
        QString status;
        QString owner;
        QString description;
        double stamp = 0; // day number of whole seconds
        QString user;
        QString changeText;
    };

    virtual ~RawDetailWindow() = default;

    // Every column of the work request read into the totals; false when there is none.
    virtual bool readRequest(qint64 id, ReadTotals &totals) = 0;
    // The three counts in one statement.
    virtual Counts counts(qint64 id) = 0;
    virtual void saveEdit(const Edit &edit) = 0;
    // The new request gets the highest identifier + 1; returns it.
    virtual qint64 saveNew(const NewRequest &request) = 0;
};
