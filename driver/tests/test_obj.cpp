// Pre-link analysis of objects and object libraries.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "libformat.h"
#include "obj.h"
#include "objcode.h"
#include "objfixtures.h"
#include "objformat.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objsym.h"
#include "objwrite.h"
#include "scratch.h"
#include "vector.h"

namespace {

using bytes_t = std::vector<uint8_t>;
using names_t = std::vector<std::string>;

// Checks the pre-link analysis, which reads object modules and libraries, records their symbols
// and psect bounds, and puts modules that depend on one another side by side. Input is made in
// memory: module() goes through the real object writer, library() packs members behind a
// directory, and records() joins hand-made records, mostly for faulty files. The fixture writes
// these to a scratch directory and resets the global pre-link state around each test. Faults that
// end the program are checked in a child process, the others through captured messages.
std::vector<std::string> obj_messages;
// Copies each line, so messages outlive the call that gave them.
int obj_capture(const char *line)
{
    obj_messages.push_back(line);
    return 0;
}

// A module through the object writer: text whose relocations name refs,
// and global definitions of defs in it.
bytes_t module(const names_t &defs, const names_t &refs)
{
    objcode_t *o = objcode_new();
    objpsect_t *t = objcode_needPsect(o, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    // There is one two-byte word for each reference and one more, so the text is never empty. Two
    // references give 6 bytes, with relocations at offsets 0 and 2.
    const bytes_t text(2 * (refs.size() + 1), 0);
    objpsect_appendText(t, text.data(), static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < refs.size(); i++) {
        objpsect_setTextReloc(t, static_cast<uint32_t>(2 * i), objreloc_new(o, OBJ_RELOC_NAME, 2, refs[i].c_str()));
        // Each reference appears twice in the module: in a relocation and as an extern entry in
        // the symbol list.
        vec_add(o->symbols.list, objsym_new(refs[i].c_str(), OBJ_SYM_EXTERN, o));
    }
    for (const std::string &d : defs) {
        objsym_t *s = objsym_new(d.c_str(), OBJ_SYM_NULTY, o);
        objsym_setFlags(s, OBJ_SYMF_GLOBAL);
        objsym_setPsect(s, "text");
        objsym_setValue(s, 0);
        vec_add(o->symbols.list, s);
    }
    FILE *f = tmpfile();
    EXPECT_TRUE(objcode_write(o, f));
    objcode_free(o);
    // The stream was last written to, and C requires a repositioning before it may be read.
    rewind(f);
    bytes_t out;
    // c must be an int: in a narrower type, a byte of 0xFF could not be told from EOF.
    for (int c; (c = fgetc(f)) != EOF;)
        out.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return out;
}

// Joins the parts with nothing in between, so a case can also hold a cut or wrongly sized record.
bytes_t records(std::initializer_list<bytes_t> parts)
{
    bytes_t out;
    for (const bytes_t &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A library of named members, its directory giving each member's length
// (or the length given).
bytes_t library(const std::vector<std::pair<std::string, bytes_t>> &members, long lengthOf0 = -1)
{
    // The directory and the bodies grow side by side in the same member order, and the header can
    // be written after them because it needs the final directory size.
    bytes_t dir, bodies;
    for (size_t i = 0; i < members.size(); i++) {
        uint8_t e[LIB_ENTRY_SIZE] = {};
        // A given lengthOf0 falsifies just the first entry. The body keeps its true size, which is
        // how a member gets to reach past the end of the library.
        lib_put32(e + 4, i == 0 && lengthOf0 >= 0 ? static_cast<uint32_t>(lengthOf0)
                                                   : static_cast<uint32_t>(members[i].second.size()));
        dir.insert(dir.end(), e, e + LIB_ENTRY_SIZE);
        dir.insert(dir.end(), members[i].first.begin(), members[i].first.end());
        dir.push_back(0);
        bodies.insert(bodies.end(), members[i].second.begin(), members[i].second.end());
    }
    uint8_t h[LIB_HEADER_SIZE];
    // The header holds the directory's size in bytes and then the number of members. Each entry is
    // followed by its name and a closing zero, which count towards that size.
    lib_put16(h, static_cast<uint32_t>(dir.size()));
    lib_put16(h + 2, static_cast<uint32_t>(members.size()));
    bytes_t out(h, h + LIB_HEADER_SIZE);
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

class Prelink : public testing::Test {
protected:
    void SetUp() override
    {
        prelink_reset();
        alert_reset();
        obj_messages.clear();
        set_alert_output(obj_capture);
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        alert_reset();
        prelink_reset();
    }
    // Writes over a file of the same name, so loops can reuse one name for several cases.
    std::string put(const std::string &name, const bytes_t &bytes)
    {
        const std::string path = dir / name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // Returns the names in the order that prelink_order() leaves them. It rearranges the paths in
    // place, and the directory part is cut off again for the comparison.
    names_t ordered(const names_t &names)
    {
        // Symbols and bounds of an earlier call would otherwise count in this one.
        prelink_reset();
        names_t paths;
        for (const std::string &n : names)
            paths.push_back(dir / n);
        prelink_order(paths);
        names_t out;
        for (const std::string &p : paths)
            out.push_back(p.substr(p.rfind('/') + 1));
        return out;
    }
    ScratchDir dir;
};

TEST_F(Prelink, ModulesThatDependOnOneAnotherStandTogether)
{
    // a.obj needs _f from b.obj, while c.obj and d.obj have no links to others. The module that
    // refers comes before the one that defines, also when the input has them the other way round.
    put("a.obj", module({}, {"_f"}));
    put("b.obj", module({"_f"}, {}));
    put("c.obj", module({"_c"}, {}));
    put("d.obj", module({"_d"}, {}));
    const struct {
        names_t in, out;
    } cases[] = {
        {{"a.obj", "c.obj", "b.obj"}, {"a.obj", "b.obj", "c.obj"}},
        {{"b.obj", "c.obj", "a.obj"}, {"a.obj", "b.obj", "c.obj"}},
        // Modules outside every group keep their order after the groups.
        {{"d.obj", "c.obj", "b.obj", "a.obj"}, {"a.obj", "b.obj", "d.obj", "c.obj"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.front());
        EXPECT_EQ(ordered(c.in), c.out);
    }
    EXPECT_TRUE(obj_messages.empty());
}

TEST_F(Prelink, SymbolsBoundsAndLibraries)
{
    // The first definition read wins.
    put("x.obj", module({"_g"}, {}));
    put("y.obj", module({"_g"}, {}));
    // The returned order does not matter here; the call is made so that both modules are read,
    // y.obj first.
    ordered({"y.obj", "x.obj"});
    ASSERT_NE(prelink_findSymbol("_g"), nullptr);
    EXPECT_EQ(std::string(prelink_moduleName(prelink_findSymbol("_g")->definer)), dir / "y.obj");
    EXPECT_EQ(prelink_findSymbol("_g")->flags & 6, 0u);

    // Bounds of one psect from two modules: 0x40 keeps the larger, else they add up.
    for (unsigned flags : {0x40u, 0u}) {
        put("p.obj", records({fx::psectbound("nv", 0x10, 0x14, flags), fx::end()}));
        put("q.obj", records({fx::psectbound("nv", 0x20, 0x28, flags), fx::end()}));
        ordered({"p.obj", "q.obj"});
        ASSERT_NE(prelink_findPsect("nv"), nullptr);
        EXPECT_EQ(prelink_findPsect("nv")->size, flags ? 8u : 12u) << flags;
    }

    // A library: its p1 member is not read, its members are reordered.
    const bytes_t lib = library({{"b.obj", module({"_f"}, {})},
                                 {"x.p1", bytes_t{0xFF, 0xFF, 0xFF, 0xFF}},
                                 {"a.obj", module({}, {"_f"})}});
    prelink_reset();
    prelink_readLibrary(lib.data(), lib.size(), "l.lib");
    // The 0xFF bytes of x.p1 are no object records, so an attempt to read that member would show
    // up as a message here.
    EXPECT_TRUE(obj_messages.empty()) << obj_messages[0];
    EXPECT_NE(prelink_findSymbol("_f"), nullptr);
    // The definer carries the name of the member and not that of the library around it.
    EXPECT_EQ(std::string(prelink_moduleName(prelink_findSymbol("_f")->definer)), "b.obj");
}

TEST_F(Prelink, BadLibrariesAndObjects)
{
    // The death tests below match what the child writes to stderr, so the capture must be off
    // while they run.
    set_alert_output(nullptr);
    const bytes_t good = library({{"a.obj", module({"_a"}, {})}});
    // If the reader returns, the child ends with status 0 and without the expected message, and
    // the case fails.
    auto dies = [](const bytes_t &bytes) {
        prelink_readLibrary(bytes.data(), bytes.size(), "bad.lib");
        exit(0);
    };
    const struct {
        const char *what;
        bytes_t bytes;
    } cases[] = {
        {"short header", bytes_t{1, 0}},
        {"directory past the end", bytes_t(good.begin(), good.begin() + 10)},
        {"member past the end", library({{"a.obj", module({"_a"}, {})}}, 100000)},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(dies(c.bytes), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; },
                    "\\(300\\) unexpected end of file")
            << c.what;

    // The object reader's faults.
    const bytes_t ident = fx::ident();
    // Fatal entries must end the program; the others give a message and let the reader return. The
    // overlong record is consistent in itself: its length bytes 0x10, 0x02 make 0x210, which is
    // 528, the number of bytes that follow, so just the limit is broken. The unknown operator gets
    // two bytes of text first, so that its relocation has a place to apply to.
    const struct {
        const char *what;
        bytes_t bytes;
        const char *message;
        bool fatal;
    } objects[] = {
        {"unknown record", records({ident, RecBytes().u8(0).record(30), fx::end()}), "(380) unknown record type (30)",
         true},
        {"record too long", records({ident, bytes_t{0x10, 0x02, OBJ_REC_TEXT}, bytes_t(528, 0)}),
         "(506) object file record too long", false},
        {"truncated", bytes_t(ident.begin(), ident.begin() + 5), "(1044) end of file encountered", false},
        {"identities differ", records({ident, fx::ident("other"), fx::end()}), "(503) ident records do not match",
         false},
        {"unknown operator",
         records({ident, fx::psect("text", 0), fx::text("text", 0, std::string(2, '\0')),
                  RecBytes().u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(0xC8).u8(OBJ_CMPLX_END)
                      .record(OBJ_REC_RELOC),
                  fx::end()}),
         "(512) unknown complex operator 0xC8", false},
        {"unknown function record", records({ident, fx::fninfo(RecBytes().u8(99).str("f")), fx::end()}),
         "(375) unknown FNREC type \"99\"", true},
    };
    for (const auto &o : objects) {
        SCOPED_TRACE(o.what);
        const std::string path = put("bad.obj", o.bytes);
        if (o.fatal) {
            // Of a fatal message just the number is matched. For "(380) unknown..." the first four
            // characters are "(380", and the added backslashes turn this into a pattern with
            // literal parentheses. The rest of the text would need escaping of its own.
            EXPECT_EXIT(prelink_readInput(path.c_str()), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; },
                        std::string("\\") + std::string(o.message).substr(0, 4) + "\\)");
            // The fatal run took place in a child process, so there are no captured messages here
            // to compare.
            continue;
        }
        prelink_reset();
        obj_messages.clear();
        set_alert_output(obj_capture);
        prelink_readInput(path.c_str());
        // The capture goes off again at once, because the next case may be a fatal one whose
        // message has to reach stderr.
        set_alert_output(nullptr);
        // Guards the index below. Just the first message is compared, as one fault may lead to
        // further ones.
        ASSERT_FALSE(obj_messages.empty());
        EXPECT_NE(obj_messages[0].find(o.message), std::string::npos) << obj_messages[0];
    }
    EXPECT_EXIT(prelink_readInput((dir / "missing.obj").c_str()),
                [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; }, "\\(141\\) can't open object file");
}

} // namespace
