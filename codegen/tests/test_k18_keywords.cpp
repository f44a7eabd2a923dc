// The keyword lookup of in-line assembly words: the assembler's table,
// any case, and words too long to be keywords.
#include <string>

#include <gtest/gtest.h>

#include "astokens.h"
#include "k18.h"

namespace {

TEST(K18Keywords, MnemonicsInAnyCase)
{
    uint64_t lower = 0, upper = 0;
    EXPECT_EQ(kwToken("movwf", &lower), TK_MOVWF);
    EXPECT_EQ(kwToken("MOVWF", &upper), TK_MOVWF);
    EXPECT_EQ(kwToken("MovWf"), TK_MOVWF);
    EXPECT_EQ(lower, 0x6E00u);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(kwToken("movff"), TK_MOVFF);
    EXPECT_EQ(kwToken("movlw"), TK_MOVLW);
    EXPECT_EQ(kwToken("MOVWFX"), -1);
    EXPECT_EQ(kwToken("movwf_"), -1);
    EXPECT_EQ(kwToken("_counter"), -1);
    EXPECT_EQ(kwToken(nullptr), -1);
}

TEST(K18Keywords, EmptyWordIsFound)
{
    EXPECT_EQ(kwToken(""), TK_EMPTYLETTER);
}

TEST(K18Keywords, OverlongWordsAreNoKeywords)
{
    // The longest word that fits, a keyword at its start, and one more.
    std::string fits = "movwf" + std::string(K18_KEYWORD_MAX - 5, 'x');
    EXPECT_EQ(kwToken(fits.c_str()), -1);
    EXPECT_EQ(kwToken((fits + "x").c_str()), -1);
    EXPECT_EQ(kwToken(std::string(100000, 'A').c_str()), -1);
}

} // namespace
