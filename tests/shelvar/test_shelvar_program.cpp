// The librarian run as a user runs it: libraries built, changed, listed and
// taken apart, and refused input that must leave the library as it was.
#include <sys/stat.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "fileid.h"
#include "shelvar_run.h"

using namespace libtest;

namespace {

// Drives the librarian through lib() and libIn() on small object, p-code and library files, then
// compares the exit status, the printed text and the bytes left on disk. The fixture writes three
// object files before each test, and their symbols are chosen so that a listing shows which file a
// module came from. Within a test the order of steps matters, because one run's library is the
// next run's input. Refusal tests first save the library's bytes, then check that neither those
// bytes changed nor a dot-named temporary remains.
const std::string P1_HEAD = "Version 4.0 OR-VANE Software Intermediate Code\n";

// The module names of an m listing: the lines after 16 blanks.
std::vector<std::string> modules(const std::string &listing)
{
    // Date lines start in the first column and the " D" and " U" lines of an md listing have 17
    // blanks, so only lines with exactly 16 blanks before the text count as module names.
    std::vector<std::string> names;
    for (size_t at = 0; at < listing.size();) {
        size_t end = listing.find('\n', at);
        // A last line without a newline still counts: it runs to the end of the text, and the step
        // to end + 1 then stops the loop.
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(at, end - at);
        // The size test comes first so that line[16] exists; a line of 16 blanks alone is dropped.
        if (line.size() > 16 && line.compare(0, 16, std::string(16, ' ')) == 0 && line[16] != ' ')
            names.push_back(line.substr(16));
        at = end + 1;
    }
    return names;
}

std::vector<std::string> names_starting(const std::string &dir, const std::string &prefix)
{
    // A directory that cannot be opened gives an empty list, the same answer as one without a
    // match. The order is whatever readdir returns.
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        // Searching backwards from position 0 can match only at the start of the name, which makes
        // this a prefix test.
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0)
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// The stored body of the only p1 member, behind a directory of known size.
std::string body_at(const std::string &lib, size_t offset, size_t size)
{
    // The first 16 bits of the library give the directory's size, so the bodies begin at
    // LIB_HEADER_SIZE plus that number. The offset counts from there: to reach a second member,
    // pass the stored size of the first.
    const size_t dir = lib_get16(reinterpret_cast<const uint8_t *>(lib.data()));
    return lib.substr(LIB_HEADER_SIZE + dir + offset, size);
}

std::string scrambled(std::string body)
{
    // The body comes in by value, so scrambling it in place leaves the caller's plain text intact
    // for later comparisons.
    lib_scrambler_t s;
    lib_scramble(&s, reinterpret_cast<uint8_t *>(body.data()), body.size());
    return body;
}

// The common starting point of the tests. In the listings, type 16 shows as D and 16 | 6 as U, so
// a.obj defines _main, b.obj defines _foo and c.obj defines nothing.
class Shelvar : public ProgramRun {
protected:
    void SetUp() override
    {
        // The four bytes of "JUNK" lie behind the END record. Tests that compare a stored or
        // extracted a.obj therefore cut size() - 4.
        put("a.obj", object({{"_main", 16}, {"_ext", 16 | 6}}, "JUNK"));
        put("b.obj", object({{"_foo", 16}, {"bar", 16 | 2}, {"main", 16 | 6}}));
        put("c.obj", object({{"_x", 16 | 6}}));
    }
    // Runs the m key and keeps the names in library order, so comparisons check order as well as
    // content. The exit status is not looked at here.
    std::vector<std::string> members(const std::string &library)
    {
        return modules(lib({"m", library}).out);
    }
};

TEST_F(Shelvar, RoundTripOfObjects)
{
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "b.obj"}).status, 0);
    EXPECT_EQ(fileid_is_library(path("t.lib").c_str()), FILEID_LIB_OBJ);
    ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
    // The run takes place inside out, hence the "../" before the library; the extracted files land
    // beside the originals without overwriting them.
    ASSERT_EQ(libIn("out", {"x", "../t.lib"}).status, 0);
    const std::string a = file("a.obj");
    EXPECT_EQ(file("out/a.obj"), a.substr(0, a.size() - 4)) << "bytes behind END are not stored";
    EXPECT_EQ(file("out/b.obj"), file("b.obj"));
    for (const char *m : {"a.obj", "b.obj"}) {
        // Dumping both copies shows that a.obj reads the same even though its tail was cut.
        const Outcome from = dump({"--obj=legacy", m}), back = dump({"--obj=legacy", std::string("out/") + m});
        EXPECT_EQ(back.status, 0);
        EXPECT_EQ(back.out, from.out) << m;
    }
}

TEST_F(Shelvar, ReplaceAppendReorderDelete)
{
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "b.obj"}).status, 0);
    // The new a.obj has no bytes behind END, so the extracted copy can be compared whole further
    // down. Its extra symbol _second tells it from the old one.
    put("a.obj", object({{"_main", 16}, {"_second", 16}}));
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "b.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"a.obj", "b.obj"})) << "replaced in place";
    EXPECT_NE(lib({"s", "t.lib", "a.obj"}).out.find("D _second"), std::string::npos);
    ASSERT_EQ(lib({"r", "t.lib", "c.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"a.obj", "b.obj", "c.obj"}));
    // The named modules move to the front in the order given; b.obj, not named, follows them.
    ASSERT_EQ(lib({"o", "t.lib", "c.obj", "a.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"c.obj", "a.obj", "b.obj"}));
    ASSERT_EQ(lib({"d", "t.lib", "b.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"c.obj", "a.obj"}));
    ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
    ASSERT_EQ(libIn("out", {"x", "../t.lib"}).status, 0);
    EXPECT_EQ(file("out/a.obj"), file("a.obj"));
    EXPECT_EQ(file("out/c.obj"), file("c.obj"));
    EXPECT_EQ(file("out/b.obj"), "");
}

TEST_F(Shelvar, BaseNames)
{
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    // The same base name with b.obj's content: finding _foo in a module later proves that it came
    // from dir/a.obj.
    put("dir/a.obj", file("b.obj"));
    // Without -i the directory is part of the name, so these are two modules.
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "dir/a.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"a.obj", "dir/a.obj"}));
    // With -i only the base name counts. The module a.obj takes the new content but keeps its
    // stored name and place, so the list of names does not change.
    ASSERT_EQ(lib({"-i", "r", "t.lib", "dir/a.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"a.obj", "dir/a.obj"}));
    EXPECT_NE(lib({"s", "t.lib", "a.obj"}).out.find("D _foo"), std::string::npos) << "a.obj replaced by dir/a.obj";
}

// A name listed twice is one module, taken at its last place: the library
// never gets two modules of one name.
TEST_F(Shelvar, NamesListedTwice)
{
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "b.obj", "a.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"b.obj", "a.obj"}));
    // Here a.obj is already in the library, so it keeps its place after b.obj and only c.obj is
    // appended. The last-place rule shows in the run above, where a.obj was new.
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "c.obj", "a.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"b.obj", "a.obj", "c.obj"}));
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    put("dir/d.obj", file("b.obj"));
    put("d.obj", file("c.obj"));
    // Both arguments have the base name d.obj. The first holds c.obj's content and the second
    // b.obj's, so _foo shows which one was stored.
    ASSERT_EQ(lib({"-i", "r", "t.lib", "d.obj", "dir/d.obj"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"b.obj", "a.obj", "c.obj", "d.obj"}));
    EXPECT_NE(lib({"s", "t.lib", "d.obj"}).out.find("D _foo"), std::string::npos) << "the last one listed";
    // The missing name is given twice but reported once.
    const Outcome r = lib({"d", "t.lib", "e.obj", "e.obj"});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "no such module: e.obj\n");
}

TEST_F(Shelvar, StatusesAndUsage)
{
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "b.obj"}).status, 0);
    const std::string before = file("t.lib");
    const std::string usage = "Usage: shelvar [-w][-pwidth] key [subkeys symbol] file.lib [modules ...]\n";
    const std::string keys = "Keys: r(eplace), d(elete), (e)x(tract), m(odules), s(ymbols), (re)o(rder)\n";
    // The status depends on the key as well as the fault: a missing module gives 5 for d but 1 for
    // x and s. A library that can't be opened gives 2, and usage errors give 6. With -q the
    // message goes but the status stays 5.
    struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"d", "t.lib", "zz.obj"}, 5, "no such module: zz.obj\n"},
        {{"d", "t.lib"}, 6, "delete what ?\n"},
        {{"x", "t.lib", "zz.obj"}, 1, "no such module: zz.obj\n"},
        {{"s", "t.lib", "zz.obj"}, 1, "no such module: zz.obj\n"},
        {{"-w"}, 6, usage},
        {{"-v", "r", "t.lib", "a.obj"}, 6, usage},
        {{"-pq", "s", "t.lib"}, 6, usage},
        {{"z", "t.lib"}, 6, keys},
        {{"mq", "x", "t.lib"}, 6, "Subkeys: d(defined) u(ndefined)\n"},
        {{"s", "missing.lib"}, 2, "Can't open missing.lib\n"},
        {{"-q", "d", "t.lib", "zz.obj"}, 5, ""},
    };
    // One library serves all cases, so each must leave it byte for byte as it was; args[0] names
    // the case that failed.
    for (const auto &c : cases) {
        const Outcome r = lib(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(file("t.lib"), before) << c.args[0];
    }
    EXPECT_TRUE(names_starting(s_.path(), ".t.lib").empty()) << "no temporary is left behind";
    const Outcome v = lib({"--ver"});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.out.find("Component:\tlibrarian\n"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("Version:\t2.50"), std::string::npos) << v.out;
}

TEST_F(Shelvar, SymbolListings)
{
    put("many.obj", object({{"_s1", 16}, {"_s2", 16}, {"_s3", 16}, {"_s4", 16}, {"_s5", 16 | 6}}));
    put("none.obj", object({{"local", 0}}));
    const Outcome r = lib({"r", "t.lib", "a.obj", "many.obj", "c.obj", "none.obj"});
    ASSERT_EQ(r.status, 0);
    // The warnings do not change the status. c.obj only refers to _x, and the type 0 symbol of
    // none.obj does not count as a definition.
    EXPECT_EQ(r.err, "module c.obj defines no symbols (warning)\nmodule none.obj defines no symbols (warning)\n");
    const std::string pad(16, ' ');
    EXPECT_EQ(lib({"s", "t.lib", "a.obj"}).out, "a.obj\n" + pad + "D _main\n" + pad + "U _ext\n");
    // At width 200 the four defined symbols share one line, while the undefined one starts its
    // own. The blanks after _s5 and the lone indent for none.obj, without a newline, are part of
    // the expected text.
    EXPECT_EQ(lib({"-p200", "s", "t.lib", "many.obj", "none.obj"}).out,
              "many.obj\n" + pad + "D _s1  D _s2  D _s3  D _s4\n" + pad + "U _s5  \n" + "none.obj\n" + pad);
    EXPECT_EQ(lib({"-w", "r", "u.lib", "c.obj"}).err, "");
}

TEST_F(Shelvar, ModulesWithASymbol)
{
    ASSERT_EQ(lib({"r", "t.lib", "a.obj", "b.obj", "c.obj"}).status, 0);
    const std::string pad(16, ' ');
    // The search matches main with or without a leading underscore: a.obj defines _main and b.obj
    // refers to plain main. c.obj has neither and is left out.
    const Outcome r = lib({"md", "main", "t.lib"});
    ASSERT_EQ(r.status, 0);
    // One date line while the time stays the same; b.obj only refers to main.
    const size_t eol = r.out.find('\n');
    ASSERT_NE(eol, std::string::npos);
    EXPECT_NE(r.out[0], ' ');
    EXPECT_EQ(r.out.substr(eol + 1), pad + "a.obj\n" + pad + " D\n" + pad + "b.obj\n" + pad + " U\n");
    // With -u only _main matches, so b.obj drops out.
    const Outcome defined = lib({"-u", "md", "main", "t.lib"});
    EXPECT_EQ(defined.out.substr(defined.out.find('\n') + 1), pad + "a.obj\n" + pad + " D\n");
}

TEST_F(Shelvar, DateLinesFollowTheModuleTimes)
{
    // a.obj and b.obj share a time and so one date line, c.obj has no matching symbol, and d.obj's
    // later time starts a new date line. e.obj has time 0 and gets no date line of its own, so it
    // appears under d.obj's.
    put("t.lib", library({{"a.obj", {{0, "main"}}, "A", -1, 1000000000},
                          {"b.obj", {{0, "_main"}}, "B", -1, 1000000000},
                          {"c.obj", {{0, "x"}}, "C", -1, 1000000000},
                          {"d.obj", {{6, "main"}}, "D", -1, 1100000000},
                          {"e.obj", {{0, "main"}}, "E", -1, 0}}));
    const std::string pad(16, ' ');
    // 2001-09-09 01:46:40 and 2004-11-09 11:33:20 UTC in the fixed zone (EST0EDT).
    EXPECT_EQ(lib({"md", "main", "t.lib"}).out, "Sun Sep  9 02:46:40 2001\n" + pad + "a.obj\n" + pad + " D\n" + pad +
                                                      "b.obj\n" + pad + " D\n" + "Tue Nov  9 11:33:20 2004\n" + pad +
                                                      "d.obj\n" + pad + " U\n" + pad + "e.obj\n" + pad + " D\n");
}

TEST_F(Shelvar, PcodeMembers)
{
    // Each variable tests one rule of the symbol listing. _g and _h have the same declaration, but
    // only _g has an initialiser and is listed. _k is listed for its 1, while _s, with s in place
    // of e, is not. $t is listed despite its 0 and no initialiser, and _r shows a count written as
    // an expression.
    const std::string p1 = P1_HEAD + "[v _g `i ~T0 @X0 0 e ]\n[i _g\n-> 1 `i\n]\n"
                                     "[v _h `i ~T0 @X0 0 e ]\n"
                                     "[v _k `i ~T0 @X0 1 e ]\n"
                                     "[v _s `i ~T0 @X0 1 s ]\n"
                                     "[v $t `i ~T0 @X0 0 e ]\n"
                                     "[v _r `i ~T0 @X0 -> 1 x e ]\n";
    put("x.p1", p1);
    ASSERT_EQ(lib({"r", "t.lpp", "x.p1", "a.obj"}).status, 0);
    const std::string stored = file("t.lpp");
    EXPECT_EQ(body_at(stored, 0, p1.size()), scrambled(p1));
    EXPECT_EQ(body_at(stored, 0, P1_HEAD.size()), P1_HEAD) << "the version line stays plain";
    const std::string a = file("a.obj");
    // Bodies lie one after another in argument order, so a.obj starts p1.size() bytes into the
    // body area.
    EXPECT_EQ(body_at(stored, p1.size(), a.size() - 4), a.substr(0, a.size() - 4)) << "objects stay plain";
    EXPECT_EQ(fileid_is_library(path("t.lpp").c_str()), FILEID_LIB_BOTH);
    const std::string pad(16, ' ');
    EXPECT_EQ(lib({"s", "t.lpp", "x.p1"}).out,
              "x.p1\n" + pad + "D _g\n" + pad + "D _k\n" + pad + "D $t\n" + pad + "D _r\n");

    ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
    ASSERT_EQ(libIn("out", {"x", "../t.lpp"}).status, 0);
    EXPECT_EQ(file("out/x.p1"), p1);
    // This overwrites the plain x.p1 that the run before extracted.
    ASSERT_EQ(libIn("out", {"-U", "x", "../t.lpp", "x.p1"}).status, 0);
    EXPECT_EQ(file("out/x.p1"), scrambled(p1)) << "-U extracts as stored";

    // A first line of exactly one copy block.
    std::string head = P1_HEAD.substr(0, P1_HEAD.size() - 1);
    // P1_HEAD without its newline is 46 characters; 465 blanks bring it to 511 and the newline to
    // 512.
    head += std::string(511 - head.size(), ' ') + "\n";
    const std::string longer = head + "[v _z `i ~T0 @X0 1 e ]\n";
    put("y.p1", longer);
    ASSERT_EQ(lib({"r", "y.lpp", "y.p1"}).status, 0);
    EXPECT_EQ(body_at(file("y.lpp"), 0, longer.size()), scrambled(longer));
    // Byte 512 is the first behind the version line. Checking that it differs from the plain text
    // does not depend on scrambled(), which calls the library's own routine.
    EXPECT_NE(body_at(file("y.lpp"), 512, 1), longer.substr(512, 1));
    ASSERT_EQ(libIn("out", {"x", "../y.lpp"}).status, 0);
    EXPECT_EQ(file("out/y.p1"), longer);

    // A .a library is p-code when an argument names a p1 file.
    ASSERT_EQ(lib({"r", "lib.a", "x.p1"}).status, 0);
    EXPECT_EQ(body_at(file("lib.a"), 0, p1.size()), scrambled(p1));
    // The .a suffix alone does not make a p-code library: with only an object named, the result is
    // an object library.
    ASSERT_EQ(lib({"r", "obj.a", "a.obj"}).status, 0);
    EXPECT_EQ(fileid_is_library(path("obj.a").c_str()), FILEID_LIB_OBJ);
}

TEST_F(Shelvar, FailedWriteKeepsTheLibrary)
{
    ASSERT_EQ(lib({"r", "t.lib", "a.obj"}).status, 0);
    ASSERT_EQ(chmod(path("t.lib").c_str(), 0640), 0);
    const std::string before = file("t.lib");
    RecBytes big;
    std::vector<bytes_t> parts = {fx::ident()};
    // 40 records of 400 bytes are 16000 bytes of text, about twice the 8192 passed to the run
    // below, so the new library cannot be written in full.
    for (int i = 0; i < 40; i++)
        parts.push_back(fx::text("text", uint32_t(i * 400), std::string(400, char('A' + i % 26))));
    std::string obj;
    for (const bytes_t &p : parts)
        obj += str(p);
    put("big.obj", obj + str(fx::end()));
    const Outcome r = lib({"r", "t.lib", "big.obj"}, "", 8192);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "module big.obj defines no symbols (warning)\nWrite error on temp file\n");
    EXPECT_EQ(file("t.lib"), before);
    EXPECT_TRUE(names_starting(s_.path(), ".t.lib").empty());
    // After the failed run the library is still usable, and this successful rewrite is the one
    // whose permissions are checked.
    ASSERT_EQ(lib({"-w", "r", "t.lib", "b.obj"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat(path("t.lib").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the rewritten library keeps its permissions";
}

// A library reached through a symbolic link is rewritten where the link
// leads; the link stays.
TEST_F(Shelvar, RewriteThroughALink)
{
    ASSERT_EQ(mkdir(path("libs").c_str(), 0755), 0);
    ASSERT_EQ(lib({"r", "libs/real.lib", "a.obj"}).status, 0);
    ASSERT_EQ(symlink("libs/real.lib", path("t.lib").c_str()), 0);
    // The library goes from a to a, b, then b, then b, c and last c, b. This covers the r, d and o
    // keys, each of which rewrites the file.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"r", "t.lib", "b.obj"}, std::vector<std::string>{"d", "t.lib", "a.obj"},
          std::vector<std::string>{"r", "t.lib", "c.obj"}, std::vector<std::string>{"o", "t.lib", "c.obj"}}) {
        ASSERT_EQ(lib(args).status, 0) << args[0];
        struct stat st;
        // lstat looks at the link itself; stat would follow it and could not tell whether the link
        // had been replaced by a plain file.
        ASSERT_EQ(lstat(path("t.lib").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << args[0];
    }
    EXPECT_EQ(members("libs/real.lib"), (std::vector<std::string>{"c.obj", "b.obj"}));
    // The search is in libs because that is where the real file lies.
    EXPECT_TRUE(names_starting(path("libs"), ".real.lib").empty());
}

TEST_F(Shelvar, ExtractStaysInTheDirectory)
{
    ASSERT_EQ(mkdir(path("w").c_str(), 0755), 0);
    // Three names must be refused: one that climbs out of w, an absolute path, and the name of the
    // library being read. The fourth is sound, and its directory sub does not exist beforehand, so
    // the extract has to make it.
    const std::string lib_bytes = library({{"../evil.obj", {}, "E"},
                                           {path("abs.obj"), {}, "A"},
                                           {"t.lib", {}, "T"},
                                           {"sub/ok.obj", {}, "OK"}});
    put("w/t.lib", lib_bytes);
    const Outcome r = libIn("w", {"x", "t.lib"});
    // Status 1 reports the refused names, yet sub/ok.obj is still written: a refusal does not end
    // the run.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file("evil.obj"), "");
    EXPECT_EQ(file("abs.obj"), "");
    EXPECT_EQ(file("w/t.lib"), lib_bytes);
    EXPECT_EQ(file("w/sub/ok.obj"), "OK");
    EXPECT_NE(r.err.find("../evil.obj"), std::string::npos) << r.err;
}

TEST_F(Shelvar, MoreThan255Modules)
{
    std::vector<std::string> names;
    // 300 modules take the count past what 8 bits can hold; each has its own symbol, so a mix-up
    // would show.
    for (int i = 0; i < 300; i++) {
        const std::string n = "m" + std::to_string(i) + ".obj", sym = "_m" + std::to_string(i);
        put(n, object({{sym.c_str(), 16}}));
        names.push_back(n);
    }
    std::vector<std::string> args = {"r", "t.lib"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(lib(args).status, 0);
    // Only m255.obj changes before all 300 are replaced. The order must hold, and _again must turn
    // up in that very module.
    put("m255.obj", object({{"_m255", 16}, {"_again", 16}}));
    ASSERT_EQ(lib(args).status, 0);
    EXPECT_EQ(members("t.lib"), names);
    EXPECT_NE(lib({"s", "t.lib", "m255.obj"}).out.find("D _again"), std::string::npos);
    // The same argument list with its key swapped deletes every module, which must leave exactly
    // the bytes of an empty library.
    args[0] = "d";
    ASSERT_EQ(lib(args).status, 0);
    EXPECT_EQ(file("t.lib"), library({}));
}

TEST_F(Shelvar, StoredSizesAreMeasured)
{
    const std::vector<entry_t> sound = {{"a.obj", {{0, "_main"}, {6, "_ext"}}, "AAAA"},
                                        {"b.obj", {{0, "_foo"}}, "BB"}};
    // A copy with wrong size fields and the same contents; the listing below must come out as if
    // the fields were right.
    std::vector<entry_t> wrong = sound;
    wrong[0].symAreaField = 3;
    put("t.lib", library(wrong, 999));
    const std::string pad(16, ' ');
    EXPECT_EQ(lib({"s", "t.lib"}).out,
              "a.obj\n" + pad + "D _main\n" + pad + "U _ext\n" + "b.obj\n" + pad + "D _foo\n");
    // With no modules named, r still rewrites the library, and the result equals the one built
    // with sound sizes.
    ASSERT_EQ(lib({"r", "t.lib"}).status, 0);
    EXPECT_EQ(file("t.lib"), library(sound));
    ASSERT_EQ(mkdir(path("out").c_str(), 0755), 0);
    ASSERT_EQ(libIn("out", {"x", "../t.lib"}).status, 0);
    EXPECT_EQ(file("out/a.obj"), "AAAA");
    EXPECT_EQ(file("out/b.obj"), "BB");
}

TEST_F(Shelvar, EmptyAndBrokenLibraries)
{
    put("e.lib", library({}));
    EXPECT_EQ(lib({"s", "e.lib"}).status, 0);
    EXPECT_EQ(lib({"s", "e.lib"}).out, "");
    ASSERT_EQ(lib({"-w", "r", "e.lib", "c.obj"}).status, 0);
    EXPECT_EQ(members("e.lib"), std::vector<std::string>{"c.obj"});
    // A body that ends early, a directory that ends early, a short header.
    const std::string whole = library({{"a.obj", {{0, "_main"}}, "AAAA"}});
    // The cuts leave two of the four body bytes, 20 bytes in all, and 3 bytes in all. The cut
    // directory gives status 1, the other two give 6.
    struct {
        std::string bytes;
        int status;
    } cases[] = {
        {whole.substr(0, whole.size() - 2), 6},
        {whole.substr(0, 20), 1},
        {whole.substr(0, 3), 6},
    };
    for (const auto &c : cases) {
        put("bad.lib", c.bytes);
        EXPECT_EQ(lib({"-w", "r", "bad.lib", "c.obj"}).status, c.status);
        EXPECT_EQ(file("bad.lib"), c.bytes);
        EXPECT_TRUE(names_starting(s_.path(), ".bad.lib").empty());
    }
}

// A body that ends early must not cost the user the file it would replace,
// nor leave a piece of it; a sound extract still overwrites and keeps modes.
TEST_F(Shelvar, FailedExtractKeepsTheOldFile)
{
    const std::string whole = library({{"a.obj", {{0, "_main"}}, "AAAA"}});
    // Two of the four body bytes remain, so the directory can be read and the fault shows only in
    // the body.
    put("bad.lib", whole.substr(0, whole.size() - 2));
    // Replaces the fixture's a.obj with text that is in no library, so any overwrite would be
    // seen.
    put("a.obj", "MINE");
    const Outcome r = lib({"x", "bad.lib", "a.obj"});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "Bad object code format: bad.lib: unexpected end of file\n");
    EXPECT_EQ(file("a.obj"), "MINE");
    EXPECT_TRUE(names_starting(s_.path(), ".a.obj").empty());

    put("t.lib", whole);
    // The file is given a mode of its own here, so the check below shows that the extract kept it.
    ASSERT_EQ(chmod(path("a.obj").c_str(), 0640), 0);
    ASSERT_EQ(lib({"x", "t.lib"}).status, 0);
    EXPECT_EQ(file("a.obj"), "AAAA");
    struct stat st;
    ASSERT_EQ(stat(path("a.obj").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(names_starting(s_.path(), ".a.obj").empty());
}

TEST_F(Shelvar, LimitsOfTheFormatAreRefused)
{
    // A module name past the entry's block, a symbol area past 16 bits and
    // more symbols than a module may have.
    std::string dir;
    // Ten levels of 51 characters each, slash included, make 510, and "x.obj" brings the name to
    // 515. mkdir makes one level at a time, so each is created as the path grows.
    for (int i = 0; i < 10; i++) {
        dir += std::string(50, char('a' + i)) + "/";
        ASSERT_EQ(mkdir(path(dir).c_str(), 0755), 0);
    }
    put(dir + "x.obj", file("a.obj"));
    std::vector<bytes_t> wide = {fx::ident()}, many = {fx::ident()};
    // many gets 401 records of 20 symbols, 8020 in all, and wide the first 300 records, 6000
    // symbols. At 12 characters a name, wide has 72000 bytes of names alone, more than the 65535
    // that 16 bits can count.
    for (int r = 0; r < 401; r++) {
        RecBytes w, m;
        for (int i = 0; i < 20; i++) {
            char name[32];
            // r * 20 + i runs from 0 to 8019 without repeats, and the five-digit padding keeps
            // each name 12 characters long.
            snprintf(name, sizeof name, "_symbol%05d", r * 20 + i);
            m.u32(0).u16(16).str("").str(name);
            if (r < 300)
                w.u32(0).u16(16).str("").str(name);
        }
        many.push_back(m.record(OBJ_REC_SYM));
        if (r < 300)
            wide.push_back(w.record(OBJ_REC_SYM));
    }
    wide.push_back(fx::end());
    many.push_back(fx::end());
    std::string w, m;
    for (const bytes_t &b : wide)
        w += str(b);
    for (const bytes_t &b : many)
        m += str(b);
    put("wide.obj", w);
    put("many.obj", m);
    ASSERT_EQ(lib({"r", "t.lib", "a.obj"}).status, 0);
    const std::string before = file("t.lib");
    struct {
        std::string module, err;
    } cases[] = {
        {dir + "x.obj", "module name too long: " + dir + "x.obj\n"},
        {"wide.obj", "Too many symbols in wide.obj\n"},
        {"many.obj", "Too many symbols in many.obj\n"},
    };
    // Each refused module is tried on the same library, so a change made by one case would also
    // show in the next.
    for (const auto &c : cases) {
        const Outcome r = lib({"r", "t.lib", c.module});
        EXPECT_EQ(r.status, 6) << c.module;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(file("t.lib"), before);
    }
    EXPECT_TRUE(names_starting(s_.path(), ".t.lib").empty());
}

TEST_F(Shelvar, CommandFileAndStandardInput)
{
    // The command file holds the whole command, key included, and its words are taken as separate
    // arguments.
    put("cmd", "r t.lib a.obj b.obj\n");
    ASSERT_EQ(lib({"@cmd"}).status, 0);
    EXPECT_EQ(members("t.lib"), (std::vector<std::string>{"a.obj", "b.obj"}));
    // With no arguments at all, the command is read from standard input.
    const Outcome typed = lib({}, "s t.lib b.obj\n");
    EXPECT_EQ(typed.status, 0);
    EXPECT_NE(typed.out.find("D _foo"), std::string::npos);
}

} // namespace
