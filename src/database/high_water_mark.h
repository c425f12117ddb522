#pragma once

#include <QString>

#include <optional>

class TCatalog;

namespace Engine {
class Database;
}

// Numbers that only ever grow, for rows that other clients poll by number
// ("everything above the last number I saw"): a number handed out once is
// never handed out again, even after its row is deleted, and numbers become
// visible in the order they were given.
//
// The highest number ever given is kept in a row of RevTable (Name_ = the
// counter name, Revision_ = the number, Info_ says what it counts). Taking a
// number raises that row by one with "UPDATE ... SET Revision_ = Revision_ + 1
// ... RETURNING Revision_", which locks the row until the transaction ends: a
// second writer waits there until the first has committed its row, so a
// poller can never see a higher number before a lower one. The counter never
// stays below the table's highest number + 1, so rows written without it (an
// older client, a RevTable that an upload recreated) are stepped over, and a
// missing counter row or RevTable is created on first use.
class THighWaterMark
{
public:
    // `counterName` names the RevTable row (at most 40 characters); the table
    // and field are the numbered ones, as the catalog names them.
    THighWaterMark(Engine::Database *database, const QString &counterName, const QString &tableName,
                   const QString &fieldName, const TCatalog &catalog);

    const QString &counterName() const { return m_counterName; }

    // The number take() would give now, read without reserving it.
    qint64 peek();

    // Reserves the next number. Call it inside the transaction that writes the
    // row, so that the counter row stays locked until that row is committed;
    // outside a transaction it commits the counter on its own (the number is
    // still unique and growing, but may become visible out of order).
    qint64 take();

private:
    qint64 advance();
    // Raises an existing counter row; nullopt when there is none.
    std::optional<qint64> raise();
    void createCounterStore();

    Engine::Database *m_database;
    QString m_counterName;
    QString m_tableName;
    QString m_fieldName;
    QString m_revTable;
    QString m_nameField;
    QString m_valueField;
    QString m_infoField;
    const TCatalog &m_catalog;
    QString m_raiseSql;
    bool m_counterSeen = false; // a take of this object found the counter row
};
