// What linker mode passes to the linker and reads back from it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pa/Application.h"

using namespace pa;
using Words = std::vector<std::string>;

// The user's words keep their order, except that -Map is dropped together with its value, whether
// the value is joined by "=" or is the next word. A -Map at the very end has no value to take and
// is dropped alone. The report options are added at the end: --print-gc-sections only when garbage
// collection is on, and the two -plugin-opt words only when there is a -plugin.
TEST(LinkerMode, FirstLinkCommand)
{
    struct Case {
        Words command, first;
        bool gc, plugin;
    } cases[] = {
        {{"ld", "a.o", "-Map=out.map", "-Map", "o.map", "--vltr-stack-usage", "-o", "x"},
         {"ld", "a.o", "-o", "x", "--cref", "--print-output-filename", "--no-demangle"}, false, false},
        {{"ld", "a.o", "-Map"}, {"ld", "a.o", "--cref", "--print-output-filename", "--no-demangle"}, false, false},
        {{"ld", "-gc-sections", "-plugin", "p.so"},
         {"ld", "-gc-sections", "-plugin", "p.so", "--cref", "--print-gc-sections", "--print-output-filename",
          "-plugin-opt=-keep-output", "-plugin-opt=-print-claimed-input", "--no-demangle"},
         true, true},
        {{"ld", "--gc-sections"},
         {"ld", "--gc-sections", "--cref", "--print-gc-sections", "--print-output-filename", "--no-demangle"}, true,
         false},
    };
    // Both spellings, -gc-sections and --gc-sections, have to set gcSections, so the flag is
    // compared as well as the words.
    for (const Case &c : cases) {
        FirstLinkCommand f = makeFirstLinkCommand(c.command);
        EXPECT_EQ(f.words, c.first);
        EXPECT_EQ(f.gcSections, c.gc);
        EXPECT_EQ(f.plugin, c.plugin);
    }
}

TEST(LinkerMode, ReadsTheLinkersOutput)
{
    // The table mixes the line shapes the reader has to tell apart: a symbol with its file, an
    // indented line that adds a file to the symbol above, a CRLF ending, an indented line with
    // nothing on it, and a symbol that comes from the plugin.
    const std::string table = "Cross Reference Table\n\n"
                              "Symbol                File\n"
                              "foo                   a.o\n"
                              "                      b.o\n"
                              "bar                   lib.a(x.o)\r\n"
                              "                      \n"
                              "lto_sym               c.o (symbol from plugin)\n"
                              "baz                   a.o\n"
                              "foo                   c.o\n";
    CrossReference xref;
    ASSERT_TRUE(readCrossReference(table, xref));
    // A symbol listed again replaces its earlier entry: foo first collects a.o and b.o, then ends
    // with c.o alone. The plugin symbol gets no entry, and the carriage return is not part of the
    // member name.
    EXPECT_EQ(xref, (CrossReference{{"bar", {"lib.a(x.o)"}}, {"baz", {"a.o"}}, {"foo", {"c.o"}}}));
    std::string name;
    // Padding after the colon and the line ending are cut off, but the space inside the path has
    // to survive.
    ASSERT_TRUE(readOutputFilename("ld: x\nLinker output filename:  out dir/x.elf\r\n", name));
    EXPECT_EQ(name, "out dir/x.elf");

    CrossReference cont;
    // Columns are split at any run of spaces, so a header with a single space is still recognised
    // and the indented b.o still belongs to foo.
    ASSERT_TRUE(readCrossReference("Symbol File\nfoo a.o\n   b.o\n", cont));
    EXPECT_EQ(cont.at("foo"), (Words{"a.o", "b.o"}));
    // Lines before the header and a table without one.
    CrossReference none;
    EXPECT_FALSE(readCrossReference("foo a.o\nSymbol Value\n", none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(readOutputFilename("Linker output file: x\n", name));

    // A message counts only when the whole line fits its pattern. The '.t' line has a second
    // quoted word after the file name, so it is handed on as ordinary linker text; the blank line
    // is dropped.
    LinkerMessages m = readLinkerMessages("ld: Removing unused section '.text.f' in file 'a.o'\n"
                                          "\n"
                                          "ld: Removing unused section '.text.g' in file 'lib.a(x.o)'\n"
                                          "ld: Removing unused section '.t' in file 'a.o' 'x'\n"
                                          "lto-plugin:claimed: c.o\n"
                                          "lto-plugin:added: /tmp/lto1.o\n"
                                          "warning: something\n");
    EXPECT_EQ(m.discarded, (std::map<std::string, Words>{{"a.o", {".text.f"}}, {"lib.a(x.o)", {".text.g"}}}));
    EXPECT_EQ(m.claimed, Words{"c.o"});
    EXPECT_EQ(m.added, Words{"/tmp/lto1.o"});
    EXPECT_EQ(m.passThrough, "ld: Removing unused section '.t' in file 'a.o' 'x'\nwarning: something\n");

    // Two symbols that lead to different members of lib.a give one input holding both members. The
    // discarded list only adds sections to inputs found through the cross reference: a.o is in
    // that list but in no reference, so it makes no input.
    std::vector<InputSpec> in = makeLinkInputs({{"foo", {"lib.a(x.o)", "q.o"}}, {"bar", {"lib.a(y.o)"}}},
                                               m.discarded);
    ASSERT_EQ(in.size(), 1u); // q.o does not exist
    EXPECT_EQ(in[0].includedMembers, (std::set<std::string>{"x.o", "y.o"}));
    EXPECT_EQ(in[0].memberSections.at("x.o"), std::set<std::string>{".text.g"});
}

class SecondLink : public patest::ScratchTest {
protected:
    // paRun is a global that goes into the outlined names, so it is put back to 0 for the tests
    // that run later in the same process.
    void TearDown() override
    {
        paRun = 0;
        ScratchTest::TearDown();
    }
};

TEST_F(SecondLink, ReplacesInputsAndPluginFiles)
{
    const std::string a = make("a.o", patest::kSampleObject), c = make("c.o", patest::kSampleObject);
    std::vector<InputSpec> in = inputsFromNames({a, c});
    FileManager fm(in, path("out.elf"), false);
    const std::string wa = fm.workPathOf(a), wc = fm.workPathOf(c);
    LinkerMessages m;
    // The input a is named twice on purpose, since each mention has to be replaced.
    const Words user = {"ld", a, "claimed.o", "-o", path("out.elf"), a};
    // With no rewritten files there is nothing to replace, and the command comes back word for
    // word.
    EXPECT_EQ(makeSecondLinkCommand(user, m, fm, {}), user);
    // A rewritten file that stands for a command-line input takes that input's place. One that
    // matches no input, such as the extracted member here, is put directly after the linker's
    // name.
    EXPECT_EQ(makeSecondLinkCommand(user, m, fm, {wa, "/t/m_a_x.o"}),
              (Words{"ld", "/t/m_a_x.o", wa, "claimed.o", "-o", path("out.elf"), wa}));
    // Files claimed by the plugin leave the command, and the objects it added take over. They end
    // up in reverse order behind the linker's name, c.o as its work copy even though only wa is in
    // the list of rewritten files. The closing -nop option appears only now that the plugin has
    // claimed something.
    m.claimed = {"claimed.o", "other.o"};
    m.added = {c, "/tmp/lto.o"};
    EXPECT_EQ(makeSecondLinkCommand(user, m, fm, {wa}),
              (Words{"ld", "/tmp/lto.o", wc, wa, "-o", path("out.elf"), wa, "-plugin-opt=-nop"}));
}

// Damaged linker output never ends the program abnormally.
TEST(LinkerMode, DamagedOutputIsReadSafely)
{
    const std::string seed = "Symbol  File\nfoo a.o\n   b.o\nbar lib.a(x.o)\nLinker output filename: o\n"
                             "ld: Removing unused section '.t' in file 'a.o'\nlto-plugin:claimed: c.o\n"
                             "lto-plugin:added: d.o\n";
    const char special[] = {' ', '\'', '\n', '\r', ':', '(', ')', '\0'};
    // A fixed start value repeats the same damage in each run. It must not be 0, because xorshift
    // would then return 0 for ever.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    };
    for (int run = 0; run < 3000; ++run) {
        std::string t = seed;
        // One to six edits per run. The loop stops once the text is empty, since the position is
        // taken modulo its length.
        for (unsigned e = 1 + next() % 6; e-- && !t.empty();) {
            const size_t at = next() % t.size();
            switch (next() % 3) {
            case 0: t[at] = special[next() % sizeof special]; break;
            // An erase may ask for more characters than are left; std::string cuts the count at
            // the end of the text.
            case 1: t.erase(at, 1 + next() % 8); break;
            default: t.insert(at, 1, special[next() % sizeof special]); break;
            }
        }
        CrossReference x;
        std::string name;
        // The results are ignored because damage may remove the header or the filename line, and
        // both answers are then acceptable.
        readCrossReference(t, x);
        readOutputFilename(t, name);
        LinkerMessages m = readLinkerMessages(t);
        // Whatever was read, an entry must carry at least a name or a file.
        for (const auto &[file, secs] : x)
            EXPECT_FALSE(file.empty() && secs.empty());
        (void)m;
    }
}
