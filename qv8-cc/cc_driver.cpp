/*
 * Prepares a driver for starting another program. cc_setupMessages settles the language and layout
 * of messages for this process and, through the environment, for its children, so it has to run
 * before a child starts; cc_findProgram picks the executable.
 */
#include "cc_driver.h"

#include <cstdlib>
#include <initializer_list>

#include "alert.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "stringcache.h"

const char *const cc_errFormat = "%f:%l:%c: error: (%n) %s";
const char *const cc_warnFormat = "%f:%l:%c: warning: (%n) %s";
const char *const cc_msgFormat = "%f:%l:%c: advisory: (%n) %s";

void cc_setupMessages()
{
    alert_set_language(LANG_ENGLISH);
    set_default_formats(cc_errFormat, cc_warnFormat, cc_msgFormat);
    set_use_formats(1);
    // The children report alike whatever the user's own variables say.
    osd_setenv("OVC_ERR_FORMAT", cc_errFormat);
    osd_setenv("OVC_WARN_FORMAT", cc_warnFormat);
    osd_setenv("OVC_MSG_FORMAT", cc_msgFormat);
}

const char *cc_findProgram(const char *dir, const char *name)
{
    const char *file = osd_flags() & OSD_FLAG_DOSPATHS ? strcache_printf("%s.exe", name) : name;
    const char *bin = qvinstdir(QVINSTDIR_BIN);
    for (const char *d : {dir, bin}) {
        // A null directory, from the caller or from qvinstdir, only drops that candidate.
        if (!d)
            continue;
        const char *path = strcache_path_join(d, file);
        if (osd_exists(path) && !osd_isdir(path)) {
            TRACEF("Found program \"%s\"", path);
            return path;
        }
        TRACEF("Could not locate program in path: \"%s\"", path);
    }
    alert_noloc(2045, file);
    // No return follows, so the function relies on cleanup ending the process.
    cleanup(1);
}
