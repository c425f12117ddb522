#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace Engine {

class Database;

// One prepared statement of the database's cache, run with its values bound
// in order and reset afterwards, whatever happens: the short reads and writes
// of code that needs no dataset.
namespace BoundStatements {

// Runs a query and hands each row (nulls as null QVariants) to `take`. A
// failed read inside an open transaction leaves the transaction usable.
void select(Database &database, const QString &sql, const QVariantList &values,
            const std::function<void(const QVariantList &row)> &take);
// The first column of the first row; null when there is none.
QVariant scalar(Database &database, const QString &sql, const QVariantList &values);
// Runs a write; returns the rows it touched. The caller owns the transaction.
qint64 execute(Database &database, const QString &sql, const QVariantList &values);

} // namespace BoundStatements
} // namespace Engine
