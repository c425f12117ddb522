#pragma once

#include <QString>

#include <memory>

class TCatalog;
namespace Engine {
class Database;
class Dataset;
class DataSource;
class Table;
} // namespace Engine

// The help text of a field: the Help memo of the field's row in the Rules
// table, read through a read-only table kept open between uses. A field
// without a row has no help (an empty text, not an error).
class TUsageNotes
{
public:
    TUsageNotes(Engine::Database *database, const TCatalog &catalog);
    ~TUsageNotes();
    TUsageNotes(const TUsageNotes &) = delete;
    TUsageNotes &operator=(const TUsageNotes &) = delete;

    // Moves to the Rules row of the table and field (both compared
    // upper-cased, as rules are stored). False when there is none; the help
    // is empty then. Throws the engine's error when Rules cannot be read.
    bool show(const QString &tableName, const QString &fieldName);
    // The table name of a dataset that is a table ("" for any other dataset).
    static QString tableNameOf(const Engine::Dataset *dataset);

    bool found() const { return m_found; }
    QString help() const;
    // The window's caption for a field's display label.
    static QString caption(const QString &label);

    Engine::Table &rules() const { return *m_rules; }
    Engine::DataSource *source() const { return m_source.get(); }

private:
    const TCatalog &m_catalog;
    std::unique_ptr<Engine::Table> m_rules;
    std::unique_ptr<Engine::DataSource> m_source;
    bool m_found = false;
};
