// A bounded, repeatable run of the vcoff fuzz target. The seeds are files
// the writer makes here from a small model: sections of both kinds, a
// struct tag, a function with its scope entries, a bit group, labels and
// line entries; each after a byte that picks the verbosity.
//   vcoff_fuzz_smoke iterations
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "fuzz_smoke.h"
#include "machine.h"
#include "sdb.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "type.h"
#include "vcoff.h"

namespace {

// The type pointer is stored as given, so the caller passes one made for this variable. The
// location is a fixed address.
sdb_t *variable(uint32_t sclass, const char *name, type_t *type, uint32_t size, uint32_t address)
{
    sdb_t *v = sdb_new_entry(sclass, name);
    v->sdb_var.va_type = type;
    v->sdb_var.va_size = size;
    sdb_loc_t *loc = sdb_new_loc();
    loc->loc_kind = LOC_ADDR;
    loc->loc_value = address;
    sdb_add_location(v, loc);
    return v;
}

// The result has a single level; callers add array or function levels around it. The size is in
// bytes, and the bit variables pass 0.
type_t *basic(uint32_t encoding, uint8_t size)
{
    type_t *t = type_new();
    type_level_t *l = type_add_level(t, TY_BASIC, "t");
    l->tl_encoding = encoding;
    l->tl_size = size;
    return t;
}

// The machine is set directly instead of through machine_init, so no SDB name tables are built and
// sdb_init_global gets null.
fuzz_smoke::bytes_t written_file()
{
    tess_model_reset();
    tess_model.code_spaces = {1};
    tess_model.data_spaces = {2};
    tess_opts.processor = "18F452";
    machine_current = &machine_zep18;
    tess_seg_t d = {};
    d.name = "CODE";
    d.size = 0x40;
    d.space = 1;
    d.delta = 1;
    d.fixed = true;
    // The segment's number is kept because the data and the line entry refer to it. The descriptor
    // is then reused: size 0x40, delta and fixed carry over, so the second segment covers 0x60 to
    // 0x9F, where _pairs (0x62) and _n (0x70) lie.
    const uint32_t code = tess_add_segment(&d)->number;
    d.name = "a_rather_long_ram_name";
    d.addr = d.load = 0x60;
    d.space = 2;
    tess_add_segment(&d);
    uint8_t bytes[0x20];
    for (unsigned i = 0; i < sizeof bytes; i++)
        bytes[i] = uint8_t(i * 7);
    tess_add_data(0, sizeof bytes, bytes, code);
    const uint32_t file = tess_add_file("src/m.c");
    tess_sym_t s = {};
    s.name = "_label_with_a_long_name";
    s.value = 0x12;
    tess_add_symbol(&s);
    tess_line_t l = {};
    l.file = file;
    l.seg = code;
    l.line = 4;
    l.end = 3;
    tess_add_line(&l);

    sdb_init_global(nullptr);
    sdb_t *m = sdb_new_entry(sc_module, "src/m.c");
    sdb_current = sdb_global;
    sdb_add_child(m);
    sdb_current = m;
    sdb_add_child(sdb_new_entry(sc_filename, "src/m.c"));
    sdb_t *tag = sdb_new_entry(sc_struct, "S1");
    tag->sdb_struct.st_tag = "pair";
    tag->sdb_struct.st_size = 3;
    tag->sdb_struct.st_count = 2;
    // Freed by sdb_reset, as the reader's are.
    sdb_member_t *mb = static_cast<sdb_member_t *>(calloc(2, sizeof(sdb_member_t)));
    // Member a takes 2 bytes at offset 0 and f takes 1 byte at offset 2, which gives the st_size
    // of 3 above.
    mb[0] = {"a", basic(TY_SIGNED, 2), 2, 0, 0, 0};
    mb[1] = {"f", basic(TY_UNSIGNED, 1), 1, 2, 3, 2};
    tag->sdb_struct.st_members = mb;
    sdb_add_child(tag);
    type_t *st = type_new();
    // Levels are added from the inside out: the struct first, then the array around it. Two
    // elements of 3 bytes make the 6 passed as the size of _pairs.
    type_add_level(st, TY_STRUCT, "S1")->tl_tag = tag;
    type_add_level(st, TY_ARRAY, "a")->tl_value = 2;
    sdb_add_child(variable(sc_extern, "_pairs", st, 6, 0x62));
    // 0x300 is 8 * 0x60, so read as bit numbers this and 0x303 below are bits 0 and 3 of one byte.
    sdb_add_child(variable(sc_extern, "_flag", basic(TY_BIT, 0), 0, 0x300));
    sdb_add_child(variable(sc_static, "_other", basic(TY_BIT, 0), 0, 0x303));
    type_t *ft = basic(TY_SIGNED, 2);
    type_add_level(ft, TY_FUNC, "(");
    sdb_t *decl = variable(sc_extern, "_main", ft, 0, 0);
    sdb_t *body = sdb_new_entry(sc_func, "_main");
    // The declaration is not added to the tree; the function entry reaches it through this
    // pointer.
    body->sdb_block.bl_func = decl;
    body->sdb_block.bl_start = 3;
    body->sdb_block.bl_end = 5;
    body->sdb_block.bl_file = "src/m.c";
    sdb_add_child(body);
    // Moving sdb_current to the function puts _n inside it rather than in the module.
    sdb_current = body;
    sdb_add_child(variable(sc_auto, "_n", basic(TY_FLOAT, 4), 4, 0x70));

    fuzz_smoke::bytes_t out;
    FILE *f = tmpfile();
    if (!f || !vcoff_write(f, "seed.cof"))
        abort();
    // The length is the file position that vcoff_write leaves, so it has to be taken before the
    // rewind.
    out.resize(size_t(ftell(f)));
    rewind(f);
    if (fread(out.data(), 1, out.size(), f) != out.size())
        abort();
    fclose(f);
    sdb_reset();
    tess_model_reset();
    tess_driver_reset();
    machine_reset();
    vcoff_reset();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // This comes before written_file, which runs the writer before the target has installed its
    // own message sink.
    set_alert_output([](const char *) { return 0; });
    const fuzz_smoke::bytes_t file = written_file();
    std::vector<fuzz_smoke::bytes_t> seeds;
    // The target takes the first byte modulo 3, so 0, 1 and 2 give one seed for each verbosity.
    for (uint8_t v = 0; v < 3; v++) {
        seeds.push_back({v});
        seeds.back().insert(seeds.back().end(), file.begin(), file.end());
    }
    const fuzz_smoke::bytes_t special = {0, 1, 2, 3, 0x12, 0x40, 0x20, 0x80, 0x67, 0x65, 0xFE, 0xFF, 0x7F};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
