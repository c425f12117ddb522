#pragma once

#include "platform/engine/backends.h"

class TCatalog;
namespace Engine {
class Database;
}

// project_tree: the Project Tree of an item halfway down a 1,000-item tree
// of depth 10 (TProjectTree::build: the parent chain, then the family a level
// at a time, then the peers) against one recursive SQL query that walks up to
// the root and down again and gives the same lines in the same order. The
// median of `rounds` per side; the lines of both are compared.
namespace ProjectTreeCase {

void run(Engine::Backend backend, Engine::Database &database, const TCatalog &catalog, int rounds);

} // namespace ProjectTreeCase
