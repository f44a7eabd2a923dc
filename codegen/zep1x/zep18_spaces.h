// ZEP18 pointer sizes, the const model and the space questions of the
// allocation that need target state. The answers the symbol code asks for
// are declared in cg_target.h; this header adds what the target code
// shares among itself.
#pragma once
#include <cstdint>

#include "sym.h"
#include "trees.h"

// Const data fits the small (below 255 bytes of the SMALLCONST class) or
// the medium model; once false, false for the run.
bool smallconstFits();
bool mediumconstFits();
// Gives the code space its const psect (by the const model) when it has none.
void codeSpaceConstPsect();
// Tests: 1 makes the small model fit, 2 only the medium one; 0 computes.
extern int zep18_constModelsForced;
// Table-pointer bytes code must load: 0 only when nothing needs them.
uint32_t activeTblptrBytes();
// The return value needs a return area.
bool retNeedsArea(sym_type_t *ret, sym_symbol_t *fn);
// The pointer kind of a 2-byte const pointer: size and kind.
struct zep18_ptrclass_t {
    uint32_t size;
    uint32_t kind;
};
void constPtrKind16(zep18_ptrclass_t *out);
// Size and kind of a pointer from its targets; none: the code-pointer size.
zep18_ptrclass_t mach_ptrClassify(sym_point_t *point);

// What the template actions and emitters record for the table-pointer
// count; the actions set them once they exist.
struct zep18_tblptr_t {
    bool romPtrDerefSeen;
    bool rom24AccessSeen;
    bool rom16AccessSeen;
    bool simpleByteEmitted;
    bool simpleByteLarge;   // on a device with program memory above 0xFFFF
    bool farramUsed;
    bool absConstSeen;      // an absolute const object exists
    uint64_t absConstTop;   // the highest address of one
    bool farObjects;        // far objects exist
    // The start-up code loaded tblptrh with the small-const page and nothing
    // else writes it, so a read of small const data need not load it.
    bool tblptrhPreset;
    bool smallReadSeen;     // a read of small const data loads tblptrh
};
extern zep18_tblptr_t zep18_tblptr;

// What varspaceInit and mach_symInit record for the run.
struct zep18_spacestate_t {
    uint64_t ramTop;            // highest RAM address outside SFR spaces
    uint32_t largestBank;       // size of the largest numbered bank space
    sym_varspace_t *topBank;    // the space with the highest bank number
    sym_varspace_t *farram;
    lists_class_t *bigramClass; // class of the first big-RAM space
    uint32_t btempStart, btempSize, btempLonglong;
    uint32_t btempSpare;        // bytes reserved only for statement temporaries
    bool btempInUse;
    bool flpReserved;
    uint32_t flpAddress;        // the profiling bytes
    int32_t accessBank;
    uint32_t accessBankFlag;    // BANK flag id of the access bank
};
extern zep18_spacestate_t zep18_spacestate;
// The btemp bytes the register classes hand out.
constexpr uint32_t ZEP18_BTEMP_CLASS_BYTES = 12;
// Temporary bytes requested before the access bank is completed.
extern uint32_t zep18_btempRequest;
// The space lists: SFR spaces, bit spaces, big RAM (larger first).
vec_t *zep18_bitSpaces();
vec_t *zep18_bigramSpaces();
// Accepted by the access bank (the placement test without sizes).
bool spaceAllowsSym(sym_varspace_t *space, sym_symbol_t *obj);

// The space state alone, before the spaces are made again (tests).
void zep18_spacesListsReset();
// Target state back to the start of a run.
void zep18_spacesReset();
