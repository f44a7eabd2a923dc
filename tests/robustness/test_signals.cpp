// A driver (or the outliner) stopped by SIGTERM or SIGINT while a pass
// runs, zepc18 by SIGPIPE too: it ends the pass before it removes its
// temporaries, so nothing runs on as an orphan over files that are gone;
// and a background job, started with SIGINT ignored, still ends cleanly on
// SIGTERM. The assembler, linker and librarian stopped by SIGTERM or
// SIGPIPE while they write leave none of what they were writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "test_install.h"

namespace fs = std::filesystem;

namespace {

// Waits up to ten seconds for pid to end; kills it if it has not.
bool endsWithin10s(pid_t pid, int *st)
{
    pid_t done = 0;
    for (int i = 0; i < 400 && done == 0; i++) {
        done = waitpid(pid, st, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (done == pid)
        return true;
    kill(pid, SIGKILL);
    waitpid(pid, st, 0);
    return false;
}

class DriverSignals : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8signals-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        install = lay_out_test_installation(root + "/inst", QV8_VERSION_DIR,
                                            {"zepc18", "bin/qv8-cc", "zep-as/bin/zep-as", "bin/qv8-ar", "qel/bin/qel-pa"},
                                            {"qv8", "zepc", "macrion", "p1", "clang", "tavro", "cgzep18", "aszep18",
                                             "bindle", "romforge", "tessel", "shelvar", "qel/bin/qel-ld"},
                                            QV8_STANDIN);
        // qv8 itself in front of a waiting zepc18: a second installation,
        // since the first stands in for qv8.
        forwarder = lay_out_test_installation(root + "/fwd", QV8_VERSION_DIR, {"qv8"}, {"zepc18", "zepc"}, QV8_STANDIN);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override
    {
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        dir = w.dir;
        tmp = w.tmp;
        log = w.log;
        std::ofstream(dir + "/t.as") << "\tpsect\ttext,class=CODE,reloc=2\n\tnop\n";
        std::ofstream(dir + "/t.c") << "int x;\n";
        std::ofstream(dir + "/zep.lib", std::ios::binary) << std::string(4, '\0'); // no modules
    }
    void TearDown() override { unsetenv("QV8_STANDIN_WAIT"); }

    // The driver started in dir, SIGINT ignored when asked; its id.
    pid_t start(const std::string &program, const std::vector<std::string> &args, bool ignore_sigint) const
    {
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        if (ignore_sigint)
            signal(SIGINT, SIG_IGN);
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The id the waiting stand-in wrote, 0 when none came.
    long waiting_standin() const
    {
        const std::string waitfile = log + ".wait";
        long id = 0;
        for (int i = 0; i < 400 && id <= 0; i++) {
            if (FILE *f = fopen(waitfile.c_str(), "r")) {
                if (fscanf(f, "%ld", &id) != 1)
                    id = 0;
                fclose(f);
            }
            if (id <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return id;
    }
    // A process that is gone or has only its exit status left.
    static bool ended(long id)
    {
        std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }
    bool temporaries_left() const { return !fs::is_empty(tmp); }

    static inline std::string root;
    static inline test_install_t install, forwarder;
    std::string dir, tmp, log;
};

TEST_F(DriverSignals, TheRunningPassEndsWithTheDriver)
{
    const struct {
        const char *driver; // below the version directory
        std::vector<std::string> args;
        const char *pass; // the stand-in the driver waits on
        bool forwarded;   // run from the installation with qv8 itself
    } drivers[] = {
        {"zep/bin/zepc18", {"--chip=18F452", "t.as"}, "aszep18", false},
        {"zep/bin/qv8", {"--chip=18f452", "t.c"}, "zepc18", true},
        {"bin/qv8-cc", {"-mcpu=18f452", "t.c"}, "qv8", false},
        {"zep-as/bin/zep-as", {"-mcpu=18F452", "t.as"}, "qv8", false},
        {"bin/qv8-ar", {"-t", "zep.lib"}, "shelvar", false},
        // The outliner in front of its linker.
        {"qel/bin/qel-pa", {"--", "@VERSION/qel/bin/qel-ld", "t.o", "-o", "t.elf"}, "qel-ld", false},
    };
    const struct {
        int signal;
        bool ignore_sigint; // as a script's background job starts
        int status;
        const char *only; // the one driver that takes the signal so, or null
    } stops[] = {{SIGTERM, false, 15, nullptr},
                 {SIGINT, false, 2, nullptr},
                 {SIGTERM, true, 15, nullptr},
                 // its standard output a pipe that was closed
                 {SIGPIPE, false, 13, "zep/bin/zepc18"}};
    for (const auto &d : drivers)
        for (const auto &s : stops) {
            if (s.only && std::string(s.only) != d.driver)
                continue;
            SCOPED_TRACE(std::string(d.driver) + " " + strsignal(s.signal) + (s.ignore_sigint ? ", SIGINT ignored" : ""));
            fs::remove(log);
            fs::remove(log + ".wait");
            setenv("QV8_STANDIN_WAIT", d.pass, 1);
            const std::string version_dir = (d.forwarded ? forwarder : install).version_dir;
            const std::string program = version_dir + "/" + d.driver;
            if (!fs::exists(program))
                continue; // built without it
            std::vector<std::string> args = d.args;
            for (std::string &a : args)
                if (a.rfind("@VERSION", 0) == 0)
                    a = version_dir + a.substr(8);
            const pid_t pid = start(program, args, s.ignore_sigint);
            ASSERT_GT(pid, 0);
            const long pass = waiting_standin();
            ASSERT_GT(pass, 0) << "the driver did not reach its pass";
            kill(pid, s.signal);
            int st = 0;
            if (!endsWithin10s(pid, &st)) {
                ADD_FAILURE() << "the driver did not end";
            } else {
                EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == s.status) << st;
            }
            if (pass > 0) {
                bool gone = ended(pass);
                for (int i = 0; i < 80 && !gone; i++) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                    gone = ended(pass);
                }
                EXPECT_TRUE(gone) << "the pass runs on";
                if (!gone)
                    kill(static_cast<pid_t>(pass), SIGKILL);
            }
            EXPECT_FALSE(temporaries_left());
            for (const fs::directory_entry &e : fs::directory_iterator(dir))
                EXPECT_NE(e.path().filename().string().rfind("__pa_temp_", 0), 0u) << e.path();
            for (const fs::directory_entry &e : fs::directory_iterator(tmp))
                fs::remove_all(e.path());
        }
}

// The files of a directory, hidden ones too.
std::set<std::string> filesIn(const std::string &dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Each program keeps an output it has not finished open while it writes
// more than a pipe holds to its standard output or error, a pipe nobody
// reads: it blocks there until the signal comes, SIGTERM sent or SIGPIPE
// from the pipe's closing. It ends by that signal, and the directory holds
// what it held before.
TEST(ToolSignals, AnEndingSignalRemovesWhatTheToolWasWriting)
{
    const std::string bin = std::string(QV8_VERSION_DIR) + "/zep/bin/";
    std::string tmpl = "/tmp/qv8toolsignals-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    {
        // a warning for each line, the cross reference open meanwhile
        std::ofstream big(dir + "/big.as");
        big << "\tpsect\ttext,class=CODE,reloc=2\n";
        for (int i = 0; i < 3000; i++)
            big << "\tmovwf\t0x20\n";
        // a map of many symbols, the linked object open meanwhile
        std::ofstream syms(dir + "/syms.as");
        syms << "\tpsect\ttext,class=CODE,reloc=2\n";
        for (int i = 0; i < 3000; i++)
            syms << "\tglobal\tlabel_with_a_long_name_" << i << "\nlabel_with_a_long_name_" << i << ":\n\tnop\n";
        std::ofstream(dir + "/zep.lib", std::ios::binary) << std::string(4, '\0'); // no modules
    }
    const std::string make = "cd " + dir + " && " + bin + "aszep18 -18F452 syms.as >/dev/null 2>&1";
    ASSERT_EQ(system(make.c_str()), 0);
    // the new library open while a message for each missing module is said
    std::vector<std::string> missing = {"d", "zep.lib"};
    for (int i = 0; i < 1500; i++)
        missing.push_back("module_with_a_rather_long_name_number_" + std::to_string(i));
    const struct {
        const char *program;
        std::vector<std::string> args;
        int term_status;
    } tools[] = {
        {"aszep18", {"-18F452", "-no_trans", "-C", "big.as"}, 15},
        {"bindle", {"-M", "syms.obj"}, 15},
        {"shelvar", missing, 4},
    };
    const std::set<std::string> before = filesIn(dir);
    for (const auto &t : tools)
        for (int sig : {SIGTERM, SIGPIPE}) {
            SCOPED_TRACE(std::string(t.program) + " " + strsignal(sig));
            const std::string program = bin + t.program;
            int out[2];
            ASSERT_EQ(pipe(out), 0);
            const pid_t pid = fork();
            if (pid == 0) {
                signal(SIGPIPE, SIG_DFL);
                const int null = open("/dev/null", O_RDONLY);
                if (null < 0 || chdir(dir.c_str()) != 0)
                    _exit(127);
                dup2(null, 0);
                dup2(out[1], 1);
                dup2(out[1], 2);
                close(out[0]);
                close(out[1]);
                std::vector<char *> argv = {const_cast<char *>(program.c_str())};
                for (const std::string &a : t.args)
                    argv.push_back(const_cast<char *>(a.c_str()));
                argv.push_back(nullptr);
                execv(program.c_str(), argv.data());
                _exit(127);
            }
            ASSERT_GT(pid, 0);
            close(out[1]);
            bool writing = false;
            for (int i = 0; i < 400 && !writing; i++) {
                writing = filesIn(dir) != before;
                if (!writing)
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            EXPECT_TRUE(writing) << "no output begun";
            if (sig == SIGTERM)
                kill(pid, SIGTERM);
            else
                close(out[0]);
            int st = 0;
            if (!endsWithin10s(pid, &st)) {
                ADD_FAILURE() << "the program did not end";
            } else {
                if (sig == SIGPIPE)
                    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
                else
                    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == t.term_status) << st;
            }
            if (sig == SIGTERM)
                close(out[0]);
            const std::set<std::string> after = filesIn(dir);
            for (const std::string &f : after)
                EXPECT_TRUE(before.count(f)) << f << " left behind";
            for (const std::string &f : after)
                if (!before.count(f))
                    fs::remove(dir + "/" + f);
        }
    fs::remove_all(dir);
}

} // namespace
