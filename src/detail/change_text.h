#pragma once

#include "platform/engine/field_type.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

// The text of one change-history row: an ini-like text of sections. Plain
// fields that changed go in "[T.Edits]" as "F.1=old" / "F.2=new" lines; each
// changed memo field gets a section "[T.F]" with an "Inf=" header and the
// excerpt of the text around the change. Lines end with "\r\n".
//
// Memo sections are read back by their line count, never by looking for the
// next "[" (an excerpt line may start with one) and never through the
// settings-text reader (it drops empty lines and lines starting with a blank).
// Excerpt lengths count characters of the excerpt with its line breaks
// normalised to a single "\n": the writer splits the excerpt there and joins
// its lines with "\r\n", the reader joins the lines it read with "\n", so the
// lengths point at the same characters on both sides.
namespace ChangeText {

// ---- the text form of a value (one form for old and new values)

// The text a field's value is recorded as: empty for null; dates, times and
// date-times as their day number (days since 30 December 1899, the time as
// fraction) and empty when zero; numbers with "." whatever the locale;
// booleans "1"/"0"; texts and memos whole. Trimmed on the right; for the
// integer types (and BCD) "0" counts as empty. Plain texts keep no line
// breaks (they would end the line): each one becomes a blank.
QString valueText(Engine::FieldType type, const QVariant &value);

// Whether a field of this type goes in the Edits section (plain), in a memo
// section of its own, or is not recorded at all (blobs, unknown).
enum class Recording { Plain, Memo, None };
Recording recordingOf(Engine::FieldType type);

// The section name of a table: names with an extension lose it and get the
// first letter upper case and the rest lower case ("logcmt.db" -> "Logcmt");
// names without one stay as they are ("LogCmt").
QString sectionName(const QString &tableName);

// ---- the memo excerpt

struct MemoExcerpt
{
    bool oldWasEmpty = false;  // a new text: header "Inf=-1,-1,,,,n,,"
    bool fromStart = false;    // s: the excerpt starts at the text's beginning
    bool toEnd = false;        // e: the excerpt reaches the text's end
    int before = 0;            // b: length of the context before the change
    int removed = 0;           // d: length of the removed part
    int inserted = 0;          // i: length of the inserted part
    QString text;              // context before + removed + inserted + context after
};

// The excerpt of a change from oldText to newText: up to six words of
// context around the changed middle, fewer blanks' worth on the side that
// has less. Line breaks of both texts are normalised to "\n" first.
MemoExcerpt memoExcerpt(const QString &oldText, const QString &newText);

// ---- writing

class Writer
{
public:
    // section: the table's section name ("Log", "LogCmt", ...).
    explicit Writer(QString section);

    // A plain field whose texts differ: "F.1=old" when old is not empty,
    // "F.2=new" when new is not empty, in the order of the calls.
    void addEdit(const QString &field, const QString &oldText, const QString &newText);
    // A memo field whose texts differ: its section with header and excerpt.
    // noteNumber, when given, fills the header's seventh item.
    void addMemo(const QString &field, const QString &oldText, const QString &newText,
                 const QString &noteNumber = {});

    bool isEmpty() const { return m_edits.isEmpty() && m_memos.isEmpty(); }
    // The Edits section (when any plain field changed) then the memo sections.
    QString text() const;

private:
    QString m_section;
    QString m_edits;
    QString m_memos;
};

// The header line of a memo section ("Inf=s,e,b,d,i,n,note,").
QString memoHeader(const MemoExcerpt &excerpt, int lineCount, const QString &noteNumber = {});
// The excerpt's lines as written (split at "\n"; none for an empty excerpt).
QStringList excerptLines(const QString &excerpt);

// ---- reading

struct EditLine
{
    QString key;   // "F.1", "F.2" or whatever older rows hold
    QString value; // everything after the first "="
};

struct MemoHeader
{
    bool valid = false;       // all of s,e,b,d,i,n read as numbers
    bool oldWasEmpty = false; // "Inf=-1,-1": no markup
    bool fromStart = false;
    bool toEnd = false;
    int before = 0;
    int removed = 0;
    int inserted = 0;
    int lineCount = -1;       // -1: unknown (older rows: lines run to the next "[")
    QString noteNumber;       // the seventh item, when present

    // Whether the marked positions lie inside an excerpt of this length, so
    // the removed and inserted parts can be marked.
    bool markupFits(int excerptLength) const;
};

struct Section
{
    QString name;                // between the brackets, e.g. "Log.Edits", "Log._DESCRIPTION"
    bool isMemo = false;         // its first line was an "Inf=" header
    QList<EditLine> edits;       // the key=value lines of a non-memo section
    MemoHeader header;           // memo sections
    QString excerpt;             // memo sections: the lines joined with "\n"
};

struct Document
{
    QList<Section> sections;
    // The first section of that name (case-insensitive); null when none.
    const Section *find(const QString &name) const;
};

// Reads a change text. A memo section takes exactly the number of lines its
// header claims (fewer when the text ends first); when the header gives no
// usable count its lines run to the next line starting "[". Lines outside
// any section and key lines without "=" are skipped.
Document parse(const QString &text);

// The same reading without copies, for pages that read many rows: the
// sections point into the text, which must outlive them. One object can be
// refilled row after row without allocating again.
struct SectionSpan
{
    QStringView name;
    bool isMemo = false;
    MemoHeader header;     // memo sections
    qsizetype first = 0;   // the section's lines after its name (and header): lines[first, first + count)
    qsizetype count = 0;
};

struct ScannedText
{
    QVarLengthArray<QStringView, 64> lines; // without their line ends
    QVarLengthArray<SectionSpan, 8> sections;

    // Reads `text` as parse() does, replacing what was read before.
    void scan(QStringView text);
    // A memo section's excerpt: its lines joined with "\n".
    QString excerpt(const SectionSpan &section) const;
    // Calls edit(key, value) for the key lines of a section that is no memo.
    template<typename Edit>
    void forEachEdit(const SectionSpan &section, Edit &&edit) const
    {
        for (qsizetype i = section.first; i < section.first + section.count; ++i) {
            const QStringView line = lines[i];
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0)
                edit(line.left(eq), line.mid(eq + 1));
        }
    }
};

} // namespace ChangeText
