#include "mainview/export_csv.h"

#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

using Engine::Field;
using Engine::FieldType;

enum class CsvKind { Quoted, Plain, Skipped };

CsvKind kindOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Time:
    case FieldType::DateTime:
        return CsvKind::Quoted;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Boolean:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::AutoInc:
        return CsvKind::Plain;
    default:
        return CsvKind::Skipped;
    }
}

// A spreadsheet runs a cell that starts with "=", "+", "-" or "@" as a formula
// (and some read one after a leading tab or carriage return): a work request
// titled "=HYPERLINK(...)" would run on the reader's machine. Such a text gets
// an apostrophe in front, the mark spreadsheet programs themselves use for
// "this is text"; the rest of the text stays as it was. A text that is just a
// number ("-12", "+3.5") cannot run anything and stays readable as a number.
QString spreadsheetSafe(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !formulaStarts.contains(text.front()))
        return text;
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (plainNumber.match(text).hasMatch())
        return text;
    return QLatin1Char('\'') + text;
}

QString quoted(const QString &text)
{
    QString result = spreadsheetSafe(text);
    result.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}

// Plain values as stored, numbers with "." and no group separators.
QString plainValue(const Field &field)
{
    if (field.isNull())
        return QString();
    switch (field.dataType()) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return QString::number(field.asFloat(), 'g', 15);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return QString::number(field.asInteger());
    default:
        return field.text();
    }
}

// One line: written columns joined by ",", a skipped column adding an empty
// one only after something was written.
template<typename Cell>
QString csvLine(const QList<const Field *> &columns, Cell cell)
{
    QString line;
    bool written = false;
    for (const Field *field : columns) {
        const CsvKind kind = kindOf(field->dataType());
        if (kind == CsvKind::Skipped) {
            if (written)
                line += QLatin1Char(',');
            continue;
        }
        if (written)
            line += QLatin1Char(',');
        line += cell(*field, kind);
        written = true;
    }
    return line;
}

QList<const Field *> exportedColumns(const TFilterTable &table)
{
    QList<const Field *> columns;
    for (const auto &field : table.fields())
        if (field->isVisible())
            columns << field.get();
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Field *a, const Field *b) { return a->position() < b->position(); });
    return columns;
}

} // namespace

bool ExportCSV(TFilterTable &table, const QString &fileName, QString *error)
{
    const bool useQuery = table.UseQuery();
    const Engine::Dataset::Bookmark position = table.isActive() ? table.bookmark() : Engine::Dataset::Bookmark();
    auto restore = [&] {
        if (table.UseQuery() != useQuery)
            table.setUseQuery(useQuery);
        if (table.isActive() && !position.isEmpty())
            table.gotoBookmark(position);
    };
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        restore();
        return false;
    };

    if (!table.isActive())
        return fail(QStringLiteral("The record set is not open."));
    if (useQuery)
        table.setUseQuery(false);

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString());

    const QList<const Field *> columns = exportedColumns(table);
    auto write = [&](const QString &line) { file.write(line.toUtf8() + "\r\n"); };
    try {
        write(csvLine(columns, [](const Field &field, CsvKind) { return quoted(field.displayLabel()); }));
        table.disableControls();
        for (table.first(); !table.eof(); table.next())
            write(csvLine(columns, [](const Field &field, CsvKind kind) {
                return kind == CsvKind::Quoted ? quoted(field.text()) : plainValue(field);
            }));
        table.enableControls();
    } catch (const KestError &engineError) {
        table.enableControls();
        file.cancelWriting();
        return fail(engineError.message());
    }
    if (!file.commit())
        return fail(file.errorString());
    restore();
    return true;
}
