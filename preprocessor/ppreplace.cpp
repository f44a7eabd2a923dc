/*
 * Output is collected in a temporary file, and the record passed by the caller carries its stream
 * and both paths from open to finish. Until commit or abandon, that record's address also sits in
 * a pending table, so it must stay alive and in place; an exit handler unlinks whatever the table
 * still lists. Special files bypass both the temporary file and the table.
 */
#include "ppreplace.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "alloc.h"
#include "osdep_path.h"
#include "stringcache.h"

namespace {

// New files not yet renamed; removed at exit, also after a signal.
constexpr int MAX_PENDING = 4;
replace_file_t *pending[MAX_PENDING];
bool registered;

void remove_pending()
{
    for (replace_file_t *r : pending)
        if (r && r->r_temp)
            unlink(r->r_temp);
}

// Clearing the fields makes a finished record inert: a later commit returns false and a later
// abandon does nothing.
void forget(replace_file_t *r)
{
    for (replace_file_t *&p : pending)
        if (p == r)
            p = nullptr;
    free(r->r_temp);
    free(r->r_target);
    r->r_temp = r->r_target = nullptr;
    r->r_stream = nullptr;
    r->r_in_place = false;
}

mode_t new_file_mode(const char *target)
{
    struct stat st;
    if (stat(target, &st) == 0)
        return st.st_mode & 07777;
    // The mask can only be read by setting it, so it is zeroed and put back at once. A mask of 022
    // gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

FILE *replace_open(replace_file_t *r, const char *target)
{
    *r = replace_file_t();
    // A link is kept and its target replaced; a device or FIFO is written
    // in place, since a rename would put a regular file in its stead.
    char *resolved = osd_output_target(target);
    const char *native = strcache_dup(resolved);
    free(resolved);
    if (osd_is_special_file(native)) {
        FILE *f = fopen(native, "w");
        if (!f)
            return nullptr;
        r->r_stream = f;
        r->r_target = alloc_strdup(native);
        r->r_in_place = true;
        return f;
    }
    // Sharing the target's directory keeps the later rename within one file system.
    char *temp = alloc_printf("%s.tmpXXXXXX", native);
    int fd = mkstemp(temp);
    if (fd < 0) {
        free(temp);
        return nullptr;
    }
    // mkstemp creates the file readable by its owner only, hence the explicit mode.
    fchmod(fd, new_file_mode(native));
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(temp);
        free(temp);
        return nullptr;
    }
    r->r_stream = f;
    r->r_temp = temp;
    r->r_target = alloc_strdup(native);
    if (!registered) {
        atexit(remove_pending);
        registered = true;
    }
    replace_file_t **slot = pending;
    while (*slot)
        slot++;
    assert(slot < pending + MAX_PENDING);
    *slot = r;
    return f;
}

bool replace_commit(replace_file_t *r)
{
    if (r->r_in_place) {
        bool ok = fflush(r->r_stream) == 0 && !ferror(r->r_stream);
        ok = fclose(r->r_stream) == 0 && ok;
        forget(r);
        return ok;
    }
    if (!r->r_temp)
        return false;
    bool ok = fflush(r->r_stream) == 0 && !ferror(r->r_stream);
    // fclose stands first in the condition so that the stream is closed even after a failed flush.
    ok = fclose(r->r_stream) == 0 && ok;
    ok = ok && rename(r->r_temp, r->r_target) == 0;
    if (!ok)
        unlink(r->r_temp);
    forget(r);
    return ok;
}

void replace_abandon(replace_file_t *r)
{
    if (r->r_in_place) {
        fclose(r->r_stream);
        forget(r);
        return;
    }
    if (!r->r_temp)
        return;
    fclose(r->r_stream);
    unlink(r->r_temp);
    forget(r);
}
