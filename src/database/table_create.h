#pragma once

#include "platform/engine/field_def.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCatalog;

namespace Engine {
class Database;
class Dialect;
}

// The table creator for SQL servers: writes CREATE TABLE and the index
// statements itself, so that names, types, defaults, null rules and key
// constraints come out the same on every server kind. The embedded database
// needs none of this: the engine creates its tables from the definitions.
//
// PostgreSQL gets the same statement shapes with its own column types
// ("double precision", "timestamp", an identity column for auto-increment),
// boolean defaults of false, and indexes in the form the engine pages by: an
// index is stored as table + "__" + name (index names are per schema there),
// case-insensitive text as lower(field), and NULL first on nullable columns.
//
// A creator serves one job. createTable() records the field and index
// descriptions of the table; createIndexes() then works from them.
//
// Every table, field and index name reaching SQL text is checked as a plain
// identifier first. Names come from the catalog or from the table being
// rebuilt; the check keeps anything else from changing a statement. All
// statements are written (and so checked) before the DROP TABLE runs: a
// definition that cannot be created never costs the existing table.
class TTableCreate
{
public:
    struct TFieldDescription
    {
        QString name; // physical name
        Engine::FieldType type = Engine::FieldType::Unknown;
        int size = 0;
        bool inIndex = false;
        bool singleFieldPrimaryKey = false;
        bool inPrimaryKey = false;
        QString typeName;   // the server's column type
        QString columnText; // the column's line of CREATE TABLE, without indentation
    };

    struct TIndexDescription
    {
        QString name;       // upper-cased physical name, as recorded
        QStringList fields; // physical names
        bool primary = false;
        bool unique = false;
        bool caseInsensitive = false;
        bool descending = false;
        QString sqlText;    // the PRIMARY KEY constraint of a primary index
    };

    struct TCreateOptions
    {
        // Take the indexes of the table as it stands on the server, when it exists.
        bool refreshIndexes = false;
        // Write the primary key into CREATE TABLE (otherwise createIndexes() adds it).
        bool includePrimaryKey = true;
        // The constraint's name; empty for "IDX_0_" + the upper-cased table name.
        QString primaryKeyName;
        // The catalog table whose key marks an index primary; empty for none.
        QString catalogTableName;
    };

    TTableCreate(const TCatalog &catalog, const Engine::Dialect &dialect);

    // Runs DROP TABLE (a failure is ignored: the table may well be missing)
    // and CREATE TABLE. Any other failure propagates.
    void createTable(Engine::Database &database, const Engine::TableDef &definition, const QString &tableName,
                     const TCreateOptions &options);
    // One statement per recorded index; failures propagate.
    void createIndexes(Engine::Database &database, const QString &tableName, bool skipPrimaryKey,
                       const QString &primaryKeyName = QString());

    // The statements without running them. describeTable() records the
    // descriptions as createTable() does and returns its CREATE TABLE text.
    QString describeTable(const Engine::TableDef &definition, const QString &tableName, const TCreateOptions &options);
    QStringList indexStatements(const QString &tableName, bool skipPrimaryKey,
                                const QString &primaryKeyName = QString()) const;

    const QList<TFieldDescription> &fieldDescriptions() const { return m_fields; }
    const QList<TIndexDescription> &indexDescriptions() const { return m_indexes; }

private:
    // A name for SQL text: a plain identifier that the server keeps whole.
    QString checkedName(const QString &name) const;
    QString serverTableName(const QString &tableName) const;
    QString constraintName(const QString &tableName, const QString &primaryKeyName) const;
    QString primaryKeyText(const QString &constraint, const QStringList &fields) const;
    QString indexName(const QString &table, const QString &recordedName) const;
    QString indexFieldList(const TIndexDescription &index) const;
    void recordIndexes(const QList<Engine::IndexDef> &indexes, const QString &catalogTableName);
    void finishColumns();
    // The recorded field of this name; KestError when the table has none.
    qsizetype fieldPosition(const QString &name) const;

    const TCatalog &m_catalog;
    const Engine::Dialect &m_dialect;
    QList<TFieldDescription> m_fields;
    QList<TIndexDescription> m_indexes;
};
