// Code-coverage mode.
#include "ascodecov.h"

#include <cstring>

#include "asmodel.h"

namespace {

// Once on, it stays on until codecov_reset.
bool mode = false;

// Asking has a side effect: a match switches the mode on. A null psect, or one with the name but
// without the note flag, changes nothing.
bool named_note(const as_symbol_t *psect, const char *name)
{
    if (!psect || !(psect->s_flags & AS_SYM_NOTE) || strcmp(psect->s_name, name) != 0)
        return false;
    mode = true;
    return true;
}

} // namespace

bool codecov_isPsect(const as_symbol_t *psect)
{
    return named_note(psect, "codecov_info") || named_note(psect, "codecov_info_hdr");
}

bool codecov_isInfoPsect(const as_symbol_t *psect)
{
    return named_note(psect, "codecov_info");
}

bool codecov_isInfoHdrPsect(const as_symbol_t *psect)
{
    return named_note(psect, "codecov_info_hdr");
}

bool codecov_mode()
{
    return mode;
}

void codecov_reset()
{
    mode = false;
}
