/*
 * Decodes QEL machine code by matching it against the instruction table, then answers queries
 * about branches, operands and implicit registers from the row that matched. Decode() joins a raw
 * code value with its table row, and the later queries read only that pair. Control flow is
 * answered in two steps: GetBranchType() maps the row's kind to branch flags and throws for other
 * kinds, and GetTargetVMA() relies on that check before it works out an address. gatherBits() and
 * scatterBits() are the two directions of one mapping between an operand value and its scattered
 * code bits.
 */
#include "pa/QELInstruction.h"

#include <string>

#include "pa/CodeModel.h"
#include "pa/PAException.h"

namespace pa {

namespace {
// Instruction ids the target logic refers to.
constexpr uint32_t kIdEijmp = 44;
constexpr uint32_t kIdIjmp = 51;
constexpr uint32_t kIdIn = 52;
constexpr uint32_t kIdJmp = 54;
constexpr uint32_t kIdNop = 69;
constexpr uint32_t kIdOut = 72;
constexpr uint32_t kIdPop = 73;
constexpr uint32_t kIdPush = 74;
constexpr uint32_t kIdRcall = 75;
constexpr uint32_t kIdRjmp = 78;
constexpr uint32_t kIdBrbc = 103;
constexpr uint32_t kIdBrbs = 104;

constexpr uint32_t kStackPointerMask = 0x2000;
// I/O addresses of the stack pointer's two bytes.
constexpr uint32_t kIoSpl = 61;
constexpr uint32_t kIoSph = 62;

bool isConditionalBranchId(uint32_t id)
{
    // The range holds only while the table keeps these ids contiguous; renumbering rows means
    // updating it.
    return (id >= 7 && id <= 24) || id == kIdBrbc || id == kIdBrbs;
}

// Flips the sign bit and subtracts it again. With 12 bits, 0xFFF becomes 0x7FF - 0x800 = -1, while
// 0x005 stays 5. The value must have no bits above the field, and bits must be 1 to 32.
int32_t signExtend(uint32_t value, unsigned bits)
{
    uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>((value ^ sign) - sign);
}

unsigned bitCount(uint32_t mask)
{
    return static_cast<unsigned>(__builtin_popcount(mask));
}

// A branch target from the one relocation at the branch, when its symbol's
// place is known.
uint32_t relocatedTarget(RelocList relocs)
{
    // Callers check for exactly one relocation first; an empty list would be read out of bounds
    // here.
    const Relocation &r = *relocs[0];
    return r.symbol && r.symbol->vmaKnown ? TargetVMA(r) : kUnknownTargetVMA;
}
} // namespace

// Packs the code bits selected by the mask together, lowest first: code 0x0A05 with mask 0x0F0F
// gives 0xA5.
uint32_t gatherBits(uint32_t code, uint32_t mask)
{
    uint32_t value = 0;
    unsigned out = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            if (code & (1u << bit))
                value |= 1u << out;
            ++out;
        }
    }
    return value;
}

// Undoes gatherBits(): 0xA5 with mask 0x0F0F gives 0x0A05. Value bits beyond the number of mask
// bits are dropped.
uint32_t scatterBits(uint32_t value, uint32_t mask)
{
    uint32_t code = 0;
    unsigned in = 0;
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            if (value & (1u << in))
                code |= 1u << bit;
            ++in;
        }
    }
    return code;
}

QELInstruction QELInstruction::Decode(std::span<const uint8_t> code)
{
    // The caller's buffer may end inside an instruction (odd-sized or
    // truncated sections); never read past it.
    if (code.size() < 2)
        PA_THROW("Instruction extends beyond end of buffer");
    uint32_t w = codeWord(code.data());
    // The first matching row wins, so table order decides between overlapping patterns. A 32-bit
    // row is tested on its first word alone, and the second is read only after that matches and
    // the length is checked.
    for (const QELOpcode &row : qelInstructionTable()) {
        if (row.width == 16) {
            if ((w & row.mask) == row.match)
                return QELInstruction(w, row);
        } else if ((w & (row.mask >> 16)) == (row.match >> 16)) {
            if (code.size() < 4)
                PA_THROW("Instruction extends beyond end of buffer");
            return QELInstruction((w << 16) | codeWord(code.data() + 2), row);
        }
    }
    PA_THROW("Could not decode bytes \"" + std::to_string(w) + "\" to an QEL instruction");
}

uint32_t QELInstruction::operandValue(unsigned index) const
{
    return index < 2 ? gatherBits(code_, row_.operandMasks[index]) : 0;
}

bool QELInstruction::isNop() const
{
    return row_.id == kIdNop;
}

bool QELInstruction::isControlTransfer() const
{
    return row_.kind == kQelCall || row_.kind == kQelReturn || row_.kind == kQelCondBranch ||
           row_.kind == kQelJump;
}

uint32_t QELInstruction::implicitRegisters() const
{
    switch (row_.id) {
    case kIdPush:
    case kIdPop:
    case kIdRcall:
        return kStackPointerMask;
    case kIdIn:
    case kIdOut: {
        uint32_t port = operandValue(0);
        return port == kIoSpl || port == kIoSph ? kStackPointerMask : 0;
    }
    default:
        return 0;
    }
}

bool QELInstruction::saveIsSimple() const
{
    return false;
}

uint32_t QELInstruction::GetBranchType() const
{
    switch (row_.kind) {
    case kQelCall:
        return kBranchCall;
    case kQelReturn:
        return kBranchReturn;
    case kQelCondBranch:
        return kBranchJump | kBranchConditional;
    case kQelJump:
        return kBranchJump;
    default:
        PA_THROW(std::string("QEL Instruction (") + row_.name + "): Unknown branch type");
    }
}

uint32_t QELInstruction::GetTargetVMA(uint32_t vma, RelocList relocs) const
{
    // Called only for its exception, which rejects rows that are no branch.
    GetBranchType();
    uint32_t id = row_.id;
    if (isConditionalBranchId(id) || id == kIdRjmp) {
        if (relocs.size() > 1)
            PA_THROW("Cannot compute target VMA with multiple relocations");
        if (relocs.size() == 1)
            return relocatedTarget(relocs);
        // The field counts 16-bit words from the following instruction. For k = -1 the result is
        // vma - 2 + 2 = vma, a branch to itself; unsigned wraparound makes negative distances
        // work.
        int32_t k = signExtend(operandValue(0), bitCount(row_.operandMasks[0]));
        return vma + 2 * static_cast<uint32_t>(k) + 2;
    }
    if (id == kIdJmp) {
        if (relocs.size() > 1)
            PA_THROW("Cannot compute target VMA for jmp with multiple relocations");
        return relocs.empty() ? kUnknownTargetVMA : relocatedTarget(relocs);
    }
    if (id == kIdEijmp || id == kIdIjmp)
        return kUnknownTargetVMA;
    // Reached by rows that GetBranchType() accepts but no case above covers.
    PA_THROW("Unhandled branch: cannot compute target VMA");
}

} // namespace pa
