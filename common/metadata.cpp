// The metadata handle, its binary file and the readable dump.
#include "metadata.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "alloc.h"
#include "metadata_internal.h"
#include "osdep_path.h"
#include "registry.h"
#include "stringcache.h"

namespace {

// The extra byte holds the literal's terminator. Only the first MD_TAG_SIZE bytes are ever copied
// or compared, so the file contains no zero after the magic.
const char MAGIC[MD_TAG_SIZE + 1] = "!QV8META";
const char TITLE_FORMAT[] = "\nVeltrona Lumora QV8 V%s program metadata\nMetadata format V%u.%u\n";
constexpr uint16_t FORMAT_MAJOR = 1;
constexpr uint16_t FORMAT_MINOR = 1;
// The string buffer starts at STRBUFF_SIZE bytes and md_readString lengthens it by STRBUFF_STEP
// whenever it is full. It is never shrunk, so one long string leaves the buffer large for the rest
// of the handle's life.
constexpr uint32_t STRBUFF_SIZE = 128;
constexpr uint32_t STRBUFF_STEP = 32;
constexpr uint32_t ATTR_BUCKETS = 23;
constexpr uint32_t BYNAME_BUCKETS = 101;

// md_getErrorString uses the error code as the index here, so a text inserted in the middle would
// shift the meaning of those after it. For the tagged sections the tag's text comes directly
// before the list's, as the readers and writers report tag_code for the one and tag_code + 1 for
// the other.
const char *const ERROR_TEXT[] = {
    "OK",
    "Null argument",
    "Empty string",
    "Out of memory",
    "Reading/writing header magic number",
    "Reading/writing header title",
    "Reading/writing header version",
    "Reading/writing header reserved area",
    "Reading/writing general attributes magic number",
    "Reading/writing general attributes list",
    "Reading/writing printf attributes magic number",
    "Reading/writing printf attributes list",
    "Reading/writing scanf attributes magic number",
    "Reading/writing scanf attributes list",
    "Bad source line-number",
    "Data stack conflict",
    "Invalid circular reference",
    "Reading/writing function list magic number",
    "Reading/writing the function list",
    "Callee has no function",
    "Callee does not exist",
    "Reading/writing function callees magic number",
    "Reading/writing fucntion callees list",
    "Invalid interrupt-level mask",
    "Reading/writing interrupt-level list magic number",
    "Reading/writing the interrupt-level list",
    "Root has no function",
    "Reading/writing root list magic number",
    "Reading/writing the root list",
    "Foreign metadata",
};
constexpr uint32_t ERROR_TEXT_COUNT = sizeof ERROR_TEXT / sizeof ERROR_TEXT[0];

// Copies exactly MD_TAG_SIZE bytes and no terminator, so a tag must be compared with memcmp and
// never printed with %s. The text has to be at least that long, which is why the shorter names in
// md_new are padded with a blank.
void set_tag(char *tag, const char *text)
{
    memcpy(tag, text, MD_TAG_SIZE);
}

// Hashing and comparing work on the characters rather than on the pointer, so a lookup succeeds
// with any copy of the name.
hash_t *string_table(uint32_t buckets)
{
    return hash_new(buckets, hash_strhash, hash_strcmp);
}

// The cast is unchecked: T must be the record type that the list really holds. Id-indexed lists
// and the level list can have empty slots, so callers that walk them test the result for null.
template <typename T> T *slot(const vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

// ---- binary items ----

bool read_bytes(FILE *fp, void *buf, size_t n)
{
    return fread(buf, 1, n, fp) == n;
}

// Any nonzero byte counts as true, and write_flag puts it back as 1. On a failed read *out keeps
// its old value.
bool read_flag(FILE *fp, bool *out)
{
    uint8_t v = 0;
    if (!osd_read_u8(fp, &v))
        return false;
    *out = v != 0;
    return true;
}

bool write_bytes(FILE *fp, const void *buf, size_t n)
{
    return fwrite(buf, 1, n, fp) == n;
}

// A null pointer is written as a lone zero byte, the same as an empty string. md_readString turns
// that byte back into null, so the two cannot be told apart after a round trip.
bool write_string(FILE *fp, const char *s)
{
    // The + 1 includes the terminator, which is the only thing that marks the string's end in the
    // file. "main" takes five bytes.
    return write_bytes(fp, s ? s : "", s ? strlen(s) + 1 : 1);
}

bool write_flag(FILE *fp, bool v)
{
    return osd_write_u8(fp, v ? 1 : 0) == 1;
}

// Reads the section tag; true when it is the expected one.
bool read_tag(FILE *fp, const char *tag)
{
    char got[MD_TAG_SIZE];
    return read_bytes(fp, got, MD_TAG_SIZE) && !memcmp(got, tag, MD_TAG_SIZE);
}

// ---- reading ----

// Ids are dense from 1 in every id-indexed list; a record read must take the
// next id, so nothing read can address past what the file really holds.
bool next_id(md_section_t *s, uint32_t id)
{
    // nextid starts at 1, so the first record must have id 1 and the second id 2. After those, a
    // record with id 4 or a second one with id 2 is refused and nextid stays at 3.
    if (id == 0 || id != s->nextid)
        return false;
    s->nextid++;
    return true;
}

// The call targets and duplicates named in the file, resolved once every
// function is read.
struct pending_t {
    // Both vectors are indexed directly by id, so entry 0 is unused. In duplicate a value of 0
    // means that the function duplicates nothing, while callee_target never holds 0 for an edge
    // that was read.
    std::vector<uint32_t> callee_target; // by edge id
    std::vector<uint32_t> duplicate;     // by function id
};

// Valid ids run from 1 to nextid - 1. Id 0 and ids not yet read give null, which lets callers
// treat a bad reference in the file as a failed read.
md_function_t *function_by_id(md_metadata_t *m, uint32_t id)
{
    return id && id < m->functions.nextid ? slot<md_function_t>(m->functions.list, id) : nullptr;
}

// Reads one call edge. Its target is kept only as a number in p, because callees come before
// functions in the file; read_function later fills in the caller and resolve_functions the callee.
bool read_callee(md_metadata_t *m, FILE *fp, pending_t &p)
{
    uint32_t id = 0, target = 0;
    bool argcall = false, indirect = false;
    // The fields are read in file order, and next_id comes last so that an id is used up only by a
    // complete record with a target.
    if (!osd_read_u32(fp, &id) || !osd_read_u32(fp, &target) || !read_flag(fp, &argcall) ||
        !read_flag(fp, &indirect) || target == 0 || !next_id(&m->fcallees, id))
        return false;
    md_callee_t *c = md_newCallee(id);
    c->argcall = argcall;
    c->indirect = indirect;
    vec_setAt(m->fcallees.list, c, id);
    // Ids are dense, so this lengthens the vector by one entry per edge read.
    p.callee_target.resize(id + 1);
    p.callee_target[id] = target;
    return true;
}

// Reads one function, links it to the call edges it makes and notes its duplicate for later. The
// edges must already be in m->fcallees, so that section has to be read first.
bool read_function(md_metadata_t *m, FILE *fp, pending_t &p)
{
    // The fields are gathered in a local record first, so a truncated record or a repeated symbol
    // is refused before anything is entered in the handle.
    md_function_t f = {};
    uint32_t ncallees = 0;
    if (!osd_read_u32(fp, &f.id) || !osd_read_u32(fp, &f.intlevels) || !md_readString(fp, &m->strbuff, &f.file) ||
        !osd_read_u32(fp, &f.line) || !md_readString(fp, &m->strbuff, &f.name) || !read_flag(fp, &f.is_extern) ||
        !md_readString(fp, &m->strbuff, &f.symbol) || !osd_read_u32(fp, &f.hwstack) ||
        !osd_read_u32(fp, &f.swstack) || !read_flag(fp, &f.uses_cstack) || !read_flag(fp, &f.is_recursive) ||
        !osd_read_u8(fp, &f.reserved) || !read_flag(fp, &f.has_extern_call) || !osd_read_u32(fp, &ncallees))
        return false;
    // The symbol is the function's key: it must be there, and only once.
    if (!f.symbol || hash_haskey(m->byname, f.symbol) || !next_id(&m->functions, f.id))
        return false;
    // The record's own callees vector is saved before the whole-struct copy, which would otherwise
    // replace it with the null from f and lose it. The owner is put back after the copy for the
    // same reason.
    md_function_t *fn = md_enterFunction(m, f.id, f.symbol);
    vec_t *callees = fn->callees;
    *fn = f;
    fn->owner = m;
    fn->callees = callees;
    for (uint32_t i = 0; i < ncallees; i++) {
        uint32_t eid = 0;
        // This record reads its ids after the function has been entered, so a failure here leaves
        // a partly linked function in the handle. It stays in the lists there and is released with
        // them.
        if (!osd_read_u32(fp, &eid) || eid == 0 || eid >= m->fcallees.nextid)
            return false;
        md_callee_t *c = slot<md_callee_t>(m->fcallees.list, eid);
        // Each edge has exactly one calling function.
        if (!c || c->fcaller)
            return false;
        // Setting the caller also marks the edge as taken: if this function or a later one lists
        // the same id, the test above refuses it.
        c->fcaller = fn;
        vec_add(fn->callees, c);
    }
    uint32_t dup = 0;
    if (!osd_read_u32(fp, &dup))
        return false;
    // Stored as a number because the duplicate may be a function further on in the file. Function
    // 2 may name function 5, which does not exist yet at this point.
    p.duplicate.resize(f.id + 1);
    p.duplicate[f.id] = dup;
    return true;
}

// Call targets and duplicates name functions read after them.
int resolve_functions(md_metadata_t *m, const pending_t &p)
{
    // Every target must be a function that was read. With three functions in the file nextid is 4,
    // so a target of 3 resolves and a target of 4 fails the read with MD_ERR_FUNC_LIST.
    for (uint32_t id = 1; id < p.callee_target.size(); id++) {
        md_callee_t *c = slot<md_callee_t>(m->fcallees.list, id);
        if (!c)
            continue;
        c->fcallee = function_by_id(m, p.callee_target[id]);
        if (!c->fcallee)
            return md_fail(m, MD_ERR_FUNC_LIST);
    }
    for (uint32_t id = 1; id < p.duplicate.size(); id++) {
        if (!p.duplicate[id])
            continue;
        // An id other than 0 must resolve at both ends; a duplicate that names no function fails
        // the read rather than being dropped.
        md_function_t *f = function_by_id(m, id);
        if (f)
            f->duplicate = function_by_id(m, p.duplicate[id]);
        if (!f || !f->duplicate)
            return md_fail(m, MD_ERR_FUNC_LIST);
    }
    return 1;
}

// Reads one root and ties it to its function, which must have been read already. The unused
// pending_t parameter is there so that the signature fits read_list.
bool read_root(md_metadata_t *m, FILE *fp, pending_t &)
{
    uint32_t id = 0, fid = 0, hw = 0, sw = 0;
    if (!osd_read_u32(fp, &id) || !osd_read_u32(fp, &fid) || !osd_read_u32(fp, &hw) || !osd_read_u32(fp, &sw))
        return false;
    // The function is looked up before next_id, so a root that names an unknown function does not
    // use up an id.
    md_function_t *f = function_by_id(m, fid);
    if (!f || !next_id(&m->introots, id))
        return false;
    md_root_t *r = md_newRoot(id, f);
    r->hwstack.used = hw;
    r->swstack.used = sw;
    vec_setAt(m->introots.list, r, id);
    return true;
}

// Reads one interrupt level, or a lone id of 0 for an empty slot, and attaches its roots. Roots
// must be read before levels, since they are looked up by id here.
bool read_level(md_metadata_t *m, FILE *fp, pending_t &)
{
    uint32_t id = 0;
    if (!osd_read_u32(fp, &id))
        return false;
    // Nothing has to be stored for an empty slot, because a level's place in the list is worked
    // out from its mask and not from its position in the file.
    if (id == 0)
        return true; // an empty slot
    uint32_t mask = 0, nroots = 0;
    const char *name = nullptr;
    md_stack_t hw = {}, sw = {};
    if (!osd_read_u32(fp, &mask) || !md_readString(fp, &m->strbuff, &name) || !osd_read_u32(fp, &hw.used) ||
        !osd_read_u32(fp, &sw.used) || !osd_read_u32(fp, &sw.alloc) || !osd_read_u32(fp, &nroots))
        return false;
    uint32_t index = md_levelIndex(mask);
    if (vec_elementAt(m->intlvls.list, index))
        return false; // two levels in one slot
    md_intlevel_t *l = md_newIntLevel(m, id, mask);
    l->name = name;
    l->hwstack = hw;
    l->swstack = sw;
    vec_setAt(m->intlvls.list, l, index);
    // Levels come in slot order, not id order, so next_id does not fit here. Instead nextid is
    // moved beyond the highest id seen: ids 3 and then 1 take it from 1 to 4, where it stays. The
    // UINT32_MAX test keeps id + 1 from wrapping to 0.
    if (id >= m->intlvls.nextid && id < UINT32_MAX)
        m->intlvls.nextid = id + 1;
    for (uint32_t i = 0; i < nroots; i++) {
        uint32_t rid = 0;
        if (!osd_read_u32(fp, &rid) || rid == 0 || rid >= m->introots.nextid)
            return false;
        md_root_t *r = slot<md_root_t>(m->introots.list, rid);
        // Each root belongs to exactly one level.
        if (!r || r->ilvl)
            return false;
        // A non-null ilvl is what makes the test above refuse a root that is listed a second time,
        // in this level or another.
        r->ilvl = l;
        vec_add(l->roots, r);
    }
    return true;
}

bool read_symbol(md_metadata_t *m, FILE *fp, pending_t &)
{
    md_symbol_t s = {};
    if (!osd_read_u32(fp, &s.id))
        return false;
    // Empty slots are consumed but not recreated, so the list closes up on reading: three records
    // of which the second is 0 give a list of two symbols.
    if (s.id == 0)
        return true; // an empty slot
    if (!md_readString(fp, &m->strbuff, &s.lexname) || !md_readString(fp, &m->strbuff, &s.basename) ||
        !osd_read_u32(fp, &s.size) || !osd_read_u64(fp, &s.address) || !osd_read_u64(fp, &s.flags) ||
        !md_readString(fp, &m->strbuff, &s.file) || !osd_read_u32(fp, &s.line))
        return false;
    md_symbol_t *rec = md_allocSymbol();
    *rec = s;
    // The owner is not in the file and the struct copy has just set it to null, so it has to be
    // assigned after the copy.
    rec->owner = m;
    vec_add(m->symbols.list, rec);
    return true;
}

// One list section: its tag (tag_code on failure), then the count and the
// records (tag_code + 1).
int read_list(md_metadata_t *m, FILE *fp, const md_section_t &section, uint32_t tag_code,
              bool (*record)(md_metadata_t *, FILE *, pending_t &), pending_t &p)
{
    // The tag is checked before the count, so a missing or misplaced section is reported as such
    // instead of having its bytes taken for a count.
    if (!read_tag(fp, section.tag))
        return md_fail(m, tag_code);
    uint32_t count = 0;
    if (!osd_read_u32(fp, &count))
        return md_fail(m, tag_code + 1);
    // Reading stops at the first record that fails, and the records before it stay in the handle.
    // Nothing is allocated from count itself, so an overlarge count merely runs on until a record
    // cannot be read.
    for (uint32_t i = 0; i < count; i++)
        if (!record(m, fp, p))
            return md_fail(m, tag_code + 1);
    return 1;
}

// ---- writing ----

// The count that the file gives for a list section.
uint32_t id_list_count(const md_section_t *s)
{
    // Ids start at 1, so slot 0 takes up a place but holds no record. Ids 1 to 3 make a list of
    // size 4 and a count of 3; an empty list must give 0, as 0 - 1 would wrap.
    uint32_t n = vec_size(s->list);
    return n ? n - 1 : 0;
}

// Id 0 stands for "no function" in the file and the dump, which works because real ids start at 1.
uint32_t id_of(const md_function_t *f)
{
    return f ? f->id : 0;
}

// Writes the edges without their callers, since each function lists the ids of its own edges. The
// field order must match read_callee.
bool write_callees(md_metadata_t *m, FILE *fp)
{
    bool ok = osd_write_u32(fp, id_list_count(&m->fcallees));
    for (uint32_t i = 1; ok && i < vec_size(m->fcallees.list); i++) {
        const md_callee_t *c = slot<md_callee_t>(m->fcallees.list, i);
        if (c)
            ok = osd_write_u32(fp, c->id) && osd_write_u32(fp, id_of(c->fcallee)) && write_flag(fp, c->argcall) &&
                 write_flag(fp, c->indirect);
    }
    return ok;
}

// The order and width of the fields must match read_function exactly, as the file has no field
// names or lengths. The callee ids come after their count, and the duplicate's id closes the
// record.
bool write_function(FILE *fp, const md_function_t *f)
{
    bool ok = osd_write_u32(fp, f->id) && osd_write_u32(fp, f->intlevels) && write_string(fp, f->file) &&
              osd_write_u32(fp, f->line) && write_string(fp, f->name) && write_flag(fp, f->is_extern) &&
              write_string(fp, f->symbol) && osd_write_u32(fp, f->hwstack) && osd_write_u32(fp, f->swstack) &&
              write_flag(fp, f->uses_cstack) && write_flag(fp, f->is_recursive) && osd_write_u8(fp, f->reserved) &&
              write_flag(fp, f->has_extern_call) && osd_write_u32(fp, vec_size(f->callees));
    for (uint32_t i = 0; ok && i < vec_size(f->callees); i++)
        ok = osd_write_u32(fp, slot<md_callee_t>(f->callees, i)->id);
    return ok && osd_write_u32(fp, id_of(f->duplicate));
}

// The count comes from byname while the records come from the list, so the two agree only as long
// as every listed function is also in that table under its own symbol.
bool write_functions(md_metadata_t *m, FILE *fp)
{
    bool ok = osd_write_u32(fp, hash_count(m->byname));
    for (uint32_t i = 1; ok && i < vec_size(m->functions.list); i++)
        if (const md_function_t *f = slot<md_function_t>(m->functions.list, i))
            ok = write_function(fp, f);
    return ok;
}

bool write_roots(md_metadata_t *m, FILE *fp)
{
    bool ok = osd_write_u32(fp, id_list_count(&m->introots));
    for (uint32_t i = 1; ok && i < vec_size(m->introots.list); i++)
        if (const md_root_t *r = slot<md_root_t>(m->introots.list, i))
            ok = osd_write_u32(fp, r->id) && osd_write_u32(fp, id_of(r->function)) &&
                 osd_write_u32(fp, r->hwstack.used) && osd_write_u32(fp, r->swstack.used);
    return ok;
}

// Unlike the id-indexed lists, the count here includes empty slots, each written as a single 0.
// Levels in slots 0 and 2 alone give a count of 3, with one 0 between the two records.
bool write_levels(md_metadata_t *m, FILE *fp)
{
    bool ok = osd_write_u32(fp, vec_size(m->intlvls.list));
    for (uint32_t i = 0; ok && i < vec_size(m->intlvls.list); i++) {
        const md_intlevel_t *l = slot<md_intlevel_t>(m->intlvls.list, i);
        if (!l) {
            ok = osd_write_u32(fp, 0);
            continue;
        }
        ok = osd_write_u32(fp, l->id) && osd_write_u32(fp, l->mask) && write_string(fp, l->name) &&
             osd_write_u32(fp, l->hwstack.used) && osd_write_u32(fp, l->swstack.used) &&
             osd_write_u32(fp, l->swstack.alloc) && osd_write_u32(fp, vec_size(l->roots));
        for (uint32_t r = 0; ok && r < vec_size(l->roots); r++)
            ok = osd_write_u32(fp, slot<md_root_t>(l->roots, r)->id);
    }
    return ok;
}

// The count includes slots that are written as a lone 0, so it always equals the number of records
// that read_symbol is asked to read.
bool write_symbols(md_metadata_t *m, FILE *fp)
{
    bool ok = osd_write_u32(fp, vec_size(m->symbols.list));
    for (uint32_t i = 0; ok && i < vec_size(m->symbols.list); i++) {
        const md_symbol_t *s = slot<md_symbol_t>(m->symbols.list, i);
        // Id 0 marks an empty slot: a symbol without an id cannot be
        // written, and writing its fields would misalign every reader.
        if (!s || !s->id) {
            ok = osd_write_u32(fp, 0);
            continue;
        }
        ok = osd_write_u32(fp, s->id) && write_string(fp, s->lexname) && write_string(fp, s->basename) &&
             osd_write_u32(fp, s->size) && osd_write_u64(fp, s->address) && osd_write_u64(fp, s->flags) &&
             write_string(fp, s->file) && osd_write_u32(fp, s->line);
    }
    return ok;
}

// ---- dump ----

const char RULE[] = "================================================================================";

// Prints printable bytes in quotes and the others as two hex digits, which suits tags and the
// title because they need no terminator. The bytes 41 0A 00 come out as 'A' 0A 00.
void dump_bytes(FILE *fp, const char *label, const void *data, size_t n)
{
    fputs(label, fp);
    // The unsigned type matters: isprint is undefined for negative values other than EOF, and
    // plain char may be signed.
    const auto *b = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; i++) {
        if (isprint(b[i]))
            fprintf(fp, " '%c'", b[i]);
        else
            fprintf(fp, " %02X", b[i]);
    }
    fputc('\n', fp);
}

void dump_heading(FILE *fp, const char *heading, const char *tag, uint32_t count)
{
    fprintf(fp, "%s\n%s\n", RULE, heading);
    dump_bytes(fp, "\tmagic :", tag, MD_TAG_SIZE);
    fprintf(fp, "\tcount : %u\n", count);
}

const char *or_undefined(const char *s)
{
    return s ? s : "<undefined>";
}

// Lists each attribute with its value and, below it, the names of the flags set in that value. The
// general attributes pass no flags and get values only. False means that no list of names could be
// had, which md_dump reports as MD_ERR_NOMEM.
bool dump_attrs(FILE *fp, const char *heading, const md_attrsection_t *a, const md_flag_t *flags, uint32_t nflags)
{
    dump_heading(fp, heading, a->tag, hash_count(a->table));
    vec_t *names = hash_keys(a->table);
    if (!names)
        return false;
    for (uint32_t i = 0; i < vec_size(names); i++) {
        const char *name = static_cast<const char *>(vec_elementAt(names, i));
        uint64_t value = *static_cast<uint64_t *>(hash_lookup(a->table, name));
        fprintf(fp, "\t\t%s => 0x%llX\n", name, static_cast<unsigned long long>(value));
        // The padding lines the flag names up under the value. For the name "main", %*s gives four
        // blanks and the format four more, matching the eight characters of "main => ". With masks
        // 1, 2 and 4, a value of 5 prints the first and third names.
        for (uint32_t f = 0; f < nflags; f++)
            if (value & flags[f].mask)
                fprintf(fp, "\t\t%*s    %s\n", static_cast<int>(strlen(name)), "", flags[f].name);
    }
    vec_free(names);
    return true;
}

// An edge without a target is still shown, with id 0 and an empty name, so that the dump also
// works on metadata that is not fully linked.
void dump_callees(FILE *fp, const md_metadata_t *m)
{
    dump_heading(fp, "FCALLEES:", m->fcallees.tag, id_list_count(&m->fcallees));
    for (uint32_t i = 1; i < vec_size(m->fcallees.list); i++) {
        const md_callee_t *c = slot<md_callee_t>(m->fcallees.list, i);
        if (!c)
            continue;
        fprintf(fp, "\tcallee: (%u)\n", c->id);
        fprintf(fp, "\t\tfunction      : (%u) %s\n", id_of(c->fcallee), c->fcallee ? c->fcallee->symbol : "");
        fprintf(fp, "\t\targ call      : %u\n", c->argcall);
        fprintf(fp, "\t\tindirect call : %u\n", c->indirect);
    }
}

void dump_function(FILE *fp, const md_function_t *f)
{
    fprintf(fp, "\tFunction: (%u) %s\n", f->id, f->symbol);
    fprintf(fp, "\t\tintlevels       : 0x%X\n", f->intlevels);
    fputs("\t\tsource          : ", fp);
    if (f->file)
        fprintf(fp, "%s:%u\n", f->file, f->line);
    else
        fputs("<unknown>\n", fp);
    fprintf(fp, "\t\tname            : %s\n", or_undefined(f->name));
    fprintf(fp, "\t\ts/w stack used  : %u bytes\n", f->swstack);
    fprintf(fp, "\t\tuses cstack     : %u\n", f->uses_cstack);
    fprintf(fp, "\t\th/w stack used  : %u levels\n", f->hwstack);
    fprintf(fp, "\t\tis recursive    : %u\n", f->is_recursive);
    // Worked out by md_isFunctionReentrant at the time of the dump; the file has no such field.
    fprintf(fp, "\t\tis reentrant    : %u\n", md_isFunctionReentrant(f));
    fprintf(fp, "\t\tis extern       : %u\n", f->is_extern);
    fprintf(fp, "\t\thas extern call : %u\n", f->has_extern_call);
    fputs("\t\tduplicates      : ", fp);
    if (f->duplicate)
        fprintf(fp, "(%u) %s\n", f->duplicate->id, f->duplicate->symbol);
    else
        fputs("<nothing>\n", fp);
    fprintf(fp, "\t\tcallees         : %u\n", vec_size(f->callees));
    for (uint32_t i = 0; i < vec_size(f->callees); i++) {
        const md_callee_t *c = slot<md_callee_t>(f->callees, i);
        fprintf(fp, "\t\t\t(%u) %s (%u)\n", c->id, c->fcallee ? c->fcallee->symbol : "", id_of(c->fcallee));
    }
}

void dump_roots(FILE *fp, const md_metadata_t *m)
{
    dump_heading(fp, "ROOTS:", m->introots.tag, id_list_count(&m->introots));
    for (uint32_t i = 1; i < vec_size(m->introots.list); i++) {
        const md_root_t *r = slot<md_root_t>(m->introots.list, i);
        if (!r)
            continue;
        fprintf(fp, "\troot : (%u)\n", r->id);
        fprintf(fp, "\t\tfunction : %s (%u)\n", r->function ? r->function->symbol : "", id_of(r->function));
        fprintf(fp, "\t\thwstack.used : %u levels\n", r->hwstack.used);
        fprintf(fp, "\t\tswstack.used : %u bytes\n", r->swstack.used);
    }
}

// The head line of a slot: "<undefined>" when it is empty; false then.
bool dump_slot(FILE *fp, const char *label, uint32_t index, bool present, uint32_t id)
{
    fprintf(fp, "\t%s: %u ", label, index);
    if (!present)
        fputs("<undefined>\n", fp);
    else
        fprintf(fp, "(%u)\n", id);
    return present;
}

void dump_levels(FILE *fp, const md_metadata_t *m)
{
    dump_heading(fp, "INTLEVELS:", m->intlvls.tag, vec_size(m->intlvls.list));
    for (uint32_t i = 0; i < vec_size(m->intlvls.list); i++) {
        const md_intlevel_t *l = slot<md_intlevel_t>(m->intlvls.list, i);
        // The id is passed through a conditional because arguments are evaluated before the call,
        // so l->id would be read even for an empty slot.
        if (!dump_slot(fp, "inlevel", i, l, l ? l->id : 0))
            continue;
        fprintf(fp, "\t\tmask          : 0x%X\n", l->mask);
        fprintf(fp, "\t\tname          : \"%s\"\n", or_undefined(l->name));
        fprintf(fp, "\t\thwstack.used  : %u levels\n", l->hwstack.used);
        fprintf(fp, "\t\tswstack.used  : %u bytes\n", l->swstack.used);
        fprintf(fp, "\t\tswstack.alloc : %u bytes\n", l->swstack.alloc);
        fprintf(fp, "\t\troots         : %u\n", vec_size(l->roots));
        for (uint32_t r = 0; r < vec_size(l->roots); r++) {
            const md_root_t *root = slot<md_root_t>(l->roots, r);
            fprintf(fp, "\t\t\t(%u) %s (%u)\n", root->id, root->function ? root->function->symbol : "",
                    id_of(root->function));
        }
    }
}

void dump_symbols(FILE *fp, const md_metadata_t *m)
{
    dump_heading(fp, "SYMBOLS:", m->symbols.tag, vec_size(m->symbols.list));
    for (uint32_t i = 0; i < vec_size(m->symbols.list); i++) {
        const md_symbol_t *s = slot<md_symbol_t>(m->symbols.list, i);
        // A symbol that exists but has id 0 is shown here with its fields as "(0)", whereas
        // write_symbols stores it as an empty slot.
        if (!dump_slot(fp, "symbol", i, s, s ? s->id : 0))
            continue;
        fprintf(fp, "\t\tlexname       : \"%s\"\n", or_undefined(s->lexname));
        fprintf(fp, "\t\tbasename      : \"%s\"\n", or_undefined(s->basename));
        fprintf(fp, "\t\tsize          : %u bytes\n", s->size);
        fprintf(fp, "\t\taddress       : %llX\n", static_cast<unsigned long long>(s->address));
        fprintf(fp, "\t\tflags         : 0x%llX\n", static_cast<unsigned long long>(s->flags));
        fprintf(fp, "\t\tfile          : \"%s\"\n", or_undefined(s->file));
        fprintf(fp, "\t\tline          : %u\n", s->line);
    }
}

// Callback for hash_forEach that frees the number cell of one attribute. The name is left alone,
// as those read from a file come from the string cache and not from a block of their own.
int free_cell(void *, const void *, void *value)
{
    free(value);
    return 0;
}

void free_attrs(md_attrsection_t *a)
{
    if (!a->table)
        return;
    // The cells are reachable only through the table, so they have to be freed before it.
    hash_forEach(a->table, nullptr, free_cell);
    hash_free(a->table);
}

// Frees the records and then the vector. The callback lets flat records use plain free, while
// functions and levels go through their own release functions.
void free_list(vec_t *v, void (*free_record)(void *))
{
    if (!v)
        return;
    for (uint32_t i = 0; i < vec_size(v); i++)
        if (void *r = vec_elementAt(v, i))
            free_record(r);
    vec_free(v);
}

} // namespace

// Records the code and returns 0, so a caller can fail with one return statement. A later failure
// replaces an earlier code, and a null handle is accepted.
int md_fail(md_metadata_t *m, uint32_t code)
{
    if (m)
        m->error = code;
    return 0;
}

// Builds an empty handle that is ready for md_read or md_write. The caller owns it and releases it
// with md_free. It returns null if the title cannot be formatted or is too long.
md_metadata_t *md_new()
{
    char title[2 * MD_TITLE_SIZE];
    int n = snprintf(title, sizeof title, TITLE_FORMAT, version_string(), FORMAT_MAJOR, FORMAT_MINOR);
    // snprintf returns the full length without the terminator, so this also catches a title that
    // was cut short. A title of exactly MD_TITLE_SIZE characters is accepted and then has no
    // terminator. Testing before the allocation leaves nothing to free.
    if (n <= 0 || static_cast<size_t>(n) > MD_TITLE_SIZE)
        return nullptr;
    // The zeroed block supplies the padding after the title, the reserved area and a clear error
    // code, so none of these is set below.
    auto *m = static_cast<md_metadata_t *>(alloc_zeroed(sizeof(md_metadata_t)));
    memcpy(m->magic, MAGIC, MD_TAG_SIZE);
    memcpy(m->title, title, static_cast<size_t>(n));
    m->major = FORMAT_MAJOR;
    m->minor = FORMAT_MINOR;
    set_tag(m->genattrs.tag, "GENATTRS");
    set_tag(m->prfattrs.tag, "PRFATTRS");
    set_tag(m->scfattrs.tag, "SCFATTRS");
    set_tag(m->fcallees.tag, "FCALLEES");
    set_tag(m->functions.tag, "FUNCTNS ");
    set_tag(m->introots.tag, "INTROOTS");
    set_tag(m->intlvls.tag, "INTLVLS ");
    set_tag(m->symbols.tag, "SYMBOLS ");
    m->genattrs.table = string_table(ATTR_BUCKETS);
    m->prfattrs.table = string_table(ATTR_BUCKETS);
    m->scfattrs.table = string_table(ATTR_BUCKETS);
    for (md_section_t *s : {&m->fcallees, &m->functions, &m->introots, &m->intlvls}) {
        // Starting at 1 keeps id 0 free to mean "none" or "empty slot" throughout the file. The
        // symbol list is set up apart, since it is filled by appending and not by id.
        s->nextid = 1;
        s->list = vec_new();
    }
    m->byname = string_table(BYNAME_BUCKETS);
    m->symbols.list = vec_new();
    m->strbuff.size = STRBUFF_SIZE;
    m->strbuff.buff = static_cast<char *>(alloc_zeroed(STRBUFF_SIZE));
    return m;
}

// Releases the handle with its tables, lists and records; null is accepted, and the result is 0 in
// either case.
int md_free(md_metadata_t *m)
{
    if (!m)
        return 0;
    free_attrs(&m->genattrs);
    free_attrs(&m->prfattrs);
    free_attrs(&m->scfattrs);
    free_list(m->fcallees.list, free);
    free_list(m->functions.list, [](void *f) { md_freeFunction(static_cast<md_function_t *>(f)); });
    free_list(m->introots.list, free);
    free_list(m->intlvls.list, [](void *l) { md_freeIntLevel(static_cast<md_intlevel_t *>(l)); });
    free_list(m->symbols.list, free);
    // Only the table goes here. The functions it refers to were already freed through
    // functions.list, so freeing values from it too would release them twice.
    if (m->byname)
        hash_free(m->byname);
    free(m->strbuff.buff);
    free(m);
    return 0;
}

// Reads up to and including a zero byte and gives the string through out, or null for an empty
// one. It returns 0 at end of file before the zero and then leaves *out untouched. The buffer may
// move, so no pointer into it should be kept across a call.
int md_readString(FILE *fp, md_strbuff_t *sb, const char **out)
{
    if (!fp || !sb)
        return 0;
    uint32_t n = 0;
    for (;;) {
        int c = fgetc(fp);
        if (c == EOF)
            return 0;
        // The room is checked before the byte is stored, so the terminator is covered as well.
        // With a 128-byte buffer, the 129th byte first causes a move to 160 bytes. The test inside
        // keeps the new size from wrapping.
        if (n == sb->size) {
            if (sb->size > UINT32_MAX - STRBUFF_STEP)
                return 0;
            char *bigger = static_cast<char *>(alloc_zeroed(sb->size + STRBUFF_STEP));
            memcpy(bigger, sb->buff, sb->size);
            free(sb->buff);
            sb->buff = bigger;
            sb->size += STRBUFF_STEP;
        }
        sb->buff[n++] = static_cast<char>(c);
        if (c == 0)
            break;
    }
    // n counts the terminator, so n == 1 means an empty string. The buffer is overwritten by the
    // next string, so the caller gets the string cache's pointer instead of one into the buffer.
    if (out)
        *out = n == 1 ? nullptr : strcache_dup(sb->buff);
    return 1;
}

// Reads a count and then name and value pairs into the table. An attribute without a name fails
// the read, and the pairs entered before it stay in the table.
int md_readAttrList(FILE *fp, hash_t *table, md_strbuff_t *sb)
{
    uint32_t count = 0;
    if (!fp || !table || !osd_read_u32(fp, &count))
        return 0;
    for (uint32_t i = 0; i < count; i++) {
        const char *name = nullptr;
        uint64_t value = 0;
        if (!md_readString(fp, sb, &name) || !osd_read_u64(fp, &value) || !name)
            return 0;
        // The value has already been read at this point, so skipping a repeated name leaves the
        // stream at the start of the next pair.
        if (hash_haskey(table, name))
            continue; // the first value stands
        // Allocated only after the duplicate test, so a skipped name leaves no stray cell. The
        // table keeps the cell until free_attrs releases it.
        auto *cell = static_cast<uint64_t *>(alloc_zeroed(sizeof(uint64_t)));
        *cell = value;
        hash_insert(table, name, cell);
    }
    return 1;
}

// Writes the count and then each name with its value, in whatever order hash_keys gives them.
int md_writeAttrList(FILE *fp, hash_t *table)
{
    if (!fp || !table || !osd_write_u32(fp, hash_count(table)))
        return 0;
    vec_t *names = hash_keys(table);
    bool ok = true;
    // A failed write ends the loop through ok instead of returning, so the vector of names is
    // still freed below.
    for (uint32_t i = 0; ok && i < vec_size(names); i++) {
        const char *name = static_cast<const char *>(vec_elementAt(names, i));
        ok = write_string(fp, name) && osd_write_u64(fp, *static_cast<uint64_t *>(hash_lookup(table, name)));
    }
    vec_free(names);
    return ok;
}

// Fills a handle fresh from md_new: the ids in the file must start at 1, so a handle that already
// has functions would refuse them. A failed read frees nothing; the handle keeps what was read
// along with the error code, and the caller still has to call md_free.
int md_read(md_metadata_t *m, FILE *fp)
{
    if (!m)
        return 0;
    if (!fp)
        return md_fail(m, MD_ERR_NULL);
    char magic[MD_TAG_SIZE];
    if (!read_bytes(fp, magic, MD_TAG_SIZE) || memcmp(magic, MAGIC, MD_TAG_SIZE))
        return md_fail(m, MD_ERR_HDR_MAGIC);
    // The title, version and reserved area from the file replace those set by md_new, so a later
    // md_write repeats the file's values.
    if (!read_bytes(fp, m->title, MD_TITLE_SIZE))
        return md_fail(m, MD_ERR_HDR_TITLE);
    if (!osd_read_u16(fp, &m->major) || !osd_read_u16(fp, &m->minor))
        return md_fail(m, MD_ERR_HDR_VERSION);
    if (!read_bytes(fp, m->reserved, MD_RESERVED_SIZE))
        return md_fail(m, MD_ERR_HDR_RESERVED);
    // Pairs each table with the code for its tag. The code for its list must be the next number,
    // as it is formed with tag_code + 1.
    struct {
        md_attrsection_t *section;
        uint32_t tag_code;
    } attrs[] = {{&m->genattrs, MD_ERR_GEN_MAGIC}, {&m->prfattrs, MD_ERR_PRF_MAGIC}, {&m->scfattrs, MD_ERR_SCF_MAGIC}};
    for (const auto &a : attrs) {
        if (!read_tag(fp, a.section->tag))
            return md_fail(m, a.tag_code);
        if (!md_readAttrList(fp, a.section->table, &m->strbuff))
            return md_fail(m, a.tag_code + 1);
    }
    pending_t p;
    // The order is that of the file and also of the references: functions claim edges, roots need
    // functions and levels claim roots. The && stops at the first failure, so the error code names
    // the section where reading broke off.
    return read_list(m, fp, m->fcallees, MD_ERR_CALLEES_MAGIC, read_callee, p) &&
           read_list(m, fp, m->functions, MD_ERR_FUNC_MAGIC, read_function, p) && resolve_functions(m, p) &&
           read_list(m, fp, m->introots, MD_ERR_ROOT_MAGIC, read_root, p) &&
           read_list(m, fp, m->intlvls, MD_ERR_INTLEVEL_MAGIC, read_level, p) &&
           read_list(m, fp, m->symbols, MD_ERR_SYM_MAGIC, read_symbol, p);
}

// Writes the sections in the order in which md_read expects them. It stops at the first failure
// with that section's code, and what was written until then stays in the file.
int md_write(md_metadata_t *m, FILE *fp)
{
    if (!m)
        return 0;
    if (!fp)
        return md_fail(m, MD_ERR_NULL);
    if (!write_bytes(fp, m->magic, MD_TAG_SIZE))
        return md_fail(m, MD_ERR_HDR_MAGIC);
    if (!write_bytes(fp, m->title, MD_TITLE_SIZE))
        return md_fail(m, MD_ERR_HDR_TITLE);
    if (!osd_write_u16(fp, m->major) || !osd_write_u16(fp, m->minor))
        return md_fail(m, MD_ERR_HDR_VERSION);
    if (!write_bytes(fp, m->reserved, MD_RESERVED_SIZE))
        return md_fail(m, MD_ERR_HDR_RESERVED);
    struct {
        md_attrsection_t *section;
        uint32_t tag_code;
    } attrs[] = {{&m->genattrs, MD_ERR_GEN_MAGIC}, {&m->prfattrs, MD_ERR_PRF_MAGIC}, {&m->scfattrs, MD_ERR_SCF_MAGIC}};
    for (const auto &a : attrs) {
        if (!write_bytes(fp, a.section->tag, MD_TAG_SIZE))
            return md_fail(m, a.tag_code);
        if (!md_writeAttrList(fp, a.section->table))
            return md_fail(m, a.tag_code + 1);
    }
    // The order of this table is the order of the sections in the file, so it must stay in step
    // with the chain of read_list calls in md_read.
    struct {
        md_section_t *section;
        uint32_t tag_code;
        bool (*body)(md_metadata_t *, FILE *);
    } lists[] = {
        {&m->fcallees, MD_ERR_CALLEES_MAGIC, write_callees}, {&m->functions, MD_ERR_FUNC_MAGIC, write_functions},
        {&m->introots, MD_ERR_ROOT_MAGIC, write_roots},      {&m->intlvls, MD_ERR_INTLEVEL_MAGIC, write_levels},
        {&m->symbols, MD_ERR_SYM_MAGIC, write_symbols},
    };
    for (const auto &l : lists) {
        if (!write_bytes(fp, l.section->tag, MD_TAG_SIZE))
            return md_fail(m, l.tag_code);
        if (!l.body(m, fp))
            return md_fail(m, l.tag_code + 1);
    }
    return 1;
}

// Prints the whole handle as text and changes nothing in it except the error code on failure.
// Results of the prints are not checked, so a return of 1 does not mean that all the text reached
// the file.
int md_dump(md_metadata_t *m, FILE *fp)
{
    if (!m)
        return 0;
    if (!fp)
        return md_fail(m, MD_ERR_NULL);
    fprintf(fp, "QV8 METADATA DUMP\n%s\nHEADER:\n", RULE);
    dump_bytes(fp, "\tmagic        :", m->magic, MD_TAG_SIZE);
    dump_bytes(fp, "\ttitle:       :", m->title, MD_TITLE_SIZE);
    fprintf(fp, "\tversion.major: %u\n", m->major);
    fprintf(fp, "\tversion.minor: %u\n", m->minor);
    dump_bytes(fp, "\treserved     :", m->reserved, MD_RESERVED_SIZE);
    if (!dump_attrs(fp, "GENERAL ATTRIBUTES:", &m->genattrs, nullptr, 0) ||
        !dump_attrs(fp, "PRINTF ATTRIBUTES:", &m->prfattrs, md_printf_flags, md_printf_flag_count) ||
        !dump_attrs(fp, "SCANF ATTRIBUTES:", &m->scfattrs, md_scanf_flags, md_scanf_flag_count))
        return md_fail(m, MD_ERR_NOMEM);
    dump_callees(fp, m);
    // The heading uses the same count as write_functions, taken from byname and not from the
    // list's size.
    dump_heading(fp, "FUNCTIONS:", m->functions.tag, hash_count(m->byname));
    for (uint32_t i = 1; i < vec_size(m->functions.list); i++)
        if (const md_function_t *f = slot<md_function_t>(m->functions.list, i))
            dump_function(fp, f);
    dump_roots(fp, m);
    dump_levels(fp, m);
    dump_symbols(fp, m);
    fprintf(fp, "%s\n", RULE);
    return 1;
}

uint32_t md_getError(const md_metadata_t *m)
{
    return m ? m->error : MD_ERR_NULL;
}

// Accepts any code: one beyond the table gives "Unknown error" instead of reading past its end.
// The result is a constant string and must not be freed.
const char *md_getErrorString(uint32_t code)
{
    return code < ERROR_TEXT_COUNT ? ERROR_TEXT[code] : "Unknown error";
}

// Returns 0 when the error was cleared and 1 for a null handle, the reverse of md_read and
// md_write, where 1 means success.
int md_clearError(md_metadata_t *m)
{
    if (!m)
        return 1;
    m->error = MD_OK;
    return 0;
}

const char *md_getTitle(const md_metadata_t *m)
{
    // A title that fills the whole field has no terminator, so strnlen limits the length to
    // MD_TITLE_SIZE. A shorter one ends at the first zero of its padding.
    return m ? strcache_ndup(m->title, strnlen(m->title, MD_TITLE_SIZE)) : nullptr;
}

// A null handle gives 0, which cannot be told apart from a version of 0 stored in the file.
uint16_t md_getVersionMajor(const md_metadata_t *m)
{
    return m ? m->major : 0;
}

uint16_t md_getVersionMinor(const md_metadata_t *m)
{
    return m ? m->minor : 0;
}
