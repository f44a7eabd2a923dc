/*
 * Answers the outliner's questions about the QEL target: instruction lengths, which instructions
 * may be skipped, what a call and return cost, and which bytes and relocations to emit. Init sets
 * the option flags of the one shared Arch object, so it must run before costs or call bytes are
 * asked for. The call bytes, call relocation, cost and minimum sequence length all follow from
 * those flags. Skip tracking is a small state machine whose state the caller holds and passes back
 * for the next instruction.
 */
#include <iostream>

#include "pa/Arch.h"
#include "pa/PAException.h"

namespace pa {

namespace {
constexpr uint8_t kShortCall[] = {0x00, 0xD0}; // RCALL .+0
constexpr uint8_t kLongCall[] = {0x0E, 0x94, 0x00, 0x00}; // CALL 0
constexpr uint8_t kReturn[] = {0x08, 0x95}; // RET

// Indexed by relocation code, so the order is fixed: entry 0 is R_QEL_NONE and entry 18 is
// R_QEL_CALL.
constexpr const char *kRelocNames[] = {
    "R_QEL_NONE", "R_QEL_32", "R_QEL_7_PCREL", "R_QEL_13_PCREL", "R_QEL_16", "R_QEL_16_PM",
    "R_QEL_LO8_LDI", "R_QEL_HI8_LDI", "R_QEL_HH8_LDI", "R_QEL_LO8_LDI_NEG", "R_QEL_HI8_LDI_NEG",
    "R_QEL_HH8_LDI_NEG", "R_QEL_LO8_LDI_PM", "R_QEL_HI8_LDI_PM", "R_QEL_HH8_LDI_PM",
    "R_QEL_LO8_LDI_PM_NEG", "R_QEL_HI8_LDI_PM_NEG", "R_QEL_HH8_LDI_PM_NEG", "R_QEL_CALL",
    "R_QEL_LDI", "R_QEL_6", "R_QEL_6_ADIW", "R_QEL_MS8_LDI", "R_QEL_MS8_LDI_NEG",
    "R_QEL_LO8_LDI_GS", "R_QEL_HI8_LDI_GS", "R_QEL_8", "R_QEL_8_LO8", "R_QEL_8_HI8",
    "R_QEL_8_HLO8", "R_QEL_DIFF8", "R_QEL_DIFF16", "R_QEL_DIFF32", "R_QEL_LDS_STS_16",
    "R_QEL_PORT6", "R_QEL_PORT5", "R_QEL_32_PCREL",
};
constexpr uint32_t kNamedRelocs = sizeof kRelocNames / sizeof kRelocNames[0];

constexpr uint32_t kStackPointerMask = 0x2000;
} // namespace

// R_QEL_ME_TOO is tested apart from the table; relocTypeName must accept the same codes.
bool relocTypeNamed(uint32_t code)
{
    return code < kNamedRelocs || code == R_QEL_ME_TOO;
}

std::string relocTypeName(uint32_t code)
{
    if (code < kNamedRelocs)
        return kRelocNames[code];
    if (code == R_QEL_ME_TOO)
        return "R_QEL_ME_TOO";
    // An unnamed code still gives a printable text, for example INTERNAL_MISSING_200 for 200.
    return "INTERNAL_MISSING_" + std::to_string(code);
}

Arch &Arch::instance()
{
    static Arch arch;
    return arch;
}

void Arch::Init(const std::vector<std::string> &options)
{
    // Clearing the flags first means a second Init does not inherit options from the first.
    shortcall_ = callcostShortcall_ = outlineCalls_ = false;
    for (const std::string &option : options) {
        if (option == "shortcall")
            shortcall_ = true;
        else if (option == "callcost-shortcall")
            callcostShortcall_ = true;
        else if (option == "outline-calls")
            outlineCalls_ = true;
        else
            PA_THROW("Unknown QEL arch option");
    }
}

// A null stream sends the trace to standard output. The pointer is kept, so the stream must
// outlive the tracing.
void Arch::setVerbose(bool verbose, std::ostream *out)
{
    verbose_ = verbose;
    trace_ = out;
}

bool Arch::acceptsSymbol(const GElf_Sym &sym, const char *) const
{
    // Compares binding and type together, so local and weak symbols are refused, and so are those
    // typed as functions or objects.
    return sym.st_info == GELF_ST_INFO(STB_GLOBAL, STT_NOTYPE);
}

bool Arch::isNoOutlineSymbol(const GElf_Sym &sym) const
{
    return (sym.st_other & kNoOutlineSymbolFlag) != 0;
}

bool Arch::callsStayInBlocks(const GElf_Sym &sym) const
{
    // Needs both the outline-calls option and the flag that outlinedSymbolFlags supplies for
    // outlined symbols.
    return outlineCalls_ && (sym.st_other & kOutlinedSymbolFlag) != 0;
}

// Gives kind 0 whatever the symbol, which isCodeKind takes as code.
uint8_t Arch::symbolDataKind(const GElf_Sym &, const char *) const
{
    return 0;
}

bool Arch::isCodeKind(uint8_t kind) const
{
    return kind == 0;
}

bool Arch::usesReturnVariants() const
{
    return false;
}

bool Arch::stackUseAllowed(bool, uint32_t) const
{
    return false;
}

bool Arch::usesStackPointer(uint32_t registerMask) const
{
    return (registerMask & kStackPointerMask) != 0;
}

bool Arch::savesReturnAddress(uint32_t) const
{
    return false;
}

bool Arch::returnVariantFallback() const
{
    return false;
}

bool Arch::neverEligible(uint32_t) const
{
    return false;
}

bool Arch::returnVariantRegisterTest(uint32_t) const
{
    return false;
}

uint32_t Arch::instructionLength(std::span<const uint8_t> code) const
{
    if (code.size() < 2)
        PA_THROW("Instruction extends beyond end of buffer");
    // The first word alone decides the length. The masks drop operand bits: 0x9130 & 0xFE0F is
    // 0x9000, an LDS, so the result is 4 bytes.
    uint16_t w = codeWord(code.data());
    bool twoWords = (w & 0xFE0E) == 0x940E     // CALL
                    || (w & 0xFE0E) == 0x940C  // JMP
                    || (w & 0xFE0F) == 0x9000  // LDS
                    || (w & 0xFE0F) == 0x9200; // STS
    return twoWords ? 4 : 2;
}

QELInstruction Arch::decodeInstruction(std::span<const uint8_t> code, uint8_t) const
{
    return QELInstruction::Decode(code);
}

// These instructions may pass over the next one. A call put in place of a sequence behind them
// could be skipped, or could stand where one instruction was expected.
bool Arch::isSkipInstruction(uint16_t w) const
{
    return (w & 0xFC00) == 0x1000                             // CPSE
           || (w & 0xFF00) == 0x9900 || (w & 0xFF00) == 0x9B00 // SBIC, SBIS
           || (w & 0xFE08) == 0xFC00 || (w & 0xFE08) == 0xFE00; // SBRC, SBRS
}

uint32_t Arch::conditionalBlockLength(uint16_t) const
{
    return 2;
}

// The first skip of a chain is not itself conditional, so kSkipInstruction gives false.
bool Arch::inConditionalBlock(uint8_t skipState) const
{
    return skipState == kSkipInShadowSkip || skipState == kSkipShadowed;
}

// Must be called in program order with the state from the previous instruction. Two skips followed
// by two plain instructions give kSkipInstruction, kSkipInShadowSkip, kSkipShadowed and kSkipNone.
uint8_t Arch::updateSkipState(std::span<const uint8_t> code, uint8_t state) const
{
    if (code.size() < 2)
        PA_THROW("Instruction extends beyond end of buffer");
    // A skip that another skip may pass over is shadowed however long the
    // chain: were the third of three skips a fresh start, code from it on
    // could be outlined and the second skip would pass over the call.
    if (isSkipInstruction(codeWord(code.data())))
        return state == kSkipInstruction || state == kSkipInShadowSkip ? kSkipInShadowSkip : kSkipInstruction;
    if (state == kSkipInstruction || state == kSkipInShadowSkip)
        return kSkipShadowed;
    return kSkipNone;
}

bool Arch::conditionalBlocksMayNest() const
{
    return true;
}

void Arch::traceInstruction(const QELInstruction &insn) const
{
    if (verbose_)
        (trace_ ? *trace_ : std::cout) << insn.name() << "\n";
}

// The cost is 4 bytes by default and 2 with shortcall. With callcost-shortcall it is counted as 2
// even though callInstructionBytes still returns the long form.
uint32_t Arch::callCost(bool, bool) const
{
    return callcostShortcall_ ? 2 : static_cast<uint32_t>(callInstructionBytes().size());
}

uint32_t Arch::returnOverhead(bool, bool) const
{
    return static_cast<uint32_t>(returnInstructionBytes().size());
}

bool Arch::isKnownRelocType(uint32_t type) const
{
    return relocTypeNamed(type);
}

bool Arch::isIgnorableRelocType(uint32_t type) const
{
    return type == R_QEL_NONE;
}

std::span<const uint8_t> Arch::callInstructionBytes() const
{
    if (shortcall_)
        return kShortCall;
    return kLongCall;
}

std::span<const uint8_t> Arch::returnInstructionBytes() const
{
    return kReturn;
}

bool Arch::usesRelaRelocations(uint32_t) const
{
    return true;
}

// Must agree with callInstructionBytes: the 2-byte RCALL takes the PC-relative relocation, the
// 4-byte CALL takes R_QEL_CALL.
uint32_t Arch::callRelocType() const
{
    return shortcall_ ? R_QEL_13_PCREL : R_QEL_CALL;
}

uint32_t Arch::noneRelocType() const
{
    return R_QEL_NONE;
}

uint32_t Arch::dataRelocType(bool, uint32_t, uint32_t) const
{
    return R_QEL_32;
}

uint8_t Arch::outlinedSymbolFlags() const
{
    return kOutlinedSymbolFlag;
}

uint32_t Arch::minSequenceLength() const
{
    // A 2-byte call lowers the minimum to 1; with the 4-byte cost it is 2.
    return callCost(false, false) == 2 ? 1 : 2;
}

bool Arch::acceptsJumpToSymbol(const char *) const
{
    return true;
}

// Compares these three fields and no others, so infos that differ elsewhere still count as the
// same.
bool Arch::sameOutlineInfo(const OutlineInfo &a, const OutlineInfo &b) const
{
    return a.seqType == b.seqType && a.callCost == b.callCost && a.returnOverhead == b.returnOverhead;
}

} // namespace pa
