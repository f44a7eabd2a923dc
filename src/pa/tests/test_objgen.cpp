// The test-object generator itself: descriptions it refuses, and the
// layout it promises.
#include <gtest/gtest.h>

#include <string>

#include "ObjGen.h"
#include "TestSupport.h"

TEST(ObjGen, BadDescriptionsNameTheirLine)
{
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"insn NOP", "line 1: no section selected"},
        {"section .text code\n\ninsn \"LDI Rd,K\" 300 0", "line 3: 300 does not fit 8 bits"},
        {"section .text code\ninsn \"ADD Rd,Rr\" 1", "line 2: ADD  Rd,Rr takes 2 operands"},
        {"section .text code\ninsn \"ADD Rd\"", "line 2: no instruction row \"ADD Rd\""},
        {"section .text code\nfunc f\ninsn NOP", "line 3: func f has no end"},
        {"section .text code\nreloc R_QEL_CALL nowhere\ninsn NOP", "line 2: reloc against unknown symbol nowhere"},
        {"section .text code\nreloc R_QEL_BOGUS x", "line 2: unknown relocation type R_QEL_BOGUS"},
        {"section .text code\nlabel x\nlabel x", "line 3: symbol x defined twice"},
        {"frobnicate", "line 1: unknown directive frobnicate"},
    };
    for (const Case &c : cases) {
        try {
            qelgen::parse(c.text);
            // Reached only if parse accepts the text; an exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.text;
        } catch (const qelgen::DescriptionError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ObjGen, FunctionSizesAndDescriptors)
{
    // Sizes follow from the code: outer spans NOP, the four-byte CALL and RET, 2 + 4 + 2 = 8, with
    // the nested inner at offset 2. An explicit size wins over the empty body of sized.
    qelgen::ObjectDesc o = qelgen::parse(R"(
section .text code
func outer
  insn NOP
  func inner local
    insn "CALL k" 0
  end
  insn RET
end
func sized size 100
end
extern __pa__0_0
section .stack.descriptors progbits
  descriptor __pa__0_0
)")
                               .objects[0];
    ASSERT_EQ(o.symbols.size(), 4u);
    EXPECT_EQ(o.symbols[0].size, 8u);
    EXPECT_EQ(o.symbols[1].value, 2u);
    EXPECT_EQ(o.symbols[1].size, 4u);
    EXPECT_EQ(o.symbols[2].size, 100u);
    // Locals come before globals in the symbol table.
    EXPECT_EQ(o.symbolIndex("inner"), 3u);
    // The symbols vector keeps the order of the description, while symbolIndex gives the place in
    // the written table: null entry, two section symbols, inner, then the globals.
    EXPECT_EQ(o.symbolIndex("outer"), 4u);
    EXPECT_EQ(o.symbolIndex(".text"), 1u);
    // 4 address bytes, the name, its terminator and nine more zeros.
    EXPECT_EQ(o.sections[1].bytes.size(), 23u);
    // The CALL with a plain operand adds no relocation, so the only one comes from the
    // descriptor's address.
    ASSERT_EQ(o.relocs.size(), 1u);
    EXPECT_EQ(o.relocs[0].type, 1u);
    EXPECT_EQ(o.relocs[0].symbol, "__pa__0_0");
}
