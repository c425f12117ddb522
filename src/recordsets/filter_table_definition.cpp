// The record-set definition in a settings text: table, index, sort, range,
// columns, title and filter under a prefix. Names read from a stored text
// are accepted only when the database knows them (a table of the database,
// an index of the table, a field of the table), so a shared definition file
// cannot change what a statement does.

#include "recordsets/filter_table.h"

#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/trace.h"
#include "database/catalog_field_marks.h"
#include "database/sql_dialect.h"
#include "platform/engine/database.h"
#include "platform/engine/field.h"
#include "recordsets/filter_hooks.h"
#include "recordsets/filter_table_hooks.h"

#include <algorithm>

using Engine::FieldType;

namespace {

// Builds a section name: "Table" with no prefix, "Main:Table" with the prefix "Main".
QString section(const QString &prefix, const char *name)
{
    return prefix.isEmpty() ? QString::fromLatin1(name) : prefix + u':' + QString::fromLatin1(name);
}

QString keyOfLine(const QString &line)
{
    // Without '=' the whole line is the key and valueOfLine gives an empty value; "Owner=5" splits
    // into "Owner" and "5".
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? line : line.left(equals);
}

QString valueOfLine(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1);
}

} // namespace

// Gives null when there is no database, the name is not a plain identifier, or the database has no
// such table; otherwise the database's description of it.
const Engine::TableDef *TFilterTable::knownTable(const QString &name) const
{
    if (!database() || !Engine::isPlainIdentifier(name) || !database()->tableExists(name))
        return nullptr;
    return &database()->describeTable(name);
}

// Stored texts name fields in the logical form ("_OWNER") or as the tables
// spell them ("OWNER_"): the hook's reading is tried first, then the name as
// it stands, so both forms name the same field.
QString TFilterTable::knownStoredField(const QString &storedName,
                                       const std::function<QString(const QString &, const QString &)> &hook) const
{
    // Spaces around a stored name are ignored.
    const QString name = storedName.trimmed();
    if (hook) {
        const QString known = knownFieldName(hook(tableName(), name));
        if (!known.isEmpty())
            return known;
    }
    return knownFieldName(name);
}

// A field of the open dataset answers first, in its own spelling. Otherwise the table description
// is searched case-insensitively and the name is returned as given. An unknown name gives an empty
// string, which callers take as a reason to drop it.
QString TFilterTable::knownFieldName(const QString &name) const
{
    if (Engine::Field *field = findField(name))
        return field->fieldName();
    if (const Engine::TableDef *def = knownTable(tableName())) {
        for (const Engine::FieldDef &field : def->fields) {
            // Known to the database; the stored spelling stays (names match without regard to case).
            if (field.name.compare(name, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    return QString();
}

// Closes the set, then reads the table, its index or sort fields, settings and columns under the
// prefix. An unknown table, or any KestError while reading, closes the set and throws one message
// naming the file; the cause goes only to the trace. Mode 2 reads the columns without applying
// them; other modes apply them when fields exist; mode 3 also opens the set and applies columns
// and looks to its fields. Returns true or throws.
bool TFilterTable::LoadDefinition(TIniMemo &ini, const QString &prefix, const Engine::Dataset *templateDataset, int mode)
{
    close();
    const QString table = section(prefix, "Table");
    try {
        QString name = ini.ReadString(table, QStringLiteral("TableName"), QString()).trimmed();
        // On a dialect with upper-case table names the stored name is upper-cased before lookup.
        if (FilterHooks::dialect().sql().upperCaseTableNames())
            name = name.toUpper();
        // Missing keys leave the current database name and table type as they are.
        m_databaseName = ini.ReadString(table, QStringLiteral("DatabaseName"), m_databaseName);
        m_tableType = ini.ReadInteger(table, QStringLiteral("TableType"), m_tableType);
        // The hook's reading of the name first (an old or logical name), then the name as stored.
        const Engine::TableDef *def = nullptr;
        if (const auto &hook = FilterTableHooks::hooks().tableName)
            def = knownTable(hook(name));
        if (!def)
            def = knownTable(name);
        if (!def)
            throw KestError(QStringLiteral("Unknown table \"%1\".").arg(name));
        setTableName(def->name);

        const QString storedIndex = ini.ReadString(table, QStringLiteral("IndexName"), QString()).trimmed();
        QStringList candidates;
        if (const auto &hook = FilterTableHooks::hooks().indexName)
            candidates << hook(def->name, storedIndex);
        candidates << storedIndex;
        QString index;
        // The hook's reading is tried before the stored name, and the first one that names an
        // index of the table wins, taking the index's own spelling.
        for (const QString &candidate : std::as_const(candidates)) {
            for (const Engine::IndexDef &known : def->indexes) {
                if (index.isEmpty() && !candidate.isEmpty() && known.name.compare(candidate, Qt::CaseInsensitive) == 0)
                    index = known.name;
            }
        }
        if (index.isEmpty() && !storedIndex.isEmpty())
            trace(QStringLiteral("Unknown index dropped"), storedIndex);
        if (!index.isEmpty()) {
            setIndexName(index);
        } else {
            // With no usable index name, the stored sort field list is used; each name must be a
            // known field, and unknown ones are dropped from the list.
            QStringList fields;
            for (const QString &field : ini.ReadString(table, QStringLiteral("IndexFieldNames"), QString()).split(u';', Qt::SkipEmptyParts)) {
                const QString known = knownStoredField(field, FilterTableHooks::hooks().sortName);
                if (!known.isEmpty())
                    fields << known;
            }
            m_indexName.clear();
            setIndexFieldNames(fields.join(u';'));
        }

        // Sorts, ranges and filter are emptied first, so parts that IniOptions keep ReadSettings
        // from reading do not carry over from the previous table.
        Sorts.clear();
        RangeList.clear();
        m_rangeActive = false;
        m_rangeConditions->clear();
        m_filter->clear();
        ReadSettings(ini, prefix);
        if (mode == 2) {
            ReadColumns(ini, prefix);
        } else {
            ReadColumns(ini, prefix);
            if (fieldCount() > 0)
                ApplyColumns();
        }
        // Template looks are copied without position or visibility.
        if (templateDataset)
            CopyFieldLooks(*templateDataset, false);
        // Only after open do the fields exist, so columns and template looks are applied again to
        // them.
        if (mode == 3) {
            open();
            ApplyColumns();
            if (templateDataset)
                CopyFieldLooks(*templateDataset, false);
        }
    } catch (const KestError &error) {
        trace(QStringLiteral("LoadDefinition"), error.message());
        close();
        ErrorMessage = QStringLiteral("Unable to read table information: \rFile: ") + ini.FileName();
        throw KestError(ErrorMessage);
    }
    return true;
}

void TFilterTable::ReadSettings(TIniMemo &ini, const QString &prefix)
{
    // Each part is read only when its IniOptions flag does not exclude it.
    if (!IniOptions.testFlag(FiltSortIniOption::excludeFilters)) {
        // The filter is bound to this table only when fields exist, and it accepts only field
        // names the table knows.
        m_filter->Bind(fieldCount() > 0 ? this : nullptr);
        m_filter->LoadFromIni(ini, prefix, [this](const QString &name) { return !knownFieldName(name).isEmpty(); });
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeSorts)) {
        Sorts.clear();
        QStringList keys;
        ini.ReadSectionKeys(section(prefix, "Sorts"), keys);
        for (const QString &name : std::as_const(keys)) {
            const QString known = knownStoredField(name, FilterTableHooks::hooks().sortName);
            // Sort names that are unknown or already present, in any case, are skipped.
            if (!known.isEmpty() && !Sorts.contains(known, Qt::CaseInsensitive))
                Sorts << known;
        }
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeRanges)) {
        QStringList lines;
        ini.ReadSectionLines(section(prefix, "Range"), lines);
        RangeList.clear();
        for (const QString &line : std::as_const(lines)) {
            // A logical name becomes the table's; the values stay as stored.
            const QString key = keyOfLine(line);
            const QString known = knownStoredField(key, FilterTableHooks::hooks().sortName);
            if (known.isEmpty())
                continue;
            // A line whose key resolves to another spelling gets the known name put in front of
            // the rest of the line: key "A" known as "B" turns "A=5" into "B=5"; a key that
            // matches apart from case stays as written.
            RangeList << (known.compare(key.trimmed(), Qt::CaseInsensitive) == 0 ? line : known + line.mid(key.size()));
        }
        // The hook may change the range lines before they are used.
        if (BeforeIniOpenRange)
            BeforeIniOpenRange(*this, RangeList);
        m_rangeActive = ini.ReadBool(section(prefix, "Table"), QStringLiteral("Range"), false);
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeTitle)) {
        TitleLines.clear();
        // The count comes from a shared file: a title is a line or two, and a
        // count like 2000000000 must not keep every client reading keys that
        // are not there.
        const int count = std::clamp(ini.ReadInteger(section(prefix, "Table"), QStringLiteral("TitleLines"), 0), 0,
                                     MaxTitleLines);
        for (int k = 0; k < count; ++k)
            TitleLines << ini.ReadString(section(prefix, "Table"), QStringLiteral("TitleLine.%1").arg(k), QString());
    }
    // The stored SortOrFilter flag counts only when there is a sort or a filter to apply.
    m_sortOrFilter = (!Sorts.isEmpty() || !m_filter->isEmpty())
        && ini.ReadBool(section(prefix, "Table"), QStringLiteral("SortOrFilter"), false);
}

// Keeps, in section order, each field whose line has the value "1"; names pass the column hook and
// must be known, and repeats in any case are dropped.
void TFilterTable::ReadColumns(TIniMemo &ini, const QString &prefix)
{
    if (IniOptions.testFlag(FiltSortIniOption::excludeFields))
        return;
    QStringList lines;
    ini.ReadSectionLines(section(prefix, "Fields"), lines);
    Columns.clear();
    for (const QString &line : std::as_const(lines)) {
        if (valueOfLine(line).trimmed() != QLatin1String("1"))
            continue;
        const QString known = knownStoredField(keyOfLine(line), FilterTableHooks::hooks().columnName);
        if (!known.isEmpty() && !Columns.contains(known, Qt::CaseInsensitive))
            Columns << known;
    }
}

// With no column list, a field whose label is still its name gets a label made from that name.
// With a list, every field is hidden, the listed ones are shown at positions 0, 1, and so on, and
// the rest follow. Key fields then move to the front and the others keep their order. Example:
// columns C, A over fields A, B, C, ID with key ID end as ID, C, A, B.
void TFilterTable::ApplyColumns()
{
    if (fieldCount() == 0)
        return;
    if (Columns.isEmpty()) {
        for (const auto &field : fields()) {
            if (field->displayLabel() == field->fieldName())
                field->setDisplayLabel(labelFromFieldName(field->fieldName()));
        }
    } else {
        int position = 0;
        for (const auto &field : fields())
            field->setVisible(false);
        for (const QString &name : std::as_const(Columns)) {
            if (Engine::Field *field = findField(name)) {
                field->setVisible(true);
                field->setPosition(position++);
            }
        }
        for (const auto &field : fields()) {
            if (!field->isVisible())
                field->setPosition(position++);
        }
    }
    // The primary index's fields (or the identifier) lead.
    QStringList leading = keyFields();
    if (leading.isEmpty() && m_idField)
        leading << m_idField->fieldName();
    QList<Engine::Field *> ordered;
    for (const QString &name : std::as_const(leading)) {
        if (Engine::Field *field = findField(name))
            ordered << field;
    }
    QList<Engine::Field *> rest;
    for (const auto &field : fields()) {
        if (!ordered.contains(field.get()))
            rest << field.get();
    }
    std::stable_sort(rest.begin(), rest.end(), [](const Engine::Field *a, const Engine::Field *b) { return a->position() < b->position(); });
    int position = 0;
    for (Engine::Field *field : std::as_const(ordered))
        field->setPosition(position++);
    for (Engine::Field *field : std::as_const(rest))
        field->setPosition(position++);
}

// The stored column list when there is one; otherwise visible, non-calculated fields of simple
// type, in position order.
QStringList TFilterTable::visibleColumns() const
{
    if (!Columns.isEmpty())
        return Columns;
    QList<const Engine::Field *> shown;
    for (const auto &field : fields()) {
        if (field->isVisible() && Engine::isSimpleType(field->dataType()) && !field->isCalculated())
            shown << field.get();
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Engine::Field *a, const Engine::Field *b) { return a->position() < b->position(); });
    QStringList names;
    for (const Engine::Field *field : std::as_const(shown))
        names << field->fieldName();
    return names;
}

void TFilterTable::SaveDefinition(TIniMemo *ini, const QString &prefix)
{
    // A null ini pointer is rejected before anything is written.
    if (!ini)
        throw KestError(QStringLiteral("Null ini file pointer."));
    try {
        // Written into a copy in one locked write: a definition that cannot be written leaves
        // the text untouched, and other clients never read it half-written.
        ini->writeBatch([&](TIniMemo &batch) { writeDefinition(batch, prefix); });
        // The change marks are cleared only after the write succeeded.
        clearChanges();
    } catch (const KestError &error) {
        trace(QStringLiteral("SaveDefinition"), error.message());
        // The message names the database, table and file; the cause goes only to the trace.
        throw KestError(QStringLiteral("Unable to save table: ") + m_databaseName + tableName() + QStringLiteral("\rFile: ")
                        + ini->FileName());
    }
}

// The Table section is always erased and rewritten; Fields, Sorts and Range are erased only when
// IniOptions do not exclude them, so excluded sections keep what was stored. An index name is
// written when set, otherwise the sort field list, so LoadDefinition reads back whichever one is
// present.
void TFilterTable::writeDefinition(TIniMemo &ini, const QString &prefix)
{
    const QString table = section(prefix, "Table");
    ini.EraseSection(table);
    if (!IniOptions.testFlag(FiltSortIniOption::excludeFields))
        ini.EraseSection(section(prefix, "Fields"));
    if (!IniOptions.testFlag(FiltSortIniOption::excludeSorts))
        ini.EraseSection(section(prefix, "Sorts"));
    if (!IniOptions.testFlag(FiltSortIniOption::excludeRanges))
        ini.EraseSection(section(prefix, "Range"));

    ini.WriteString(table, QStringLiteral("TableName"), tableName());
    ini.WriteString(table, QStringLiteral("DatabaseName"), m_databaseName);
    ini.WriteInteger(table, QStringLiteral("TableType"), m_tableType);
    if (!m_indexName.isEmpty())
        ini.WriteString(table, QStringLiteral("IndexName"), m_indexName);
    else
        ini.WriteString(table, QStringLiteral("IndexFieldNames"), indexFieldNames());
    ini.WriteBool(table, QStringLiteral("SortOrFilter"), m_sortOrFilter);
    if (!IniOptions.testFlag(FiltSortIniOption::excludeRanges))
        ini.WriteBool(table, QStringLiteral("Range"), m_rangeActive);
    if (!IniOptions.testFlag(FiltSortIniOption::excludeTitle)) {
        ini.WriteInteger(table, QStringLiteral("TitleLines"), int(TitleLines.size()));
        for (int k = 0; k < TitleLines.size(); ++k)
            ini.WriteString(table, QStringLiteral("TitleLine.%1").arg(k), TitleLines.at(k));
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeFields)) {
        for (const QString &name : visibleColumns())
            ini.WriteString(section(prefix, "Fields"), name, QStringLiteral("1"));
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeSorts)) {
        for (const QString &name : std::as_const(Sorts))
            ini.WriteString(section(prefix, "Sorts"), name, QString());
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeRanges)) {
        QStringList lines = RangeList;
        if (BeforeIniSaveRange)
            BeforeIniSaveRange(*this, lines);
        // Range lines are split at their first '=' back into key and value.
        for (const QString &line : std::as_const(lines))
            ini.WriteString(section(prefix, "Range"), keyOfLine(line), valueOfLine(line));
    }
    if (!IniOptions.testFlag(FiltSortIniOption::excludeFilters))
        m_filter->SaveToIni(ini, prefix);
}

// Erases every section of the definition, Translations included, whatever IniOptions say; the
// filter erases its own.
void TFilterTable::EraseDefinition(TIniMemo &ini, const QString &prefix)
{
    for (const char *name : {"Table", "Fields", "Sorts", "Range", "Translations"})
        ini.EraseSection(section(prefix, name));
    m_filter->EraseFromIni(ini, prefix);
}

// Closes, then takes the database, table, master link and event handlers from source, and the set
// becomes read-only. From another TFilterTable the whole definition is copied; from any other
// table only its index name or index field names. Missing calculated fields are added, and the
// looks of every source field are kept in m_pendingLooks.
void TFilterTable::AssignFrom(const Engine::Table &source)
{
    close();
    setDatabase(source.database());
    setTableName(source.tableName());
    setReadOnly(true);
    setMasterFields(source.masterFields());
    setMasterSource(source.masterSource());
    beforeOpen = source.beforeOpen;
    onCalcFields = source.onCalcFields;
    onRowsRead = source.onRowsRead;
    if (const auto *other = dynamic_cast<const TFilterTable *>(&source)) {
        m_indexName = other->m_indexName;
        // The base index name is set as well as m_indexName; sort field names are copied only when
        // the other table has no base index name.
        Table::setIndexName(other->Table::indexName());
        if (other->Table::indexName().isEmpty() && !other->indexFieldNames().isEmpty())
            setIndexFieldNames(other->indexFieldNames());
        IDFieldName = other->IDFieldName;
        Sorts = other->Sorts;
        Translations = other->Translations;
        DateFields = other->DateFields;
        m_filter->Assign(other->filter());
        RangeList = other->RangeList;
        m_rangeActive = other->m_rangeActive;
        m_sortOrFilter = other->m_sortOrFilter;
        TitleLines = other->TitleLines;
        Columns = other->Columns;
        m_databaseName = other->m_databaseName;
        m_tableType = other->m_tableType;
    } else if (!source.indexName().isEmpty()) {
        Table::setIndexName(source.indexName());
    } else if (!source.indexFieldNames().isEmpty()) {
        setIndexFieldNames(source.indexFieldNames());
    }
    // Calculated fields and the looks of every field.
    for (const auto &field : source.fields()) {
        if (field->isCalculated() && !findField(field->fieldName()))
            addCalculatedField(field->fieldName(), field->dataType(), field->size());
    }
    m_pendingLooks.clear();
    for (const auto &field : source.fields())
        m_pendingLooks.append({field->fieldName(), field->displayLabel(), field->displayWidth(), field->position(),
                               field->isVisible()});
}

// Fields are matched by name, and source fields missing here are skipped. Labels, widths and the
// catalog marks are copied; the other tag bits stay. Example: a target with a sort mark and
// Hidden, and a source with only NotOnForm, ends with the sort mark and NotOnForm. Position and
// visibility are copied only with withOrder.
void TFilterTable::CopyFieldLooks(const Engine::Dataset &source, bool withOrder)
{
    for (const auto &from : source.fields()) {
        Engine::Field *to = findField(from->fieldName());
        if (!to)
            continue;
        to->setDisplayLabel(from->displayLabel());
        to->setDisplayWidth(from->displayWidth());
        // What the catalog and the form say of a field (hidden from lists,
        // kept by the program, off the form) goes with its looks; the sort
        // and filter marks are this table's own.
        constexpr int CatalogMarks = FieldTags::Hidden | FieldTags::Maintained | FieldTags::NotOnForm;
        to->setTag((to->tag() & ~CatalogMarks) | (from->tag() & CatalogMarks));
        if (withOrder) {
            to->setPosition(from->position());
            to->setVisible(from->isVisible());
        }
    }
}

// Range and sort-or-filter are switched on when there is something for them, never off. An open
// set then rebinds its filter, resets field tags, applies the range and scans or refreshes as
// needed.
void TFilterTable::RefreshDefinition()
{
    if (!RangeList.isEmpty())
        m_rangeActive = true;
    if (!Sorts.isEmpty() || !m_filter->isEmpty())
        m_sortOrFilter = true;
    if (isActive()) {
        bindFilter();
        setFieldTags();
        if (m_rangeActive)
            applyRange();
        if (scanningNeeded())
            Scan();
        else
            refresh();
    }
}

void TFilterTable::ApplyDefinition()
{
    setSortOrFilter(!Sorts.isEmpty() || !m_filter->isEmpty());
}

void TFilterTable::RemoveFieldCondition(const QString &fieldName)
{
    m_filter->RemoveField(fieldName);
}

bool TFilterTable::HasFieldCondition(const QString &fieldName, bool combined) const
{
    // Combined asks the filter for its own lookup; otherwise the plain items are searched by field
    // name, ignoring case.
    if (combined)
        return m_filter->IndexOfField(fieldName) >= 0;
    for (int i = 0; i < m_filter->count(); ++i) {
        if (m_filter->item(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TFilterTable::AddSort(const QString &fieldName)
{
    // A name already sorted on, in any case, is not added again.
    if (!IsSortField(fieldName))
        Sorts << fieldName;
}

void TFilterTable::RemoveSort(const QString &fieldName)
{
    // Walks backwards so removeAt does not skip an entry; every spelling of the name is removed.
    for (qsizetype i = Sorts.size() - 1; i >= 0; --i) {
        if (Sorts.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            Sorts.removeAt(i);
    }
}

bool TFilterTable::IsSortField(const QString &fieldName) const
{
    return Sorts.contains(fieldName, Qt::CaseInsensitive);
}

void TFilterTable::SetTitle(const QString &title)
{
    // Any earlier title lines are replaced by this single line.
    TitleLines = {title};
}

QString TFilterTable::Title() const
{
    // The first title line, or an empty string when there is none.
    return TitleLines.value(0);
}
