// The input stack and the line and character readers.
#include "asinput.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "alert.h"
#include "asmodel.h"
#include "assym.h"
#include "osdep_path.h"
#include "stringcache.h"

src_state_t src;
uint64_t src_epoch = 0;

namespace {

struct frame_t {
    uint32_t kind = SRC_FILE;
    FILE *fp = nullptr;
    std::string text; // text frames
    size_t text_pos = 0;
    long offset = 0; // of the next line in the file
    uint64_t saved_line = 0;
    uint16_t saved_list = 0;
    const char *name = nullptr;
    // The frame's current line: a text inserted in the middle of a line
    // leaves the rest of that line here until the text is used up. A file
    // line is read where it lies in the block (line_start), other lines
    // from the string.
    std::string line;
    size_t line_start = 0, line_len = 0;
    bool in_block = false;
    size_t pos = 0;
    bool line_valid = false;
    // File frames read in blocks; lines are cut from the block.
    std::vector<char> block;
    size_t block_pos = 0, block_len = 0;
    bool at_eof = false;
};

struct input_t {
    std::vector<frame_t> frames;
    std::vector<const char *> inputs;
    size_t next_input = 0;
    size_t barrier = 0;
    bool hooked = false;
    uint32_t msg_line = 0;
    src_arg_fn arg_fn = nullptr;
    src_body_end_fn body_end_fn = nullptr;
} in;

constexpr size_t SRC_BLOCK = 64 * 1024;

void sync_model()
{
    as_model.cur_file = src.cur_file;
    as_model.cur_line = src.cur_line;
}

// Messages carry the position of the line being read.
void message_location()
{
    in.msg_line = static_cast<uint32_t>(src.cur_line);
    set_alert_location(src.cur_file, &in.msg_line, nullptr, nullptr);
}

void install_location()
{
    if (!in.hooked) {
        set_alert_hook(message_location);
        in.hooked = true;
    }
}

void xref_file_line(const char *name)
{
    if (FILE *x = sym_xref())
        fprintf(x, "~%s\n", name);
}

const char *line_of(const frame_t &f)
{
    return f.in_block ? f.block.data() + f.line_start : f.line.data();
}

bool starts(const char *p, const char *end, const char *word, size_t n)
{
    return static_cast<size_t>(end - p) >= n && memcmp(p, word, n) == 0;
}

void set_line_flags(const char *line, size_t n)
{
    src.line_volsfr = src.line_volatile = src.line_cannotated = false;
    const char *end = line + n;
    for (const char *at = line; (at = static_cast<const char *>(memchr(at, ';', end - at))) != nullptr;) {
        const char *p = ++at;
        if (p < end && *p == '#')
            src.line_cannotated = true;
        else if (starts(p, end, "volsfr", 6))
            src.line_volsfr = src.line_volatile = true;
        else if (starts(p, end, "volatile", 8))
            src.line_volatile = true;
    }
}

// More of the file into the frame's block, behind what is left unread;
// at_eof when there is no more.
void refill(frame_t &f)
{
    if (f.block_pos) {
        memmove(f.block.data(), f.block.data() + f.block_pos, f.block_len - f.block_pos);
        f.block_len -= f.block_pos;
        f.block_pos = 0;
    }
    if (f.block.size() < SRC_BLOCK)
        f.block.resize(SRC_BLOCK);
    else if (f.block_len == f.block.size())
        f.block.resize(f.block.size() * 2);
    const size_t got = fread(f.block.data() + f.block_len, 1, f.block.size() - f.block_len, f.fp);
    f.block_len += got;
    if (got == 0)
        f.at_eof = true;
}

// What fgets would read with room for limit bytes: up to a newline
// (included) or limit bytes or the end of the file. The bytes stay valid
// to the next read of the frame.
size_t file_chunk(frame_t &f, size_t limit, const char **p)
{
    for (;;) {
        const size_t avail = f.block_len - f.block_pos;
        const char *s = f.block.data() + f.block_pos;
        // (the block has no storage before the first read)
        const void *nl = avail ? memchr(s, '\n', std::min(avail, limit)) : nullptr;
        if (nl || avail >= limit || f.at_eof) {
            const size_t n = nl ? static_cast<size_t>(static_cast<const char *>(nl) - s) + 1 : std::min(avail, limit);
            f.block_pos += n;
            *p = s;
            return n;
        }
        // The block may move.
        refill(f);
    }
}

// A line with a NUL byte, read as the common line reader does (steps of
// 150 bytes, each cut at its first NUL, the rest of the step lost), so
// that such lines read the same as they always have.
size_t read_nul_line(frame_t &f)
{
    size_t size = 150, len = 0;
    for (;;) {
        if (size - len < 2)
            size *= 2;
        const char *p;
        const size_t n = file_chunk(f, std::min(size - len, size_t{151}) - 1, &p);
        if (n == 0)
            break;
        const size_t k = strnlen(p, n);
        f.line.append(p, k);
        len += k;
        if (len && f.line[len - 1] == '\n')
            break;
    }
    return len;
}

// The counters and flags of a new line of a file.
void count_file_line()
{
    src.file_line++;
    src.cur_line++;
    if (src.line_cannotated)
        src.c_line++;
    else if (src.vflag)
        src.c_line = src.cur_line;
    sync_model();
}

// A file's next line, without its end; false when the file is used up.
bool read_file_line(frame_t &f)
{
    const char *p;
    size_t len = file_chunk(f, SIZE_MAX, &p);
    if (len == 0)
        return false;
    f.in_block = !memchr(p, 0, len);
    if (f.in_block) {
        f.line_start = static_cast<size_t>(p - f.block.data());
    } else {
        f.block_pos -= len;
        f.line.clear();
        len = read_nul_line(f);
        if (len == 0)
            return false;
        p = f.line.data();
    }
    src.line_offset = f.offset;
    f.offset += static_cast<long>(len);
    size_t n = len;
    const bool newline = p[n - 1] == '\n';
    if (newline && --n && p[n - 1] == '\r')
        n--;
    f.line_len = n;
    set_line_flags(p, n);
    count_file_line();
    if (!newline)
        alert(337);
    return true;
}

// The frame's next line; false when it is used up.
bool read_line(frame_t &f)
{
    f.pos = 0;
    if (f.kind == SRC_FILE) {
        if (!read_file_line(f))
            return false;
        f.line_valid = true;
        return true;
    }
    if (f.text_pos >= f.text.size())
        return false;
    size_t end = f.text.find('\n', f.text_pos);
    end = end == std::string::npos ? f.text.size() : end + 1;
    f.line.assign(f.text, f.text_pos, end - f.text_pos);
    f.text_pos = end;
    // A NUL byte would read as the end of the line; it stays a character
    // without class instead.
    if (memchr(f.line.data(), 0, f.line.size()))
        for (char &c : f.line)
            if (c == 0)
                c = 1;
    const size_t n = f.line.size();
    if (n >= 2 && f.line[n - 2] == '\r' && f.line[n - 1] == '\n')
        f.line.erase(n - 2, 1);
    set_line_flags(f.line.data(), f.line.size());
    if (!f.line.empty() && f.line.back() == '\n') {
        if (f.kind == SRC_INSERT)
            f.line.back() = ' ';
        else
            f.line.pop_back();
    }
    f.in_block = false;
    f.line_len = f.line.size();
    f.line_valid = true;
    return true;
}

void pop_frame()
{
    src_epoch++;
    frame_t f = std::move(in.frames.back());
    in.frames.pop_back();
    if (f.kind != SRC_FILE) {
        src.listing = f.saved_list;
        if (f.kind == SRC_MACRO && in.body_end_fn)
            in.body_end_fn();
        return;
    }
    if (f.fp)
        fclose(f.fp);
    if (in.frames.empty())
        return;
    const frame_t &below = in.frames.back();
    src.cur_file = src.level_file = below.name;
    src.file_line = src.cur_line = f.saved_line;
    src.listing = f.saved_list;
    sync_model();
    xref_file_line(below.name);
}

// The next command-line input, when the stack has run empty.
bool open_next_input()
{
    while (in.next_input < in.inputs.size()) {
        const char *name = in.inputs[in.next_input++];
        src.c_file = name;
        if (src_open(name))
            return true;
    }
    return false;
}

// Consumes an argument escape at the top frame's position and pushes the
// argument text it names.
void expand_escape(frame_t &f)
{
    int index = -1;
    if (f.pos + 1 < f.line_len) {
        index = static_cast<unsigned char>(line_of(f)[f.pos + 1]);
        f.pos += 2;
    } else {
        f.pos += 1;
    }
    const char *text = index >= 0 && in.arg_fn ? in.arg_fn(index) : nullptr;
    if (text && *text)
        src_push_text(text, false);
}

} // namespace

void src_add_input(const char *name)
{
    in.inputs.push_back(strcache_dup(name));
}

bool src_open(const char *name)
{
    install_location();
    size_t files = 0;
    for (const frame_t &f : in.frames)
        files += f.kind == SRC_FILE;
    if (files > SRC_MAX_INCLUDE_DEPTH) {
        alert(2400, static_cast<unsigned>(SRC_MAX_INCLUDE_DEPTH), name);
        return false;
    }
    FILE *fp = osd_fopen_input(name, "r");
    if (!fp) {
        // A command-line file is no place in the input read before it.
        if (in.frames.empty())
            alert_noloc(140, "", name);
        else
            alert(140, "include", name);
        return false;
    }
    src_open_stream(fp, name);
    return true;
}

void src_open_stream(FILE *fp, const char *name)
{
    src_epoch++;
    install_location();
    xref_file_line(name);
    frame_t f;
    f.kind = SRC_FILE;
    f.fp = fp;
    f.saved_line = src.file_line;
    f.saved_list = src.listing;
    f.name = strcache_dup(name);
    in.frames.push_back(std::move(f));
    src.cur_file = src.level_file = in.frames.back().name;
    src.file_line = src.cur_line = 0;
    src.c_line = 0;
    sync_model();
}

void src_push_text(const char *text, bool macro_body)
{
    src_epoch++;
    install_location();
    frame_t f;
    f.kind = macro_body ? SRC_MACRO : SRC_INSERT;
    f.text = text ? text : "";
    f.saved_list = src.listing;
    f.saved_line = src.file_line;
    f.name = src.level_file;
    in.frames.push_back(std::move(f));
}

int src_getc()
{
    src_epoch++;
    for (;;) {
        if (in.frames.empty()) {
            if (!open_next_input())
                return -1;
            continue;
        }
        frame_t &f = in.frames.back();
        if (!f.line_valid && !read_line(f)) {
            if (in.barrier && in.frames.size() == in.barrier && f.kind == SRC_MACRO)
                return -1;
            pop_frame();
            continue;
        }
        if (f.pos < f.line_len) {
            const unsigned char c = static_cast<unsigned char>(line_of(f)[f.pos]);
            if (c == SRC_ARG_ESCAPE && f.kind == SRC_MACRO) {
                expand_escape(f);
                continue;
            }
            f.pos++;
            return c;
        }
        f.line_valid = false;
        // An inserted text continues the line it was inserted into.
        if (f.kind == SRC_INSERT)
            continue;
        return 0;
    }
}

const char *src_span(size_t *n, bool *line_end)
{
    *n = 0;
    bool end = false;
    const char *p = nullptr;
    if (!in.frames.empty()) {
        const frame_t &f = in.frames.back();
        if (f.line_valid) {
            end = f.kind != SRC_INSERT;
            if (f.pos < f.line_len) {
                p = line_of(f) + f.pos;
                size_t k = f.line_len - f.pos;
                if (f.kind == SRC_MACRO)
                    if (const void *e = memchr(p, SRC_ARG_ESCAPE, k)) {
                        k = static_cast<size_t>(static_cast<const char *>(e) - p);
                        end = false;
                    }
                *n = k;
            }
        }
    }
    if (line_end)
        *line_end = end;
    return p;
}

void src_advance(size_t n)
{
    in.frames.back().pos += n;
}

int src_peek()
{
    src_epoch++;
    for (;;) {
        if (in.frames.empty())
            return 0;
        frame_t &f = in.frames.back();
        if (f.line_valid && f.pos < f.line_len) {
            const unsigned char c = static_cast<unsigned char>(line_of(f)[f.pos]);
            if (c == SRC_ARG_ESCAPE && f.kind == SRC_MACRO) {
                expand_escape(f);
                continue;
            }
            return c;
        }
        if (f.kind != SRC_INSERT)
            return 0;
        if (f.text_pos < f.text.size()) {
            const unsigned char c = static_cast<unsigned char>(f.text[f.text_pos]);
            return c == '\n' ? ' ' : c == 0 ? 1 : c;
        }
        // Used up: getc would leave it the same way.
        pop_frame();
    }
}

void src_skip_line()
{
    src_epoch++;
    while (!in.frames.empty() && in.frames.back().kind == SRC_INSERT)
        pop_frame();
    if (!in.frames.empty()) {
        frame_t &f = in.frames.back();
        f.pos = f.line_len;
        f.line_valid = false;
    }
}

void src_rest_of_line(std::string &rest)
{
    for (size_t i = in.frames.size(); i-- > 0;) {
        const frame_t &f = in.frames[i];
        if (f.line_valid && f.pos < f.line_len)
            rest.append(line_of(f) + f.pos, f.line_len - f.pos);
        if (f.kind != SRC_INSERT)
            break;
        for (size_t k = f.text_pos; k < f.text.size(); k++)
            rest.push_back(f.text[k] == '\n' ? ' ' : f.text[k]);
    }
}

void src_set_barrier(size_t depth)
{
    in.barrier = depth;
}

size_t src_macro_depth()
{
    for (size_t i = in.frames.size(); i-- > 0;)
        if (in.frames[i].kind == SRC_MACRO)
            return i + 1;
    return 0;
}

int src_frame_kind()
{
    return in.frames.empty() ? -1 : static_cast<int>(in.frames.back().kind);
}

size_t src_depth()
{
    return in.frames.size();
}

void src_set_macro_hooks(src_arg_fn arg, src_body_end_fn body_end)
{
    in.arg_fn = arg;
    in.body_end_fn = body_end;
}

void src_reset()
{
    src_epoch++;
    for (frame_t &f : in.frames)
        if (f.fp)
            fclose(f.fp);
    if (in.hooked && get_alert_hook() == message_location)
        set_alert_hook(nullptr);
    in = input_t{};
    src = src_state_t{};
}
