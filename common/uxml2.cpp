/*
 * Reads a small XML document from a stdio stream into a tree of heap-allocated nodes, gives access
 * to that tree, and writes it back as UTF-8. Reading is layered over one shared uxml_reader_t:
 * raw() delivers bytes, peek() and take() skip comments and decode entities, and read_element()
 * recurses on top of them. A syntax error frees the partly built nodes on the way up, so a caller
 * gets a whole element or null. Writing recurses through write_element(), which escapes names and
 * texts on output, so the tree itself may hold arbitrary strings. Taking a child or attribute out
 * of a node's list does not free it.
 */
#include "uxml2.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "vector.h"

namespace {

// Must differ from EOF as well as from every byte value, so that an end of file already seen by
// peek() is remembered in look like a character.
constexpr int NONE = -2; // no look-ahead character

// The next character is taken from look if it is set, then from the end of back, then from the
// file. Code that calls raw() directly must first have emptied look, or it would read past the
// waiting character.
struct uxml_reader_t {
    FILE *file;
    int look = NONE;       // the next raw character, comments skipped
    std::vector<int> back; // raw characters given back, last one first
    std::string chars;     // the name or value being collected
};

int raw(uxml_reader_t *r)
{
    // The back list is a stack, so whoever returns several characters has to push them in reverse
    // order.
    if (!r->back.empty()) {
        int c = r->back.back();
        r->back.pop_back();
        return c;
    }
    return fgetc(r->file);
}

// The look-ahead: a comment "<!--" ... "-->" is skipped and the character
// after it takes its place; "<!" without the dashes is given back as read.
int peek(uxml_reader_t *r)
{
    if (r->look != NONE)
        return r->look;
    int c = raw(r);
    if (c == '<') {
        // Reading goes on only while the prefix still matches "<!--", and a character that was not
        // read stays NONE. For "<!D", c1 is '!', c2 is 'D' and c3 is NONE.
        int c1 = raw(r);
        int c2 = c1 == '!' ? raw(r) : NONE;
        int c3 = c2 == '-' ? raw(r) : NONE;
        if (c3 == '-') {
            // The last two characters start at 0, so the opening dashes do not count towards the
            // end mark: "<!-->" is still an open comment.
            int p1 = 0, p2 = 0;
            for (;;) {
                int ch = raw(r);
                if (ch == EOF)
                    return r->look = EOF;
                if (p2 == '-' && p1 == '-' && ch == '>')
                    break;
                p2 = p1;
                p1 = ch;
            }
            return r->look = raw(r);
        }
        // Pushed last one first: for "<!D" that is 'D' and then '!', so raw() returns '!' next. An
        // EOF met on the way is pushed too and comes back in its turn.
        for (int g : {c3, c2, c1})
            if (g != NONE)
                r->back.push_back(g);
    }
    return r->look = c;
}

// Called after the '&' has been taken and look is empty. A name that is not in the table, such as
// "#65", yields '~', and the characters read for it are consumed.
int take_entity(uxml_reader_t *r)
{
    static const struct {
        const char *name;
        char c;
    } known[] = {{"gt", '>'}, {"lt", '<'}, {"quot", '"'}, {"amp", '&'}, {"apos", '\''}};
    std::string name;
    // At most ten characters are read, the ';' included, so a stray '&' cannot swallow the rest of
    // the document.
    for (int i = 0; i < 10; i++) {
        int ch = raw(r);
        if (ch == EOF)
            break;
        if (ch == ';') {
            for (const auto &k : known)
                if (name == k.name)
                    return k.c;
            break;
        }
        name += char(ch);
    }
    return '~';
}

// The next character, an entity decoded.
int take(uxml_reader_t *r)
{
    // Callers decide on markup with peek(), which shows the undecoded '&'. A decoded "&lt;" or
    // "&quot;" is therefore added as text and does not open a tag or close a value.
    int c = peek(r);
    r->look = NONE;
    return c == '&' ? take_entity(r) : c;
}

bool is_blank(int c)
{
    return c != EOF && isspace(c);
}

void skip_blanks(uxml_reader_t *r)
{
    while (is_blank(peek(r)))
        take(r);
}

// Runs to ">", "=", "/", white space or the end; may be empty.
const std::string &read_name(uxml_reader_t *r)
{
    // The returned reference is r->chars itself, which the next read_name() overwrites, so callers
    // copy or compare it at once.
    skip_blanks(r);
    r->chars.clear();
    for (int c = peek(r); c != '>' && c != '=' && c != '/' && c != EOF && !is_blank(c); c = peek(r))
        r->chars += char(take(r));
    return r->chars;
}

std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && isspace(static_cast<unsigned char>(s[b])))
        b++;
    while (e > b && isspace(static_cast<unsigned char>(s[e - 1])))
        e--;
    return s.substr(b, e - b);
}

// False means malformed input, and read_element() then gives up the whole element. An attribute
// without "=" is accepted and keeps the empty value from uxml_new_attribute().
bool read_attribute(uxml_reader_t *r, uxml_node_t *node)
{
    if (read_name(r).empty())
        return false;
    uxml_attr_t *attr = uxml_new_attribute(r->chars.c_str());
    // Attached before its value is read, so that on failure uxml_free() of the node releases the
    // attribute as well.
    uxml_add_attribute(node, attr);
    if (peek(r) != '=')
        return true;
    take(r);
    int quote = take(r);
    if (quote != '"' && quote != '\'')
        return false;
    std::string value;
    for (int c = peek(r); c != quote; c = peek(r)) {
        if (c == EOF)
            return false;
        value += char(take(r));
    }
    take(r);
    uxml_set_attribute_value(attr, value.c_str());
    return true;
}

// After "<!" in character data: a CDATA section, its text taken as it is.
// Anything else after "<!" is given back, "!" first, and read as before.
bool read_cdata(uxml_reader_t *r, std::string &text, bool *cdata)
{
    // The caller has already consumed the '!' from look, so it is put at the front of what may
    // have to be given back.
    std::string seen = "!";
    for (const char *p = "[CDATA["; *p; p++) {
        int c = raw(r);
        if (c != EOF)
            seen += char(c);
        if (c != *p) {
            // Pushed from the end so that it is read again in the original order. An EOF is not in
            // the string; the file reports it again.
            for (size_t i = seen.size(); i-- > 0;)
                r->back.push_back(static_cast<unsigned char>(seen[i]));
            *cdata = false;
            return true;
        }
    }
    *cdata = true;
    std::string body;
    for (;;) {
        int c = raw(r);
        if (c == EOF)
            return false;
        body += char(c);
        // Testing the tail after each byte copes with extra brackets: "]]]>" ends the section and
        // leaves "]" in the body.
        if (body.size() >= 3 && body.compare(body.size() - 3, 3, "]]>") == 0) {
            body.resize(body.size() - 3);
            text += body;
            return true;
        }
    }
}

// After the element's "<"; null when it is not accepted.
uxml_node_t *read_element(uxml_reader_t *r)
{
    if (read_name(r).empty())
        return nullptr;
    uxml_node_t *node = uxml_new(r->chars.c_str());
    for (;;) {
        skip_blanks(r);
        int c = peek(r);
        if (c == '/') {
            take(r);
            if (peek(r) != '>')
                break;
            take(r);
            return node;
        }
        if (c == '>') {
            take(r);
            // Character data from before, between and after the children is joined into this one
            // string: "<a>x<b/>y</a>" gives the text "xy". Its place relative to the children is
            // not kept.
            std::string text;
            for (;;) {
                int d = peek(r);
                if (d == EOF)
                    goto fail;
                if (d != '<') {
                    text += char(take(r));
                    continue;
                }
                take(r);
                if (peek(r) == '!') {
                    // Since read_cdata() works on raw characters, the '!' waiting in look is
                    // dropped here; it comes back through the back list if this is no CDATA
                    // section.
                    r->look = NONE;
                    bool cdata;
                    if (!read_cdata(r, text, &cdata))
                        goto fail;
                    if (cdata)
                        continue;
                }
                if (peek(r) == '/') {
                    take(r);
                    // The end tag must repeat the start tag's name exactly, with '>' directly
                    // behind it.
                    if (read_name(r) != node->name || peek(r) != '>')
                        goto fail;
                    take(r);
                    uxml_set_text(node, trimmed(text).c_str());
                    return node;
                }
                uxml_node_t *child = read_element(r);
                // A failed child has already freed itself; freeing this node then releases the
                // siblings added so far.
                if (!child)
                    goto fail;
                uxml_add_child(node, child);
            }
        }
        if (c == EOF || !read_attribute(r, node))
            break;
    }
fail:
    uxml_free(node);
    return nullptr;
}

// Writing.

// The next character of UTF-8 text, or -1 for a byte that begins no
// well-formed sequence; *len is the bytes it takes.
long decode_utf8(const unsigned char *s, int *len)
{
    // On failure the length stays 1, so callers step over one byte and try again at the next. A
    // cut-off sequence E2 82 is thus reported as two bad bytes.
    unsigned c = s[0];
    *len = 1;
    if (c < 0x80)
        return c;
    int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (!n || c > 0xF4)
        return -1;
    // Keeps the payload bits of the lead byte: five for two bytes, four for three, three for four.
    // E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
    long v = c & (0x3F >> (n - 1));
    for (int i = 1; i < n; i++) {
        // The terminating NUL is not a continuation byte, so a sequence cut short by the end of
        // the string stops here and nothing behind it is read.
        if ((s[i] & 0xC0) != 0x80)
            return -1;
        v = v << 6 | (s[i] & 0x3F);
    }
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values above Unicode's range and surrogates. C0 80 decodes to 0,
    // which is below the 0x80 that two bytes must at least encode.
    if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return -1;
    *len = n;
    return v;
}

bool xml_char(long v)
{
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

bool name_start(long v)
{
    if (v < 0x80)
        return isalpha(int(v)) || v == '_' || v == ':';
    return (v >= 0xC0 && v <= 0xD6) || (v >= 0xD8 && v <= 0xF6) || (v >= 0xF8 && v <= 0x2FF) ||
           (v >= 0x370 && v <= 0x37D) || (v >= 0x37F && v <= 0x1FFF) || (v >= 0x200C && v <= 0x200D) ||
           (v >= 0x2070 && v <= 0x218F) || (v >= 0x2C00 && v <= 0x2FEF) || (v >= 0x3001 && v <= 0xD7FF) ||
           (v >= 0xF900 && v <= 0xFDCF) || (v >= 0xFDF0 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0xEFFFF);
}

bool name_char(long v)
{
    return name_start(v) || (v < 0x80 && (isdigit(int(v)) || v == '-' || v == '.')) || v == 0xB7 ||
           (v >= 0x300 && v <= 0x36F) || (v >= 0x203F && v <= 0x2040);
}

// Text for character data or a double-quoted value: the markup characters
// as entities, anything XML cannot carry as U+FFFD.
std::string escaped_text(const char *s)
{
    std::string out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s ? s : "");
    while (*p) {
        int len;
        long v = decode_utf8(p, &len);
        switch (v) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            // The -1 for a malformed byte also ends up here and fails xml_char(), so it gets the
            // replacement character.
            if (xml_char(v))
                out.append(reinterpret_cast<const char *>(p), size_t(len));
            else
                out += "\xEF\xBF\xBD";
        }
        p += len;
    }
    return out;
}

// An XML name: characters a name cannot hold become "_".
std::string escaped_name(const char *s)
{
    std::string out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s ? s : "");
    while (*p) {
        int len;
        long v = decode_utf8(p, &len);
        // A character allowed inside a name but not at its start is kept behind an added "_": "1a"
        // becomes "_1a". One that is not allowed at all is replaced further down, so " a" becomes
        // "_a".
        if (out.empty() && v >= 0 && !name_start(v) && name_char(v))
            out += '_';
        if (v >= 0 && name_char(v))
            out.append(reinterpret_cast<const char *>(p), size_t(len));
        else
            out += '_';
        p += len;
    }
    return out.empty() ? "_" : out;
}

bool write_element(const uxml_node_t *node, FILE *f, int depth)
{
    std::string indent(size_t(2 * depth), ' ');
    std::string name = escaped_name(node->name);
    std::string out = indent + "<" + name;
    uint32_t nattrs = vec_size(node->attributes);
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < nattrs; i++) {
        auto *a = static_cast<const uxml_attr_t *>(vec_elementAt(node->attributes, i));
        // Repeats are looked for after escaping, because different names can become equal: "a b"
        // and "a_b" both give "a_b", and the first one is written.
        std::string an = escaped_name(a->name);
        bool repeated = false;
        for (const std::string &s : seen)
            repeated = repeated || s == an;
        if (repeated)
            continue;
        seen.push_back(an);
        out += " " + an + "=\"" + escaped_text(a->value) + "\"";
    }
    uint32_t nchildren = vec_size(node->children);
    if (!nchildren && !*node->text) {
        out += "/>\n";
        return fputs(out.c_str(), f) >= 0;
    }
    out += ">" + escaped_text(node->text);
    // Below the root, an element with text and no attributes stays on one line, as in "<a>x</a>".
    // With attributes the end tag gets its own indented line; the added newline is trimmed off
    // again when the file is read.
    if (depth == 0 || nattrs)
        out += "\n";
    if (fputs(out.c_str(), f) < 0)
        return false;
    for (uint32_t i = 0; i < nchildren; i++)
        if (!write_element(static_cast<const uxml_node_t *>(vec_elementAt(node->children, i)), f, depth + 1))
            return false;
    out = nattrs ? indent : "";
    out += "</" + name + ">\n";
    return fputs(out.c_str(), f) >= 0;
}

// Turns null into "", so names, texts and values in the tree are not null. The writer and
// uxml_find_attribute() dereference them without a check.
char *copy(const char *s)
{
    return alloc_strdup(s ? s : "");
}

// The field takes a copy of s (which may be the field's own text).
void store(char *&field, const char *s)
{
    // The copy has to be made before the free, or setting a field to its own text would read
    // released memory.
    char *c = copy(s);
    free(field);
    field = c;
}

} // namespace

void uxml_append_chars(std::string &out, const char *text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    while (*p) {
        int len;
        long v = decode_utf8(p, &len);
        if (xml_char(v))
            out.append(reinterpret_cast<const char *>(p), size_t(len));
        else
            out += "\xEF\xBF\xBD";
        p += len;
    }
}

uxml_node_t *uxml_read(FILE *f)
{
    static const char declaration[] = "<?xml version=\"1.";
    char line[256];
    // The first line is checked for the start of the declaration and otherwise ignored, so the
    // encoding it names has no effect on reading.
    if (!f || !fgets(line, sizeof line, f) || strncmp(line, declaration, sizeof declaration - 1))
        return nullptr;
    uxml_reader_t r;
    r.file = f;
    if (peek(&r) != '<')
        return nullptr;
    take(&r);
    // Reading stops after the root's end tag. What follows in the file is not examined, and the
    // file stays open for the caller.
    return read_element(&r);
}

bool uxml_write(const uxml_node_t *node, FILE *f)
{
    if (!node || !f || fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", f) < 0)
        return false;
    // The extra ferror() also catches an error already recorded on the stream. The stream is
    // neither flushed nor closed here.
    return write_element(node, f, 0) && !ferror(f);
}

uxml_node_t *uxml_new(const char *name)
{
    uxml_node_t *node = static_cast<uxml_node_t *>(alloc_zeroed(sizeof *node));
    node->name = copy(name);
    node->text = copy("");
    node->children = vec_new();
    node->attributes = vec_new();
    return node;
}

// Frees the whole subtree, so a child that is to survive must be removed from its parent first.
void uxml_free(uxml_node_t *node)
{
    if (!node)
        return;
    for (uint32_t i = 0; i < vec_size(node->children); i++)
        uxml_free(static_cast<uxml_node_t *>(vec_elementAt(node->children, i)));
    uxml_free_node(node);
}

// Frees the node with its attributes but leaves the children alive; the caller must hold them
// elsewhere, since the list that named them is gone.
void uxml_free_node(uxml_node_t *node)
{
    if (!node)
        return;
    for (uint32_t i = 0; i < vec_size(node->attributes); i++)
        uxml_free_attribute(static_cast<uxml_attr_t *>(vec_elementAt(node->attributes, i)));
    vec_free(node->attributes);
    vec_free(node->children);
    free(node->name);
    free(node->text);
    free(node);
}

// The pointer belongs to the node and becomes invalid with the next uxml_set_name() or when the
// node is freed.
const char *uxml_name(const uxml_node_t *node)
{
    return node->name;
}

const char *uxml_text(const uxml_node_t *node)
{
    return node->text;
}

void uxml_set_name(uxml_node_t *node, const char *name)
{
    store(node->name, name);
}

void uxml_set_text(uxml_node_t *node, const char *text)
{
    store(node->text, text);
}

// The caller gets its own list and has to free it, while the nodes in it still belong to the tree.
// Children can be added or removed during a walk over this copy.
vec_t *uxml_children(const uxml_node_t *node)
{
    return vec_copy(node->children);
}

vec_t *uxml_attributes(const uxml_node_t *node)
{
    return vec_copy(node->attributes);
}

// The former children are dropped from the list without being freed. The new pointers are copied
// over, so the passed vector stays with the caller; it must not be node->children itself, which
// has just been emptied.
void uxml_set_children(uxml_node_t *node, vec_t *children)
{
    vec_clear(node->children);
    vec_addAll(node->children, children);
}

void uxml_set_attributes(uxml_node_t *node, vec_t *attributes)
{
    vec_clear(node->attributes);
    vec_addAll(node->attributes, attributes);
}

void uxml_add_child(uxml_node_t *node, uxml_node_t *child)
{
    vec_add(node->children, child);
}

// Ownership passes back to the caller, as the child is only unlinked. The same holds for
// uxml_remove_attribute().
void uxml_remove_child(uxml_node_t *node, uxml_node_t *child)
{
    vec_remove(node->children, child);
}

void uxml_add_attribute(uxml_node_t *node, uxml_attr_t *attr)
{
    vec_add(node->attributes, attr);
}

void uxml_remove_attribute(uxml_node_t *node, uxml_attr_t *attr)
{
    vec_remove(node->attributes, attr);
}

uxml_attr_t *uxml_find_attribute(const uxml_node_t *node, const char *name)
{
    // A null name finds nothing. The comparison is case-sensitive, and the first of several equal
    // names wins.
    for (uint32_t i = 0; name && i < vec_size(node->attributes); i++) {
        auto *a = static_cast<uxml_attr_t *>(vec_elementAt(node->attributes, i));
        if (!strcmp(a->name, name))
            return a;
    }
    return nullptr;
}

uxml_attr_t *uxml_new_attribute(const char *name)
{
    uxml_attr_t *a = static_cast<uxml_attr_t *>(alloc_zeroed(sizeof *a));
    a->name = copy(name);
    a->value = copy("");
    return a;
}

void uxml_free_attribute(uxml_attr_t *attr)
{
    if (!attr)
        return;
    free(attr->name);
    free(attr->value);
    free(attr);
}

const char *uxml_attribute_name(const uxml_attr_t *attr)
{
    return attr->name;
}

const char *uxml_attribute_value(const uxml_attr_t *attr)
{
    return attr->value;
}

void uxml_set_attribute_name(uxml_attr_t *attr, const char *name)
{
    store(attr->name, name);
}

void uxml_set_attribute_value(uxml_attr_t *attr, const char *value)
{
    store(attr->value, value);
}
