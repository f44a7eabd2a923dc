/*
 * Turns a table of calls into assembly programs, runs them on the simulated core and reads the
 * outcomes back from its RAM. load_closure puts the tested routine at index 0 and its callees
 * after it, an order that batches, make_program and rt_run rely on. batches cuts the table into
 * runs, make_program writes the text of one run and notes its addresses in rt_layout_t, and rt_run
 * builds, steps and checks it. Routine i's area starts at AREA_BASE + 0x100 * i both in the layout
 * and in the linker placement, so the two must change together.
 */
#include "rt_harness.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "rt_routines.h"
#include "zsim_harness.h"

namespace {

// Where things lie in the data space: the area of the routine under test
// in bank 1, of each routine it calls in a bank of its own above (so that a
// bank not selected again after a call shows), the calls' results and
// blocks above those, the FSR check bytes at the top.
constexpr uint32_t AREA_BASE = 0x100;
// First byte past the routines' areas, one bank of 0x100 bytes each: with 3 routines the areas
// take 0x100 to 0x3FF and the outputs begin at 0x400.
uint32_t out_base(size_t routines)
{
    return AREA_BASE + 0x100 * static_cast<uint32_t>(routines);
}
constexpr uint32_t OUT_END = 0xF60;
constexpr uint32_t CHECK = 0xF70;
constexpr uint32_t CODE_LIMIT = 0xC000; // bytes of program memory one run may fill
// Loaded before the first call and compared after the last. The two differ, so a swap of the
// registers shows too.
constexpr uint16_t FSR1_MARK = 0x5A5, FSR2_MARK = 0x3C3;

// params and pointers run in parallel, one entry per parameter; result is in bytes, 0 for void.
struct rt_routine_src_t {
    std::string name, body;
    rt_header_t header;
    std::vector<unsigned> params; // sizes
    std::vector<bool> pointers;
    unsigned result = 0;
};

// On false *error holds the reason and *r may be half filled, so the caller must drop it.
bool load_routine(const std::string &name, const std::string &dir, rt_routine_src_t *r, std::string *error)
{
    const rt_proto_t *p = rt_findProto(name);
    if (!p) {
        *error = name + ": no prototype";
        return false;
    }
    r->name = name;
    r->result = rt_typeSize(p->result);
    for (const std::string &t : rt_paramTypes(*p)) {
        r->params.push_back(rt_typeSize(t));
        r->pointers.push_back(rt_isPointer(t));
    }
    const std::string path = dir + "/" + name + ".as";
    if (!rt_readFile(path, &r->body)) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!rt_parseHeader(r->body, &r->header, &why)) {
        *error = path + ": " + why;
        return false;
    }
    return true;
}

// The routine and everything it calls, each once, the routine first.
bool load_closure(const std::string &name, const std::string &dir, std::vector<rt_routine_src_t> *out,
                  std::string *error)
{
    std::set<std::string> seen{name};
    std::vector<std::string> todo{name};
    for (size_t i = 0; i < todo.size(); i++) {
        rt_routine_src_t r;
        if (!load_routine(todo[i], dir, &r, error))
            return false;
        for (const std::string &c : r.header.calls)
            if (seen.insert(c).second)
                todo.push_back(c);
        // Moved only after its calls have been read, since the move leaves r without them.
        out->push_back(std::move(r));
    }
    return true;
}

std::string hex(uint64_t v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

unsigned param_bytes(const rt_routine_src_t &r)
{
    unsigned n = 0;
    for (unsigned s : r.params)
        n += s;
    return n;
}

// Bytes one call takes in the output area, and its code.
unsigned out_bytes(const rt_routine_src_t &r, const rt_call_t &c)
{
    // The result comes first and the block behind it, the order make_program writes and rt_run
    // reads.
    return r.result + static_cast<unsigned>(c.block.size());
}
unsigned code_bytes(const rt_routine_src_t &r, const rt_call_t &c)
{
    // A loaded byte costs a movlw and a movff, 2 + 4 bytes; the call takes 4 and each result byte
    // one movff. Two 4-byte operands and a 4-byte result make 6 * 8 + 4 + 16 = 68, so 722 such
    // calls fit in CODE_LIMIT. A first parameter passed in W needs less than is counted.
    return 6 * (static_cast<unsigned>(c.block.size()) + param_bytes(r)) + 4 + 4 * r.result;
}

struct rt_layout_t {
    std::vector<uint32_t> out; // per call: its result, then its block
    std::vector<std::pair<uint32_t, uint32_t>> areas; // per routine: first byte, end
};

// Writes the calls and a closing sleep, then the routines' bodies, then one data psect per
// routine. An empty string means failure with *error set; a built program has text even for no
// calls.
std::string make_program(const std::vector<rt_routine_src_t> &rs, const std::vector<rt_call_t> &calls,
                         rt_layout_t *layout, std::string *error)
{
    const rt_routine_src_t &r = rs[0];
    std::ostringstream p;
    p << "\tpsect\trt_code,class=CODE,reloc=2\n";
    p << "\tlfsr\t1," << hex(FSR1_MARK) << "\n\tlfsr\t2," << hex(FSR2_MARK) << "\n";
    const std::string prefix = rt_localPrefix(r.name);
    uint32_t out = out_base(rs.size());
    for (size_t i = 0; i < calls.size(); i++) {
        const rt_call_t &c = calls[i];
        if (c.args.size() != r.params.size()) {
            *error = "case " + std::to_string(i) + ": " + std::to_string(c.args.size()) + " arguments for " +
                     std::to_string(r.params.size()) + " parameters";
            return "";
        }
        layout->out.push_back(out);
        const uint32_t block = out + r.result;
        p << "; case " << i << "\n";
        // 0xFE8 is W. movff carries full data addresses, so these copies need no bank selected.
        for (size_t k = 0; k < c.block.size(); k++)
            p << "\tmovlw\t" << hex(c.block[k]) << "\n\tmovff\t0xFE8," << hex(block + k) << "\n";
        std::vector<uint8_t> w_param;
        for (size_t a = 0; a < r.params.size(); a++) {
            // A pointer argument becomes a RAM address: with one routine and a 4-byte result the
            // first block lies at 0x204, so offset 0 passes 0x204.
            const uint64_t v = r.pointers[a] ? block + c.args[a] : c.args[a];
            for (unsigned k = 0; k < r.params[a]; k++) {
                const uint8_t byte = static_cast<uint8_t>(v >> (8 * k));
                // A one-byte first parameter travels in W, which loading the other parameters
                // overwrites, so it is held back until just before the call.
                if (a == 0 && r.params[0] == 1) {
                    w_param.push_back(byte);
                    continue;
                }
                p << "\tmovlw\t" << hex(byte) << "\n\tmovff\t0xFE8," << prefix << "@" << rt_paramName(a);
                if (k)
                    p << "+" << k;
                p << "\n";
            }
        }
        if (!w_param.empty())
            p << "\tmovlw\t" << hex(w_param[0]) << "\n";
        p << "\tcall\t" << r.name << "\n";
        // Results are copied out at once, because the next call's parameters are written over W
        // and over ?name.
        if (r.result == 1)
            p << "\tmovff\t0xFE8," << hex(out) << "\n";
        else
            for (unsigned k = 0; k < r.result; k++)
                p << "\tmovff\t?" << r.name << (k ? "+" + std::to_string(k) : "") << "," << hex(out + k) << "\n";
        out += out_bytes(r, c);
    }
    p << "\tmovff\t0xFE1," << hex(CHECK) << "\n\tmovff\t0xFE2," << hex(CHECK + 1) << "\n";
    p << "\tmovff\t0xFD9," << hex(CHECK + 2) << "\n\tmovff\t0xFDA," << hex(CHECK + 3) << "\n";
    p << "\tsleep\n";
    // The bodies stand behind the sleep, so the calling code cannot run into them.
    for (const rt_routine_src_t &s : rs)
        p << "\tglobal\t" << s.name << "\n" << s.name << ":\n" << s.body << "\n";
    // Each routine's area: the parameters from ?name on (the result
    // overlays them), then its scratch bytes.
    for (size_t i = 0; i < rs.size(); i++) {
        const rt_routine_src_t &s = rs[i];
        const std::string pre = rt_localPrefix(s.name);
        const uint32_t start = AREA_BASE + 0x100 * static_cast<uint32_t>(i);
        uint32_t area = start;
        p << "\tpsect\trt_area" << i << ",class=BANK1,space=1\n";
        p << "?" << s.name << ":\n";
        for (size_t a = 0; a < s.params.size(); a++)
            p << pre << "@" << rt_paramName(a) << ":\tds\t" << s.params[a] << "\n";
        // A 4-byte result over a 3-byte parameter needs one byte more than the parameters reserve.
        const unsigned pb = param_bytes(s);
        if (s.result > pb)
            p << "\tds\t" << s.result - pb << "\n";
        area += std::max(pb, s.result);
        p << "??" << s.name << ":\n";
        for (const auto &[local, size] : s.header.scratch) {
            p << pre << "@" << local << ":\tds\t" << size << "\n";
            area += size;
        }
        if (area > start + 0x100) {
            *error = s.name + ": its area does not fit in one bank";
            return "";
        }
        layout->areas.emplace_back(start, area);
    }
    return p.str();
}

// Splits the table into runs whose outputs and code fit.
std::vector<std::pair<size_t, size_t>> batches(const std::vector<rt_routine_src_t> &rs,
                                               const std::vector<rt_call_t> &calls)
{
    const rt_routine_src_t &r = rs[0];
    const uint32_t base = out_base(rs.size());
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = 0;
    uint32_t ram = 0, code = 0;
    for (size_t i = 0; i < calls.size(); i++) {
        const uint32_t rb = out_bytes(r, calls[i]), cb = code_bytes(r, calls[i]);
        // Testing i > start keeps at least one call in a run, so an oversized first call cannot
        // yield an empty range.
        if (i > start && (base + ram + rb > OUT_END || code + cb > CODE_LIMIT)) {
            out.emplace_back(start, i);
            start = i;
            ram = code = 0;
        }
        ram += rb;
        code += cb;
    }
    if (start < calls.size())
        out.emplace_back(start, calls.size());
    return out;
}


} // namespace

std::string rt_sourceDir()
{
    return RT_SOURCE_DIR;
}

// Flipping the sign bit and subtracting it extends the sign: 0x1FE with 1 byte is masked to 0xFE,
// flipped to 0x7E, and less 0x80 gives -2. bytes must be at least 1.
int64_t rt_signed(uint64_t v, unsigned bytes)
{
    if (bytes >= 8)
        return static_cast<int64_t>(v);
    const uint64_t sign = 1ull << (8 * bytes - 1);
    v &= (sign << 1) - 1;
    return static_cast<int64_t>((v ^ sign) - sign);
}

std::string rt_program(const std::string &routine, const std::vector<rt_call_t> &calls,
                       const std::string &source_dir, std::string *error)
{
    std::vector<rt_routine_src_t> rs;
    if (!load_closure(routine, source_dir.empty() ? rt_sourceDir() : source_dir, &rs, error))
        return "";
    rt_layout_t layout;
    const auto b = batches(rs, calls);
    // Only the first run's calls go into the text; an empty table has no runs and gives a program
    // without calls.
    const std::vector<rt_call_t> first(calls.begin(), calls.begin() + (b.empty() ? 0 : b[0].second));
    return make_program(rs, first, &layout, error);
}

// Stops at the first run that fails; ok is set only after all have passed. Outcomes collected
// before a failure stay in the answer.
rt_run_t rt_run(const std::string &dir, const std::string &routine, const std::vector<rt_call_t> &calls,
                const std::string &source_dir)
{
    rt_run_t run;
    std::vector<rt_routine_src_t> rs;
    if (!load_closure(routine, source_dir.empty() ? rt_sourceDir() : source_dir, &rs, &run.messages))
        return run;
    const rt_routine_src_t &r = rs[0];
    std::string placement = "-Prt_code=0";
    for (size_t i = 0; i < rs.size(); i++)
        placement += ",rt_area" + std::to_string(i) + "=" + hex(AREA_BASE + 0x100 * i);
    for (const auto &[from, to] : batches(rs, calls)) {
        const std::vector<rt_call_t> part(calls.begin() + from, calls.begin() + to);
        rt_layout_t layout;
        std::string error;
        const std::string text = make_program(rs, part, &layout, &error);
        if (text.empty()) {
            run.messages += error + "\n";
            return run;
        }
        std::string messages;
        const std::string name = "rt";
        {
            // The inner scope closes the stream, so the text is on disk before the assembler opens
            // it.
            std::ofstream f(dir + "/" + name + ".as", std::ios::binary);
            f << text;
        }
        // Any message counts as a failure, even when both tools report success.
        if (!zsim_assemble(dir, name + ".as", name + ".obj", {}, &messages) ||
            !zsim_link(dir, name + ".obj", name + ".lnk", placement, &messages) ||
            !messages.empty()) {
            run.messages += messages;
            return run;
        }
        zsim_t *s = new zsim_t;
        zsim_init(s);
        zsim_fillRam(s, 0x2545F491);
        if (!zsim_loadObject(s, dir + "/" + name + ".lnk", &messages)) {
            delete s;
            run.messages += messages;
            return run;
        }
        // Copied after loading, so that what the loader places in RAM does not count as a stray
        // write.
        std::vector<uint8_t> before(s->ram, s->ram + 0xF80);
        std::vector<uint64_t> cycles;
        uint64_t started = 0;
        const uint64_t limit = 100000 * part.size() + 1000;
        zsim_stop_t stop = ZSIM_RUNNING;
        while (stop == ZSIM_RUNNING && s->steps < limit) {
            // Depth 0 to 1 is a call made by the program itself and 1 to 0 its return. Nested
            // calls stay at depth 1 or more, so their cycles fall to the outer call. c is read
            // before the step to count the call instruction too.
            const uint32_t sp = s->sp;
            const uint64_t c = s->cycles;
            stop = zsim_step(s);
            if (sp == 0 && s->sp == 1)
                started = c;
            else if (sp == 1 && s->sp == 0)
                cycles.push_back(s->cycles - started);
        }
        if (stop != ZSIM_SLEEP || cycles.size() != part.size()) {
            char buf[160];
            snprintf(buf, sizeof buf, "the run ended by %s at 0x%X after %zu of %zu calls\n",
                     stop == ZSIM_RUNNING ? "the step limit" : zsim_stopName(stop), s->pc, cycles.size(),
                     part.size());
            run.messages += buf;
            delete s;
            return run;
        }
        const uint8_t *m = s->ram;
        if ((m[CHECK] | m[CHECK + 1] << 8) != FSR1_MARK || (m[CHECK + 2] | m[CHECK + 3] << 8) != FSR2_MARK)
            run.messages += "a routine changed FSR1 or FSR2\n";
        // Nothing outside the areas, the outputs and the check bytes may change.
        const uint32_t out_start = out_base(rs.size());
        // With no calls layout.out is empty and back() must not be used.
        const uint32_t out_end = part.empty() ? out_start : layout.out.back() + out_bytes(r, part.back());
        for (uint32_t a = 0; a < 0xF80; a++) {
            bool ours = (a >= out_start && a < out_end) || (a >= CHECK && a < CHECK + 4);
            for (const auto &[from_a, to_a] : layout.areas)
                ours = ours || (a >= from_a && a < to_a);
            if (!ours && m[a] != before[a]) {
                run.messages += "RAM " + hex(a) + " outside the routines' areas was written\n";
                // One stray address per run is enough to fail it.
                break;
            }
        }
        for (size_t i = 0; i < part.size(); i++) {
            rt_outcome_t o;
            const uint32_t at = layout.out[i];
            for (unsigned k = 0; k < r.result; k++)
                o.result |= static_cast<uint64_t>(m[at + k]) << (8 * k);
            o.block.assign(m + at + r.result, m + at + r.result + part[i].block.size());
            o.block_address = at + r.result;
            o.cycles = cycles[i];
            run.outcomes.push_back(std::move(o));
        }
        delete s;
        if (!run.messages.empty())
            return run;
    }
    run.ok = true;
    return run;
}
