// Stand-ins for the back end and the whole-program pass until they exist.
// Answers that need no back-end state are the real ones; the others are
// neutral (nothing done, false, none). Each back-end module takes its
// functions out of this file when it is written.
#include <cstring>
#include <map>

#include "alert.h"
#include "cg_interim.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "fold.h"
#include "lex.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

chip_info_t *cg_chip;
uint32_t cpSize;
bool suppress_output;
bool asm_emitted;

namespace {

bool farFuncPtrSeen;

uint32_t neutralPointSize(sym_point_t *)
{
    return romPtrSize();
}

bool defaultReentrantOK(sym_symbol_t *fn)
{
    return !int_isISR(fn);
}

int noSwitchCost(sym_switch_t *)
{
    return 0;
}

int noSwitchEmit(sym_switch_t *)
{
    return 0;
}

sym_switch_strategy_t simple_byte = {"simple_byte", 0x1, 0x2, 0, 0, noSwitchCost, noSwitchEmit, 1, 1, 0};

void defaultSymInit()
{
    vec_add(switch_strategies, &simple_byte);
}

int defaultHwStackDepth()
{
    return cg_chip ? static_cast<int>(cg_chip->c_stackdepth) : 0;
}

optim_calls_t *noCalls(sym_symbol_t *)
{
    return nullptr;
}

uint32_t deviceRomTop()
{
    return cg_chip ? chip_getRomTop(cg_chip) : 0;
}

bool startsWith(const char *s, const char *prefix)
{
    return s && strncmp(s, prefix, strlen(prefix)) == 0;
}

bool nameIs(const char *s, const char *name)
{
    return s && strcmp(s, name) == 0;
}

// The target keeps every class space until its own completion exists.
int acceptSpace(sym_varspace_t *, lists_class_t *)
{
    return 1;
}

uint32_t noStackArgs(trees_node_t *)
{
    return 0;
}

void noCode(trees_node_t *) {}

// Expressions of records are brought to a fixed point of the folding rules.
trees_node_t *reduced(trees_node_t *tree)
{
    return nodeOptimize(tree);
}

bool noK18Pragma(const char *, lex_input_t *)
{
    return false;
}

void noTargetPragma(const char *, lex_input_t *) {}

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

bool noDuplicates()
{
    return false;
}

} // namespace

cg_interim_t cg_interim = {neutralPointSize, defaultReentrantOK, defaultSymInit,     defaultHwStackDepth, noCalls,
                           deviceRomTop,     acceptSpace,        noStackArgs,        noCode,
                           reduced,          noK18Pragma,        noTargetPragma,     noRegList,
                           readerLibrary,    readerLibraryCount, noAddrqual,         noDuplicates};

namespace {
sym_symbol_t *nullTarget; // see nullTargetSym
}

void cg_interim_reset()
{
    cg_interim = {neutralPointSize,   defaultReentrantOK, defaultSymInit, defaultHwStackDepth,
                  noCalls,            deviceRomTop,       acceptSpace,    noStackArgs,         noCode,
                  reduced,            noK18Pragma,        noTargetPragma, noRegList,           readerLibrary,
                  readerLibraryCount, noAddrqual,         noDuplicates};
    cg_chip = nullptr;
    cpSize = 0;
    suppress_output = false;
    asm_emitted = false;
    farFuncPtrSeen = false;
    nullTarget = nullptr;
}

// ---------------------------------------------------------- pointer sizes

namespace {
uint32_t romTop()
{
    return cg_interim.romTop();
}
} // namespace

uint32_t funPtrSize(sym_symbol_t *sym)
{
    if (cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR))
        return romTop() > 0xFFFF ? 3 : 2;
    if (sym) {
        sym_type_t *t = typeUnqual(sym->s_type);
        if (t && t->t_item == T_PTR) {
            uint64_t q = typeQuals(t->t_sub);
            if (q & Q_FAR) {
                farFuncPtrSeen = true;
                return 3;
            }
            if (q & Q_NEAR)
                return 2;
        }
    }
    if (farFuncPtrSeen)
        return 3;
    return cpSize ? cpSize : romPtrSize();
}

uint32_t constPtrSize()
{
    if (cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR))
        return funPtrSize(nullptr);
    return cpSize ? cpSize : romPtrSize();
}

uint32_t romPtrSize()
{
    if (cpSize)
        return cpSize;
    return romTop() < 0x10000 ? 2 : 3;
}

uint32_t pointSize(sym_point_t *point)
{
    return cg_interim.pointSize(point);
}

sym_symbol_t *constPtrTarget(sym_type_t *, sym_type_t *, uint64_t, int)
{
    return nullptr;
}

// The object a pointer holding 0 points to, made once per symbol table.
sym_symbol_t *nullTargetSym()
{
    if (!nullTarget) {
        nullTarget = symNewAbsObject("NULL", Q_CONST, 1, 0);
        nullTarget->s_storage = STOR_STATIC;
        nullTarget->s_space = sym_nullspace;
    }
    return nullTarget;
}

const char *absFunctionName(uint64_t address)
{
    return strcache_printf("___AbsoluteFunctionAt0x%llX", static_cast<unsigned long long>(address));
}

bool ptrIsDataOnly(trees_node_t *)
{
    return true;
}

void applyCodeTarget(sym_symbol_t *, trees_node_t *) {}

// ---------------------------------------------------- types and qualifiers

bool longLongEnabled()
{
    return (longLongLevel & LONGLONG_ENABLED) && (featureScan || (longLongLevel & LONGLONG_USED));
}

uint32_t smallSize(sym_symbol_t *sym)
{
    uint32_t n = sym ? typeSize(sym->s_type) : 0;
    return n <= 3 ? n : 0;
}

void enumRangeType(sym_type_t *t, int64_t min, int64_t max)
{
    if (min < 0) {
        t->t_arith = ARITH_SIGNED;
        t->t_size = (min >= -128 && max < 128) ? 1 : 2;
        if (min < -32768 || max > 32767)
            alert(700, min, max);
    } else {
        t->t_arith = ARITH_UNSIGNED;
        t->t_size = max < 256 ? 1 : 2;
        if (max > 65535)
            alert(700, min, max);
    }
}

bool hasSpaceQualifier(sym_symbol_t *sym)
{
    return sym && (typeQuals(sym->s_type) & Q_SPACEMASK);
}

bool isFarQualified(sym_symbol_t *sym)
{
    if (!sym)
        return false;
    uint64_t q = typeQuals(sym->s_type);
    return (q & Q_FAR) || ((addrqualPolicy & ADDRQUAL_REQUIRE) && (q & Q_SPACEMASK));
}

void mach_varQualifiers(sym_symbol_t *) {}

bool mach_reentrantOK(sym_symbol_t *fn)
{
    return cg_interim.reentrantOK(fn);
}

bool notFloat32(trees_node_t *node)
{
    sym_type_t *t = node ? node->t_type : nullptr;
    if (!t || typeArithClass(t) != ARITH_FLOAT)
        return true;
    if (cmode_test(CMODE_SCD))
        return false;
    return typeSize(t) != 4;
}

void noteSetjmp(sym_symbol_t *) {}

void mach_pfDump() {}

// ------------------------------------------------------------ memory spaces

void mach_symInit()
{
    cg_interim.symInit();
}

int varspaceInit(sym_varspace_t *space, lists_class_t *cls)
{
    return cg_interim.varspaceInit(space, cls);
}

namespace {
// A class's memory kind is the number of the memory space that holds it.
uint32_t memoryKind(const lists_class_t *cls)
{
    return cls->space ? cls->space->number : cls->kind;
}
} // namespace

bool isFarramSpace(const lists_class_t *cls)
{
    if (!cls || nameIs(cls->name, "RAM"))
        return false;
    const uint32_t kind = memoryKind(cls);
    return k18IsSection(cls->name) || kind == 1 || kind == 3 || nameIs(cls->name, "FARRAM");
}

bool isBigramSpace(const lists_class_t *cls)
{
    if (!cls || startsWith(cls->name, "ABS") || nameIs(cls->name, "RAM") || startsWith(cls->name, "BIGRAM") ||
        k18IsSection(cls->name))
        return false;
    return memoryKind(cls) == 1;
}

bool spacesNestable(const sym_varspace_t *child, const sym_varspace_t *parent)
{
    return !startsWith(child ? child->v_name : nullptr, "BIGRAM") &&
           !startsWith(parent ? parent->v_name : nullptr, "BIGRAM");
}

bool isPlainSpace(const sym_varspace_t *space, const sym_symbol_t *)
{
    return !(space && k18IsSection(space->v_name));
}

bool k18IsSection(const char *)
{
    return false;
}

void add_mach_globspace_split(sym_varspace_t *, sym_varspace_t *) {}

void addGlobSpace(sym_varspace_t *) {}

vec_t *getGlobSpaces()
{
    return nullptr;
}

vec_t *getSfrSpaces()
{
    return nullptr;
}

uint32_t symAllocSize(sym_symbol_t *obj)
{
    return obj ? typeSize(obj->s_type) : 0;
}

vec_t *k18AbsSections()
{
    return nullptr;
}

int k18ConstSection(sym_symbol_t *)
{
    return 0;
}

void k18ParseEvent(int, sym_symbol_t *) {}

bool spaceOK(sym_varspace_t *, sym_symbol_t *)
{
    return true;
}

bool fitsBigram(sym_symbol_t *, sym_varspace_t *)
{
    return false;
}

void mach_sectionPsectFlags(lex_section_t *) {}

// ------------------------------------------------- parameters and registers

uint32_t local_paramInW(sym_symbol_t *param, uint32_t index)
{
    if (!param || index != 0 || typeSize(param->s_type) != 1 || isPtrArrayType(param->s_type))
        return 0;
    sym_symbol_t *fn = symOwnerFunc(param);
    if (fn && (fn->s_flags2 & S2_REENTRANT))
        return 0;
    if (fn && asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename))
        return 0;
    return 1;
}

uint32_t local_retInW(sym_symbol_t *)
{
    return 0;
}

uint64_t mach_frameValueOffset(sym_symbol_t *)
{
    return 0;
}

uint32_t callArgBytes(trees_node_t *call)
{
    return cg_interim.callArgBytes(call);
}

uint32_t mach_autosize(sym_symbol_t *)
{
    return 0;
}

// ------------------------------------------------------------- tree hooks

// This target keeps every offset in the type it has.
sym_type_t *local_offsetType(sym_symbol_t *)
{
    return nullptr;
}

bool local_isConstAddr(trees_node_t *node)
{
    while (node) {
        if (dopetab[node->t_op] & DOPTYPE_CONST)
            return true;
        if (node->t_op == STRLAB)
            return false;
        if (node->t_op == ADDROF) {
            trees_node_t *id = node->t_left;
            if (!id || id->t_op != ID || !id->t_sym)
                return false;
            const sym_symbol_t *s = id->t_sym;
            return s->s_storage >= GLOBVAR && !(typeQuals(s->s_type) & Q_CONST);
        }
        if (node->t_op == PLUS && node->t_right && node->t_right->t_op == CONST) {
            node = node->t_left;
            continue;
        }
        return false;
    }
    return false;
}

uint32_t local_operandKind(trees_node_t *)
{
    return 0;
}

bool local_narrowOK(trees_node_t *)
{
    return false;
}

trees_node_t *local_swapRelop(trees_node_t *node)
{
    return node;
}

bool local_rewriteIncDec(trees_node_t *)
{
    return true;
}

bool local_incDecNeedsTemp(trees_node_t *node)
{
    sym_type_t *t = node && node->t_left ? node->t_left->t_type : nullptr;
    return t && (typeArithClass(t) == ARITH_FLOAT || isBoolType(t));
}

sym_type_t *local_addrNarrowType(sym_symbol_t *)
{
    return nullptr;
}

bool local_symInRegs(sym_symbol_t *, regset_t *)
{
    return false;
}

vec_t *k18MapAsmNames(const char *)
{
    return vec_new();
}

// ----------------------------------------------------------------- output

// The psect table is not built yet: no switch is ever pending.
void emitPsectDirective(bool) {}

void genExpr(trees_node_t *tree)
{
    cg_interim.genExpr(tree);
}

// ------------------------------------------------------ whole-program pass

optim_calls_t *callsNew(sym_symbol_t *fn)
{
    return cg_interim.callsNew(fn);
}

uint32_t funcHasLibnum(sym_symbol_t *, uint32_t)
{
    return 0;
}

void markReentrant(sym_symbol_t *fn)
{
    symMarkReentrant(fn);
}

void symSetParsize(sym_symbol_t *, uint32_t, int, int) {}

void pointSetParsize(trees_node_t *) {}

bool int_isISR(const sym_symbol_t *sym)
{
    if (!sym)
        return false;
    if (typeQuals(sym->s_type) & Q_INTERRUPT)
        return true;
    if (sym->s_intspec)
        return true;
    return sym->s_specs && hash_haskey(sym->s_specs, "__interrupt");
}

void int_addFunction(sym_symbol_t *) {}

void int_noteIndirectCall() {}

bool int_anyIndirectCalls()
{
    return false;
}

uint32_t int_usedLevels()
{
    return 0;
}

int int_hwStackDepth()
{
    return cg_interim.hwStackDepth();
}

isp_t *isp_new(chip_info_t *)
{
    return nullptr;
}

void isp_setFlagsEnabled(isp_t *, bool) {}

int isp_parseToken(isp_t *, const char *)
{
    return 0;
}

int isp_finish(isp_t *)
{
    return 0;
}

uint32_t isp_compare(const isp_t *, const isp_t *)
{
    return 0;
}

void isp_merge(isp_t *, const isp_t *) {}

void isp_free(isp_t *) {}

namespace {

uint64_t allocatedIn(const vec_t *objs)
{
    uint64_t n = 0;
    for (uint32_t i = 0; objs && i < vec_size(objs); i++) {
        const sym_symbol_t *o = static_cast<const sym_symbol_t *>(vec_elementAt(objs, i));
        if (o && o->s_space)
            n += o->s_allocsize;
    }
    return n;
}

// Bytes in use: compiled stacks, the reserved area, child spaces, byte
// objects and the bit objects rounded up to bytes; SFR spaces count 0.
uint64_t usedSize(const sym_varspace_t *s)
{
    if (s->v_flags & VS_SFR)
        return 0;
    return static_cast<uint64_t>(s->v_stack) + s->v_reserved + s->v_subsize + allocatedIn(s->v_objects) +
           (allocatedIn(s->v_bitobjs) + 7) / 8 + (allocatedIn(s->v_nvbitobjs) + 7) / 8;
}

} // namespace

bool spaceChainFits(const sym_varspace_t *space, uint32_t n)
{
    for (const sym_varspace_t *s = space; s; s = s->v_parent)
        if (s->v_size && usedSize(s) + n > s->v_size)
            return false;
    return true;
}

void sdb_tag(sym_symbol_t *) {}

void sdb_symbol(sym_symbol_t *, int) {}

void sdb_line() {}

uint32_t sdb_holdLine()
{
    return 0;
}
