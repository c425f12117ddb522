#pragma once

class SqlDialect;

namespace Engine {
class Table;
} // namespace Engine

// Oracle stores an empty text as NULL, which a key column cannot hold. Before
// a row is posted there, every string field of the table's first index that
// is empty (null or "") is set to a single blank.
namespace OracleKeyPadding {

// Pads the current record; the table must be in insert or edit state.
void padCurrentRecord(Engine::Table &table);

// Pads every row before it is posted, after the before-post handler already
// there; does nothing unless the server stores an empty text as NULL.
void install(Engine::Table &table, const SqlDialect &dialect);

} // namespace OracleKeyPadding
