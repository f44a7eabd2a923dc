// The test front end's program: acts as "p1" (C90, on macrion's output) or
// "clang" (C99, preprocessing with libclang) by the name it runs as.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cfe.h"
#include "cmdline.h"
#include "vector.h"

// Doesn't return: exit flushes the stdio streams and ends the process, so code after a call is
// never reached.
void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "cfe";
}

namespace {

// Ends the run with 2, the status main also gives for wrong usage and unreadable input. Since it
// never returns, callers such as value() go on as if the bad case had been ruled out.
[[noreturn]] void unsupported(const std::string &option)
{
    fprintf(stderr, "cfe: unsupported option %s\n", option.c_str());
    exit(2);
}

// With a start position of 0, rfind can match only at index 0, so a mismatch doesn't search the
// rest of the string.
bool startsWith(const std::string &s, const char *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Options of the p1 list that change nothing here.
bool p1Ignored(const std::string &a)
{
    // These are compared whole, so "-M" here doesn't let "-MF" through.
    static const char *const exact[] = {"--richp1", "--leanp1", "-son", "-soff", "-v",      "-E1",   "-S",
                                        "-strict",  "-u",       "-fp",  "--minzor", "--shroud", "-M",  "-B",
                                        "-Y",       "-r",       "-J"};
    for (const char *e : exact)
        if (a == e)
            return true;
    // Some of these prefixes also cover options that do have an effect: "-W" matches "-Werror",
    // "--longlong=" matches "--longlong=1" and "-Q" matches a keyword definition. parseP1Args has
    // to test for those before it calls p1Ignored.
    static const char *const prefixes[] = {"--cmode=", "-T", "--longlong=", "-Q", "-N", "-c", "-p", "--cfgdata=",
                                           "--cfgmap=", "--chipinfo=", "-G", "--warn", "--msg", "--err", "-W",
                                           "--qvdebug="};
    for (const char *p : prefixes)
        if (startsWith(a, p))
            return true;
    // The caller refuses what reaches this point, so a new option must be listed here or handled
    // before the call.
    return false;
}

// Sorts the arguments into settings, ignored options and file names. c99 is left false, which is
// what makes this program parse as C90.
void parseP1Args(const std::vector<std::string> &args, cfe_job_t &job)
{
    std::vector<std::string> files;
    for (const std::string &a : args) {
        // The order of the tests matters: options with an effect come first, then unknown ones are
        // refused, then the ignored ones are dropped. A lone "-" is one character long, so it
        // counts as a file name.
        if (a == "-w")
            job.nowarn = true;
        else if (a == "--longlong=1")
            job.longLong = true;
        else if (startsWith(a, "-Q") && a.find(',') != std::string::npos)
            job.qualifiers.push_back(a.substr(2));
        else if (a == "-Werror")
            job.werror = true;
        else if (a.size() > 1 && a[0] == '-' && !p1Ignored(a))
            unsupported(a);
        else if (a.size() > 1 && a[0] == '-')
            continue;
        else
            files.push_back(a);
    }
    // Two names are enough. The optional third, the work file, is accepted but not read.
    if (files.size() < 2) {
        fprintf(stderr, "cfe: usage: p1 [options] input.pre output.p1 [work file]\n");
        exit(2);
    }
    job.input = files[0];
    job.output = files[1];
}

// An option's value joined to it or as the next argument.
std::string value(const std::vector<std::string> &args, size_t &i, const char *option)
{
    // The caller must already have checked that this argument begins with option, as only lengths
    // are compared here. With "-I", the argument "-Iinc" gives "inc" and leaves i alone.
    const std::string &a = args[i];
    if (a.size() > strlen(option))
        return a.substr(strlen(option));
    if (i + 1 >= args.size())
        unsupported(a);
    // i belongs to the caller's loop, so moving it on keeps the value from being read again as an
    // option or file. With "-I" followed by "inc", the loop resumes after "inc".
    return args[++i];
}

void parseClangArgs(const std::vector<std::string> &args, cfe_job_t &job)
{
    bool compile = false;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "-E" || a == "-dM" || a == "--language=assembler-with-cpp")
            unsupported(a);
        if (startsWith(a, "-D") || startsWith(a, "-U") || startsWith(a, "-I")) {
            // Both spellings are passed on in the joined form: "-D" followed by "X=1" becomes
            // "-DX=1".
            const std::string opt = a.substr(0, 2);
            job.clangArgs.push_back(opt + value(args, i, opt.c_str()));
        } else if (startsWith(a, "-isystem")) {
            job.clangArgs.push_back("-isystem");
            job.clangArgs.push_back(value(args, i, "-isystem"));
        } else if (startsWith(a, "--include=")) {
            job.clangArgs.push_back("-include");
            // The 10 characters of "--include=" are cut off, as the name goes to clang as an
            // argument of its own.
            job.clangArgs.push_back(a.substr(10));
        } else if (startsWith(a, "-std=")) {
            job.c99 = a != "-std=c89" && a != "-std=c90" && a != "-std=gnu89";
        } else if (a == "-MD" || a == "-MMD") {
            // Only chooses which headers the rule lists. Whether a rule is written at all depends
            // on -MF having set depfile.
            job.depSystem = a == "-MD";
        } else if (startsWith(a, "-MF")) {
            job.depfile = value(args, i, "-MF");
        } else if (startsWith(a, "-MT")) {
            job.deptarget = value(args, i, "-MT");
        } else if (startsWith(a, "-o")) {
            job.output = value(args, i, "-o");
        } else if (a == "-S") {
            compile = true;
        } else if (a == "-Xclang") {
            // The qualifier keywords and the parser's own switches.
            if (i + 1 >= args.size())
                unsupported(a);
            // The argument after -Xclang is consumed whatever it is, so a parser switch isn't
            // refused as unknown. Only a -Q definition, known by its comma, is kept.
            i++;
            if (startsWith(args[i], "-Q") && args[i].find(',') != std::string::npos)
                job.qualifiers.push_back(args[i].substr(2));
        } else if (a == "-w") {
            job.nowarn = true;
        } else if (a == "-Werror") {
            job.werror = true;
        } else if (a == "--language=c" || startsWith(a, "-W") || a == "-pedantic" || a == "-H" ||
                   startsWith(a, "--qvdebug=")) {
            // "-W" is a prefix test, so it must stay below the test for "-Werror", which would
            // otherwise be dropped here.
            continue;
        } else if (a.size() > 1 && a[0] == '-') {
            unsupported(a);
        } else {
            files.push_back(a);
        }
    }
    if (!compile || files.size() != 1 || job.output.empty()) {
        fprintf(stderr, "cfe: usage: clang [options] -S source.c -o output.p1\n");
        exit(2);
    }
    job.input = files[0];
}

std::string readFile(const std::string &path, bool &ok)
{
    // ok reflects the opening alone. For an empty file the insertion below sets the failbit of s,
    // but str() still gives an empty string and ok stays true.
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written beside the final name and renamed over it once whole.
bool writeFile(const std::string &path, const std::string &text)
{
    // The temporary file lies in the same directory as the target, because rename can't move a
    // file across file systems. mkstemp replaces the six X in tmp itself, so tmp then holds the
    // real name.
    std::string tmp = path + ".cfeXXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    FILE *f = fdopen(fd, "wb");
    const bool written = f && fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closed even when fwrite fell short. The result counts too, since buffered data may reach the
    // disk only here and a full disk may show up no earlier.
    const bool closed = f && fclose(f) == 0;
    if (!written || !closed || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string str(CXString s)
{
    // The characters belong to the CXString, so they are copied before it is disposed of. A null
    // pointer becomes an empty string.
    const char *c = clang_getCString(s);
    std::string r = c ? c : "";
    clang_disposeString(s);
    return r;
}

void printAt(CXSourceLocation loc, const char *kind, const std::string &text)
{
    CXString file;
    unsigned line = 0, column = 0;
    // The presumed location follows line markers, so for preprocessed input a message names the
    // original file and line. Without a file name, the message is printed under "cfe" instead.
    clang_getPresumedLocation(loc, &file, &line, &column);
    const std::string name = str(file);
    if (name.empty())
        fprintf(stderr, "cfe: %s: %s\n", kind, text.c_str());
    else
        fprintf(stderr, "%s:%u:%u: %s: %s\n", name.c_str(), line, column, kind, text.c_str());
}

// clang's messages; true when one is an error.
bool report(CXTranslationUnit tu, const cfe_job_t &job)
{
    bool failed = false;
    for (unsigned i = 0, n = clang_getNumDiagnostics(tu); i < n; i++) {
        CXDiagnostic d = clang_getDiagnostic(tu, i);
        const CXDiagnosticSeverity sev = clang_getDiagnosticSeverity(d);
        const std::string text = str(clang_getDiagnosticSpelling(d));
        const CXSourceLocation loc = clang_getDiagnosticLocation(d);
        // Severity, text and location were all taken out above, so the diagnostic can be released
        // before the tests that skip to the next one.
        clang_disposeDiagnostic(d);
        // The 24-bit integer stands for "short long", which the target has;
        // driver-level notes about the target's libraries mean nothing here.
        if (text == "_BitInt is not supported on this target" || clang_equalLocations(loc, clang_getNullLocation()))
            continue;
        if (sev == CXDiagnostic_Ignored || sev == CXDiagnostic_Note)
            continue;
        if (text == "shift count >= width of type" && cfe_promotedShiftFits(tu, loc))
            continue;
        // clang's words for what is refused anyway; said as every refusal.
        const char *refused = text == "thread-local storage is not supported for the current target" ? "_Thread_local"
                              : text == "function definition is not allowed here"                     ? "a nested function"
                                                                                                       : nullptr;
        // Counts as an error whatever its severity, and neither -w nor -Werror changes that.
        if (refused) {
            printAt(loc, "error", std::string(refused) + " is not supported by the test front end");
            failed = true;
            continue;
        }
        // -Werror wins over -w: with both set, a warning becomes an error here and so isn't
        // silenced by the next test.
        const bool error = sev >= CXDiagnostic_Error || job.werror;
        if (!error && job.nowarn)
            continue;
        printAt(loc, error ? "error" : "warning", text);
        failed = failed || error;
    }
    return failed;
}

// The type sizes the p1 relies on.
bool targetChecked(CXIndex index, const std::string &target)
{
    const char *probe = "char c; short s; int i; long l; long long o; int *p; _BitInt(24) m;\n";
    // The probe is handed over in memory under a made-up name, so no such file has to exist on
    // disk.
    CXUnsavedFile f = {"cfe-target.c", probe, static_cast<unsigned long>(strlen(probe))};
    std::vector<std::string> args = cfe_targetArgs(true, target);
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());
    CXTranslationUnit tu = nullptr;
    if (clang_parseTranslationUnit2(index, "cfe-target.c", argv.data(), static_cast<int>(argv.size()), &f, 1,
                                    CXTranslationUnit_None, &tu) != CXError_Success)
        return false;
    struct want_t {
        const char *name;
        long long size;
    };
    // Sizes in bytes. "m" rules out targets that pad the 24-bit integer to 4. clang_Type_getSizeOf
    // gives a negative number on failure, which matches none of these either.
    static const want_t want[] = {{"c", 1}, {"s", 2}, {"i", 2}, {"l", 4}, {"o", 8}, {"p", 2}, {"m", 3}};
    struct ctx_t {
        bool ok = true;
        bool signedChar = false;
    } ctx;
    clang_visitChildren(
        clang_getTranslationUnitCursor(tu),
        [](CXCursor c, CXCursor, CXClientData d) {
            // A lambda passed as a C callback can't capture, so the results travel through the
            // client data. want can be used inside because it is static.
            auto *x = static_cast<ctx_t *>(d);
            const std::string name = str(clang_getCursorSpelling(c));
            const CXType t = clang_getCursorType(c);
            for (const want_t &w : want)
                if (name == w.name && clang_Type_getSizeOf(t) != w.size)
                    x->ok = false;
            // CXType_Char_S is plain char where it is signed; an unsigned one has another kind.
            // signedChar starts false, so the target fails unless "c" was seen and is signed.
            if (name == "c")
                x->signedChar = clang_getCanonicalType(t).kind == CXType_Char_S;
            return CXChildVisit_Continue;
        },
        &ctx);
    clang_disposeTranslationUnit(tu);
    return ctx.ok && ctx.signedChar;
}

// libclang's targets are taken as they come: the first whose type sizes fit
// is the one the front end parses for. The list comes from the LLVM library
// libclang is linked with; its targets are registered by clang_createIndex.
std::string findTarget(CXIndex index)
{
    using first_t = void *(*)();
    using next_t = void *(*)(void *);
    using name_t = const char *(*)(void *);
    // Looked up at run time among the libraries already loaded. If one of the three is absent, the
    // empty result makes main stop with its message about 16-bit targets.
    auto first = reinterpret_cast<first_t>(dlsym(RTLD_DEFAULT, "LLVMGetFirstTarget"));
    auto next = reinterpret_cast<next_t>(dlsym(RTLD_DEFAULT, "LLVMGetNextTarget"));
    auto name = reinterpret_cast<name_t>(dlsym(RTLD_DEFAULT, "LLVMGetTargetName"));
    if (!first || !next || !name)
        return "";
    std::vector<std::string> names;
    for (void *t = first(); t; t = next(t))
        names.push_back(name(t));
    // Each candidate costs one small parse, and the search ends at the first that fits, so the
    // order of the library's list decides between several.
    for (const std::string &n : names)
        if (targetChecked(index, n))
            return n;
    return "";
}

// "output: source headers" from the files the unit included.
std::string dependencyRule(CXTranslationUnit tu, const cfe_job_t &job)
{
    struct ctx_t {
        CXTranslationUnit tu;
        bool system;
        std::vector<std::string> files;
        std::set<std::string> seen;
    } ctx{tu, job.depSystem, {}, {}};
    clang_getInclusions(
        tu,
        [](CXFile file, CXSourceLocation *stack, unsigned depth, CXClientData d) {
            auto *x = static_cast<ctx_t *>(d);
            // depth is the length of the include stack, which is 0 for the main source.
            if (depth == 0)
                return; // the source itself comes first anyway
            // The start of the header stands for the whole file when asking whether it is a system
            // header.
            const CXSourceLocation at = clang_getLocation(x->tu, file, 1, 1);
            (void)stack;
            if (!x->system && clang_Location_isInSystemHeader(at))
                return;
            const std::string name = str(clang_getFileName(file));
            // A header without guards can be reported more than once. The set drops repeats while
            // the vector keeps the order of first inclusion.
            if (x->seen.insert(name).second)
                x->files.push_back(name);
        },
        &ctx);
    // For output a.p1, source a.c and header b.h, the rule is "a.p1: a.c \" and then "  b.h" on a
    // continuation line.
    std::string rule = (job.deptarget.empty() ? job.output : job.deptarget) + ": " + job.input;
    for (const std::string &f : ctx.files)
        rule += " \\\n  " + f;
    return rule + "\n";
}

} // namespace

// Used for the probe in targetChecked and for the real parse, so the sizes checked are the sizes
// compiled with. "-x c" makes clang read the input as C whatever its extension, and "-nostdinc"
// leaves only the include directories given on the command line.
std::vector<std::string> cfe_targetArgs(bool c99, const std::string &target)
{
    // target is a 16-bit one: 8-bit signed char, 16-bit short, int and
    // pointers, 32-bit long, 64-bit long long.
    return {"-target", target, "-ffreestanding", "-nostdinc", "-fno-spell-checking", "-fgnu-keywords",
            "-fno-caret-diagnostics", c99 ? "-std=c99" : "-std=c89", "-Wno-unknown-attributes", "-x", "c"};
}

// For example "b_,7,near" has the letter "b", the prefix "_" and the keyword "near". It defines
// near, and because of the underscore in the prefix __near too, both as an annotation "cfe-q:b".
std::vector<std::string> cfe_qualifierMacros(const cfe_job_t &job)
{
    // __interrupt(...) carries its arguments for the "[t" use of the pragma.
    std::vector<std::string> d = {"-D__interrupt(...)=__attribute__((annotate(\"cfe-interrupt:\" #__VA_ARGS__)))"};
    // Holds each name already defined, so the first definition of a keyword wins. Starting with
    // __interrupt keeps a -Q entry from replacing the macro above.
    std::set<std::string> seen = {"__interrupt"};
    for (const std::string &q : job.qualifiers) {
        // letter and prefix, message number, keyword
        const size_t comma = q.find(','), last = q.rfind(',');
        // Two separate commas are needed; an entry with fewer is passed over without a message.
        if (q.empty() || comma == std::string::npos || last == comma)
            continue;
        const char letter = q[0];
        const std::string prefix = q.substr(1, comma - 1), keyword = q.substr(last + 1);
        // A macro of one of these names would take the keyword's C meaning away from clang.
        // restrict and inline are keywords only from C99 on, so in C90 they may be defined.
        const bool cKeyword = keyword == "const" || keyword == "volatile" ||
                              (job.c99 && (keyword == "restrict" || keyword == "inline"));
        if (keyword.empty() || cKeyword || !seen.insert(keyword).second)
            continue;
        // The letter "0" gives an empty macro, so the keyword vanishes from the source and leaves
        // no annotation.
        const std::string value =
            letter == '0' ? "" : std::string("__attribute__((annotate(\"cfe-q:") + letter + "\")))";
        d.push_back("-D" + keyword + "=" + value);
        if (prefix.find('_') != std::string::npos && keyword.rfind("__", 0) != 0 && seen.insert("__" + keyword).second)
            d.push_back("-D__" + keyword + "=" + value);
    }
    return d;
}

// Returns 2 for wrong usage or unreadable input, and 1 when there is no fitting target, the source
// is refused or an output can't be written.
int main(int argc, char **argv)
{
    vec_t *expanded = cmdline_args(argc, argv);
    std::vector<std::string> args;
    for (uint32_t i = 0; i < vec_size(expanded); i++)
        args.push_back(static_cast<const char *>(vec_elementAt(expanded, i)));
    // The arguments were copied into strings above, so nothing in args depends on the vector any
    // longer.
    vec_free(expanded);
    // Only the last part of the path counts, so "/x/bin/p1" acts as "p1".
    std::string name = argv[0];
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    cfe_job_t job;
    if (name == "p1") {
        parseP1Args(args, job);
    } else if (name == "clang") {
        parseClangArgs(args, job);
        // Set after the arguments are parsed, so it holds whatever -std= said.
        job.c99 = true;
        job.longLong = true; // C99 has the 64-bit long long
    } else {
        fprintf(stderr, "cfe: run as \"p1\" or \"clang\", not \"%s\"\n", name.c_str());
        return 2;
    }
    bool ok = false;
    const std::string text = readFile(job.input, ok);
    if (!ok) {
        fprintf(stderr, "cfe: can't open %s\n", job.input.c_str());
        return 2;
    }
    const std::string spelt = cfe_hideAsmBlocks(cfe_spellShortLong(text));

    CXIndex index = clang_createIndex(0, 0);
    const std::string target = findTarget(index);
    if (target.empty()) {
        fprintf(stderr, "cfe: libclang has no 16-bit target with the sizes the code generator expects\n");
        return 1;
    }
    // The order matters, as clang applies -D and -U from left to right: the command line's own
    // come last and can undefine a qualifier macro.
    std::vector<std::string> all = cfe_targetArgs(job.c99, target);
    const std::vector<std::string> macros = cfe_qualifierMacros(job);
    all.insert(all.end(), macros.begin(), macros.end());
    all.insert(all.end(), job.clangArgs.begin(), job.clangArgs.end());
    // cargs points into the strings of all, so all must not change from here until the parse is
    // done.
    std::vector<const char *> cargs;
    for (const std::string &a : all)
        cargs.push_back(a.c_str());
    // The name must be the one given to the parse, or libclang would read the file from disk
    // instead of the rewritten text.
    CXUnsavedFile unsaved = {job.input.c_str(), spelt.data(), static_cast<unsigned long>(spelt.size())};
    CXTranslationUnit tu = nullptr;
    // KeepGoing lets the parse go on after a fatal error such as a missing header, so later errors
    // are reported too. Errors in the source still count as success here; report() finds them.
    const CXErrorCode e = clang_parseTranslationUnit2(index, job.input.c_str(), cargs.data(),
                                                      static_cast<int>(cargs.size()), &unsaved, 1,
                                                      CXTranslationUnit_KeepGoing |
                                                          CXTranslationUnit_DetailedPreprocessingRecord,
                                                      &tu);
    if (e != CXError_Success || !tu) {
        fprintf(stderr, "cfe: libclang could not read %s\n", job.input.c_str());
        return 1;
    }
    int status = 0;
    if (report(tu, job)) {
        status = 1;
    } else {
        // The text is built whole in memory before anything is written, so a refusal leaves an
        // earlier output file untouched.
        std::string p1;
        try {
            p1 = cfe_writeP1(tu, job);
        } catch (const cfe_refusal_t &r) {
            printAt(clang_getCursorLocation(r.at), "error", r.what + " is not supported by the test front end");
            status = 1;
        }
        if (status == 0 && !writeFile(job.output, p1)) {
            fprintf(stderr, "cfe: can't write %s\n", job.output.c_str());
            status = 1;
        }
        // Comes after the output, so a run that failed leaves no new rule behind.
        if (status == 0 && !job.depfile.empty() && !writeFile(job.depfile, dependencyRule(tu, job))) {
            fprintf(stderr, "cfe: can't write %s\n", job.depfile.c_str());
            status = 1;
        }
    }
    // Released only now because the refusal's cursor and dependencyRule still need the unit. The
    // unit goes before the index it was made from.
    clang_disposeTranslationUnit(tu);
    clang_disposeIndex(index);
    return status;
}
