/*
 * Drives whole test programs through the assembler, the linker and the simulator, and compares how
 * they end. Source goes through the two tools in a work directory; the linked object or HEX file
 * is loaded into a fresh zsim_t, its entry symbol becomes the pc, and the final state is copied
 * into a zsim_result_t. The zsim_differences function does this for several builds of one source
 * and holds each against the first. Tool output and load errors gather in message strings, which
 * the callers return or test for emptiness.
 */
#include "zsim_harness.h"

#include <cstdio>

#include "hex_errno.h"
#include "hexdata.h"
#include "ihex.h"
#include "objcode.h"
#include "objsym.h"
#include "program_run.h"

namespace {

const char *const DEVICE = "-18f452";

// Output of the tool goes into messages even when it succeeds, stderr before stdout, so a warning
// is visible to callers that demand an empty string. Text is appended, which lets one string
// collect an assembly and the link after it.
bool run_tool(const char *name, std::vector<std::string> args, const std::string &dir, std::string *messages)
{
    const Outcome r = run_program(zsim_tool(name), std::move(args), dir);
    *messages += r.err + r.out;
    if (r.status != 0)
        *messages += std::string(name) + " ended with status " + std::to_string(r.status) + "\n";
    return r.status == 0;
}

} // namespace

std::string zsim_tool(const char *name)
{
    return std::string(QV8_VERSION_DIR "/zep/bin/") + name;
}

bool zsim_assemble(const std::string &dir, const std::string &source, const std::string &object,
                   const std::vector<std::string> &options, std::string *messages, const std::string &device)
{
    std::vector<std::string> args = {device};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-O" + object);
    args.push_back(source);
    return run_tool("aszep18", args, dir, messages);
}

// Same call as zsim_assemble but with -A and the fixed DEVICE; the result is a source that
// zsim_assemble can take in turn.
bool zsim_assemblyText(const std::string &dir, const std::string &source, const std::string &text,
                       const std::vector<std::string> &options, std::string *messages)
{
    std::vector<std::string> args = {DEVICE, "-A"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-O" + text);
    args.push_back(source);
    return run_tool("aszep18", args, dir, messages);
}

bool zsim_link(const std::string &dir, const std::string &object, const std::string &linked,
               const std::string &placement, std::string *messages)
{
    return run_tool("bindle", {placement, "-O" + linked, object}, dir, messages);
}

namespace {

// Reads an image of the file type (1 HEX text, 2 absolute object) and
// copies the bytes that keep() takes into program memory.
template <class Keep>
bool loadImage(zsim_t *s, const std::string &path, uint32_t type, std::string *messages, Keep keep)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) {
        *messages += path + ": cannot be opened\n";
        return false;
    }
    // Cleared before reading so that the loop below reports the errors of this file and not those
    // left by an earlier load.
    hex_clearErrno();
    ihex_t *ih = ihex_new();
    ihex_readspec_t *spec = ihex_readspec_new();
    ihex_readspec_setFileType(spec, type);
    bool ok = ihex_readSpecd(ih, in, spec);
    fclose(in);
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        const hex_error_t e = hex_getErrnoAt(i);
        *messages += hex_strerror(e.err_code);
        if (e.err_code == HEX_EOCODE_READ && e.err_args.ea_text)
            *messages += std::string(": ") + e.err_args.ea_text;
        *messages += "\n";
    }
    const hexdata_t *img = ihex_getHexData(ih);
    // The address range is only asked for when there are bytes. An image that reads well but is
    // empty loads nothing and still counts as success.
    if (ok && hex_getByteCount(img)) {
        // The high address is inclusive, and addresses in gaps are skipped by hex_hasByte, so
        // program memory there keeps what it had. The first byte that zsim_load refuses ends the
        // loop and fails the load.
        for (uint64_t a = hex_getLoAddr(img), hi = hex_getHiAddr(img); ok && a <= hi; a++)
            if (hex_hasByte(img, a) && keep(a)) {
                const uint8_t b = hex_getByte(img, a);
                ok = zsim_load(s, static_cast<uint32_t>(a), &b, 1);
                if (!ok)
                    *messages += "byte at " + std::to_string(a) + " lies outside program memory\n";
            }
    }
    ihex_readspec_free(spec);
    ihex_free(ih);
    return ok;
}

// Runs a loaded core with the options; stop_at is the stop address when
// opts names a stop symbol.
void runLoaded(zsim_t *s, const zsim_runopts_t &opts, uint32_t stop_at, zsim_result_t &r)
{
    // A seed of 0 leaves RAM as it is. Filling must come before the run, since the program may
    // read any of it.
    if (opts.ram_seed)
        zsim_fillRam(s, opts.ram_seed);
    s->irq_period[0] = opts.irq_period[0];
    s->irq_period[1] = opts.irq_period[1];
    // Only a run with a stop symbol uses stop_at and stop_count; either way max_steps bounds the
    // run.
    r.stop = opts.stop_symbol.empty() ? zsim_run(s, opts.max_steps)
                                      : zsim_runTo(s, opts.max_steps, stop_at, opts.stop_count);
    // Copied rather than referenced, because the callers delete the core right after this returns.
    r.ram.assign(s->ram, s->ram + ZSIM_RAM_SIZE);
    r.w = zsim_w(s);
    r.status = zsim_status(s);
    r.cycles = s->cycles;
    r.steps = s->steps;
    r.fault_word = s->fault_word;
    r.pc = s->pc;
    r.irq_taken[0] = s->irq_taken[0];
    r.irq_taken[1] = s->irq_taken[1];
}

} // namespace

bool zsim_loadObject(zsim_t *s, const std::string &path, std::string *messages)
{
    return loadImage(s, path, 2, messages, [](uint64_t) { return true; });
}

// HEX files of this family can also carry configuration words and EEPROM data at addresses from
// 0x200000 up. Those are passed over here, as they are no program memory and must not fail the
// load.
bool zsim_loadHex(zsim_t *s, const std::string &path, std::string *messages)
{
    return loadImage(s, path, 1, messages, [](uint64_t a) { return a < 0x200000; });
}

// The pc is tested before each step, so a start at the address is already an arrival: with count 1
// the function then returns true without a step. The instruction at the address has not run when
// the count is reached. With max_steps 3 the pc is looked at before steps 1, 2 and 3, not after
// the third. A core that stops running ends the loop early, and arrivals still receives the number
// seen.
bool zsim_runToArrival(zsim_t *s, uint32_t address, uint32_t count, uint64_t max_steps, uint32_t *arrivals)
{
    uint32_t seen = 0;
    for (uint64_t n = 0; n < max_steps; n++) {
        if (s->pc == address && ++seen == count)
            break;
        if (zsim_step(s) != ZSIM_RUNNING)
            break;
    }
    if (arrivals)
        *arrivals = seen;
    return seen == count;
}

// Expects a name and a hexadecimal value at the start of each line; lines that don't fit are
// passed over. The first match wins, and value is left untouched when there is none or the file
// can't be opened.
bool zsim_symFileValue(const std::string &path, const std::string &name, uint32_t *value)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        return false;
    bool found = false;
    char line[1024];
    while (!found && fgets(line, sizeof line, in)) {
        char sym[512];
        unsigned long v = 0;
        // The width 511 leaves room in sym for the terminating zero.
        if (sscanf(line, "%511s %lx", sym, &v) == 2 && name == sym) {
            *value = static_cast<uint32_t>(v);
            found = true;
        }
    }
    fclose(in);
    return found;
}

bool zsim_findSymbol(const std::string &path, const std::string &name, uint32_t *value)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        return false;
    objcode_t *obj = objcode_new();
    bool found = false;
    if (objcode_read(obj, in))
        for (uint32_t i = 0; i < objcode_countSymbols(obj) && !found; i++) {
            const objsym_t *sym = objcode_getSymbol(obj, i);
            // The name is tested for null first, since comparing a std::string with a null pointer
            // is undefined.
            if (sym && objsym_getName(sym) && name == objsym_getName(sym)) {
                *value = objsym_getValue(sym);
                found = true;
            }
        }
    objcode_free(obj);
    fclose(in);
    return found;
}

// An empty entry name keeps the pc that zsim_init set. A failed load or symbol lookup skips the
// run, and the result then carries only built and the messages.
zsim_result_t zsim_runLinked(const std::string &path, const zsim_runopts_t &opts)
{
    zsim_result_t r;
    zsim_t *s = new zsim_t;
    zsim_init(s, opts.rom_size, opts.access_split);
    s->wide_lfsr = opts.wide_lfsr;
    r.built = zsim_loadObject(s, path, &r.messages);
    uint32_t stop_at = 0;
    for (const std::string *name : {&opts.entry, &opts.stop_symbol})
        if (r.built && !name->empty()) {
            // The address of the name, not its text, tells entry from stop symbol, so both may
            // name the same symbol. The entry value is written straight into the pc of the core.
            r.built = zsim_findSymbol(path, *name, name == &opts.entry ? &s->pc : &stop_at);
            if (!r.built)
                r.messages += "no symbol " + *name + " in " + path + "\n";
        }
    if (r.built)
        runLoaded(s, opts, stop_at, r);
    delete s;
    return r;
}

// Works like zsim_runLinked, but takes the symbol values from a separate text file through
// zsim_symFileValue.
zsim_result_t zsim_runHex(const std::string &hex, const std::string &symbols, const zsim_runopts_t &opts)
{
    zsim_result_t r;
    zsim_t *s = new zsim_t;
    zsim_init(s, opts.rom_size, opts.access_split);
    s->wide_lfsr = opts.wide_lfsr;
    r.built = zsim_loadHex(s, hex, &r.messages);
    uint32_t stop_at = 0;
    for (const std::string *name : {&opts.entry, &opts.stop_symbol})
        if (r.built && !name->empty()) {
            r.built = zsim_symFileValue(symbols, *name, name == &opts.entry ? &s->pc : &stop_at);
            if (!r.built)
                r.messages += "no symbol " + *name + " in " + symbols + "\n";
        }
    if (r.built)
        runLoaded(s, opts, stop_at, r);
    delete s;
    return r;
}

zsim_result_t zsim_runSource(const std::string &dir, const std::string &name, const std::string &text,
                             const zsim_runopts_t &opts)
{
    zsim_result_t r;
    if (FILE *f = fopen((dir + "/" + name + ".as").c_str(), "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    } else {
        r.messages = name + ".as: cannot be written\n";
        return r;
    }
    // Kept apart from r because the result of zsim_runLinked replaces r as a whole; the tool
    // messages are put in front of its own afterwards.
    std::string messages;
    if (!zsim_assemble(dir, name + ".as", name + ".obj", opts.asm_options, &messages, opts.device) ||
        !zsim_link(dir, name + ".obj", name + ".lnk", opts.placement, &messages)) {
        r.messages = messages;
        return r;
    }
    r = zsim_runLinked(dir + "/" + name + ".lnk", opts);
    r.messages = messages + r.messages;
    return r;
}

// Returns an empty string for equal results, otherwise the first difference in the order stop
// reason, W, STATUS, RAM. Steps, cycles and the final pc are not compared, so builds of different
// size or speed can still agree.
std::string zsim_compare(const zsim_result_t &a, const zsim_result_t &b)
{
    char buf[128];
    if (!a.built || !b.built)
        return "not built: " + a.messages + b.messages;
    if (a.stop != b.stop)
        return std::string("ended by ") + zsim_stopName(a.stop) + " and by " + zsim_stopName(b.stop);
    if (a.w != b.w) {
        snprintf(buf, sizeof buf, "W 0x%02X and 0x%02X", a.w, b.w);
        return buf;
    }
    if (a.status != b.status) {
        snprintf(buf, sizeof buf, "STATUS 0x%02X and 0x%02X", a.status, b.status);
        return buf;
    }
    // Ends below 0xF80, where the special function registers of the device begin; zsim_fillRam
    // uses the same bound.
    for (unsigned i = 0; i < 0xF80; i++)
        if (a.ram[i] != b.ram[i]) {
            snprintf(buf, sizeof buf, "RAM 0x%03X 0x%02X and 0x%02X", i, a.ram[i], b.ram[i]);
            return buf;
        }
    return "";
}

// The source must already be in dir as p.as. Variant names become file names there, so they must
// differ from each other, and one built through text must not be called p, or it would overwrite
// the source. The returned vector has one string for each entry, in order, empty where no
// difference was found.
std::vector<std::string> zsim_differences(const std::string &dir, const std::vector<zsim_variant_t> &variants,
                                          const std::vector<zsim_entry_t> &entries, const std::string &placement,
                                          bool must_sleep)
{
    std::string failed;
    for (const zsim_variant_t &v : variants) {
        std::string messages, source = "p.as";
        std::vector<std::string> options = v.options;
        bool ok = true;
        if (v.as_text) {
            source = v.name + ".as";
            ok = zsim_assemblyText(dir, "p.as", source, options, &messages);
            // The options have had their effect on the text, so the second assembly runs without
            // them.
            options.clear();
        }
        ok = ok && zsim_assemble(dir, source, v.name + ".obj", options, &messages) &&
             zsim_link(dir, v.name + ".obj", v.name + ".lnk", placement, &messages);
        // Any message counts as a failure, even when both tools ended with status 0.
        if (!ok || !messages.empty())
            failed += v.what + ": " + messages;
    }
    std::vector<std::string> out;
    for (const zsim_entry_t &e : entries) {
        // One failed variant stops all runs: each entry gets the same build messages.
        if (!failed.empty() || variants.empty()) {
            out.push_back(failed);
            continue;
        }
        // Seed and entry are the same for every variant, which makes the final states comparable;
        // the other options keep their defaults.
        zsim_runopts_t opts;
        opts.ram_seed = e.ram_seed;
        opts.entry = e.symbol;
        const zsim_result_t base = zsim_runLinked(dir + "/" + variants[0].name + ".lnk", opts);
        std::string d;
        // Only the first variant is tested for sleep. The others are covered by zsim_compare,
        // which reports a different stop reason.
        if (!base.built)
            d = variants[0].what + ": " + base.messages;
        else if (must_sleep && base.stop != ZSIM_SLEEP)
        {
            char at[48];
            snprintf(at, sizeof at, " at 0x%X (word 0x%04X)", base.pc, base.fault_word);
            d = variants[0].what + " ended by " + zsim_stopName(base.stop) + at;
        }
        // Ends at the first variant that differs, and is not entered when the base run itself
        // failed.
        for (size_t i = 1; i < variants.size() && d.empty(); i++) {
            const zsim_result_t r = zsim_runLinked(dir + "/" + variants[i].name + ".lnk", opts);
            if (std::string why = zsim_compare(base, r); !why.empty())
                d += variants[i].what + ": " + why + "\n";
        }
        out.push_back(d);
    }
    return out;
}

// Fills RAM from a 32-bit xorshift generator, so a seed always gives the same contents. The state
// never becomes 0 from a nonzero seed, while seed 0 would give only zeros. Seed 1 makes the states
// 0x00042021 and 0x04080601, whose top bytes put 0x00 at address 0 and 0x04 at address 1.
void zsim_fillRam(zsim_t *s, uint32_t seed)
{
    uint32_t x = seed;
    for (uint32_t a = 0; a < 0xF80; a++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s->ram[a] = static_cast<uint8_t>(x >> 24);
    }
}
