/*
 * Turns a work request's change rows into an HTML history page. render() first reads the work
 * request's title and the types and labels of its fields into logFieldTypes and logDisplayLabels.
 * It then streams the change rows from readChangeRows into a Renderer; renderRows feeds rows
 * already read in the same way. The Renderer groups rows by user and minute, scans each row's
 * change text into sections, and writes their entries in a fixed order through a PageWriter into
 * one page text, recording where each line starts. takePage keeps the page and its line starts
 * only when the text changed, and HTMLLines cuts the kept page back into lines.
 */
#include "detail/change_html.h"

#include "database/catalog.h"
#include "detail/change_text.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "platform/engine/database.h"
#include "platform/engine/day_text.h"
#include "platform/engine/driver.h"
#include "platform/engine/field.h"
#include "platform/engine/identifiers.h"
#include "platform/engine/query.h"
#include "recordsets/filter_table.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>

namespace {

// The page title used when no work request row has this id (see readTitle).
const QString NewWorkRequest = QStringLiteral("New Work Request");

// Markup fragments of the page, copied as they are; the column heads and entry cells hold bare
// "\r"s inside their lines.
const QString FontOpen = QStringLiteral("<font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000080\">");
const QString FontClose = QStringLiteral("</font>");
const QString InsertedOpen = QStringLiteral("<u><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#0000ff\">");
const QString InsertedClose = QStringLiteral("</font></u>");
const QString RemovedOpen = QStringLiteral("<strike><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#008080\">");
const QString RemovedClose = QStringLiteral("</font></strike>");
const QString Ellipsis = QStringLiteral("...");
const QString TwoBlanks = QStringLiteral("  ");

const QString GroupOpen = QStringLiteral(
    "<TR> <th COLSPAN=3 ALIGN=\"left\" height=\"30\" valign=\"bottom\"><font FACE=\"MS Sans Serif\" SIZE=\"1\">");
const QString GroupClose = QStringLiteral("</font></th> </TR>");
const QString ColumnHeads = QStringLiteral(
    "<tr><td width=\"20\" height=\"10\"></td>\r    <td width=\"98\" height=\"10\"><u><font FACE=\"MS Sans Serif\" "
    "SIZE=\"1\" COLOR=\"#800000\">Field</font></u></td>\r    <td height=\"10\"></font><u><font FACE=\"MS Sans Serif\" "
    "SIZE=\"1\" COLOR=\"#800000\">Change</td></tr>");
const QString EntryOpen = QStringLiteral(
    "<tr><td width=\"20\" height=\"10\"></td>\r    <td width=\"98\" valign=\"top\" height=\"10\"><font FACE=\"MS Sans "
    "Serif\" SIZE=\"1\" COLOR=\"#000000\">");
const QString EntryMiddle = QStringLiteral(
    "</font></td>\r    <td height=\"10\" valign=\"top\"><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000000\">");
const QString EntryClose = QStringLiteral("</font></td>");

// Writes a page into a text of its own, grown in large steps: a history page
// is written in many small pieces, and each piece is a plain copy here.
class PageWriter
{
public:
    // The writer fills the given text's own buffer. While writing, the text's length is the
    // capacity and it holds unused characters past m_used; only finish() gives it its real length.
    // The text must outlive the writer.
    explicit PageWriter(QString &text) : m_text(text) { m_text.clear(); }
    PageWriter(const PageWriter &) = delete;
    PageWriter &operator=(const PageWriter &) = delete;

    qsizetype size() const { return m_used; }
    void reserve(qsizetype total)
    {
        // Only grows: a smaller total leaves the capacity alone.
        if (total > m_capacity)
            resizeTo(total);
    }
    // Only shortens, taking back what was written after an earlier size() mark.
    void truncate(qsizetype size) { m_used = std::min(size, m_used); }
    void clear() { m_used = 0; }

    void append(QStringView piece)
    {
        room(piece.size());
        std::copy_n(piece.utf16(), piece.size(), m_data + m_used);
        m_used += piece.size();
    }
    void append(QLatin1String piece)
    {
        // Each Latin-1 byte is widened to one UTF-16 unit.
        room(piece.size());
        for (const char c : piece)
            m_data[m_used++] = char16_t(uchar(c));
    }
    void append(QChar c)
    {
        room(1);
        m_data[m_used++] = c.unicode();
    }
    PageWriter &operator+=(QStringView piece) { append(piece); return *this; }
    PageWriter &operator+=(const QString &piece) { append(QStringView(piece)); return *this; }
    PageWriter &operator+=(QLatin1String piece) { append(piece); return *this; }
    PageWriter &operator+=(QChar c) { append(c); return *this; }

    // Gives the text its final length.
    void finish()
    {
        m_text.resize(m_used);
        // Spare room above a quarter of the text is given back: 10000 used characters in a
        // capacity of 13000 are squeezed, while in a capacity of 12000 they are kept.
        if (m_text.capacity() > m_used + m_used / 4)
            m_text.squeeze();
    }

private:
    void room(qsizetype more)
    {
        // Growth at least doubles the capacity and adds 4096, so a first piece of 10 characters
        // reserves 4096 and many small appends copy rarely.
        if (Q_UNLIKELY(m_used + more > m_capacity))
            resizeTo(std::max(m_used + more, 2 * m_capacity + 4096));
    }
    void resizeTo(qsizetype capacity)
    {
        m_text.resize(capacity);
        // The pointer is fetched again after every resize because the text may have moved; data()
        // also gives a writable, unshared buffer.
        m_data = reinterpret_cast<char16_t *>(m_text.data());
        m_capacity = capacity;
    }

    QString &m_text;
    char16_t *m_data = nullptr;
    qsizetype m_used = 0;
    qsizetype m_capacity = 0;
};

// Appends `text` HTML-escaped; with `breaks`, every line break ("\r\n", "\n"
// or "\r") becomes "<br>". Runs of plain characters are copied whole.
template<typename Out>
void appendEscaped(Out &out, QStringView text, bool breaks = false)
{
    // Works for both PageWriter and QString: escape() and the Discuss marker words use it on plain
    // strings.
    qsizetype run = 0;
    const qsizetype size = text.size();
    const char16_t *chars = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        // Most characters need nothing: one test for all of them.
        if (c > u'>' || (c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\r' && c != u'\n'))
            continue;
        QLatin1String replacement;
        switch (c) {
        case u'&': replacement = QLatin1String("&amp;"); break;
        case u'<': replacement = QLatin1String("&lt;"); break;
        case u'>': replacement = QLatin1String("&gt;"); break;
        case u'"': replacement = QLatin1String("&quot;"); break;
        default:
            // Without breaks, a line break stays in the current run and is copied as it is.
            if (!breaks)
                continue;
            replacement = QLatin1String("<br>");
            break;
        }
        // The run of plain characters before the special one goes out first.
        out.append(text.mid(run, i - run));
        out.append(replacement);
        // "\r\n" counts as one break: "a\r\nb" becomes "a<br>b", not two <br>s.
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        run = i + 1;
    }
    out.append(text.mid(run));
}

// "<Word>" in the marker font; the word is already escaped.
void appendWord(PageWriter &out, QStringView escapedWord)
{
    out += FontOpen;
    out += QLatin1String("&lt;");
    out += escapedWord;
    out += QLatin1String("&gt;");
    out += FontClose;
}

// Field names compare in either naming form: "_Target_Date", "TARGET_DATE_".
QStringView canonView(QStringView name)
{
    // Only blanks and outer underscores are removed; inner underscores and case stay.
    // "_Target_Date" gives "Target_Date", which `is` or canon() then compare without regard to
    // case.
    QStringView key = name.trimmed();
    while (key.startsWith(u'_'))
        key = key.mid(1);
    while (key.endsWith(u'_'))
        key.chop(1);
    return key;
}

QString canon(QStringView name)
{
    // The upper-cased form is the key of logFieldTypes and logDisplayLabels.
    return canonView(name).toString().toUpper();
}

// Whether `text` is the ASCII word in any case. Names differ mostly in
// length, which is looked at first: a page asks this many times per row.
template<std::size_t N>
bool is(QStringView text, const char (&word)[N])
{
    // N counts the literal's terminating zero.
    constexpr qsizetype size = qsizetype(N) - 1;
    if (text.size() != size)
        return false;
    const char16_t *chars = text.utf16();
    // Only ASCII letters fold case; any other character must match exactly.
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < size; ++i) {
        if (upper(chars[i]) != upper(char16_t(uchar(word[i]))))
            return false;
    }
    return true;
}

template<std::size_t... N>
bool isOneOf(QStringView key, const char (&...words)[N])
{
    return (is(key, words) || ...);
}

// "F.1=old" directly followed by "F.2=new" of the same F is one pair.
struct LinePair
{
    QStringView field;
    QStringView key; // the field's canonical form
    QStringView oldText, newText;
    bool hasOld = false, hasNew = false;
};

using LinePairs = QVarLengthArray<LinePair, 16>;

void addLine(LinePairs &pairs, QStringView rawKey, QStringView value)
{
    const QStringView key = rawKey.trimmed();
    // Only keys ending in ".1" (old) or ".2" (new), with at least one character before that,
    // count; other lines are dropped.
    if (key.size() < 3 || key.at(key.size() - 2) != u'.' || (key.back() != u'1' && key.back() != u'2'))
        return;
    const QStringView field = key.left(key.size() - 2);
    const bool isNew = key.back() == u'2';
    // A new value joins the pair before it only when that pair has an old value but no new one,
    // for the same field in any case. "A.1" followed by "B.2" gives two one-sided pairs.
    if (isNew && !pairs.isEmpty() && pairs.back().hasOld && !pairs.back().hasNew
        && pairs.back().field.compare(field, Qt::CaseInsensitive) == 0) {
        pairs.back().newText = value;
        pairs.back().hasNew = true;
        return;
    }
    LinePair pair;
    pair.field = field;
    // The views borrow the lines' text, so the pairs live no longer than those lines.
    pair.key = canonView(field);
    if (isNew) {
        pair.newText = value;
        pair.hasNew = true;
    } else {
        pair.oldText = value;
        pair.hasOld = true;
    }
    pairs.append(pair);
}

std::optional<double> number(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A stored day number as the user's date (and time); 0 and what is not a number stay as stored.
QString dateText(QStringView text, bool withTime, const QLocale &locale)
{
    const auto value = number(text);
    if (!value || *value == 0)
        return text.toString();
    qint64 days = 0, msecs = 0;
    // The day number's whole days give the date and its remainder the time; an impossible date
    // keeps the stored text.
    Engine::DayText::split(*value, days, msecs);
    int year = 0, month = 0, day = 0;
    Engine::DayText::civilFromDays(days, year, month, day);
    const QDate date(year, month, day);
    if (!date.isValid())
        return text.toString();
    QString shown = locale.toString(date, QLocale::ShortFormat);
    if (withTime)
        shown += u' ' + locale.toString(QTime::fromMSecsSinceStartOfDay(int(msecs)), QLocale::ShortFormat);
    return shown;
}

// The change cell of an entry: the new value; the new value and the old one
// struck; or the word Cleared/Deleted and the old value struck.
void appendChange(PageWriter &out, QStringView oldText, QStringView newText, const QString &goneWord)
{
    // With no old value only the new one is shown, so a pair with both sides empty writes nothing.
    if (oldText.isEmpty()) {
        appendEscaped(out, newText);
        return;
    }
    // Old "Open" with new "" gives "<Cleared>", two blanks, and "Open" struck.
    if (newText.isEmpty())
        appendWord(out, goneWord);
    else
        appendEscaped(out, newText);
    out += TwoBlanks;
    out += RemovedOpen;
    appendEscaped(out, oldText);
    out += RemovedClose;
}

// A copied-and-linked file's stored name is "Req_<id>_<n>_<name>": the name is shown.
QString attachmentFileName(const QString &path, int type)
{
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    // Either kind of slash ends the folder part.
    if (slash >= 0)
        name = name.mid(slash + 1);
    if (type == 2 && name.startsWith(QLatin1String("Req_"), Qt::CaseInsensitive)) {
        // "Req_12_3_my_file.txt" gives the parts 12, 3, my and file.txt, and the name
        // "my_file.txt". A name with no third part, such as "Req_12_3", stays whole.
        const QStringList parts = name.mid(4).split(u'_');
        if (parts.size() > 2)
            name = parts.mid(2).join(u'_');
    }
    return name;
}

// Builds the page: every line is written straight into the one page text,
// rows as they come; what a field is called and of what type it is is
// worked out once per page.
class Renderer
{
public:
    // The page goes into `page` (cleared first) with the start of each line in `lineStarts`.
    Renderer(const TQuilChangeHTML &o, qint64 id, const QString &title, QString &page, QList<qsizetype> &lineStarts)
        : options(o), m_out(page), m_starts(lineStarts)
    {
        m_starts.clear();
        // The heading is escaped once and used in both the HTML title and the report title.
        const QString heading = TQuilChangeHTML::escape(QStringLiteral("Change History: ") + QString::number(id) + u' ' + title);
        if (!options.BodyOnly) {
            newLine();
            m_out += QStringLiteral("<html><head><title>") + heading + QStringLiteral("\r</title></head><body>");
        }
        if (options.ReportTitle) {
            newLine();
            m_out += QStringLiteral("<p align=\"center\"><b><font face=\"Arial\" color=\"#000080\" size=\"2\">") + heading
                + QStringLiteral("</font></b></p>");
        }
        newLine();
        m_out += QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=\"122\">");
    }

    // One change row; rows with no entry add nothing.
    void addRow(QDate date, QTime time, const QString &user, const QString &info)
    {
        const qsizetype mark = m_out.size();
        const qsizetype lineMark = m_starts.size();
        const int hour = time.hour(), minute = time.minute();
        // Rows are grouped by user, date, hour and minute. Seconds are ignored, so two edits by
        // one user within the same minute share one heading.
        const bool newGroup = !m_haveGroup || user != m_groupUser || date != m_groupDate || hour != m_groupHour
            || minute != m_groupMinute;
        if (newGroup) {
            const QString when = m_locale.toString(date, QLocale::LongFormat) + u' '
                + m_locale.toString(time, QLocale::ShortFormat);
            newLine();
            m_out += GroupOpen;
            appendEscaped(m_out, when);
            appendEscaped(m_out, u" edit by ");
            appendEscaped(m_out, user);
            m_out += GroupClose;
            newLine();
            m_out += ColumnHeads;
        }
        const qsizetype entriesMark = m_starts.size();
        // Every entry begins a new line, so an unchanged line count means the row showed nothing.
        entries(info);
        if (m_starts.size() == entriesMark) {
            // Nothing to show: the group heading waits for a row that has something.
            m_out.truncate(mark);
            m_starts.resize(lineMark);
            return;
        }
        ++m_rows;
        // The group is recorded only for a row that showed something, so the next row with content
        // still writes the heading it needs.
        if (newGroup) {
            m_haveGroup = true;
            m_groupUser = user;
            m_groupDate = date;
            m_groupHour = hour;
            m_groupMinute = minute;
        }
    }

    // Ends the page; a page without entries is empty.
    void finish()
    {
        // When no row showed anything the page is empty, with no table and no HTML frame.
        if (m_rows == 0) {
            m_out.clear();
            m_starts.clear();
        } else {
            newLine();
            m_out += QLatin1String("</table>");
            if (!options.BodyOnly) {
                newLine();
                m_out += QLatin1String("</body></html>");
            }
        }
        m_out.finish();
    }

private:
    // What the page says about one field name as the rows spell it.
    struct FieldInfo
    {
        // The name exactly as the rows spell it; lookups compare it case-sensitively.
        QString name;
        QString plainLabel;
        QString logLabel;
        Engine::FieldType type = Engine::FieldType::Unknown;
    };

    // The returned reference points into m_fields and holds only until the next call that adds a
    // field.
    const FieldInfo &field(QStringView name)
    {
        // A page names few distinct fields, row after row in the same order:
        // the one after the last found is tried first, then a short walk.
        if (!m_fields.isEmpty()) {
            // With fields A, B and C, and A found last, B is tried first, then C, then A.
            const qsizetype next = (m_lastField + 1) % m_fields.size();
            for (qsizetype step = 0; step < m_fields.size(); ++step) {
                const qsizetype at = (next + step) % m_fields.size();
                const FieldInfo &known = m_fields.at(at);
                if (known.name.size() == name.size() && known.name == name) {
                    m_lastField = at;
                    return known;
                }
            }
        }
        FieldInfo info;
        info.name = name.toString();
        info.plainLabel = TFilterTable::labelFromFieldName(info.name);
        const QString key = canon(name);
        // The label comes from the callback first, then from the table's display labels by
        // canonical name, then from the label made from the name.
        if (options.workRequestLabel)
            info.logLabel = options.workRequestLabel(info.name);
        if (info.logLabel.isEmpty())
            info.logLabel = options.logDisplayLabels.value(key);
        if (info.logLabel.isEmpty())
            info.logLabel = info.plainLabel;
        info.type = options.logFieldTypes.value(key, Engine::FieldType::Unknown);
        m_fields.append(std::move(info));
        m_lastField = m_fields.size() - 1;
        return m_fields.back();
    }

    // Lines are separated by "\r\n" (lines themselves hold bare "\r"s).
    void newLine()
    {
        // Every line but the first is preceded by "\r\n", and its start is recorded after that
        // separator; HTMLLines cuts two characters before each next start.
        if (!m_starts.isEmpty())
            m_out += QLatin1String("\r\n");
        m_starts.append(m_out.size());
    }

    // An entry line: its label cell, then the value cell's text.
    void beginEntry(QStringView label)
    {
        newLine();
        m_out += EntryOpen;
        appendEscaped(m_out, label);
        m_out += EntryMiddle;
    }
    void endEntry() { m_out += EntryClose; }

    void entries(const QString &info)
    {
        // A deleted work request's history is this one row.
        if (is(QStringView(info).trimmed(), "Deleted")) {
            beginEntry(u"Work Request");
            appendWord(m_out, u"Deleted");
            endEntry();
            return;
        }
        m_text.scan(info);
        const auto &sections = m_text.sections;
        // What each section is, in the order the page shows them.
        enum Kind { Other, LogEdits, CommentEdits, Description, Resolution, CommentNote, LogCmtNote, RelEdits, AttEdits };
        struct Part
        {
            QStringView table, name;
            Kind kind = Other;
        };
        QVarLengthArray<Part, 8> parts;
        bool anyNote = false;
        for (const ChangeText::SectionSpan &section : sections) {
            const qsizetype dot = section.name.indexOf(u'.');
            // "Log.Edits" splits into table and name at the first dot; a name without a dot is all
            // table.
            Part part = dot < 0 ? Part{section.name, QStringView()} : Part{section.name.left(dot), section.name.mid(dot + 1)};
            if (section.isMemo) {
                // A Log memo is shown only as Description or Resolution. A COMMENTS memo is a note
                // of the Comment or LogCmt table. Anything else is Other and is not shown.
                const QStringView field = canonView(part.name);
                if (is(part.table, "Log"))
                    part.kind = is(field, "DESCRIPTION") ? Description : is(field, "RESOLUTION") ? Resolution : Other;
                else if (is(field, "COMMENTS"))
                    part.kind = is(part.table, "Comment") ? CommentNote : is(part.table, "LogCmt") ? LogCmtNote : Other;
                anyNote = anyNote || part.kind == CommentNote || part.kind == LogCmtNote;
            } else if (is(part.name, "Edits")) {
                part.kind = is(part.table, "Log") ? LogEdits
                    : is(part.table, "Comment")   ? CommentEdits
                    : is(part.table, "LogRel")    ? RelEdits
                    : is(part.table, "LogAtt")    ? AttEdits
                                                  : Other;
            }
            parts.append(part);
        }
        // Note sections first give the page its note number for the markers.
        if (anyNote) {
            // Edits are written before notes, so the Discuss and Flag markers take their note
            // number from this pass: the last note section that has one.
            for (qsizetype i = 0; i < sections.size(); ++i) {
                if ((parts[i].kind == CommentNote || parts[i].kind == LogCmtNote)
                    && !sections[i].header.noteNumber.isEmpty())
                    m_noteNumber = sections[i].header.noteNumber;
            }
        }
        static const QString Note = QStringLiteral("Note");
        // The page's order is fixed by kind, not by the order of the sections in the info; Other
        // sections are never shown.
        for (const Kind kind : {LogEdits, CommentEdits, Description, Resolution, CommentNote, LogCmtNote, RelEdits, AttEdits}) {
            for (qsizetype i = 0; i < sections.size(); ++i) {
                if (parts[i].kind != kind)
                    continue;
                switch (kind) {
                case LogEdits: edits(i, parts[i].table, true); break;
                case CommentEdits:
                case RelEdits:
                case AttEdits: edits(i, parts[i].table, false); break;
                case Description:
                case Resolution: memo(sections[i], field(parts[i].name).logLabel); break;
                case CommentNote:
                case LogCmtNote: memo(sections[i], Note); break;
                case Other: break;
                }
            }
        }
    }

    // An Edits section of the work request ("Log") or of another table.
    void edits(qsizetype index, QStringView table, bool workRequest)
    {
        const ChangeText::SectionSpan &section = m_text.sections[index];
        const bool attachments = is(table, "LogAtt");
        const bool relations = is(table, "LogRel");
        const bool logTable = workRequest && is(table, "Log");

        LinePairs pairs;
        QVarLengthArray<std::pair<QStringView, QStringView>, 16> lines;
        // The lines are collected first so that an attachment's missing type can be inserted
        // before pairing.
        m_text.forEachEdit(section, [&lines](QStringView key, QStringView value) { lines.append({key, value}); });
        if (attachments && lines.size() > 1) {
            // Rows of older clients carry no type: such an attachment was linked.
            const bool typed = std::any_of(lines.cbegin(), lines.cend(), [](const auto &line) {
                return line.first.startsWith(QLatin1String("type"), Qt::CaseInsensitive)
                    || line.first.startsWith(QLatin1String("_type"), Qt::CaseInsensitive);
            });
            // The inserted "_Type.2" = 0 sits before the last line. Since there is no "_Type.1",
            // it becomes a new-only pair that describes the file as linked.
            if (!typed)
                lines.insert(lines.size() - 1, {u"_Type.2", u"0"});
        }
        for (const auto &line : std::as_const(lines))
            addLine(pairs, line.first, line.second);

        // Takes the first pair with the key: its new value when that is non-empty, else the old
        // one. A deleted attachment's lone "NAME.1" gives its old name.
        const auto valueOf = [&pairs](const auto &key) {
            for (const LinePair &pair : std::as_const(pairs)) {
                if (is(pair.key, key))
                    return (pair.hasNew && !pair.newText.isEmpty() ? pair.newText : pair.oldText).toString();
            }
            return QString();
        };
        static const QString Cleared = QStringLiteral("Cleared");
        static const QString Deleted = QStringLiteral("Deleted");
        // Work request fields are cleared; rows of other tables are deleted.
        const QString &gone = workRequest ? Cleared : Deleted;

        for (qsizetype k = 0; k < pairs.size(); ++k) {
            const LinePair &pair = pairs[k];
            const QStringView key = pair.key;
            // Bookkeeping fields are not shown. These are an attachment's ids, dates and stored
            // object, a relation's ids (the other id appears in the relation line), and elsewhere
            // the approval flag and the comment's id and date.
            if (attachments ? isOneOf(key, "ID", "NAME", "ATTACH_DATE", "UPDATED_BY", "OBJECT", "ATTACH_ID", "LONG_NAME")
                : relations ? isOneOf(key, "ID", "OTHER_ID")
                            : isOneOf(key, "APPROVED", "COMMENT_DATE", "COMMENT_ID"))
                continue;

            if (isOneOf(key, "DISCUSS", "DISCUSS_CMT", "FLAG_CMT")) {
                // Added when the new value is a non-zero number. With note number 3, "DISCUSS.2" =
                // 1 shows "<Added to Note 3>".
                const bool added = number(pair.newText).value_or(0) != 0;
                beginEntry(is(key, "FLAG_CMT") ? u"Flag" : u"Discuss");
                QString word = added ? QStringLiteral("Added") : QStringLiteral("Cleared");
                if (!m_noteNumber.isEmpty()) {
                    word += added ? QStringLiteral(" to Note ") : QStringLiteral(" from Note ");
                    // Only the note number needs escaping, since appendWord takes the word as
                    // already escaped text.
                    appendEscaped(word, m_noteNumber);
                }
                appendWord(m_out, word);
                endEntry();
                continue;
            }
            if (is(key, "COMMENT_TYPE")) {
                const int newType = int(number(pair.newText).value_or(0));
                const int oldType = int(number(pair.oldText).value_or(0));
                bool added = true;
                QStringView label = u"Note";
                // Type 1 is labelled Discuss Note and type 100 Flag Note. Gaining either shows
                // Added and losing it shows Cleared, so 1 to 0 gives "Discuss Note <Cleared>".
                // Otherwise a plain Note is Added when a new type is given.
                if (newType == 1 || newType == 100) {
                    label = newType == 1 ? u"Discuss Note" : u"Flag Note";
                } else if (oldType == 1 || oldType == 100) {
                    label = oldType == 1 ? u"Discuss Note" : u"Flag Note";
                    added = false;
                } else {
                    added = !pair.newText.isEmpty();
                }
                beginEntry(label);
                appendWord(m_out, added ? u"Added" : u"Cleared");
                endEntry();
                continue;
            }
            if (attachments && is(key, "TYPE")) {
                const auto describe = [&](QStringView text) {
                    if (text.isEmpty())
                        return QString();
                    const int type = int(number(text).value_or(-1));
                    const QString prefix = type == 0 ? QStringLiteral("Linked to: ")
                        : type == 1 ? QStringLiteral("Copied from: ")
                        : type == 2 ? QStringLiteral("Copied and linked: ") : QString();
                    // Both sides are described with the same NAME and file. Type 2 with NAME
                    // "Spec" and file "Req_7_1_spec.pdf" reads "Copied and linked: Spec
                    // (spec.pdf)".
                    QString file = valueOf("LONG_NAME");
                    if (file.isEmpty())
                        file = valueOf("OBJECT");
                    return prefix + valueOf("NAME") + QStringLiteral("  (") + attachmentFileName(file, type) + u')';
                };
                beginEntry(u"Attachment");
                appendChange(m_out, describe(pair.oldText), describe(pair.newText), gone);
                endEntry();
                continue;
            }
            const FieldInfo &info = field(pair.field);
            // Work request fields use the log label; other tables use the label made from the
            // name.
            const QString &label = logTable ? info.logLabel : info.plainLabel;
            if (relations && is(key, "RELATION")) {
                const auto describe = [&](QStringView text) {
                    if (text.isEmpty())
                        return QString();
                    // 0 gives Peer, 1 Child and 2 Parent of the other id; any other value gives
                    // the id alone.
                    const int relation = int(number(text).value_or(-1));
                    const QString prefix = relation == 0 ? QStringLiteral("Peer of ")
                        : relation == 1 ? QStringLiteral("Child of ")
                        : relation == 2 ? QStringLiteral("Parent of ") : QString();
                    return prefix + valueOf("OTHER_ID");
                };
                beginEntry(label);
                appendChange(m_out, describe(pair.oldText), describe(pair.newText), gone);
                endEntry();
                continue;
            }
            QStringView oldText = pair.oldText, newText = pair.newText;
            QString oldShown, newShown; // the texts when shown otherwise than stored
            if (workRequest) {
                const Engine::FieldType type = info.type;
                // TARGET directly followed by TARGET_DATE is shown as a date without a time,
                // whatever its stored type.
                const bool targetAsDate = is(key, "TARGET") && k + 1 < pairs.size() && is(pairs[k + 1].key, "TARGET_DATE");
                if (type == Engine::FieldType::Date || targetAsDate || type == Engine::FieldType::DateTime) {
                    const bool withTime = type == Engine::FieldType::DateTime && !targetAsDate;
                    oldShown = dateText(oldText, withTime, m_locale);
                    newShown = dateText(newText, withTime, m_locale);
                    // oldShown and newShown keep the formatted texts alive while the views point
                    // at them.
                    oldText = oldShown;
                    newText = newShown;
                } else if (type == Engine::FieldType::SmallInt) {
                    // Small integers read as a check box: 0 to 1 shows "Checked", 1 to 0 shows
                    // "<Cleared>" with "Checked" struck, and 0 to 0 shows nothing.
                    static const QString Checked = QStringLiteral("Checked");
                    oldText = number(oldText).value_or(0) != 0 ? QStringView(Checked) : QStringView();
                    newText = number(newText).value_or(0) != 0 ? QStringView(Checked) : QStringView();
                }
            }
            // A field that is empty on both sides after formatting shows nothing.
            if (oldText.isEmpty() && newText.isEmpty())
                continue;
            beginEntry(label);
            appendChange(m_out, oldText, newText, gone);
            endEntry();
        }
    }

    // A memo excerpt: the removed part struck, the inserted part underlined,
    // "..." where the excerpt does not reach the start or the end. A header
    // that cannot be trusted shows the text without markup.
    void memo(const ChangeText::SectionSpan &section, const QString &fieldLabel)
    {
        const ChangeText::MemoHeader &header = section.header;
        const QString &note = header.noteNumber;
        // The note number is kept even when the excerpt shows nothing, for later markers and rows.
        if (!note.isEmpty())
            m_noteNumber = note;
        if (section.count == 0)
            return;
        const QString text = m_text.excerpt(section);
        if (text.isEmpty())
            return;
        if (note.isEmpty())
            beginEntry(fieldLabel);
        else
            beginEntry(QString(fieldLabel + u' ' + note));
        // The header's counts must fit the excerpt's length, which is capped at INT_MAX for the
        // int. Otherwise the text is shown plain, with its line breaks.
        if (!header.markupFits(int(std::min<qsizetype>(text.size(), INT_MAX)))) {
            appendEscaped(m_out, text, true);
            endEntry();
            return;
        }
        const QStringView all(text);
        // The excerpt is b unchanged characters, then d removed, then ins inserted, then the rest.
        const qsizetype b = header.before, d = header.removed, ins = header.inserted;
        const QStringView after = all.mid(b + d + ins);
        if (!header.fromStart)
            m_out += Ellipsis;
        appendEscaped(m_out, all.left(b), true);
        if (d > 0) {
            m_out += RemovedOpen;
            appendEscaped(m_out, all.mid(b, d), true);
            m_out += RemovedClose;
        }
        if (ins > 0) {
            m_out += InsertedOpen;
            appendEscaped(m_out, all.mid(b + d, ins), true);
            m_out += InsertedClose;
        }
        if (!header.toEnd) {
            if (after.isEmpty()) {
                m_out += Ellipsis;
            } else {
                // Short of the end, the ellipsis goes before the last character of the rest. Text
                // "abcXYdef" with b 3, d 2 and ins 0, not from the start, shows "...abc", then
                // "XY" struck, then "de...f".
                appendEscaped(m_out, after.left(after.size() - 1), true);
                m_out += Ellipsis;
                appendEscaped(m_out, after.right(1), true);
            }
        } else {
            appendEscaped(m_out, after, true);
        }
        endEntry();
    }

    const TQuilChangeHTML &options;
    const QLocale m_locale;
    // Kept across rows, so a row's markers use the last note number seen anywhere on this page.
    QString m_noteNumber; // the last note number the page's excerpt headers gave
    // Scanned again for each row; the sections and views it yields hold only for the current row.
    ChangeText::ScannedText m_text;
    QList<FieldInfo> m_fields;
    // -1 makes the first search start at index 0.
    qsizetype m_lastField = -1;
    PageWriter m_out;
    QList<qsizetype> &m_starts;
    qint64 m_rows = 0; // rows that showed something
    bool m_haveGroup = false;
    QString m_groupUser;
    QDate m_groupDate;
    int m_groupHour = -1, m_groupMinute = -1;
};

// The same split as dateText: whole days give the calendar date and the remainder gives the time
// of day.
void splitDayNumber(double value, QDate &date, QTime &time)
{
    qint64 days = 0, msecs = 0;
    Engine::DayText::split(value, days, msecs);
    int year = 0, month = 0, day = 0;
    Engine::DayText::civilFromDays(days, year, month, day);
    date = QDate(year, month, day);
    time = QTime::fromMSecsSinceStartOfDay(int(msecs));
}

// The rows of `id` in key order, handed to `row` as they are read, through
// the database's prepared statement (no row buffer in between).
template<typename Row>
void readChangeRows(Engine::Database *database, const TCatalog &catalog, qint64 id, Row &&row)
{
    const TFieldNames &f = catalog.fields();
    const QString idField = Engine::checkedIdentifier(f.id);
    // Selects the change id, time, user and change info of one work request in change order. Table
    // and column names pass checkedIdentifier, and the id is bound as a parameter.
    const QString sql = QStringLiteral("SELECT %3, %4, %5, %6 FROM %1 WHERE %2 = ? ORDER BY %2, %3")
                            .arg(Engine::checkedIdentifier(catalog.tableName(CatalogTable::LogChg)), idField,
                                 Engine::checkedIdentifier(f.changeId), Engine::checkedIdentifier(f.updated),
                                 Engine::checkedIdentifier(f.updatedBy), Engine::checkedIdentifier(f.changeInfo));
    // The shared pointer keeps the database's statement alive while its rows are read.
    const std::shared_ptr<Engine::Statement> held = database->statement(sql);
    Engine::Statement &statement = *held;
    try {
        statement.bind(0, id, Engine::FieldType::Integer);
        statement.execute();
        QDate date;
        QTime time;
        while (statement.next()) {
            // Columns follow the SELECT: 0 change id, 1 day number (null read as 0), 2 user, 3
            // info.
            splitDayNumber(statement.isNull(1) ? 0.0 : statement.value(1).toDouble(), date, time);
            row(statement.value(0).toLongLong(), date, time, statement.value(2).toString(), statement.value(3).toString());
        }
    } catch (...) {
        // Whether reading ends normally or `row` throws, the statement is reset before leaving;
        // any exception then goes on to the caller.
        statement.reset();
        throw;
    }
    statement.reset();
}

} // namespace

TQuilChangeHTML::TQuilChangeHTML(Engine::Database *database, const TCatalog *catalog)
    : m_database(database), m_catalog(catalog)
{
}

QString TQuilChangeHTML::escape(const QString &text)
{
    QString out;
    // Line breaks are left as they are here.
    appendEscaped(out, text);
    return out;
}

// Renders rows already in memory, in list order. It uses logFieldTypes and logDisplayLabels as
// they currently stand, whereas render refills them.
bool TQuilChangeHTML::renderRows(qint64 id, const QString &title, const QList<TChangeRow> &rows)
{
    QString page;
    QList<qsizetype> lineStarts;
    Renderer renderer(*this, id, title, page, lineStarts);
    for (const TChangeRow &change : rows)
        renderer.addRow(change.updated.date(), change.updated.time(), change.updatedBy, change.info);
    renderer.finish();
    return takePage(title, std::move(page), std::move(lineStarts));
}

bool TQuilChangeHTML::takePage(const QString &title, QString page, QList<qsizetype> lineStarts)
{
    // The title is taken even when the page is unchanged; the result is true only when the page
    // text differs.
    Title = title;
    if (page == m_page)
        return false;
    m_page = std::move(page);
    m_lineStarts = std::move(lineStarts);
    return true;
}

QStringList TQuilChangeHTML::HTMLLines() const
{
    QStringList lines;
    lines.reserve(m_lineStarts.size());
    for (qsizetype i = 0; i < m_lineStarts.size(); ++i) {
        // Each line ends two characters before the next start, dropping the "\r\n": with starts 0
        // and 3, "A\r\nB" gives "A" and "B". An empty page gives no lines.
        const qsizetype end = i + 1 < m_lineStarts.size() ? m_lineStarts.at(i + 1) - 2 : m_page.size();
        lines.append(m_page.mid(m_lineStarts.at(i), end - m_lineStarts.at(i)));
    }
    return lines;
}

void TQuilChangeHTML::clear()
{
    // Title is left as it was.
    m_page.clear();
    m_lineStarts.clear();
}

QList<TChangeRow> TQuilChangeHTML::readRows(Engine::Database *database, const TCatalog &catalog, qint64 id)
{
    QList<TChangeRow> rows;
    // Buffers every row, joining its date and time into one QDateTime.
    readChangeRows(
        database, catalog, id,
        [&rows](qint64 changeId, QDate date, QTime time, const QString &user, const QString &info) {
            rows.append({changeId, QDateTime(date, time), user, info});
        });
    return rows;
}

QString TQuilChangeHTML::readTitle(Engine::Database *database, const TCatalog &catalog, qint64 id,
                                   QHash<QString, Engine::FieldType> *types, QHash<QString, QString> *labels)
{
    const TFieldNames &f = catalog.fields();
    Engine::Query query(database, QStringLiteral("SELECT * FROM %1 WHERE %2 = :id")
                                      .arg(Engine::checkedIdentifier(catalog.tableName(CatalogTable::Log)),
                                           Engine::checkedIdentifier(f.id)));
    query.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    query.open();
    // The field rules' labels come first, as everywhere a work request field is named.
    if (labels) {
        // Field rules set the display labels on the query before they are read. This is done only
        // when labels are wanted.
        if (TRules *rules = TRuleControl::instance().RulesFor(catalog.tableName(CatalogTable::Log)))
            rules->LabelsOnly(&query);
    }
    // The field list is available after open() even when no row matches.
    for (const auto &field : query.fields()) {
        if (types)
            types->insert(canon(field->fieldName()), field->dataType());
        // Only labels that differ from the field name are stored, keyed by the canonical name.
        if (labels && field->displayLabel() != field->fieldName())
            labels->insert(canon(field->fieldName()), field->displayLabel());
    }
    query.first();
    // With no matching row, the title is "New Work Request".
    if (query.eof())
        return NewWorkRequest;
    return query.fieldByName(f.title)->asString();
}

bool TQuilChangeHTML::render(qint64 id)
{
    // The labels and types first: the rows are rendered as they are read.
    logFieldTypes.clear();
    logDisplayLabels.clear();
    const QString title = readTitle(m_database, *m_catalog, id, &logFieldTypes, &logDisplayLabels);
    QString page;
    QList<qsizetype> lineStarts;
    Renderer renderer(*this, id, title, page, lineStarts);
    readChangeRows(m_database, *m_catalog, id,
                   [&renderer](qint64, QDate date, QTime time, const QString &user, const QString &info) {
                       renderer.addRow(date, time, user, info);
                   });
    renderer.finish();
    return takePage(title, std::move(page), std::move(lineStarts));
}
