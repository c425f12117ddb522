#pragma once

#include "common/read_totals.h"

#include <QString>
#include <QStringList>

class TCatalog;

// The raw side of the detail window cases: the database's own C library doing
// what the window needs, with statements prepared once - the work request by
// its identifier with the counts of its notes, relations and attachments, the
// writes of a save (the row, then the change-history counter raised and the
// change row inserted with its number, in one transaction), a note added with
// its discussion marker, and two requests related as parent and child with the
// checks a relation needs.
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

    // A discussion note added to a request: the note, the marker and stamps on
    // the request, and a change row for each text.
    struct Note
    {
        qint64 id = 0;
        QString text;
        double stamp = 0; // day number of whole seconds
        QString user;
        QStringList changeTexts;
    };
    // `child` given `parent`: the relation rows and a change row on each side.
    struct Relation
    {
        qint64 child = 0;
        qint64 parent = 0;
        double stamp = 0;
        QString user;
        QString childChangeText, parentChangeText;
    };

    virtual ~RawDetailWindow() = default;

    // Every column of the work request read into the totals; false when there is none.
    virtual bool readRequest(qint64 id, ReadTotals &totals) = 0;
    // The three counts in one statement.
    virtual Counts counts(qint64 id) = 0;
    virtual void saveEdit(const Edit &edit) = 0;
    // The new request gets the highest identifier + 1; returns it.
    virtual qint64 saveNew(const NewRequest &request) = 0;
    // In one transaction: the next note number (below the lowest, from -1),
    // the note, the request's marker and stamps, the change rows. Returns the
    // note's number.
    virtual qint64 addNote(const Note &note) = 0;
    // In one transaction: both requests held and found, the child without a
    // parent, the walk up from the parent never meeting the child, neither
    // row there yet; then both rows, each with its change row. Throws (with
    // nothing written) when a check refuses.
    virtual void relate(const Relation &relation) = 0;
};
