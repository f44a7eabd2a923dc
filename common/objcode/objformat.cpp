/*
 * Answers lookups of names and length limits in constant tables. Record types and sub-types index
 * their table directly, while flag bits are searched for; an unknown value yields null.
 */
#include "objformat.h"

namespace {

// Rows stand in the order of the type numbers, because the lookup uses the position and never
// compares the type field.
const objformat_rectype_t record_types[] = {
    {OBJ_REC_TEXT, "TEXT", 5, 512},
    {OBJ_REC_PSECT, "PSECT", 3, 512},
    {OBJ_REC_RELOC, "RELOC", 4, 512},
    {OBJ_REC_SYM, "SYM", 9, 512},
    {OBJ_REC_START, "START", 5, 512},
    {OBJ_REC_END, "END", 2, 2},
    {OBJ_REC_IDENT, "IDENT", 9, 512},
    {OBJ_REC_XPSECT, "XPSECT", 15, 512},
    {OBJ_REC_SEGMENT, "SEGMENT", 18, 512},
    {OBJ_REC_XSYM, "XSYM", 10, 512},
    {OBJ_REC_SIGNAT, "SIGNAT", 4, 512},
    {OBJ_REC_FNINFO, "FNINFO", 3, 512},
    {OBJ_REC_FNCONF, "FNCONF", 5, 512},
    {OBJ_REC_SEGSTART, "SEGSTART", 6, 512},
    {OBJ_REC_PSECTLIM, "PSECTLIM", 18, 512},
    {OBJ_REC_LISTRELOC, "LISTRELOC", 4, 512},
    {OBJ_REC_LR_TEXT, "LR_TEXT", 1, 512},
    {OBJ_REC_LR_RELOC, "LR_RELOC", 8, 512},
    {OBJ_REC_CONDEXPR, "CONDEXPR", 1, 512},
    {OBJ_REC_DABS, "DABS", 10, 512},
    {OBJ_REC_CODELIMIT, "CODELIMIT", 5, 5},
    {OBJ_REC_FNALIGN, "FNALIGN", 3, 512},
    {OBJ_REC_PSECTBOUND, "PSECTBOUND", 15, 512},
};
// Types start at 1, so the last number equals the row count. This catches a missing row, not two
// swapped ones.
static_assert(sizeof record_types / sizeof record_types[0] == OBJ_REC__LAST);

// Slot 0 is null, so the invalid sub-type 0 gets no name without a separate test.
const char *const fninfo_names[] = {
    nullptr, "FNCALL", "FNARG", "FNINDIR", "FNADDR", "FNSIZE", "FNROOT", "FNINDARG", "FNSIGARG", "FNBREAK",
};

struct flag_name_t {
    uint32_t bit;
    const char *name;
};
const flag_name_t psect_flags[] = {
    {OBJ_PSECT_GLOBAL, "GLOBAL"}, {OBJ_PSECT_PURE, "PURE"},     {OBJ_PSECT_OVRLD, "OVRLD"},
    {OBJ_PSECT_ABS, "ABS"},       {OBJ_PSECT_BIGSEG, "BIGSEG"}, {OBJ_PSECT_BPAGE, "BPAGE"},
    {OBJ_PSECT_BITSEG, "BITSEG"}, {OBJ_PSECT_INPAGE, "INPAGE"}, {OBJ_PSECT_NOTE, "NOTE"},
};

} // namespace

const objformat_rectype_t *objformat_recordType(uint32_t type)
{
    // The range test precedes the subtraction, which would wrap for type 0. IDENT, type 7, reads
    // row 6.
    if (type < OBJ_REC__FIRST || type > OBJ_REC__LAST)
        return nullptr;
    return &record_types[type - OBJ_REC__FIRST];
}

const char *objformat_recordName(uint32_t type)
{
    const objformat_rectype_t *row = objformat_recordType(type);
    return row ? row->name : nullptr;
}

const char *objformat_psectFlagName(uint32_t bit)
{
    // Matches one whole bit; a combined mask such as 0x30 finds nothing.
    for (const flag_name_t &f : psect_flags)
        if (f.bit == bit)
            return f.name;
    return nullptr;
}

const char *objformat_fninfoName(uint32_t type)
{
    return type <= OBJ_FNINFO__LAST ? fninfo_names[type] : nullptr;
}
