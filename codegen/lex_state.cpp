// The reader's process-wide state and the change of the current source
// file, which every position of a message goes through.
#include <cstring>
#include <string>

#include "alert.h"
#include "cg_target.h"
#include "lex.h"
#include "lex_pragma.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"

lex_state_t lex_state = [] {
    lex_state_t s{};
    s.curfile = "";
    s.libnum = -1;
    return s;
}();

namespace {
uint32_t versionKey(uint32_t major, uint32_t minor)
{
    return (major << 16) | (minor & 0xffff);
}

// Sources of the run-time library itself, inside the sources directory.
const char *const libSources[] = {
    "common/doprnt.c",
    "common/__setjmp.c",
    "common/doscan.c",
    "zep18/profile/__flp_zep18_data.c",
    "zep18/profile/__flp_zep18_send_entry.as",
    "zep18/profile/__flp_zep18_send_exit.as",
    "zep18/vornisk/__qgaintpri.as",
    "zep18/vornisk/__qgdata.c",
    "zep18/vornisk/__qgdc18.c",
};

// Either separator names the same file.
bool samePath(const char *a, const char *b)
{
    for (;; a++, b++) {
        const char x = *a == '\\' ? '/' : *a, y = *b == '\\' ? '/' : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// The answer for the last name asked: positions repeat the same file for
// every node, and finding the sources directory asks the file system.
const char *libCheckedName;
bool libCheckedAnswer;

[[gnu::noinline]] bool isLibSourceUncached(const char *name)
{
    const char *dir = reg_instdir(REG_SOURCES);
    if (!dir)
        return false;
    for (const char *src : libSources) {
        std::string full = dir;
        if (!full.empty() && full.back() != '/' && full.back() != '\\')
            full += '/';
        full += src;
        if (samePath(name, full.c_str()))
            return true;
    }
    return false;
}

bool isLibSource(const char *name)
{
    if (name != libCheckedName) {
        libCheckedAnswer = isLibSourceUncached(name);
        libCheckedName = name;
    }
    return libCheckedAnswer;
}

void noteFileSet(const char *file)
{
    if (isLibSource(file))
        lex_state.libsource = true;
    set_alert_location(lex_state.curfile, &lex_state.curline, nullptr, nullptr);
}

} // namespace

lex_file_cache_t lexFileCache{};

// Another file than the one set last, or the first.
void lexSetFileChanged(const char *name)
{
    const char *file = name && name == lexFileCache.file ? name : strcache_dup(name ? name : "");
    if (file != lex_state.curfile && strcmp(file, lex_state.curfile ? lex_state.curfile : "") != 0) {
        if (!lex_state.infunction)
            lex_state.comment = nullptr;
        lex_state.curfile = file;
        lex_state.libnum = -1;
        lex_state.minzorcount = 0;
        lex_state.qualdump = false;
        k18ParseEvent(0, nullptr);
    }
    if (!lex_state.fileversions)
        lex_state.fileversions = hash_new(31, hash_strhash, hash_strcmp);
    const bool cached = file == lexFileCache.file && lex_state.fileversions == lexFileCache.table;
    void *stored = cached ? lexFileCache.stored : hash_lookup(lex_state.fileversions, file);
    if (!stored) {
        // The value is offset by one so that version 0.0 is not "absent".
        stored = reinterpret_cast<void *>(static_cast<uintptr_t>(versionKey(lex_state.vmajor, lex_state.vminor)) + 1);
        hash_insert(lex_state.fileversions, file, stored);
    } else {
        lexUseStoredVersion(stored);
    }
    if (file == name)
        lexFileCache = {file, lex_state.fileversions, stored, isLibSource(file)};
    noteFileSet(file);
}

void lexAddNeeded(const char *name)
{
    if (!lex_state.needed)
        lex_state.needed = hash_new(128, hash_strhash, hash_strcmp);
    const char *key = strcache_dup(name);
    if (!hash_haskey(lex_state.needed, key))
        hash_insert(lex_state.needed, key, const_cast<char *>(key));
}

void lexTellMessagePosition()
{
    set_alert_location(lex_state.curfile, &lex_state.curline, nullptr, nullptr);
}

bool lexIsVersion32()
{
    return lex_state.vmajor == 3 && lex_state.vminor == 2;
}

void lex_reset()
{
    libCheckedName = nullptr;
    lexFileCache = {};
    lex_state = lex_state_t{};
    lex_state.curfile = "";
    lex_state.libnum = -1;
    lex_pragma_reset();
    lex_globals_reset();
    lex_data_reset();
}
