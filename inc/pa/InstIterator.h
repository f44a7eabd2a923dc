// Steps through raw code bytes one instruction at a time, decoding on
// demand and tracking the shadow of skip instructions.
#pragma once
#include <cstdint>
#include <optional>

#include "pa/Arch.h"
#include "pa/QELInstruction.h"

namespace pa {

class InstIterator {
public:
    InstIterator() = default;
    InstIterator(const uint8_t *begin, const uint8_t *end);

    // Decoded on first use, cached until the iterator moves.
    const QELInstruction &operator*() const;
    const QELInstruction *operator->() const { return &**this; }
    // Standing at the end leaves the iterator there.
    InstIterator &operator++();
    bool operator==(const InstIterator &o) const { return pos_ == o.pos_; }

    const uint8_t *position() const { return pos_; }
    const uint8_t *end() const { return end_; }
    bool atEnd() const { return pos_ == end_; }
    uint16_t word() const { return codeWord(pos_); }
    // Length in bytes of the current instruction.
    uint32_t length() const;
    uint8_t skipState() const { return skipState_; }
    bool inConditionalBlock() const;

private:
    void UpdateInstructionBlockState();

    const uint8_t *pos_ = nullptr;
    const uint8_t *end_ = nullptr;
    mutable std::optional<QELInstruction> insn_;
    uint8_t skipState_ = kSkipNone;
};

} // namespace pa
