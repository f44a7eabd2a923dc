/*
 * Gives each test a fresh temporary directory and runs an installed program inside it through the
 * shell. SetUp makes the directory and must come first, since the other methods put dir in front
 * of the names they are given. run passes input and collects both output streams through files in
 * that same directory, which TearDown deletes.
 */
#include "run_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

std::string not_text(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; i++)
        bytes += static_cast<char>((i * 7919 + i / 13) & 0xFF);
    return bytes;
}

void ProgramTest::SetUp()
{
    char tmpl[] = "/tmp/qv8_prog_XXXXXX";
    const char *d = mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = d;
}

void ProgramTest::TearDown()
{
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
}

void ProgramTest::write(const std::string &name, const std::string &contents)
{
    std::string path = dir + "/" + name;
    size_t slash = path.rfind('/');
    std::string mk = "mkdir -p '" + path.substr(0, slash) + "'";
    ASSERT_EQ(system(mk.c_str()), 0);
    std::ofstream f(path, std::ios::binary);
    f << contents;
}

std::string ProgramTest::read(const std::string &name) const
{
    std::ifstream f(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool ProgramTest::exists(const std::string &name) const
{
    struct stat st;
    return stat((dir + "/" + name).c_str(), &st) == 0;
}

run_result_t ProgramTest::run(const std::string &program, const std::string &args, const std::string &input)
{
    write(".stdin", input);
    std::string cmd = "cd '" + dir + "' && '" QV8_VERSION_DIR "/zep/bin/" + program + "' " + args +
                      " <.stdin >.stdout 2>.stderr";
    int rc = system(cmd.c_str());
    run_result_t r;
    // A program killed by a signal counts as 128 plus the signal number, so signal 11 gives 139
    // and cannot be taken for an exit status of 0 or 1.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    r.out = read(".stdout");
    r.err = read(".stderr");
    return r;
}
