/*
 * Writes a text debug file of bracketed records that describe source lines, types, enums,
 * variables and functions, with their storage places. sdb_open must come first, because the
 * writers do nothing until it has set the active flag in sdb_state. A variable passes through
 * sdb_symbol or directly into sdb_var, which has its structure described first and then writes
 * name, type string, size and location as one record. That shared state also remembers the last
 * file and line and the scope of described structures, so that repeats are dropped. The run ends
 * with sdb_commit or sdb_reset, and both wipe the state.
 */
#include "cg_sdb.h"

#include <strings.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "lex.h"
#include "mach.h"
#include "optim_super.h"
#include "osdep_path.h"
#include "ptrkind.h"
#include "qvdebug.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "zep1x.h"
#include "zep1x_code.h"

sdb_state_t sdb_state;

namespace {

// The operating-mode word of the modes record, which the reformatter's
// descriptors of both architectures accept.
const char *const operatingMode = "QV8";

// The function and block level a structure was last described for.
struct sdb_scope_t {
    // Null when the structure was described outside a function; such a description holds for the
    // rest of the run.
    sym_symbol_t *func;
    uint32_t level;
};

bool isFtn(const sym_symbol_t *s)
{
    const sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

bool currentFileKnown()
{
    return lex_state.curfile && *lex_state.curfile;
}

// Strips pointer, function, array and qualifier layers in whatever order they nest, so an array of
// pointers to a structure yields the structure. Null comes back if the chain ends early.
sym_type_t *baseType(sym_type_t *t)
{
    while (t && (t->t_item == T_PTR || t->t_item == T_FTN || t->t_item == T_ARRAY || t->t_item == T_QUAL))
        t = t->t_sub;
    return t;
}

// The kind of the pointer layer reached through the point; a layer the
// pointer graph does not know takes the plain kind of its size.
uint32_t pointerKind(sym_point_t *pt, sym_type_t *layer)
{
    uint32_t kind = pt ? pointPtrId(pt) : PTR_NULL;
    DB_ASSERT(kind != PTR_NULL);
    DB_ASSERT(kind == PTR_NULL || ptr_getSize(kind) == pointSize(pt));
    if (kind == PTR_NULL)
        kind = ptr_voidKind(static_cast<int32_t>(layer->t_size));
    return kind;
}

void writeQualifiers(uint64_t mask)
{
    // The table ends at a null keyword, and the letter '0' marks a qualifier that has no letter
    // here. A qualifier made of several bits is written only when all of them are in the mask.
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++)
        if (q->bit && q->letter != '0' && (mask & q->bit) == q->bit)
            sdb_printf("%c", q->letter);
}

// Register variables of the older storage classes.
constexpr uint32_t STOR_REGISTER = 3;

// A name as one token of a record: the reader counts tokens, so an empty
// one would shift every field after it.
const char *token(const char *name, const char *instead)
{
    return name && *name ? name : instead;
}

// Writes the last field of a variable record and the bracket that closes it, so each path must end
// the line.
void writeLocation(sym_symbol_t *p)
{
    const bool inReg = (p->s_flags2 & S2_INREG) == S2_INREG;
    // An empty register name becomes null here, which lets the tests below treat it like having no
    // register.
    const char *reg = p->s_reg ? token(regName(p->s_reg), nullptr) : nullptr;
    switch (p->s_storage) {
    case GLOBVAR:
        if (p->s_flags & ABSADDR)
            sdb_printf("@%llu ]\n", static_cast<unsigned long long>(p->s_addr));
        else if (inReg && reg)
            sdb_printf("%s ]\n", reg);
        else
            sdb_printf("0 ]\n");
        break;
    case STOR_STATIC: {
        const char *real = p->s_realname;
        // One leading underscore is dropped: _foo is written as foo, and __foo as _foo.
        if (real && *real == '_')
            real++;
        sdb_printf("%s ]\n", token(real, "0"));
        break;
    }
    case STOR_REGISTER:
        sdb_printf("%s ]\n", token(reg, "0"));
        break;
    case STOR_PARAM:
    case STOR_AUTO:
        // The register is named only if the value is not also in memory; otherwise the signed
        // offset is the location.
        if (inReg && reg && (p->s_flags2 & S2_INMEM) != S2_INMEM)
            sdb_printf("%s ]\n", reg);
        else
            sdb_printf("%lld ]\n", static_cast<long long>(p->s_offset));
        break;
    default:
        sdb_printf("]\n");
        break;
    }
}

// Writes one record for the structure or union, with type, name, size and offset for each member.
// Nested structures are not expanded here; sdb_structDef describes them beforehand.
void writeStruct(sym_type_t *t, sym_symbol_t *tag)
{
    sdb_printf("[%c S%u %s %u ", (tag->s_flags & S_UNIONTAG) ? 'u' : 's', tag->s_serial, token(tag->s_realname, "."),
               t->t_size);
    for (uint32_t i = 0; t->t_list && i < vec_size(t->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i));
        if (!m)
            continue;
        sdb_typeString(m);
        sdb_printf("1 %s %u %lld ", token(m->s_realname, "."), symSize(m),
                   static_cast<long long>(m->s_offset));
        // Bit-fields add width and then bit offset, so 3 bits starting at bit 5 give :3:5.
        if (m->s_isbitfield)
            sdb_printf(":%llu:%llu \n", static_cast<unsigned long long>(m->s_bitwidth),
                       static_cast<unsigned long long>(m->s_bitoffs));
    }
    sdb_printf("]\n");
}

} // namespace

void sdb_open(const char *file)
{
    if (sdb_state.active || featureScan || !file || !*file)
        return;
    FILE *f = osd_output_open(&sdb_state.out, file, "w");
    if (!f) {
        // After this alert the state stays inactive, so later calls write nothing and need no
        // check of their own.
        alert(461, "symbol (SDB)", file);
        return;
    }
    sdb_state.stream = f;
    sdb_state.leafLetter = 0;
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++)
        if (q->bit == Q_LEAF && q->letter != '0')
            sdb_state.leafLetter = q->letter;
    sdb_state.active = true;
}

namespace {
void forgetState()
{
    // The scope records were allocated one by one in sdb_structDef, so they are freed before the
    // matrix that holds them. The vector of values is a separate allocation.
    if (matrix_t *m = sdb_state.structScope) {
        vec_t *records = matrix_values(m);
        for (uint32_t i = 0; i < vec_size(records); i++)
            free(vec_elementAt(records, i));
        vec_free(records);
        matrix_free(m);
    }
    sdb_state = sdb_state_t{};
}
} // namespace

void sdb_reset()
{
    // The output handle lives inside sdb_state, so it must be dealt with before the state is
    // cleared.
    osd_output_abandon(&sdb_state.out);
    forgetState();
}

bool sdb_commit()
{
    // The result is kept in a local because forgetState overwrites the state that holds the
    // handle.
    const bool ok = osd_output_commit(&sdb_state.out);
    forgetState();
    return ok;
}

bool sdb_active()
{
    return sdb_state.active;
}

void sdb_printf(const char *format, ...)
{
    DB_ASSERT(format != nullptr);
    if (!sdb_state.active || !format)
        return;
    va_list ap;
    va_start(ap, format);
    vfprintf(sdb_state.stream, format, ap);
    va_end(ap);
}

void sdb_header()
{
    if (!sdb_state.active)
        return;
    sdb_printf("[p ");
    for (const cg_modename_t *m = cg_modenames; m->name; m++)
        if (modeFlags & m->bit)
            sdb_printf("%s ", m->name);
    sdb_printf("%s ]\n", operatingMode);
    sdb_printf("[d version %u.%u ]\n", 1u, 1u);
    sdb_printf("[d chip %s ]\n", cg_chip && cg_chip->c_name ? cg_chip->c_name : "");
    sdb_printf("[d frameptr %d ]\n", fsr1Address());
}

void sdb_fileLine(const char *file, uint32_t line)
{
    DB_ASSERT(file != nullptr);
    // Line 0: code the compiler made without a source line of its own (an
    // interrupt-level copy of a statement it rewrote): no record.
    if (!sdb_state.active || !file || line == 0)
        return;
    if (sdb_state.lastFile && strcmp(file, sdb_state.lastFile) == 0) {
        if (static_cast<int64_t>(line) != sdb_state.lastLine)
            sdb_printf("\"%d\n", static_cast<int>(line));
    } else {
        // Only a file that exists is expanded to its full path; other names are written as given.
        sdb_printf("\"%d %s\n", static_cast<int>(line), osd_exists(file) ? strcache_fullpath(file) : file);
    }
    sdb_state.lastFile = strcache_dup(file);
    // A line beyond 16 bits matches no later line: cut to 16 bits it could
    // pass for a small one and drop that record.
    sdb_state.lastLine = line <= INT16_MAX ? static_cast<int16_t>(line) : int16_t(-1);
}

void sdb_line()
{
    if (sdb_state.active && currentFileKnown())
        sdb_fileLine(lex_state.curfile, lex_state.curline);
}

uint32_t sdb_holdLine()
{
    const uint32_t line = lex_state.curline;
    if (sdb_state.active && sdb_state.lastFile && sdb_state.lastLine >= 0 &&
        static_cast<int64_t>(sdb_state.lastLine) + 1 == static_cast<int64_t>(line))
        lex_state.curline = static_cast<uint32_t>(sdb_state.lastLine);
    return line;
}

// Walks the type from the outside in, writing each layer before the one it wraps: an array of 4
// pointers gives [4], then the pointer with its kind, then the target. A basic, structure or enum
// type ends the string with its name and a space.
void sdb_typeString(sym_symbol_t *sym)
{
    if (!sdb_state.active)
        return;
    DB_ASSERT(sym != nullptr);
    sdb_printf("`");
    if (!sym)
        return;
    // Pointer layers follow the pointer graph from the symbol's own point,
    // which is made only when a pointer needs it.
    sym_symbol_t *owner = sym;
    sym_point_t *pt = nullptr;
    for (sym_type_t *t = sym->s_type; t;) {
        switch (t->t_item) {
        case T_PTR:
            if (!pt && owner)
                pt = symPoint(owner);
            // The symbol describes only the outermost layers. Once a pointer is passed, a function
            // type below it belongs to no known function and gets neither the leaf letter nor the
            // R.
            owner = nullptr;
            sdb_printf("*.%u", pointerKind(pt, t));
            pt = pt ? pointDerefComplete(pt, 1, false) : nullptr;
            t = t->t_sub;
            continue;
        case T_FTN: {
            sym_symbol_t *fn = owner && isFtn(owner) ? owner : nullptr;
            if (sdb_state.leafLetter && fn && funcIsLeaf(fn))
                sdb_printf("%c", sdb_state.leafLetter);
            // The R is added only when the function is flagged reentrant but its own type lacks
            // that qualifier.
            const bool reent = fn && (fn->s_flags2 & S2_REENTRANT) && !(typeQuals(fn->s_type) & Q_REENTRANT);
            sdb_printf(reent ? "R(" : "(");
            // The argument area carries the return value.
            owner = fn ? fn->s_argsym : nullptr;
            pt = owner ? symPoint(owner) : nullptr;
            t = t->t_sub;
            continue;
        }
        case T_ARRAY:
            sdb_printf("[%u]", t->t_dim);
            t = t->t_sub;
            continue;
        case T_QUAL:
            writeQualifiers(t->t_quals);
            t = t->t_sub;
            continue;
        case T_BASIC:
        case T_STRUCT:
        case T_ENUM:
            sdb_printf("%s ", t->t_name ? t->t_name : "");
            return;
        default:
            return;
        }
    }
}

// Makes sure the structure behind a type is described in a scope that covers the symbol, and
// otherwise writes just a line record.
void sdb_structDef(sym_type_t *type, sym_symbol_t *sym)
{
    if (!sdb_state.active || !sym)
        return;
    sym_type_t *t = baseType(type);
    if (!t)
        return;
    if (t->t_item == T_BASIC || t->t_item == T_ENUM) {
        // The mark is kept on the type itself, so a basic or enum type causes a line record only
        // on its first use.
        if (t->t_flags & TF_SDBDESCRIBED)
            return;
        t->t_flags |= TF_SDBDESCRIBED;
        sdb_line();
        return;
    }
    if (t->t_item != T_STRUCT || !t->t_tag)
        return;
    sym_symbol_t *tag = t->t_tag;
    if (!sdb_state.structScope)
        sdb_state.structScope = matrix_new(1);
    auto *e = static_cast<sdb_scope_t *>(matrix_get(sdb_state.structScope, tag->s_serial));
    // An earlier description still serves if it was made outside a function, or in this function
    // at the same or an outer level. After one at level 2, a symbol at level 3 reuses it, while
    // one at level 1 or in another function has it written again.
    if (e && (!e->func || (e->func == cg_curfunc && sym->s_level >= e->level))) {
        sdb_line();
        return;
    }
    if (!e) {
        e = static_cast<sdb_scope_t *>(alloc_zeroed(sizeof(sdb_scope_t)));
        matrix_set(sdb_state.structScope, e, tag->s_serial);
    }
    // Set before the members: a structure reached again through its own
    // members is not described twice.
    e->func = cg_curfunc;
    e->level = sym->s_level;
    if ((!cg_curfunc || sym == cg_curfunc) && tag->s_filename && *tag->s_filename && tag->s_line)
        sdb_fileLine(tag->s_filename, tag->s_line);
    // Member structures are written before the one that contains them. As baseType looks through
    // pointers, structures that are merely pointed to are described too.
    for (uint32_t i = 0; t->t_list && i < vec_size(t->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i));
        const sym_type_t *mt = m ? baseType(m->s_type) : nullptr;
        if (mt && mt->t_item == T_STRUCT)
            sdb_structDef(m->s_type, sym);
    }
    writeStruct(t, tag);
    sdb_line();
}

// The type must be described before the variable's record is begun, since its records would
// otherwise land in the middle of that line.
void sdb_var(sym_symbol_t *p, bool withLine)
{
    DB_ASSERT(p != nullptr);
    if (!sdb_state.active || !p)
        return;
    symSetMsgPos(p);
    if (p->s_storage == STOR_STATIC && !p->s_realname)
        p->s_realname = p->s_basename;
    sdb_structDef(p->s_type, p);
    p->s_flags |= S_SDBDESCRIBED;
    if (withLine)
        sdb_line();

    // Indexed by storage class, so the order matters: STOR_REGISTER is 3 and picks r. The range
    // check below guards the index.
    static const char letters[] = "tpares";
    DB_ASSERT(p->s_storage <= STOR_STATIC);
    if (p->s_storage > STOR_STATIC)
        return;
    char letter = letters[p->s_storage];
    // A parameter kept in memory can have automatic storage, but is still reported as a parameter.
    if (p->s_storage == STOR_AUTO && (p->s_flags & S_PARAMINMEM))
        letter = 'p';
    const char *name = p->s_basename;
    if (isFtn(p)) {
        DB_ASSERT(p->s_callname != nullptr);
        name = symCallName(p);
    }
    name = token(name, ".");
    sdb_printf("[v %s %s ", name, token(symSourceName(p), name));
    sdb_typeString(p);
    sdb_printf(" 1 %c %u ", letter, symSize(p));
    writeLocation(p);
}

// Filters the symbols and picks the view: modes 0 and 1 write a line record as well, 2 and 3 do
// not. Mode 0 also shows a parameter in the register it arrives in.
void sdb_symbol(sym_symbol_t *p, int mode)
{
    DB_ASSERT(p != nullptr);
    if (!sdb_state.active || !p)
        return;
    DB_ASSERT(mode >= 0 && mode <= 3);
    if (mode < 0 || mode > 3)
        return;
    const bool placed = (p->s_flags2 & (0x1 | 0x2)) || p->s_storage >= GLOBVAR;
    if (!placed || (p->s_flags & S_FAKE) || !symIsVolatile(p))
        return;
    if (mode == 0 && p->s_storage == STOR_PARAM && p->s_parmreg) {
        const uint32_t reg = p->s_reg;
        const uint64_t flags2 = p->s_flags2;
        // The symbol is altered just for this one record, so that writeLocation sees the incoming
        // register and no memory copy. Both fields must be restored, or later code would take the
        // parameter to be there still.
        p->s_reg = p->s_parmreg;
        p->s_flags2 = (p->s_flags2 | S2_INREG) & ~S2_INMEM;
        sdb_var(p, true);
        p->s_reg = reg;
        p->s_flags2 = flags2;
        return;
    }
    sdb_var(p, mode <= 1);
}

void sdb_update(sym_symbol_t *sym)
{
    sdb_symbol(sym, 1);
}

// A structure tag gets only a line record here; an enum tag also gets its list of names and
// values.
void sdb_tag(sym_symbol_t *tag)
{
    DB_ASSERT(tag && (tag->s_class == SDECL || tag->s_class == EDECL));
    if (!sdb_state.active || !tag || (tag->s_class != SDECL && tag->s_class != EDECL))
        return;
    sdb_line();
    if (tag->s_class != EDECL)
        return;
    sym_type_t *et = typeUnqual(tag->s_type);
    if (!et || et->t_item != T_ENUM)
        return;
    sdb_printf("[e %s %s", token(tag->s_basename, "."), token(tag->s_realname, "."));
    if (const sym_type_t *b = typeFindBasic(et->t_size, et->t_arith); b && b->t_name)
        sdb_printf(" `%s", b->t_name);
    sdb_printf("\n");
    for (uint32_t i = 0; et->t_list && i < vec_size(et->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(et->t_list, i));
        if (!m)
            continue;
        const char *name = m->s_enumname ? m->s_enumname : m->s_realname;
        // Values are cut to signed 16 bits, so 65535 is written as -1.
        sdb_printf("%s %lld\n", token(name, "."), static_cast<long long>(static_cast<int16_t>(m->s_enumval)));
    }
    sdb_printf("]\n");
}

// Comparison for sorting an array of symbol pointers: functions first, then by file name without
// regard to case, line and serial number. The serial settles ties between symbols declared on one
// line.
int sdbSymbolOrder(const void *a, const void *b)
{
    auto *x = *static_cast<sym_symbol_t *const *>(a);
    auto *y = *static_cast<sym_symbol_t *const *>(b);
    const bool fx = isFtn(x), fy = isFtn(y);
    if (fx != fy)
        return fx ? -1 : 1;
    if (int c = strcasecmp(x->s_filename ? x->s_filename : "", y->s_filename ? y->s_filename : ""))
        return c;
    if (x->s_line != y->s_line)
        return x->s_line < y->s_line ? -1 : 1;
    return x->s_serial < y->s_serial ? -1 : x->s_serial > y->s_serial ? 1 : 0;
}

// Opens the brace that sdb_funcEnd closes, so the two calls must be paired around the records of
// the function's contents.
void sdb_funcBegin(sym_symbol_t *fn)
{
    if (!sdb_state.active || !fn)
        return;
    sdb_var(fn, true);
    sdb_printf("{\n");
}

void sdb_funcEnd(sym_symbol_t *fn)
{
    if (!sdb_state.active || !fn)
        return;
    sdb_line();
    // The closing brace carries the frame size, so s_framesize must be final by this call.
    sdb_printf("} %u\n", fn->s_framesize);
}
