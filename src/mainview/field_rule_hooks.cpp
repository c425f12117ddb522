/*
 * Holds one process-wide Hooks in a function-local static; install swaps new hooks in and returns
 * the old.
 */
#include "mainview/field_rule_hooks.h"

#include <utility>

namespace FieldRuleHooks {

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

} // namespace FieldRuleHooks
