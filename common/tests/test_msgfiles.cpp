// Message files: language names, the choice of the newest file by version,
// language and place, and loading over the catalogue in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "alert_fixture.h"
#include "osdep.h"
#include "qvinstdir.h"
#include "registry.h"
#include "scratch.h"
#include "trace_capture.h"

namespace {

// The leading digits are the catalogue's version, 20240725155939. The tests build around it: names
// from 2099 on count as newer, 20240101000000 and 1 as older. The bare name without a directory is
// what msg_filename and alert_msgfile give while no file has been taken.
const std::string BUILTIN = "20240725155939_en.msgs";

TEST(Languages, NamesAndCodes)
{
    // Letter case does not matter, but the whole name must match: a two-letter code or a full
    // name. A longer code ("deu"), a single letter, a joined list and a null pointer each give
    // LANG_NONE.
    const struct {
        const char *name;
        unsigned id;
    } cases[] = {
        {"DE", LANG_GERMAN},      {"deutsch", LANG_GERMAN}, {"German", LANG_GERMAN},
        {"en", LANG_ENGLISH},     {"ENGLISH", LANG_ENGLISH}, {"Francais", LANG_FRENCH},
        {"fr", LANG_FRENCH},      {"French", LANG_FRENCH},  {"xx", LANG_NONE},
        {"deu", LANG_NONE},       {"d", LANG_NONE},         {"", LANG_NONE},
        {"German;Deutsch", LANG_NONE}, {nullptr, LANG_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lang_from_name(c.name), c.id) << (c.name ? c.name : "(null)");
    EXPECT_STREQ(lang_code(LANG_GERMAN), "de");
    EXPECT_STREQ(lang_code(LANG_ENGLISH), "en");
    EXPECT_STREQ(lang_code(LANG_FRENCH), "fr");
    // LANG_NONE still yields a usable code, the English one, so a caller can build a file name
    // without testing for it first.
    EXPECT_STREQ(lang_code(LANG_NONE), "en");
    EXPECT_STREQ(lang_code(3), "en");
    EXPECT_EQ(lang_default(), LANG_ENGLISH);
}

TEST(Languages, VersionOfAFileName)
{
    // The version is the run of digits that begins the last path component, where a slash, a
    // backslash or a drive colon ends a directory part. So "/a/7b/123_x_en.msgs" gives 123 and not
    // 7, and "12/x_en.msgs" gives 0 because its digits belong to the directory. No digits means 0,
    // and a number too large for 64 bits stops at UINT64_MAX instead of wrapping.
    const struct {
        const char *name;
        uint64_t version;
    } cases[] = {
        {"20240725155939_en.msgs", 20240725155939ull},
        {"/a/7b/123_x_en.msgs", 123},
        {"c:\\dir\\77_de.msgs", 77},
        {"d:5_en.msgs", 5},
        {"en_msgs.txt", 0},
        {"12/x_en.msgs", 0},
        {"", 0},
        {nullptr, 0},
        {"18446744073709551615_en.msgs", UINT64_MAX},
        {"99999999999999999999999_en.msgs", UINT64_MAX}, // too long for 64 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(getMsgFileVersion(c.name), c.version) << (c.name ? c.name : "(null)");
}

// An installation <scratch>/inst/v2.50 that the program runs from
// (<v2.50>/bin/prog), with the data directory <v2.50>/zep/dat, the
// program's own "dat" directory <v2.50>/dat, and an empty current
// directory <scratch>/cwd outside the installation.
class MsgFiles : public AlertFixture {
protected:
    // The base fixture is set up first. The program path comes last, once the directories it leads
    // to exist, so that no lookup can remember an installation that is still incomplete.
    void SetUp() override
    {
        AlertFixture::SetUp();
        ver = scratch / "inst/v2.50";
        dat = ver + "/zep/dat";
        progdat = ver + "/dat";
        cwd = scratch / "cwd";
        for (const std::string &d : {ver + "/bin", dat, progdat, cwd})
            ASSERT_EQ(osd_mkdirs(d.c_str()), 0) << d;
        // With a null buffer getcwd allocates the result itself, so the text is copied into
        // old_cwd and the buffer is freed.
        char *old = getcwd(nullptr, 0);
        old_cwd = old;
        free(old);
        // The current directory is one of the places searched for message files. Standing in an
        // empty one keeps files of the directory the tests were started in out of the results.
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        run_from(ver + "/bin/prog");
    }
    // Goes back to the old directory while the scratch directory still exists, then drops the
    // program path. The base fixture, set up first, is torn down last.
    void TearDown() override
    {
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        run_from("");
        AlertFixture::TearDown();
    }

    // Makes the library believe it runs from the given path. The installation directory and the
    // registry are worked out from the program path, so both are reset; otherwise results for the
    // previous path would live on. An empty string leaves no path set.
    void run_from(const std::string &program)
    {
        osd_set_progpath(nullptr);
        qvinstdir_reset();
        reg_reset();
        if (!program.empty())
            osd_set_progpath(program.c_str());
    }
    // Message files with a few entries; the text names the file.
    std::string msgfile(const std::string &dir, const std::string &name)
    {
        std::string path = dir + "/" + name;
        write_lines(path, {"# test file", "876\tE\tsyntax error from " + name});
        return path;
    }
    // Empties the three searched directories by removing and making them again. The process is
    // standing in cwd at that moment, and a new directory of the same name is not the one it
    // stands in, so it must change into it again.
    void clear_dirs()
    {
        for (const std::string &d : {dat, progdat, cwd}) {
            osd_remove_tree(d.c_str());
            ASSERT_EQ(osd_mkdirs(d.c_str()), 0) << d;
        }
        ASSERT_EQ(chdir(cwd.c_str()), 0);
    }

    ScratchDir scratch;
    std::string ver, dat, progdat, cwd, old_cwd;
};

TEST_F(MsgFiles, FindsTheFilesOfALanguage)
{
    // English files end in exactly "_en.msgs" or are called exactly "en_msgs.txt". The decoys
    // differ in letter case, in a trailing ".bak", in a missing underscore ("xen.msgs") or in
    // language.
    for (const char *name : {"20990101000000_en.msgs", "en_msgs.txt", "_en.msgs", "x_de.msgs", "EN_msgs.txt",
                             "1_EN.msgs", "1_en.msgs.bak", "xen.msgs", "de_msgs.txt"})
        msgfile(dat, name);
    ASSERT_EQ(osd_mkdirs((dat + "/5_en.msgs").c_str()), 0); // a directory is no file

    vec_t *list = vec_new();
    // An entry already in the list must stay in front: files are appended, and the result counts
    // only those added, 3 here although the list then holds 4.
    vec_add(list, const_cast<char *>("kept"));
    EXPECT_EQ(findMsgFiles(dat.c_str(), LANG_ENGLISH, list), 3u);
    std::vector<std::string> found;
    for (uint32_t i = 0; i < vec_size(list); i++)
        found.push_back(static_cast<const char *>(vec_elementAt(list, i)));
    // The comparison includes the order, which is that of the bytes: '2' before '_' before 'e'.
    EXPECT_EQ(found, (std::vector<std::string>{"kept", dat + "/20990101000000_en.msgs", dat + "/_en.msgs",
                                               dat + "/en_msgs.txt"}));

    // The list is reused and keeps growing, which does not disturb the counts, as each call
    // reports only its own additions. LANG_NONE searches like English. A null directory, a null
    // list and a missing directory give 0.
    EXPECT_EQ(findMsgFiles(dat.c_str(), LANG_GERMAN, list), 2u);
    EXPECT_EQ(findMsgFiles(dat.c_str(), LANG_NONE, list), 3u);
    EXPECT_EQ(findMsgFiles(dat.c_str(), LANG_FRENCH, list), 0u);
    EXPECT_EQ(findMsgFiles(nullptr, LANG_ENGLISH, list), 0u);
    EXPECT_EQ(findMsgFiles(dat.c_str(), LANG_ENGLISH, nullptr), 0u);
    EXPECT_EQ(findMsgFiles((scratch / "missing").c_str(), LANG_ENGLISH, list), 0u);
    vec_free(list);
}

TEST_F(MsgFiles, NewestFirst)
{
    // Inside the version directory beats outside at equal versions; then the
    // greater name comes first.
    const struct {
        // Version is compared first, so 21 in /x beats 20 in the installation. Place decides only
        // between equal versions, and "inst/v2.500" is outside although its text starts with
        // "inst/v2.50", so the match has to end at a path separator. Names are compared as whole
        // paths: the bare built-in name beats "/x/" plus the same name because '2' sorts after
        // '/'.
        std::string first, second;
    } cases[] = {
        {"/x/21_en.msgs", "/x/20_en.msgs"},
        {"/x/21_en.msgs", dat + "/20_en.msgs"},
        {dat + "/20_en.msgs", "/x/20_en.msgs"},
        {ver + "/20_en.msgs", "/x/20_en.msgs"},
        {dat + "/20_en.msgs", scratch / "inst/v2.500/20_en.msgs"}, // a longer name is another directory
        {"/x/20_b_en.msgs", "/x/20_a_en.msgs"},
        {dat + "/20_b_en.msgs", dat + "/20_a_en.msgs"},
        {BUILTIN, "/x/" + BUILTIN},
        {"/x/1_en.msgs", "/x/en_msgs.txt"},
    };
    for (const auto &c : cases) {
        // The comparison takes addresses of string pointers, the form in which qsort hands over
        // the elements of an array of strings.
        const char *a = c.first.c_str(), *b = c.second.c_str();
        // Both orders are checked because a sort needs a consistent answer: if one file comes
        // before another, the swapped call must say the opposite.
        EXPECT_LT(compareMsgFiles(&a, &b), 0) << c.first << " before " << c.second;
        EXPECT_GT(compareMsgFiles(&b, &a), 0) << c.first << " before " << c.second;
        EXPECT_EQ(compareMsgFiles(&a, &a), 0);
    }
}

// The values index the array dirs in the next test, so their order must match dat, progdat, cwd
// there.
enum where_t { DAT, PROGDAT, CWD, NOWHERE };

TEST_F(MsgFiles, ChoiceByVersionLanguageAndPlace)
{
    // One row: the files to lay out, each with its place, the language asked for, and the expected
    // winner as a place and a name.
    struct Case {
        const char *what;
        std::vector<std::pair<where_t, std::string>> files;
        unsigned lang;
        where_t where; // NOWHERE: the built-in catalogue
        std::string chosen;
    };
    // The data directory, the program's own "dat" and the current directory are searched in that
    // order, and the first one holding a file of the language ends the search. Its best file then
    // has to beat the built-in catalogue. That is why 1_en.msgs in the data directory leads to the
    // built-in name although two newer files wait further on. At the built-in version itself, a
    // file wins only inside the version directory.
    const Case cases[] = {
        {"newer file in the data directory", {{DAT, "20990101000000_en.msgs"}}, LANG_NONE, DAT,
         "20990101000000_en.msgs"},
        {"the newest of several",
         {{DAT, "20990101000000_en.msgs"}, {DAT, "21000101000000_en.msgs"}, {DAT, "en_msgs.txt"}}, LANG_ENGLISH,
         DAT, "21000101000000_en.msgs"},
        {"a legacy file never wins", {{DAT, "en_msgs.txt"}}, LANG_NONE, NOWHERE, BUILTIN},
        {"an older file", {{DAT, "20240101000000_en.msgs"}}, LANG_NONE, NOWHERE, BUILTIN},
        {"the built-in version inside the version directory", {{DAT, BUILTIN}}, LANG_NONE, DAT, BUILTIN},
        {"the built-in version outside it", {{CWD, BUILTIN}}, LANG_NONE, NOWHERE, BUILTIN},
        {"the first directory with a file decides",
         {{DAT, "1_en.msgs"}, {PROGDAT, "20990101000000_en.msgs"}, {CWD, "20990101000000_en.msgs"}}, LANG_NONE,
         NOWHERE, BUILTIN},
        {"the program's own data directory",
         {{PROGDAT, "20990101000000_en.msgs"}, {CWD, "21000101000000_en.msgs"}}, LANG_NONE, PROGDAT,
         "20990101000000_en.msgs"},
        {"the current directory", {{CWD, "20990101000000_en.msgs"}}, LANG_NONE, CWD, "20990101000000_en.msgs"},
        {"equal versions outside: the greater name",
         {{CWD, "30000000000000_b_en.msgs"}, {CWD, "30000000000000_a_en.msgs"}}, LANG_NONE, CWD,
         "30000000000000_b_en.msgs"},
        {"German", {{DAT, "20990101000000_de.msgs"}, {DAT, "21000101000000_en.msgs"}}, LANG_GERMAN, DAT,
         "20990101000000_de.msgs"},
        {"an older German file loses to the built-in catalogue", {{DAT, "1_de.msgs"}}, LANG_GERMAN, NOWHERE, BUILTIN},
        {"no French file", {{DAT, "20990101000000_de.msgs"}}, LANG_FRENCH, NOWHERE, BUILTIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The choice depends on what is on disk, so files of the previous row would change the
        // result of this one.
        clear_dirs();
        const std::string dirs[] = {dat, progdat, cwd, ""};
        for (const auto &[where, name] : c.files)
            msgfile(dirs[where], name);
        // The built-in catalogue is reported by its bare name, a file by its full path.
        std::string expected = c.where == NOWHERE ? c.chosen : dirs[c.where] + "/" + c.chosen;
        EXPECT_EQ(msg_filename(c.lang), expected);
    }
}

TEST_F(MsgFiles, ProgramOutsideAnInstallation)
{
    // No installation: the data directory beside the program's directory.
    std::string app = scratch / "app";
    // Only app/dat is made. app/bin does not exist, so the result has to come from the text of the
    // program path, and the "/./" in the second path must not show up in it.
    ASSERT_EQ(osd_mkdirs((app + "/dat").c_str()), 0);
    std::string file = msgfile(app + "/dat", "20990101000000_en.msgs");
    for (const std::string &program : {app + "/bin/prog", app + "/bin/./prog"}) {
        run_from(program);
        // Makes sure that no installation was recognised; otherwise the file could have been found
        // by way of the registry and the fallback would go untested.
        EXPECT_EQ(reg_instdir(REG_DAT), nullptr);
        EXPECT_EQ(msg_filename(LANG_NONE), file) << program;
    }
}

TEST_F(MsgFiles, NewerFileInTheDataDirectoryIsLoadedAtStartUp)
{
    std::string file = dat + "/20990101000000_en.msgs";
    // Written after SetUp and before the first alert, which is the call that loads the catalogue.
    // Message 1492 is left out on purpose, so its built-in text must remain.
    write_lines(file, {"876\t3\tsyntax error, newer", "759\tE\tno code, newer"});
    EXPECT_EQ(alert(876), 1);
    EXPECT_EQ(alert(759), 1);
    EXPECT_EQ(alert(1492), 1);
    EXPECT_EQ(alert_msgfile(), file);
    // The first load decides kinds too.
    EXPECT_EQ(captured, (std::vector<std::string>{
                            "(876) syntax error, newer (warning)\n", "(759) no code, newer\n",
                            "using updated 32-bit floating-point libraries; improved accuracy might increase code "
                            "size\n"}));
}

TEST_F(MsgFiles, LegacyFileIsNotLoaded)
{
    // A name without leading digits has version 0, which is below the built-in version, so the
    // file is passed over.
    write_lines(dat + "/en_msgs.txt", {"876\tE\tlegacy text"});
    alert(876);
    EXPECT_EQ(captured, std::vector<std::string>{"(876) syntax error\n"});
    EXPECT_EQ(alert_msgfile(), BUILTIN);
}

TEST_F(MsgFiles, LaterFilesReplaceTextsOnly)
{
    // Loads the catalogue now, so that the file below comes second. As a first load it would set
    // the kinds as well as the texts.
    alert_init();
    std::string newer = cwd + "/20990101000000_en.msgs";
    // The kinds in the file differ from those expected below: 759 stays a warning despite the E,
    // and 876 stays an error despite the 0. Only the texts are taken over.
    write_lines(newer, {"759\tE\tno code, replaced", "876\t0\tsyntax error, replaced"});
    EXPECT_TRUE(open_edf(newer.c_str()));
    EXPECT_EQ(alert_msgfile(), newer);
    alert_msg_t m = alert_lookup(759);
    EXPECT_EQ(m.kind, ALERT_WARNING);
    EXPECT_STREQ(m.text, "no code, replaced");
    m = alert_lookup(876);
    EXPECT_EQ(m.kind, ALERT_ERROR);
    EXPECT_STREQ(m.text, "syntax error, replaced");
    EXPECT_STREQ(alert_lookup(1606).text,
                 "w[no-]error option has been passed an invalid or missing message identifier");

    // Not newer: true, and nothing changes.
    std::string older = msgfile(cwd, "20240101000000_en.msgs");
    // The last name is the file already in use: the same version at the same path is not newer
    // either.
    for (const std::string &name : {older, BUILTIN, newer}) {
        EXPECT_TRUE(open_edf(name.c_str())) << name;
        EXPECT_EQ(alert_msgfile(), newer);
        EXPECT_STREQ(alert_lookup(876).text, "syntax error, replaced");
    }
    // Missing or unreadable: false.
    for (const std::string &name : {cwd + "/21000101000000_en.msgs", dat})
        EXPECT_FALSE(open_edf(name.c_str())) << name;
    // A false result leaves the catalogue in use untouched, and the failure is told by the return
    // value alone, with no alert printed.
    EXPECT_FALSE(open_edf(nullptr));
    EXPECT_EQ(alert_msgfile(), newer);
    EXPECT_TRUE(captured.empty());
}

TEST_F(MsgFiles, EqualVersionsWhenLoading)
{
    // Neither directory is one that start-up looks in.
    std::string out = scratch / "out", other = ver + "/other";
    ASSERT_EQ(osd_mkdirs(out.c_str()), 0);
    ASSERT_EQ(osd_mkdirs(other.c_str()), 0);
    std::string out_a = msgfile(out, "30000000000000_a_en.msgs");
    std::string out_b = msgfile(out, "30000000000000_b_en.msgs");
    std::string in_a = msgfile(other, "30000000000000_a_en.msgs");
    std::string in_b = msgfile(other, "30000000000000_b_en.msgs");
    // At equal versions a candidate outside the version directory replaces another outside file
    // only if its name is greater. An inside candidate replaces an outside file even with a
    // smaller name. Once an inside file is loaded, no candidate here displaces it, not even in_b
    // after in_a, although compareMsgFiles would sort in_b first.
    const struct {
        std::string loaded, candidate;
        bool taken;
    } cases[] = {
        {out_a, out_b, true},  {out_b, out_a, false}, {out_b, in_a, true},
        {in_a, out_b, false},  {in_a, in_b, false},   {in_b, in_a, false},
    };
    for (const auto &c : cases) {
        // Without a fresh start the previous row's file would still be in use. After the fifth row
        // that is in_a, and loading in_b for the sixth would be refused.
        restart();
        ASSERT_TRUE(open_edf(c.loaded.c_str()));
        ASSERT_EQ(alert_msgfile(), c.loaded);
        // True also when the candidate is turned down, so only alert_msgfile tells which file won.
        EXPECT_TRUE(open_edf(c.candidate.c_str()));
        EXPECT_EQ(alert_msgfile(), c.taken ? c.candidate : c.loaded) << c.loaded << " then " << c.candidate;
    }
}

TEST_F(MsgFiles, NewestEnglishFileOfADirectory)
{
    std::string pack = scratch / "pack";
    ASSERT_EQ(osd_mkdirs(pack.c_str()), 0);
    EXPECT_FALSE(open_edf_dir(nullptr));
    EXPECT_FALSE(open_edf_dir((scratch / "missing").c_str()));
    // A directory that cannot be read is a failure, but one without an English file is not. The
    // German file added next changes nothing, in spite of its high version.
    EXPECT_TRUE(open_edf_dir(pack.c_str())); // no message file
    msgfile(pack, "20990101000000_de.msgs");
    EXPECT_TRUE(open_edf_dir(pack.c_str()));
    EXPECT_EQ(alert_msgfile(), BUILTIN);
    // Has a lower version than the built-in catalogue and must lose to its neighbour in the same
    // directory.
    msgfile(pack, "1_en.msgs");
    std::string newest = msgfile(pack, "20990101000000_en.msgs");
    EXPECT_TRUE(open_edf_dir(pack.c_str()));
    EXPECT_EQ(alert_msgfile(), newest);
}

TEST_F(MsgFiles, ChoosingALanguage)
{
    write_lines(dat + "/20990101000000_de.msgs", {"876\tE\tSyntaxfehler"});
    alert_set_language(lang_from_name("deutsch"));
    EXPECT_STREQ(alert_lookup(876).text, "Syntaxfehler");
    // English has nothing newer than the German file.
    alert_set_language(LANG_ENGLISH);
    // For English the choice falls on the built-in name, version 20240725155939, which is below
    // the German file's 20990101000000, so the loaded texts stay.
    EXPECT_STREQ(alert_lookup(876).text, "Syntaxfehler");
    lang_setup();
}

TEST_F(MsgFiles, UnreadableLanguageFileEndsTheProgram)
{
    std::string dangling = dat + "/20990101000000_en.msgs";
    // A link to nothing shows up in the directory listing, so it gets chosen by its name, and only
    // opening it fails.
    ASSERT_EQ(symlink((scratch / "nothing").c_str(), dangling.c_str()), 0);
    // The statement runs in a child process, so neither the exit nor the language change reaches
    // this one. Alerts must go to standard error there, because that is the stream the pattern is
    // matched against.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            alert_set_language(LANG_ENGLISH);
        },
        ::testing::ExitedWithCode(1), "^Could not open message file " + dangling + "\n\n$");
    // The start-up load falls back on the built-in catalogue.
    EXPECT_EQ(alert(876), 1);
    EXPECT_EQ(alert_msgfile(), BUILTIN);
}

TEST_F(MsgFiles, DamagedFileIsReadWithoutHarm)
{
    std::string file = dat + "/20990101000000_en.msgs";
    FILE *f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The carriage return belongs to the line end and must not become part of the text.
    fputs("759\t0\tno code, from the damaged file\r\n", f);
    fputs("876 E %s%s%n\n", f);                     // conversions the program never passes
    fputs("140 E can't open %d\n", f);              // conversions of another type
    fputs("99999999999999999999 E huge number\n", f);
    fputs("1492\n", f);
    fputs(("163 -1 " + std::string(400, 'z') + "\n").c_str(), f); // longer than a line may be
    // fwrite, because fputs would stop at the zero byte. The 17 bytes are ten up to "nul", the
    // zero, five for "after" and the newline. The text taken over ends at the zero.
    fwrite("1606 E nul\0after\n", 1, 17, f);
    // A fixed start value gives the same noise in each run. The multiplication wraps at 32 bits,
    // and the top byte of the result is written.
    uint32_t x = 12345;
    for (int i = 0; i < 4096; i++) { // binary noise
        x = x * 1103515245 + 12345;
        fputc(static_cast<int>(x >> 24), f);
    }
    // The leading newline ends whatever line the noise left open, so that entry 296 starts on a
    // line of its own.
    fputs("\n296 F out of memory, replaced", f); // no newline at the end
    fclose(f);

    EXPECT_EQ(alert_msgfile(), file);
    EXPECT_STREQ(alert_lookup(759).text, "no code, from the damaged file");
    EXPECT_STREQ(alert_lookup(876).text, "syntax error");
    // The replacement with %d was refused: the program passes strings for this message, so the
    // built-in text with its own conversions stays.
    EXPECT_STREQ(alert_lookup(140).text, "can't open %s file \"%s\": %m");
    EXPECT_STREQ(alert_lookup(1606).text, "nul");
    EXPECT_STREQ(alert_lookup(296).text, "out of memory, replaced");
    // The start of the overlong line still counts: its second field, -1, has been taken over.
    EXPECT_EQ(alert_lookup(163).level, -1);
    EXPECT_FALSE(captured.empty()); // the bad lines were reported
    // Searching backwards from position 0 can only match at the start, so this tests the prefix of
    // each report.
    for (const std::string &line : captured)
        EXPECT_EQ(line.rfind("Malformed error information on line ", 0), 0u) << line;
    // Reports about bad lines do not count as errors of the program. The alert that follows does,
    // and it also shows that message 140 can still be formatted with its two strings.
    EXPECT_EQ(alert_has_errors(), 0);
    alert(140, "include", "x.h");
    EXPECT_EQ(alert_has_errors(), 1);
}

TEST_F(MsgFiles, EmptyFileChangesNoText)
{
    std::string file = dat + "/20990101000000_en.msgs";
    write_lines(file, {});
    // The version in the name alone decides the choice, so an empty file becomes the one in use
    // while the built-in texts remain.
    EXPECT_EQ(alert_msgfile(), file);
    EXPECT_STREQ(alert_lookup(876).text, "syntax error");
    EXPECT_TRUE(captured.empty());
}

TEST_F(MsgFiles, TraceOfTheChoice)
{
    std::string file = msgfile(dat, "20990101000000_en.msgs");
    // The start-up load happens before tracing begins, so the lines captured come only from the
    // three calls below.
    alert_init();
    TraceCapture trace;
    EXPECT_EQ(msg_filename(LANG_NONE), file);
    // Version 1 is not newer, so the call succeeds without loading and leaves the "is not newer"
    // line in the trace.
    EXPECT_TRUE(open_edf(msgfile(cwd, "1_en.msgs").c_str()));
    EXPECT_FALSE(open_edf((cwd + "/missing_en.msgs").c_str()));
    std::vector<std::string> lines = trace.lines();
    auto has = [&lines](const std::string &text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string &l) { return l.find(text) != std::string::npos; });
    };
    // Each text may appear anywhere within any captured line, and the order is not checked. 255 is
    // the value of LANG_NONE passed above.
    for (const std::string &text :
         {std::string("ENTER msg_filename(255)"), std::string("lnum = 255"),
          std::string("legacyMsgFile = \"en_msgs.txt\""), std::string("msgFileSuffix = \"_en.msgs\""),
          "Found: " + file, std::string("numFound = 1"), std::string("cnt = 2"), "EXIT msg_filename() -> \"" + file,
          "\"" + cwd + "/1_en.msgs\" is not newer than \"" + file + "\"", std::string("EXIT open_edf() -> false")})
        EXPECT_TRUE(has(text)) << text;
}

} // namespace
