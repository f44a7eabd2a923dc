// The target decision of qv8-cc and the command vector for qv8 or the QEL
// driver.
#include <cstring>
#include <initializer_list>

#include "alert.h"
#include "cc_driver.h"
#include "devices.h"
#include "options.h"
#include "qv8cc.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

namespace {

const char *const dfp_option[] = {"-mdfp", nullptr};
const char *const version_option[] = {"--version", nullptr};

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(strcache_dup(s)));
}

// Takes over from: its elements move to the end of to and the emptied list is freed, so the caller
// must not use it again.
void append(vec_t *to, vec_t *from)
{
    vec_addAll(to, from);
    vec_free(from);
}

const char *qel_bin()
{
    const char *qel = qvinstdir(QVINSTDIR_QEL);
    return qel ? strcache_path_join(qel, "bin") : nullptr;
}

} // namespace

// Works in two passes: the first only settles the device kind, the second translates the arguments
// for that kind. Gives null for a null list; otherwise the caller receives a new vector starting
// with the program to run.
vec_t *options_process(vec_t *args)
{
    if (!args)
        return nullptr;
    int packKind = CC_KIND_NONE, deviceKind = CC_KIND_NONE;
    bool deviceSeen = false, version = false;
    for (uint32_t i = 0; i < vec_size(args) && !version; i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        if (option_matches(arg, dfp_option)) {
            // A zero result keeps the kind found earlier, so the last recognised pack or device
            // decides.
            if (const int k = option_DFPType(arg))
                packKind = k;
        } else if (option_matches(arg, cc_deviceOptions)) {
            deviceSeen = true;
            if (const int k = option_DeviceType(arg))
                deviceKind = k;
        } else if (option_matches(arg, version_option)) {
            // The search stops here, so later device options do not count. An earlier -mdfp naming
            // a QEL pack still wins below.
            deviceKind = CC_KIND_ZEP1X;
            version = true;
        }
    }
    // When device and pack disagree the pack decides: a ZEP device with a QEL pack becomes QEL,
    // and a QEL device with a ZEP pack becomes CC_KIND_ZEP1X.
    int kind = deviceKind;
    if (!deviceKind)
        kind = packKind;
    else if ((deviceKind & CC_KIND_ZEP) && packKind == CC_KIND_QEL)
        kind = CC_KIND_QEL;
    else if (deviceKind == CC_KIND_QEL && (packKind & CC_KIND_ZEP))
        kind = CC_KIND_ZEP1X;
    TRACEF("Device kind %d", kind);

    options_useListingActions();
    vec_t *command = vec_new(__FILE__, __LINE__);
    if (kind & CC_KIND_ZEP) {
        add(command, cc_findProgram(reg_instdir(REG_BIN), "qv8"));
        add(command, "--qv8cc");
        if (!version)
            add(command, "-q");
        // Placed ahead of the translated options, so that the "--opt=+2" made from -O2 follows it;
        // -O0 adds nothing for ZEP and leaves this as it is.
        add(command, "--opt=none");
        cc_setupMessages();
        options_initialize(CC_QV8CC, nullptr);
        append(command, options_handler(args, kind, nullptr, 1, inputHandler));
        // Each source of a -c, -S or -E run makes an output of its own, which
        // one -o cannot name.
        bool separate = cc_state.s_compileOnly;
        // The handler of -c leaves a flag, but those of -S and -E do not, so the arguments
        // themselves are searched for these two.
        for (uint32_t i = 0; i < vec_size(args); i++) {
            const char *arg = static_cast<const char *>(vec_elementAt(args, i));
            separate = separate || strcmp(arg, "-S") == 0 || strcmp(arg, "-E") == 0;
        }
        if (separate && cc_state.s_outputGiven && cc_state.s_sources > 1) {
            alert_noloc(2390);
            cleanup(1);
        }
        // The default formats are added just where -Xqv8 did not already hand one over; h_xqv8
        // sets these three flags.
        if (!cc_state.s_errFormatGiven)
            add(command, strcache_printf("--errformat=%s", cc_errFormat));
        if (!cc_state.s_warnFormatGiven)
            add(command, strcache_printf("--warnformat=%s", cc_warnFormat));
        if (!cc_state.s_msgFormatGiven)
            add(command, strcache_printf("--msgformat=%s", cc_msgFormat));
        // Has to follow the walk, during which the -W and -Wno- handlers collect the message
        // numbers.
        addMessageDisableOptions(command);
    } else if (kind & CC_KIND_QEL) {
        add(command, cc_findProgram(qel_bin(), "qel-gcc"));
        options_initialize(CC_QV8CC, nullptr);
        append(command, options_handler(args, kind, nullptr, 1, inputHandler));
        for (const char *d : {"-D__QV", "-D__QV8", "-D__QV__", "-D__QV8__"})
            add(command, d);
        add(command, strcache_printf("-D__QV8_VERSION=%d", 2500));
        if (cc_state.s_printBuiltins)
            printQelBuiltins();
    } else {
        // The walk runs even without a device kind, because rows such as --help act through their
        // hooks and may end the program. Its output is dropped, and the error tells an
        // unrecognised device (2043) from none given (2042).
        options_initialize(CC_QV8CC, nullptr);
        vec_free(options_handler(args, kind, nullptr, 1, inputHandler));
        alert_noloc(deviceSeen ? 2043 : 2042);
        cleanup(1);
    }
    return command;
}
