#include "database/linked_row_fields.h"

#include "database/catalog.h"
#include "database/catalog_calculated_fields.h"
#include "platform/engine/dataset.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/engine/query.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>

namespace LinkedRowFields {

namespace {

using Engine::Dataset;
using Engine::Field;
using Engine::FieldType;

// The rows of one request's relations are few; a dataset scrolled over very
// many requests starts its memory of titles afresh rather than growing on.
constexpr int MaxRememberedTitles = 1000;

void addMissingFields(Dataset &dataset, const TCatalog &catalog, CatalogTable table)
{
    for (const Engine::FieldDef &def : calculatedFields(catalog, table))
        dataset.ensureCalculatedField(def.name, def.type, def.size);
}

// The number in a field, none when the field is missing or empty.
std::optional<qint64> number(const Dataset &dataset, const QString &name)
{
    const Field *field = dataset.findField(name);
    if (!field || field->isNull())
        return std::nullopt;
    return field->asInteger();
}

QString text(const Dataset &dataset, const QString &name)
{
    const Field *field = dataset.findField(name);
    return field ? field->asString() : QString();
}

// Text cut to what the field holds: a stored title or file name may be longer
// than the calculated field that shows it.
void setText(Dataset &dataset, const QString &name, const QString &value)
{
    Field *field = dataset.fieldByName(name);
    field->setValue(field->size() > 0 ? value.left(field->size()) : value);
}

// The calculations are function objects of their own types, so that a second
// install can see that the dataset's handler is one of them already.
struct RelationRowsCalc
{
    Dataset::Event previous;
    Engine::Database *database;
    QString typeDesc, relTitle, relation, otherId;
    QString titleSql;
    std::shared_ptr<QHash<qint64, QString>> titles;

    QString titleOf(qint64 id) const
    {
        const auto known = titles->constFind(id);
        if (known != titles->constEnd())
            return *known;
        Engine::Query query(database, titleSql);
        query.setParam(QStringLiteral("id"), id, FieldType::Integer);
        query.open();
        const QString title = query.isEmpty() ? QString() : query.field(0)->asString();
        if (titles->size() >= MaxRememberedTitles)
            titles->clear();
        titles->insert(id, title);
        return title;
    }

    void operator()(Dataset &dataset) const
    {
        if (previous)
            previous(dataset);
        const std::optional<qint64> kind = number(dataset, relation);
        setText(dataset, typeDesc, kind ? relationKindName(int(*kind)) : QString());
        const std::optional<qint64> other = number(dataset, otherId);
        setText(dataset, relTitle, other ? titleOf(*other) : QString());
    }
};

struct AttachmentRowsCalc
{
    Dataset::Event previous;
    QString typeDesc, shortName, attachType, attachName, longName;

    void operator()(Dataset &dataset) const
    {
        if (previous)
            previous(dataset);
        const std::optional<qint64> kind = number(dataset, attachType);
        setText(dataset, typeDesc, kind ? attachmentKindText(int(*kind)) : QString());
        setText(dataset, shortName,
                attachmentDisplayName(text(dataset, longName), text(dataset, attachName), kind ? int(*kind) : -1));
    }
};

struct NoteRowsCalc
{
    Dataset::Event previous;
    QString noteId, commentId;

    void operator()(Dataset &dataset) const
    {
        if (previous)
            previous(dataset);
        // A note being written has no number yet, and so no place among the rows.
        const Field *key = dataset.findField(commentId);
        if (key && key->isNull())
            return;
        const qint64 row = dataset.recNo();
        if (row <= 0)
            return;
        dataset.fieldByName(noteId)->setValue(dataset.recordCount() - row + 1);
    }
};

template<class Calc>
bool installed(const Dataset &dataset)
{
    return dataset.onCalcFields.target<Calc>() != nullptr;
}

} // namespace

QString relationKindName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Peer");
    case 1:
        return QStringLiteral("Parent");
    case 2:
        return QStringLiteral("Child");
    case 3:
        return QStringLiteral("Dependant");
    default:
        return QString::number(kind);
    }
}

QString attachmentKindText(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Linked to: ");
    case 1:
        return QStringLiteral("Copied from: ");
    case 2:
        return QStringLiteral("Copied and linked to: ");
    default:
        return QString();
    }
}

QString attachmentDisplayName(const QString &longName, const QString &storedName, int kind)
{
    const QString described = longName.trimmed();
    if (!described.isEmpty())
        return described;
    // Stored names come from clients on any system, so both separators count.
    const qsizetype slash = std::max(storedName.lastIndexOf(QLatin1Char('/')), storedName.lastIndexOf(QLatin1Char('\\')));
    const QString fileName = storedName.mid(slash + 1);
    if (fileName.isEmpty())
        return storedName;
    if (kind != 2)
        return fileName;
    // A copy is named "Req_" + request number + "_" + attachment number + "_"
    // + the source file's name; only that exact shape is cut.
    static const QRegularExpression copyPrefix(QStringLiteral("^Req_[0-9]+_[0-9]+_"));
    const QRegularExpressionMatch match = copyPrefix.match(fileName);
    if (!match.hasMatch() || match.capturedEnd() >= fileName.size())
        return fileName;
    return fileName.mid(match.capturedEnd());
}

void installRelationRows(Engine::Dataset &relations, Engine::Database *database, const TCatalog &catalog)
{
    if (!database)
        throw Engine::EngineError(Engine::ErrorCode::InvalidState,
                                  QStringLiteral("The relation rows have no database to read titles from."));
    if (installed<RelationRowsCalc>(relations))
        return;
    addMissingFields(relations, catalog, CatalogTable::LogRel);
    const TFieldNames &f = catalog.fields();
    // The id is always bound, never written into the text.
    const QString titleSql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id").arg(f.title, catalog.tableName(CatalogTable::Log), f.id);
    auto titles = std::make_shared<QHash<qint64, QString>>();

    // Titles may have changed by the time the rows are opened again.
    Dataset::Event previousAfterClose = relations.afterClose;
    relations.afterClose = [previousAfterClose, titles](Dataset &dataset) {
        titles->clear();
        if (previousAfterClose)
            previousAfterClose(dataset);
    };
    relations.onCalcFields = RelationRowsCalc{
        relations.onCalcFields, database, f.typeDesc, f.relTitle, f.relation, f.otherId, titleSql, titles};
}

void installAttachmentRows(Engine::Dataset &attachments, const TCatalog &catalog)
{
    if (installed<AttachmentRowsCalc>(attachments))
        return;
    addMissingFields(attachments, catalog, CatalogTable::LogAtt);
    const TFieldNames &f = catalog.fields();
    attachments.onCalcFields =
        AttachmentRowsCalc{attachments.onCalcFields, f.typeDesc, f.shortName, f.attachType, f.attachName, f.longName};
}

void installNoteRows(Engine::Dataset &notes, const TCatalog &catalog)
{
    if (installed<NoteRowsCalc>(notes))
        return;
    addMissingFields(notes, catalog, CatalogTable::LogCmt);
    const TFieldNames &f = catalog.fields();
    notes.onCalcFields = NoteRowsCalc{notes.onCalcFields, f.noteId, f.commentId};
}

} // namespace LinkedRowFields
