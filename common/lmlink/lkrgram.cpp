// The linker-script grammar, read by recursive descent with one token of
// lookahead. Each directive's action runs once the directive is complete; a
// syntax error ends parsing with what was built so far.
#include "alert.h"
#include "lkrfile.h"
#include "lkrscan.h"

namespace {

// The lookahead may have moved the line counter past the end of the
// directive; its reports point at the directive's last line.
struct at_line_t {
    // Holds the scanner's own count, which the destructor puts back so that later tokens keep
    // their right line numbers.
    uint32_t saved;
    // The alert location points at lkr_lineno itself, so changing the counter is enough to move
    // every report made while this object lives.
    explicit at_line_t(uint32_t line) : saved(lkr_lineno) { lkr_lineno = line; }
    ~at_line_t() { lkr_lineno = saved; }
};

// Each grammar method returns false on a syntax error and true once its construct is complete. An
// error of meaning, such as a bad address range, is reported but still returns true, so parsing
// goes on.
struct parser_t {
    lkr_scanner_t sc;
    lkr_token_t cur = {};
    uint32_t last_line = 1; // of the last token taken
    lkr_script_t *lc;

    // Takes the current token and scans the next one. The line of the token taken is kept first,
    // because the scan may cross line ends and move lkr_lineno.
    void advance()
    {
        last_line = cur.line;
        cur = lkr_scan_next(&sc);
    }

    // Takes the lookahead only if it has the wanted kind; on a mismatch nothing is consumed, so
    // callers can test for optional parts.
    bool accept(lkr_tok_t kind, lkr_token_t *out = nullptr)
    {
        if (cur.kind != kind)
            return false;
        if (out)
            *out = cur;
        advance();
        return true;
    }

    // "=" and an expression after a keyword already taken.
    bool assigned(uint32_t *v) { return accept(LKR_EQ) && expression(v); }

    bool assigned_name(lkr_token_t *name) { return accept(LKR_EQ) && accept(LKR_IDENT, name); }

    // number (("*" | "/") number)*
    bool term(uint32_t *v)
    {
        lkr_token_t t;
        if (!accept(LKR_NUMBER, &t))
            return false;
        *v = t.value;
        // Works from left to right in integers: 7 / 2 * 2 gives 3, then 6. Products wrap at 32
        // bits.
        for (;;) {
            bool times = cur.kind == LKR_STAR;
            if (!times && cur.kind != LKR_SLASH)
                return true;
            advance();
            if (!accept(LKR_NUMBER, &t))
                return false;
            if (times) {
                *v *= t.value;
            } else if (t.value) {
                *v /= t.value;
            } else {
                // Parsing goes on with 0 as the result, so the directive is still carried out.
                at_line_t here(last_line);
                alert_text("E", "error in linker script: %s", "division by zero");
                *v = 0;
            }
        }
    }

    // term (("+" | "-") term)*, unsigned 32-bit
    bool expression(uint32_t *v)
    {
        if (!term(v))
            return false;
        // Left to right as well, so 8-2-1 is 5; 0-1 wraps to 0xFFFFFFFF.
        for (;;) {
            bool plus = cur.kind == LKR_PLUS;
            if (!plus && cur.kind != LKR_MINUS)
                return true;
            advance();
            uint32_t r = 0;
            if (!term(&r))
                return false;
            *v = plus ? *v + r : *v - r;
        }
    }

    // Paths are separated by semicolons, and a semicolon must be followed by another path. The
    // warning does not stop the paths from being stored.
    bool libpath()
    {
        {
            at_line_t here(last_line);
            alert_text("W", "the %s directive is not supported", "LIBPATH");
        }
        lkr_token_t path;
        do {
            if (!accept(LKR_PATH, &path))
                return false;
            lkr_add_path(lc, path.text);
        } while (accept(LKR_SEMI));
        return true;
    }

    // Needs at least one path. The scanner yields path tokens only up to the line end, which is
    // what ends the list.
    bool files()
    {
        {
            at_line_t here(last_line);
            alert_text("W", "the %s directive is not supported", "FILES");
        }
        lkr_token_t path;
        if (!accept(LKR_PATH, &path))
            return false;
        do
            lkr_add_file(lc, path.text);
        while (accept(LKR_PATH, &path));
        return true;
    }

    // The parts come in a fixed order: NAME, START, END, then the optional PROTECTED and FILL. A
    // PROTECTED after FILL would be left over and fail as the start of a new directive.
    bool region(lkr_memr_t kind)
    {
        lkr_token_t name;
        uint32_t start = 0, end = 0, fill = 0;
        if (!accept(LKR_NAME) || !assigned_name(&name) || !accept(LKR_START) || !assigned(&start) ||
            !accept(LKR_END) || !assigned(&end))
            return false;
        bool is_protected = accept(LKR_PROTECTED);
        bool filled = false;
        if (accept(LKR_FILL)) {
            if (!assigned(&fill))
                return false;
            at_line_t here(last_line);
            alert_text("W", "the FILL option is not supported");
            filled = true;
        }
        at_line_t here(last_line);
        // Equal addresses are allowed, since the end is inclusive. A reversed range adds no
        // region, but the script is read on.
        if (end < start) {
            alert_text("E", "memory region (%s) start address (0x%lX) > end address (0x%lX)", name.text,
                       static_cast<unsigned long>(start), static_cast<unsigned long>(end));
            return true;
        }
        // Outside CODEPAGE the fill is dropped and the region is still added, so such a line gives
        // two warnings.
        if (filled && kind != MEMR_CODEPAGE) {
            alert_text("W", "only CODEPAGE memory regions can be filled, FILL ignored");
            filled = false;
            fill = 0;
        }
        lkr_add_region(lc, kind, name.text, start, end, is_protected, filled, fill);
        return true;
    }

    bool section()
    {
        lkr_token_t name, region;
        if (!accept(LKR_NAME) || !assigned_name(&name))
            return false;
        // ROM or RAM tells lkr_add_section which kind of region the name refers to; one of them is
        // required.
        bool rom = accept(LKR_ROM);
        if (!rom && !accept(LKR_RAM))
            return false;
        if (!assigned_name(&region))
            return false;
        at_line_t here(last_line);
        lkr_add_section(lc, name.text, region.text, rom);
        return true;
    }

    bool stack()
    {
        uint32_t size = 0;
        // Cleared so that text stays null when no RAM part follows, which lkr_set_stack receives
        // as "no region named".
        lkr_token_t region = {};
        if (!accept(LKR_SIZE) || !assigned(&size))
            return false;
        if (accept(LKR_RAM) && !assigned_name(&region))
            return false;
        at_line_t here(last_line);
        alert_text("W", "the %s directive is not supported", "STACK");
        lkr_set_stack(lc, size, region.text);
        return true;
    }

    bool directive()
    {
        // Copied because advance() overwrites cur. The scanner has switched state on this keyword
        // already, so the lookahead is read by the right rules.
        lkr_token_t t = cur;
        advance();
        lkr_token_t text;
        switch (t.kind) {
        case LKR_LIBPATH:
            return libpath();
        case LKR_FILES:
            return files();
        case LKR_KIND:
            return region(static_cast<lkr_memr_t>(t.value));
        case LKR_SECTION:
            return section();
        case LKR_STACK:
            return stack();
        case LKR_ERROR:
            if (!accept(LKR_TEXT, &text))
                return false;
            {
                at_line_t here(last_line);
                alert_text("E", "linker script error message:\"%s\"", text.text);
            }
            return true;
        case LKR_INCLUDE:
        case LKR_LKRPATH:
            if (!accept(LKR_TEXT, &text))
                return false;
            {
                at_line_t here(last_line);
                alert_text("W", "the %s directive is not supported", t.kind == LKR_INCLUDE ? "INCLUDE" : "LKRPATH");
            }
            return true;
        // A token that cannot begin a directive, such as a stray "=" or NAME, is a syntax error.
        default:
            return false;
        }
    }
};

} // namespace

void lkr_parse(lkr_script_t *lc, FILE *fp, const char *name)
{
    parser_t p;
    p.lc = lc;
    lkr_scan_begin(&p.sc, fp, name);
    // Loads the first lookahead token, which directive() expects to find in cur.
    p.advance();
    while (p.cur.kind != LKR_EOF) {
        if (!p.directive()) {
            alert_text("E", "error in linker script: %s", "syntax error");
            return;
        }
    }
}
