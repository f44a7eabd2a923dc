// Metadata handles as bytes, and a sample program with every kind of record.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "metadata.h"

namespace layout_test {

// What an output operation writes for the handle.
inline std::string md_output(md_metadata_t *m, int (*op)(md_metadata_t *, FILE *))
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    op(m, f);
    fclose(f);
    std::string out(buf, len);
    free(buf);
    return out;
}

inline std::string md_bytes(md_metadata_t *m)
{
    return md_output(m, md_write);
}

inline std::string md_dump_text(md_metadata_t *m)
{
    return md_output(m, md_dump);
}

// Reads the bytes into a fresh handle; *ok gets md_read's result.
inline md_metadata_t *md_from_bytes(const std::string &bytes, int *ok = nullptr)
{
    FILE *f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    md_metadata_t *m = md_new();
    int r = md_read(m, f);
    if (ok)
        *ok = r;
    fclose(f);
    return m;
}

// main calls init and isr-shared helpers; an interrupt level with its
// service routine; attributes of all three tables; two symbols.
inline md_metadata_t *md_sample()
{
    md_metadata_t *m = md_new();
    md_setStkopt(m, MD_STKOPT_ATTR_COMPILED);
    md_setOptimlevel(m, 's');
    md_setHwstkSize(m, 31);
    md_setAttribute(m, "any_interrupts___", 1);
    md_setPrintfAttribute(m, "_printf", 0x1000010);
    md_setScanfAttribute(m, "_scanf", 0x20);

    md_function_t *main_f = md_addFunction(m, "_main");
    md_function_t *init = md_addFunction(m, "_init");
    md_function_t *helper = md_addFunction(m, "_helper");
    md_function_t *isr = md_addFunction(m, "_isr");
    md_setFunctionSource(main_f, "main.c", 10);
    md_setFunctionName(main_f, "main");
    md_setFunctionUsesCstack(main_f, true);
    md_setFunctionHwStackUsed(main_f, 1);
    md_setFunctionSource(init, "init.c", 3);
    md_setFunctionSwStackUsed(init, 6);
    md_setFunctionIntLevels(helper, 3);
    md_setFunctionExtern(helper, true);
    md_setFunctionDuplicate(isr, helper);
    md_setCalleeArgCall(md_addCallee(main_f, init), true);
    md_addCallee(main_f, helper);
    md_setCalleeIndirect(md_addCallee(isr, helper), true);

    md_intlevel_t *l0 = md_addIntLevel(m, 1);
    md_setIntLevelName(l0, "main");
    md_setIntLevelSwStackAlloc(l0, 64);
    md_root_t *r0 = md_addRoot(l0, main_f);
    md_setRootHwStackUsed(r0, 3);
    md_setRootSwStackUsed(r0, 12);
    md_intlevel_t *l2 = md_addIntLevel(m, 4);
    md_setIntLevelName(l2, "high");
    md_setRootHwStackUsed(md_addRoot(l2, isr), 1);

    md_addSymbol(m, md_newSymbol(7, "_count", "count", 2, 0x100, 0x5, "main.c", 4));
    md_addSymbol(m, md_newSymbol(9, "_buf", "buf", 16, 0x200, 0, "init.c", 1));
    return m;
}

} // namespace layout_test
