/*
 * Splits each settings text into sections keyed by the upper-cased header name, numbering repeated
 * headers, and compares them by key. merge walks this session's sections in order. For each one
 * unchanged from base it takes the stored version, and otherwise keeps its own. It then appends
 * stored sections that are new on both sides. sameSections compares keys and lines position by
 * position.
 */
#include "access/settings_text_merge.h"

#include <QHash>
#include <QList>

namespace SettingsTextMerge {

namespace {

struct Section
{
    QString key;       // upper-cased name, with the occurrence for repeated headers
    QStringList lines; // the header and its lines, without blank lines at the end
};

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

bool isHeader(const QString &line)
{
    return line.startsWith(u'[') && line.contains(u']');
}

QList<Section> sectionsOf(const QStringList &lines)
{
    QList<Section> sections;
    QHash<QString, int> seen;
    Section current{QStringLiteral("\n"), {}}; // the lines before the first header (a key no header has)
    // Trailing blank lines are dropped, and a section left with no lines is not kept, so blank
    // lines before the first header make no section.
    const auto close = [&sections](Section &section) {
        while (!section.lines.isEmpty() && isBlank(section.lines.last()))
            section.lines.removeLast();
        if (!section.lines.isEmpty())
            sections.append(section);
    };
    for (const QString &line : lines) {
        if (isHeader(line)) {
            close(current);
            // The name runs from after "[" to the first "]": "[Login] x" gives "LOGIN".
            const QString name = line.mid(1, line.indexOf(u']') - 1).toUpper();
            const int occurrence = ++seen[name];
            // Example: a second "[login]" gets the key "LOGIN\n2", so it pairs only with the
            // second such header in the other texts.
            current = {occurrence == 1 ? name : name + u'\n' + QString::number(occurrence), {}};
        }
        current.lines.append(line);
    }
    close(current);
    return sections;
}

const Section *find(const QList<Section> &sections, const QString &key)
{
    for (const Section &section : sections) {
        if (section.key == key)
            return &section;
    }
    return nullptr;
}

QStringList joined(const QList<Section> &sections)
{
    QStringList lines;
    for (const Section &section : sections) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines += section.lines;
    }
    return lines;
}

} // namespace

QStringList merge(const QStringList &base, const QStringList &ours, const QStringList &theirs)
{
    const QList<Section> baseSections = sectionsOf(base);
    const QList<Section> ourSections = sectionsOf(ours);
    const QList<Section> theirSections = sectionsOf(theirs);

    QList<Section> merged;
    for (const Section &our : ourSections) {
        const Section *before = find(baseSections, our.key);
        // Example: base and ours both hold "[A]" with "x=1", while theirs holds "x=2"; the result
        // takes "x=2". If theirs has no "[A]", the section is dropped.
        if (before && before->lines == our.lines) {
            // Unchanged here: as stored now, or gone when another session erased it.
            if (const Section *their = find(theirSections, our.key))
                merged.append(*their);
        } else {
            merged.append(our);
        }
    }
    // Sections only the stored text has come after all of this session's sections, in their stored
    // order.
    for (const Section &their : theirSections) {
        // Added by another session; one this session erased stays erased.
        if (!find(ourSections, their.key) && !find(baseSections, their.key))
            merged.append(their);
    }
    return joined(merged);
}

bool sameSections(const QStringList &a, const QStringList &b)
{
    const QList<Section> left = sectionsOf(a);
    const QList<Section> right = sectionsOf(b);
    // Order counts: the same sections arranged differently compare as not the same.
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left.at(i).key != right.at(i).key || left.at(i).lines != right.at(i).lines)
            return false;
    }
    return true;
}

} // namespace SettingsTextMerge
