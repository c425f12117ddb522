#pragma once

#include "platform/engine/field_type.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCatalog;

namespace Engine {
class Database;
class Dataset;
class Field;
class Table;
} // namespace Engine

// The catalog's services on open datasets: label lists, zeroed flags, fields
// the program adds, record counts and the tolerant opening of auxiliary tables.
namespace CatalogDatasets {

// The display labels of the dataset's fields that qualify for a list of the
// given width (see CatalogDatasetRules). A null list is an error.
void loadFieldLabels(const TCatalog &catalog, const Engine::Dataset &dataset, int width,
                     const std::function<bool(const QString &)> &isOnForm, QStringList *labels);

// In edit or insert state: every null field whose catalog type is a small
// integer becomes 0, and so does a null required BCD field.
void zeroFields(const TCatalog &catalog, Engine::Dataset &dataset, const QString &tableName);

// A field the program needs and the dataset lacks: added (while the dataset
// is closed) as a hidden field, left-aligned for text and right-aligned otherwise.
Engine::Field *addField(Engine::Dataset &dataset, const QString &name, Engine::FieldType type, int size);

// The number of records of a dataset.
qint64 recordCount(Engine::Dataset &dataset);

// Opens an auxiliary table (SysInfo, Login) shared and read-write. A table
// that does not exist yields none; the code goes to the trace as
// "CreateAndOpenTable DBError" / "Error Code: 2728". Other errors propagate.
std::unique_ptr<Engine::Table> openAuxiliaryTable(Engine::Database *database, const QString &tableName);

} // namespace CatalogDatasets
