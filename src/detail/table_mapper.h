#pragma once

#include "database/catalog_table.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TCatalog;
class TIniMemo;
namespace Engine {
class Dataset;
}

// An installation's own names for tables and fields, from the system
// settings text:
//   [TableRenames]              catalog table name = name to use
//   [<log table>:FieldRenames]  physical field name = name to use
//   [<table>:DefaultWidths]     field name = display width in characters
// A missing or empty value keeps the name. New names reach SQL text, so the
// catalog takes only plain identifiers (a field name of at most 40
// characters) and refuses others with a KestError naming the rename.
class TableMapper
{
public:
    explicit TableMapper(TIniMemo &system);

    static const QString TableRenamesSection; // "TableRenames"

    // The tables [TableRenames] renames when FieldRenames is on, in order.
    static QList<CatalogTable> renamedTables();
    // The fields (logical names) the field renames may rename.
    static QStringList renamedFields();

    // Start-up: installs the [TableRenames] mapper on the catalog; with
    // FieldRenames renames the tables of renamedTables() and then the fields;
    // renames People last in any case. Throws KestError for an illegal rename
    // (start-up stops with its text).
    void applyAtStartup(TCatalog &catalog, bool fieldRenames);
    void applyFieldRenames(TCatalog &catalog);

    // "<work request table>:FieldRenames".
    static QString fieldRenamesSection(const TCatalog &catalog);
    // A fixed control's field name after the renames (the name itself when
    // none applies).
    QString mappedFieldName(const TCatalog &catalog, const QString &fieldName);

    // [<table>:DefaultWidths], lower-cased field name -> width; widths that are
    // not whole numbers above 0 are left out.
    QHash<QString, int> defaultWidths(const QString &tableName);
    // Gives the dataset's fields their default widths; returns how many.
    int applyDefaultWidths(Engine::Dataset &dataset, const QString &tableName);

private:
    TIniMemo &m_system;
};
