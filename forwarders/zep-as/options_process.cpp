/*
 * Builds the command line that makes qv8 act as an assembler for ZEP devices. options_process
 * first scans the arguments for the device, --version and the call graph option, then passes a
 * copy of them through options_handler, with replacement_rows supplying three option records and
 * fileHandler taking the inputs. Fixed settings follow, and defaults are added last, where
 * cc_state shows that the arguments gave none. Errors and the banner leave through cleanup, which
 * ends the process.
 */
#include <cstring>
#include <initializer_list>

#include "alert.h"
#include "cc_driver.h"
#include "devices.h"
#include "fileid.h"
#include "hash.h"
#include "options.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"
#include "zepas.h"

namespace {

const char *const version_option[] = {"--version", nullptr};
const char *const callgraph_option[] = {"-mcallgraph", nullptr};

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(strcache_dup(s)));
}

cc_handler_fn handler_of(const char *name)
{
    for (const cc_option_t *o = cc_options; o->o_name; o++)
        if (strcmp(o->o_name, name) == 0)
            return o->o_handler;
    return nullptr;
}

int h_banner(int, const char *, vec_t *, vec_t *, uint32_t)
{
    printBanner();
}

// Rows that zep-as replaces whole; -c and -mprint-devices keep the
// behaviour of qv8-cc's -c and -mprint-zep-devices.
hash_t *replacement_rows()
{
    // Static because the table stores the addresses of these rows; it is built on the first call
    // and reused later.
    static cc_option_t rows[3];
    static hash_t *h;
    if (h)
        return h;
    rows[0] = {0x18001, "--version", nullptr, "Display version and immediately exit", h_banner};
    rows[1] = {0x8001, "-c", nullptr, "Assemble to object file", handler_of("-c")};
    rows[2] = {0x18001, "-mprint-devices", nullptr, "List supported devices", handler_of("-mprint-zep-devices")};
    h = hash_new(7, hash_strhash, hash_strcmp, __FILE__, __LINE__);
    for (cc_option_t &r : rows)
        hash_insert(h, r.o_name, &r, __FILE__, __LINE__);
    return h;
}

} // namespace

void printBanner()
{
    alert_print_raw("Lumora QV8 ZEP(R) Assembler V%u.%u", 2u, 50u);
    alert_print_raw("Build date: %s", "Jul 25 2024");
    cleanup(0);
}

int fileHandler(int kind, const char *arg, vec_t *out, vec_t *argv, uint32_t index)
{
    if (arg[0] == '-')
        return 0;
    // The assembler test comes first, so a file that passes it is accepted whatever the other two
    // tests say.
    if ((kind & CC_KIND_ZEP) && !fileid_is_asm(arg) && (fileid_is_c(arg) || fileid_is_p1(arg))) {
        alert_noloc(894, arg);
        cleanup(1);
    }
    return inputHandler(kind, arg, out, argv, index);
}

vec_t *options_process(vec_t *args)
{
    if (!args)
        return nullptr;
    int kind = CC_KIND_NONE;
    bool deviceSeen = false, version = false, callgraph = false;
    for (uint32_t i = 0; i < vec_size(args) && !version; i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        if (!deviceSeen && option_matches(arg, cc_deviceOptions)) {
            // Only the first device option counts.
            kind = option_DeviceType(arg);
            deviceSeen = true;
        } else if (option_matches(arg, version_option)) {
            // Replaces a kind found earlier, so a QEL device followed by --version does not stop
            // with 2043. The scan ends here.
            kind = CC_KIND_ZEP1X;
            version = true;
        } else if (option_matches(arg, callgraph_option)) {
            callgraph = true;
        }
    }
    if (kind == CC_KIND_QEL) {
        alert_noloc(2043);
        cleanup(1);
    }
    options_useListingActions();
    vec_t *command = vec_new(__FILE__, __LINE__);
    vec_t *walked = vec_copy(args, __FILE__, __LINE__);
    const bool zep = (kind & CC_KIND_ZEP) || version;
    if (zep) {
        add(command, cc_findProgram(reg_instdir(REG_BIN), "qv8"));
        add(command, "--qv8cc");
        if (!version)
            add(command, "-q");
        add(command, "--opt=none");
        cc_setupMessages();
        // Added to the walked copy and not to the command, so it is translated like an option the
        // user gave, and the caller's args stay unchanged.
        if (!callgraph)
            add(walked, "-mcallgraph=std");
    }
    // A second initialisation keeps the first registration.
    options_initialize(CC_ZEPAS, replacement_rows());
    vec_t *out = options_handler(walked, kind, nullptr, 1, fileHandler);
    vec_addAll(command, out);
    vec_free(out);
    vec_free(walked);
    for (const char *r : {"--runtime=-clear", "--runtime=-init", "--runtime=-clib", "--runtime=+no_startup",
                          "--runtime=-cinc", "--runtime=-clink", "--runtime=-cmacros", "-D__ZEPAS"})
        add(command, r);
    add(command, strcache_printf("-D__ZEPAS_VERSION=%d", 2500));
    add(command, strcache_printf("-L-ver=QV8^ZEP(R)^Assembler##%s#V%d.%d", "", 2, 50));
    // Checked only after options_handler, so that h_banner can print and exit without a device. A
    // device of another kind gives 2043, none at all 2042.
    if (!(kind & CC_KIND_ZEP)) {
        alert_noloc(deviceSeen ? 2043 : 2042);
        cleanup(1);
    }
    // These flags are read after the arguments have been walked; tested earlier, they could not
    // reflect what the user gave.
    if (!cc_state.s_fixupGiven)
        add(command, "-L--fixupoverflow=lstwarn");
    if (!cc_state.s_errFormatGiven)
        add(command, strcache_printf("--errformat=%s", cc_errFormat));
    if (!cc_state.s_warnFormatGiven)
        add(command, strcache_printf("--warnformat=%s", cc_warnFormat));
    if (!cc_state.s_msgFormatGiven)
        add(command, strcache_printf("--msgformat=%s", cc_msgFormat));
    addMessageDisableOptions(command);
    TRACEF("Device kind %d", kind);
    return command;
}
