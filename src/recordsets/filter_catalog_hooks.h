#pragma once

#include "recordsets/filter_hooks.h"

class TCatalog;

namespace FilterHooks {

// The hooks start-up installs from the catalog: on SQL databases stored field
// names pass the catalog's name mapping (the old customer field read as the
// company field); field types come from the catalog's table layouts and type
// overrides; SQL text is written for the catalog's driver. The variable
// resolver and the user restriction come from the login and are added there.
Hooks catalogHooks(const TCatalog &catalog);

} // namespace FilterHooks
