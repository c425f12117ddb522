#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The texts the work request's detail window shows and asks with, built from
// plain values so that the window, its tests and the printing code agree on
// every space and line break.
namespace DetailCaptions {

// What the window caption is made of. `relationCode` is -1 without a pending
// relation, else 0 peer, 1 child, 2 parent; the other item's ID and Title are
// those of the record the command started from.
struct TCaptionState
{
    bool tableOpen = true;
    bool inserting = false;
    QString id;
    int relationCode = -1;
    QString relationId;
    QString relationTitle;
};

// "Work Request" (table closed), "Work Request " + ID, "Peer of " / "Child
// of " / "Parent of " + ID + " - " + Title (inserting with a pending
// relation), else "New Work Request".
QString windowCaption(const TCaptionState &state);
// "Peer of ", "Child of ", "Parent of "; empty for any other code.
QString relationPrefix(int relationCode);
// "New Work Request" while inserting, else ID + two spaces + Title.
QString recordDescription(bool inserting, const QString &id, const QString &title);

// --- pages
QString descriptionPage(const QString &windowCaption); // " " + caption + " "
QString notesPage(int count); // " Notes - N "
QString relatedPage(int count); // " Related - N "
QString attachmentsPage(int count); // " Attachments - N"
// The Resolution page keeps the required marker: "* " when the caption shown
// so far began with "*", else " "; then the label + " " when the memo has
// text, else label + " - none ".
QString resolutionPage(const QString &currentCaption, const QString &label, bool hasText);

// --- status-bar marker hints (each ends in "|")
QString flagHint(bool flagged, const QString &names); // "Flagged by " + names + "|" / "Not Flagged|"
QString overdueHint(int overdue, int daysOverdue); // "Overdue N Day(s)|" / "Not Overdue|"
QString discussHint(bool discussed, const QString &by); // "Discussed by " + name + "|" / "Discussed|" / "Not Discussed|"

// The Days Open hint: label + ": " + value per line, "\r\n" between lines,
// lines with an empty value left out.
QString daysOpenHint(const QList<QPair<QString, QString>> &labelledValues);
// A hint with a user's full name: hint + " - " + name, put before the "|"
// when the hint has a short and a long part. An empty name leaves the hint.
QString fullNameHint(const QString &hint, const QString &fullName);
// The approval box: its label, then " " + approver when one is set.
QString approvalCaption(const QString &label, const QString &approvedBy);

// --- questions and messages
// "Do you want to save the changes made to \r" + caption + "?" (Duplicate).
QString duplicateSaveQuestion(const QString &windowCaption);
// "Do you want to save the changes you made to " + caption + "?" (closing).
QString closeSaveQuestion(const QString &windowCaption);
QString gotoNotValid(const QString &text); // text + " is not a valid ID"
QString gotoNotFound(const QString &text); // "Work Request " + text + " not found."

// The first delete question, with one line per kind of dependent row there is.
QString deleteFirstQuestion(const QString &description, int notes, int relations, int attachments);
QString deleteSecondQuestion(const QString &description);

} // namespace DetailCaptions
