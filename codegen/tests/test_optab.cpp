#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "lex.h"
#include "trees.h"

namespace {

// Arity of every code in code order: U unary, B binary, L leaf, R record.
const char arities[] = "RUBUUBUUBBBUBUUUUUUBUBBUBBBBUBLBBBUUUBRBBBBBBBBBBBBBBBBBBBULBRRRRRRRRRRRRBRBBRU"
                       "ULLLLLUUUULBLBBUL";

TEST(OperatorTable, TokenSpellingsAreSortedAndFound)
{
    for (uint32_t i = 1; i < LEX_NTOKENOPS; i++)
        EXPECT_LT(strcmp(lex_opspell[i - 1], lex_opspell[i]), 0) << i;
    for (uint32_t i = 0; i < LEX_NTOKENOPS; i++)
        EXPECT_EQ(lexLookupOp(lex_opspell[i]), static_cast<int>(i)) << lex_opspell[i];
    // Near misses: a known spelling with more after it, a four-byte text, a
    // longer one whose first four bytes spell an operator.
    for (const char *absent : {"ID", "CONST", "+5", "[z", "=>", "~~", "\x7f", "$UEX", "!=!=", "=<<=", "=<<=+", "$UE "})
        EXPECT_EQ(lexLookupOp(absent), -1) << absent;
    EXPECT_EQ(lexLookupOp("[\\"), SWITCH);
}

TEST(OperatorTable, ArityAndNamedCodes)
{
    ASSERT_EQ(strlen(arities), LEX_NOPS);
    for (uint32_t i = 0; i < LEX_NOPS; i++) {
        const uint32_t want = arities[i] == 'U' ? UNARY : arities[i] == 'B' ? BINARY : arities[i] == 'L' ? NULLARY : RESW;
        EXPECT_EQ(lexArity(i), want) << i << " " << lex_opspell[i];
    }
    EXPECT_STREQ(lex_opspell[CBRANCH], "$");
    EXPECT_STREQ(lex_opspell[CONV], "->");
    EXPECT_STREQ(lex_opspell[ASRROTATE], ">><=");
    EXPECT_STREQ(lex_opspell[Pushsp], "Pushsp");
    EXPECT_EQ(dopetab[PLUS] & (DOP_COMMUTE | DOP_ASSOC | DOP_HASASSIGN), DOP_COMMUTE | DOP_ASSOC | DOP_HASASSIGN);
    EXPECT_EQ(dopetab[ANDAND] & DOP_CONDEVAL, DOP_CONDEVAL);
    EXPECT_EQ(treesInvertRel(LE), static_cast<uint32_t>(GT));
    EXPECT_EQ(treesInvertRel(PLUS), static_cast<uint32_t>(EQ));
    EXPECT_EQ(treesAssignOp(OR), static_cast<uint32_t>(ASOR));
    EXPECT_EQ(treesAssignOp(NE), static_cast<uint32_t>(ASSIGN));
}

} // namespace
