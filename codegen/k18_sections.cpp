// The older compiler's section pragmas: the sections, the set of current
// sections recorded at each source line, and the section each object and
// function declared there belongs to.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "cmode.h"
#include "hash.h"
#include "k18.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "zep18_pred.h"
#include "zep18_psect.h"

namespace {

constexpr int KINDS = 4;
// A letter's position is its index in current and in the sec array of a set: udata 0, idata 1,
// romdata 2, code 3. The order must stay the same in all three.
const char kindLetters[KINDS + 1] = "uirc";

// The attributes are part of the key, so a name that k18FindSection knows but this table misses
// has been given different attributes.
hash_t *sectionKeys;          // name, kind and attributes -> section
hash_t *sectionSets;          // the four sections' addresses -> set
vec_t *sectionOrder;          // sections in the order they were made
k18_section_t *current[KINDS];
// Stands for a position with no section selected. A symbol pointing here has been looked up,
// unlike one whose set is null, but may still be bound again.
k18_secset_t emptySet;
// Set by the first k18SectionSize call; from then on no section gains members.
bool membersFixed;
vec_t *absSymbols;
bool absBuilt;

bool k18Modes()
{
    return cmode_test(CMODE_K18 | CMODE_K18E) != 0;
}

// Zero is refused before the search because strchr would find the terminating NUL and return 4,
// one past the last kind.
int kindIndex(uint32_t kind)
{
    const char *p = kind ? strchr(kindLetters, static_cast<int>(kind)) : nullptr;
    return p ? static_cast<int>(p - kindLetters) : -1;
}

const char *upperCase(const char *name)
{
    std::string s(name);
    for (char &c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return strcache_dup(s.c_str());
}

// The tokens are interned because sectionPragma holds several of them while it reads on. LEX_EOF
// is a marker, not text, and is passed through without being read.
const char *token(lex_input_t *in)
{
    const char *t = lexGetToken(in);
    return t == LEX_EOF ? t : strcache_dup(t);
}

// False for the end of input as well, so callers test for LEX_EOF separately.
bool isEnd(const char *t)
{
    return t != LEX_EOF && strcmp(t, "]") == 0;
}

// The rest of a record that cannot be read, up to its "]".
void skipRecord(lex_input_t *in)
{
    for (const char *t = token(in); t != LEX_EOF && !isEnd(t); t = token(in)) {
    }
}

// Bytes left above the address, or 0 when it lies at or past the end: the unsigned difference of
// size 0x1000 and address 0x1200 would otherwise wrap to a huge number.
uint32_t spaceSize(uint32_t size, uint32_t address)
{
    return size > address ? size - address : 0;
}

// The data space of an absolute section; code sections get none.
sym_varspace_t *absoluteSpace(k18_section_t *sec)
{
    if (sec->kind == 'c')
        return nullptr;
    // Section "buf" gets the space "BUF_ABS".
    const char *name = strcache_printf("%s_ABS", upperCase(sec->name));
    if (sym_varspace_t *known = varspaceFind(name))
        return known;
    const bool rom = sec->kind == 'r';
    sym_varspace_t *v = varspaceNew(name, 8, rom ? sym_codespace : nullptr, rom ? 0 : 1, 0);
    v->v_start = sec->address;
    // A romdata space takes its size from program memory and returns here, before the name mapping
    // and the list of spaces that udata and idata go on to. Without a chip description the size is
    // 0.
    if (rom) {
        v->v_size = spaceSize(cg_chip ? cg_chip->c_romsize : 0, sec->address);
        v->v_idata = psectRow(PSECT_K18_ABSROMDATA);
        return v;
    }
    v->v_size = spaceSize(cg_chip ? cg_chip->c_ramsize : 0, sec->address);
    // Initialised data needs two psects, one for the objects and one for their initial image;
    // udata needs only the cleared one.
    if (sec->kind == 'i') {
        v->v_data = psectRow(PSECT_K18_ABSIDATA);
        v->v_idata = psectRow(PSECT_K18_IMAGE);
    } else {
        v->v_bss = psectRow(PSECT_K18_ABSUDATA);
    }
    k18MapSectionSpace(sec->name, name);
    k18AddSpace(v);
    return v;
}

// Keeps the name pointer as given, so it must be interned. An absolute section gets a space of its
// own. Another one gets the space its name is mapped to, which must exist by now, or none when the
// name isn't mapped.
k18_section_t *newSection(uint32_t kind, const char *name, bool access, bool overlay, bool absolute,
                          uint32_t address)
{
    auto *sec = static_cast<k18_section_t *>(calloc(1, sizeof(k18_section_t)));
    sec->kind = kind;
    sec->name = name;
    sec->access = access;
    sec->overlay = overlay;
    sec->absolute = absolute;
    sec->address = address;
    sec->members = vec_new();
    if (absolute) {
        sec->sec_varspace = absoluteSpace(sec);
    } else if (const char *mapped = k18SectionSpaceName(name)) {
        sec->sec_varspace = varspaceFind(mapped);
        DB_ASSERT(sec->sec_varspace != NULL);
    }
    if (!sectionOrder)
        sectionOrder = vec_new();
    vec_add(sectionOrder, sec);
    return sec;
}

// The interned set of the current sections, recorded for this line.
void recordCurrent()
{
    if (!sectionSets)
        sectionSets = hash_new(23, hash_strhash, hash_strcmp);
    // The four addresses identify the selection, so returning to an earlier combination finds its
    // old record instead of making a second one.
    const char *key = strcache_printf("%p%p%p%p", static_cast<void *>(current[0]), static_cast<void *>(current[1]),
                                      static_cast<void *>(current[2]), static_cast<void *>(current[3]));
    auto *set = static_cast<k18_secset_t *>(hash_lookup(sectionSets, key));
    if (!set) {
        set = static_cast<k18_secset_t *>(calloc(1, sizeof(k18_secset_t)));
        for (int k = 0; k < KINDS; k++)
            set->sec[k] = current[k];
        hash_insert(sectionSets, key, set);
    }
    lexLineMapAdd(set);
}

// Reads kind, overlay, access, then optionally a name, and after it optionally one more token and
// a decimal address, up to "]". Only the first letter of the kind counts. Tokens "u 0 1 buf ]"
// select an access udata section, and "u 0 0 ]" goes back to the default psect for udata.
void sectionPragma(lex_input_t *in)
{
    const char *kindTok = token(in);
    // Once a field is the end of the record or of the input, the later ones are set to LEX_EOF
    // without reading, so a short record never eats into the next one.
    const char *overlayTok = kindTok == LEX_EOF || isEnd(kindTok) ? LEX_EOF : token(in);
    const char *accessTok = overlayTok == LEX_EOF || isEnd(overlayTok) ? LEX_EOF : token(in);
    const int kind = kindTok == LEX_EOF || isEnd(kindTok) ? -1 : kindIndex(static_cast<unsigned char>(kindTok[0]));
    // The front end writes these fields; anything else is a broken record.
    if (kind < 0 || overlayTok == LEX_EOF || isEnd(overlayTok) || accessTok == LEX_EOF || isEnd(accessTok)) {
        alert(714);
        // Skipping is right only while no "]" has been read; otherwise it would swallow the
        // following record.
        if (!isEnd(kindTok) && !isEnd(overlayTok) && !isEnd(accessTok))
            skipRecord(in);
        return;
    }
    const bool overlay = overlayTok[0] == '1', access = accessTok[0] == '1';
    if (overlay)
        alert_text("W", "Section attribute \"overlay\" is not supported and will be ignored");
    const char *name = token(in);
    if (name == LEX_EOF) {
        alert(714);
        return;
    }
    bool absolute = false;
    uint32_t address = 0;
    if (!isEnd(name)) {
        const char *after = token(in);
        if (after == LEX_EOF) {
            alert(714);
            return;
        }
        if (!isEnd(after)) {
            absolute = true;
            const char *number = token(in);
            if (number == LEX_EOF || isEnd(number)) {
                alert(714);
            } else {
                address = static_cast<uint32_t>(strtoul(number, nullptr, 10));
                lexExpectChar(in, ']');
            }
        }
    }
    if (isEnd(name)) {
        // A record without a name deselects the section of this kind and leaves the other three
        // kinds as they were.
        current[kind] = nullptr;
    } else {
        k18Init();
        if (!sectionKeys)
            sectionKeys = hash_new(23, hash_strhash, hash_strcmp);
        // An access udata section buf at address 512 has the key "bufu101512": name, kind, access
        // 1, overlay 0, absolute 1, address. Naming it again with the same attributes finds the
        // same section.
        const char *key = strcache_printf("%s%c%u%u%u%u", name, kindLetters[kind], access ? 1u : 0u,
                                          overlay ? 1u : 0u, absolute ? 1u : 0u, address);
        auto *sec = static_cast<k18_section_t *>(hash_lookup(sectionKeys, key));
        k18_section_t *named = k18FindSection(name);
        if (!sec) {
            if (named) {
                alert_text("E", "Section \"%s\" has been redefined", name);
                cleanup(1);
            }
            sec = newSection(static_cast<unsigned char>(kindLetters[kind]), name, access, overlay, absolute,
                             address);
            hash_insert(sectionKeys, key, sec);
            k18EnterSection(sec);
        }
        current[kind] = sec;
    }
    // Recorded after a deselection too; otherwise the lines below would still find the previous
    // set.
    recordCurrent();
}

// The section of a kind in a symbol's set, and whether it may hold it.
k18_section_t *sectionOf(sym_symbol_t *sym)
{
    if (!sym || !sym->s_k18set)
        return nullptr;
    const k18_secset_t *set = sym->s_k18set;
    const sym_type_t *t = typeUnqual(sym->s_type);
    const uint64_t q = typeQuals(sym->s_type);
    if (t && t->t_item == T_FTN) {
        // A code section holds functions only when it has an address, a space or a mapped space
        // name; otherwise the function stays outside any section.
        k18_section_t *sec = set->sec[3];
        if (!sec || !(sec->absolute || sec->sec_varspace || k18SectionSpaceName(sec->name)))
            return nullptr;
        return sec;
    }
    if (sym->s_storage < GLOBVAR)
        return nullptr;
    // The order of the tests matters: in the K18 modes a ROM object with an initial value goes to
    // romdata, not idata. Bit objects without one have no section.
    k18_section_t *sec = nullptr;
    if (k18Modes() && (q & Q_ROM))
        sec = set->sec[2];
    else if (sym->s_init)
        sec = set->sec[1];
    else if (isBitType(sym->s_type))
        return nullptr;
    else
        sec = set->sec[0];
    // Near objects fit only access sections, and the others only sections without access; a
    // mismatch in either direction leaves the object outside.
    if (!sec || ((q & Q_NEAR) != 0) != (sec->access != 0))
        return nullptr;
    return sec;
}

void bind(sym_symbol_t *sym)
{
    auto *set = static_cast<k18_secset_t *>(lexLineMapFind(sym->s_filename, sym->s_line));
    sym->s_k18set = set ? set : &emptySet;
    if (sectionOf(sym))
        k18NoteSectioned(sym);
}

bool hasOwnSet(const sym_symbol_t *sym)
{
    return sym->s_k18set && sym->s_k18set != &emptySet;
}

} // namespace

int k18SectionPragma(int letter, lex_input_t *in)
{
    if (!k18Modes())
        return 0;
    if (letter == 'I') {
        // Eight tokens, read and ignored; the record ends with them.
        int n = 0;
        const char *t = token(in);
        // The count stops after eight tokens with the ninth in t, normally the "]"; a longer
        // record is skipped to its end.
        for (; t != LEX_EOF && !isEnd(t) && n < 8; t = token(in))
            n++;
        if (t != LEX_EOF && !isEnd(t))
            skipRecord(in);
        return 1;
    }
    if (letter != 'S')
        return 0;
    sectionPragma(in);
    return 1;
}

void k18ParseEvent(int event, sym_symbol_t *sym)
{
    if (!k18Modes())
        return;
    // Outside the K18 modes nothing is bound, so symbols keep a null set and belong to no section.
    switch (event) {
    case K18_FILESTART:
        if (!lexLineMapFind(lex_state.curfile, lex_state.curline)) {
            for (k18_section_t *&c : current)
                c = nullptr;
            lexLineMapAdd(&emptySet);
        }
        break;
    case K18_SYMBOL:
        if (sym && !(sym->s_flags & S_DECLONLY) && !hasOwnSet(sym))
            bind(sym);
        break;
    case K18_DEFINED:
        // A global is bound again at its definition even if a declaration gave it a set, so the
        // definition's position decides. A static keeps the set it already has.
        if (sym && (sym->s_storage == GLOBVAR || (sym->s_storage == STOR_STATIC && !hasOwnSet(sym))))
            bind(sym);
        break;
    default:
        break;
    }
}

bool k18IsSection(const char *name)
{
    return name && (k18FindSection(name) || k18SectionSpaceName(name) || k18IsMappedSpace(name));
}

int k18SymSectionKind(sym_symbol_t *sym)
{
    const k18_section_t *sec = sectionOf(sym);
    return sec ? static_cast<int>(sec->kind) : 0;
}

const k18_section_t *k18SymSection(sym_symbol_t *sym)
{
    return sectionOf(sym);
}

sym_varspace_t *k18SymSectionSpace(sym_symbol_t *sym)
{
    const k18_section_t *sec = sectionOf(sym);
    return sec ? sec->sec_varspace : nullptr;
}

const char *k18SymSectionName(sym_symbol_t *sym)
{
    const k18_section_t *sec = sectionOf(sym);
    return sec ? sec->name : nullptr;
}

const char *k18SymSectionSpaceName(sym_symbol_t *sym)
{
    const k18_section_t *sec = sectionOf(sym);
    return sec ? k18SectionSpaceName(sec->name) : nullptr;
}

int k18SectionKindByName(const char *name)
{
    const k18_section_t *sec = name ? k18FindSection(name) : nullptr;
    return sec ? static_cast<int>(sec->kind) : 0;
}

// The first call for a known section sorts the noted symbols into the member lists of all
// sections. Symbols noted later aren't counted, so it must wait until the declarations have been
// read. Each symbol is tested again, as its type or initial value may have changed since it was
// bound.
uint32_t k18SectionSize(const char *name)
{
    k18_section_t *sec = name ? k18FindSection(name) : nullptr;
    if (!sec)
        return 0;
    if (!membersFixed) {
        membersFixed = true;
        vec_t *syms = k18Sectioned();
        for (uint32_t i = 0; syms && i < vec_size(syms); i++) {
            auto *s = static_cast<sym_symbol_t *>(vec_elementAt(syms, i));
            if (k18_section_t *own = sectionOf(s))
                if (!vec_contains(own->members, s))
                    vec_add(own->members, s);
        }
    }
    uint64_t n = 0;
    for (uint32_t i = 0; i < vec_size(sec->members); i++)
        n += symSize(static_cast<sym_symbol_t *>(vec_elementAt(sec->members, i)));
    // Summed in 64 bits and capped, so an oversized section reports the largest value rather than
    // a small wrapped one.
    return n > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(n);
}

// Romdata and code have no bank. For an absolute section the bank comes from its address and size,
// which fixes the member lists; another section has the bank of its space, if it has one.
int32_t k18SectionBank(const char *name)
{
    const k18_section_t *sec = name ? k18FindSection(name) : nullptr;
    if (!sec || (sec->kind != 'u' && sec->kind != 'i'))
        return BANK_NONE;
    if (sec->absolute)
        return rangeBank(sec->address, k18SectionSize(name));
    return sec->sec_varspace ? sec->sec_varspace->v_bank : BANK_NONE;
}

namespace {

int textOrder(const char *a, const char *b)
{
    return strcmp(a ? a : "", b ? b : "");
}

} // namespace

int cmpBySection(const sym_symbol_t *a, const sym_symbol_t *b)
{
    const k18_section_t *sa = sectionOf(const_cast<sym_symbol_t *>(a));
    const k18_section_t *sb = sectionOf(const_cast<sym_symbol_t *>(b));
    if (!sa || !sb)
        return 0;
    if (sa != sb)
        return textOrder(sa->name, sb->name);
    // Within an absolute section objects of one file stay together; in other sections the file
    // plays no part.
    int k = sa->absolute ? textOrder(a->s_filename, b->s_filename) : 0;
    if (!k)
        k = textOrder(symName(a), symName(b));
    // The lines are compared rather than subtracted, so a large difference can't wrap to the wrong
    // sign.
    if (!k && a->s_line != b->s_line)
        k = a->s_line < b->s_line ? -1 : 1;
    return k;
}

// Sections not yet declared are passed over here and find the space by its name when newSection
// makes them. Absolute ones keep the space made for their address.
void k18SpaceMade(sym_varspace_t *space)
{
    vec_t *names = space ? k18SpaceSections(space->v_name) : nullptr;
    for (uint32_t i = 0; names && i < vec_size(names); i++)
        if (k18_section_t *sec = k18FindSection(static_cast<const char *>(vec_elementAt(names, i))))
            if (!sec->absolute)
                sec->sec_varspace = space;
}

// Built once and then returned as it is. The separate flag is needed because the list stays null
// when there are no absolute data sections. Building it asks for section sizes and so fixes the
// member lists.
vec_t *k18AbsSections()
{
    if (absBuilt)
        return absSymbols;
    absBuilt = true;
    for (uint32_t i = 0; sectionOrder && i < vec_size(sectionOrder); i++) {
        auto *sec = static_cast<k18_section_t *>(vec_elementAt(sectionOrder, i));
        if (!sec->absolute || (sec->kind != 'i' && sec->kind != 'u'))
            continue;
        sym_symbol_t *s = symAlloc();
        s->s_basename = s->s_lexname = s->s_callname = strcache_printf("k18abssec_%s", sec->name);
        s->s_class = VAR;
        s->s_level = 0;
        s->s_storage = GLOBVAR;
        s->s_flags |= ABSADDR | S_FAKE;
        s->s_flags2 |= 0x10;
        s->s_addr = sec->address;
        const uint32_t size = k18SectionSize(sec->name);
        // Its objects are reached in the bank of the section's bytes, now
        // that they are known.
        if (sec->sec_varspace)
            sec->sec_varspace->v_bank = rangeBank(sec->address, size);
        sym_type_t *a = typeDerive(typeAddQuals(type_uchar, Q_VOLATILE), T_ARRAY);
        typeSetDim(a, size);
        s->s_type = a;
        if (!absSymbols)
            absSymbols = vec_new();
        vec_add(absSymbols, s);
    }
    return absSymbols;
}

// Drops the tables without freeing them. emptySet needs no reset, as nothing ever writes to it.
void k18_sectionsReset()
{
    sectionKeys = sectionSets = nullptr;
    sectionOrder = nullptr;
    for (k18_section_t *&c : current)
        c = nullptr;
    membersFixed = false;
    absSymbols = nullptr;
    absBuilt = false;
}
