/*
 * Reads an installation's table renames, field renames and default column widths from the system
 * settings and applies them to the catalog or to a dataset. applyAtStartup installs the
 * [TableRenames] mapper and, when asked, applies it to the listed tables and then renames the
 * fields. It applies the mapper to People last in every case. The field renames section is named
 * after the Log table, and applyAtStartup reads it only after the mapper has been applied to the
 * listed tables, Log among them. Default widths are read per table and set on whichever dataset
 * fields match.
 */
#include "detail/table_mapper.h"

#include "core/ini_memo.h"
#include "database/catalog.h"
#include "database/catalog_name_conversion.h"
#include "platform/engine/dataset.h"
#include "platform/engine/field.h"

const QString TableMapper::TableRenamesSection = QStringLiteral("TableRenames");

TableMapper::TableMapper(TIniMemo &system) : m_system(system) {}

// The order here is the order in which applyAtStartup applies the mapper. Log must stay in the
// list because fieldRenamesSection reads its name.
QList<CatalogTable> TableMapper::renamedTables()
{
    using T = CatalogTable;
    return {T::Log, T::Project, T::Priority, T::LogCmt, T::Status, T::ExtStat, T::Company, T::Target, T::LogRel};
}

// These are logical names. applyFieldRenames looks each one up under the physical name that
// CatalogNames derives from it.
QStringList TableMapper::renamedFields()
{
    return {
        QStringLiteral("_First_Name"),  QStringLiteral("_Last_Name"),
        QStringLiteral("_Net_Login"),   QStringLiteral("_Default_Project"),
        QStringLiteral("_Project"),     QStringLiteral("_Perm"),
        QStringLiteral("_DESCRIPTION"), QStringLiteral("_Discuss"),
        QStringLiteral("_Nxt_Action"),  QStringLiteral("_ID"),
        QStringLiteral("_OTHER_ID"),    QStringLiteral("_Title"),
        QStringLiteral("_Comment_ID"),  QStringLiteral("_Comment_Date"),
        QStringLiteral("_Updated_By"),  QStringLiteral("_UPDATED"),
        QStringLiteral("_UPDATED_BY"),  QStringLiteral("_DISCUSS_BY"),
        QStringLiteral("_CLOSE_DATE"),  QStringLiteral("_CLOSED_BY"),
        QStringLiteral("_OPEN_DATE"),   QStringLiteral("_Password"),
        QStringLiteral("_OWNER"),       QStringLiteral("_PRIORITY"),
        QStringLiteral("_CO_OWNER"),    QStringLiteral("_Resolution"),
        QStringLiteral("_Res_Author"),  QStringLiteral("_Res_Update"),
        QStringLiteral("_AUTHOR"),      QStringLiteral("_Approved"),
        QStringLiteral("_STATUS"),
    };
}

void TableMapper::applyAtStartup(TCatalog &catalog, bool fieldRenames)
{
    QStringList lines;
    // Every line of the section goes to renamesMapper, which builds the catalog's name mapping
    // from them.
    m_system.ReadSectionLines(TableRenamesSection, lines);
    catalog.setTableNameMapper(TCatalog::renamesMapper(lines));
    if (fieldRenames) {
        catalog.applyTableNameMapper(renamedTables());
        applyFieldRenames(catalog);
    }
    // People is mapped whether or not field renames are on.
    catalog.applyTableNameMapper({CatalogTable::People});
}

QString TableMapper::fieldRenamesSection(const TCatalog &catalog)
{
    // For example, with the Log table named LOG the section is "LOG:FieldRenames".
    return catalog.tableName(CatalogTable::Log) + QStringLiteral(":FieldRenames");
}

void TableMapper::applyFieldRenames(TCatalog &catalog)
{
    const QString section = fieldRenamesSection(catalog);
    for (const QString &logical : renamedFields()) {
        // The key is the physical field name. A missing or blank value leaves that field's name as
        // it is.
        const QString newName =
            m_system.ReadString(section, CatalogNames::physicalFieldName(logical), QString()).trimmed();
        if (newName.isEmpty())
            continue;
        // The catalog checks the new name and names the rename when it refuses it.
        catalog.renameField(logical, newName);
    }
}

QString TableMapper::mappedFieldName(const TCatalog &catalog, const QString &fieldName)
{
    // Unlike applyFieldRenames, this looks up the name exactly as given, without converting it to
    // a physical name.
    const QString newName = m_system.ReadString(fieldRenamesSection(catalog), fieldName, QString()).trimmed();
    return newName.isEmpty() ? fieldName : newName;
}

QHash<QString, int> TableMapper::defaultWidths(const QString &tableName)
{
    QHash<QString, int> widths;
    QStringList lines;
    m_system.ReadSectionLines(tableName + QStringLiteral(":DefaultWidths"), lines);
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        // A line with no '=' (-1) or starting with '=' (0) has no field name and is skipped.
        if (equals <= 0)
            continue;
        bool ok = false;
        const int width = line.mid(equals + 1).trimmed().toInt(&ok);
        // For example, "Title = 30" stores "title" -> 30, while "Title=0" and "Title=wide" are
        // left out.
        if (ok && width > 0)
            widths.insert(line.left(equals).trimmed().toLower(), width);
    }
    return widths;
}

int TableMapper::applyDefaultWidths(Engine::Dataset &dataset, const QString &tableName)
{
    const QHash<QString, int> widths = defaultWidths(tableName);
    // Widths for names the dataset has no field for are skipped and not counted, so the result can
    // be lower than the number of entries.
    int applied = 0;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        if (Engine::Field *field = dataset.findField(it.key())) {
            field->setDisplayWidth(it.value());
            ++applied;
        }
    }
    return applied;
}
