// The conditions under which folding rule groups apply.
#include "cg_settings.h"
#include "fold.h"
#include "sym.h"

namespace {

bool reentrantContext()
{
    // With no current function, the data model alone decides.
    return (data_stack_model & STACK_REENTRANT) || (cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT));
}

} // namespace

bool foldOptimising()
{
    return optLevel > 1 || reentrantContext();
}

bool foldSpeedOrSpace()
{
    // Reentrant code qualifies even at optLevel 0; otherwise a level above 1 also needs one of the
    // two mode flags.
    return reentrantContext() || (optLevel > 1 && (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT)));
}

bool foldAtLevel1()
{
    return optLevel >= 1;
}
