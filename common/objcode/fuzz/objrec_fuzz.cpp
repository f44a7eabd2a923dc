// Fuzz target for the object record reader: any input, read as a record
// stream and as the data of one record, must be refused or accepted without
// reading outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objdecode.h"
#include "objerr.h"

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
    objcmplx_t *e = objcmplx_new(model());
    if (objcmplx_decode(e, body.data(), length, &big))
        objcmplx_toString(e);
    objcmplx_free(e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    read_stream(data, size);
    check_one(data, size);
    format_errors();
    return 0;
}
