// The dumper's command line and the dump of one input: a metadata file,
// an object file through the object model, or the legacy walk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "alert.h"
#include "cmdline.h"
#include "dump.h"
#include "fileid.h"
#include "metadata.h"
#include "objcode.h"
#include "objdump.h"
#include "objerr.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stack_guidance.h"

// Turns each input named on the command line into a readable dump on standard output or in the -O
// file. dump_run collects options and inputs, checks the inputs, opens the output and then picks a
// dumper per input by looking at the file's contents, so metadata and libraries are recognised
// whatever their names. The dumpers all write through dump_out, which openOutput must have set
// first. Errors end the run through cleanup before finishOutput, so a failed run does not commit
// the -O file.
FILE *dump_out;
uint8_t dump_verbose;

namespace {

std::vector<std::string> inputs;
std::string outName;
// o_stream stays null while the dump goes to standard output; finishOutput uses that to tell the
// two cases apart.
osd_output_t output;
bool legacy;
// Letters gathered from the --obj options, in order and with repeats; empty asks for the complete
// dump.
std::string sections;

const char *const usageLines[] = {
    "",
    "USAGE: DUMP [options] <object-files>",
    "",
    "Dump the contents of one or more object-files in a human-readable format.",
    "",
    "Options:",
    "",
    "-h | -H | --help",
    "          This helpful help text.",
    "",
    "-O<file>  By default DUMP will direct output to STDOUT, use this option to redirect to <file>.",
    "",
    "--obj=(legacy|<suboptions>)",
    "          DUMP will report all information about the contents of an object-file, but parts of",
    "          this output can be selected using this option.  Alternatively, one can also select",
    "          the legacy version of the output.  A suboption is given as a sequence of specific",
    "          characters where each represents a component of the dump output.  Each component will be",
    "          dumped in the order given. Available sub-options are:",
    "            'e'  entry-point/start information",
    "            'i'  identity information",
    "            'p'  psect table",
    "            'r'  contents of all object-code records",
    "            's'  symbol table",
    "            'S'  segment table",
    "            't'  psect text-data",
    "            'T'  psect text-data and relocations",
    "            'l'  relocatable listing text, or listing relocation requests",
    "            'L'  relocatable listing text and relocations, or listing relocation requests",
    "",
    "-V        Verbose output; only affects output for --obj=legacy",
    "--w[no-]error[=<msgno>]",
    "          Convert all warnings into errors or prevent the same form happening.",
    "          Specify individual warnings by their message number to be singularly affected.",
};

// The section a letter selects; -1 for none.
int sectionOf(char letter)
{
    static const char letters[] = "ripsStTefmlL";
    static const int numbers[] = {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    // strchr also finds the terminating NUL, so a zero letter would give index 12, one past the
    // end of numbers. A found letter maps by position: 'p' is at index 2 and selects section 4.
    const char *p = letter ? strchr(letters, letter) : nullptr;
    return p ? numbers[p - letters] : -1;
}

// Parses the whole file to decide. A file that cannot be opened counts as no metadata, which
// leaves the error message to the dumper that opens it next.
bool isMetadata(const char *name)
{
    FILE *f = fopen(name, "rb");
    if (!f) {
        TRACEF("cannot open %s", name);
        return false;
    }
    md_metadata_t *md = md_new();
    const bool ok = md && md_read(md, f);
    fclose(f);
    md_free(md);
    TRACEF("%s is %sa metadata file", name, ok ? "" : "not ");
    return ok;
}

// A library read as one object would fail at its header, as a bad record.
bool isLibrary(const char *name)
{
    if (fileid_is_obj(name))
        return false;
    FILE *f = fopen(name, "rb");
    if (!f)
        return false;
    // By its directory and modules, whatever the name's extension.
    const int kinds = fileid_is_library_fp(f);
    fclose(f);
    return kinds == FILEID_LIB_OBJ || kinds == FILEID_LIB_P1 || kinds == FILEID_LIB_BOTH;
}

void dumpMetadata(const char *name)
{
    FILE *f = fopen(name, "rb");
    if (!f)
        alert(141, "input", name);
    md_metadata_t *md = md_new();
    md_read(md, f);
    fclose(f);
    md_dump(md, dump_out);
    const uint32_t which = md_getStbisypw(md);
    // Stack guidance and estimates are added only for these two values; for others the output ends
    // with md_dump.
    if (which == 2 || which == 7) {
        fputc('\n', dump_out);
        stack_guidance_print(dump_out, md);
        stack_estimates_print(dump_out, md);
    }
    md_free(md);
}

// Frees obj although the callers go on using it after the call, so the closing alert has to end
// the run. Each error is turned into text before the free, because the list comes from obj.
void reportErrors(objcode_t *obj, const char *what, const char *name)
{
    // A dump that failed to write is no fault of the object.
    if (ferror(dump_out)) {
        objcode_free(obj);
        alert(413, dump_out == stdout ? "(standard output)" : outName.c_str());
    }
    objerr_t *errors = objcode_getErrors(obj);
    for (uint32_t i = 0; i < objerr_count(errors); i++) {
        const objerr_entry_t e = objerr_get(errors, i);
        alert_text("E", "error %s %s - %s", what, name, objerr_toString(&e));
    }
    objcode_free(obj);
    alert(400);
}

void dumpObject(const char *name)
{
    FILE *f = fopen(name, "rb");
    if (!f)
        alert(141, "input", name);
    objcode_t *obj = objcode_new();
    if (!obj) {
        fclose(f);
        return;
    }
    const bool ok = objcode_read(obj, f);
    fclose(f);
    if (!ok)
        reportErrors(obj, "reading", name);
    fprintf(dump_out, "OBJECT FILE: %s\n", name);
    // Section 0 stands for the whole dump. When letters were given this step is skipped and the
    // loop below prints one section per letter instead.
    if (sections.empty() && !objcode_dump(obj, 0, dump_out))
        reportErrors(obj, "dumping", name);
    for (char c : sections) {
        const int s = sectionOf(c);
        if (s < 0) {
            // An unknown letter is reported and passed over, so the remaining letters are still
            // dumped.
            alert_text("E", "unknown object dump option '%c'", c);
            continue;
        }
        if (!objcode_dump(obj, static_cast<unsigned>(s), dump_out))
            reportErrors(obj, "dumping", name);
    }
    objcode_free(obj);
}

void dumpLegacy(const char *name)
{
    // An empty name means standard input, and only the legacy walk accepts it; checkInputs lets
    // empty names through for this.
    if (!*name) {
        legacy_walk(stdin);
        return;
    }
    FILE *f = fopen(name, "rb");
    if (!f)
        alert(141, "input", name);
    legacy_walk(f);
    fclose(f);
}

[[noreturn]] void usage()
{
    reg_print_version("dump");
    for (const char *line : usageLines)
        printf("%s\n", line);
    fflush(stdout);
    cleanup(0);
}

// Handles one argument that starts with a dash. Options it does not recognise are ignored without
// a message.
void option(const char *arg)
{
    if (arg[1] == '-') {
        const char *o = arg + 2;
        if (strcasecmp(o, "help") == 0)
            usage();
        if (strcasecmp(o, "ver") == 0) {
            reg_print_version("dump");
            cleanup(0);
        }
        if (strncasecmp(o, "qvdebug=", 8) == 0) {
            // Takes the whole argument, unlike the tests around it, which look behind the two
            // dashes.
            db_parse_options(arg);
            return;
        }
        // Only the exact word legacy, in any case, switches the walk; other text is appended, so
        // --obj=s followed by --obj=t behaves like --obj=st. With legacy set, the letters have no
        // effect on object files.
        if (strncasecmp(o, "obj=", 4) == 0) {
            if (strcasecmp(o + 4, "legacy") == 0)
                legacy = true;
            else
                sections += o + 4;
            return;
        }
        if (werr_isOption(arg))
            werr_option(arg, 0);
        return;
    }
    switch (arg[1]) {
    case 'h':
    case 'H':
        // usage does not return, so control cannot fall into the -O case.
        usage();
    case 'O':
    case 'o':
        outName = arg + 2;
        return;
    case 'V':
    case 'v':
        dump_verbose++;
        return;
    default:
        return;
    }
}

// -O output goes to a new file beside the target, renamed at the end, so
// that the old file stays when the run fails; a device is written in place.
void openOutput()
{
    dump_out = stdout;
    if (outName.empty())
        return;
    // An input that is also the output is refused before anything is read.
    for (const std::string &in : inputs)
        if (osd_same_file(in.c_str(), outName.c_str()))
            alert(398);
    // dump_out keeps pointing at standard output until the open has succeeded, so it is never null
    // here.
    FILE *f = osd_output_open(&output, outName.c_str(), "w");
    if (!f)
        alert(378, "output", outName.c_str());
    dump_out = f;
}

void finishOutput()
{
    if (!output.o_stream) {
        // Flushing first brings out write errors that are still hidden in the buffer; ferror then
        // catches those from earlier writes.
        if (fflush(stdout) != 0 || ferror(stdout))
            alert(378, "output", "(standard output)");
        return;
    }
    dump_out = stdout;
    // Read before the commit, so the choice of message does not depend on what the commit leaves
    // in output.
    const bool in_place = output.o_in_place;
    if (!osd_output_commit(&output)) {
        if (in_place)
            alert(413, outName.c_str());
        alert(378, "output", outName.c_str());
    }
}

// A directory, device or FIFO is no input: reading it would fail, block or
// never end.
void checkInputs()
{
    for (const std::string &in : inputs)
        if (!in.empty() && osd_input_problem(in.c_str()))
            alert(141, "input", in.c_str());
}

} // namespace

// dump_out is moved off the stream before that stream is given up, so later output cannot go
// through a dead pointer.
void dump_abandonOutput()
{
    if (dump_out == output.o_stream)
        dump_out = stdout;
    osd_output_abandon(&output);
}

void dump_run(int argc, char **argv)
{
    dump_out = stdout;
    // Saved now because getargs_main receives argc and argv by address and may replace them with
    // the expanded arguments.
    const char *cmdfile = argc == 2 && argv[1][0] == '@' ? argv[1] : nullptr;
    getargs_main(&argc, &argv, "dump");
    std::vector<char *> args(argv, argv + argc);
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i][0] == '-')
            option(args[i]);
        else
            inputs.emplace_back(args[i]);
    }
    // Tested only after the option loop, since --qvdebug= is one of the options that loop handles.
    if (db_get_flags()) {
        if (cmdfile)
            TRACEF("%s", cmdfile);
        db_print_argv(static_cast<int>(args.size()), args.data());
    }
    if (inputs.empty())
        inputs.emplace_back("l.obj");
    // Inputs are checked before the output is opened, so a bad input name does not cost the user
    // an output file.
    checkInputs();
    openOutput();
    for (const std::string &in : inputs) {
        // The order of the tests matters: metadata and libraries are sorted out before legacy is
        // looked at, so a metadata file gets its own dump even with --obj=legacy.
        if (isMetadata(in.c_str()))
            dumpMetadata(in.c_str());
        else if (isLibrary(in.c_str()))
            alert(2393, in.c_str());
        else if (legacy)
            dumpLegacy(in.c_str());
        else
            dumpObject(in.c_str());
    }
    // Leaves before finishOutput, so that output from a run with errors is not committed over the
    // old -O file.
    if (alert_has_errors())
        cleanup(1);
    finishOutput();
    inputs.clear();
    cleanup(alert_has_errors() ? 1 : 0);
}

// Puts back the state that option and dump_run build up; without it a second run in one process
// would add to the old inputs and section letters.
void dump_reset()
{
    dump_abandonOutput();
    inputs.clear();
    outName.clear();
    legacy = false;
    sections.clear();
    dump_verbose = 0;
    legacy_reset();
}
