// The SDB debug-information model.
#include "sdb.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <string>

#include "alloc.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "tess_model.h"

// Holds the process-wide tree of debug entries and the functions that build, search, dump and free
// it. sdb_init_global makes the root and its basic typedefs; an entry then comes from
// sdb_new_entry, goes under the current scope with sdb_add_child and enters a scope's hash with
// sdb_hash_entry, in that order. Tree links do not own: sdb_reset frees entries from the flat list
// all_entries. Searches use either one scope's hash or the whole tree, and the two differ in which
// of several equal names they return. The define table and the frame pointer read from it are
// forgotten together with the tree.
sdb_t *sdb_global;
// sdb_add_child files new entries here and sdb_lookup_var starts here; while it is null the first
// does nothing and the second finds nothing.
sdb_t *sdb_current;

namespace {

const sdb_target_names_t *target;
std::vector<sdb_t *> all_entries; // every entry made, for the reset
// Numbers locations in creation order, which sdb_loc_compare uses to break ties.
uint32_t loc_counter;
std::map<std::string, std::string> defines;
// True while frameptr_value holds the result of an earlier sdb_get_frameptr; a new define clears
// it.
bool frameptr_read;
int frameptr_value;

// Frees the parts of every class without looking at sdb_sclass: entries start zeroed, so unused
// parts are null pointers and zero counts. Children and bl_func are left alone because they are
// entries with their own place in all_entries; freeing them here would free them twice.
void free_entry(sdb_t *e)
{
    type_free(e->sdb_var.va_type);
    if (e->sdb_var.va_locations) {
        for (sdb_loc_t *l : *e->sdb_var.va_locations)
            free(l);
        delete e->sdb_var.va_locations;
    }
    free(e->sdb_block.bl_children);
    free(e->sdb_block.bl_hash);
    for (sdb_range_t *r = e->sdb_block.bl_ranges.rl_head; r;) {
        // The link must be read before the node holding it is freed.
        sdb_range_t *n = r->rg_next;
        free(r);
        r = n;
    }
    for (uint32_t i = 0; i < e->sdb_struct.st_count; i++)
        type_free(e->sdb_struct.st_members ? e->sdb_struct.st_members[i].mb_type : nullptr);
    free(e->sdb_struct.st_members);
    free(e->sdb_enum.en_values);
    free(e);
}

void indent_to(unsigned n)
{
    // An empty string padded to width n prints n spaces, and none for 0.
    fprintf(stderr, "%*s", int(n), "");
}

void print_entries(const sdb_t *scope, unsigned indent);

void print_scope_line(const sdb_t *e)
{
    const sdb_block_t &b = e->sdb_block;
    fprintf(stderr, "%d-%d", int(b.bl_start), int(b.bl_end));
    if (e->sdb_flags & SDB_FAKED)
        fprintf(stderr, " (faked)");
    fprintf(stderr, " ranges:");
    if (!b.bl_ranges.rl_head)
        fprintf(stderr, " None");
    for (const sdb_range_t *r = b.bl_ranges.rl_head; r; r = r->rg_next)
        fprintf(stderr, " 0x%X-0x%X", r->rg_lo, r->rg_hi);
    fprintf(stderr, "\n");
}

void print_children(const sdb_t *e, unsigned indent)
{
    indent_to(indent);
    fprintf(stderr, "{\n");
    print_entries(e, indent + 4);
    indent_to(indent);
    fprintf(stderr, "}\n");
}

void print_entry(const sdb_t *e, unsigned indent)
{
    indent_to(indent);
    // sc_asmodule has an empty class name, so the prefix would be a bare colon.
    if (e->sdb_sclass != sc_asmodule)
        fprintf(stderr, "%s: ", sdb_sclass_name(e->sdb_sclass));
    const char *name = e->sdb_name ? e->sdb_name : "";
    if (sdb_is_var(e->sdb_sclass)) {
        const sdb_var_t &v = e->sdb_var;
        fprintf(stderr, "%s `", name);
        sdb_print_type(v.va_type);
        size_t n = v.va_locations ? v.va_locations->size() : 0;
        for (size_t i = 0; i < n; i++) {
            const sdb_loc_t *l = (*v.va_locations)[i];
            fputs(sdb_loc_format(l), stderr);
            // The source span is printed only when several locations need telling apart.
            if (n > 1)
                fprintf(stderr, "[%s:%d-%d]", l->loc_file ? l->loc_file : "", int(l->loc_line), int(l->loc_endline));
        }
        if (e->sdb_sclass == sc_static && v.va_owner)
            fprintf(stderr, " %s", v.va_owner);
        fprintf(stderr, " %d\n", int(e->sdb_decl_line));
        return;
    }
    switch (e->sdb_sclass) {
    case sc_module:
    case sc_asmodule:
        fprintf(stderr, "\"%s\" %d-%d\n", name, int(e->sdb_block.bl_start), int(e->sdb_block.bl_end));
        print_children(e, indent);
        break;
    case sc_block:
        print_scope_line(e);
        print_children(e, indent);
        break;
    case sc_func:
        fprintf(stderr, "%s() ", name);
        print_scope_line(e);
        print_children(e, indent);
        break;
    case sc_struct: {
        const sdb_struct_t &s = e->sdb_struct;
        fprintf(stderr, "%s", name);
        if (s.st_tag)
            fprintf(stderr, "(%s)", s.st_tag);
        fprintf(stderr, " = {");
        for (uint32_t i = 0; i < s.st_count; i++) {
            fprintf(stderr, " %s `", s.st_members[i].mb_name ? s.st_members[i].mb_name : "");
            sdb_print_type(s.st_members[i].mb_type);
        }
        fprintf(stderr, " }\n");
        break;
    }
    case sc_enum: {
        const sdb_enum_t &en = e->sdb_enum;
        fprintf(stderr, "%s", name);
        if (en.en_tag)
            fprintf(stderr, "(%s)", en.en_tag);
        fprintf(stderr, " = {");
        for (uint32_t i = 0; i < en.en_count; i++)
            fprintf(stderr, " %s=%ld", en.en_values[i].ev_name, long(en.en_values[i].ev_value));
        fprintf(stderr, " }\n");
        break;
    }
    case sc_filename:
        fprintf(stderr, "\"%s\"\n", name);
        break;
    default:
        fprintf(stderr, "sclass?? = %d\n", int(e->sdb_sclass));
    }
}

void print_entries(const sdb_t *scope, unsigned indent)
{
    for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++)
        print_entry(scope->sdb_block.bl_children[i], indent);
}

} // namespace

void sdb_reset()
{
    // Tree order does not matter here, since free_entry never follows a link to another entry.
    for (sdb_t *e : all_entries)
        free_entry(e);
    all_entries.clear();
    sdb_global = sdb_current = nullptr;
    target = nullptr;
    loc_counter = 0;
    defines.clear();
    frameptr_read = false;
    frameptr_value = 0;
    sdb_read_reset();
}

bool sdb_is_scope(uint32_t sclass)
{
    // File entries count as scopes, so the recursive searches also descend into them.
    return sclass == sc_module || sclass == sc_block || sclass == sc_func || sclass == sc_filename ||
           sclass == sc_asmodule;
}

bool sdb_is_var(uint32_t sclass)
{
    // Typedefs count as variables because they too keep their type in sdb_var. The print code and
    // sdb_var_address rely on this test before they read that part.
    return sclass == sc_extern || sclass == sc_static || sclass == sc_auto || sclass == sc_param ||
           sclass == sc_typedef || sclass == sc_reg;
}

const char *sdb_sclass_name(uint32_t sclass)
{
    // Indexed by the class value, so the order must follow sdb_sclass_t. The last name, for
    // sc_asmodule, is empty, as is the answer for a value past the table.
    static const char *const names[] = {"null",  "extern", "global", "static",   "auto",     "param",
                                        "typedef", "module", "line",   "block",    "func",     "reg",
                                        "struct", "enum",   "filename", ""};
    return sclass < sizeof names / sizeof names[0] ? names[sclass] : "";
}

sdb_t *sdb_new_entry(uint32_t sclass, const char *name)
{
    // Through the allocator: exhaustion is message 296, never an exception.
    sdb_t *e = static_cast<sdb_t *>(alloc_zeroed(sizeof(sdb_t)));
    e->sdb_sclass = sclass;
    e->sdb_name = name ? strcache_dup(name) : nullptr;
    // From here on the model owns the entry, even if it never joins the tree; a caller must not
    // free it.
    all_entries.push_back(e);
    return e;
}

sdb_loc_t *sdb_new_loc()
{
    // Unlike entries, locations are not listed anywhere: one is freed only through the variable it
    // was added to, so it must be added to exactly one.
    sdb_loc_t *l = static_cast<sdb_loc_t *>(alloc_zeroed(sizeof(sdb_loc_t)));
    l->loc_file = "nofile";
    l->loc_id = loc_counter++;
    return l;
}

void sdb_add_location(sdb_t *var, sdb_loc_t *loc)
{
    if (!var->sdb_var.va_locations)
        var->sdb_var.va_locations = new std::vector<sdb_loc_t *>();
    var->sdb_var.va_locations->push_back(loc);
}

void sdb_init_global(const sdb_target_names_t *t)
{
    // Only the pointer is kept, and sdb_print_type and sdb_reg_number read the tables later, so
    // they must outlive the model's use of them.
    target = t;
    // An input without SDB file may have made the global block already.
    if (!sdb_global)
        sdb_global = sdb_new_entry(sc_module, nullptr);
    sdb_t *saved = sdb_current;
    // sdb_add_child works on the current scope, so the root is made current for the loop.
    // Afterwards an earlier scope is restored; if there was none, the root stays current.
    sdb_current = sdb_global;
    for (const sdb_basic_type_t *b = t ? t->basic_types : nullptr; b && b->name; b++) {
        sdb_t *e = sdb_new_entry(sc_typedef, b->name);
        e->sdb_var.va_type = type_new();
        type_level_t *lp = type_add_level(e->sdb_var.va_type, TY_BASIC, e->sdb_name);
        lp->tl_encoding = b->encoding;
        lp->tl_size = b->size;
        e->sdb_parent = sdb_global;
        sdb_add_child(e);
        sdb_hash_entry(sdb_global, e);
    }
    if (saved)
        sdb_current = saved;
}

const sdb_target_names_t *sdb_target()
{
    return target;
}

namespace {

void ensure_room(sdb_block_t &b)
{
    // The first child brings both the child array and a new, empty hash. A scope's first entry
    // must therefore be added as a child before anything is hashed there, or the earlier hash
    // would be replaced.
    if (!b.bl_children) {
        b.bl_alloc = 10;
        b.bl_children = static_cast<sdb_t **>(alloc_array(b.bl_alloc, sizeof(sdb_t *)));
        b.bl_hash = static_cast<sdb_t **>(alloc_zeroed(SDB_HASH_SIZE * sizeof(sdb_t *)));
    } else if (b.bl_count == b.bl_alloc) {
        // Grows by ten slots at a time: the eleventh child moves the array from 10 to 20. Pointers
        // into the old array are invalid afterwards.
        uint32_t n = b.bl_alloc + 10;
        sdb_t **c = static_cast<sdb_t **>(alloc_array(n, sizeof(sdb_t *)));
        memcpy(c, b.bl_children, b.bl_count * sizeof(sdb_t *));
        free(b.bl_children);
        b.bl_children = c;
        b.bl_alloc = n;
    }
}

} // namespace

void sdb_add_child(sdb_t *entry)
{
    if (!sdb_current)
        return;
    sdb_block_t &b = sdb_current->sdb_block;
    ensure_room(b);
    // The index is the entry's position in bl_children, so it must be taken before the count goes
    // up.
    entry->sdb_index = b.bl_count;
    b.bl_children[b.bl_count++] = entry;
}

uint32_t sdb_hash_bucket(const char *name)
{
    if (!name)
        return 0;
    // One leading underscore is skipped unless it is the whole name, so "_ab" and "ab" share a
    // bucket. Only the bucket is shared; lookups still compare full names.
    if (name[0] == '_' && name[1])
        name++;
    uint32_t h = 0;
    // Runs from the last character to the first. For "ab": 98, then 98 * 4 + 97 = 489, and 489 %
    // 47 gives bucket 19. The signed cast gives bytes above 127 the same value whether plain char
    // is signed or not.
    for (size_t i = strlen(name); i-- > 0;)
        h = h * 4 + uint32_t(int32_t(static_cast<signed char>(name[i])));
    return h % SDB_HASH_SIZE;
}

void sdb_hash_entry(sdb_t *scope, sdb_t *entry)
{
    sdb_block_t &b = scope->sdb_block;
    if (!b.bl_hash)
        b.bl_hash = static_cast<sdb_t **>(alloc_zeroed(SDB_HASH_SIZE * sizeof(sdb_t *)));
    sdb_t **slot = &b.bl_hash[sdb_hash_bucket(entry->sdb_name)];
    while (*slot)
        slot = &(*slot)->sdb_hnext;
    // An entry has a single chain link, so it can be in only one scope's hash at a time.
    entry->sdb_hnext = nullptr;
    *slot = entry;
}

sdb_t *sdb_lookup_var(const char *name)
{
    if (!name)
        return nullptr;
    for (sdb_t *scope = sdb_current; scope; scope = scope->sdb_parent) {
        sdb_t *found = nullptr;
        if (scope->sdb_block.bl_hash)
            for (sdb_t *e = scope->sdb_block.bl_hash[sdb_hash_bucket(name)]; e; e = e->sdb_hnext)
                if (e->sdb_name && strcmp(e->sdb_name, name) == 0)
                    found = e;
        if (found)
            return found;
        // Only a faked block lets the search go on to its parent. The first scope that is not
        // faked is still searched, and then the search ends.
        if (!(scope->sdb_flags & SDB_FAKED))
            break;
    }
    return nullptr;
}

sdb_t *sdb_find_r(sdb_t *scope, const char *name)
{
    if (!scope || !name)
        return nullptr;
    // Compares each child before descending into it, so an entry wins over its own descendants and
    // over later siblings. The name of the starting scope is not tested.
    for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++) {
        sdb_t *c = scope->sdb_block.bl_children[i];
        if (c->sdb_name && strcmp(c->sdb_name, name) == 0)
            return c;
        if (sdb_is_scope(c->sdb_sclass))
            if (sdb_t *hit = sdb_find_r(c, name))
                return hit;
    }
    return nullptr;
}

sdb_t *sdb_find_global(const char *name)
{
    return name && sdb_global ? sdb_find_r(sdb_global, name) : nullptr;
}

struct sdb_name_index_t {
    // The keys point at the entries' own names, so an index must be freed before sdb_reset. It is
    // a snapshot: entries added later are not found.
    std::unordered_map<std::string_view, sdb_t *> first;
};

namespace {

void index_r(sdb_name_index_t *x, const sdb_t *scope)
{
    for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++) {
        sdb_t *c = scope->sdb_block.bl_children[i];
        if (c->sdb_name)
            x->first.emplace(c->sdb_name, c); // an earlier entry of the name stays
        if (sdb_is_scope(c->sdb_sclass))
            index_r(x, c);
    }
}

} // namespace

sdb_name_index_t *sdb_name_index_new()
{
    sdb_name_index_t *x = new sdb_name_index_t();
    if (sdb_global)
        index_r(x, sdb_global);
    return x;
}

sdb_t *sdb_name_index_find(const sdb_name_index_t *x, const char *name)
{
    if (!x || !name)
        return nullptr;
    auto it = x->first.find(name);
    return it == x->first.end() ? nullptr : it->second;
}

void sdb_name_index_free(sdb_name_index_t *x)
{
    delete x;
}

sdb_t *sdb_add_file(sdb_t *module, const char *path, uint32_t line)
{
    sdb_t *e = sdb_new_entry(sc_filename, path);
    e->sdb_decl_line = line;
    // Goes under the given module, whatever the current scope is, and sets neither parent nor
    // hash. sdb_lookup_var will therefore not find it, but the tree searches will.
    sdb_block_t &b = module->sdb_block;
    ensure_room(b);
    e->sdb_index = b.bl_count;
    b.bl_children[b.bl_count++] = e;
    return e;
}

bool isfunc(const type_t *tp)
{
    if (!tp || !tp->ty_cnt)
        return false;
    // The last level is the outermost. Qualifiers around the function are skipped, and the first
    // other level decides, so a pointer to a function gives false.
    for (const type_level_t *lp = &tp->ty_levels[tp->ty_cnt - 1]; lp; lp = type_inner(lp))
        if (lp->tl_kind != TY_QUAL)
            return lp->tl_kind == TY_FUNC;
    return false;
}

bool sdb_func_is_reentrant(const sdb_t *func)
{
    DB_ASSERT(func != NULL);
    if (!func || !isfunc(func->sdb_var.va_type))
        return false;
    const type_t *tp = func->sdb_var.va_type;
    uint32_t bits = 0;
    // Collects the qualifier bits of all levels outside the first pointer; those behind it
    // describe the pointed-to type and do not count.
    for (const type_level_t *lp = &tp->ty_levels[tp->ty_cnt - 1]; lp && lp->tl_kind != TY_POINTER;
         lp = type_inner(lp))
        if (lp->tl_kind == TY_QUAL)
            bits |= lp->tl_value;
    return (bits & SDB_REENTRANT) != 0;
}

uint32_t sdb_inline_index(sdb_t *func)
{
    DB_ASSERT(func != NULL);
    if (!func)
        return 0;
    DB_ASSERT(isfunc(func->sdb_var.va_type));
    // The index is the value of a symbol named after the function: for "foo" it is "_inlined$foo".
    // Without that symbol the result is 0 and va_inline keeps its old value.
    tess_sym_t *s = tess_find_symbol(strcache_printf("_inlined$%s", func->sdb_name ? func->sdb_name : ""));
    if (!s)
        return 0;
    func->sdb_var.va_inline = s->value;
    return s->value;
}

bool sdb_var_address(const sdb_t *var, uint64_t *value)
{
    if (!var || !sdb_is_var(var->sdb_sclass) || !var->sdb_var.va_locations)
        return false;
    // The first location not in a register wins. The segment goes in the upper half: segment 2
    // with value 0x1000 gives 0x200001000.
    for (const sdb_loc_t *l : *var->sdb_var.va_locations)
        if (l->loc_kind != LOC_REG) {
            if (value)
                *value = uint64_t(l->loc_value) | (uint64_t(l->loc_seg) << 32);
            return true;
        }
    return false;
}

uint64_t sdb_func_entry(const sdb_t *scope)
{
    DB_ASSERT(scope->sdb_sclass == sc_func);
    const sdb_t *f = scope->sdb_block.bl_func;
    bool has = f && f->sdb_var.va_locations && !f->sdb_var.va_locations->empty();
    DB_ASSERT(has);
    // A function without locations has no entry address: 0.
    if (!has)
        return 0;
    const sdb_loc_t *l = f->sdb_var.va_locations->front();
    return uint64_t(l->loc_value) | (uint64_t(l->loc_seg) << 32);
}

void sdb_define(const char *name, const char *value)
{
    if (defines.count(name ? name : ""))
        return; // the first definition wins
    defines[name ? name : ""] = value ? value : "";
    // sdb_get_frameptr may have cached 0 before the define came in, so the next call must read
    // again.
    frameptr_read = false;
}

const char *sdb_define_value(const char *name)
{
    auto it = defines.find(name ? name : "");
    // The text stays valid until sdb_reset, because a definition is never overwritten and map
    // nodes do not move.
    return it == defines.end() ? nullptr : it->second.c_str();
}

bool sdb_has_framptr()
{
    return sdb_define_value("frameptr") != nullptr;
}

int sdb_get_frameptr()
{
    if (frameptr_read)
        return frameptr_value;
    DB_ASSERT(sdb_has_framptr());
    // Without a define there is no frame pointer: 0.
    const char *v = sdb_define_value("frameptr");
    // strtol sets errno only on failure, so an old value would look like an overflow. Base 0
    // accepts C prefixes: "0x1F" gives 31 and "010" gives 8.
    errno = 0;
    long n = v ? strtol(v, nullptr, 0) : 0;
    DB_ASSERT(errno == 0);
    int frameptr = int(n);
    DB_ASSERT(frameptr > 0);
    frameptr_value = frameptr;
    frameptr_read = true;
    return frameptr_value;
}

int sdb_reg_number(const char *name)
{
    if (!name || !*name || !target || !target->registers)
        return -1;
    // The number is the position in the target's table, so the table's order matters. Case counts.
    for (int i = 0; target->registers[i]; i++)
        if (strcmp(target->registers[i], name) == 0)
            return i;
    return -1;
}

bool sdb_loc_compare(const sdb_loc_t *a, const sdb_loc_t *b)
{
    // Creation order breaks ties on the line, which gives sorting a fixed result. The file is not
    // compared.
    if (a->loc_line != b->loc_line)
        return a->loc_line < b->loc_line;
    return a->loc_id < b->loc_id;
}

void sdb_range_append(sdb_rangelist_t *list, uint32_t lo, uint32_t hi)
{
    // Bounds may be equal, but lo must not exceed hi. Neighbouring or overlapping ranges are not
    // merged.
    DB_ASSERT(!(lo > hi));
    DB_ASSERT(!(hi < lo));
    sdb_range_t *r = static_cast<sdb_range_t *>(alloc_zeroed(sizeof(sdb_range_t)));
    r->rg_lo = lo;
    r->rg_hi = hi;
    sdb_range_t **slot = &list->rl_head;
    while (*slot)
        slot = &(*slot)->rg_next;
    *slot = r;
    list->rl_count++;
}

const char *sdb_loc_format(const sdb_loc_t *loc)
{
    // Each call overwrites the same buffer, so use the text before the next call. A symbol comes
    // before the kind and is cut after 62 characters; an offset of 0xFFFFFFFC prints as -4.
    static char buf[64];
    if (loc->loc_symbol && *loc->loc_symbol)
        snprintf(buf, sizeof buf, " %s", loc->loc_symbol);
    else if (loc->loc_kind == LOC_REG)
        snprintf(buf, sizeof buf, " R%d", int(loc->loc_value));
    else if (loc->loc_kind == LOC_ADDR)
        snprintf(buf, sizeof buf, " %lX[%d]", (unsigned long)loc->loc_value, int(loc->loc_seg));
    else if (loc->loc_kind == LOC_OFFSET)
        snprintf(buf, sizeof buf, " %d", int(int32_t(loc->loc_value)));
    else
        snprintf(buf, sizeof buf, " unkown");
    return buf;
}

void sdb_print_type(const type_t *tp)
{
    if (!tp || !tp->ty_cnt)
        return;
    // Prints from the outermost level inwards, so a pointer to a two-byte integer gives "*i2".
    for (const type_level_t *lp = &tp->ty_levels[tp->ty_cnt - 1]; lp; lp = type_inner(lp)) {
        switch (lp->tl_kind) {
        case TY_FUNC:
            fputs("(", stderr);
            break;
        case TY_POINTER:
            fputs("*", stderr);
            break;
        case TY_ENUM:
        case TY_STRUCT: {
            const sdb_t *tag = lp->tl_tag;
            const char *c = !tag ? "" : lp->tl_kind == TY_ENUM ? tag->sdb_enum.en_tag : tag->sdb_struct.st_tag;
            // An anonymous tag falls back to the entry's own name.
            if (!c && tag)
                c = tag->sdb_name;
            fprintf(stderr, "%s %s", lp->tl_kind == TY_ENUM ? "enum" : "struct", c ? c : "");
            break;
        }
        case TY_ARRAY:
            fprintf(stderr, "[%lu]", (unsigned long)lp->tl_value);
            break;
        case TY_QUAL:
            for (const sdb_qualifier_name_t *q = target ? target->qualifiers : nullptr; q && q->name; q++)
                if (q->bits & lp->tl_value)
                    fprintf(stderr, "%s ", q->name);
            break;
        case TY_BASIC: {
            static const char letters[] = "viufb";
            if (lp->tl_encoding == TY_VOID)
                fputs("v", stderr);
            else
                fprintf(stderr, "%c%u", lp->tl_encoding < 5 ? letters[lp->tl_encoding] : '?', unsigned(lp->tl_size));
            // A basic type ends the description; nothing further in is printed.
            return;
        }
        default:
            fputs("Unknown type", stderr);
        }
    }
}

void sdb_print()
{
    if (!sdb_global)
        return;
    fprintf(stderr, "\nGlobal block:\n\n");
    print_entries(sdb_global, 0);
    fprintf(stderr, "\n");
}
