// One decoded QEL instruction and the instruction table behind it.
#pragma once
#include <cstdint>
#include <span>

namespace pa {

// Instruction kinds of the table.
enum QELKind : uint32_t {
    kQelCall = 0,
    kQelBitOp = 1,
    kQelNop = 2,
    kQelTransfer = 3,
    kQelReturn = 4,
    kQelCondBranch = 5,
    kQelJump = 6,
    kQelControl = 7,
    kQelArith = 8,
    kQelSkip = 9,
};

// Branch types; the low byte is the type, 0x100 marks a conditional branch.
enum QELBranchType : uint32_t {
    kBranchJump = 1,
    kBranchCall = 2,
    kBranchReturn = 3,
    kBranchConditional = 0x100,
};

constexpr uint32_t kUnknownTargetVMA = 0xFFFFFFFF;

// One row. For a 32-bit row mask, match and operand masks apply to
// first word * 65536 + second word.
struct QELOpcode {
    const char *name;
    uint32_t id;
    uint32_t width;
    uint32_t kind;
    uint32_t mask;
    uint32_t match;
    uint32_t numOperands;
    uint32_t operandMasks[2];
};

// The table in search order.
std::span<const QELOpcode> qelInstructionTable();

// The bits of code selected by mask, packed from bit 0 upward.
uint32_t gatherBits(uint32_t code, uint32_t mask);
// The inverse: the low bits of value spread over the bits of mask.
uint32_t scatterBits(uint32_t value, uint32_t mask);

// Little-endian 16-bit code word.
inline uint16_t codeWord(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

class Relocation;
// The relocations at an instruction's Address.
using RelocList = std::span<Relocation *const>;

class QELInstruction {
public:
    QELInstruction() = default;
    QELInstruction(uint32_t code, const QELOpcode &row) : code_(code), row_(row) {}
    virtual ~QELInstruction() = default;

    // Decodes the instruction at the start of code (the bytes up to the end
    // of the buffer): the first row that matches wins.
    static QELInstruction Decode(std::span<const uint8_t> code);

    uint32_t code() const { return code_; }
    const QELOpcode &row() const { return row_; }
    const char *name() const { return row_.name; }
    uint32_t id() const { return row_.id; }
    uint32_t kind() const { return row_.kind; }
    uint32_t length() const { return row_.width / 8; }
    uint32_t operandValue(unsigned index) const;

    virtual bool isNop() const;
    virtual bool isControlTransfer() const;
    virtual uint32_t implicitRegisters() const;
    virtual bool saveIsSimple() const;
    virtual uint32_t GetBranchType() const;
    // Target of a branch, jump or call at vma; kUnknownTargetVMA when it
    // cannot be known.
    virtual uint32_t GetTargetVMA(uint32_t vma, RelocList relocs) const;

    static const char *targetKind() { return "QEL"; }

private:
    uint32_t code_ = 0;
    QELOpcode row_{};
};

} // namespace pa
