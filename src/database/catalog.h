#pragma once

#include "database/catalog_field_names.h"
#include "database/catalog_name_conversion.h"
#include "database/catalog_table.h"
#include "platform/engine/field_type.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// A field whose type the program decides, whatever the engine reports (an SQL
// server without small integers, dates stored as date-times).
struct TTypeOverride
{
    CatalogTable table;
    QString field; // physical name
    Engine::FieldType type;

    QString code() const; // the two-letter code of the SQL layer
};

// The single reference for table names, field names, keys and type overrides.
// Every other part of the program names tables and fields through it, so that
// only names from here ever reach SQL text.
//
// Built once at start-up from the SQL mode and the driver type: the field-name
// constants are converted to their physical form and, under Oracle, table
// names are upper-cased and the work-request index names prefixed with the
// table name. Lists are derived from the current names each time they are
// asked for, so installation renames reach them.
class TCatalog
{
public:
    explicit TCatalog(bool sqlMode = false, DriverType driverType = DriverType::MsSql);

    bool sqlMode() const { return m_sqlMode; }
    DriverType driverType() const { return m_driverType; }
    // Oracle's adjustments apply to SQL mode only: the embedded database keeps
    // its names whatever DriverType an old settings file still carries.
    bool isOracle() const { return m_sqlMode && m_driverType == DriverType::Oracle; }

    // --- Names -------------------------------------------------------------
    const TFieldNames &fields() const { return m_fields; }
    const TIndexNames &indexes() const { return m_indexes; }
    QString tableName(CatalogTable table) const;
    // The catalog table of this name (case-insensitive); none for other names.
    std::optional<CatalogTable> findTable(const QString &name) const;

    // An installation's renames. KestError ("Illegal table rename, table: ..."
    // or "Illegal field rename, field: ...") when the new name is not a plain
    // identifier (letters, digits, "_"), so nothing else can reach SQL text,
    // or for a field name longer than 40 characters.
    void setTableName(CatalogTable table, const QString &name);
    void renameField(const QString &logicalName, const QString &newName);

    // An index name from a stored record-set definition, fitted to the driver.
    QString storedIndexName(const QString &storedName, const QString &tableName) const;

    // --- Table renames -----------------------------------------------------
    // The form definition installs the mapper that applies [TableRenames];
    // start-up then passes the tables it renames through it.
    using TableNameMapper = std::function<QString(const QString &)>;
    void setTableNameMapper(TableNameMapper mapper) { m_tableNameMapper = std::move(mapper); }
    const TableNameMapper &tableNameMapper() const { return m_tableNameMapper; }
    // Renames each table through the mapper; nothing happens without one.
    void applyTableNameMapper(const QList<CatalogTable> &tables);

    // The name to use for a table by the "name=new name" lines of a renames
    // section (keys case-insensitive). A missing or empty value keeps the name;
    // a value that is not a plain identifier is a KestError.
    static QString mapTableName(const QString &name, const QStringList &renameLines);
    static TableNameMapper renamesMapper(const QStringList &renameLines);

    // --- Table lists -------------------------------------------------------
    QStringList allTables() const;
    QStringList lookupTables() const;
    QStringList lookupTablesWithCustom() const; // sorted, case-insensitive
    QStringList tablesWithAddresses() const;
    QStringList customLookupTables() const;     // Table1 .. Table20
    QStringList ruleLookupDefaults() const;

    // Case-insensitive.
    bool isLookupTable(const QString &name) const;
    bool isTableWithAddresses(const QString &name) const;
    bool isCustomLookupTable(const QString &name) const;

    // --- Work-request field lists (physical names) --------------------------
    // Four columns, each the field names of one column joined by ";".
    QStringList defaultFormColumns() const;
    QStringList defaultFormFields() const;
    QStringList customFields() const;
    QStringList nonFormFields() const;
    // "field=partner" lines, each pair in both directions.
    QStringList pairedFields() const;
    QString pairedField(const QString &field) const; // empty when unpaired
    QStringList userStampFields() const;
    // Fields looked up in People become user stamps when the rules are read.
    void addUserStampField(const QString &field);
    QStringList builtInRecordSetFields() const;
    QStringList flagFields() const;
    QStringList customiseFields() const;
    // Owner, co-owner, closer and priority orders, and an empty fifth entry
    // for the "all records" set.
    QStringList recordSetIndexNames() const;

    // Case-insensitive.
    bool isUserStampField(const QString &field) const;
    // A default form field or a custom field: offered only when on the form.
    bool isOptionalField(const QString &field) const;

    // --- Keys and types ----------------------------------------------------
    // The primary key the program uses when the engine cannot tell it.
    QStringList keyFields(CatalogTable table) const;
    QStringList keyFields(const QString &tableName) const; // empty for other tables
    QList<TTypeOverride> typeOverrides() const;
    std::optional<Engine::FieldType> typeOverride(CatalogTable table, const QString &field) const;
    // The override for (table, field) when there is one, else the engine's type.
    Engine::FieldType fieldType(const QString &tableName, const QString &field,
                                Engine::FieldType engineType) const;

private:
    static constexpr int TableCount = int(CatalogTable::Contexts) + 1;

    QStringList namesOf(const QList<CatalogTable> &tables) const;
    // Makes m_typeOverrideIndex from typeOverrides(); after any field name changed.
    void indexTypeOverrides();
    bool listContains(const QStringList &list, const QString &name) const;

    bool m_sqlMode;
    DriverType m_driverType;
    TFieldNames m_fields;
    TIndexNames m_indexes;
    std::array<QString, TableCount> m_tableNames;
    QStringList m_extraUserStamps;
    TableNameMapper m_tableNameMapper;
    // typeOverrides() by table and case-folded field name: saves and checks
    // ask for the type of every field of a record.
    QHash<QPair<int, QString>, Engine::FieldType> m_typeOverrideIndex;
};

// The process-wide catalog. Until start-up sets it up it is the embedded
// database's catalog.
TCatalog &catalog();
// Start-up: rebuilds the process-wide catalog for the settings' SQL mode and
// driver type (installation renames and the mapper are set again afterwards).
void setUpCatalog(bool sqlMode, DriverType driverType);
