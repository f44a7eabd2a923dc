// Bank selection. The tracker's six bank-select bits say which bank BSR
// holds; a movlb is written only when they do not already hold the bank an
// operand needs. Inside minzor functions the owner of the selection also
// counts, and a change of owner forces a movlb the assembler's optimiser
// must keep.
#include "zep18_bank.h"

#include <cctype>
#include <cstring>
#include <string>

#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cg_testopts.h"
#include "cgen_format.h"
#include "cgen.h"
#include "chip.h"
#include "mach.h"
#include "optim_known.h"
#include "qvdebug.h"
#include "regs_table.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

zep18_bankstate_t zep18_bank = {BANK_UNSELECTED, nullptr, OWNER_NONE};
void (*bank_selectSeen)(int32_t bank, trees_node_t *node);

namespace {

constexpr uint64_t BSR_BITS = 63;
constexpr uint32_t REG_CSTACK = 57;

int32_t paramBank = BANK_ACCESS;

// Where the walk over an operand stopped.
enum walk_kind_t { K_BTEMP, K_SFR, K_CSTACK, K_TEMP, K_STACK, K_OBJECT, K_OTHER };

struct walk_t {
    int32_t bank;
    sym_symbol_t *owner;
    uint32_t tag;
    walk_kind_t kind;
    bool cstackUnknown; // cstack whose object's bank is not known
};

bool isBtempReg(uint32_t r)
{
    return (r >= 16 && r <= 27) || (r >= 67 && r <= 87);
}

bool isAccessSfrReg(uint32_t r)
{
    return r == 50 || r == 51 || r == 54 || r == 55 || r == 64 || r == 65;
}

bool inReentrantFunction()
{
    return cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT);
}

walk_t objectOf(trees_node_t *node)
{
    if (node && node->t_op == ID && predStackVar(node))
        return {BANK_UNSELECTED, nullptr, OWNER_NONE, K_STACK, false};
    const zep18_bank_t b = bankOf(node);
    return {b.bank, b.owner, b.owner ? static_cast<uint32_t>(OWNER_SYMBOL) : b.tag, K_OBJECT, false};
}

// The operand whose value a level passes on ("L" or "R" as its value in
// every part): the left of an in-place "x & 31" lives in the left's place.
int passedOperand(const trees_node_t *n, uint32_t level)
{
    if (level >= n->t_npat || n->t_pat[level] < 0)
        return 0;
    const cgen_pattern_t *p = cgen_pattern(static_cast<uint32_t>(n->t_pat[level]));
    if (!p || !p->valueCount)
        return 0;
    int side = 0;
    for (uint32_t part = 0; part < p->valueCount; part++) {
        const char *v = cgen_valueTemplate(p, part);
        if (v && *v == '~')
            v++;
        const int here = v && (*v == 'L' || *v == 'R') && !v[1] ? *v : -1;
        if (here < 0 || (side && here != side))
            return 0;
        side = here;
    }
    return side;
}

bool stopsWalk(const trees_node_t *n, uint32_t r)
{
    if (!r || n->t_op == CALL || n->t_op == CALLZAP)
        return true;
    if (n->t_op != ID || !n->t_sym)
        return false;
    const sym_symbol_t *s = n->t_sym;
    return (s->s_flags2 & 1) || ((s->s_flags & ABSADDR) && (s->s_flags & 0x400));
}

walk_t walkOperand(trees_node_t *node, uint32_t slot, bool asIs)
{
    if (asIs) {
        while (node && node->t_op == CONV && node->t_left)
            node = node->t_left;
        return objectOf(node);
    }
    while (node) {
        const uint32_t r = slot < TREES_NREGLEVELS ? node->t_reg[slot] : 0;
        if (isBtempReg(r))
            return {BANK_ACCESS, nullptr, OWNER_BTEMP, K_BTEMP, false};
        if (isAccessSfrReg(r))
            return {BANK_ACCESS, nullptr, OWNER_SFR, K_SFR, false};
        if (r == REG_CSTACK) {
            const zep18_bank_t b = bankOf(node);
            const bool unknown = b.bank == BANK_NONE;
            const int32_t bank = unknown && !inReentrantFunction() ? paramBank : b.bank;
            return {bank, nullptr, OWNER_CSTACK, K_CSTACK, unknown};
        }
        if (r >= TEMPREG)
            return {paramBank, nullptr, OWNER_TEMP, K_TEMP, false};
        // A level that only passes a lower level's value on (a chain rule)
        // holds no register of its own: the temporary is further down.
        if (!r) {
            for (uint32_t l = slot < TREES_NREGLEVELS ? slot : 0; l > 0; l--) {
                const uint32_t below = node->t_reg[l - 1];
                if (below >= TEMPREG)
                    return {paramBank, nullptr, OWNER_TEMP, K_TEMP, false};
                if (below)
                    break;
            }
        }
        if (node->t_op == CONV && node->t_left) {
            node = node->t_left;
            slot = 0;
            continue;
        }
        if (const int side = r ? 0 : passedOperand(node, slot); side && (side == 'L' ? node->t_left : node->t_right)) {
            int level = static_cast<int>(slot);
            if (side == 'L')
                stepLeft(node, level);
            else
                stepRight(node, level);
            slot = static_cast<uint32_t>(level);
            continue;
        }
        if (stopsWalk(node, r))
            return objectOf(node);
        break;
    }
    return {BANK_ACCESS, nullptr, OWNER_NONE, K_OTHER, false};
}

void writeMovlbNumber(const char *pre, int32_t bank, const char *note, const char *post)
{
    if (!suppress_output)
        emitDirect("%s\tmovlb\t%d\t;%s (%s) banked\n%s", pre, bank, note, "", post);
}

// The symbolic movlb of an object whose bank is known only when the code
// is assembled; an absolute object's bank is worked out here.
bool selectUnknown(trees_node_t *node, bool forced)
{
    const char *pre = forced ? "asmopt push\nasmopt off\n" : "";
    const char *note = forced ? " force" : "";
    const char *post = forced ? "asmopt pop\n" : "";
    sym_symbol_t *s = node && node->t_op == ID ? node->t_sym : nullptr;
    if (s && (s->s_flags & ABSADDR) && s->s_addr && !suppress_output) {
        const bool bit = isBitType(s->s_type);
        const uint64_t addr = bit ? s->s_addr / 8 : s->s_addr;
        const int32_t absbank = rangeBank(addr, bit ? 1 : typeSize(s->s_type));
        DB_ASSERT(absbank != BANK_BIG);
        if (absbank == BANK_ACCESS)
            return false;
        if (absbank >= 0) {
            if (!forced && known_test(BSR_BITS) && known_value(BSR_BITS) == static_cast<uint64_t>(absbank)) {
                known_set(BSR_BITS, static_cast<uint64_t>(absbank));
                return true;
            }
            emitDirect("%s\tmovlb\t%d;%s\n%s", pre, absbank, note, post);
            known_set(BSR_BITS, static_cast<uint64_t>(absbank));
            return true;
        }
    }
    if (!s) {
        forgetBank();
        return true;
    }
    // Another access to the object that the last symbolic movlb selected
    // needs none, as long as nothing touched BSR since.
    const uint64_t mark = (static_cast<uint64_t>(s->s_serial) + 1) << 6;
    if (!forced && known_test(KNOWN_SYMBANK) && known_value(KNOWN_SYMBANK) == mark)
        return true;
    if (!suppress_output)
        emitDirect("%s\tmovlb\t%s>>8\t;%s (%s) unknown bank\n%s", pre, symName(s), note, "", post);
    forgetBank();
    known_set(KNOWN_SYMBANK, mark);
    return true;
}

bool selectTracked(int32_t bank, trees_node_t *node)
{
    if (bank == BANK_NONE)
        return selectUnknown(node, false);
    if (bank < 0)
        return false;
    const auto b = static_cast<uint64_t>(bank);
    if (!(known_test(BSR_BITS) && known_value(BSR_BITS) == b))
        writeMovlbNumber("", bank, "", "");
    known_set(BSR_BITS, b);
    return true;
}

uint32_t accessRamBase()
{
    return accessRamBank() * 256;
}

uint32_t accessSfrBase()
{
    return cg_chip ? chip_getAccessSfrBank(cg_chip) * 256 : 0;
}

} // namespace

bool bank_ownerTracking()
{
    return symIsMinzor(cg_curfunc) && !testopts[TESTOPT_OLDBANKING].enabled;
}

void bank_setParamBank(int32_t bank)
{
    paramBank = bank;
}

void bank_resetAll()
{
    bankReset();
    paramBank = BANK_ACCESS;
    bank_selectSeen = nullptr;
}

int32_t operandBankAsIs(trees_node_t *node, uint32_t slot, bool asIs)
{
    return walkOperand(node, slot, asIs).bank;
}

int32_t operandBank(trees_node_t *node, uint32_t slot)
{
    return operandBankAsIs(node, slot, false);
}

bool selectBank(int32_t bank, trees_node_t *node, uint32_t slot)
{
    if (bank_selectSeen)
        bank_selectSeen(bank, node);
    if (!bank_ownerTracking())
        return selectTracked(bank, node);
    walk_t w = node ? walkOperand(node, slot, false) : walk_t{bank, nullptr, OWNER_TEMP, K_TEMP, false};
    if (w.kind == K_STACK || w.kind == K_OTHER) {
        w.owner = nullptr;
        w.tag = OWNER_NONE;
    }
    const bool sameOwner = w.owner == zep18_bank.owner && w.tag == zep18_bank.tag;
    if ((sameOwner && zep18_bank.bank != BANK_UNSELECTED && zep18_bank.bank == bank) || w.tag == OWNER_SFR ||
        w.tag == OWNER_BTEMP)
        return selectTracked(bank, node);
    if (bank == BANK_BIG || bank == BANK_UNSELECTED || bank == BANK_FAR)
        return false;
    zep18_bank = {bank, w.owner, w.tag};
    if (bank == BANK_NONE)
        return selectUnknown(node, true);
    const int32_t number = bank == BANK_ACCESS ? static_cast<int32_t>(accessRamBank()) : bank;
    writeMovlbNumber("asmopt push\nasmopt off\n", number, " force", "asmopt pop\n");
    known_set(BSR_BITS, static_cast<uint64_t>(number));
    return true;
}

void emitAccessSuffix(trees_node_t *node, uint32_t slot)
{
    const walk_t w = walkOperand(node, slot, false);
    switch (w.kind) {
    case K_BTEMP:
        emit("^0%xh,c", accessRamBase());
        return;
    case K_SFR:
    case K_OTHER:
        emit("^0%xh,c", accessSfrBase());
        return;
    case K_STACK:
        emit("&0ffh");
        return;
    default:
        break;
    }
    if (w.kind == K_CSTACK && w.cstackUnknown && inReentrantFunction()) {
        emit("&0ffh");
        return;
    }
    if (w.bank != BANK_ACCESS || (bank_ownerTracking() && w.tag != OWNER_SFR && w.tag != OWNER_BTEMP)) {
        emit("&0ffh");
        return;
    }
    emit("^0%xh,c", w.tag == OWNER_SFR ? accessSfrBase() : accessRamBase());
}

int32_t currentBank()
{
    return known_test(BSR_BITS) ? static_cast<int32_t>(known_value(BSR_BITS)) : BANK_NONE;
}

void bankReset()
{
    zep18_bank = {BANK_UNSELECTED, nullptr, OWNER_NONE};
}

void forgetBank()
{
    known_clobber(BSR_BITS);
    bankReset();
}

// The saved state also holds what the tracker knew of BSR, so that a jump
// can compare the bank it arrives with against its label's.
void bankSaveState(bank_state_t *into)
{
    known_noteDirect();
    std::memset(into->bytes, 0, sizeof into->bytes);
    std::memcpy(into->bytes, &zep18_bank.bank, 4);
    into->bytes[4] = static_cast<uint8_t>(zep18_bank.tag);
    into->bytes[5] = (known_current.known & BSR_BITS) == BSR_BITS;
    into->bytes[6] = static_cast<uint8_t>(known_current.values & BSR_BITS);
    static_assert(sizeof(sym_symbol_t *) <= 8);
    std::memcpy(into->bytes + 8, &zep18_bank.owner, sizeof(sym_symbol_t *));
}

void bankInstallState(const bank_state_t *from)
{
    known_noteDirect();
    std::memcpy(&zep18_bank.bank, from->bytes, 4);
    zep18_bank.tag = from->bytes[4];
    std::memcpy(&zep18_bank.owner, from->bytes + 8, sizeof(sym_symbol_t *));
    if (from->bytes[5]) {
        known_current.known |= BSR_BITS;
        known_current.values = (known_current.values & ~BSR_BITS) | (from->bytes[6] & BSR_BITS);
    } else {
        known_current.known &= ~BSR_BITS;
    }
    known_current.known &= ~KNOWN_SYMBANK;
}

int32_t tempBank()
{
    return paramBank;
}

namespace {

bool inAccessRam(const sym_symbol_t *area)
{
    return area && area->s_space && area->s_space->v_bank == BANK_ACCESS;
}

std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// An operand field naming the routine's own area: "low(?name...)" or
// "low(name@...)".
bool ownOperand(const std::string &field, const std::string &name)
{
    const std::string f = trimmed(field);
    if (f.rfind("low(" + name + "@", 0) == 0)
        return true;
    if (f.rfind("low(?" + name, 0) != 0 || f.size() == 5 + name.size())
        return false;
    const char next = f[5 + name.size()];
    return !isalnum(static_cast<unsigned char>(next)) && next != '_' && next != '@';
}

bool libraryRoutine(const sym_symbol_t *fn)
{
    return fn && (fn->s_flags & S_LIBSYM) && strncmp(symName(fn), "___", 3) == 0;
}

} // namespace

bool mach_routineOneBank(const sym_symbol_t *fn)
{
    if (libraryRoutine(fn))
        return true;
    // An interrupt level's copy runs the same text under its own names.
    for (uint32_t i = 0; fn && fn->s_levelcopies && i < vec_size(fn->s_levelcopies); i++)
        if (libraryRoutine(static_cast<const sym_symbol_t *>(vec_elementAt(fn->s_levelcopies, i))))
            return true;
    return false;
}

const char *mach_routineText(const char *text)
{
    sym_symbol_t *fn = cg_curfunc;
    if (!text || !libraryRoutine(fn))
        return text;
    sym_symbol_t *args = symArgBase(fn), *autos = symAutoBase(fn);
    if ((!args && !autos) || (args && !inAccessRam(args)) || (autos && !inAccessRam(autos)))
        return text;
    // Each placed local counts too: a full access RAM puts a scratch in a
    // bank of its own while the parameters stay.
    for (vec_t *l : {fn->s_paramlist, fn->s_autolist})
        for (uint32_t i = 0; l && i < vec_size(l); i++) {
            auto *s = static_cast<sym_symbol_t *>(vec_elementAt(l, i));
            if (s->s_space && !inAccessRam(s))
                return text;
        }
    // The routine is written for an area in any bank: a movlb of its own
    // bank first, its own bytes addressed through BSR. In the access RAM
    // both go: its bytes are addressed there, and BSR is left as it was.
    const std::string name = symName(fn);
    std::string out;
    const char *p = text;
    while (*p) {
        const char *end = strchr(p, '\n');
        std::string line = end ? std::string(p, end) : std::string(p);
        p = end ? end + 1 : p + strlen(p);
        const std::string code = trimmed(line);
        const size_t gap = code.find_first_of(" \t");
        const std::string op = code.substr(0, gap);
        const std::string operands = gap == std::string::npos ? "" : trimmed(code.substr(gap));
        if (op == "movlb" && operands == "high(?" + name + ")")
            continue;
        const size_t comma = operands.find(',');
        if (operands.size() > 2 && operands.compare(operands.size() - 2, 2, ",b") == 0 &&
            ownOperand(operands.substr(0, comma), name))
            line = op + " " + operands.substr(0, operands.size() - 1) + "c ";
        out += line;
        if (end)
            out += '\n';
    }
    return out == text ? text : strcache_dup(out.c_str());
}
