/*
 * Hands out the one process-wide TStartupState, created on first use.
 */
#include "core/startup_state.h"

TStartupState &startupState()
{
    static TStartupState state;
    return state;
}
