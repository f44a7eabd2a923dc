// Short deterministic fuzz runs: truncated and corrupted metadata and TMF
// files must be refused or read with reports, never crash or hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "layout_support.h"
#include "metadata.h"
#include "metadata_support.h"
#include "tmf.h"

using namespace layout_test;

namespace {

// Everything a reader of a partly read handle might touch.
void exercise(md_metadata_t *m)
{
    char *buf = nullptr;
    size_t len = 0;
    // The buffer pointer and length are valid only after the stream is flushed or closed, so it is
    // closed before the buffer is freed.
    FILE *f = open_memstream(&buf, &len);
    md_dump(m, f);
    md_write(m, f);
    fclose(f);
    free(buf);
    auto cb = [](md_callee_t *, uint32_t, void *) { return 1; };
    md_walkAll(m, cb, nullptr);
    for (uint32_t i = 0; i < md_countFunctions(m); i++)
        md_walkCallGraph(md_getFunctionAt(m, i), cb, nullptr);
}

// Damage may hit a value that still reads well, so both outcomes are accepted, but the error code
// must agree with them: 0 after a success, one of the layout errors after a refusal. A refused
// read still returns a handle, which has to bear every query and must be freed.
void expect_refused_or_read(const std::string &bytes, const char *what, size_t n)
{
    int ok = 0;
    md_metadata_t *m = md_from_bytes(bytes, &ok);
    uint32_t code = md_getError(m);
    if (ok) {
        EXPECT_EQ(code, 0u) << what << " " << n;
    } else {
        EXPECT_TRUE(code >= MD_ERR_HDR_MAGIC && code <= MD_ERR_SYM_LIST && code != MD_ERR_LINE) << what << " " << n;
    }
    exercise(m);
    md_free(m);
}

TEST(LayoutFuzz, MetadataTruncations)
{
    md_metadata_t *sample = md_sample();
    std::string bytes = md_bytes(sample);
    md_free(sample);
    // Stops one byte short of the full length, so every input is incomplete and has to be refused,
    // the empty one included.
    for (size_t len = 0; len < bytes.size(); len++) {
        // Starts at 1, so a reader that fails to set the result is noticed.
        int ok = 1;
        md_metadata_t *m = md_from_bytes(bytes.substr(0, len), &ok);
        EXPECT_EQ(ok, 0) << len;
        EXPECT_NE(md_getError(m), 0u) << len;
        exercise(m);
        md_free(m);
    }
}

TEST(LayoutFuzz, MetadataCorruption)
{
    md_metadata_t *sample = md_sample();
    const std::string bytes = md_bytes(sample);
    md_free(sample);
    // A fixed seed keeps a failure repeatable; the round number n is printed with it.
    std::mt19937 rng(20240725);
    for (size_t n = 0; n < 3000; n++) {
        std::string b = bytes;
        // One to four bytes are changed, and about two in three of them lie behind the header.
        size_t hits = 1 + rng() % 4;
        for (size_t i = 0; i < hits; i++) {
            // Mostly the list sections, where the ids live.
            size_t at = rng() % 3 ? MD_HEADER_SIZE + rng() % (b.size() - MD_HEADER_SIZE) : rng() % b.size();
            // Three in four new bytes are below 8, small enough to pass for an id or a count and
            // so reach deeper code than a wholly random byte.
            b[at] = static_cast<char>(rng() % 4 ? rng() % 8 : rng());
        }
        expect_refused_or_read(b, "corrupted", n);
    }
}

class TmfFuzz : public LayoutTest {
protected:
    void TearDown() override
    {
        // The map is ended before the base class cleans up.
        tmf_term();
        LayoutTest::TearDown();
    }

    // A map with records in every section, as text.
    std::string sample()
    {
        tmf_init();
        for (const char *obj : {"a.obj", "b.obj"}) {
            tmf_psect_t p = {obj, "text", "CODE", 0, 0x100, 0x100, 0x40, 1, 2, nullptr, nullptr};
            tmf_add_psect(&p);
            p.name = "text_1";
            p.link = p.load = 0x200;
            tmf_add_psect(&p);
        }
        tmf_add_unused("CODE", 1, 0x300, 0x3FF);
        tmf_line_t l = {"a.obj", "main.c", 4, 0x104, "text", "CODE"};
        tmf_add_line(&l);
        // _main starts in text and ends in text_1, the two parts joined by the split below, while
        // _f ends where it starts and so has size 0.
        for (auto [label, value, psect] : {std::tuple{"_main", 0x104u, "text"}, {"__end_of_main", 0x208u, "text_1"},
                                           {"_f", 0x110u, "text"}, {"__end_of_f", 0x110u, "text"}}) {
            tmf_symbol_t s = {label, value, -4, "CODE", 0, psect, "a.obj"};
            tmf_add_symbol(&s);
        }
        tmf_add_split("text", "text_1");
        tmf_dabs_t d = {"buf", 1, 0x60, 0x10};
        tmf_add_dabs(&d);
        tmf_segment_t seg = {"text", 0, 0x100, 0x200, 0x80, 1};
        tmf_add_segment(&seg);
        uint8_t bytes[20] = {1, 2, 3};
        tmf_append_note("codecov", 20, bytes);
        std::string path = scratch();
        tmf_write(path.c_str());
        // Ends the map that was built, so that later reads do not start with its records. The file
        // has to be written before this.
        tmf_term();
        return slurp(path);
    }

    // Reads the text and runs every query over what was read.
    int read_and_query(const std::string &text)
    {
        FILE *f = tmpfile();
        fwrite(text.data(), 1, text.size(), f);
        // The count below must see only the messages of this read.
        messages().clear();
        int ok = tmf_read(f, "fuzz.tmf"); // closes the file
        if (!ok) {
            EXPECT_GE(count_messages("Did not find section"), 1u);
        }
        // The caller frees each list but not its elements, which the queries that follow still
        // use.
        for (vec_t *(*list)() : {tmf_get_psects, tmf_get_unused, tmf_get_line_objects, tmf_get_splits,
                                 tmf_get_dabs, tmf_get_segments, tmf_get_notes})
            vec_free(list());
        vec_t *symbols = tmf_get_symbols();
        for (uint32_t i = 0; i < vec_size(symbols); i++) {
            auto *s = static_cast<tmf_symbol_t *>(vec_elementAt(symbols, i));
            // The results are of no interest here; the lookups only have to cope with damaged
            // names and addresses.
            tmf_find_sym_psect(s);
            tmf_get_func_size(s->label);
        }
        vec_free(symbols);
        vec_t *objs = tmf_get_line_objects();
        for (uint32_t i = 0; i < vec_size(objs); i++)
            vec_free(tmf_get_lines(static_cast<const char *>(vec_elementAt(objs, i))));
        vec_free(objs);
        // Writing formats every record once more, including those read from damaged lines.
        tmf_write("/dev/null");
        return ok;
    }
};

TEST_F(TmfFuzz, Truncations)
{
    const std::string text = sample();
    size_t notes = text.find("%NOTES\n");
    // Without the section the position would be npos, and adding 6 to it below would wrap to a
    // small number.
    ASSERT_NE(notes, std::string::npos);
    for (size_t len = 0; len < text.size(); len++) {
        // "%NOTES" is the last section line and has 6 characters. A cut right behind it is enough,
        // even without its line end.
        int ok = read_and_query(text.substr(0, len));
        // Every section line is there once the cut is past "%NOTES".
        EXPECT_EQ(ok, len >= notes + 6 ? 1 : 0) << len;
    }
}

TEST_F(TmfFuzz, Corruption)
{
    const std::string text = sample();
    // The explicit zero byte belongs to the alphabet; the - 1 below leaves out only the terminator
    // that the literal adds.
    const char alphabet[] = " \n\r\t%$>:-0123456789ABCDEFGxz#\0";
    std::mt19937 rng(141);
    for (int n = 0; n < 3000; n++) {
        std::string t = text;
        size_t hits = 1 + rng() % 6;
        for (size_t i = 0; i < hits; i++)
            t[rng() % t.size()] = alphabet[rng() % (sizeof alphabet - 1)];
        // The result is ignored, since a hit may or may not destroy a section line. The helper
        // itself checks that a failed read reports the section it did not find.
        read_and_query(t);
    }
}

} // namespace
