/*
 * Keeps one process-wide set of hooks; install swaps in a new set and returns the one it replaced.
 */
#include "recordsets/filter_table_hooks.h"

namespace FilterTableHooks {

namespace {
Hooks &installed()
{
    static Hooks hooks;
    return hooks;
}
} // namespace

const Hooks &hooks()
{
    return installed();
}

Hooks install(Hooks hooks)
{
    return std::exchange(installed(), std::move(hooks));
}

} // namespace FilterTableHooks
