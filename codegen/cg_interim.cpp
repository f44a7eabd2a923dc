// Stand-ins for the back end and the whole-program pass until they exist.
// Answers that need no back-end state are the real ones; the others are
// neutral (nothing done, false, none). Each back-end module takes its
// functions out of this file when it is written.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "alert.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "fold.h"
#include "lex.h"
#include "mach.h"
#include "optim_known.h"
#include "optim_regs.h"
#include "qvdebug.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "zep18_bank.h"
#include "zep18_psect.h"
#include "zep1x_code.h"
#include "zep18_spaces.h"
#include "zep18_startup.h"
#include "zep18_switch.h"

chip_info_t *cg_chip;
bool suppress_output;

namespace {

// Expressions of records are brought to a fixed point of the folding rules.
trees_node_t *reduced(trees_node_t *tree)
{
    return nodeOptimize(tree);
}

regset_t *noRegList(const char *)
{
    return nullptr;
}

// The library position of the module being read, and the library inputs.
int32_t readerLibrary()
{
    return lex_state.curlibnum;
}

uint32_t readerLibraryCount()
{
    return lex_state.libcount;
}

void noAddrqual(const char *) {}

void noSourcePosition() {}

cg_interim_t interimDefaults()
{
    cg_interim_t d{};
    d.reduceExpr = reduced;
    d.regParseList = noRegList;
    d.libraryNumber = readerLibrary;
    d.libraryCount = readerLibraryCount;
    d.setAddrqual = noAddrqual;
    d.intSourcePosition = noSourcePosition;
    return d;
}

} // namespace

cg_interim_t cg_interim = interimDefaults();

void cg_interim_reset()
{
    cg_interim = interimDefaults();
    cg_chip = nullptr;
    suppress_output = false;
    inRewrite = false;
    known_reset();
    bank_resetAll();
    zep18_spacesReset();
    zep1x_codeReset();
    regs_reset();
}

// ------------------------------------------------------------ target code

uint64_t delayCycles(trees_node_t *call)
{
    for (trees_node_t *n : {call, call ? call->t_right : nullptr, call ? call->t_left : nullptr})
        if (n && n->t_op == CONST)
            return static_cast<uint64_t>(n->t_val);
    return 0;
}



// ------------------------------------------------------- bank selection

uint32_t accessRamBank()
{
    return 0;
}

// ------------------------------------------------------ frames and models

void int_emitSourcePosition()
{
    cg_interim.intSourcePosition();
}

// ------------------------------------------- phases of the whole-program pass





// ------------------------------------------------- function emission





