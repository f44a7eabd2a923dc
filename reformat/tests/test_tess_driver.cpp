// The driver's parts that the whole-program tests cannot reach: format
// keys, output naming, the DWARF settings and a write that fails.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "alert_fixture.h"
#include "dwarf_settings.h"
#include "scratch.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

// The model, the driver options and the DWARF settings are global and are changed by almost every
// argument, so all three are reset around each test.
class Driver : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_model_reset();
        tess_driver_reset();
        dwarf_settings_reset();
    }
    void TearDown() override
    {
        tess_model_reset();
        tess_driver_reset();
        dwarf_settings_reset();
        AlertFixture::TearDown();
    }
};

TEST_F(Driver, FormatKeys)
{
    // A format key may be shortened: a single letter is enough for these formats.
    for (const char *k : {"e", "el", "elf"})
        EXPECT_EQ(tess_find_format(k), TESS_FMT_ELF) << k;
    EXPECT_EQ(tess_find_format("t"), TESS_FMT_TMF);
    EXPECT_EQ(tess_find_format("s19"), TESS_FMT_S19);
    EXPECT_EQ(tess_find_format("u"), TESS_FMT_UBROF);
}

TEST_F(Driver, OutputNames)
{
    // Arguments are processed from left to right. A file name directly after an -o option names
    // the output, and later formats share its base: "out" gives out.elf and then out.cof. Without
    // one the base comes from the input. A dot in a directory such as build.d is no extension,
    // while an extension given with the output name, as in out.bin, is kept. Asking for the same
    // format twice gives one output.
    struct {
        std::vector<const char *> args;
        std::vector<std::string> want;
    } cases[] = {
        {{"prog.hex", "-oelf", "out", "-ovcoff"}, {"out.elf", "out.cof"}},
        {{"prog.sym", "prog.hex", "-oelf", "-oorvane"}, {"prog.elf", "prog.sym"}},
        {{"build.d/prog", "-oelf"}, {"build.d/prog.elf"}},
        {{"prog.hex", "-oelf", "dir.x/out"}, {"dir.x/out.elf"}},
        {{"prog.hex", "-oelf", "dir.x/out.bin"}, {"dir.x/out.bin"}},
        {{"prog.hex", "-oelf", "-oelf", "a"}, {"a.elf"}},
    };
    for (auto &c : cases) {
        // Outputs gather in the global driver state, so each row needs a fresh start.
        tess_driver_reset();
        for (const char *a : c.args)
            tess_process_arg(a);
        ASSERT_EQ(tess_driver.outputs.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(tess_output_name(i), c.want[i]) << c.args[0];
    }
}

TEST_F(Driver, SpacesAndPsectFlags)
{
    // The valid number before the bad item is kept; only "x" is reported.
    tess_process_arg("--code-spaces=1,x");
    EXPECT_EQ(tess_model.code_spaces, std::set<uint32_t>{1});
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("(1450) invalid --code-spaces argument (x)"), std::string::npos);
    // The option name is matched without regard to case.
    tess_process_arg("--DATA-SPACES=2,3");
    EXPECT_EQ(tess_model.data_spaces, (std::set<uint32_t>{2, 3}));
    // The second entry for "a" replaces the first instead of adding to it, so only the flag of "s"
    // remains. The empty item between the commas is skipped, and "c" without letters still counts
    // as given.
    tess_process_arg("--psect-flags=a=wx,b=f,a=s,,c");
    EXPECT_TRUE(tess_psect_flags_given());
    EXPECT_EQ(tess_model.psect_flags["a"], PDB_NOSPACE);
    EXPECT_EQ(tess_model.psect_flags["b"], PDB_NOSEG);
    EXPECT_TRUE(tess_psect_has_flags("c"));
    // Zero and a number with trailing text are both refused and leave the delta at 1.
    tess_process_arg("--code-delta=0");
    tess_process_arg("--code-delta=2x");
    EXPECT_EQ(tess_model.code_delta, 1u);
    tess_process_arg("--code-delta=2");
    EXPECT_EQ(tess_model.code_delta, 2u);
    EXPECT_TRUE(alert_has_errors());
}

TEST_F(Driver, DwarfSettings)
{
    // The version is derived from the settings: 2 as long as ranges and location lists are both
    // set to never, 3 as soon as one of them may be used.
    EXPECT_EQ(dwarf_get_version(), 2);
    tess_process_arg("--dwarf-use-ranges=AUTO");
    EXPECT_EQ(dwarf_settings.dwarf_use_ranges, DWARF_USE_AUTO);
    EXPECT_EQ(dwarf_get_version(), 3);
    // An unknown word leaves the earlier setting in place.
    tess_process_arg("--dwarf-use-ranges=sometimes");
    EXPECT_EQ(dwarf_settings.dwarf_use_ranges, DWARF_USE_AUTO);
    tess_process_arg("--dwarf-use-ranges=never");
    tess_process_arg("--dwarf-use-loclists=always");
    // Ranges are off again, but location lists now demand version 3 by themselves.
    EXPECT_EQ(dwarf_get_version(), 3);
    tess_process_arg("--dwarf-use-loclists=Never");
    EXPECT_EQ(dwarf_get_version(), 2);
    // Only the low byte is stored: 258 is 0x102, which leaves 2.
    tess_process_arg("--dwarf-addr-size=258");
    EXPECT_EQ(dwarf_settings.dwarf_addr_size, 2);
    // The two switches set separate fields, so neither undoes the other.
    tess_process_arg("--disable-dwarf");
    tess_process_arg("--standard-dwarf");
    EXPECT_FALSE(dwarf_settings.dwarf_enabled);
    EXPECT_TRUE(dwarf_settings.dwarf_standard);
    EXPECT_TRUE(dwarf_is_supported_version(3));
    EXPECT_FALSE(dwarf_is_supported_version(4));
}

TEST_F(Driver, DwarfValueNames)
{
    // The bool chooses between the full name and the name without its DW_ prefix. An unlisted
    // value is shown as eight hex digits, with a note if it lies in the user range of its table;
    // for tags that range starts at 0x4080, so 0x407F gets no note.
    struct {
        const dwarf_name_table_t *table;
        uint32_t value;
        bool prefix;
        const char *want;
    } cases[] = {
        {&dwarf_tag_names, 0x11, true, "DW_TAG_compile_unit"},
        {&dwarf_tag_names, 0x2e, false, "subprogram"},
        {&dwarf_at_names, 0x55, true, "DW_AT_ranges"},
        {&dwarf_form_names, 0x0e, true, "DW_FORM_strp"},
        {&dwarf_op_names, 0x91, true, "DW_OP_fbreg"},
        {&dwarf_op_names, 0x5f, true, "DW_OP_reg15"},
        {&dwarf_lns_names, 12, true, "DW_LNS_set_isa"},
        {&dwarf_lne_names, 2, true, "DW_LNE_set_address"},
        {&dwarf_macinfo_names, 0xff, true, "DW_MACINFO_vendor_ext"},
        {&dwarf_cfa_names, 0, true, "DW_CFA_nop"},
        // Unlisted: below the user range, inside it, a table without one.
        {&dwarf_tag_names, 0x407F, true, "?? 0x0000407F"},
        {&dwarf_tag_names, 0x4080, true, "?? 0x00004080 (user-defined)"},
        {&dwarf_tag_names, 0xFFFF, true, "?? 0x0000FFFF (user-defined)"},
        {&dwarf_at_names, 0x2001, true, "?? 0x00002001 (user-defined)"},
        {&dwarf_form_names, 0x30, true, "?? 0x00000030"},
        {&dwarf_lns_names, 0, true, "?? 0x00000000"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(dwarf_value_name(c.table, c.value, c.prefix), c.want);
    // The name has 12 characters, so two blanks fill it up to 14. A requested width of 500 is cut
    // to 128.
    EXPECT_STREQ(dwarf_value_name_padded(&dwarf_form_names, 1, true, 14), "DW_FORM_addr  ");
    EXPECT_EQ(strlen(dwarf_value_name_padded(&dwarf_form_names, 1, true, 500)), 128u);
}

// Writes 100000 lines of 17 bytes, about 1.7 MB, and reports success whatever happened. A failed
// write must therefore be noticed by the caller from the stream.
bool write_lots(FILE *out, const char *)
{
    for (int i = 0; i < 100000; i++)
        fputs("0123456789abcdef\n", out);
    return true;
}

TEST(DriverDeath, RefusedWriteLeavesNoFile)
{
    ScratchDir dir;
    const std::string target = dir / "out.elf";
    write_file(target, "old");
    // Runs only in the child process of EXPECT_EXIT, so the replaced writer, the ignored signal
    // and the file size limit do not reach other tests.
    auto refused = [&] {
        set_alert_output(alert_to_stderr);
        tess_formats[TESS_FMT_ELF - 1].write = write_lots;
        // By default the signal for passing the file size limit kills the process. Ignored, it
        // lets the write fail with an error that the driver can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        getrlimit(RLIMIT_FSIZE, &lim);
        // Only the soft limit is lowered; the hard limit is passed back as it was read.
        lim.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &lim);
        tess_write_output(TESS_FMT_ELF, target.c_str());
    };
    EXPECT_EXIT(refused(), testing::ExitedWithCode(1), "\\(413\\) write error on");
    // The failed run must leave the old content of the target alone, and the directory listing
    // below must show no extra file beside it.
    EXPECT_EQ(read_file(target), "old");
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.path().c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string>{"out.elf"});
}

TEST(DriverWrite, OutputReplacesTheTargetWhole)
{
    ScratchDir dir;
    const std::string target = dir / "out.elf";
    write_file(target, "old");
    // This test runs in the test process itself, so the real writer is saved and put back for the
    // tests that follow.
    bool (*saved)(FILE *, const char *) = tess_formats[TESS_FMT_ELF - 1].write;
    tess_formats[TESS_FMT_ELF - 1].write = [](FILE *out, const char *) {
        fputs("new", out);
        return true;
    };
    tess_driver_reset();
    tess_write_output(TESS_FMT_ELF, target.c_str());
    tess_formats[TESS_FMT_ELF - 1].write = saved;
    // Writing and putting in place are separate steps: until tess_finish_outputs(true) is called,
    // the target keeps its old content.
    EXPECT_EQ(read_file(target), "old") << "in place only at the end of a run that succeeded";
    tess_finish_outputs(true);
    EXPECT_EQ(read_file(target), "new");
    ASSERT_EQ(tess_driver.written.size(), 1u);
    tess_driver_reset();
}

} // namespace

namespace {

TEST(DriverDeath, FailedReadFailsWithoutOutput)
{
    ScratchDir dir;
    write_file(dir / "m.tmf", "%TMF\n");
    const std::string out = dir / "out";
    auto runIt = [&] {
        set_alert_output(alert_to_stderr);
        // A reader that fails at once, so the run has input and output arguments but never gets a
        // loaded model.
        tess_formats[TESS_FMT_TMF - 1].read = [](FILE *, const char *) { return false; };
        // Held in a local because args stores only the pointer into this string.
        const std::string in = dir / "m.tmf";
        const char *args[] = {"--code-spaces=1", "--data-spaces=2", in.c_str(), "-oelf", out.c_str()};
        // Turns a returned 1 into exit code 7, so the test can tell an orderly return from
        // tess_run apart from an exit with code 1 somewhere inside it.
        exit(tess_run(5, args) == 1 ? 7 : 8);
    };
    EXPECT_EXIT(runIt(), testing::ExitedWithCode(7), "");
    struct stat st;
    // The output name has no extension, so a written file would be out.elf. The check runs in the
    // parent, after the child has ended.
    EXPECT_NE(stat((out + ".elf").c_str(), &st), 0);
}

} // namespace
