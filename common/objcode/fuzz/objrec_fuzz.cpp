// Fuzz target for the object record reader, the object model and file
// identification: any input, read as a record stream, as the data of one
// record, as an object file and as a file of every kind that identification
// probes, must be refused or accepted without reading outside it, and
// whatever the model then holds must be walkable.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "fileid.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objdecode.h"
#include "objerr.h"
#include "objdump.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objrec.h"
#include "objrecdump.h"
#include "objreloc.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "objwrite.h"
#include "vector.h"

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

void format_errors(objcode_t *m)
{
    objerr_t *errors = objcode_getErrors(m);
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

// The read model is reused, so that every read also tests the reset.
objcode_t *reader()
{
    static objcode_t *m = objcode_new();
    return m;
}

// Text stores may span any offsets: walk the placements and a bounded run.
void walk_text(objtext_t *text)
{
    const uint32_t lo = objtext_getLoAddr(text), hi = objtext_getHiAddr(text);
    for (uint64_t k = lo; k <= hi && k < uint64_t(lo) + 1024; k++) {
        objtext_getByte(text, static_cast<uint32_t>(k));
        objtext_getReloc(text, static_cast<uint32_t>(k));
    }
    for (uint32_t i = 0; i < objtext_countRelocs(text); i++)
        objreloc_operandText(objtext_getRelocAt(text, i)->reloc);
    for (uint32_t i = 0; i < objtext_countRangeChecks(text); i++)
        objreloc_operandText(objtext_getRangeCheck(text, i));
}

void walk_record(objrec_t *rec)
{
    objrec_getTotalLength(rec);
    switch (objrec_getType(rec)) {
    case OBJ_REC_TEXT:
    case OBJ_REC_LR_TEXT:
        for (uint32_t i = 0; i < objrec_getTextLength(rec); i++)
            objrec_getTextByte(rec, i);
        break;
    case OBJ_REC_RELOC:
    case OBJ_REC_LR_RELOC:
        for (uint32_t i = 0; i < objrec_countRelocs(rec); i++) {
            objrec_getRelocName(rec, i);
            objcmplx_toString(objrec_getRelocComplex(rec, i));
        }
        break;
    case OBJ_REC_SYM:
    case OBJ_REC_XSYM:
        for (uint32_t i = 0; i < objrec_countSyms(rec); i++)
            objrec_getSymName(rec, i);
        break;
    case OBJ_REC_FNINFO:
        for (uint32_t i = 0; i < objrec_countFninfo(rec); i++) {
            objrec_getFninfoCaller(rec, i);
            objrec_getFninfoName(rec, i);
        }
        break;
    case OBJ_REC_CONDEXPR:
        objcmplx_toString(objrec_getCondExpr(rec));
        break;
    default:
        objrec_getPsectName(rec);
        break;
    }
}

void walk_model(objcode_t *m)
{
    for (uint32_t i = 0; i < objcode_countRecords(m); i++)
        walk_record(objcode_getRecord(m, i));
    vec_t *names = objcode_getPsectNames(m);
    for (uint32_t i = 0; i < vec_size(names); i++) {
        objpsect_t *p = objcode_findPsect(m, static_cast<const char *>(vec_elementAt(names, i)));
        objpsect_flagsToString(objpsect_getFlags(p));
        walk_text(objpsect_getText(p));
    }
    vec_free(names);
    walk_text(objcode_getListingText(m));

    vec_t *fnames = objcode_getFunctionNames(m);
    const uint32_t n = vec_size(fnames) < 16 ? vec_size(fnames) : 16;
    for (uint32_t i = 0; i < n; i++)
        for (uint32_t j = 0; j < n; j++)
            objfunc_reaches(objcode_findFunction(m, static_cast<const char *>(vec_elementAt(fnames, i))),
                            objcode_findFunction(m, static_cast<const char *>(vec_elementAt(fnames, j))));
    vec_free(fnames);
    for (uint32_t i = 0; i < objcode_countSpaces(m); i++) {
        objspace_t *space = objcode_getSpaceAt(m, i);
        for (uint32_t k = 0; k < objspace_countDabs(space); k++)
            objspace_getDabsName(space, k);
    }
    for (uint32_t i = 0; i < objcode_countAlignLists(m); i++)
        for (uint32_t k = 0; k < objcode_countAlignListFunctions(m, i); k++)
            objfunc_getName(objcode_getAlignListFunction(m, i, k));
    for (uint32_t i = 0; i < objcode_countSymbols(m); i++)
        objsym_flagsToString(objsym_getFlags(objcode_getSymbol(m, i)));
}

// The model written to memory; empty when the write fails.
std::vector<uint8_t> written(objcode_t *m)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    if (!f)
        return {};
    const bool ok = objcode_write(m, f);
    fclose(f);
    std::vector<uint8_t> out;
    if (ok)
        out.assign(buf, buf + len);
    free(buf);
    return out;
}

// A model read without errors writes a file that reads without errors, and
// writing that again gives the same bytes.
void write_again(objcode_t *m)
{
    std::vector<uint8_t> first = written(m);
    if (first.empty())
        return; // a record the writer's smaller limit cannot hold
    static objcode_t *again = objcode_new();
    FILE *f = fmemopen(first.data(), first.size(), "rb");
    if (!f)
        return;
    const bool ok = objcode_read(again, f) && !objerr_count(objcode_getErrors(again));
    fclose(f);
    if (!ok || written(again) != first)
        abort();
    objerr_clear(objcode_getErrors(again));
}

void read_model(const uint8_t *data, size_t size)
{
    if (!size)
        return;
    std::vector<uint8_t> copy(data, data + size);
    FILE *f = fmemopen(copy.data(), copy.size(), "rb");
    if (!f)
        return;
    objcode_t *m = reader();
    const bool ok = objcode_read(m, f) && !objerr_count(objcode_getErrors(m));
    fclose(f);
    walk_model(m);
    objcode_dump(m, OBJDUMP_ALL, sink());
    if (ok)
        write_again(m);
    format_errors(m);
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
    read_model(data, size);
    format_errors(model());
    probe_stream(data, size, fileid_is_obj_fp);
    probe_stream(data, size, fileid_is_p1_fp);
    probe_stream(data, size, library_probe);
    probe_stream(data, size, read_strings);
    probe_files(data, size);
    return 0;
}
