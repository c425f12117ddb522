/*
 * Runs one cached prepared statement with positional values. withStatement binds the values,
 * executes, hands the statement to a callback and resets it on every exit. select copies each row
 * out and passes it on, going through runStatement when a transaction is open. scalar keeps the
 * first cell of select's first row, and execute returns the number of rows changed.
 */
#include "platform/engine/bound_statements.h"

#include "platform/engine/database.h"
#include "platform/engine/driver.h"

namespace Engine::BoundStatements {

namespace {

// Binds, runs `work` on the statement and resets it, also when `work` throws,
// so the cached statement is ready for its next user.
template<typename Work>
void withStatement(Database &database, const QString &sql, const QVariantList &values, Work &&work)
{
    // Holding the shared pointer keeps the statement alive for the whole call. The values bind to
    // indexes 0, 1, … in list order.
    const std::shared_ptr<Statement> held = database.statement(sql);
    Statement &statement = *held;
    try {
        for (int i = 0; i < values.size(); ++i)
            statement.bind(i, values.at(i));
        statement.execute();
        work(statement);
    } catch (...) {
        statement.reset();
        throw;
    }
    statement.reset();
}

} // namespace

void select(Database &database, const QString &sql, const QVariantList &values,
            const std::function<void(const QVariantList &row)> &take)
{
    const auto read = [&] {
        withStatement(database, sql, values, [&take](Statement &statement) {
            // One list is reused for every row, so take must copy the row if it keeps it past the
            // call.
            QVariantList row;
            while (statement.next()) {
                // Resized on each row, so take always receives one entry per column.
                row.resize(statement.columnCount());
                for (int c = 0; c < row.size(); ++c)
                    row[c] = statement.isNull(c) ? QVariant() : statement.value(c);
                take(row);
            }
        });
    };
    // Inside an open transaction the read is handed to runStatement; outside one, it runs
    // directly.
    if (database.inTransaction())
        database.runStatement(read);
    else
        read();
}

QVariant scalar(Database &database, const QString &sql, const QVariantList &values)
{
    QVariant value;
    bool first = true;
    select(database, sql, values, [&](const QVariantList &row) {
        // first turns false after the first row, so later rows never overwrite the value, even
        // when the first row had no columns.
        if (first && !row.isEmpty())
            value = row.at(0);
        first = false;
    });
    return value;
}

qint64 execute(Database &database, const QString &sql, const QVariantList &values)
{
    qint64 affected = 0;
    // The count is read inside the callback, before withStatement resets the statement.
    withStatement(database, sql, values, [&affected](Statement &statement) { affected = statement.rowsAffected(); });
    return affected;
}

} // namespace Engine::BoundStatements
