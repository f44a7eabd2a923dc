// The linker's symbol file: identification, reading (with the SDB files of
// the modules it names) and writing.
#include "tess_sym.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fileid.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_model.h"

namespace {

// File names already written, over every symbol-file output of the run.
uint32_t files_written;

// One line of any length; false at the end of the file and for a last line
// without a newline.
bool read_line(FILE *in, std::string &line)
{
    line.clear();
    int c;
    while ((c = getc(in)) != EOF) {
        if (c == '\n') {
            // Only one carriage return directly before the newline is dropped, so input with CRLF
            // ends parses like plain input; a carriage return elsewhere stays in the line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        line.push_back(char(c));
    }
    return false;
}

// Fields are runs of non-space characters, so leading, trailing and repeated blanks never give an
// empty field. Callers rely on that when they look at a field's first character.
std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> out;
    size_t i = 0, n = s.size();
    while (i < n) {
        while (i < n && isspace(static_cast<unsigned char>(s[i])))
            i++;
        size_t start = i;
        while (i < n && !isspace(static_cast<unsigned char>(s[i])))
            i++;
        if (i > start)
            out.emplace_back(s, start, i - start);
    }
    return out;
}

// Accepts an optional sign and hex digits without a prefix: "-1F" passes, "0x1F" fails at the x.
// The field must not be empty, since its first character is read unconditionally.
bool signed_hex(const std::string &f)
{
    size_t i = f[0] == '+' || f[0] == '-' ? 1 : 0;
    if (i == f.size())
        return i == 1; // a lone sign
    for (; i < f.size(); i++)
        if (!isxdigit(static_cast<unsigned char>(f[i])))
            return false;
    return true;
}

// Conversion stops at the first character that is not hex, and a field without digits gives 0. A
// minus sign wraps: "-1" becomes FFFFFFFF.
uint32_t hex(const std::string &f)
{
    return uint32_t(strtoul(f.c_str(), nullptr, 16));
}

// "__B", "__H", "__I" or "__L" and a psect name; not "__LOG...".
char bound_letter(const char *name)
{
    // The length test ensures at least one character of psect name, and keeps name[2] from being
    // the terminator, which strchr would find in any string.
    if (strlen(name) < 4 || name[0] != '_' || name[1] != '_' || strncmp(name, "__LOG", 5) == 0)
        return 0;
    return strchr("BHIL", name[2]) ? name[2] : 0;
}

bool is_file_line(const std::string &line)
{
    fileid_t id = fileid(line.c_str());
    return fileid_matches_fid(id, FID_OBJECT | FID_VALID_OBJ) || fileid_is_asm_fid(id) || fileid_is_c_fid(id);
}

// Splits the held-back names into psect bounds, which set up psects, and ordinary symbols, which
// go into the model. Only the bounds stay in pending, so a later call cannot add the ordinary ones
// twice.
void resolve_bounds(std::vector<tess_sym_t> &pending)
{
    // All names are collected first because a bound may precede its partner. Without the flags
    // option a psect counts only if both __L and __H exist: __Ltext and __Htext also make __Btext
    // a bound, while a lone __Bfoo becomes a symbol.
    std::set<std::string> names;
    for (const tess_sym_t &s : pending)
        names.insert(s.name);
    std::vector<tess_sym_t> kept;
    for (const tess_sym_t &s : pending) {
        const char *psect = s.name + 3;
        bool bound = tess_psect_flags_given()
                         ? tess_psect_has_flags(psect)
                         : names.count(std::string("__L") + psect) && names.count(std::string("__H") + psect);
        if (!bound) {
            tess_add_symbol(&s);
            continue;
        }
        kept.push_back(s);
        tess_psect_t *ps = tess_find_psect(psect);
        if (!ps)
            ps = tess_add_psect(psect, 0, 1);
        switch (s.name[2]) {
        case 'I': ps->ps_init = s.value; break;
        case 'B': tess_psect_set_load(ps, s.value); break;
        case 'H': tess_psect_set_hi(ps, s.value); break;
        case 'L':
            tess_psect_set_lo(ps, s.value);
            tess_psect_set_load(ps, s.value);
            ps->ps_space = s.space;
            if (s.kind & TESS_SYM_ABS)
                ps->ps_abs = true;
            break;
        }
    }
    pending = kept;
}

} // namespace

void tess_sym_reset()
{
    // The count indexes the model's file list, so it has to return to 0 when that list is emptied;
    // otherwise the next output would leave out its first file names.
    files_written = 0;
}

bool tess_sym_identify(FILE *in)
{
    char buf[257];
    if (!fgets(buf, sizeof buf, in))
        return false;
    // The first line must fit in 256 characters including its newline; a longer or unterminated
    // one is rejected.
    size_t n = strlen(buf);
    if (n == 0 || buf[n - 1] != '\n')
        return false;
    std::string line(buf, n - 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line == "%locals" || line == "%segments")
        return true;
    std::vector<std::string> f = split(line);
    return f.size() >= 3 && signed_hex(f[1]) && signed_hex(f[2]);
}

bool tess_sym_read(FILE *in, const char *path)
{
    uint32_t file = 0;
    sdb_t *module = nullptr;
    bool in_segments = false, in_locals = false;
    std::vector<tess_sym_t> pending;
    std::set<std::string> pending_names;
    std::string line;
    while (read_line(in, line)) {
        if (line == "%segments") {
            // The psects need their ranges before the segment lines below are added, because
            // adding a segment attaches psect ranges to it.
            resolve_bounds(pending);
            in_segments = true;
            continue;
        }
        if (line == "%locals") {
            in_segments = false;
            in_locals = true;
            continue;
        }
        if (!line.empty() && is_file_line(line)) {
            file = tess_add_file(line.c_str());
            fileid_t id = fileid(line.c_str());
            // An object file line selects the module, and source names after it are added to that
            // module only if it is an assembler one.
            if (fileid_matches_fid(id, FID_OBJECT | FID_VALID_OBJ))
                module = sdb_read(line.c_str());
            else if (module && module->sdb_sclass == sc_asmodule)
                sdb_add_file(module, strcache_dup(line.c_str()), 0);
            continue;
        }
        // Records ahead of any file name line are assigned to a file named after the input itself.
        if (!file)
            file = tess_add_file(path);
        std::vector<std::string> f = split(line);
        if (f.size() < 2)
            continue;
        // A record is absolute unless its fourth field names a segment. The third field is not
        // used here: segments are matched by name, and an unknown name creates an empty segment.
        uint32_t seg = 0, gkind = TESS_SYM_ABS, lkind = TESS_SYM_ABS | TESS_SYM_LOCAL;
        if (!in_segments && f.size() > 3 && f[3] != "ABS") {
            tess_seg_t *sp = tess_find_segment(f[3].c_str());
            if (!sp) {
                tess_seg_t d = {};
                d.number = uint32_t(tess_model.segs.size() + 1);
                d.name = strcache_dup(f[3].c_str());
                sp = tess_add_segment(&d);
            }
            seg = sp->number;
            gkind = 0;
            lkind = TESS_SYM_LOCAL;
        }
        if (in_segments) {
            if (f.size() < 4)
                continue;
            tess_seg_t d = {};
            d.number = uint32_t(tess_model.segs.size() + 1);
            d.name = strcache_dup(f[0].c_str());
            d.addr = hex(f[1]);
            d.load = f.size() > 4 ? hex(f[4]) : d.addr;
            // The third field is the inclusive last address: 100 to 1FF gives a size of 100 hex.
            // Without a fifth field the load address equals the link address.
            d.size = hex(f[2]) + 1 - d.addr;
            d.space = f.size() > 5 ? uint32_t(strtoul(f[5].c_str(), nullptr, 10)) : 0;
            tess_add_segment(&d);
            continue;
        }
        if (isdigit(static_cast<unsigned char>(f[0][0]))) {
            tess_line_t l = {};
            l.file = file;
            l.addr = hex(f[1]);
            l.seg = seg;
            l.kind = TESS_LINE_SYM;
            l.line = uint32_t(strtoul(f[0].c_str(), nullptr, 10));
            tess_add_line(&l);
            continue;
        }
        tess_sym_t s = {};
        s.file = file;
        s.value = hex(f[1]);
        s.seg = seg;
        s.kind = in_locals ? lkind : gkind;
        s.name = strcache_dup(f[0].c_str());
        s.space = f.size() > 4 ? uint32_t(strtoul(f[4].c_str(), nullptr, 10)) : 0;
        if (seg)
            if (tess_seg_t *sp = tess_get_segment(seg))
                sp->space = s.space;
        // Whether such a name is a bound depends on names still to come, so it waits in pending.
        // The first of a repeated name is kept.
        if (bound_letter(s.name)) {
            if (pending_names.insert(s.name).second)
                pending.push_back(s);
            continue;
        }
        tess_add_symbol(&s);
    }
    // Done after the loop, when the psect ranges are known. If ranges overlap, the last matching
    // psect wins; with no match the symbol's psect is left as it was.
    for (tess_sym_t *s : tess_model.syms)
        for (tess_psect_t *ps : tess_model.psects)
            if (tess_psect_range_at(ps, s->value, false))
                s->psect = ps;
    return true;
}

bool tess_sym_write(FILE *out, const char *)
{
    std::vector<tess_sym_t *> &syms = tess_model.syms;
    std::vector<tess_line_t *> &lines = tess_model.lines;
    // This reorders the model's own list. Both lists use the same key of file, segment and
    // address, which the merge below depends on; equal keys keep their order.
    std::stable_sort(syms.begin(), syms.end(), [](const tess_sym_t *a, const tess_sym_t *b) {
        if (a->file != b->file)
            return a->file < b->file;
        if (a->seg != b->seg)
            return a->seg < b->seg;
        return a->value < b->value;
    });
    std::stable_sort(lines.begin(), lines.end(), [](const tess_line_t *a, const tess_line_t *b) {
        if (a->file != b->file)
            return a->file < b->file;
        if (a->seg != b->seg)
            return a->seg < b->seg;
        return a->addr < b->addr;
    });
    auto seg_name = [](uint32_t seg) {
        const tess_seg_t *sp = tess_get_segment(seg);
        return sp && sp->name ? sp->name : "";
    };
    size_t si = 0, li = 0;
    uint32_t prev_file = 0;
    bool locals = false;
    while (si < syms.size() || li < lines.size()) {
        const tess_sym_t *s = si < syms.size() ? syms[si] : nullptr;
        const tess_line_t *l = li < lines.size() ? lines[li] : nullptr;
        // The smaller key goes first and a tie goes to the symbol: with a symbol at 100, a line at
        // FE precedes it and a line at 100 follows it.
        bool take_line = l && (!s || l->file < s->file || (l->file == s->file && l->seg < s->seg) ||
                               (l->file == s->file && l->seg == s->seg && l->addr < s->value));
        uint32_t file = take_line ? l->file : s->file;
        // Records of file 0 sort first and match the initial prev_file, so they come out ahead of
        // %locals and read back as globals.
        if (file != prev_file) {
            if (!locals) {
                fputs("%locals\n", out);
                locals = true;
            }
            // Names are written up to the current file's number, including files without records.
            // With one name written and file 3 next, entries 1 and 2 of the list, files 2 and 3,
            // are printed.
            for (; files_written < file && files_written < tess_model.files.size(); files_written++)
                fprintf(out, "%s\n", tess_model.files[files_written]->name);
            prev_file = file;
        }
        if (take_line) {
            fprintf(out, "%ld %lX %X", long(l->line), (unsigned long)l->addr, l->seg);
            if (l->seg)
                fprintf(out, " %s", seg_name(l->seg));
            fputc('\n', out);
            li++;
        } else {
            // An absolute symbol gets no segment fields, and the reader takes their absence as
            // absolute.
            if (s->kind & TESS_SYM_ABS)
                fprintf(out, "%s %lX\n", s->name, (unsigned long)s->value);
            else {
                fprintf(out, "%s %lX %X", s->name, (unsigned long)s->value, s->seg);
                if (s->seg)
                    fprintf(out, " %s", seg_name(s->seg));
                fputc('\n', out);
            }
            si++;
        }
    }
    return true;
}
