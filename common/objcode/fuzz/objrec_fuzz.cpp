// Fuzz target for the object record reader and file identification: any
// input, read as a record stream, as the data of one record and as a file of
// every kind that identification probes, must be refused or accepted
// without reading outside it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "fileutils.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objdecode.h"
#include "objerr.h"
#include "objrecdump.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "objrec_fuzz";
}

namespace {

objcode_t *model()
{
    static objcode_t *m = objcode_new();
    return m;
}

FILE *sink()
{
    static FILE *f = fopen("/dev/null", "w");
    return f;
}

void format_errors()
{
    objerr_t *errors = objcode_getErrors(model());
    for (uint32_t i = 0; i < objerr_count(errors); i++) {
        objerr_entry_t e = objerr_get(errors, i);
        if (!objerr_toString(&e))
            abort();
    }
    objerr_clear(errors);
}

// Decodes the entries of the list records into their fields and prints the
// complex expressions, beyond what the check itself needs.
void walk_entries(const objdecode_record_t &rec, const objbyteorder_t *order)
{
    objdecode_cursor_t c;
    objdecode_begin(&c, rec.data, rec.length, order, model());
    if (rec.type == OBJ_REC_RELOC || rec.type == OBJ_REC_LR_RELOC) {
        objdecode_reloc_t r;
        while (objdecode_left(&c) && objdecode_reloc(&c, rec.type == OBJ_REC_LR_RELOC, &r)) {
            objcmplx_t *copy = objcmplx_copy(r.complex);
            objcmplx_toString(copy);
            objcmplx_free(copy);
            objcmplx_free(r.complex);
        }
    } else if (rec.type == OBJ_REC_CONDEXPR) {
        objcmplx_t *e = objcmplx_new(model());
        if (objcmplx_decode(e, rec.data, rec.length, order))
            objcmplx_toString(e);
        objcmplx_free(e);
    }
}

void read_stream(const uint8_t *data, size_t size)
{
    if (!size)
        return;
    std::vector<uint8_t> copy(data, data + size);
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    if (!f)
        return;
    objbyteorder_t order = *objbyteorder_default();
    objdecode_record_t rec;
    while (objdecode_read(f, model(), &rec) == OBJDECODE_RECORD) {
        objdecode_ident_t ident;
        if (objdecode_check(model(), rec.type, rec.data, rec.length, &order, &ident)) {
            if (rec.type == OBJ_REC_IDENT)
                order = ident.order;
            walk_entries(rec, &order);
        }
        objrec_dumpData(sink(), model(), rec.type, rec.data, rec.length, &order);
    }
    fclose(f);
}

// The first byte as a record type, the rest as its data, in both byte orders.
void check_one(const uint8_t *data, size_t size)
{
    if (!size || size - 1 > OBJ_REC_MAX_DATA)
        return;
    objbyteorder_t big = *objbyteorder_default();
    objbyteorder_set32(&big, 3, 2, 1, 0);
    objbyteorder_set16(&big, 1, 0);
    // An exact-size heap copy lets the address checker see any overrun.
    std::vector<uint8_t> body(data + 1, data + size);
    const uint32_t length = static_cast<uint32_t>(body.size());
    objdecode_check(model(), data[0], body.data(), length, objbyteorder_default(), nullptr);
    objdecode_check(model(), data[0], body.data(), length, &big, nullptr);
    objrec_dumpData(sink(), model(), data[0], body.data(), length, objbyteorder_default());
    objrec_dumpData(sink(), model(), data[0], body.data(), length, &big);
    objcmplx_t *e = objcmplx_new(model());
    if (objcmplx_decode(e, body.data(), length, &big))
        objcmplx_toString(e);
    objcmplx_free(e);
}

// The probes on an in-memory stream.
void probe_stream(const uint8_t *data, size_t size, bool (*probe)(FILE *))
{
    std::vector<uint8_t> copy(data, data + size);
    FILE *f = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "rb");
    if (!f)
        return;
    if (!size)
        getc(f); // an empty stream
    probe(f);
    fclose(f);
}

bool library_probe(FILE *f)
{
    return fileid_is_library_fp(f) != FILEID_LIB_NONE;
}

bool read_strings(FILE *f)
{
    while (getString(f) && !feof(f))
        ;
    return true;
}

// A private directory holding the input under the names that select each
// probe of fileid.
struct probe_dir_t {
    std::string dir;
    std::vector<std::string> names;
    probe_dir_t()
    {
        const char *tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/objrec_fuzz.XXXXXX";
        if (!mkdtemp(tmpl.data()))
            return;
        dir = tmpl;
        for (const char *ext : {"", ".o", ".obj", ".p1", ".a", ".lib", ".lpp", ".elf"}) {
            names.push_back(dir + "/in" + ext);
            if (*ext && symlink("in", names.back().c_str()) != 0)
                names.pop_back();
        }
    }
    ~probe_dir_t()
    {
        for (const std::string &n : names)
            unlink(n.c_str());
        rmdir(dir.c_str());
    }
};

void probe_files(const uint8_t *data, size_t size)
{
    static probe_dir_t d;
    if (d.names.empty() || !size)
        return;
    // Rewritten in place: truncating a file to nothing and writing it
    // again makes some file systems flush it at every close.
    FILE *f = fopen(d.names[0].c_str(), "r+b");
    if (!f)
        f = fopen(d.names[0].c_str(), "w+b");
    if (!f)
        return;
    bool ok = fwrite(data, 1, size, f) == size && fflush(f) == 0 && ftruncate(fileno(f), off_t(size)) == 0;
    fclose(f);
    if (!ok)
        return;
    for (const std::string &n : d.names)
        fileid(n.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    read_stream(data, size);
    check_one(data, size);
    format_errors();
    probe_stream(data, size, fileid_is_obj_fp);
    probe_stream(data, size, fileid_is_p1_fp);
    probe_stream(data, size, library_probe);
    probe_stream(data, size, read_strings);
    probe_files(data, size);
    return 0;
}
