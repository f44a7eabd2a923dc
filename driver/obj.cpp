/*
 * Reads object files and libraries and works out a link order from the references between their
 * modules. The readers make module records, and read_object passes each object's records to the
 * on_ functions, which fill the shared state ps with symbols, psects, functions and calls.
 * prelink_arrange then builds a graph of the references and orders the modules by it;
 * prelink_order does both steps and appends the libraries, reordered as copies. Inputs must be
 * read before arranging, and prelink_reset empties the state for another run.
 */
#include "obj.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <unordered_map>

#include "alert.h"
#include "app.h"
#include "arglist.h"
#include "dag.h"
#include "fileid.h"
#include "libformat.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "objformat.h"
#include "objrec.h"
#include "objreloc.h"
#include "stringcache.h"
#include "util.h"
#include "zep18_memory.h"

// Stands for an object, a library member or a library itself. node belongs to the graph of
// prelink_arrange and is valid just while that runs; placed stays set until prelink_reset.
struct prelink_module_t {
    std::string name;
    std::vector<prelink_symbol_t *> defines, references;
    std::vector<prelink_module_t *> members; // of a library record, in file order
    std::vector<prelink_module_t *> order;   // of a library record: the new member order
    prelink_module_t *library = nullptr;
    bool isLibrary = false;
    bool placed = false;
    dag_node_t *node = nullptr;
    uint32_t index = 0; // creation number
    std::string path;   // of a library record: its file
};

namespace {

struct prelink_state_t {
    // A deque, because modules are pointed to from many places and adding at its end does not move
    // the earlier ones.
    std::deque<prelink_module_t> modules;
    std::vector<prelink_module_t *> inputs; // top-level records in input order
    std::unordered_map<std::string, prelink_symbol_t *> symbolTab;
    std::vector<prelink_symbol_t *> symbols;
    std::unordered_map<std::string, prelink_psect_t *> psectTab;
    std::vector<prelink_psect_t *> psects;
    std::vector<prelink_function_t> functions;
    std::vector<prelink_call_t> calls;
    // These two stores own the symbols and psects; the tables and lists above hold plain pointers
    // to them.
    std::vector<std::unique_ptr<prelink_symbol_t>> symbolStore;
    std::vector<std::unique_ptr<prelink_psect_t>> psectStore;
    std::set<std::string> objectPsects; // declared by the object inputs, not by library members
};
prelink_state_t ps;

prelink_module_t *new_module(const std::string &name)
{
    prelink_module_t &m = ps.modules.emplace_back();
    m.name = name;
    // Taken after the insertion, so the numbers start at 1 and follow the order of reading.
    m.index = static_cast<uint32_t>(ps.modules.size());
    return &m;
}

// Finds the symbol or enters a new one, so a name has one record, shared by the modules that
// define it and refer to it.
prelink_symbol_t *need_symbol(const char *name)
{
    auto it = ps.symbolTab.find(name);
    if (it != ps.symbolTab.end())
        return it->second;
    auto s = std::make_unique<prelink_symbol_t>();
    s->name = strcache_dup(name);
    prelink_symbol_t *p = s.get();
    ps.symbolStore.push_back(std::move(s));
    ps.symbols.push_back(p);
    ps.symbolTab.emplace(p->name, p);
    return p;
}

prelink_psect_t *find_psect(const std::string &name)
{
    auto it = ps.psectTab.find(name);
    return it == ps.psectTab.end() ? nullptr : it->second;
}

// Callers must look the name up first. For a name already present, emplace would keep the old
// table entry while the list gained a second psect.
prelink_psect_t *new_psect(const std::string &name)
{
    auto p = std::make_unique<prelink_psect_t>();
    p->name = name;
    prelink_psect_t *raw = p.get();
    ps.psectStore.push_back(std::move(p));
    ps.psects.push_back(raw);
    ps.psectTab.emplace(name, raw);
    return raw;
}

// A symbol is listed once per module, however many relocations name it.
void reference(prelink_module_t *m, const char *name)
{
    prelink_symbol_t *s = need_symbol(name);
    if (std::find(m->references.begin(), m->references.end(), s) == m->references.end())
        m->references.push_back(s);
}

void psect_named(const char *name)
{
    if (name && *name && !find_psect(name))
        new_psect(name);
}

void on_sym(prelink_module_t *m, objrec_t *rec)
{
    for (uint32_t i = 0; i < objrec_countSyms(rec); i++) {
        const uint32_t flags = objrec_getSymFlags(rec, i), type = objrec_getSymType(rec, i);
        if (!(flags & OBJ_SYMF_GLOBAL) || (type != OBJ_SYM_NULTY && type != OBJ_SYM_EXTERN))
            continue;
        const char *name = objrec_getSymName(rec, i);
        if (!name)
            continue;
        prelink_symbol_t *s = need_symbol(name);
        // Either bit of 6 marks a symbol as not yet defined. The first definition leaves both
        // clear, so later ones are ignored; an entry that carries one of the bits itself defines
        // nothing.
        if ((s->flags & 6) && !((type | flags) & 6)) {
            s->definer = m;
            m->defines.push_back(s);
            const char *psect = objrec_getSymPsect(rec, i);
            // The absolute psect is kept by name; any other becomes an empty string.
            s->psect = psect && strcmp(psect, OBJ_ABS_PSECT) == 0 ? OBJ_ABS_PSECT : "";
            s->flags = type | flags;
            s->value = objrec_getSymValue(rec, i);
        }
    }
}

void on_dabs(prelink_module_t *m, objrec_t *rec)
{
    for (uint32_t i = 0; i < objrec_countDabs(rec); i++) {
        // A reservation without a name defines no symbol.
        const char *name = objrec_getDabsName(rec, i);
        if (!name || !*name)
            continue;
        prelink_symbol_t *s = need_symbol(name);
        // The same rule as in on_sym: 16 has neither bit of 6, so this definition also shuts out
        // later ones.
        if (s->flags & 6) {
            s->definer = m;
            m->defines.push_back(s);
            s->flags = 16;
            s->value = objrec_getDabsAddress(rec, i);
        }
    }
}

void on_reloc(prelink_module_t *m, objrec_t *rec)
{
    for (uint32_t i = 0; i < objrec_countRelocs(rec); i++) {
        const objrec_reloc_t *r = objrec_getRelocEntry(rec, i);
        if (!r)
            continue;
        // An entry either names one psect or symbol, or carries an expression whose string
        // operands are gone through in turn. Both paths end in the same two helpers.
        if (objreloc_kindHasName(r->kind) && r->name) {
            if ((r->kind & 3) == OBJ_RELOC_PSECT)
                psect_named(r->name);
            else
                reference(m, r->name);
        } else if (r->complex) {
            for (uint32_t k = 0; k < objcmplx_countOps(r->complex); k++) {
                const uint32_t op = objcmplx_getOp(r->complex, k);
                if (!objcmplx_hasStringOperand(r->complex, k))
                    continue;
                const char *name = objcmplx_getStringOperand(r->complex, k);
                if (op == OBJ_CMPLX_NAME)
                    reference(m, name);
                else if (op == OBJ_CMPLX_PSECT)
                    psect_named(name);
            }
        }
    }
}

void on_psectbound(objrec_t *rec)
{
    const char *name = objrec_getPsectName(rec);
    if (!name)
        return;
    const uint32_t flags = objrec_getPsectFlags(rec);
    const uint32_t start = objrec_getPsectBoundStart(rec), end = objrec_getPsectBoundEnd(rec);
    prelink_psect_t *p = find_psect(name);
    if (!p) {
        p = new_psect(name);
        const char *cls = objrec_getPsectClass(rec);
        p->cls = cls ? cls : "";
        p->flags = flags;
        p->start = start;
        p->size = end - start;
        return;
    }
    // Flags pile up in the record, but the choice below goes by the flags of the new bounds alone.
    p->flags |= flags;
    if ((flags & 0x40) && (flags & 0x80)) {
        // With both bits the result spans old and new: start 100h, size 20h and bounds 110h to
        // 140h give start 100h, size 40h. hi is worked out in 64 bits so that the sum cannot wrap,
        // and before p->start changes.
        const uint64_t hi = std::max<uint64_t>(uint64_t(p->start) + p->size, end);
        p->start = std::min(p->start, start);
        p->size = static_cast<uint32_t>(hi - p->start);
    } else if (flags & 0x40) {
        // With 0x40 alone the larger size stands: 20h and 30h give 30h.
        p->size = std::max(p->size, end - start);
    } else {
        // Without 0x40 the sizes add up: 20h and 30h give 50h, and the start is left as it was.
        p->size += end - start;
    }
}

void on_fninfo(objrec_t *rec)
{
    for (uint32_t i = 0; i < objrec_countFninfo(rec); i++) {
        const objrec_fninfo_t *f = objrec_getFninfoEntry(rec, i);
        if (!f)
            continue;
        // Other types are passed over. Calls are kept as they come, repeats included.
        if (f->type == 1)
            ps.calls.push_back({f->name1 ? f->name1 : "", f->name2 ? f->name2 : ""});
        else if (f->type == 5)
            ps.functions.push_back({f->name1 ? f->name1 : "", f->locals, f->args});
    }
}

// The object library's read errors as the driver's messages.
void report_errors(objcode_t *obj)
{
    objerr_t *errors = objcode_getErrors(obj);
    for (uint32_t i = 0; i < objerr_count(errors); i++) {
        objerr_entry_t e = objerr_get(errors, i);
        switch (e.code) {
        case 0:
            break;
        case 4:
            alert_noloc(380, static_cast<int>(e.number));
            break;
        case 5:
            alert_noloc(506, static_cast<int>(e.number), static_cast<int>(e.number2));
            break;
        case 7:
        case 8:
        case 9:
            alert_noloc(1044);
            break;
        case 19:
            alert_noloc(375, e.number);
            break;
        case 20:
            alert_noloc(503);
            break;
        case 54:
            alert_noloc(512, e.number);
            break;
        // A code with no case of its own goes out as the library's text, followed by message 400.
        default:
            alert_text("E", "%s", objerr_toString(&e));
            alert_noloc(400);
            break;
        }
    }
}

// The model and the stream are let go however the reading ends.
struct model_deleter {
    void operator()(objcode_t *o) const { objcode_free(o); }
};
struct file_closer {
    void operator()(FILE *f) const { fclose(f); }
};
using model_ptr = std::unique_ptr<objcode_t, model_deleter>;
using file_ptr = std::unique_ptr<FILE, file_closer>;

// The stream stays the caller's to close. Errors are reported before the records are used.
void read_object(prelink_module_t *m, FILE *f)
{
    model_ptr model(objcode_new());
    objcode_t *obj = model.get();
    objcode_read(obj, f);
    report_errors(obj);
    for (uint32_t i = 0; i < objcode_countRecords(obj); i++) {
        objrec_t *rec = objcode_getRecord(obj, i);
        switch (objrec_getType(rec)) {
        case OBJ_REC_SYM:
            on_sym(m, rec);
            break;
        case OBJ_REC_DABS:
            on_dabs(m, rec);
            break;
        case OBJ_REC_RELOC:
            on_reloc(m, rec);
            break;
        case OBJ_REC_PSECTBOUND:
            on_psectbound(rec);
            break;
        case OBJ_REC_FNINFO:
            on_fninfo(rec);
            break;
        case OBJ_REC_PSECT:
            if (!m->library)
                if (const char *name = objrec_getPsectName(rec))
                    ps.objectPsects.insert(name);
            break;
        default:
            break;
        }
    }
}

// The size is tested first, as the start position would otherwise wrap below zero.
bool ends_with(const std::string &s, const char *tail)
{
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// offset is unset until the second pass of directory.
struct member_t {
    std::string name;
    size_t offset, length;
};

// The directory measured from its names, every length checked against
// the file before any member is read.
std::vector<member_t> directory(const uint8_t *bytes, size_t size)
{
    if (size < LIB_HEADER_SIZE)
        alert_noloc(300);
    const uint32_t count = lib_get16(bytes + 2);
    size_t at = LIB_HEADER_SIZE;
    std::vector<member_t> members;
    members.reserve(count);
    // An entry is a fixed part, the member's name up to its NUL, then its symbols, each a single
    // byte and a name up to a NUL. Where the next entry starts is found by walking all of these.
    for (uint32_t i = 0; i < count; i++) {
        if (size - at < LIB_ENTRY_SIZE)
            alert_noloc(300);
        const uint32_t symbols = lib_get16(bytes + at + 2);
        const uint32_t length = lib_get32(bytes + at + 4);
        at += LIB_ENTRY_SIZE;
        const void *nul = memchr(bytes + at, '\0', size - at);
        if (!nul)
            alert_noloc(300);
        member_t m;
        m.name.assign(reinterpret_cast<const char *>(bytes + at), static_cast<const uint8_t *>(nul) - (bytes + at));
        m.length = length;
        at = static_cast<const uint8_t *>(nul) - bytes + 1;
        for (uint32_t s = 0; s < symbols; s++) {
            if (at >= size)
                alert_noloc(300);
            // The + 1 steps over the byte in front of the symbol's name, so a zero there is not
            // taken for the name's end.
            const void *end = memchr(bytes + at + 1, '\0', size - at - 1);
            if (!end)
                alert_noloc(300);
            at = static_cast<const uint8_t *>(end) - bytes + 1;
        }
        members.push_back(std::move(m));
    }
    // Member data follows the directory, whose end is known only now. With the end at 200 and
    // lengths of 50 and 30 the offsets are 200 and 250. A length is compared with what is left,
    // not added first, so a huge one cannot wrap the sum.
    for (member_t &m : members) {
        if (m.length > size - at)
            alert_noloc(300);
        m.offset = at;
        at += m.length;
    }
    return members;
}

std::vector<uint8_t> read_file(FILE *f)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

void read_library_bytes(prelink_module_t *lib, const uint8_t *bytes, size_t size)
{
    for (const member_t &mem : directory(bytes, size)) {
        // Such a member gets no module, so it appears in no order.
        if (ends_with(mem.name, ".p1"))
            continue;
        prelink_module_t *m = new_module(mem.name);
        // Must be set before read_object, which goes by it to keep members' psects out of
        // objectPsects.
        m->library = lib;
        lib->members.push_back(m);
        // The member's bytes and nothing past them.
        file_ptr f(mem.length ? fmemopen(const_cast<uint8_t *>(bytes + mem.offset), mem.length, "rb") : nullptr);
        // A member of length 0 comes here as well; its module stays, without symbols.
        if (!f) {
            alert_noloc(1044);
            continue;
        }
        read_object(m, f.get());
    }
}

// Most arcs first; ties: the later node first.
bool by_arcs(const prelink_module_t *a, const prelink_module_t *b)
{
    // Both nodes must exist, so this can be used just between the building of the graph and
    // dag_free.
    const uint32_t na = vec_size(a->node->arcs), nb = vec_size(b->node->arcs);
    return na != nb ? na > nb : a->index > b->index;
}

// The library copied into the private temporary directory and its members
// reordered there: the user's library keeps its bytes.
std::string reorder_copy(const prelink_module_t *lib)
{
    const char *copy = util_get_tempfile_ext("lib");
    if (!copyfile(lib->path.c_str(), copy))
        alert_noloc(141, "temp", copy);
    arglist_t *l = arglist_new(APP_SHELVAR);
    arglist_add(l, "o");
    arglist_add(l, copy);
    // The command is o, the copy, then the members in their new order; members without a place in
    // that order are not named.
    for (const prelink_module_t *m : lib->order)
        arglist_add(l, m->name.c_str());
    // If the run fails, the library is used as the user gave it.
    if (!app_spawn(l))
        return lib->path;
    return copy;
}

} // namespace

void prelink_readLibrary(const uint8_t *bytes, size_t size, const char *path)
{
    // The library gets a record of its own, which stays without symbols; its members hold them.
    prelink_module_t *lib = new_module(path ? path : "");
    lib->isLibrary = true;
    lib->path = path ? path : "";
    ps.inputs.push_back(lib);
    read_library_bytes(lib, bytes, size);
}

void prelink_readInput(const char *path)
{
    file_ptr f(fopen(path, "rb"));
    if (!f)
        alert_noloc(141, "object", path);
    if (fileid(path) & FID_LIBRARY) {
        // A library is read whole, because its members are reached by offset, and the file is
        // closed before parsing.
        const std::vector<uint8_t> bytes = read_file(f.get());
        f.reset();
        prelink_readLibrary(bytes.data(), bytes.size(), path);
        return;
    }
    prelink_module_t *m = new_module(path);
    ps.inputs.push_back(m);
    read_object(m, f.get());
}

void prelink_order(std::vector<std::string> &inputs)
{
    for (const std::string &in : inputs)
        prelink_readInput(in.c_str());
    // inputs is overwritten once the loop has read it all: objects come first in their new order,
    // then the libraries in input order.
    inputs = prelink_arrange();
    // The reordered libraries follow the objects, each as its copy.
    for (prelink_module_t *lib : ps.inputs)
        if (lib->isLibrary)
            inputs.push_back(lib->order.empty() ? lib->path : reorder_copy(lib));
}

// Starts from the modules with the most arcs and places what dag_walk returns for each as one
// group. Placed modules are not taken again, so a second call without prelink_reset would leave
// them out of its result.
std::vector<std::string> prelink_arrange()
{
    for (const prelink_psect_t *p : ps.psects)
        driver_reserveAbsPsect(p->cls.c_str(), p->start, p->size);

    dag_t *g = dag_new(nullptr);
    std::vector<prelink_module_t *> all;
    for (prelink_module_t &m : ps.modules) {
        m.node = dag_addNode(g, &m);
        all.push_back(&m);
    }
    // Arcs need a loop of their own, after all nodes exist, since a definer may have been read
    // later than the module that refers to it.
    for (prelink_module_t *m : all)
        for (const prelink_symbol_t *s : m->references)
            if (!(s->flags & 6) && s->definer && s->definer != m)
                dag_addArc(m->node, s->definer->node, 0, 1, 0);
    std::vector<prelink_module_t *> sorted = all;
    std::stable_sort(sorted.begin(), sorted.end(), by_arcs);

    std::vector<prelink_module_t *> global;
    for (prelink_module_t *m : sorted) {
        // A module without arcs starts no group, but another module's group may still take it in.
        if (m->placed || m->isLibrary || !vec_size(m->node->arcs))
            continue;
        vec_t *reach = dag_walk(m->node, 1, 0);
        std::vector<prelink_module_t *> group;
        for (uint32_t i = 0; i < vec_size(reach); i++)
            group.push_back(static_cast<prelink_module_t *>(
                static_cast<dag_node_t *>(vec_elementAt(reach, i))->data));
        vec_free(reach);
        std::stable_sort(group.begin(), group.end(), by_arcs);
        std::deque<prelink_module_t *> list;
        bool front = true;
        for (prelink_module_t *r : group) {
            if (r->placed)
                continue;
            r->placed = true;
            // Alternating ends puts the modules with the most arcs in the middle: A, B, C, D,
            // sorted by falling arcs, end up as C, A, B, D.
            if (front)
                list.push_front(r);
            else
                list.push_back(r);
            front = !front;
        }
        // One group may mix objects with members of several libraries, so each module goes to the
        // order of its own library, or to the global one.
        for (prelink_module_t *r : list)
            (r->library ? r->library->order : global).push_back(r);
    }
    // Input objects that no group took follow in the order they were read.
    for (prelink_module_t *m : all)
        if (!m->placed && !m->isLibrary && !m->library)
            global.push_back(m);
    dag_free(g);

    std::vector<std::string> names;
    for (prelink_module_t *m : global)
        names.push_back(m->name);
    return names;
}

// Lists the names in the order they were first met, undefined ones included.
const std::vector<prelink_symbol_t *> &prelink_symbols()
{
    return ps.symbols;
}

const std::vector<prelink_psect_t *> &prelink_psectBounds()
{
    return ps.psects;
}

const std::vector<prelink_function_t> &prelink_functions()
{
    return ps.functions;
}

const std::vector<prelink_call_t> &prelink_calls()
{
    return ps.calls;
}

// A null name is looked up as the empty string.
const prelink_symbol_t *prelink_findSymbol(const char *name)
{
    auto it = ps.symbolTab.find(name ? name : "");
    return it == ps.symbolTab.end() ? nullptr : it->second;
}

const prelink_psect_t *prelink_findPsect(const char *name)
{
    return find_psect(name ? name : "");
}

const char *prelink_moduleName(const prelink_module_t *m)
{
    return m ? m->name.c_str() : nullptr;
}

// Empty until prelink_arrange has run. The path must be spelled as it was given on reading; for a
// library read twice, both orders are joined.
std::vector<std::string> prelink_memberOrder(const char *path)
{
    std::vector<std::string> names;
    for (const prelink_module_t *lib : ps.inputs)
        if (lib->isLibrary && lib->path == (path ? path : ""))
            for (const prelink_module_t *m : lib->order)
                names.push_back(m->name);
    return names;
}

// name must not be null here, since it is turned into a std::string for the search.
bool prelink_objectHasPsect(const char *name)
{
    return ps.objectPsects.count(name) != 0;
}

// Destroys the modules, symbols and psects, so pointers to them handed out earlier must not be
// used afterwards.
void prelink_reset()
{
    ps = prelink_state_t{};
}
