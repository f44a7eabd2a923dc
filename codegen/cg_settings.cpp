// The settings' storage and defaults.
#include "cg_settings.h"

// Rows are looked up by exact name, and the rule-file generator takes a bit of 0 as an unknown
// mode. A new row therefore needs a non-zero bit and must stand before the null row that ends each
// scan.
const cg_modename_t cg_modenames[] = {
    {"AVOCET", MODE_AVOCET},
    {"NOTREGPAR", MODE_NOTREGPAR},
    {"HARDFLOAT", MODE_HARDFLOAT},
    {"GLOBOPT", MODE_GLOBOPT},
    {"AUTOSTATIC", MODE_AUTOSTATIC},
    {"FAST_DBL", MODE_FAST_DBL},
    {"IEEE_FLT", MODE_IEEE_FLT},
    {"IEEE_DBL", MODE_IEEE_DBL},
    {"LFSROK", MODE_LFSROK},
    {"ERRATA_FXX2_B3", MODE_ERRATA_FXX2_B3},
    {"ERRATA_FXX8_B4", MODE_ERRATA_FXX8_B4},
    {"ERRATA_4000_BOUNDARY", MODE_ERRATA_4000_BOUNDARY},
    {"FAST_INTS", MODE_FAST_INTS},
    {"FORCEBANK", MODE_FORCEBANK},
    {"SPEEDOPT", MODE_SPEEDOPT},
    {"SPACEOPT", MODE_SPACEOPT},
    {"EMI_BYTE", MODE_EMI_BYTE},
    {"EMI_WORD", MODE_EMI_WORD},
    {nullptr, 0},
};

// Globals without an initialiser start as zero, false or null. Where another default is given,
// cg_settings_reset repeats it, so the two places must change together.
uint32_t modeFlags;
int8_t optLevel;
int treeOptMask = 15;
uint32_t data_stack_model;
uint32_t runtimeFlags;
uint32_t pragmaconfigFlags;
uint32_t addrqualPolicy = ADDRQUAL_REQUIRE;
uint32_t addrqualMax;
uint32_t cacheconstMode;
bool codecovRam;
bool sivtEnabled = true;
int longLongLevel;
bool legacyConfig;
const char *cfgPrefix;
uint32_t minzorFlags;
bool asmComments;
bool featureScan;
bool sdbEnabled;
bool debugFlp;
bool duplicatesAllowed;
const char *asmOutputName;
// The three name tables stay null until cg_settings_reset creates them, so it has to run before a
// record is added.
hash_t *asmRefNames;
hash_t *asmFuncSizes;
hash_t *asmCallArcs;
hash_t *sfr_tab;
hash_t *intfunc_tab;
lists_range_t *volsfrRanges;
int8_t warnLevel;
bool c90Mode = true;
bool c90Library = true;
bool decimalConsts;
bool callSignatures;
bool optLetterK;
const char *cgenIncDir;
const char *mdFileName;
const char *chipinfoFile;
const char *deviceName;
vec_t *deviceSubopts;
const char *cfgdataFile;
bool maxizep;

bool pointerSizesFixed;
bool knownValues;
bool ptrConvWarn;
bool useChecking;
bool addrqualDone;
sym_symbol_t *cg_curfunc;
uint32_t intlevel = 1;
vec_t *movedSyms;
bool anyReent;
bool anyMinzor;
bool anyHeap;
bool recursionSeen;

// Assigns every global defined above. A setting added there but not here would carry its value
// from one run into the next.
void cg_settings_reset()
{
    modeFlags = 0;
    optLevel = 0;
    treeOptMask = 15;
    data_stack_model = 0;
    runtimeFlags = 0;
    pragmaconfigFlags = 0;
    addrqualPolicy = ADDRQUAL_REQUIRE;
    addrqualMax = 0;
    cacheconstMode = 0;
    codecovRam = false;
    sivtEnabled = true;
    longLongLevel = 0;
    legacyConfig = false;
    cfgPrefix = nullptr;
    minzorFlags = 0;
    asmComments = false;
    featureScan = false;
    sdbEnabled = false;
    debugFlp = false;
    duplicatesAllowed = false;
    asmOutputName = nullptr;
    // The tables' records belong to the command line; a reset forgets them.
    asmRefNames = hash_new(128, hash_strhash, hash_strcmp);
    asmFuncSizes = hash_new(128, hash_strhash, hash_strcmp);
    asmCallArcs = hash_new(128, hash_strhash, hash_strcmp);
    // Unlike the three tables above, these two are not created here; null means that no table has
    // been set up.
    sfr_tab = nullptr;
    intfunc_tab = nullptr;
    volsfrRanges = nullptr;
    warnLevel = 0;
    c90Mode = true;
    c90Library = true;
    decimalConsts = false;
    callSignatures = false;
    optLetterK = false;
    cgenIncDir = nullptr;
    mdFileName = nullptr;
    chipinfoFile = nullptr;
    deviceName = nullptr;
    deviceSubopts = nullptr;
    cfgdataFile = nullptr;
    maxizep = false;

    // Pass state is cleared with the settings, since a stale pointerSizesFixed or addrqualDone
    // would make a new run look as if those steps were finished.
    pointerSizesFixed = false;
    knownValues = false;
    ptrConvWarn = false;
    useChecking = false;
    addrqualDone = false;
    cg_curfunc = nullptr;
    // The level is a mask, so 1 selects bit 0, whereas 0 would select no level.
    intlevel = 1;
    movedSyms = nullptr;
    anyReent = false;
    anyMinzor = false;
    anyHeap = false;
    recursionSeen = false;
}
