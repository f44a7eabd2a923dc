// The SDB reader: modules, declarations and their locations, merging of
// repeated declarations, and the fatal ends of bad input.
#include <gtest/gtest.h>

#include <string>

#include "alert_fixture.h"
#include "machine.h"
#include "qvdebug.h"
#include "scratch.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

// Opens the input of each test that expects a real module. With an unknown word in this record the
// reader gives an assembler module, and without the record it ends the run with message 630.
const std::string PREFIX = "[p AVOCET LFSROK QV8 ]\n";
// A function main whose body the test fills.
const std::string FUNC = "[v _main main `(i 1 e 0 _main ]\n{\n";

// The reader, the chip tables, the debug model and the driver options are process-wide state, so
// each test starts and ends with all four reset. The fixture's helpers write an input, read it and
// walk the resulting tree.
class SdbRead : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_driver_reset();
        machine_reset();
        sdb_reset();
        tess_model_reset();
    }
    void TearDown() override
    {
        sdb_reset();
        machine_reset();
        tess_model_reset();
        tess_driver_reset();
        AlertFixture::TearDown();
    }
    // Writes m.sdb with the text and reads the module of m.c.
    sdb_t *read(const std::string &text, const char *name = "m")
    {
        // The reader is given the path of the .c file, which is not created here, and must find
        // the .sdb of the same base name beside it. A different name gives a second module in the
        // same directory.
        write_file(dir_ / (std::string(name) + ".sdb"), text);
        // Kept in a member so that a test can pass the very same path to sdb_read again.
        input_ = dir_ / (std::string(name) + ".c");
        return sdb_read(input_.c_str());
    }
    // No bounds check: i must be below the scope's bl_count.
    sdb_t *child(sdb_t *scope, uint32_t i) { return scope->sdb_block.bl_children[i]; }
    // The first child of the class below the scope, depth first.
    sdb_t *find(sdb_t *scope, uint32_t sclass, const char *name = nullptr)
    {
        // A null name accepts the first node of the class, named or not. Since the walk goes down
        // into a scope before looking at its next sibling, a declaration nested in an early block
        // is found ahead of one that stands later in the outer scope.
        for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++) {
            sdb_t *c = child(scope, i);
            if (c->sdb_sclass == sclass && (!name || (c->sdb_name && std::string(c->sdb_name) == name)))
                return c;
            // A filename entry can be returned by the test above, but the walk does not go down
            // into it.
            if (sdb_is_scope(c->sdb_sclass) && c->sdb_sclass != sc_filename)
                if (sdb_t *hit = find(c, sclass, name))
                    return hit;
        }
        return nullptr;
    }
    // A declaration without a location list counts as having no locations. loc() follows the list
    // unchecked, so the count has to be tested first.
    size_t nlocs(const sdb_t *v) { return v->sdb_var.va_locations ? v->sdb_var.va_locations->size() : 0; }
    const sdb_loc_t *loc(const sdb_t *v, size_t i) { return (*v->sdb_var.va_locations)[i]; }
    bool has(const std::string &text)
    {
        // A substring is enough, so tests can look for just the message number.
        for (const std::string &l : captured)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    ScratchDir dir_;
    std::string input_;
};

TEST_F(SdbRead, PrefixOnlyIsAnEmptyModuleAndNoFileIsAnAssemblerModule)
{
    sdb_t *m = read(PREFIX);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sdb_sclass, uint32_t(sc_module));
    EXPECT_EQ(std::string(m->sdb_name), input_);
    EXPECT_EQ(m->sdb_block.bl_count, 0u);
    EXPECT_EQ(m->sdb_parent, sdb_global);
    // A second read of the same path returns the same node, not a fresh copy.
    EXPECT_EQ(sdb_read(input_.c_str()), m);

    // No start.as or start.sdb is written, so this path takes the branch for an input without
    // debug information.
    std::string as = dir_ / "start.as";
    sdb_t *a = sdb_read(as.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sdb_sclass, uint32_t(sc_asmodule));
    EXPECT_EQ(a->sdb_block.bl_count, 0u);
    EXPECT_EQ(sdb_read(as.c_str()), a);
    // Modules are appended to the global scope in reading order, and the repeated reads above
    // added no further entry behind this one.
    EXPECT_EQ(sdb_global->sdb_block.bl_children[sdb_global->sdb_block.bl_count - 1], a);
}

TEST_F(SdbRead, AnInputWithoutSdbFileBeforeAnyDescriptorKeepsItsEntry)
{
    // The order matters here: the assembler entry is made while no chip is known, and the later
    // read that brings the descriptor must leave that entry in the global scope.
    std::string as = dir_ / "start.as";
    sdb_t *a = sdb_read(as.c_str());
    ASSERT_NE(a, nullptr);
    sdb_t *m = read(PREFIX + FUNC + "}\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(a->sdb_parent, sdb_global);
    EXPECT_EQ(sdb_read(as.c_str()), a);
    EXPECT_NE(sdb_find_global("i"), nullptr); // basic typedefs came with the descriptor
}

TEST_F(SdbRead, NoDescriptorGivesAnAssemblerModule)
{
    // The prefix record is well formed, but its word names no known chip. That is reported as
    // message 668 and is not fatal: the module still comes back, as an assembler one.
    sdb_t *m = read("[p NOSUCHWORD ]\n[v _x x `i 1 e 2 _x ]\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sdb_sclass, uint32_t(sc_asmodule));
    EXPECT_TRUE(has("(668)"));
}

TEST_F(SdbRead, AutoStaticAndArrayDeclarations)
{
    // Both symbols are in the model before the read, because the addresses expected for the two
    // statics below are the values of these symbols.
    tess_sym_t s = {};
    s.name = "_main@count";
    s.value = 0x40;
    tess_add_symbol(&s);
    tess_sym_t f = {};
    f.name = "F14";
    f.value = 0x21;
    tess_add_symbol(&f);
    // The quoted 4 sets the source line for the declarations after it. The number after the
    // closing brace is the size of the function, 12.
    sdb_t *m = read(PREFIX + FUNC +
                    "\"4 src/m.c\n"
                    "[v _n n `i 1 a 2 -3 ]\n"
                    "[v _arr arr `i 10a a 20 -20 ]\n"
                    "[v _plain plain `i 10 a 2 -22 ]\n"
                    "[v F12 count `i 1 s 2 main@count ]\n"
                    "[v F13 other `i 1 s 2 _ready ]\n"
                    "[v F14 other `i 1 s 2 other ]\n"
                    "}\n12\n");
    ASSERT_EQ(m->sdb_sclass, uint32_t(sc_module));
    sdb_t *n = find(m, sc_auto, "_n");
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(nlocs(n), 1u);
    EXPECT_EQ(loc(n, 0)->loc_kind, uint32_t(LOC_OFFSET));
    // loc_value is unsigned, so a negative frame offset has to be cast back before it is compared.
    EXPECT_EQ(int32_t(loc(n, 0)->loc_value), -3);
    EXPECT_STREQ(loc(n, 0)->loc_symbol, "_n");
    EXPECT_EQ(loc(n, 0)->loc_line, 4u);
    EXPECT_EQ(n->sdb_parent->sdb_sclass, uint32_t(sc_func));

    sdb_t *arr = find(m, sc_auto, "_arr");
    ASSERT_NE(arr, nullptr);
    // The type "10a" means an array of ten. The same number without the letter, as in _plain, adds
    // no array level and leaves the basic type outermost.
    EXPECT_EQ(type_outermost(arr->sdb_var.va_type)->tl_kind, uint32_t(TY_ARRAY));
    EXPECT_EQ(type_outermost(arr->sdb_var.va_type)->tl_value, 10u);
    EXPECT_EQ(type_outermost(find(m, sc_auto, "_plain")->sdb_var.va_type)->tl_kind, uint32_t(TY_BASIC));

    // The token main@count gains a leading underscore and so matches the symbol _main@count at
    // 0x40. The declared name F12 is kept as the owner.
    sdb_t *count = find(m, sc_static, "_main@count");
    ASSERT_NE(count, nullptr);
    EXPECT_STREQ(count->sdb_var.va_owner, "F12");
    ASSERT_EQ(nlocs(count), 1u);
    EXPECT_EQ(loc(count, 0)->loc_kind, uint32_t(LOC_ADDR));
    EXPECT_EQ(loc(count, 0)->loc_value, 0x40u);
    // A token that already has its underscore is taken as it is.
    EXPECT_NE(find(m, sc_static, "_ready"), nullptr);
    // Known by its declared name only, a static is found at that name's address.
    sdb_t *other = find(m, sc_static, "_other");
    // No symbol is called _other, so the lookup falls back to the declared name F14, whose symbol
    // has the value 0x21.
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(nlocs(other), 1u);
    EXPECT_EQ(loc(other, 0)->loc_kind, uint32_t(LOC_ADDR));
    EXPECT_EQ(loc(other, 0)->loc_value, 0x21u);

    sdb_t *body = find(m, sc_func);
    ASSERT_NE(body, nullptr);
    // The size read after the brace ends up in two places: on the declaration of the function and
    // as the first trailer value of its body.
    EXPECT_EQ(find(m, sc_extern, "_main")->sdb_var.va_size, 12u);
    EXPECT_EQ(body->sdb_block.bl_trailer[0], 12u);
    EXPECT_NE(find(m, sc_filename), nullptr);
}

TEST_F(SdbRead, RedeclaredAutoGetsASecondLocationOrAMadeUpBlock)
{
    const std::string text = PREFIX + FUNC + "\"3 m.c\n[v _a a `i 1 a 2 -3 ]\n\"7\n[v _a a `i 1 a 2 -5 ]\n"
                                             "[v _a a `i 1 a 2 -5 ]\n}\n";
    sdb_t *m = read(text);
    sdb_t *a = find(m, sc_auto, "_a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(nlocs(a), 2u);
    EXPECT_EQ(loc(a, 0)->loc_endline, 7u);
    EXPECT_EQ(loc(a, 1)->loc_line, 7u);
    EXPECT_EQ(loc(a, 1)->loc_endline, 0u);

    // The same text is read afresh under another file name. With inner_blocks set, the second
    // declaration goes into a block of its own that the input does not contain, marked SDB_FAKED.
    sdb_reset();
    machine_reset();
    tess_opts.inner_blocks = true;
    m = read(text, "k");
    sdb_t *body = find(m, sc_func);
    ASSERT_NE(body, nullptr);
    sdb_t *fake = find(body, sc_block);
    ASSERT_NE(fake, nullptr);
    EXPECT_TRUE(fake->sdb_flags & SDB_FAKED);
    sdb_t *second = find(fake, sc_auto, "_a");
    ASSERT_NE(second, nullptr);
    // The search from the body meets the original declaration before the made-up block, so the two
    // results must be different nodes.
    EXPECT_NE(second, find(body, sc_auto, "_a"));
    EXPECT_EQ(nlocs(second), 1u);
}

TEST_F(SdbRead, SizesRegistersAlmanacsAndDefines)
{
    // _x is declared with size 0 and then 4, _y the other way round. Both end with size 4, and for
    // _y the later 0 is reported as inconsistent.
    sdb_t *m = read(PREFIX +
                    "[v _x x `i 1 e 0 _x ]\n[v _x x `l 1 e 4 _x ]\n"
                    "[v _y y `l 1 e 4 _y ]\n[v _y y `i 1 e 0 _y ]\n" + FUNC +
                    "[v _r r `uc 1 r 1 r99 ]\n[v _w w `uc 1 r 1 wreg ]\n}\n"
                    "[a m x y=5 z ]\n[d frameptr 4065 ]\n[d frameptr 7 ]\n");
    EXPECT_EQ(find(m, sc_extern, "_x")->sdb_var.va_size, 4u);
    EXPECT_EQ(find(m, sc_extern, "_y")->sdb_var.va_size, 4u);
    EXPECT_TRUE(has("(1306) inconsistent size (4 vs 0) for variable: \"_y\""));
    EXPECT_TRUE(has("(1304) unknown register name: \"r99\""));
    // An unknown register name drops the whole declaration; it does not leave one without a
    // location.
    EXPECT_EQ(find(m, sc_reg, "_r"), nullptr);
    sdb_t *w = find(m, sc_reg, "_w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(loc(w, 0)->loc_kind, uint32_t(LOC_REG));
    // Values count up from 0 and an explicit one restarts the count: x is 0, y is set to 5, z
    // follows with 6. The lookup of "Y" shows that case is ignored.
    EXPECT_EQ(sdb_almanac_value('m', "x"), 0);
    EXPECT_EQ(sdb_almanac_value('m', "Y"), 5);
    EXPECT_EQ(sdb_almanac_value('m', "z"), 6);
    // The first definition of a name stays; the later value 7 does not replace it.
    EXPECT_STREQ(sdb_define_value("frameptr"), "4065");
}

TEST_F(SdbRead, StructsEnumsAndForwardTags)
{
    // _p points to S1 one record before S1 is defined. The reference has to be tied to the struct
    // once its record arrives.
    sdb_t *m = read(PREFIX +
                    "[v _p p `*S1 1 e 2 _p ]\n"
                    "[s S1 node 4 `*S1 next 2 0 `ui v 2 2 :3:1 ]\n"
                    "[e E2 color `uc red 0 green 1 ]\n"
                    "[v _c c `E2 1 e 1 _c ]\n");
    sdb_t *s = find(m, sc_struct, "S1");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->sdb_struct.st_count, 2u);
    EXPECT_STREQ(s->sdb_struct.st_tag, "node");
    // In ":3:1" the first number is the width of the bit field and the second its bit offset.
    EXPECT_EQ(s->sdb_struct.st_members[1].mb_bitwidth, 3u);
    EXPECT_EQ(s->sdb_struct.st_members[1].mb_bitoffset, 1u);
    const type_level_t *pl = type_outermost(find(m, sc_extern, "_p")->sdb_var.va_type);
    EXPECT_EQ(pl->tl_kind, uint32_t(TY_POINTER));
    // Compares nodes, not names: the pointed-to type must lead to the very struct that the later
    // record created.
    EXPECT_EQ(type_inner(pl)->tl_tag, s);
    sdb_t *e = find(m, sc_enum, "E2");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->sdb_enum.en_count, 2u);
    EXPECT_EQ(e->sdb_enum.en_size, 1u);
    EXPECT_EQ(type_outermost(find(m, sc_extern, "_c")->sdb_var.va_type)->tl_tag, e);
}

// ZEP18's qualifier table begins with a row without a letter; the letters
// after it are still found.
TEST_F(SdbRead, QualifierLettersAfterALetterlessRow)
{
    sdb_t *m = read(PREFIX + "[v _f f `R(i 1 e 0 _f ]\n{\n}\n[v _c c `Ci 1 e 2 _c ]\n");
    ASSERT_NE(m, nullptr);
    sdb_t *f = find(m, sc_extern, "_f");
    ASSERT_NE(f, nullptr);
    // The letter R stands before the "(" of the function type, so it qualifies the function itself
    // and makes it reentrant.
    EXPECT_TRUE(sdb_func_is_reentrant(f));
    const type_level_t *c = type_outermost(find(m, sc_extern, "_c")->sdb_var.va_type);
    EXPECT_EQ(c->tl_kind, uint32_t(TY_QUAL));
    // A qualifier is a type level of its own, and its value is the bit that the current machine
    // assigns to const.
    EXPECT_EQ(c->tl_value, machine_current->const_bit);
    EXPECT_FALSE(has("Unknown qualifier"));
}

TEST_F(SdbRead, SdbTraceCategoryTracesTagRecordsAndRejectedLocations)
{
    const std::string text = PREFIX + "[s S1 node 4 `i a 2 0 ]\n[e E2 color `uc red 0 ]\n[v _x x `i 1 e 2 _x ]\n";
    // Reads the text under the given trace option and returns what was traced. The settings are
    // reset on entry and on exit, so one run cannot switch on tracing for the next.
    auto traced = [&](const char *option, const char *name) {
        db_reset();
        db_parse_options(option);
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        // Set after the options are parsed, so the trace goes to the memory buffer although the
        // option names an output file.
        db_set_trace_stream(f);
        read(text, name);
        // The tracer has to let go of the stream before it is closed. Only after fclose are buf
        // and len final, and the buffer then belongs to this function, which frees it.
        db_set_trace_stream(nullptr);
        fclose(f);
        std::string out(buf, len);
        free(buf);
        db_reset();
        return out;
    };
    const std::string out = traced(("--qvdebug=sdb,out:" + std::string(dir_ / "t.trc")).c_str(), "on");
    for (const char *line : {"ENTER structdecl(", "structdecl: name = S1", "structdecl: tag name = node",
                             "structdecl: size = 4", "structdecl: next token = `i", "EXIT structdecl()",
                             "ENTER enumdecl(", "enumdecl: tag name = color", "enumdecl: next token is red",
                             "EXIT enumdecl()", "check_location: Location for variable _x is invalid"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    // The rejected location of _x is also reported as an ordinary alert, not only in the trace.
    EXPECT_TRUE(has("(1303)"));
    // The general trace alone leaves the reader silent.
    sdb_reset();
    machine_reset();
    const std::string general = traced(("--qvdebug=on,out:" + std::string(dir_ / "u.trc")).c_str(), "off");
    EXPECT_EQ(general.find("structdecl"), std::string::npos) << general;
}

TEST_F(SdbRead, TheNameIndexAnswersAsTheTreeSearch)
{
    // _x, _n, _deep and _main each occur more than once, at different depths or in both modules,
    // so the result depends on the search order.
    read(PREFIX + "[v _x x `i 1 e 2 _x ]\n" + FUNC + "[v _n n `i 1 a 2 -3 ]\n{\n[v _x x `i 1 a 2 -5 ]\n"
                  "[v _deep deep `i 1 a 2 -7 ]\n}\n[v _n n `i 1 a 2 -9 ]\n}\n[v _after after `i 1 e 2 _after ]\n");
    read(PREFIX + "[v _deep deep `l 1 e 4 _deep ]\n[v _main main `(i 1 e 0 _main ]\n", "second");
    // Built after both modules are read, so that it covers the same tree as the direct search.
    sdb_name_index_t *index = sdb_name_index_new();
    for (const char *name : {"_x", "_n", "_deep", "_main", "_after", "i", "nosuch"})
        EXPECT_EQ(sdb_name_index_find(index, name), sdb_find_global(name)) << name;
    // Two null answers would also pass as equal, so one name is checked to be really found.
    EXPECT_NE(sdb_name_index_find(index, "_deep"), nullptr);
    EXPECT_EQ(sdb_name_index_find(index, nullptr), nullptr);
    sdb_name_index_free(index);
}

// One fatal input. The pattern is a regular expression matched against the error output of the
// child process, which is why brackets and parentheses are escaped.
struct BadCase {
    const char *label;
    std::string text;
    const char *pattern;
};

TEST_F(SdbRead, BadInputEndsWithTheNumberedMessage)
{
    std::string deep = PREFIX;
    for (int i = 0; i < 100000; i++)
        deep += "{\n";
    const BadCase cases[] = {
        {"no prefix", "[v _x x `i 1 e 2 _x ]\n", "\\(630\\) invalid syntax for prefix list"},
        {"class z", PREFIX + std::string("[v _x x `i 1 z 2 _x ]\n"), "\\(629\\) bad storage class \"z\""},
        {"percent", PREFIX + std::string("[v _x x `i 1 e 2 _x ]\n%\n"),
         "\\(631\\) syntax error at token \"%\" in SDB file \".*m.sdb\" line 3 column 1"},
        {"no bracket", PREFIX + std::string("[v _x x `i 1 e 2 _x [v\n"), "\\(627\\) missing \"]\""},
        {"cut", PREFIX + std::string("[v _x x `i"), "\\(627\\) missing \"]\""},
        {"deep", deep, "\\(631\\) syntax error at token \"\\{\" .* line 1001 column 1"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.label);
        // The statement runs in a child process, since the reader ends the program on these
        // inputs. Alerts are sent to stderr there because that is the only output the pattern
        // sees.
        EXPECT_EXIT(
            {
                set_alert_output(alert_to_stderr);
                read(c.text);
            },
            ::testing::ExitedWithCode(1), c.pattern);
    }
}

} // namespace
