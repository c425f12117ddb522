#pragma once

#include <QString>

class TCatalog;

namespace Engine {
class Database;
class Dataset;
} // namespace Engine

// What the detail window shows beside the stored fields of a work request's
// own rows: the kind and the other request's title on relation rows, the kind
// and a readable file name on attachment rows, and the ordinal of each note.
//
// Each install adds the fields a closed dataset lacks and chains its
// calculation after the handler the dataset already has. Installing the same
// rows twice on one dataset changes nothing; the check sees the last handler
// installed, so it must not be wrapped by another handler in between.
namespace LinkedRowFields {

// The relation kinds: 0 "Peer", 1 "Parent", 2 "Child", 3 "Dependant"; any
// other number is shown as itself.
QString relationKindName(int kind);

// The attachment kinds as they lead a line: 0 "Linked to: ", 1 "Copied
// from: ", 2 "Copied and linked to: "; empty for any other number.
QString attachmentKindText(int kind);

// The name an attachment is listed under: its long name trimmed when that is
// not blank; otherwise the file-name part of the stored name (after the last
// "/" or "\"), and for a copied-and-linked file (kind 2) without the
// "Req_<request>_<attachment>_" prefix its copy was given. A name that only
// resembles the prefix is shown as it is.
QString attachmentDisplayName(const QString &longName, const QString &storedName, int kind);

// Relation rows (LogRel): _Type_Desc, the kind's name, and _Rel_Title, the
// title of the work request in _OTHER_ID, read from the work-request table of
// `database` (empty when that request is gone). Titles are remembered per
// request until the dataset closes, as the rows are computed on every scroll.
void installRelationRows(Engine::Dataset &relations, Engine::Database *database, const TCatalog &catalog);

// Attachment rows (LogAtt): _Type_Desc, the kind's text, and Short_Name_, the
// display name.
void installAttachmentRows(Engine::Dataset &attachments, const TCatalog &catalog);

// Note rows (LogCmt): _Note_ID, the row count - the row number + 1, so that in
// key order (note numbers run -1, -2, ...) the first note written is note 1.
// Empty for a note not stored yet.
void installNoteRows(Engine::Dataset &notes, const TCatalog &catalog);

} // namespace LinkedRowFields
