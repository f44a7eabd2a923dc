/*
 * Turns a command line into effects on a table of option records. qgopt_process gathers words from
 * the environment, an options file and the arguments, splits options from file names, and sorts
 * the table so that higher ranks run first. Each record then takes its matching options out of the
 * list and hands them to qgopt_apply, which acts by the record's kind and sends sub-option lists
 * to qgopt_parseSubopts. A record's count, variable and sub-option flags carry state between
 * calls, so set defaults before processing. The two hooks in qs are shared by the whole module.
 */
#include "qgopt.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "cmdline.h"
#include "stringcache.h"

namespace {

// Either hook may be null, and then its step is skipped.
struct qgopt_state_t {
    qgopt_afterfn_t after = nullptr;
    qgopt_helpfn_t help = nullptr;
};
qgopt_state_t qs;

// Starts at word 1, since word 0 holds the place of the program name, as in argv. The list ends at
// a null pointer.
void append_words(char **words, std::vector<std::string> &out)
{
    if (!words)
        return;
    // Runs of blanks leave empty words behind; they are no file names.
    for (int i = 1; words[i]; i++)
        if (*words[i])
            out.push_back(words[i]);
}

// The whole options file: nothing is cut, however long it is.
bool read_whole(const char *path, std::string &text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return true;
}

// Fills out in the order environment, dot file, command line, so that for a choice the command
// line has the last word. With the name "abc" the sources are the variable abc_OPTIONS and the
// file .abc_OPTIONS in the current directory; a null name skips both.
void collect(int argc, char **argv, const char *name, std::vector<std::string> &out)
{
    if (name) {
        std::string var = std::string(name) + "_OPTIONS";
        if (const char *env = getenv(var.c_str()))
            append_words(getargs_text(env, name), out);
        std::string text;
        if (read_whole(("." + var).c_str(), text) && !text.empty()) {
            // Line ends become blanks so that a file of several lines is split as one run of
            // words.
            std::replace(text.begin(), text.end(), '\r', ' ');
            std::replace(text.begin(), text.end(), '\n', ' ');
            append_words(getargs_text(text.c_str(), name), out);
        }
    }
    // The first @file stands for the whole command line: the other arguments are not taken. If it
    // can't be opened, only the words gathered above remain.
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '@')
            continue;
        const char *file = argv[i] + 1;
        if (!*file) {
            alert_noloc(931);
            return;
        }
        FILE *f = fopen(file, "r");
        if (!f) {
            alert_noloc(141, "command", file);
            return;
        }
        append_words(getargs_stream(f, name), out);
        fclose(f);
        return;
    }
    if (argc <= 1) {
        append_words(getargs(0, name ? name : ""), out);
        return;
    }
    for (int i = 1; i < argc; i++)
        out.push_back(argv[i]);
}

// Compares from the last dot on, ignoring case, so ext must include its dot: "a.b.C" has the
// extension ".c".
bool has_ext(const std::string &base, const char *ext)
{
    size_t dot = base.rfind('.');
    return dot != std::string::npos && strcasecmp(base.c_str() + dot, ext) == 0;
}

// Cuts at the last separator of either style. dir keeps its separator and is empty for a bare
// name, which qgopt_filesConflict reads as the current directory.
void split_path(const char *path, std::string &dir, std::string &base)
{
    const char *slash = strrchr(path, '/');
    const char *bslash = strrchr(path, '\\');
    if (bslash && (!slash || bslash > slash))
        slash = bslash;
    dir = slash ? std::string(path, slash - path + 1) : std::string();
    base = slash ? slash + 1 : path;
}

// The base name up to and including its last dot.
std::string stem(const std::string &base)
{
    size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot + 1);
}

// Sub-option lookup: an entry, or one of the keywords.
enum keyword_t { KW_NONE_FOUND, KW_ENTRY, KW_ALL, KW_NONE, KW_DEFAULT };

// Keywords are tested after each entry inside the loop, so an entry named like a keyword wins only
// if it comes first in the table, and an empty table knows no keywords. "all" and "none" exist
// only in mode 1, the bit lists.
keyword_t lookup(int mode, qgopt_subopt_t *subs, const char *item, qgopt_subopt_t **entry)
{
    for (qgopt_subopt_t *s = subs; s && s->names; s++) {
        if (qgopt_matchNames(s->names, item)) {
            *entry = s;
            return KW_ENTRY;
        }
        if (mode == 1 && strcasecmp(item, "all") == 0)
            return KW_ALL;
        if (mode == 1 && strcasecmp(item, "none") == 0)
            return KW_NONE;
        if (strcasecmp(item, "default") == 0)
            return KW_DEFAULT;
    }
    return KW_NONE_FOUND;
}

// ORs the values of the entries carrying the flag; a null table gives 0.
uint32_t flagged_bits(const qgopt_subopt_t *subs, uint32_t flag)
{
    uint32_t v = 0;
    for (const qgopt_subopt_t *s = subs; s && s->names; s++)
        if (s->flags & flag)
            v |= s->value;
    return v;
}

// Makes the flag of the single-bit entries mirror value. With entries 1, 2 and 4 and value 5,
// entries 1 and 4 gain the flag and 2 loses it. Entries worth zero or several bits are left as
// they are.
void walk_single_bits(qgopt_t *rec, uint32_t value, uint32_t flag)
{
    for (int bit = 0; bit < 32; bit++) {
        uint32_t b = 1u << bit;
        for (qgopt_subopt_t *s = rec->subopts; s && s->names; s++) {
            if (s->value != b)
                continue;
            if (value & b)
                s->flags |= flag;
            else
                s->flags &= ~flag;
            // Where two entries share a bit, only the first one is changed.
            break;
        }
    }
}

} // namespace

// names is a list split by semicolons, and text from the first colon on is ignored. An item must
// equal a whole name apart from case: "size;s:text" matches "S" but not "si".
bool qgopt_matchNames(const char *names, const char *item)
{
    if (!names)
        return false;
    const char *end = names + strcspn(names, ":");
    const char *p = names;
    size_t len = strlen(item);
    while (p < end) {
        const char *q = p;
        while (q < end && *q != ';')
            q++;
        if (static_cast<size_t>(q - p) == len && strncasecmp(p, item, len) == 0)
            return true;
        p = q < end ? q + 1 : q;
    }
    return false;
}

// Compares two inputs by stem first, then by type and directory. The stem keeps its dot, so "main"
// and "main.c" do not conflict.
bool qgopt_filesConflict(const char *earlier, const char *added)
{
    std::string d1, b1, d2, b2;
    split_path(earlier, d1, b1);
    split_path(added, d2, b2);
    if (has_ext(b1, ".xml") || has_ext(b2, ".xml"))
        return false;
    if (strcasecmp(stem(b1).c_str(), stem(b2).c_str()) != 0)
        return false;
    const bool c1 = has_ext(b1, ".c"), c2 = has_ext(b2, ".c");
    if (c1 && c2)
        return true;
    // A C source also conflicts with an input of any other type but .xml that has its stem and no
    // directory: "src/main.c" clashes with "main.p1", but not with "lib/main.p1".
    if (c2 && d1.empty())
        return true;
    if (c1 && d2.empty())
        return true;
    // Assembly sources make their objects by base name in one directory,
    // so the later one would overwrite the earlier one's object.
    auto assembly = [](const std::string &b) {
        return has_ext(b, ".as") || has_ext(b, ".asm") || has_ext(b, ".s") || has_ext(b, ".sx");
    };
    if (assembly(b1) && assembly(b2))
        return true;
    // ... and over an object input of that name in the current directory.
    auto object = [](const std::string &b) { return has_ext(b, ".obj") || has_ext(b, ".o"); };
    if ((assembly(b1) && object(b2) && d2.empty()) || (object(b1) && d1.empty() && assembly(b2)))
        return true;
    // Two .p1 files clash only when their directories are spelled alike, apart from case.
    return has_ext(b1, ".p1") && has_ext(b2, ".p1") && strcasecmp(d1.c_str(), d2.c_str()) == 0;
}

// Sorts descending. The comparison must stay strict, as std::stable_sort requires; with >= equal
// ranks would break it.
bool qgopt_compareRank(const qgopt_t &a, const qgopt_t &b)
{
    return a.rank > b.rank;
}

// Returns 1 when help was asked for or a record stopped the run, and 0 otherwise. Files are handed
// over only in the second case, after every option has been applied. Sorting moves the records, so
// a row pointer taken before this call may point at another record afterwards.
int qgopt_process(qgopt_t *table, int argc, char **argv, qgopt_filefn_t files, const char *name)
{
    std::vector<std::string> args, names;
    collect(argc, argv, name, args);

    std::vector<std::string> rest;
    for (const std::string &a : args) {
        if (!a.empty() && a[0] == '-') {
            rest.push_back(a);
            continue;
        }
        // A conflict is only reported; the file still joins the list.
        for (const std::string &earlier : names)
            if (qgopt_filesConflict(earlier.c_str(), a.c_str()))
                alert_noloc(1296, a.c_str(), earlier.c_str());
        names.push_back(a);
    }

    // Only the first option can ask for help this way, and nothing has been applied by then.
    // "--std=help" passes "--std" to the help hook.
    if (!rest.empty()) {
        const std::string &first = rest.front();
        size_t eq = first.find('=');
        if (eq != std::string::npos && strcasecmp(first.c_str() + eq + 1, "help") == 0) {
            if (qs.help)
                qs.help(first.substr(0, eq).c_str());
            return 1;
        }
    }

    // The rank-0 record is left out of the sort, so it stays last and keeps ending the table.
    size_t n = 0;
    while (table[n].rank != 0)
        n++;
    // Equal ranks keep their table order, so that runs repeat.
    std::stable_sort(table, table + n, qgopt_compareRank);

    for (size_t r = 0; r < n; r++) {
        qgopt_t *rec = &table[r];
        // A nameless record is an action that runs once at its place in the rank order, after the
        // options of higher rank and before those of lower rank.
        if (!rec->name) {
            if (qgopt_apply(rec, nullptr))
                return 1;
            continue;
        }
        const bool longName = qgopt_isLong(rec);
        const size_t nlen = strlen(rec->name);
        for (size_t i = 0; i < rest.size();) {
            const std::string &a = rest[i];
            if (a == "-" || a == "--") {
                rest.erase(rest.begin() + static_cast<long>(i));
                continue;
            }
            bool match = false;
            std::string value;
            bool hasValue = false;
            // For "--std=c99" the equals sign is at 5, so the key is the 3 characters from 2 and
            // the value is "c99". "--std=" counts as having no value.
            if (a.size() > 2 && a[1] == '-') {
                if (longName) {
                    size_t eq = a.find('=', 2);
                    std::string key = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
                    match = key.size() == nlen && strcasecmp(key.c_str(), rec->name) == 0;
                    if (match && eq != std::string::npos && eq + 1 < a.size()) {
                        value = a.substr(eq + 1);
                        hasValue = true;
                    }
                }
            } else if (!longName && nlen == 1) {
                // A one-letter option takes its value directly behind the letter: "-Wabc" gives
                // "abc". The letter's case is ignored.
                match = tolower(static_cast<unsigned char>(a[1])) == tolower(static_cast<unsigned char>(rec->name[0]));
                if (match && a.size() > 2) {
                    value = a.substr(2);
                    hasValue = true;
                }
            }
            if (!match) {
                i++;
                continue;
            }
            // value is a copy because this erase shifts the strings that a refers to. The index
            // stays put, as the next option has moved into its place.
            rest.erase(rest.begin() + static_cast<long>(i));
            if (qgopt_apply(rec, hasValue ? value.c_str() : nullptr))
                return 1;
        }
    }

    // What is left matched no record.
    for (const std::string &a : rest)
        alert_noloc(168, a.c_str());
    if (files)
        for (const std::string &f : names)
            files(f.c_str());
    return 0;
}

// The checks on a named record only report; the option is still carried out. Returns 1 when the
// record's flags ask for processing to stop.
int qgopt_apply(qgopt_t *rec, const char *arg)
{
    if (rec->name) {
        if (rec->flags & QGOPT_DEFUNCT)
            alert_noloc(1414, rec->name);
        if ((rec->flags & QGOPT_ARG) && !arg)
            alert_noloc(924, rec->name);
        if (arg && !(rec->flags & (QGOPT_ARG | QGOPT_OPTARG)))
            alert_noloc(925, rec->name);
        if ((rec->flags & QGOPT_ONCE) && rec->count >= 1)
            alert_noloc(2101, rec->name);
    }
    // Must come before the switch: qgopt_parseSubopts tells the first use from later ones by a
    // count of 1.
    rec->count++;
    switch (rec->kind) {
    case QGOPT_CALLBACK:
        if (rec->call)
            rec->call(rec, rec->name ? arg : nullptr);
        break;
    case QGOPT_BITS:
    case QGOPT_BITLIST:
        qgopt_parseSubopts(1, arg, rec->subopts, rec);
        break;
    case QGOPT_CHOICE:
        qgopt_parseSubopts(2, arg, rec->subopts, rec);
        break;
    // A missing or unknown word stores 0.
    case QGOPT_KEYWORD: {
        uint32_t v = 0;
        if (arg) {
            qgopt_subopt_t *s = rec->subopts;
            while (s && s->names && !qgopt_matchNames(s->names, arg))
                s++;
            if (!s || !s->names)
                alert_noloc(923, arg);
            else
                v = s->value;
        }
        if (rec->var)
            *rec->var = v;
        break;
    }
    case QGOPT_FLAG:
        if (rec->var)
            *rec->var = 1;
        break;
    case QGOPT_COUNTER:
        if (rec->var)
            ++*rec->var;
        break;
    // Reads decimal digits up to the first other character, so "12x" stores 12 and text without a
    // leading number stores 0.
    case QGOPT_INTEGER:
        if (rec->var)
            *rec->var = arg ? static_cast<uint32_t>(strtol(arg, nullptr, 10)) : 0;
        break;
    case QGOPT_HEX: {
        uint32_t v = 0;
        if (!chipinfo_parseHex(arg, &v)) {
            alert_noloc(928, rec->name ? rec->name : "");
            break;
        }
        if (rec->hex)
            rec->hex(rec, v);
        break;
    }
    // Each range goes to the callback as soon as it is read, so those before a malformed one stay
    // in effect. The loop ends when the parser leaves p null.
    case QGOPT_RANGES: {
        const char *p = arg;
        if (!p || !*p)
            alert_noloc(929, rec->name ? rec->name : "");
        while (p) {
            uint32_t lo, hi;
            if (!chipinfo_parseRange(&p, &lo, &hi)) {
                alert_noloc(929, rec->name ? rec->name : "");
                break;
            }
            if (rec->range)
                rec->range(rec, lo, hi);
        }
        break;
    }
    case QGOPT_MEMSPEC: {
        struct ctx_t {
            qgopt_t *rec;
            std::vector<std::pair<bool, std::pair<uint32_t, uint32_t>>> ranges;
        } ctx{rec, {}};
        auto add = [](void *c, uint32_t lo, uint32_t hi) {
            static_cast<ctx_t *>(c)->ranges.push_back({true, {lo, hi}});
        };
        auto remove = [](void *c, uint32_t lo, uint32_t hi) {
            static_cast<ctx_t *>(c)->ranges.push_back({false, {lo, hi}});
        };
        // A malformed list changes nothing: the ranges are applied once it has all been read.
        if (!arg || !chipinfo_parseRangeList(arg, &ctx, add, remove)) {
            alert_noloc(930, rec->name ? rec->name : "");
            break;
        }
        // Additions and removals are replayed in the order they were read, so a later one can act
        // on an earlier one.
        for (auto &r : ctx.ranges) {
            qgopt_rangefn_t fn = r.first ? rec->range : rec->remove;
            if (fn)
                fn(rec, r.second.first, r.second.second);
        }
        break;
    }
    default:
        break;
    }
    // Runs for nameless records too, and even when the argument was rejected above.
    if (qs.after)
        qs.after(rec->id);
    return (rec->flags & QGOPT_STOP) ? 1 : 0;
}

// Mode 1 combines bits from all items; mode 2 takes one value from the first item. rec->count must
// already include this use.
void qgopt_parseSubopts(int mode, const char *text, qgopt_subopt_t *subs, qgopt_t *rec)
{
    uint32_t scratch = 0;
    uint32_t *var = rec->var ? rec->var : &scratch;
    if (rec->count == 1) {
        if (!text) {
            *var = 0;
            return;
        }
        // On first use a plain list replaces the defaults, while one starting with a sign or comma
        // edits them. With defaults 3 and an entry c worth 4, "c" gives 4 and "+c" gives 7. Empty
        // text also keeps the defaults, because strchr finds the terminator. Later uses build on
        // the current value.
        if (!strchr("+-,", text[0]))
            *var = 0;
    } else if (!text) {
        return;
    }
    std::vector<std::string> items;
    std::string cur;
    for (const char *p = text;; p++) {
        if (!*p || *p == ',' || *p == '\n') {
            if (!cur.empty())
                items.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
    for (std::string item : items) {
        std::string itemArg;
        bool hasArg = false;
        size_t colon = item.find(':');
        if (colon != std::string::npos) {
            itemArg = item.substr(colon + 1);
            item.resize(colon);
            hasArg = true;
        }
        char sign = 0;
        bool inert = false;
        // In mode 1 a second sign is dropped as well. If it is a minus, the item is still looked
        // up and its argument stored, but the bits stay unchanged.
        if (mode == 1 && !item.empty() && (item[0] == '+' || item[0] == '-')) {
            sign = item[0];
            item.erase(0, 1);
            if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
                inert = item[0] == '-';
                item.erase(0, 1);
            }
        }
        qgopt_subopt_t *entry = nullptr;
        keyword_t kw = lookup(mode, subs, item.c_str(), &entry);
        uint32_t value = 0;
        switch (kw) {
        // Gives up the rest of the list; items already handled keep their effect.
        case KW_NONE_FOUND:
            alert_noloc(923, item.c_str());
            return;
        case KW_ENTRY:
            value = entry->value;
            if (hasArg) {
                if (entry->argbuf)
                    *entry->argbuf = itemArg;
                else
                    alert_noloc(1313, item.c_str(), itemArg.c_str());
            }
            break;
        case KW_DEFAULT:
            value = flagged_bits(subs, QGOPT_DEFAULT);
            break;
        case KW_ALL:
            // Sets bits that have no entry too. If only bit 8 is marked QGOPT_NOTALL, the value is
            // 0xFFFFFFF7.
            value = ~flagged_bits(subs, QGOPT_NOTALL);
            break;
        case KW_NONE:
            break;
        }
        if (mode == 2) {
            *var = value;
            return;
        }
        // "none" changes no bits here; when it comes first on first use, the variable was already
        // cleared above.
        if (inert || kw == KW_NONE)
            continue;
        // "-all" keeps just the marked bits that are set: 0xF with 8 marked becomes 8.
        if (sign == '-')
            *var = kw == KW_ALL ? (*var & flagged_bits(subs, QGOPT_NOTALL)) : (*var & ~value);
        else
            *var |= value;
    }
}

uint32_t qgopt_getId(const qgopt_t *rec)
{
    return rec->id;
}

// Decides the spelling qgopt_process accepts: two dashes for longer names, one dash for a single
// letter. Nameless records count as short.
bool qgopt_isLong(const qgopt_t *rec)
{
    return rec->name && strlen(rec->name) > 1;
}

const char *qgopt_getName(const qgopt_t *rec)
{
    return rec->name ? strcache_dup(rec->name) : nullptr;
}

uint32_t qgopt_getCount(const qgopt_t *rec)
{
    return rec->count;
}

// Expects the name without dashes and returns the first match in the table's current order.
qgopt_t *qgopt_findByName(qgopt_t *table, const char *name)
{
    for (qgopt_t *r = table; r->rank != 0; r++)
        if (r->name && strcasecmp(r->name, name) == 0)
            return r;
    return nullptr;
}

qgopt_t *qgopt_findById(qgopt_t *table, uint32_t id)
{
    for (qgopt_t *r = table; r->rank != 0; r++)
        if (r->id == id)
            return r;
    return nullptr;
}

// The whole value must be equal, so a combination of bits is found only if one entry holds exactly
// that combination.
qgopt_subopt_t *qgopt_findSubopt(qgopt_subopt_t *subs, uint32_t value)
{
    for (qgopt_subopt_t *s = subs; s && s->names; s++)
        if (s->value == value)
            return s;
    return nullptr;
}

// Stores the value and moves the default marks with it, so that "default" and qgopt_reset later
// agree for bits that have an entry of their own.
void qgopt_setValue(qgopt_t *rec, uint32_t value)
{
    if (rec->var)
        *rec->var = value;
    walk_single_bits(rec, value, QGOPT_DEFAULT);
}

// Chooses the bits that "all" leaves out; the variable itself is not touched.
void qgopt_setNotAll(qgopt_t *rec, uint32_t mask)
{
    walk_single_bits(rec, mask, QGOPT_NOTALL);
}

// Rebuilds the variable from the default marks. Kinds without sub-option bits are left alone, and
// the use count is not cleared.
void qgopt_reset(qgopt_t *rec)
{
    if (rec->kind == QGOPT_BITS || rec->kind == QGOPT_CHOICE || rec->kind == QGOPT_BITLIST)
        if (rec->var)
            *rec->var = flagged_bits(rec->subopts, QGOPT_DEFAULT);
}

// Replaces both hooks at once, so passing null for one switches it off.
void qgopt_setHooks(qgopt_afterfn_t after, qgopt_helpfn_t help)
{
    qs.after = after;
    qs.help = help;
}

// Clears just the hooks; counts, variables and flags live in the caller's table and stay.
void qgopt_resetModule()
{
    qs = qgopt_state_t{};
}
