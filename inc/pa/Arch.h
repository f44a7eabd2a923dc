// The QEL target: everything the outliner knows about the machine beyond
// single instructions (QELInstruction.h).
#pragma once
#include <gelf.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "pa/QELInstruction.h"

namespace pa {

// e_machine of QEL ELF objects.
constexpr uint16_t kQelElfMachine = 0x5145;

// Relocation types with a fixed role.
enum QELRelocType : uint32_t {
    R_QEL_NONE = 0,
    R_QEL_32 = 1,
    R_QEL_13_PCREL = 3,
    R_QEL_CALL = 18,
    R_QEL_32_PCREL = 36,
    R_QEL_ME_TOO = 128,
};

// Name of a relocation type, or "INTERNAL_MISSING_" and the code.
std::string relocTypeName(uint32_t code);
// Whether the relocation-name table holds the code.
bool relocTypeNamed(uint32_t code);

// Kind of sequence and its costs, as the candidate selection prices it.
struct OutlineInfo {
    uint32_t seqType = 0;
    uint32_t callCost = 0;
    uint32_t returnOverhead = 0;
};

// Skip states of the instruction iterator.
enum QELSkipState : uint8_t {
    kSkipNone = 0,
    kSkipInstruction = 1,
    kSkipInShadowSkip = 2,
    kSkipShadowed = 3,
};

class Arch {
public:
    // st_other flag of outlined functions.
    static constexpr uint8_t kOutlinedSymbolFlag = 8;
    // st_other flag of symbols whose code must not be outlined.
    static constexpr uint8_t kNoOutlineSymbolFlag = 4;

    virtual ~Arch() = default;

    // The program's one target object.
    static Arch &instance();

    // Sets the options from scratch; unknown ones raise after the known ones
    // before them took effect.
    virtual void Init(const std::vector<std::string> &options);
    bool shortcall() const { return shortcall_; }
    bool callcostShortcall() const { return callcostShortcall_; }
    bool outlineCalls() const { return outlineCalls_; }
    // Verbose traces (traceInstruction) go to out.
    void setVerbose(bool verbose, std::ostream *out = nullptr);

    virtual bool acceptsSymbol(const GElf_Sym &sym, const char *name) const;
    virtual bool isNoOutlineSymbol(const GElf_Sym &sym) const;
    virtual bool callsStayInBlocks(const GElf_Sym &sym) const;
    virtual uint8_t symbolDataKind(const GElf_Sym &sym, const char *name) const;
    virtual bool isCodeKind(uint8_t kind) const;
    virtual bool usesReturnVariants() const;
    virtual bool stackUseAllowed(bool simpleReturnHandling, uint32_t usedRegisters) const;
    virtual bool usesStackPointer(uint32_t registerMask) const;
    virtual bool savesReturnAddress(uint32_t registerMask) const;
    virtual bool returnVariantFallback() const;
    virtual bool neverEligible(uint32_t registerMask) const;
    virtual bool returnVariantRegisterTest(uint32_t usedRegisters) const;

    // Length in bytes of the instruction at the start of code.
    virtual uint32_t instructionLength(std::span<const uint8_t> code) const;
    virtual QELInstruction decodeInstruction(std::span<const uint8_t> code, uint8_t skipState) const;
    virtual bool isSkipInstruction(uint16_t word) const;
    virtual uint32_t conditionalBlockLength(uint16_t word) const;
    virtual bool inConditionalBlock(uint8_t skipState) const;
    // The skip state of the instruction at the start of code, given the
    // state of the instruction before it.
    virtual uint8_t updateSkipState(std::span<const uint8_t> code, uint8_t skipState) const;
    virtual bool conditionalBlocksMayNest() const;
    virtual void traceInstruction(const QELInstruction &insn) const;

    virtual uint32_t callCost(bool flag1, bool flag2) const;
    virtual uint32_t returnOverhead(bool flag1, bool flag2) const;
    virtual bool isKnownRelocType(uint32_t type) const;
    virtual bool isIgnorableRelocType(uint32_t type) const;
    virtual std::span<const uint8_t> callInstructionBytes() const;
    virtual std::span<const uint8_t> returnInstructionBytes() const;
    virtual bool usesRelaRelocations(uint32_t address = 0) const;
    virtual uint32_t callRelocType() const;
    virtual uint32_t noneRelocType() const;
    virtual uint32_t dataRelocType(bool flag = false, uint32_t location = 0, uint32_t value = 0) const;
    virtual uint8_t outlinedSymbolFlags() const;
    virtual uint32_t minSequenceLength() const;
    virtual bool acceptsJumpToSymbol(const char *name) const;
    virtual bool sameOutlineInfo(const OutlineInfo &a, const OutlineInfo &b) const;

private:
    bool shortcall_ = false;
    bool callcostShortcall_ = false;
    bool outlineCalls_ = false;
    bool verbose_ = false;
    std::ostream *trace_ = nullptr;
};

} // namespace pa
