/*
 * Holds the work-request form in memory: four columns of lower-cased field names, the set of all
 * those names, an autosize switch and four sizes, all kept in the [LogForm] section of a TIniMemo.
 * load reads the revision stamp first and the section second. save writes the section in one
 * batch, bumps the stamp and reloads. updateIfNeeded reloads only when the stored stamp differs
 * from the one remembered at the last load. applyFieldMarks uses the loaded names to hide or show
 * a dataset's optional fields.
 */
#include "detail/form_definition.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "database/catalog_field_marks.h"
#include "database/catalog_name_conversion.h"
#include "mainview/quil_revisions.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

const QString TFormDefinition::Section = QStringLiteral("LogForm");
const QString TFormDefinition::StampName = QStringLiteral("$workrequestform");

namespace {

QString columnKey(int column)
{
    return QStringLiteral("Col") + QString::number(column);
}

QString sizeKey(int column)
{
    return QStringLiteral("ColSize") + QString::number(column);
}

// A stored size: a whole number that fits; anything else (unreadable,
// negative, too large for the layout's integers) counts as the default.
int readSize(TIniMemo &system, int column)
{
    bool ok = false;
    // The text is trimmed before conversion. For example, " 30 " reads 30, while "abc" or "-5"
    // gives 25.
    const int size = system.ReadString(TFormDefinition::Section, sizeKey(column), QString()).trimmed().toInt(&ok);
    return ok && size >= 0 ? size : TFormDefinition::DefaultColumnSize;
}

} // namespace

TFormDefinition &TFormDefinition::instance()
{
    // Built once, on the first call, over whatever catalog() returns at that moment; every later
    // call returns the same object.
    static TFormDefinition definition(catalog());
    return definition;
}

TFormDefinition::TFormDefinition(const TCatalog &catalog) : m_catalog(catalog)
{
    // Seeds the columns from the defaults, so columns() and isOnForm answer before any load.
    // Unlike readSection, this loop drops no blank or repeated name.
    for (const QString &line : defaultColumns()) {
        QStringList names;
        for (const QString &name : line.split(u';'))
            names << CatalogNames::storedFieldName(name).toLower();
        m_columns << names.join(u';');
        for (const QString &name : names)
            m_formFields.insert(name);
    }
    m_sizes = QList<int>(ColumnCount, DefaultColumnSize);
}

QStringList TFormDefinition::defaultColumns()
{
    return {
        QStringLiteral("_status;_ext_status;_ext_ref_id;company_"),
        QStringLiteral("_product;_target;_project;_nxt_action"),
        QStringLiteral("_author;_co_owner;_owner;_closed_by"),
        QStringLiteral("_req_type;_int_ref_id;_est_effort"),
    };
}

QStringList TFormDefinition::columnFields(int column) const
{
    // Without this guard, split on an empty line would return one empty name instead of an empty
    // list.
    if (column < 0 || column >= m_columns.size() || m_columns.at(column).isEmpty())
        return {};
    return m_columns.at(column).split(u';');
}

bool TFormDefinition::isOnForm(const QString &field) const
{
    return m_formFields.contains(field.toLower());
}

QStringList TFormDefinition::pairedFields() const
{
    return m_catalog.pairedFields();
}

QString TFormDefinition::partnerOf(const QString &field) const
{
    return m_catalog.pairedField(field);
}

void TFormDefinition::load(TIniMemo &system)
{
    trace(QStringLiteral("LoadFormDefinition"), QStringLiteral("$WorkRequestForm"));
    // The stamp is read before the section: a save by another client between
    // the two reads then shows as a newer stamp at the next check, and is
    // loaded then, instead of being taken as already seen.
    rememberStoredStamp();
    readSection(system);
}

void TFormDefinition::readSection(TIniMemo &system)
{
    const QStringList defaults = defaultColumns();
    QStringList columns;
    QSet<QString> fields;
    for (int column = 0; column < ColumnCount; ++column) {
        QString line = system.ReadString(Section, columnKey(column), QString());
        // A missing or blank line means that column's default. A line such as ";" is not blank, so
        // it yields an empty column.
        if (line.trimmed().isEmpty())
            line = defaults.at(column);
        QStringList names;
        for (const QString &stored : line.split(u';')) {
            const QString name = CatalogNames::storedFieldName(stored).toLower();
            // A field shows once: a second mention (in any column) would bind
            // two controls to it.
            if (name.isEmpty() || fields.contains(name))
                continue;
            fields.insert(name);
            names << name;
        }
        columns << names.join(u';');
    }

    const QString autosize = system.ReadString(Section, QStringLiteral("Autosize"), QString()).trimmed();
    // Autosize left out or blank counts as on; only a stored value goes through ReadBool.
    m_autosize = autosize.isEmpty() ? true : system.ReadBool(Section, QStringLiteral("Autosize"), true);
    QList<int> sizes;
    for (int column = 0; column < ColumnCount; ++column)
        sizes << readSize(system, column);

    // The three members are replaced together, after every read, so the previous definition stays
    // in place while the section is being read.
    m_columns = columns;
    m_formFields = fields;
    m_sizes = sizes;
}

void TFormDefinition::rememberStoredStamp()
{
    // Without revisions, the last loaded stamp is kept as it was.
    if (m_revisions)
        m_loadedStamp = m_revisions->readRevision(StampName);
}

bool TFormDefinition::save(TIniMemo &system, const QStringList &columns, bool autosize, const QList<int> &sizes)
{
    // A wrong count returns before anything is written.
    if (columns.size() != ColumnCount)
        return false;
    system.writeBatch([&](TIniMemo &batch) {
        // Erasing the section first means keys that are not rewritten do not survive, such as the
        // old ColSize keys once autosize is switched on.
        batch.EraseSection(Section);
        for (int column = 0; column < ColumnCount; ++column) {
            QStringList names;
            for (const QString &name : columns.at(column).split(u';')) {
                // Names are only trimmed and lower-cased here. Name conversion and dropping of
                // repeats happen when load reads the section back.
                if (!name.trimmed().isEmpty())
                    names << name.trimmed().toLower();
            }
            batch.WriteString(Section, columnKey(column), names.join(u';'));
        }
        batch.WriteBool(Section, QStringLiteral("Autosize"), autosize);
        // With autosize on, no ColSize key is written, so each size reads back as 25.
        if (!autosize) {
            for (int column = 0; column < ColumnCount; ++column) {
                // A missing or negative size is written as 25.
                const int size = column < sizes.size() && sizes.at(column) >= 0 ? sizes.at(column) : DefaultColumnSize;
                batch.WriteInteger(Section, sizeKey(column), size);
            }
        }
    });
    // The stamp is bumped before the reload, so load remembers the new stamp and updateIfNeeded
    // does not treat this client's own save as another client's change.
    if (m_revisions)
        m_revisions->Touch(StampName);
    load(system);
    return true;
}

bool TFormDefinition::updateIfNeeded(TIniMemo &system)
{
    trace(QStringLiteral("UpdateFormDefinition"), QStringLiteral("$WorkRequestForm"));
    // Stamps are compared for exact equality; without revisions the function returns false every
    // time.
    if (!m_revisions || m_revisions->readRevision(StampName) == m_loadedStamp) {
        trace(QStringLiteral("$WorkRequestForm: Up to date"));
        return false;
    }
    trace(QStringLiteral("Update Needed"));
    system.MarkForReload();
    load(system);
    return true;
}

bool TFormDefinition::upgrade(TIniMemo &system)
{
    load(system);
    bool changed = false;
    for (int column = 0; column < ColumnCount; ++column) {
        const QString stored = system.ReadString(Section, columnKey(column), QString());
        // After load, m_columns holds converted, lower-cased names with repeats dropped, so any
        // difference from the raw stored text means the stored form is not yet normalised. For
        // example, "_Status;_Owner" differs from "_status;_owner". Blank lines are skipped because
        // they already stand for the defaults.
        if (!stored.trimmed().isEmpty() && stored != m_columns.at(column))
            changed = true;
    }
    if (!changed)
        return false;
    // The saved columns are the normalised ones, so a second upgrade finds no change and writes
    // nothing.
    return save(system, m_columns, m_autosize, m_sizes);
}

void TFormDefinition::applyFieldMarks(Engine::Dataset &workRequests) const
{
    const QStringList system = m_catalog.nonFormFields();
    for (const auto &field : workRequests.fields()) {
        const QString &name = field->fieldName();
        // The first pass touches optional fields only, and never the catalog's non-form fields;
        // every other field keeps its visibility and tag.
        if (!m_catalog.isOptionalField(name) || system.contains(name, Qt::CaseInsensitive))
            continue;
        if (!isOnForm(name)) {
            field->setVisible(false);
            field->setTag(field->tag() | FieldTags::NotOnForm);
        } else if (field->tag() & FieldTags::NotOnForm) {
            // Hidden here before, back on the form now.
            field->setTag(field->tag() & ~FieldTags::NotOnForm);
            field->setVisible(true);
        }
    }
    // This pass runs after the first, so these fields end up hidden and tagged even when they are
    // on the form.
    for (const QString &name : hiddenInGridFields(m_catalog, CatalogTable::Log)) {
        if (Engine::Field *field = workRequests.findField(name)) {
            field->setVisible(false);
            field->setTag(field->tag() | FieldTags::NotOnForm);
        }
    }
    // The Maintained tag is only ever added here, never cleared.
    for (const QString &name : maintainedFields(m_catalog)) {
        if (Engine::Field *field = workRequests.findField(name))
            field->setTag(field->tag() | FieldTags::Maintained);
    }
}
