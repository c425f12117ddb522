#include "detail/change_html.h"

#include "database/catalog.h"
#include "detail/change_text.h"
#include "detail/rule_control.h"
#include "detail/rules.h"
#include "platform/engine/day_text.h"
#include "platform/engine/field.h"
#include "platform/engine/identifiers.h"
#include "platform/engine/query.h"
#include "recordsets/filter_table.h"

#include <QFileInfo>
#include <QLocale>

#include <climits>
#include <optional>

namespace {

const QString NewWorkRequest = QStringLiteral("New Work Request");

const QString FontOpen = QStringLiteral("<font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000080\">");
const QString InsertedOpen = QStringLiteral("<u><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#0000ff\">");
const QString InsertedClose = QStringLiteral("</font></u>");
const QString RemovedOpen = QStringLiteral("<strike><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#008080\">");
const QString RemovedClose = QStringLiteral("</font></strike>");

QString marker(const QString &escapedText) { return FontOpen + escapedText + QStringLiteral("</font>"); }
QString inserted(const QString &escapedText) { return InsertedOpen + escapedText + InsertedClose; }
QString removed(const QString &escapedText) { return RemovedOpen + escapedText + RemovedClose; }
QString word(const QString &escapedWord) { return marker(QStringLiteral("&lt;") + escapedWord + QStringLiteral("&gt;")); }

// Field names compare in either naming form: "_Target_Date", "TARGET_DATE_".
QString canon(const QString &name)
{
    QString key = name.trimmed().toUpper();
    while (key.startsWith(u'_'))
        key.remove(0, 1);
    while (key.endsWith(u'_'))
        key.chop(1);
    return key;
}

QString lineBreaks(QString escaped)
{
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(u'\n', QStringLiteral("<br>"));
    escaped.replace(u'\r', QStringLiteral("<br>"));
    return escaped;
}

// A section of a change text, its name split at the first ".".
struct Section
{
    QString table; // "Log", "LogCmt", ...
    QString name;  // "Edits" or a memo field
    QStringList lines;              // Edits: its "key=value" lines
    const ChangeText::MemoHeader *header = nullptr; // memo sections
    QString excerpt;                // memo sections, lines joined with "\n"
};

QList<Section> readSections(const ChangeText::Document &document)
{
    QList<Section> sections;
    for (const ChangeText::Section &read : document.sections) {
        Section section;
        const qsizetype dot = read.name.indexOf(u'.');
        section.table = dot < 0 ? read.name : read.name.left(dot);
        section.name = dot < 0 ? QString() : read.name.mid(dot + 1);
        if (read.isMemo) {
            section.header = &read.header;
            section.excerpt = read.excerpt;
        } else {
            for (const ChangeText::EditLine &line : read.edits)
                section.lines.append(line.key + u'=' + line.value);
        }
        sections.append(section);
    }
    return sections;
}

struct Entry
{
    QString label;     // plain
    QString valueHtml; // ready
};

struct LinePair
{
    QString field;
    QString oldText, newText;
    bool hasOld = false, hasNew = false;
};

// "F.1=old" directly followed by "F.2=new" of the same F is one pair.
QList<LinePair> pairLines(const QStringList &lines)
{
    QList<LinePair> pairs;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        if (key.size() < 3 || key.at(key.size() - 2) != u'.' || (key.back() != u'1' && key.back() != u'2'))
            continue;
        const QString field = key.left(key.size() - 2);
        if (key.back() == u'2' && !pairs.isEmpty() && pairs.last().hasOld && !pairs.last().hasNew
            && pairs.last().field.compare(field, Qt::CaseInsensitive) == 0) {
            pairs.last().newText = value;
            pairs.last().hasNew = true;
            continue;
        }
        LinePair pair;
        pair.field = field;
        if (key.back() == u'1') {
            pair.oldText = value;
            pair.hasOld = true;
        } else {
            pair.newText = value;
            pair.hasNew = true;
        }
        pairs.append(pair);
    }
    return pairs;
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A stored day number as the user's date (and time); 0 and what is not a number stay as stored.
QString dateText(const QString &text, bool withTime)
{
    const auto value = number(text);
    if (!value || *value == 0)
        return text;
    qint64 days = 0, msecs = 0;
    Engine::DayText::split(*value, days, msecs);
    int year = 0, month = 0, day = 0;
    Engine::DayText::civilFromDays(days, year, month, day);
    const QDate date(year, month, day);
    if (!date.isValid())
        return text;
    const QLocale locale;
    QString shown = locale.toString(date, QLocale::ShortFormat);
    if (withTime)
        shown += u' ' + locale.toString(QTime::fromMSecsSinceStartOfDay(int(msecs)), QLocale::ShortFormat);
    return shown;
}

// The change cell of an entry: the new value; the new value and the old one
// struck; or the word Cleared/Deleted and the old value struck.
QString changeCell(const QString &oldHtml, const QString &newHtml, const QString &goneWord)
{
    if (oldHtml.isEmpty())
        return newHtml;
    if (newHtml.isEmpty())
        return word(goneWord) + QStringLiteral("  ") + removed(oldHtml);
    return newHtml + QStringLiteral("  ") + removed(oldHtml);
}

// A copied-and-linked file's stored name is "Req_<id>_<n>_<name>": the name is shown.
QString attachmentFileName(const QString &path, int type)
{
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    if (type == 2 && name.startsWith(QLatin1String("Req_"), Qt::CaseInsensitive)) {
        const QStringList parts = name.mid(4).split(u'_');
        if (parts.size() > 2)
            name = parts.mid(2).join(u'_');
    }
    return name;
}

class Renderer
{
public:
    const TQuilChangeHTML &options;
    QString noteNumber; // the last note number the page's excerpt headers gave

    explicit Renderer(const TQuilChangeHTML &o) : options(o) {}

    QString logLabel(const QString &field) const
    {
        if (options.workRequestLabel) {
            const QString label = options.workRequestLabel(field);
            if (!label.isEmpty())
                return label;
        }
        const QString display = options.logDisplayLabels.value(canon(field));
        if (!display.isEmpty())
            return display;
        return TFilterTable::labelFromFieldName(field);
    }

    Engine::FieldType logType(const QString &field) const
    {
        return options.logFieldTypes.value(canon(field), Engine::FieldType::Unknown);
    }

    // An Edits section of the work request ("Log") or of another table.
    void edits(const Section &section, bool workRequest, QList<Entry> &out)
    {
        static const QStringList logHidden{QStringLiteral("APPROVED"), QStringLiteral("COMMENT_DATE"), QStringLiteral("COMMENT_ID")};
        static const QStringList attHidden{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("ATTACH_DATE"),
                                           QStringLiteral("UPDATED_BY"), QStringLiteral("OBJECT"), QStringLiteral("ATTACH_ID"),
                                           QStringLiteral("LONG_NAME")};
        static const QStringList relHidden{QStringLiteral("ID"), QStringLiteral("OTHER_ID")};
        const bool attachments = section.table.compare(QLatin1String("LogAtt"), Qt::CaseInsensitive) == 0;
        const bool relations = section.table.compare(QLatin1String("LogRel"), Qt::CaseInsensitive) == 0;

        QStringList lines;
        for (const QString &line : section.lines) {
            if (!line.trimmed().isEmpty())
                lines.append(line);
        }
        if (attachments && lines.size() > 1) {
            // Rows of older clients carry no type: such an attachment was linked.
            const bool typed = std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
                return line.startsWith(QLatin1String("type"), Qt::CaseInsensitive)
                    || line.startsWith(QLatin1String("_type"), Qt::CaseInsensitive);
            });
            if (!typed)
                lines.insert(lines.size() - 1, QStringLiteral("_Type.2=0"));
        }
        const QList<LinePair> pairs = pairLines(lines);
        const auto valueOf = [&pairs](const QString &key) {
            for (const LinePair &pair : pairs) {
                if (canon(pair.field) == key)
                    return pair.hasNew && !pair.newText.isEmpty() ? pair.newText : pair.oldText;
            }
            return QString();
        };
        const QString gone = workRequest ? QStringLiteral("Cleared") : QStringLiteral("Deleted");
        const QStringList &hidden = attachments ? attHidden : relations ? relHidden : logHidden;

        for (qsizetype k = 0; k < pairs.size(); ++k) {
            const LinePair &pair = pairs.at(k);
            const QString key = canon(pair.field);
            if (hidden.contains(key))
                continue;
            QString label = workRequest && section.table.compare(QLatin1String("Log"), Qt::CaseInsensitive) == 0
                ? logLabel(pair.field) : TFilterTable::labelFromFieldName(pair.field);
            QString oldText = pair.oldText, newText = pair.newText;

            if (key == QLatin1String("DISCUSS") || key == QLatin1String("DISCUSS_CMT") || key == QLatin1String("FLAG_CMT")) {
                const bool added = number(newText).value_or(0) != 0;
                const QString note = noteNumber.isEmpty() ? QString()
                    : (added ? QStringLiteral(" to Note ") : QStringLiteral(" from Note ")) + TQuilChangeHTML::escape(noteNumber);
                out.append({key == QLatin1String("FLAG_CMT") ? QStringLiteral("Flag") : QStringLiteral("Discuss"),
                            word((added ? QStringLiteral("Added") : QStringLiteral("Cleared")) + note)});
                continue;
            }
            if (key == QLatin1String("COMMENT_TYPE")) {
                const int newType = int(number(newText).value_or(0));
                const int oldType = int(number(oldText).value_or(0));
                bool added = true;
                label = QStringLiteral("Note");
                if (newType == 1 || newType == 100) {
                    label = newType == 1 ? QStringLiteral("Discuss Note") : QStringLiteral("Flag Note");
                } else if (oldType == 1 || oldType == 100) {
                    label = oldType == 1 ? QStringLiteral("Discuss Note") : QStringLiteral("Flag Note");
                    added = false;
                } else {
                    added = !newText.isEmpty();
                }
                out.append({label, word(added ? QStringLiteral("Added") : QStringLiteral("Cleared"))});
                continue;
            }
            if (attachments && key == QLatin1String("TYPE")) {
                const auto describe = [&](const QString &text) {
                    if (text.isEmpty())
                        return QString();
                    const int type = int(number(text).value_or(-1));
                    const QString prefix = type == 0 ? QStringLiteral("Linked to: ")
                        : type == 1 ? QStringLiteral("Copied from: ")
                        : type == 2 ? QStringLiteral("Copied and linked: ") : QString();
                    QString file = valueOf(QStringLiteral("LONG_NAME"));
                    if (file.isEmpty())
                        file = valueOf(QStringLiteral("OBJECT"));
                    return prefix + valueOf(QStringLiteral("NAME")) + QStringLiteral("  (") + attachmentFileName(file, type) + u')';
                };
                out.append({QStringLiteral("Attachment"), changeCell(TQuilChangeHTML::escape(describe(oldText)),
                                                                     TQuilChangeHTML::escape(describe(newText)), gone)});
                continue;
            }
            if (relations && key == QLatin1String("RELATION")) {
                const auto describe = [&](const QString &text) {
                    if (text.isEmpty())
                        return QString();
                    const int relation = int(number(text).value_or(-1));
                    const QString prefix = relation == 0 ? QStringLiteral("Peer of ")
                        : relation == 1 ? QStringLiteral("Child of ")
                        : relation == 2 ? QStringLiteral("Parent of ") : QString();
                    return prefix + valueOf(QStringLiteral("OTHER_ID"));
                };
                out.append({label, changeCell(TQuilChangeHTML::escape(describe(oldText)),
                                              TQuilChangeHTML::escape(describe(newText)), gone)});
                continue;
            }
            if (workRequest) {
                const Engine::FieldType type = logType(pair.field);
                const bool targetAsDate = key == QLatin1String("TARGET") && k + 1 < pairs.size()
                    && canon(pairs.at(k + 1).field) == QLatin1String("TARGET_DATE");
                if (type == Engine::FieldType::Date || targetAsDate) {
                    oldText = dateText(oldText, false);
                    newText = dateText(newText, false);
                } else if (type == Engine::FieldType::DateTime) {
                    oldText = dateText(oldText, true);
                    newText = dateText(newText, true);
                } else if (type == Engine::FieldType::SmallInt) {
                    const auto checked = [](const QString &text) {
                        return number(text).value_or(0) != 0 ? QStringLiteral("Checked") : QString();
                    };
                    oldText = checked(oldText);
                    newText = checked(newText);
                }
            }
            if (oldText.isEmpty() && newText.isEmpty())
                continue;
            out.append({label, changeCell(TQuilChangeHTML::escape(oldText), TQuilChangeHTML::escape(newText), gone)});
        }
    }

    // A memo excerpt: the removed part struck, the inserted part underlined,
    // "..." where the excerpt does not reach the start or the end. A header
    // that cannot be trusted shows the text without markup.
    void memo(const Section &section, const QString &fieldLabel, QList<Entry> &out)
    {
        const ChangeText::MemoHeader &header = *section.header;
        const QString &text = section.excerpt;
        const QString &note = header.noteNumber;
        if (!note.isEmpty())
            noteNumber = note;
        const QString label = note.isEmpty() ? fieldLabel : fieldLabel + u' ' + note;
        if (text.isEmpty())
            return;
        if (!header.markupFits(int(std::min<qsizetype>(text.size(), INT_MAX)))) {
            out.append({label, lineBreaks(TQuilChangeHTML::escape(text))});
            return;
        }
        const qsizetype b = header.before, d = header.removed, ins = header.inserted;
        const QString after = text.mid(b + d + ins);
        QString html = header.fromStart ? QString() : QStringLiteral("...");
        html += lineBreaks(TQuilChangeHTML::escape(text.left(b)));
        if (d > 0)
            html += removed(lineBreaks(TQuilChangeHTML::escape(text.mid(b, d))));
        if (ins > 0)
            html += inserted(lineBreaks(TQuilChangeHTML::escape(text.mid(b + d, ins))));
        if (!header.toEnd) {
            if (after.isEmpty())
                html += QStringLiteral("...");
            else
                html += lineBreaks(TQuilChangeHTML::escape(after.left(after.size() - 1))) + QStringLiteral("...")
                    + lineBreaks(TQuilChangeHTML::escape(after.right(1)));
        } else {
            html += lineBreaks(TQuilChangeHTML::escape(after));
        }
        out.append({label, html});
    }

    // The entries of one change row, its sections in the order the page shows them.
    QList<Entry> row(const TChangeRow &change)
    {
        const ChangeText::Document document = ChangeText::parse(change.info);
        const QList<Section> sections = readSections(document);
        QList<Entry> entries;
        const auto each = [&sections](auto match, auto action) {
            for (const Section &section : sections) {
                if (match(section))
                    action(section);
            }
        };
        const auto isEdits = [](const char *table) {
            return [table](const Section &section) {
                return section.table.compare(QLatin1String(table), Qt::CaseInsensitive) == 0
                    && section.name.compare(QLatin1String("Edits"), Qt::CaseInsensitive) == 0;
            };
        };
        const auto isMemo = [](const char *table, const char *field) {
            return [table, field](const Section &section) {
                return section.table.compare(QLatin1String(table), Qt::CaseInsensitive) == 0
                    && section.header && canon(section.name) == QLatin1String(field);
            };
        };
        // Note sections first give the page its note number for the markers.
        for (const Section &section : sections) {
            if (isMemo("Comment", "COMMENTS")(section) || isMemo("LogCmt", "COMMENTS")(section)) {
                if (!section.header->noteNumber.isEmpty())
                    noteNumber = section.header->noteNumber;
            }
        }
        each(isEdits("Log"), [&](const Section &s) { edits(s, true, entries); });
        each(isEdits("Comment"), [&](const Section &s) { edits(s, false, entries); });
        each(isMemo("Log", "DESCRIPTION"), [&](const Section &s) { memo(s, logLabel(s.name), entries); });
        each(isMemo("Log", "RESOLUTION"), [&](const Section &s) { memo(s, logLabel(s.name), entries); });
        each(isMemo("Comment", "COMMENTS"), [&](const Section &s) { memo(s, QStringLiteral("Note"), entries); });
        each(isMemo("LogCmt", "COMMENTS"), [&](const Section &s) { memo(s, QStringLiteral("Note"), entries); });
        each(isEdits("LogRel"), [&](const Section &s) { edits(s, false, entries); });
        each(isEdits("LogAtt"), [&](const Section &s) { edits(s, false, entries); });
        return entries;
    }
};

QDateTime fromDayNumber(double value)
{
    qint64 days = 0, msecs = 0;
    Engine::DayText::split(value, days, msecs);
    int year = 0, month = 0, day = 0;
    Engine::DayText::civilFromDays(days, year, month, day);
    return QDateTime(QDate(year, month, day), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace

TQuilChangeHTML::TQuilChangeHTML(Engine::Database *database, const TCatalog *catalog)
    : m_database(database), m_catalog(catalog)
{
}

QString TQuilChangeHTML::escape(const QString &text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

bool TQuilChangeHTML::renderRows(qint64 id, const QString &title, const QList<TChangeRow> &rows)
{
    Title = title;
    Renderer renderer(*this);
    QStringList body;
    bool haveGroup = false;
    QString groupUser;
    QDateTime groupMinute;
    for (const TChangeRow &change : rows) {
        const QList<Entry> entries = renderer.row(change);
        if (entries.isEmpty())
            continue;
        QDateTime minute = change.updated;
        minute.setTime(QTime(minute.time().hour(), minute.time().minute()));
        if (!haveGroup || change.updatedBy != groupUser || minute != groupMinute) {
            haveGroup = true;
            groupUser = change.updatedBy;
            groupMinute = minute;
            const QLocale locale;
            const QString when = locale.toString(change.updated.date(), QLocale::LongFormat) + u' '
                + locale.toString(change.updated.time(), QLocale::ShortFormat);
            body.append(QStringLiteral("<TR> <th COLSPAN=3 ALIGN=\"left\" height=\"30\" valign=\"bottom\"><font FACE=\"MS Sans Serif\" SIZE=\"1\">")
                        + escape(when + QStringLiteral(" edit by ") + change.updatedBy) + QStringLiteral("</font></th> </TR>"));
            body.append(QStringLiteral("<tr><td width=\"20\" height=\"10\"></td>\r    <td width=\"98\" height=\"10\"><u><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#800000\">Field</font></u></td>\r    <td height=\"10\"></font><u><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#800000\">Change</td></tr>"));
        }
        for (const Entry &entry : entries) {
            body.append(QStringLiteral("<tr><td width=\"20\" height=\"10\"></td>\r    <td width=\"98\" valign=\"top\" height=\"10\"><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000000\">")
                        + escape(entry.label) + QStringLiteral("</font></td>")
                        + QStringLiteral("\r    <td height=\"10\" valign=\"top\"><font FACE=\"MS Sans Serif\" SIZE=\"1\" COLOR=\"#000000\">")
                        + entry.valueHtml + QStringLiteral("</font></td>"));
        }
    }
    QStringList page;
    if (!body.isEmpty()) {
        const QString heading = escape(QStringLiteral("Change History: ") + QString::number(id) + u' ' + title);
        if (!BodyOnly)
            page.append(QStringLiteral("<html><head><title>") + heading + QStringLiteral("\r</title></head><body>"));
        if (ReportTitle)
            page.append(QStringLiteral("<p align=\"center\"><b><font face=\"Arial\" color=\"#000080\" size=\"2\">") + heading
                        + QStringLiteral("</font></b></p>"));
        page.append(QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=\"122\">"));
        page += body;
        page.append(QStringLiteral("</table>"));
        if (!BodyOnly)
            page.append(QStringLiteral("</body></html>"));
    }
    if (page == HTMLLines)
        return false;
    HTMLLines = page;
    return true;
}

QList<TChangeRow> TQuilChangeHTML::readRows(Engine::Database *database, const TCatalog &catalog, qint64 id)
{
    const TFieldNames &f = catalog.fields();
    const QString idField = Engine::checkedIdentifier(f.id);
    Engine::Query query(database, QStringLiteral("SELECT * FROM %1 WHERE %2 = :id ORDER BY %2, %3")
                                      .arg(Engine::checkedIdentifier(catalog.tableName(CatalogTable::LogChg)), idField,
                                           Engine::checkedIdentifier(f.changeId)));
    query.setParam(QStringLiteral("id"), id, Engine::FieldType::Integer);
    query.open();
    QList<TChangeRow> rows;
    Engine::Field *changeId = query.fieldByName(f.changeId);
    Engine::Field *updated = query.fieldByName(f.updated);
    Engine::Field *updatedBy = query.fieldByName(f.updatedBy);
    Engine::Field *info = query.fieldByName(f.changeInfo);
    for (query.first(); !query.eof(); query.next()) {
        TChangeRow row;
        row.changeId = changeId->asInteger();
        row.updated = fromDayNumber(updated->asDateTime());
        row.updatedBy = updatedBy->asString();
        row.info = info->asString();
        rows.append(row);
    }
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
        if (TRules *rules = TRuleControl::instance().RulesFor(catalog.tableName(CatalogTable::Log)))
            rules->LabelsOnly(&query);
    }
    for (const auto &field : query.fields()) {
        if (types)
            types->insert(canon(field->fieldName()), field->dataType());
        if (labels && field->displayLabel() != field->fieldName())
            labels->insert(canon(field->fieldName()), field->displayLabel());
    }
    query.first();
    if (query.eof())
        return NewWorkRequest;
    return query.fieldByName(f.title)->asString();
}

bool TQuilChangeHTML::render(qint64 id)
{
    const QList<TChangeRow> rows = readRows(m_database, *m_catalog, id);
    logFieldTypes.clear();
    logDisplayLabels.clear();
    const QString title = readTitle(m_database, *m_catalog, id, &logFieldTypes, &logDisplayLabels);
    return renderRows(id, title, rows);
}
