/*
 * Drives the command-line layer from both ends: argument lists are expanded or read back from
 * files and standard input, and a probe program is started to report what a child really receives.
 * Arguments pass from a test through command files or cmdline_spawn and return as vectors of
 * strings, which are compared with what went in. The fixture lends standard input to getargs for
 * one call at a time, and it names the report file to the probe in an environment variable that
 * must be set before the spawn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <stdio_ext.h>
#include <unistd.h>

#include "alert.h"
#include "cmdline.h"
#include "osdep.h"
#include "qvdebug.h"
#include "run_scope.h"
#include "vector.h"

namespace {

const char *const probe = CMDLINE_PROBE;

// Consumes the vector: the strings are copied out before vec_free, so the caller must not use v
// afterwards.
std::vector<std::string> strings_of(vec_t *v)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(static_cast<const char *>(vec_elementAt(v, i)));
    vec_free(v);
    return out;
}

// cmdline_expand of the arguments after a program name.
std::vector<std::string> expand(std::vector<std::string> args, cmdline_arg_fn callback = nullptr)
{
    std::vector<const char *> argv = {"/bin/prog"};
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    return strings_of(cmdline_expand(static_cast<int>(argv.size()), argv.data(), callback));
}

// Arguments that a driver's command file has to carry unchanged.
const std::vector<std::string> awkward = {
    "plain",        "two words",   "tab\there",  "line\nbreak", "cr\rin",       "cr at end\r",
    "end\\",        "\\\\net\\sh", "q\"uote",    "it's",        "\\\"",         "\\ ",
    "\\'",          "  lead",      "trail  ",    "",            "@not-a-file",  "\"quoted\"",
    "'single'",     "a\\tb",       "C:\\dir\\x", "\\",          "mixed \"q\" 'r' \\ \t\n end",
};

class Cmdline : public RunScope {
protected:
    // getargs over a file given as standard input.
    std::vector<std::string> getargs_from(const std::string &path, int oneline = 0)
    {
        // Standard input is process-wide, so its descriptor is saved and put back around getargs.
        // The stdin stream also keeps the end-of-file mark of an earlier read, and without
        // clearerr the next read could end at once.
        int saved = dup(0);
        int fd = open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        dup2(fd, 0);
        close(fd);
        clearerr(stdin);
        char **args = getargs(oneline, "prog");
        __fpurge(stdin); // what was read ahead belongs to this file
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
        std::vector<std::string> out;
        // The count includes the program name, so the arguments run from index 1 and the null
        // terminator stands at args[getargs_count()].
        EXPECT_STREQ(args[0], "prog");
        for (int i = 1; i < getargs_count(); i++)
            out.push_back(args[i]);
        EXPECT_EQ(args[getargs_count()], nullptr);
        return out;
    }

    void write_cmdfile(const std::string &path, const std::vector<std::string> &args)
    {
        std::string text;
        for (const std::string &a : args) {
            // Each argument takes one entry of the file, so a line break inside an argument
            // depends on the quoting done here. The returned line is the caller's to free.
            char *line = cmdline_cmdfile_line(a.c_str());
            text += line;
            text += '\n';
            free(line);
        }
        write_file(path, text);
    }

    // Runs options through cmdline_spawn with the probe's report collected.
    int spawn(const std::vector<std::string> &args, cmdline_cmdfile_mode_t mode, int verbosity = 0)
    {
        env.set("CMDLINE_PROBE_OUT", (dir / "report").c_str());
        // The first option is the program to run. The vector holds pointers into args, which stays
        // alive until cmdline_spawn has returned.
        vec_t *options = vec_new();
        vec_add(options, const_cast<char *>(probe));
        for (const std::string &a : args)
            vec_add(options, const_cast<char *>(a.c_str()));
        int status = cmdline_spawn(options, mode, verbosity);
        vec_free(options);
        return status;
    }
};

TEST_F(Cmdline, CommandFileContents)
{
    // A backslash escapes a blank, a quote or another backslash but is an ordinary character
    // before a letter, so C:\dir\file.c is unchanged while \\server loses one. A newline closes an
    // open quote. Files named inside a file are expanded in turn, but one that is already being
    // read stays as the word @cmd-a, whether met directly or through cmd-c; otherwise the
    // expansion would never end.
    struct {
        const char *contents;
        std::vector<std::string> args;
    } cases[] = {
        {"-a \"b c\" d\\ e\n", {"-a", "b c", "d e"}},
        {"x\n\n  y  \n", {"x", "y"}},
        {"'it\"s' \"a'b\"", {"it\"s", "a'b"}},
        {"a\tb\tc", {"a", "b", "c"}},
        {"a b\r\nc\r\n", {"a", "b", "c"}},
        {"C:\\dir\\file.c \\\\server\\share", {"C:\\dir\\file.c", "\\server\\share"}},
        {"\"open quote\nnext", {"open quote", "next"}},
        {"@cmd-b z", {"from b", "z"}},
        {"self @cmd-a", {"self", "@cmd-a"}},
        {"@cmd-c", {"c", "@cmd-a"}},
    };
    write_file("cmd-b", "\"from b\"\n");
    write_file("cmd-c", "c @cmd-a\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contents);
        write_file("cmd-a", c.contents);
        EXPECT_EQ(expand({"@cmd-a"}), c.args);
    }
}

TEST_F(Cmdline, DirectArguments)
{
    // An @ word that cannot be read as a file, such as a missing one or the directory in @., stays
    // an ordinary argument. An empty argument is dropped.
    struct {
        std::vector<std::string> given, expanded;
    } cases[] = {
        {{"@missing", "@", ""}, {"@missing", "@"}},
        {{"\\\\net\\share"}, {"\\net\\share"}},
        {{"a\\ b", "q\\\"", "\\'s", "\\x"}, {"a b", "q\"", "'s", "\\x"}},
        {{"@."}, {"@."}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(c.given), c.expanded);
}

// Global because the callback is a plain function pointer, so the lambda can capture nothing.
std::vector<std::string> seen;

TEST_F(Cmdline, CallbackSeesArgumentsAsGiven)
{
    write_file("f", "b\\ c\n");
    seen.clear();
    EXPECT_EQ(expand({"a\\ x", "@f"}, [](const char *arg) { seen.push_back(arg); }),
              (std::vector<std::string>{"a x", "b c"}));
    // A direct argument reaches the callback with its backslash still in place, and @f is seen as
    // well as the word read from it. That word has already lost its backslash.
    EXPECT_EQ(seen, (std::vector<std::string>{"a\\ x", "@f", "b c"}));
}

TEST_F(Cmdline, ProgramNameAndDebugOption)
{
    EXPECT_EQ(cmdline_progname(), nullptr);
    EXPECT_EQ(expand({"x"}), std::vector<std::string>{"x"});
    EXPECT_STREQ(cmdline_progname(), "prog");
    // The name is the last path component of argv[0] in the first expansion; a later call does not
    // replace it.
    const char *other[] = {"/usr/bin/other", "y"};
    vec_free(cmdline_expand(2, other, nullptr));
    EXPECT_STREQ(cmdline_progname(), "prog");

    EXPECT_FALSE(cmdline_debug_option_seen());
    EXPECT_EQ(expand({"--qvdebug=on", "z"}), (std::vector<std::string>{"--qvdebug=on", "z"}));
    EXPECT_TRUE(cmdline_debug_option_seen());
    EXPECT_EQ(db_get_flags(), QVDEBUG_TRACE);
    std::string trace = read_file("driver-1.out");
    // cmdline_args traces what it expanded.
    const char *argv[] = {"prog", "k"};
    vec_free(cmdline_args(2, argv));
    EXPECT_EQ(read_file("driver-1.out"), trace + "\nAPP: DRIVER\nARGS: k\n");
}

// What a driver writes reads back the same, through getargs and through
// expansion, as when the arguments are passed directly.
TEST_F(Cmdline, CommandFilesRoundTrip)
{
    write_cmdfile(dir / "args.cmd", awkward);
    EXPECT_EQ(getargs_from(dir / "args.cmd"), awkward);
    // Expansion takes the words as read; only the empty argument, which a
    // command file cannot hold, is lost.
    std::vector<std::string> exact;
    for (const std::string &a : awkward)
        if (!a.empty())
            exact.push_back(a);
    EXPECT_EQ(expand({"@" + dir / "args.cmd"}), exact);
}

TEST_F(Cmdline, BlankArgumentIsQuotedAndEscaped)
{
    char *line = cmdline_cmdfile_line("a b");
    EXPECT_STREQ(line, "\"a\\ b\"");
    free(line);
}

TEST_F(Cmdline, ReadingOneLine)
{
    write_file("in", "a b\nc\n");
    // With oneline set, reading ends at the first unescaped newline and c is left over. The
    // __fpurge in getargs_from discards it, or the next call could start with it.
    EXPECT_EQ(getargs_from("in", 1), (std::vector<std::string>{"a", "b"}));
    // An escaped newline continues the line.
    write_file("in", "a \"b\\\nc\" d\ne\n");
    EXPECT_EQ(getargs_from("in", 1), (std::vector<std::string>{"a", "b\nc", "d"}));
    write_file("in", "");
    EXPECT_EQ(getargs_from("in"), std::vector<std::string>{});
}

TEST_F(Cmdline, ManyArgumentsGrowTheArray)
{
    std::string text;
    for (int i = 0; i < 2500; i++)
        text += std::to_string(i) + "\n";
    write_file("in", text);
    std::vector<std::string> args = getargs_from("in");
    ASSERT_EQ(args.size(), 2500u);
    EXPECT_EQ(args[2499], "2499");
    getargs_add("more");
    // The program name, the 2500 arguments read and the one just added make 2502.
    EXPECT_EQ(getargs_count(), 2502);
}

TEST_F(Cmdline, TooLongArgument)
{
    // An argument holds at most 2047 characters. The 2100 x's are cut to that and the remainder of
    // their line is lost, "rest" included, while 2047 y's fit whole. The error is recorded, but
    // reading goes on with the next line.
    write_file("in", std::string(2100, 'x') + " rest\nnext\n" + std::string(2047, 'y') + "\n");
    testing::internal::CaptureStderr();
    std::vector<std::string> args = getargs_from("in");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("(917) argument too long"), std::string::npos) << err;
    EXPECT_TRUE(alert_has_errors());
    EXPECT_EQ(args, (std::vector<std::string>{std::string(2047, 'x'), "next", std::string(2047, 'y')}));
}

TEST_F(Cmdline, CommandFileOnlyWhenTheLineIsTooLong)
{
    // Arguments of 99 characters, then one that fills the line.
    size_t room = osd_max_cmdline() - strlen(probe) - 1; // the length that still runs directly
    for (size_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // The probe adds to an existing report, so the one from the previous round must go before
        // raw can hold a single entry.
        remove((dir / "report").c_str());
        // Each 99-character argument costs 100 with its separator. For a room of 1234 there are 11
        // of them, 1100 in all, and a last argument of 134 fills the line exactly; extra then adds
        // the one character that no longer fits.
        std::vector<std::string> args(room / 100 - 1, std::string(99, 'z'));
        args.push_back(std::string(room % 100 + 100 + extra, 'y'));
        ASSERT_EQ(spawn(args, CMDFILE_AUTO), 0);
        ProbeReport report = read_probe_report(dir / "report");
        ASSERT_EQ(report.raw.size(), 1u);
        if (extra == 0) {
            EXPECT_EQ(report.raw[0], args);
        } else {
            ASSERT_EQ(report.raw[0].size(), 1u);
            EXPECT_EQ(report.raw[0][0].substr(0, 1), "@");
            EXPECT_EQ(report.raw[0][0].substr(report.raw[0][0].size() - 4), ".cmd");
        }
        EXPECT_EQ(report.expanded[0], args);
    }
}

// The child sees the same arguments whether they came directly or through
// a command file; directly they are the options as they are.
TEST_F(Cmdline, SpawnedArgumentsAgree)
{
    ASSERT_EQ(spawn(awkward, CMDFILE_NEVER), 0);
    ASSERT_EQ(spawn(awkward, CMDFILE_ALWAYS), 0);
    // Both runs are in one report: entry 0 came directly, entry 1 through the command file.
    ProbeReport report = read_probe_report(dir / "report");
    ASSERT_EQ(report.raw.size(), 2u);
    EXPECT_EQ(report.raw[0], awkward);
    ASSERT_EQ(report.expanded.size(), 2u);
    EXPECT_EQ(report.expanded[1], report.expanded[0]);
}

TEST_F(Cmdline, Verbosity)
{
    env.set("CMDLINE_PROBE_SAY", "1");
    // At 1 the command is echoed ahead of the child's output, at 0 just the child's output shows,
    // and at -1 that is discarded too.
    struct {
        int verbosity;
        cmdline_cmdfile_mode_t mode;
        bool echoed, child_output;
    } cases[] = {
        {1, CMDFILE_NEVER, true, true},
        {1, CMDFILE_ALWAYS, true, true},
        {0, CMDFILE_NEVER, false, true},
        {-1, CMDFILE_NEVER, false, false},
        {-1, CMDFILE_ALWAYS, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.verbosity * 10 + c.mode);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(spawn({"a", "b c"}, c.mode, c.verbosity), 0);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        // The echo joins the arguments with blanks and adds no quotes, so "b c" looks like two
        // words. With a command file it shows the @ name, then the contents in brackets.
        std::string echo = std::string(probe) + (c.mode == CMDFILE_NEVER ? " a b c\n" : " @");
        EXPECT_EQ(out.find(echo) == 0, c.echoed) << out;
        if (c.echoed && c.mode == CMDFILE_ALWAYS) {
            EXPECT_NE(out.find(".cmd [ a b c ]\n"), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("out\n") != std::string::npos, c.child_output) << out;
        EXPECT_EQ(err, c.child_output ? "err\n" : "");
    }
    // The standard streams are back.
    testing::internal::CaptureStdout();
    printf("back\n");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
}

TEST_F(Cmdline, SpawnFailures)
{
    env.set("CMDLINE_PROBE_EXIT", "3");
    EXPECT_EQ(spawn({"x"}, CMDFILE_AUTO), 3);

    testing::internal::CaptureStderr();
    EXPECT_EQ(cmdline_spawn(nullptr, CMDFILE_AUTO, 0), 1);
    vec_t *empty = vec_new();
    EXPECT_EQ(cmdline_spawn(empty, CMDFILE_AUTO, 0), 1);
    vec_add(empty, const_cast<char *>("/nonexistent/tool"));
    EXPECT_EQ(cmdline_spawn(empty, CMDFILE_NEVER, 0), 1);
    EXPECT_EQ(cmdline_spawn(empty, static_cast<cmdline_cmdfile_mode_t>(7), 0), 1);
    vec_free(empty);
    std::string err = testing::internal::GetCapturedStderr();
    const char *name = osd_tool_name();
    std::string no_input = std::string(name) + ": fatal error: no input files\nprogram terminated.\n";
    // The null list and the empty one print the same text, so it must stand twice at the very
    // start.
    EXPECT_EQ(err.find(no_input + no_input), 0u) << err;
    EXPECT_NE(err.find(": fatal error: Could not run \"/nonexistent/tool\""), std::string::npos) << err;
}

TEST_F(Cmdline, SpawnIsTraced)
{
    db_parse_options("--qvdebug=on");
    // The command file is forced because so short a line would run directly under CMDFILE_AUTO,
    // leaving no file name or contents to trace.
    ASSERT_EQ(spawn({"x y"}, CMDFILE_ALWAYS), 0);
    std::string trace = read_file("driver-1.out");
    for (const char *text : {"ENTER cmdline_spawn(", "Command file name: \"", "Writing option to command file: \"x\\ y\"",
                             "Executing: ", "ENTER cmdline_exe(", "Execution returned 0", "EXIT cmdline_exe() -> 0",
                             "Returning status: 0", "EXIT cmdline_spawn() -> 0"})
        EXPECT_NE(trace.find(text), std::string::npos) << text << "\n" << trace;
}

// A program started without arguments on a terminal prompts for each line.
TEST_F(Cmdline, PromptOnTerminal)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio;
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    // With echo on, the typed input would come back in the output, and output processing would
    // turn each newline into a carriage return and newline. Either would break the exact
    // comparison at the end.
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addclose(&actions, master);
    char *const argv[] = {const_cast<char *>(probe), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, probe, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own slave descriptor, or reading the master would not end when
    // the child exits and the loop would wait out its five seconds.
    close(fd);

    // The last character is Control-D, which a terminal takes as end of file because it comes at
    // the start of a line. The string's terminating zero is not sent.
    const char input[] = "a 'b c'\nd\n\x04";
    ASSERT_EQ(write(master, input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
    std::string output;
    pollfd pfd = {master, POLLIN, 0};
    char buf[256];
    while (poll(&pfd, 1, 5000) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        output.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    // There are three prompts for two lines because the read that meets end of file prompts as
    // well. The arguments are printed after all input is taken, so the prompts stand together.
    EXPECT_EQ(output, "probe> probe> probe> [a]\n[b c]\n[d]\n");
}

vec_t *probe_options(vec_t *args)
{
    vec_t *options = vec_new();
    // The arguments arrive already expanded; the program has to go in front of them, as
    // cmdline_spawn runs the first entry.
    vec_add(options, const_cast<char *>(probe));
    vec_addAll(options, args);
    return options;
}

TEST_F(Cmdline, Driver)
{
    env.set("CMDLINE_PROBE_OUT", (dir / "report").c_str());
    env.set("CMDLINE_PROBE_EXIT", "5");
    write_file("more", "c\\ d\n");
    const char *argv[] = {"/bin/qv8-cc", "a", "@more"};
    int verbosity = 0;
    EXPECT_EQ(cmdline_driver(3, argv, probe_options, CMDFILE_AUTO, &verbosity), 5);
    ProbeReport report = read_probe_report(dir / "report");
    ASSERT_EQ(report.raw.size(), 1u);
    EXPECT_EQ(report.raw[0], (std::vector<std::string>{"a", "c d"}));
}

vec_t *options_with_error(vec_t *args)
{
    // The list is still complete after the alert, so it is the recorded error that must keep the
    // child from being started.
    alert(917);
    return probe_options(args);
}

TEST_F(Cmdline, DriverWithErrorsRunsNothing)
{
    env.set("CMDLINE_PROBE_OUT", (dir / "report").c_str());
    const char *argv[] = {"/bin/qv8-cc", "a"};
    int verbosity = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cmdline_driver(2, argv, options_with_error, CMDFILE_AUTO, &verbosity), 1);
    testing::internal::GetCapturedStderr();
    // The probe would have created the report, so its absence shows that nothing ran.
    EXPECT_EQ(access((dir / "report").c_str(), F_OK), -1);
}

} // namespace
