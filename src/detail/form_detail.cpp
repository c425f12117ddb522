/*
 * Turns the work-request form into template lines for a printed or mailed work request. render
 * parses the tag's option lines as an [Options] section and chooses the form columns: the tag's
 * own, or the definition's four with partners. It maps each name to the dataset's field, folds the
 * columns into bands as wide as the output column count, and writes each row as text, RTF or HTML
 * cells. The object holds only the form definition, which it reads but never changes.
 */
#include "detail/form_detail.h"

#include "core/ini_memo.h"
#include "database/catalog_name_conversion.h"
#include "detail/form_definition.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

#include <algorithm>

namespace {

const QString Options = QStringLiteral("Options");

const QString RtfLabel = QStringLiteral("\\plain\\f2\\fs16\\cf1 ");
const QString RtfValue = QStringLiteral("\\plain\\f2\\fs16\\cf0 ");
const QString HtmlEmptyCell = QStringLiteral("<td height=\"10\"></td><td height=\"10\"></td>");

int defaultColumnCount(TQuilFormDetail::Format format)
{
    return format == TQuilFormDetail::Format::Text ? 1 : 2;
}

int maxColumnCount(TQuilFormDetail::Format format)
{
    switch (format) {
    case TQuilFormDetail::Format::Text:
        return 1;
    case TQuilFormDetail::Format::Rtf:
        return 2;
    case TQuilFormDetail::Format::Html:
        return 4;
    }
    return 1;
}

// The font attributes of a label or value cell: " color=", " size=", " face="
// with the option's value, each left out when empty. A value that could end
// the attribute or the tag (a quote, "<" or ">") is left out as well, so a
// template's parameter cannot break the table's markup.
QString fontAttributes(TIniMemo &options, const QString &prefix)
{
    QString attributes;
    // Values are written without quotes. For example, "red" gives " color=red", and the attributes
    // follow "<font ", so none at all yield "<font >".
    for (const char *name : {"color", "size", "face"}) {
        const QString key = prefix + u'.' + QLatin1String(name);
        const QString value = options.ReadString(Options, key, QString()).trimmed();
        if (value.isEmpty() || value.contains(u'"') || value.contains(u'\'') || value.contains(u'<')
            || value.contains(u'>'))
            continue;
        attributes += u' ' + QLatin1String(name) + u'=' + value;
    }
    return attributes;
}

} // namespace

TQuilFormDetail::TQuilFormDetail(const TFormDefinition &form) : m_form(form) {}

QStringList TQuilFormDetail::render(const QStringList &optionLines, Format format, const Engine::Dataset &workRequests) const
{
    TIniMemo options;
    // The lines get a section header so they can be read as settings; the memo is local and
    // nothing is stored.
    options.SetText(QStringLiteral("[Options]\n") + optionLines.join(u'\n'));
    const bool blankLines = options.ReadBool(Options, QStringLiteral("BlankLines"), true);
    bool countRead = false;
    int columnCount = options.ReadString(Options, QStringLiteral("ColCount"), QString()).trimmed().toInt(&countRead);
    // For example, ColCount 3 with RTF (maximum 2) falls back to 2; Text is always 1.
    if (!countRead || columnCount < 1 || columnCount > maxColumnCount(format))
        columnCount = defaultColumnCount(format);

    // The form columns: the tag's own, else the form's with partners.
    QList<QStringList> formColumns;
    QStringList keys;
    options.ReadSectionKeys(Options, keys);
    // Keys are read in order Col1, Col2 and so on, and the first missing key stops the loop. Col1
    // and Col3 without Col2 therefore give only Col1. A key that is present but empty still counts
    // as a column.
    for (int i = 1; i <= TFormDefinition::ColumnCount; ++i) {
        const QString key = QStringLiteral("Col") + QString::number(i);
        if (!keys.contains(key, Qt::CaseInsensitive))
            break;
        formColumns << options.ReadString(Options, key, QString()).split(u';');
    }
    const bool ownColumns = !formColumns.isEmpty();
    if (!ownColumns) {
        for (int i = 0; i < TFormDefinition::ColumnCount; ++i)
            formColumns << m_form.columnFields(i);
    }

    // Each form column as the dataset's field names, absent fields skipped.
    QList<QStringList> columns;
    for (const QStringList &names : formColumns) {
        QStringList fields;
        for (const QString &name : names) {
            // The name goes through the name conversion, and the placeholders use the dataset's
            // own spelling of the field name.
            const Engine::Field *field = workRequests.findField(CatalogNames::storedFieldName(name));
            if (!field)
                continue;
            fields << field->fieldName();
            if (ownColumns)
                continue;
            // A partner is added right after its field, and only when the partner is not itself on
            // the form, so no field is listed twice.
            const QString partnerName = m_form.partnerOf(field->fieldName());
            const Engine::Field *partner = partnerName.isEmpty() ? nullptr : workRequests.findField(partnerName);
            if (partner && !m_form.isOnForm(partner->fieldName()))
                fields << partner->fieldName();
        }
        columns << fields;
    }

    // Form column i goes to output column i mod n of band i div n; bands are
    // parted by an empty row.
    QList<QStringList> rows; // one entry per output column, empty for an empty cell
    // Form columns fold into bands. For example, with 4 form columns and 2 output columns, band 0
    // holds columns 0 and 1, then comes an empty row, then band 1 holds columns 2 and 3. A band is
    // as tall as its longest column; value(r) fills the shorter ones with empty cells.
    for (qsizetype first = 0; first < columns.size(); first += columnCount) {
        if (first > 0)
            rows << QStringList(columnCount);
        qsizetype height = 0;
        for (qsizetype c = first; c < std::min<qsizetype>(first + columnCount, columns.size()); ++c)
            height = std::max(height, columns.at(c).size());
        for (qsizetype r = 0; r < height; ++r) {
            QStringList row(columnCount);
            // In a last band with fewer columns than the output count, the trailing cells stay
            // empty. For example, 4 form columns over 3 output columns leave band 1 with column 3
            // only.
            for (int out = 0; out < columnCount && first + out < columns.size(); ++out)
                row[out] = columns.at(first + out).value(r);
            rows << row;
        }
    }
    // The cut applies to the rows as built, spacer rows between bands included.
    if (rows.size() > MaxRows)
        rows.resize(MaxRows);

    const bool oneColumn = columnCount == 1;
    // One output column splits the row 30/70; with more, each label/value pair takes 24% and 26%.
    const QString labelWidth = QStringLiteral(" width=") + (oneColumn ? QStringLiteral("30%") : QStringLiteral("24%"));
    const QString valueWidth = QStringLiteral(" width=") + (oneColumn ? QStringLiteral("70%") : QStringLiteral("26%"));
    const QString labelFont = format == Format::Html ? fontAttributes(options, QStringLiteral("Label")) : QString();
    const QString valueFont = format == Format::Html ? fontAttributes(options, QStringLiteral("Value")) : QString();

    QStringList lines;
    // The leading spacer depends only on BlankLines.
    if (blankLines) {
        switch (format) {
        case Format::Text:
            lines << QString();
            break;
        case Format::Rtf:
            lines << QStringLiteral("\\par ");
            break;
        case Format::Html:
            lines << QStringLiteral("<tr><td height=\"10\"></td></tr>");
            break;
        }
    }
    for (const QStringList &row : rows) {
        const bool empty = std::all_of(row.begin(), row.end(), [](const QString &f) { return f.isEmpty(); });
        // Without BlankLines, every row whose cells are all empty is dropped, band spacers
        // included.
        if (empty && !blankLines)
            continue;
        // RTF gathers a whole row into one line. Text gives one line per cell, and HTML gives a
        // "<tr>" line plus one line per cell, with "</tr>" added to the last cell.
        QString rtf;
        if (format == Format::Html)
            lines << QStringLiteral("<tr>");
        for (int out = 0; out < columnCount; ++out) {
            const QString &f = row.at(out);
            const bool first = out == 0;
            const bool last = out == columnCount - 1;
            switch (format) {
            case Format::Text:
                lines << (f.isEmpty() ? QString() : u'[' + f + QStringLiteral("!Label]:\t[") + f + u']');
                break;
            case Format::Rtf:
                if (f.isEmpty())
                    rtf += first ? QStringLiteral("\\par \\tab") : QStringLiteral("\\tab ");
                else
                    rtf += (first ? QStringLiteral("\\par ") : QStringLiteral("\\tab ")) + RtfLabel + u'[' + f
                        + QStringLiteral("!Label]:\\tab ") + RtfValue + u'[' + f + u']';
                break;
            case Format::Html: {
                QString cell = f.isEmpty()
                    ? HtmlEmptyCell
                    : QStringLiteral("<td valign=\"bottom\"") + labelWidth + QStringLiteral("><font ") + labelFont
                        + QStringLiteral(">[") + f + QStringLiteral("!Label]:</font></td> <td valign=\"bottom\"")
                        + valueWidth + QStringLiteral("><font ") + valueFont + QStringLiteral(">[") + f
                        + QStringLiteral("]</font></td>");
                if (last)
                    cell += QStringLiteral("</tr>");
                lines << cell;
                break;
            }
            }
        }
        if (format == Format::Rtf)
            lines << rtf;
    }
    return lines;
}
