// The library layer where a whole-program run cannot reach: a module file
// that changes between its entry and its body.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "objfixtures.h"
#include "scratch.h"
#include "shelvar.h"

namespace {

TEST(ShelvarIo, ModuleThatShrankIsRefused)
{
    ScratchDir s;
    const std::string lib = s / "t.lib", obj = s / "a.obj";
    RecBytes sym;
    sym.u32(0).u16(16).str("text").str("_main");
    const fx::bytes_t bytes = concat({fx::ident(), sym.record(OBJ_REC_SYM), fx::end()});
    write_file(obj, std::string(bytes.begin(), bytes.end()));
    EXPECT_EXIT(
        {
            char *names[] = {const_cast<char *>(obj.c_str())};
            lib_open(lib.c_str(), 'r');
            lib_setModules(1, names);
            lib_openTemp();
            lib_addEntry(obj.c_str(), 0);
            if (truncate(obj.c_str(), 5) != 0)
                exit(99);
            lib_addBody(obj.c_str(), 0);
            exit(0);
        },
        testing::ExitedWithCode(6), "Bad object code format: .*a.obj: unexpected end of file");
}

} // namespace
