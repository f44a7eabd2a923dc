/*
 * Writes an HTML report to one page, or to a frameset with a main page and a table of contents
 * once html_startFrames has split it. html_open starts a report and html_reopen appends to a
 * framed one; headings, tables, bars and links then go to the current page until html_close
 * finishes the files. The state is held in module variables, so one report is open at a time. A
 * failed write only sets a flag, which html_close turns into its result.
 */
#include "html.h"

#include <cassert>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "alloc.h"
#include "osdep_path.h"
#include "stringcache.h"
#include "vector.h"

namespace {

struct html_table_t {
    unsigned columns;
    unsigned column; // cells written in the current row
};

// Offset of the label count in the table of contents' first line.
constexpr long LABEL_OFFSET = 14;

FILE *page;
// The pages a run writes whole replace their targets only when complete,
// all at the close, so a run that ends early leaves the previous report; a
// link keeps pointing where it did and a device is written in place.
// front_out is the page named, main_out the main frame once framed.
osd_output_t front_out, main_out, toc_out;
char *page_dir;
char *main_filename; // the page's file name; the main frame's once framed
FILE *toc;
char *toc_filename;
bool framed; // also when the table of contents could not be opened
char *stylesheet;
int toc_depth;
int label_count;
char *current_class;
// Set after a blank was written as a non-breaking space: a plain space follows only if ordinary
// text comes next, so two blanks before a letter give two non-breaking spaces and one plain one. A
// line break or markup character drops it.
bool pending_space;
vec_t *table_stack;
html_table_t *curTable;
int bar_height;
bool lost; // a write failed

// The old string is freed before the new one is copied, so value must not point into field.
void replace(char *&field, const char *value)
{
    free(field);
    field = value ? alloc_strdup(value) : nullptr;
}

const char *cls()
{
    return current_class ? html_escape(current_class) : "";
}

// A null stream is skipped, so callers need not test whether page or toc is open. The lost flag
// stays set until html_reset, so html_close can report a failure from an earlier write.
void vwrite(FILE *f, const char *format, va_list ap)
{
    if (f && vfprintf(f, format, ap) < 0)
        lost = true;
}

void write(FILE *f, const char *format, ...) __attribute__((format(printf, 2, 3)));
void write(FILE *f, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vwrite(f, format, ap);
    va_end(ap);
}

void put(const char *text)
{
    write(page, "%s", text);
}

void flush_pending()
{
    if (pending_space)
        put(" ");
    pending_space = false;
}

osd_output_t *output_of(FILE *f)
{
    for (osd_output_t *o : {&front_out, &main_out, &toc_out})
        if (f && f == o->o_stream)
            return o;
    return nullptr;
}

// Whether page and toc came from the outputs above, which close them (also
// when a failed run abandons every output).
bool page_whole, toc_whole;

void close_file(FILE *&f, bool &whole)
{
    if (whole) {
        osd_output_t *o = output_of(f);
        if (!o || !osd_output_commit(o))
            lost = true;
    } else if (f) {
        // Read before fclose, after which the stream may not be used; fclose can itself fail while
        // writing out buffered data.
        const bool failed = ferror(f) != 0;
        if (fclose(f) != 0 || failed)
            lost = true;
    }
    f = nullptr;
    whole = false;
}

// A page written whole, through its output.
FILE *open_whole(osd_output_t *o, const char *path)
{
    FILE *f = osd_output_open(o, strcache_native_path(path), "w");
    if (!f)
        alert_text("0", "Could not open file %s", path);
    return f;
}

// The page's directory joined with a file name.
char *beside_page(const char *name)
{
    return page_dir ? osd_path_join(page_dir, name) : alloc_strdup(name);
}

FILE *open_or_warn(const char *path, const char *mode)
{
    FILE *f = fopen(strcache_native_path(path), mode);
    if (!f)
        alert_text("0", "Could not open file %s", path);
    return f;
}

void write_head(FILE *f, const char *title1, const char *title2)
{
    write(f, "<HTML>\n");
    write(f, "<HEAD>\n");
    if (title1)
        write(f, "<TITLE>%s%s</TITLE>\n", html_escape(title1), title2 ? html_escape(title2) : "");
    if (stylesheet)
        write(f, "<LINK rel=stylesheet href=\"%s\" type=\"text/css\">\n", html_escape(stylesheet));
    write(f, "</HEAD>\n<BODY>\n");
}

void forget_tables()
{
    free(curTable);
    curTable = nullptr;
    if (table_stack) {
        while (vec_size(table_stack))
            free(vec_pop(table_stack));
        vec_free(table_stack);
        table_stack = nullptr;
    }
}

void set_page_path(const char *path)
{
    char *dir = osd_dirname(path);
    free(page_dir);
    page_dir = dir && *dir ? dir : nullptr;
    if (!page_dir)
        free(dir);
}

} // namespace

// Returns cached text that callers here do not free; null stays null. Escape text just once: a
// second pass would escape the ampersands of the first, and the reader would see the entity
// instead of the character.
const char *html_escape(const char *text)
{
    if (!text)
        return nullptr;
    if (!strpbrk(text, "&<>\"'"))
        return strcache_dup(text);
    std::string out;
    for (const char *p = text; *p; p++)
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += *p;
        }
    return strcache_dup(out.c_str());
}

FILE *html_open(const char *path, const char *title1, const char *title2, const char *css)
{
    html_reset();
    page = path ? osd_output_open(&front_out, strcache_native_path(path), "w") : nullptr;
    page_whole = page != nullptr;
    if (!page)
        alert_text("F", "Could not open file %s", path ? path : "");
    set_page_path(path);
    replace(main_filename, osd_basename(path));
    replace(stylesheet, css);
    write_head(page, title1, title2);
    return page;
}

// Both frames are opened in place and so are closed with fclose, not committed. The contents depth
// is 0 after the reset, so headings get no entries until html_startFrames is called, which then
// only sets the depth.
FILE *html_reopen(const char *path)
{
    html_reset();
    set_page_path(path);
    const char *base = osd_basename(path);
    main_filename = alloc_concat("main_", base);
    toc_filename = alloc_concat("toc_", base);
    framed = true;
    char *main_path = beside_page(main_filename), *toc_path = beside_page(toc_filename);
    page = open_or_warn(main_path, "a");
    // An append mode would force every write to the end, but html_close has to go back and
    // overwrite the count in the first line.
    toc = open_or_warn(toc_path, "r+");
    free(main_path);
    free(toc_path);
    if (toc) {
        char first[50];
        if (fgets(first, sizeof first, toc)) {
            // atoi skips the padding blanks, so a count stored as a blank and 12 yields 12, and
            // numbering goes on from there.
            const char *colon = strchr(first, ':');
            label_count = colon ? atoi(colon + 1) : 0;
        }
        // Besides moving to the end, this seek is what C requires between reading a stream and
        // writing to it.
        fseek(toc, 0, SEEK_END);
    }
    return page;
}

bool html_close()
{
    // Abandoned by a failed run: the stream is gone.
    if (page_whole && !output_of(page)) {
        page = nullptr;
        page_whole = false;
        lost = true;
    }
    if (toc_whole && !output_of(toc)) {
        toc = nullptr;
        toc_whole = false;
        lost = true;
    }
    if (page)
        put("</BODY>\n</HTML>\n");
    close_file(page, page_whole);
    if (toc) {
        // The count overwrites the three digits that html_startFrames left as 000. The width of 3
        // keeps the text after it in place: 7 is written as two blanks and a 7.
        if (fseek(toc, LABEL_OFFSET, SEEK_SET) != 0)
            lost = true;
        write(toc, "%3d", label_count);
        close_file(toc, toc_whole);
    }
    // The front page of a framed report is committed after the frames it names, so it does not
    // point to pages that are not there yet.
    if (front_out.o_stream && !osd_output_commit(&front_out))
        lost = true;
    bool ok = !lost;
    html_reset();
    return ok;
}

void html_startFrames(int depth)
{
    assert(main_filename);
    toc_depth = depth;
    if (framed)
        return;
    framed = true;
    // For report.html the names become toc_report.html and main_report.html. This one is built
    // before main_filename changes, as both start from the page's own name.
    toc_filename = alloc_concat("toc_", main_filename);
    char *toc_path = beside_page(toc_filename);
    toc = open_whole(&toc_out, toc_path);
    toc_whole = toc != nullptr;
    free(toc_path);
    write(toc, "<!-- labelCnt:000: -->\n");
    write(toc, "<i>Table of Contents</i><br>\n");

    // This local hides the flag of the same name for the rest of the function.
    char *framed = alloc_concat("main_", main_filename);
    free(main_filename);
    main_filename = framed;
    html_printf("%s", "<frameset rows=\"15%,85%\">");
    html_printf("<frame name =\"toc\" src=\"%s\" />", html_escape(toc_filename));
    html_printf("<frame name =\"main\" src=\"%s\" />", html_escape(main_filename));
    html_printf("%s", "</frameset>");
    put("</HTML>\n");
    if (!output_of(page))
        close_file(page, page_whole);
    page = nullptr; // the frameset is committed with the frames

    char *main_path = beside_page(main_filename);
    // With page_whole still set from html_open, a null page here makes html_close return false.
    page = open_whole(&main_out, main_path);
    free(main_path);
    write_head(page, nullptr, nullptr);
}

void html_setClass(const char *name)
{
    replace(current_class, name);
}

void html_clearClass()
{
    replace(current_class, nullptr);
}

// A format that starts with % does not write the owed space. Nothing is escaped here, so outside
// text must pass through html_escape first.
void html_printf(const char *format, ...)
{
    if (format[0] != '%')
        flush_pending();
    va_list ap;
    va_start(ap, format);
    vwrite(page, format, ap);
    va_end(ap);
}

// Characters of outside text; markup characters are shown, not obeyed.
void html_putChar(int c)
{
    switch (c) {
    case '\n':
        pending_space = false;
        put("<BR>\n");
        break;
    case ' ':
        put("&nbsp");
        pending_space = true;
        break;
    case '<':
        pending_space = false;
        put("&lt;");
        break;
    case '>':
        pending_space = false;
        put("&gt;");
        break;
    case '&':
        pending_space = false;
        put("&amp;");
        break;
    default:
        flush_pending();
        if (page && fputc(c, page) == EOF)
            lost = true;
    }
}

void html_lineBreak()
{
    put("<br>\n");
}

void html_indent(int level)
{
    flush_pending();
    put(html_indentText(level));
}

const char *html_indentText(int level)
{
    std::string text = " ";
    for (int i = 1; i < level; i++)
        text += "&nbsp";
    text += " ";
    return strcache_dup(text.c_str());
}

void html_anchor(const char *name)
{
    write(page, "<a name=\"%s\">", html_escape(name ? name : ""));
    pending_space = false;
}

// With the label count at 5, a listed heading gets an anchor named 5 and a contents entry linking
// to the main file with #5; then the count moves to 6. Headings deeper than toc_depth, or with no
// contents open, get no anchor and use up no number.
void html_heading(int level, const char *text)
{
    const char *shown = html_escape(text ? text : "");
    bool entry = toc && level <= toc_depth;
    if (entry)
        write(page, "<a name=\"%d\">", label_count);
    write(page, "<h%d class=\"%s\">%s</h%d>\n", level, cls(), shown, level);
    if (entry) {
        write(toc, "%s", html_indentText(level));
        const char *target = strcache_printf("%s#%d", main_filename, label_count);
        // The target has to match the frame name html_startFrames gave the main page, or the link
        // would open elsewhere.
        write(toc, "<a class=\"%s\" HREF=\"%s\"%s>%s</A>", cls(), html_escape(target), " target=\"main\"", shown);
        write(toc, "<br>\n");
        label_count++;
    }
}

// An enclosing table is pushed with its column position, so its cells go on where they stopped
// once html_endTable pops it.
void html_startTable(unsigned columns)
{
    if (curTable) {
        if (!table_stack)
            table_stack = vec_new();
        vec_add(table_stack, curTable);
    }
    curTable = static_cast<html_table_t *>(alloc_zeroed(sizeof *curTable));
    curTable->columns = columns;
    write(page, "<table class=\"%s\">\n", cls());
}

void html_endTable()
{
    assert(curTable);
    free(curTable);
    curTable = table_stack && vec_size(table_stack) ? static_cast<html_table_t *>(vec_pop(table_stack)) : nullptr;
    put("</td>");
    put("</table>\n");
}

// A row ends when the next cell would pass the column count; the last
// cell stays open until the table ends.
void html_tableCell(const char *format, ...)
{
    assert(curTable);
    pending_space = false;
    // With two columns, the first cell opens a row, the second follows in it, and the third finds
    // column at 2, closes the row and starts the next with column back at 0.
    if (curTable->column == curTable->columns) {
        put("</td></tr>\n");
        put("<tr>");
        curTable->column = 0;
    } else if (curTable->column > 0) {
        put("</td>");
    } else {
        put("<tr>");
    }
    put("<td>");
    va_list ap;
    va_start(ap, format);
    vwrite(page, format, ap);
    va_end(ap);
    curTable->column++;
}

// A bar is a table of its own that leaves curTable alone, so drawing one inside a cell does not
// disturb the column count. The height is kept for the segments that follow.
void html_startBar(int width, int height)
{
    bar_height = height;
    write(page, "<table border=\"0\" cellspacing=\"0\" width=\"%d%%\">", width);
    put("\n");
    put("<tr>\n");
}

void html_barSegment(double width, const char *colour)
{
    write(page, "<td bgcolor=\"%s\" width=\"%f%%\" height=\"%d\"></td>", html_escape(colour ? colour : ""), width,
          bar_height);
    put("\n");
}

void html_endBar()
{
    put("</tr>\n");
    put("</table>\n");
}

// attributes and text go in unescaped: attributes must bring its own leading space, and text may
// be ready markup such as html_imageText returns, so plain outside text has to be escaped by the
// caller.
const char *html_linkAttrText(const char *href, const char *attributes, const char *text)
{
    pending_space = false;
    return strcache_printf("<a class=\"%s\" HREF=\"%s\"%s>%s</A>", cls(), html_escape(href ? href : ""),
                           attributes ? attributes : "", text ? text : "");
}

void html_linkAttr(const char *href, const char *attributes, const char *text)
{
    write(page, "%s\n", html_linkAttrText(href, attributes, text));
}

const char *html_linkText(const char *href, const char *text)
{
    pending_space = false;
    return strcache_printf("<a class=\"%s\" HREF=\"%s\" target=\"_blank\">%s</A>", cls(),
                           html_escape(href ? href : ""), text ? text : "");
}

void html_link(const char *href, const char *text)
{
    write(page, "%s\n", html_linkText(href, text));
}

const char *html_imageText(const char *file)
{
    return strcache_printf("<img class=\"%s\" src=\"file://%s\" border = \"0\">", cls(),
                           html_escape(file ? file : ""));
}

const char *html_imageTitleText(const char *file, const char *title)
{
    return strcache_printf("<img class=\"%s\" src=\"file://%s\" title=\"%s\" border = \"0\">", cls(),
                           html_escape(file ? file : ""), html_escape(title ? title : ""));
}

void html_image(const char *file)
{
    put(html_imageText(file));
    pending_space = false;
}

void html_imageTitle(const char *file, const char *title)
{
    put(html_imageTitleText(file, title));
    pending_space = false;
}

// html_heading escapes its text, so the tool name is passed raw; the arguments are escaped here.
void html_commandLine(char **argv, int argc, const char *tool)
{
    html_anchor("CLA");
    html_heading(2, strcache_concat("Command Line Arguments for ", tool ? tool : ""));
    for (int i = 0; i < argc; i++)
        write(page, "<code>%s</code><br>\n", html_escape(argv[i] ? argv[i] : ""));
}

void html_reset()
{
    // Streams that belong to an output are left to osd_output_abandon below; an fclose here as
    // well would close them twice.
    if (page && !page_whole)
        fclose(page);
    if (toc && !toc_whole)
        fclose(toc);
    for (osd_output_t *o : {&front_out, &main_out, &toc_out})
        osd_output_abandon(o);
    page = toc = nullptr;
    page_whole = toc_whole = false;
    replace(page_dir, nullptr);
    replace(main_filename, nullptr);
    replace(toc_filename, nullptr);
    replace(stylesheet, nullptr);
    replace(current_class, nullptr);
    forget_tables();
    toc_depth = label_count = bar_height = 0;
    pending_space = lost = framed = false;
}
