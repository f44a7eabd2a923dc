// The engine: registration, lookup, the walk and the finishing options.
#include "options.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "fileid.h"
#include "hash.h"
#include "numset.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "stringcache.h"
#include "vector.h"

// What the walk over the arguments finds out is gathered here; finish_qel and finish_zep read it
// afterwards to decide which options to add.
cc_state_t cc_state;
cc_actions_t cc_actions;

namespace {

// Null until options_initialize has registered the table, and again after options_reset. Its
// values point into cc_options, so the table must stay in place while the hash lives.
hash_t *option_hash;
// The characters that may end an option's name within an argument: "=" and, after registration,
// the separators of the registered list options.
std::string delimiters = "=";
// Numbers of disabled messages, with 0 standing for all of them. Created on first use, so it may
// be null.
numset_t *disabled;
unsigned sub_depth;
// The table as built, for a new registration in tests.
std::vector<cc_option_t> pristine;

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(strcache_dup(s)));
}

// The hash key of an option: the plain name at the top level, "<TAG>name" for a sub-option. The
// tag keeps equal names in different lists apart.
const char *key_of(const char *tag, const char *name)
{
    return tag ? strcache_printf("<%s>%s", tag, name) : strcache_dup(name);
}

// The tag of a list option: the text of o_tag before its colon; null when
// there is no colon or nothing behind it.
const char *list_tag(const cc_option_t *o)
{
    const char *colon = o->o_tag ? strchr(o->o_tag, ':') : nullptr;
    if (!colon || !colon[1])
        return nullptr;
    return strcache_printf("%.*s", static_cast<int>(colon - o->o_tag), o->o_tag);
}

bool zep(int kind)
{
    return (kind & CC_KIND_ZEP) != 0;
}

// The first existing candidate for a library name in dir, made absolute.
const char *find_library_in(const char *dir, const char *name)
{
    std::string names[7];
    int n = 0;
    names[n++] = name;
    if (*osd_extension(name)) {
        names[n++] = std::string("lib") + name;
    } else {
        for (const char *ext : {".a", ".lpp", ".lib"}) {
            names[n++] = std::string(name) + ext;
            names[n++] = std::string("lib") + name + ext;
        }
    }
    for (int i = 0; i < n; i++) {
        // An empty dir stands for the current directory, so the name is used without joining.
        char *joined = *dir ? osd_path_join(dir, names[i].c_str()) : alloc_strdup(names[i].c_str());
        char *full = osd_fullpath(joined);
        free(joined);
        const bool found = osd_exists(full) && !osd_isdir(full);
        TRACEF("Library candidate \"%s\"%s", full, found ? " found" : "");
        const char *result = found ? strcache_dup(full) : nullptr;
        free(full);
        if (result)
            return result;
    }
    return nullptr;
}

const char *find_library(const char *name)
{
    // Without -L only the current directory's entry is in the list.
    if (osd_is_absolute(name) || vec_size(cc_state.s_libdirs) < 2)
        return name;
    for (uint32_t i = 0; i < vec_size(cc_state.s_libdirs); i++)
        if (const char *found = find_library_in(static_cast<const char *>(vec_elementAt(cc_state.s_libdirs, i)), name))
            return found;
    // A library found nowhere is passed on as it was written, leaving the matter to the program
    // that gets it.
    return name;
}

// Adds the defaults for what the arguments left open. It has to follow the whole walk, since a
// later argument can still set one of the flags tested here.
void finish_qel(vec_t *out)
{
    add(out, "-Wl,--info-linker");
    if (cc_state.s_qelDevice && !cc_state.s_deviceGiven)
        add(out, cc_state.s_qelDevice);
    if (!cc_state.s_constDataGiven)
        add(out, "-mconst-data-in-progmem");
    if (!cc_state.s_dfpGiven) {
        const char *version = qvinstdir(1);
        char *dfp = version ? osd_path_join(version, "dfp/qv8") : nullptr;
        if (dfp && osd_isdir(dfp)) {
            TRACEF("Using DFP directory \"%s\"", dfp);
            add(out, strcache_printf("-mdfp=%s", dfp));
        } else {
            // A missing pack directory is only traced; the child then gets no -mdfp option.
            TRACEF("Could not find DFP directory \"%s\"", dfp ? dfp : "");
        }
        free(dfp);
    }
}

void finish_zep(vec_t *out)
{
    const cc_state_t &s = cc_state;
    if (!s.s_fixupGiven)
        add(out, "-L--fixupoverflow=error");
    // Both options can appear together when the arguments name assembler and C files alike.
    if (s.s_compileOnly) {
        if (s.s_asmInput)
            add(out, "-c");
        if (s.s_cInput)
            add(out, "--pass1");
    }
    if (s.s_preprocessAsm)
        add(out, "-P");
    if (!s.s_stdGiven)
        add(out, "--std=c99");
    if (!s.s_callgraphGiven)
        add(out, "--callgraph=none");
    if (!s.s_warnLevelGiven)
        add(out, "--warn=-3");
    if (s.s_noWarnings && !s.s_c90)
        add(out, "-R-w");
    if (s.s_pedantic) {
        if (!s.s_c90)
            add(out, "-R-pedantic");
        add(out, "--strict");
    }
    // Libraries are resolved last, when the list of directories is complete, so a directory counts
    // for a library named before it too.
    for (uint32_t i = 0; i < vec_size(s.s_libs); i++)
        add(out, find_library(static_cast<const char *>(vec_elementAt(s.s_libs, i))));
}

} // namespace

uint32_t options_tableSize()
{
    uint32_t n = 0;
    while (cc_options[n].o_name)
        n++;
    return n;
}

// Registers the records whose flags share a bit with mode; the others lose their handler. Only the
// first call after start or options_reset does this: later ones ignore both arguments and merely
// set the verbosity to 0.
void options_initialize(uint32_t mode, hash_t *overrides)
{
    if (!option_hash) {
        options_resetState();
        // Saved before the loop overwrites records and clears handlers. The extra one is the
        // ending record with the null name.
        if (pristine.empty())
            pristine.assign(cc_options, cc_options + options_tableSize() + 1);
        option_hash = hash_new(127, hash_strhash, hash_strcmp, __FILE__, __LINE__);
        delimiters = "=";
        for (cc_option_t *o = cc_options; o->o_name; o++) {
            if (overrides)
                if (auto *over = static_cast<const cc_option_t *>(hash_lookup(overrides, o->o_name)))
                    *o = *over;
            if (!(o->o_flags & mode)) {
                o->o_handler = nullptr;
                continue;
            }
            if (o->o_flags & CC_LIST) {
                const char *colon = o->o_tag ? strchr(o->o_tag, ':') : nullptr;
                if (!colon) {
                    alert_noloc(1195, o->o_name);
                    cleanup(1);
                }
                // Separators are collected over all registered lists, so a comma used by one list
                // ends the name in option_lookup for every option.
                for (const char *c = colon + 1; *c; c++)
                    if (delimiters.find(*c) == std::string::npos)
                        delimiters += *c;
            }
            const char *tag = (o->o_flags & CC_SUBOPTION) ? o->o_tag : nullptr;
            // Just the all-lower and all-upper spellings are entered; a mixed one is not found.
            if (o->o_flags & CC_BOTHCASES) {
                hash_insert(option_hash, key_of(tag, strcache_lower(o->o_name)), o, __FILE__, __LINE__);
                hash_insert(option_hash, key_of(tag, strcache_upper(o->o_name)), o, __FILE__, __LINE__);
            } else {
                hash_insert(option_hash, key_of(tag, o->o_name), o, __FILE__, __LINE__);
            }
        }
    }
    cc_state.s_verbosity = 0;
}

hash_t *options_hash()
{
    return option_hash;
}

// Finds a CC_PREFIX option whose name is exactly the first n characters of arg. At least one
// character of value must follow: with n = 2, "-Ifoo" looks up "-I", while "-I" alone gives null.
const cc_option_t *lookupPrefix(hash_t *h, const char *arg, const char *tag, uint32_t n)
{
    if (strlen(arg) <= n)
        return nullptr;
    const char *key = key_of(tag, strcache_printf("%.*s", static_cast<int>(n), arg));
    auto *o = static_cast<const cc_option_t *>(hash_lookup(h, key));
    return o && (o->o_flags & CC_PREFIX) ? o : nullptr;
}

// Goes from the most to the least exact match: the whole argument, the text before the first
// delimiter ("-a=b" gives "-a"), then a prefix of five characters and one of two. The longer
// prefix comes first so that a two-character name cannot take its arguments.
const cc_option_t *option_lookup(hash_t *h, const char *arg, const char *tag)
{
    if (auto *o = static_cast<const cc_option_t *>(hash_lookup(h, key_of(tag, arg))))
        return o;
    if (strlen(arg) >= 3) {
        const size_t cut = strcspn(arg, delimiters.c_str());
        const char *token = strcache_printf("%.*s", static_cast<int>(cut), arg);
        if (auto *o = static_cast<const cc_option_t *>(hash_lookup(h, key_of(tag, token))))
            return o;
    }
    if (const cc_option_t *o = lookupPrefix(h, arg, tag, 5))
        return o;
    return lookupPrefix(h, arg, tag, 2);
}

bool options_inSubOptions()
{
    return sub_depth > 0;
}

// Walks argv and returns a new vector with the translation. With an owner, argv holds the pieces
// of a list option and names are looked up under the owner's tag. Finishing options are added only
// at the top level, so a nested walk cannot repeat them.
vec_t *options_handler(vec_t *argv, int kind, const cc_option_t *owner, int finish, cc_handler_fn input)
{
    const char *tag = nullptr;
    if (owner) {
        tag = list_tag(owner);
        if (!tag) {
            alert_noloc(1195, owner->o_name);
            cleanup(1);
        }
    }
    vec_t *result = vec_new(__FILE__, __LINE__);
    for (uint32_t i = 0; i < vec_size(argv); i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(argv, i));
        const cc_option_t *o = option_lookup(option_hash, arg, tag);
        vec_t *out = vec_new(__FILE__, __LINE__);
        int skip = 0;
        // Arguments without a registered option go to input, plain file names among them. For the
        // ZEP kinds an unknown option also raises message 2044, but what input put out is kept.
        if (!o || !o->o_handler) {
            skip = input(kind, arg, out, argv, i);
            if (tag) {
                // Inside a list the owner translates what no sub-option takes.
                vec_clear(out);
                skip = owner->o_handler(kind, arg, out, argv, i);
            } else if (zep(kind) && arg[0] == '-') {
                alert_noloc(2044, arg);
            }
        } else if (o->o_flags & CC_LIST) {
            const size_t len = strlen(o->o_name);
            // Skips the name and the one character behind it: for a name "-Wl", "-Wl,-a,-b" leaves
            // "-a,-b". An argument that is only the name leaves an empty text.
            const char *rest = strlen(arg) > len ? arg + len + 1 : "";
            const char *separators = strchr(o->o_tag, ':') + 1;
            vec_t *pieces = strcache_split(rest, separators);
            // Lets handlers called from the nested walk learn through options_inSubOptions that
            // they are looking at a piece, not a whole argument.
            sub_depth++;
            vec_t *sub = options_handler(pieces, kind, o, finish, input);
            sub_depth--;
            // When the pieces produce nothing, as with an empty list, the owner's handler gets the
            // whole argument instead.
            if (vec_size(sub) == 0)
                skip = o->o_handler(kind, arg, out, argv, i);
            else
                vec_addAll(out, sub);
            vec_free(sub);
            vec_free(pieces);
        } else {
            skip = o->o_handler(kind, arg, out, argv, i);
        }
        vec_addAll(result, out);
        vec_free(out);
        // The loop's own step covers the argument itself; skip covers the values its handler took
        // from the following ones.
        if (skip > 0)
            i += static_cast<uint32_t>(skip);
    }
    if (!owner && finish) {
        if (kind == CC_KIND_QEL)
            finish_qel(result);
        else if (zep(kind))
            finish_zep(result);
    }
    return result;
}

int noTranslation(int, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    add(out, arg);
    return 0;
}

// Passes the argument on unchanged. For the ZEP kinds it also notes what sort of source a file
// name is, which finish_zep needs for "-c", "--pass1" and "-P".
int inputHandler(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    if (arg[0] != '-' && zep(kind)) {
        const fileid_t id = fileid(arg);
        if (fileid_is_c_fid(id)) {
            cc_state.s_cInput = true;
            cc_state.s_sources++;
        } else if (fileid_is_asm_fid(id)) {
            cc_state.s_asmInput = true;
            cc_state.s_sources++;
            const char *ext = osd_extension(arg);
            if (*ext == '.')
                ext++;
            // Case matters for "S", so "a.S" is preprocessed and "a.s" is not; "sx" counts in
            // either case.
            if (strcmp(ext, "S") == 0 || strcasecmp(ext, "sx") == 0)
                cc_state.s_preprocessAsm = true;
        }
    }
    add(out, arg);
    return 0;
}

// Number 0 means every message: enabling it empties the set, disabling it records the 0. Any other
// number is recorded only if it belongs to a warning or an advisory; otherwise message 1607 is
// given and the set stays as it was.
void setMessageDisabled(unsigned n, int enabled)
{
    if (!disabled)
        disabled = numset_new();
    if (enabled) {
        if (n)
            numset_remove(disabled, n);
        else
            numset_clear(disabled);
        return;
    }
    if (n && !alert_is_warning(n) && !alert_is_message(n)) {
        alert_noloc(1607, n);
        return;
    }
    numset_add(disabled, n);
}

void addMessageDisableOptions(vec_t *out)
{
    if (!disabled || numset_isEmpty(disabled))
        return;
    // The 0 is held back to come last: a set of 0 and 350 gives "--msgdisable=350:off", then
    // "--msgdisable=0".
    bool all = false;
    numset_iterBegin(disabled);
    while (numset_iterHasNext(disabled)) {
        const uint64_t n = numset_iterNext(disabled);
        if (n == 0)
            all = true;
        else
            add(out, strcache_printf("--msgdisable=%u:off", static_cast<unsigned>(n)));
    }
    numset_iterEnd(disabled, 0);
    if (all)
        add(out, "--msgdisable=0");
}

numset_t *options_disabledMessages()
{
    return disabled;
}

// Drops the hash and puts the saved table back, undoing overrides and cleared handlers, so that
// the next options_initialize can register with another mode.
void options_reset()
{
    if (option_hash)
        hash_free(option_hash);
    option_hash = nullptr;
    if (!pristine.empty())
        std::copy(pristine.begin(), pristine.end(), cc_options);
}

// Starts cc_state afresh except for the verbosity, which is carried over. The vectors are freed
// first because the assignment overwrites their pointers.
void options_resetState()
{
    vec_free(cc_state.s_libs);
    vec_free(cc_state.s_libdirs);
    const int verbosity = cc_state.s_verbosity;
    cc_state = cc_state_t();
    cc_state.s_verbosity = verbosity;
    cc_state.s_libs = vec_new(__FILE__, __LINE__);
    cc_state.s_libdirs = vec_new(__FILE__, __LINE__);
    // This entry stands for the current directory and must be there: find_library takes fewer than
    // two entries to mean that no directory was given.
    vec_add(cc_state.s_libdirs, const_cast<char *>(strcache_dup("")));
    if (disabled)
        numset_clear(disabled);
}
