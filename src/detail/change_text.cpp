/*
 * Writes and reads the change text stored per work request change. Writer collects plain edits as
 * "field.1=old" and "field.2=new" lines under one "[section.Edits]" heading, and each memo change
 * as its own "[section.field]" section: an "Inf=" header line, then the excerpt lines. memoExcerpt
 * keeps only the changed span of a memo plus a few words of context, and memoHeader records how to
 * split that excerpt again. On the reading side, ScannedText::scan splits the text into lines and
 * section spans, using the header's line count to bound memo sections. parse turns those spans
 * into owned Document sections, and valueText gives the stored text of one field value.
 */
#include "detail/change_text.h"

#include <QLocale>
#include <QStringList>

#include <climits>
#include <cmath>

namespace ChangeText {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kHeaderKey = QStringLiteral("Inf=");

QString trimmedRight(const QString &text)
{
    // Only trailing blanks go; leading blanks stay part of the value.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Every line break as a single "\n": the excerpt's lengths count it as one character.
QString normalisedBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Whole numbers below 1e15 print as integers, e.g. 3.0 gives "3"; others try the shortest fixed
// text first and fall back to 15-digit 'g'.
QString numberText(double value)
{
    // 'g' with 15 digits: the shortest text that reads back as the stored
    // value for the numbers a form holds, and always with a "." separator.
    // 'g' with a fixed precision searches its digits the slow way; a number
    // whose shortest exact text has at most 15 digits, in the range where 'g'
    // writes no exponent, has that text as its 'g' text too.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    const double size = std::abs(value);
    if (size >= 1e-4 && size < 1e15) {
        QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
        // Leading zeros are not significant, so 0.1 counts as 1 digit and returns "0.1"; 1e-5 lies
        // below the fixed range and goes to 'g'.
        qsizetype digits = 0;
        bool leading = true;
        for (const QChar c : std::as_const(shortest)) {
            if (c == u'0' && leading)
                continue;
            if (c >= u'0' && c <= u'9') {
                leading = false;
                ++digits;
            }
        }
        if (digits <= 15)
            return shortest;
    }
    return QString::number(value, 'g', 15);
}

// How far the context reaches from a change, counted in blanks.
struct Reach
{
    qsizetype stop = 0;   // where the context ends (exclusive going back: its start)
    int words = 0;        // blanks crossed, plus one when any text was taken
    bool reachedEdge = false;
};

// Back from `from`: stops at the limit-th blank (not taken) or at the start.
Reach reachBack(const QString &text, qsizetype from, int limit)
{
    // Worked case: in "one two three four", going back from the end with limit 3 stops at index 4
    // after one blank is crossed, giving stop 4, words 3 ("two three four"). With limit 0 nothing
    // is taken.
    Reach r;
    qsizetype i = from;
    int blanks = 0;
    if (limit > 0) {
        while (i > 0) {
            if (text.at(i - 1).isSpace()) {
                if (blanks + 1 == limit)
                    break;
                ++blanks;
            }
            --i;
        }
    }
    r.stop = i;
    r.reachedEdge = i == 0;
    r.words = blanks + (from > i ? 1 : 0);
    return r;
}

// Forward from `from`: stops at the limit-th blank (not taken) or at the end.
Reach reachForward(const QString &text, qsizetype from, int limit)
{
    Reach r;
    qsizetype i = from;
    int blanks = 0;
    if (limit > 0) {
        while (i < text.size()) {
            if (text.at(i).isSpace()) {
                if (blanks + 1 == limit)
                    break;
                ++blanks;
            }
            ++i;
        }
    }
    r.stop = i;
    r.reachedEdge = i == text.size();
    r.words = blanks + (i > from ? 1 : 0);
    return r;
}

// A decimal integer with an optional sign, blanks around it allowed; read
// by hand, as a page of history reads several per row.
bool readInt(QStringView item, int &out)
{
    // The item is trimmed, and an empty item or a bare sign fails. The magnitude may reach INT_MAX
    // + 1 so that "-2147483648" still reads; the range check below rejects "+2147483648".
    const QStringView digits = item.trimmed();
    qsizetype i = 0;
    const bool negative = !digits.isEmpty() && digits[0] == u'-';
    if (!digits.isEmpty() && (digits[0] == u'-' || digits[0] == u'+'))
        ++i;
    if (i == digits.size())
        return false;
    qint64 value = 0;
    for (; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        if (value > qint64(INT_MAX) + 1)
            return false;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    out = int(value);
    return true;
}

MemoHeader parseHeader(QStringView line)
{
    MemoHeader h;
    // The comma-separated items after "Inf="; missing ones read as empty.
    QStringView items[7];
    QStringView rest = line.mid(kHeaderKey.size());
    for (int i = 0; i < 7; ++i) {
        const qsizetype comma = rest.indexOf(u',');
        items[i] = comma < 0 ? rest : rest.left(comma);
        if (comma < 0) {
            rest = QStringView();
            for (int j = i + 1; j < 7; ++j)
                items[j] = QStringView();
            break;
        }
        rest = rest.mid(comma + 1);
    }
    // A line count that is missing or negative leaves lineCount unset, and validity below then
    // requires it to be non-negative.
    int n = -1;
    if (readInt(items[5], n) && n >= 0)
        h.lineCount = n;
    h.noteNumber = items[6].trimmed().toString();
    int s = 0, e = 0;
    const bool sOk = readInt(items[0], s);
    const bool eOk = readInt(items[1], e);
    // "-1,-1" marks a memo that was empty before; memoHeader leaves the three length items empty
    // then, so they are not read.
    if (sOk && eOk && s == -1 && e == -1) {
        h.oldWasEmpty = true;
        h.valid = h.lineCount >= 0;
        return h;
    }
    int b = 0, d = 0, ins = 0;
    const bool ok = sOk && eOk && readInt(items[2], b) && readInt(items[3], d) && readInt(items[4], ins)
                    && h.lineCount >= 0;
    // Flags must be 0 or 1 and lengths non-negative. On failure the header stays invalid but keeps
    // lineCount and noteNumber, so the scanner can still skip the excerpt lines.
    if (!ok || b < 0 || d < 0 || ins < 0 || (s != 0 && s != 1) || (e != 0 && e != 1))
        return h;
    h.valid = true;
    h.fromStart = s == 1;
    h.toEnd = e == 1;
    h.before = b;
    h.removed = d;
    h.inserted = ins;
    return h;
}

// The name is later cut at the last "]", so "[a]b]" names "a]b".
bool isSectionLine(QStringView line)
{
    return line.startsWith(u'[') && line.indexOf(u']') > 0;
}

} // namespace

// Booleans are always "1" or "0", with null as "0". Date values are day numbers, and 0 means no
// date. Integer types and BCD turn "0" into empty, while Float and Currency keep "0".
QString valueText(Engine::FieldType type, const QVariant &value)
{
    using Engine::FieldType;
    const bool isNull = !value.isValid() || value.isNull();
    QString text;
    switch (type) {
    case FieldType::Boolean:
        text = !isNull && value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        text = isNull ? QString() : QString::number(value.toLongLong());
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        text = isNull ? QString() : numberText(value.toDouble());
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const double day = isNull ? 0.0 : value.toDouble();
        text = day == 0.0 ? QString() : numberText(day);
        break;
    }
    case FieldType::Memo:
        text = isNull ? QString() : value.toString();
        break;
    default:
        text = isNull ? QString() : value.toString();
        // A plain value is one line of the text.
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        break;
    }
    text = trimmedRight(text);
    const bool zeroIsEmpty = type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Word
                             || type == FieldType::AutoInc || type == FieldType::BCD;
    if (zeroIsEmpty && text == QLatin1String("0"))
        text.clear();
    return text;
}

// Memo fields get an excerpt section, Blob and Unknown fields are not recorded, and every other
// type is a plain edit.
Recording recordingOf(Engine::FieldType type)
{
    using Engine::FieldType;
    switch (type) {
    case FieldType::Memo: return Recording::Memo;
    case FieldType::Blob:
    case FieldType::Unknown: return Recording::None;
    default: return Recording::Plain;
    }
}

// "WORKREQ.DB" gives "Workreq". A name with no dot, or a dot in first place, is returned as it is.
QString sectionName(const QString &tableName)
{
    const qsizetype dot = tableName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return tableName;
    const QString base = tableName.left(dot);
    return base.left(1).toUpper() + base.mid(1).toLower();
}

MemoExcerpt memoExcerpt(const QString &oldText, const QString &newText)
{
    // Line breaks are made single "\n" first, so the lengths in the header and the later split on
    // "\n" agree.
    const QString o = normalisedBreaks(oldText);
    const QString n = normalisedBreaks(newText);
    MemoExcerpt x;
    x.oldWasEmpty = o.isEmpty();

    // p is the common prefix and q the common suffix, bounded so they never overlap in the shorter
    // text. For "the cat sat" to "the dog sat", p is 4 and q is 4 (" sat").
    const qsizetype shorter = qMin(o.size(), n.size());
    qsizetype p = 0;
    while (p < shorter && o.at(p) == n.at(p))
        ++p;
    qsizetype q = 0;
    while (q < shorter - p && o.at(o.size() - 1 - q) == n.at(n.size() - 1 - q))
        ++q;
    const QString removed = o.mid(p, o.size() - p - q);
    const QString inserted = n.mid(p, n.size() - p - q);

    // Context comes from the new text, or from the old text when the new one is empty.
    const QString &source = n.isEmpty() ? o : n;
    const qsizetype suffixStart = source.size() - q;
    // Up to three words are taken before the change, and the rest of six words after it. If the
    // after side hits the end short, the before side may take the remainder. In the example both
    // sides reach the edges: before is "the ", after is " sat".
    Reach before = reachBack(source, p, 3);
    const Reach after = reachForward(source, suffixStart, 6 - before.words);
    if (before.words + after.words < 6)
        before = reachBack(source, p, 6 - after.words);

    x.fromStart = before.reachedEdge;
    x.toEnd = after.reachedEdge;
    x.before = int(p - before.stop);
    x.removed = int(removed.size());
    x.inserted = int(inserted.size());
    // The excerpt is context, removed text, inserted text, then context: "the catdog sat", with
    // before 4, removed 3, inserted 3, fromStart and toEnd set.
    x.text = source.mid(before.stop, p - before.stop) + removed + inserted
             + source.mid(suffixStart, after.stop - suffixStart);
    return x;
}

QStringList excerptLines(const QString &excerpt)
{
    // An empty excerpt gives zero lines rather than one empty line, so its header counts 0.
    if (excerpt.isEmpty())
        return {};
    return excerpt.split(QLatin1Char('\n'));
}

QString memoHeader(const MemoExcerpt &x, int lineCount, const QString &noteNumber)
{
    // Example header for the trace above with note 7: "Inf=1,1,4,3,3,1,7,". Both forms end with a
    // comma.
    if (x.oldWasEmpty)
        return QStringLiteral("Inf=-1,-1,,,,%1,%2,").arg(lineCount).arg(noteNumber);
    return QStringLiteral("Inf=%1,%2,%3,%4,%5,%6,%7,")
        .arg(x.fromStart ? 1 : 0)
        .arg(x.toEnd ? 1 : 0)
        .arg(x.before)
        .arg(x.removed)
        .arg(x.inserted)
        .arg(lineCount)
        .arg(noteNumber);
}

Writer::Writer(QString section)
    : m_section(std::move(section))
{
}

void Writer::addEdit(const QString &field, const QString &oldText, const QString &newText)
{
    // An empty side writes no line, so a change between two empty texts writes nothing.
    if (!oldText.isEmpty())
        m_edits += field + QStringLiteral(".1=") + oldText + kLineEnd;
    if (!newText.isEmpty())
        m_edits += field + QStringLiteral(".2=") + newText + kLineEnd;
}

void Writer::addMemo(const QString &field, const QString &oldText, const QString &newText, const QString &noteNumber)
{
    const MemoExcerpt x = memoExcerpt(oldText, newText);
    const QStringList lines = excerptLines(x.text);
    m_memos += QLatin1Char('[') + m_section + QLatin1Char('.') + field + QLatin1Char(']') + kLineEnd;
    // The header's line count lets the scanner take exactly these lines, even one that looks like
    // a section heading.
    m_memos += memoHeader(x, int(lines.size()), noteNumber) + kLineEnd;
    for (const QString &line : lines)
        m_memos += line + kLineEnd;
}

QString Writer::text() const
{
    QString text;
    // The Edits section is written only when there are edits, and always before the memo sections.
    if (!m_edits.isEmpty())
        text = QLatin1Char('[') + m_section + QStringLiteral(".Edits]") + kLineEnd + m_edits;
    return text + m_memos;
}

bool MemoHeader::markupFits(int excerptLength) const
{
    if (!valid || oldWasEmpty)
        return false;
    // The sum is taken in 64 bits so large stored lengths cannot overflow int.
    return qint64(before) + removed + inserted <= excerptLength;
}

const Section *Document::find(const QString &name) const
{
    // Names compare case-insensitively, and the first match wins.
    for (const Section &s : sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

void ScannedText::scan(QStringView text)
{
    // lines and sections hold views into the scanned text, so that text must outlive their use.
    lines.clear();
    sections.clear();
    // Lines end with "\r\n"; a bare "\n" is taken as a line end too.
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', from);
        QStringView line = end < 0 ? text.mid(from) : text.mid(from, end - from);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The last line end leaves an empty piece that is no line.
        if (end >= 0 || !line.isEmpty())
            lines.append(line);
        if (end < 0)
            break;
        from = end + 1;
    }

    qsizetype i = 0;
    const qsizetype total = lines.size();
    while (i < total) {
        const QStringView line = lines[i];
        if (!isSectionLine(line)) {
            // Lines before the first section heading are not part of any section.
            ++i; // outside any section
            continue;
        }
        SectionSpan section;
        section.name = line.mid(1, line.lastIndexOf(u']') - 1);
        ++i;
        if (i < total && lines[i].startsWith(kHeaderKey)) {
            section.isMemo = true;
            section.header = parseHeader(lines[i]);
            ++i;
            section.first = i;
            // A counted memo section takes at most the lines left. Without a usable count it runs
            // to the next section heading, like an Edits section.
            if (section.header.lineCount >= 0) {
                i += qMin<qsizetype>(section.header.lineCount, total - i);
            } else {
                while (i < total && !isSectionLine(lines[i]))
                    ++i;
            }
        } else {
            section.first = i;
            while (i < total && !isSectionLine(lines[i]))
                ++i;
        }
        section.count = i - section.first;
        sections.append(section);
    }
}

QString ScannedText::excerpt(const SectionSpan &section) const
{
    // The size covers the lines plus one "\n" between each pair, matching the excerpt as
    // memoExcerpt built it.
    qsizetype size = section.count > 0 ? section.count - 1 : 0;
    for (qsizetype i = section.first; i < section.first + section.count; ++i)
        size += lines[i].size();
    QString joined;
    joined.reserve(size);
    for (qsizetype i = section.first; i < section.first + section.count; ++i) {
        if (i > section.first)
            joined += u'\n';
        joined += lines[i];
    }
    return joined;
}

Document parse(const QString &text)
{
    ScannedText scanned;
    scanned.scan(text);
    Document doc;
    doc.sections.reserve(scanned.sections.size());
    // Views are copied into owned strings, so the Document does not depend on the scanned text.
    // Memo sections keep header and excerpt, and the others collect key and value pairs.
    for (const SectionSpan &span : std::as_const(scanned.sections)) {
        Section section;
        section.name = span.name.toString();
        section.isMemo = span.isMemo;
        if (span.isMemo) {
            section.header = span.header;
            section.excerpt = scanned.excerpt(span);
        } else {
            scanned.forEachEdit(span, [&section](QStringView key, QStringView value) {
                section.edits.append({key.toString(), value.toString()});
            });
        }
        doc.sections.append(section);
    }
    return doc;
}

} // namespace ChangeText
