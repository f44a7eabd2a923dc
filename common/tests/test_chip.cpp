// The device model: memories, access bank, programming specifications,
// ZEP1x banking and linear memory, interrupt keys and the maximised device.
#include <string>
#include <vector>

#include "device_fixture.h"
#include "trace_capture.h"

namespace {

using Chip = DeviceTest;

// Formats each range as uppercase hex without prefix or leading zeros, so that a whole list can be
// compared with literals in one assertion. A range from 0x20 to 0x6F becomes "20-6F", so expected
// values must not be padded to "020-06F" as they are in the keys. The vector is only read and
// stays with the caller.
std::vector<std::string> ranges_of(const vec_t *v)
{
    std::vector<std::string> out;
    // Two 32-bit numbers need at most eight digits each, and with the dash and the terminator that
    // is 18 bytes.
    char buf[32];
    for (uint32_t i = 0; i < vec_size(v); i++) {
        auto *r = static_cast<const chip_range_t *>(vec_elementAt(v, i));
        snprintf(buf, sizeof buf, "%X-%X", r->lo, r->hi);
        out.push_back(buf);
    }
    return out;
}

// The enhanced ZEP14 layout: 0x50 bytes of each 0x80-byte bank in the
// linear view, which starts at 0x2000.
const std::string zep14e_keys = "BANKS=4\nBANKSELBITS=2\nLINEARBASE=2000\n"
                                "RAMBANK=020-06F,0A0-0EF,120-16F,1A0-1EF\n"
                                "COMMON=070-07F,0F0-0FF,170-17F,1F0-1FF\n";

// The ROM size, configuration range and general-purpose banks expected here are not among the keys
// passed in, so changing what zep18_section supplies by itself can break these assertions.
TEST_F(Chip, Zep18Memories)
{
    chip_info_t *ci = load(zep18_section("ZEP18J1", "EEPROM=F00000-F000FF\nEEADRBITS=8\nUSERIDMEM=200000-200007\n"
                                                    "CFGPROG=14,1,2\nVOLSFRS=F80-F81,F82-F82,F90-F90\n"),
                           "ZEP18J1");
    ASSERT_TRUE(ci);
    EXPECT_EQ(chip_getRomTop(ci), 0x7FFFu);
    EXPECT_FALSE(chip_hasExtMem(ci));
    EXPECT_TRUE(chip_isJPart(ci));
    EXPECT_EQ(ci->c_stackdepth, 31u); // the default
    EXPECT_EQ(ci->c_banksize, 256u);
    EXPECT_TRUE(chip_hasEEPROM(ci));
    // Both ends of a range are inclusive: F000FF - F00000 + 1 gives 256, and F00100 is the first
    // address outside.
    EXPECT_EQ(chip_getEEPROMSize(ci), 256u);
    EXPECT_TRUE(chip_isEEPROMAddr(ci, 0xF000FF));
    EXPECT_FALSE(chip_isEEPROMAddr(ci, 0xF00100));
    EXPECT_TRUE(chip_hasConfig(ci));
    EXPECT_EQ(chip_getConfigStart(ci), 0x300000u);
    EXPECT_EQ(chip_getConfigEnd(ci), 0x30000Du);
    EXPECT_EQ(chip_getConfigSize(ci), 14u);
    EXPECT_TRUE(chip_isConfigAddr(ci, 0x30000D));
    EXPECT_FALSE(chip_isConfigAddr(ci, 0x30000E));
    // CFGPROG fills count, delta and alignment in that order. The count is read as decimal, since
    // 14 arrives as 14 and not as 0x14, unlike the hexadecimal addresses and sizes.
    EXPECT_EQ(ci->c_config.programming.defined, 1u);
    EXPECT_EQ(ci->c_config.programming.numcregs, 14u);
    EXPECT_EQ(ci->c_config.programming.delta, 1u);
    EXPECT_EQ(ci->c_config.programming.alignment, 2u);
    // The ID locations exist as memory, but no programming key was given for them, so their
    // specification stays undefined while the range itself is usable.
    EXPECT_EQ(ci->c_idloc.programming.defined, 0u);
    EXPECT_EQ(chip_getIDLocSize(ci), 8u);
    EXPECT_TRUE(chip_isIDLocAddr(ci, 0x200000));
    EXPECT_TRUE(chip_hasCommonRAM(ci));
    EXPECT_TRUE(chip_isAccessRamAddr(ci, 0x7F));
    EXPECT_FALSE(chip_isAccessRamAddr(ci, 0x80));
    EXPECT_TRUE(chip_isAccessBankAddr(ci, 0xF80));
    // Access RAM counts as common: address 0x10 is reachable whatever bank is selected, so it must
    // not be reported as banked as well.
    EXPECT_TRUE(chip_isCommonAddr(ci, 0x10));
    EXPECT_FALSE(chip_isBankedAddr(ci, 0x10));
    EXPECT_TRUE(chip_isBankedAddr(ci, 0x180));
    // With 256-byte banks the bank number is the address divided by 0x100, so 0x180 lies in bank 1
    // and the access SFRs at 0xF80 in bank 0xF.
    EXPECT_EQ(chip_getBank(ci, 0x180), 1u);
    EXPECT_EQ(chip_getAccessSfrBank(ci), 0xFu);
    EXPECT_EQ(chip_getGprTop(ci), 0x1FFu);
    // Touching volatile ranges are kept merged.
    ASSERT_TRUE(ci->c_volsfrs);
    // F80-F81 and F82-F82 adjoin and become one node, F80-F82. F90 starts after a gap and keeps a
    // node of its own.
    EXPECT_EQ(ci->c_volsfrs->lo, 0xF80u);
    EXPECT_EQ(ci->c_volsfrs->hi, 0xF82u);
    ASSERT_TRUE(ci->c_volsfrs->next);
    EXPECT_EQ(ci->c_volsfrs->next->lo, 0xF90u);
    chipinfo_free(ci);
}

TEST_F(Chip, RomTopAndExternalMemory)
{
    struct Case {
        const char *keys;
        uint32_t top;
    };
    // The top is the last address, so a size of 0x10000 gives 0xFFFF. External memory that ends
    // higher takes over as the top. A size of zero must give 0, because a plain size minus one
    // would wrap round to 0xFFFFFFFF.
    const Case cases[] = {
        {"ROMSIZE=10000\n", 0xFFFF},
        {"ROMSIZE=10000\nEXTMEM=200000-3FFFFF\n", 0x3FFFFF},
        {"ROMSIZE=0\n", 0},
    };
    for (const Case &c : cases) {
        chip_info_t *ci = load(zep18_section("D", c.keys, "ZEP18X"), "D");
        ASSERT_TRUE(ci) << c.keys;
        EXPECT_EQ(chip_getRomTop(ci), c.top) << c.keys;
        chipinfo_free(ci);
    }
}

// The general-purpose top is the end of the last such bank, 0x5FF. The RAM top also takes in the
// SFR bank 600-6FF because it starts right at 0x600, while F00-FFF lies beyond a gap and does not
// count.
TEST_F(Chip, RamTopFollowsAdjoiningSfrBanks)
{
    chip_info_t *ci = load(zep18_section("D", "GPRBANKS=080-0FF,100-1FF,200-2FF,300-3FF,400-4FF,500-5FF\n"
                                              "SFRBANKS=600-6FF,F00-FFF\n"),
                           "D");
    ASSERT_TRUE(ci);
    EXPECT_EQ(chip_getGprTop(ci), 0x5FFu);
    EXPECT_EQ(chip_getRamTop(ci), 0x6FFu);
    chipinfo_free(ci);
}

// The offset is the low byte of an address in the access SFR range. For F60-FFF the lowest valid
// offset is 0x60, so 0x5F falls just below it.
TEST_F(Chip, AccessSfrOffsets)
{
    chip_info_t *ci = load(zep18_section("D", "SFRCOMMON=F60-FFF\n"), "D");
    ASSERT_TRUE(ci);
    EXPECT_TRUE(chip_isAccessSfrOffset(ci, 0x60));
    EXPECT_TRUE(chip_isAccessSfrOffset(ci, 0xFF));
    EXPECT_FALSE(chip_isAccessSfrOffset(ci, 0x5F));
    chipinfo_free(ci);
}

TEST_F(Chip, Zep18KeyConflictsAreFatal)
{
    struct Case {
        const char *keys;
        const char *message;
    };
    const Case cases[] = {
        {"COMMON=000-05F\nCOMMON=060-07F\n",
         "Too many COMMON RAM ranges defined for chip D in chipinfo file \".*\" at line 12"},
        {"COMMON=000-05F,060-07F\n", "Too many COMMON RAM ranges defined for chip D"},
        {"SFRCOMMON=F80-FBF,FC0-FFF\n", "Too many SFRCOMMON RAM ranges defined for chip D"},
        {"EEPROM=F00000-F003FF\n", "missing \"EEADRBITS\" specification in chipinfo file"},
        {"CFGPROG=14,0,2\n", "syntax error in chipinfo file \".*\" at line 12"},
        {"CFGPROG=14,1\n", "syntax error in chipinfo file"},
        {"CFGPROG=14,1,2\nCFGPROG=14,1,2\n", "duplicate \"CFGPROG\" specification"},
        {"FLASH_EW=40\n", "missing arguments to \"FLASH_EW\" specification"},
        {"PLIB=x\n", "syntax error reading \"PLIB\" value"},
        {"USERIDMEM=200000-200007\nUSERIDMEM=200000-200007\n", "duplicate \"USERIDMEM\" specification"},
    };
    for (const Case &c : cases) {
        // Every round overwrites the same bad.ini, which works because the file is read again
        // before the next round starts.
        std::string path = write(scratch / "bad.ini", zep18_section("D", c.keys));
        EXPECT_FATAL(chipinfo_find(path.c_str(), "D"), c.message) << c.keys;
    }
}

TEST_F(Chip, Zep18OptionalKeys)
{
    // FLASH_EW takes the erase size first and the write size second, both in hexadecimal, so 40,8
    // gives 0x40 and 8.
    chip_info_t *ci = load(zep18_section("D", "FLASH_EW=40,8\nPLIB=1\nSTACKDEPTH=1F\n"), "D");
    ASSERT_TRUE(ci);
    EXPECT_FALSE(chip_hasEEPROM(ci));
    EXPECT_EQ(ci->c_flash_erase, 0x40u);
    EXPECT_EQ(ci->c_flash_write, 8u);
    EXPECT_EQ(ci->c_plib, 1u);
    EXPECT_EQ(ci->c_stackdepth, 31u);
    chipinfo_free(ci);
}

// Loads two devices in turn: a ZEP14 with the optional keys set, then a ZEP12 without extra keys
// to show what holds in their absence. The first is freed before its pointer is reused.
TEST_F(Chip, Zep1xKeys)
{
    chip_info_t *ci = load(zep1x_section("D", "ZEP14", "FLASH_WRITE=20\nFLASHTYPE=READWRITE_A\nOSCHOW=CALWORD\n"
                                                        "EEPROMINT=NVMREG_INT\nCONFIG=2007-2008\nIDLOC=2000-2003\n"
                                                        "CONFIGPROG=2,1,1\nEEPROM=F000-F0FF\n"),
                           "D");
    ASSERT_TRUE(ci);
    EXPECT_TRUE(chip_isZEP(ci));
    EXPECT_TRUE(chip_isAnyZEP14(ci));
    EXPECT_FALSE(chip_isEnhancedZEP14(ci));
    EXPECT_EQ(chip_getRomTop(ci), 0x7FFu);
    EXPECT_EQ(ci->c_banks, 2u);
    EXPECT_EQ(ci->c_rambank_count, 2u);
    EXPECT_EQ(ci->c_flash_write, 0x20u);
    EXPECT_EQ(ci->c_flash_erase, 0x20u); // follows the write size while unset
    // These three keys take words, which are stored as numbers. Each word used here happens to map
    // to 2 in its own field, so the equal values do not mean that the fields share one numbering.
    EXPECT_EQ(ci->c_flashtype, 2u);
    EXPECT_EQ(ci->c_oschow, 2u);
    EXPECT_EQ(ci->c_eepromint, 2u);
    EXPECT_EQ(chip_getConfigStart(ci), 0x2007u);
    EXPECT_EQ(ci->c_config.programming.numcregs, 2u);
    EXPECT_EQ(chip_getIDLocEnd(ci), 0x2003u);
    EXPECT_EQ(chip_getEEPROMSize(ci), 0x100u);
    EXPECT_EQ(chip_getGprTop(ci), 0xEFu);
    EXPECT_TRUE(chip_hasInterrupts(ci));
    // The count does not drop to zero without interrupts: the ZEP12 below reports one level, and
    // this device, which has interrupts, reports two. Test chip_hasInterrupts to learn whether
    // there are any.
    EXPECT_EQ(chip_numIntLevels(ci), 2u);
    EXPECT_EQ(chip_getIntVector(ci), 4u);
    chipinfo_free(ci);

    ci = load(zep1x_section("D", "ZEP12"), "D");
    ASSERT_TRUE(ci);
    // No FLASHTYPE key is passed for this device, and the field then holds 240 and not 0. Code
    // that tests for zero would not recognise the unset state.
    EXPECT_EQ(ci->c_flashtype, 240u);
    EXPECT_FALSE(chip_hasInterrupts(ci));
    EXPECT_EQ(chip_numIntLevels(ci), 1u);
    EXPECT_EQ(chip_getIntVector(ci), 0u);
    EXPECT_EQ(chip_getUndefIntHandling(ci, 0), 3u);
    EXPECT_EQ(chip_getUndefIntHandling(ci, 3), 2u);
    EXPECT_EQ(chip_getUndefIntHandling(ci, 4), 0u);
    chipinfo_free(ci);
}

TEST_F(Chip, Zep1xBadKeysAreFatal)
{
    struct Case {
        const char *arch;
        const char *keys;
        const char *message;
    };
    // Words are matched with their case, so readwrite_a fails where READWRITE_A loads in the test
    // above. LINEARBASE is tied to the architecture: ZEP14 refuses it and ZEP14E cannot do without
    // it. The INTSRC number 4000000000 is too large for a signed 32-bit integer whether read as
    // decimal or as hexadecimal. IVTENABLE has two messages, one for a missing comma and one for
    // an empty value after it.
    const Case cases[] = {
        {"ZEP14", "FLASHTYPE=readwrite_a\n", "Unknown FLASHTYPE for chip D in chipinfo file"},
        {"ZEP14", "OSCHOW=MOVLW\n", "Unknown OSCHOW for chip D"},
        {"ZEP14", "EEPROMINT=X\n", "Unknown register interface for chip D"},
        {"ZEP14", "LINEARBASE=2000\n", "extraneous argument to \"LINEARBASE\" specification"},
        {"ZEP14E", "", "missing \"LINEARBASE\" specification"},
        {"ZEP14", "CONFIG=2007-2007\nCONFIG=2008-2008\n", "Too many CONFIG ranges defined for chip D"},
        {"ZEP14", "IDLOC=2000-2001,2002-2003\n", "Too many IDLOC ranges defined for chip D"},
        {"ZEP14", "BANKS=2\nBANKS=3\n", "duplicate \"BANKS\" specification"},
        {"ZEP14", "INTSRC=TMR0\n", "missing argument\\(s\\) to \"INTSRC\" specification"},
        {"ZEP14", "INTSRC=TMR0,x\n", "syntax error reading \"INTSRC\" value"},
        {"ZEP14", "INTSRC=TMR0,4000000000\n", "syntax error reading \"INTSRC\" value"},
        {"ZEP14", "INTSTAT=EFC,1\n", "missing argument\\(s\\) to \"INTSTAT\" specification"},
        {"ZEP14", "IVTBASE=1,2,3,4,5\n", "missing argument\\(s\\) to \"IVTBASE\" specification"},
        {"ZEP14", "IVTENABLE=MVECEN\n", "missing argument\\(s\\) to \"IVTENABLE\" specification"},
        {"ZEP14", "IVTENABLE=MVECEN,\n", "missing argument to \"IVTENABLE\" specification"},
    };
    for (const Case &c : cases) {
        std::string path = write(scratch / "bad.ini", zep1x_section("D", c.arch, c.keys));
        EXPECT_FATAL(chipinfo_find(path.c_str(), "D"), c.message) << c.keys;
    }
}

// Checks the conversion between banked and linear addresses in both directions, then the splitting
// of blocks that cross from one bank to the next.
TEST_F(Chip, LinearMemoryOfEnhancedZep14)
{
    chip_info_t *ci = load(zep1x_section("D", "ZEP14E", zep14e_keys), "D");
    ASSERT_TRUE(ci);
    // The chunk is the number of general-purpose bytes in a bank: 6F - 20 + 1 gives 0x50.
    EXPECT_EQ(chip_getLinearChunk(ci), 0x50u);
    EXPECT_EQ(chip_getBankGprStart(ci), 0x20u);
    // 0xA5 is in bank 1 at offset 0x25, five bytes after the bank's general-purpose start at 0x20.
    // The linear address is therefore 0x2000 + 1 * 0x50 + 5 = 0x2055.
    EXPECT_EQ(chip_bankedToLinear(ci, 0xA5), 0x2055u);
    EXPECT_EQ(chip_linearToBanked(ci, 0x2055), 0xA5u);
    EXPECT_EQ(chip_bankedToLinear(ci, 0x20), 0x2000u);
    // Linear offset 0x9F is the last byte of the second chunk, 0xEF in bank 1. The next offset,
    // 0xA0, is two full chunks and moves on to 0x120, so the common bytes between the banks are
    // skipped.
    EXPECT_EQ(chip_linearToBanked(ci, 0x209F), 0xEFu);
    EXPECT_EQ(chip_linearToBanked(ci, 0x20A0), 0x120u);
    EXPECT_TRUE(chip_isBankedAddr(ci, 0x1A0));
    EXPECT_FALSE(chip_isBankedAddr(ci, 0x2000)); // the linear view
    EXPECT_FALSE(chip_isBankedAddr(ci, 0x75));   // common
    EXPECT_EQ(chip_getBankStart(ci, 2), 0x120u);
    // A bank the device does not have gives 0, which callers can tell from a real start because
    // the first bank starts at 0x20.
    EXPECT_EQ(chip_getBankStart(ci, 9), 0u);
    EXPECT_EQ(chip_getBankGprTop(ci, 1), 0xEFu);
    // The common range is repeated in each bank, and the top is taken from the highest repeat,
    // 1F0-1FF. Divided by the bank size of 0x80 that address is in bank 3.
    EXPECT_EQ(chip_getCommonTop(ci), 0x1FFu);
    EXPECT_EQ(chip_getCommonTopBank(ci), 3u);
    EXPECT_EQ(chip_getBankBase(ci, 3), 0x180u);
    EXPECT_EQ(chip_bankAlign(ci, 0x1A5), 0x180u);
    EXPECT_TRUE(chip_supportsReset(ci));
    EXPECT_TRUE(chip_supportsTrap(ci));

    struct Case {
        uint32_t address, size;
        std::vector<std::string> pieces;
    };
    // Taking the first case, 0x60 with size 0x20 has 0x10 bytes left in bank 0, and the other 0x10
    // continue at A0. The start may be given in either view, but the pieces always come back as
    // banked addresses. At 1A0 only 0x50 of the 0x60 bytes fit, and the rest are dropped without
    // an error, so a caller that needs the full size has to add up the pieces.
    const Case cases[] = {
        {0x60, 0x20, {"60-6F", "A0-AF"}},
        {0x2040, 0x20, {"60-6F", "A0-AF"}}, // the same block in the linear view
        {0x20, 0x50, {"20-6F"}},
        {0x1A0, 0x60, {"1A0-1EF"}},         // no bank after the last one
        {0x20, 0, {}},
        {0x75, 4, {}},                      // above the bank's general-purpose bytes
    };
    for (const Case &c : cases) {
        vec_t *v = chip_splitLinearBlock(ci, c.address, c.size);
        EXPECT_EQ(ranges_of(v), c.pieces) << std::hex << c.address;
        // The caller owns the pieces as well as the vector. They are freed first because their
        // pointers can only be reached through the vector.
        for (uint32_t i = 0; i < vec_size(v); i++)
            free(vec_elementAt(v, i));
        vec_free(v);
    }
    chipinfo_free(ci);
}

// The mask is the smallest run of one bits that covers the highest bank number. Three banks are
// numbered 0 to 2 and need 3, and five banks reach number 4 and need 7. For ZEP14 the answer is 0
// even with four banks.
TEST_F(Chip, BankMask)
{
    struct Case {
        const char *arch;
        const char *banks;
        uint32_t mask;
    };
    const Case cases[] = {
        {"ZEP14E", "4", 3}, {"ZEP14E", "3", 3}, {"ZEP14E", "5", 7}, {"ZEP12IE", "4", 3}, {"ZEP14", "4", 0},
    };
    for (const Case &c : cases) {
        std::string keys = std::string("BANKS=") + c.banks + "\n";
        // A ZEP14E does not load without LINEARBASE and a ZEP14 does not load with it, so the key
        // is added for that architecture alone.
        if (std::string(c.arch) == "ZEP14E")
            keys += "LINEARBASE=2000\n";
        chip_info_t *ci = load(zep1x_section("D", c.arch, keys), "D");
        ASSERT_TRUE(ci) << c.arch << c.banks;
        EXPECT_EQ(chip_getBankMask(ci), c.mask) << c.arch << " " << c.banks;
        chipinfo_free(ci);
    }
}

TEST_F(Chip, InterruptSources)
{
    // The capture has to exist before the load, since the interrupt keys are traced while the file
    // is being read.
    TraceCapture trace;
    chip_info_t *ci = load(zep18_section("D", ivt_keys, "ZEP18XV"), "D");
    ASSERT_TRUE(ci);
    std::vector<std::string> lines = trace.lines();
    const char *const traced[] = {"INTSRC TMR0 @ 5 'Timer 0 overflow'", "INTSRC INT0 @ 2 '<n/a>'", "INTSTAT EFC<2,1>",
                                  "IVTBASE EFD,EFE,EFF (108)", "IVTENABLE MVECEN = 1"};
    // This must stop the test on a mismatch, because the loop below uses the number of lines to
    // index the five expected strings.
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_NE(lines[i].find(traced[i]), std::string::npos) << lines[i];
    EXPECT_TRUE(chip_supportsHIVT(ci));
    // The position in the source table is the interrupt number. Only 2 and 5 are filled here, so 3
    // is a hole and 99 is past the end, and both give a null name.
    EXPECT_EQ(chip_getMaxIntSrc(ci), 5);
    EXPECT_STREQ(chip_getIntSrcName(ci, 5), "TMR0");
    EXPECT_EQ(chip_getIntSrcName(ci, 3), nullptr);
    EXPECT_EQ(chip_getIntSrcName(ci, 99), nullptr);
    EXPECT_TRUE(chip_hasIntSrc(ci, 2));
    auto *tmr0 = static_cast<chip_intsrc_t *>(vec_elementAt(ci->c_intsrcs, 5));
    EXPECT_STREQ(tmr0->description, "Timer 0 overflow");
    auto *int0 = static_cast<chip_intsrc_t *>(vec_elementAt(ci->c_intsrcs, 2));
    // A source without description keeps a null pointer. The "<n/a>" seen in the trace is made up
    // for printing and is not stored.
    EXPECT_EQ(int0->description, nullptr);
    EXPECT_EQ(ci->c_intstat.address, 0xEFCu);
    // The trace prints the two numbers with the second one first, so EFC<2,1> stands for first = 1
    // and second = 2.
    EXPECT_EQ(ci->c_intstat.first, 1u);
    EXPECT_EQ(ci->c_intstat.second, 2u);
    // On a device with a vector table the interrupt vector is the table's base, 0x108. The plain
    // ZEP18 loaded below has no base and uses the fixed vector 8.
    EXPECT_EQ(chip_getIVTBase(ci), 0x108u);
    EXPECT_EQ(chip_getIntVector(ci), 0x108u);
    EXPECT_STREQ(ci->c_ivtenable.name, "MVECEN");
    EXPECT_EQ(ci->c_ivtenable.value, 1);
    EXPECT_EQ(chip_numIntLevels(ci), 3u);
    chipinfo_free(ci);

    ci = load(zep18_section("D"), "D");
    ASSERT_TRUE(ci);
    // With no sources the highest number is -1, so a loop from 0 up to and including it does not
    // run at all.
    EXPECT_EQ(chip_getMaxIntSrc(ci), -1);
    EXPECT_EQ(chip_getIntSrcName(ci, 0), nullptr);
    EXPECT_EQ(chip_getIntVector(ci), 8u);
    EXPECT_EQ(chip_getIVTBase(ci), 0u);
    chipinfo_free(ci);
}

TEST_F(Chip, VectorTableKeysAreRequiredOnlyWithAVectorTable)
{
    for (const char *key : {"INTSRC", "INTSTAT", "IVTBASE", "IVTENABLE"}) {
        // One key is spoiled in each round while the other three stay complete, so the message can
        // only be about that key.
        std::string keys = with_lines(ivt_keys, std::string(key) + "\n");
        // A key without value counts as missing.
        std::string path = write(scratch / "bad.ini", zep18_section("D", keys, "ZEP18V"));
        EXPECT_FATAL(chipinfo_find(path.c_str(), "D"),
                     "missing \"" + std::string(key) + "\" specification in chipinfo file") << key;
    }
    // The same bare IVTENABLE that is fatal for ZEP18V is accepted for ZEP18, where it just leaves
    // the setting undefined.
    std::string without = with_lines(ivt_keys, "IVTENABLE\n");
    chip_info_t *ci = load(zep18_section("D", without, "ZEP18"), "D");
    ASSERT_TRUE(ci);
    EXPECT_FALSE(ci->c_ivtenable.defined);
    chipinfo_free(ci);
}

TEST_F(Chip, MaximisedZep18)
{
    chip_info_t *ci = load(zep18_section("D", "EEPROM=F00000-F000FF\nEEADRBITS=A\nBSRBITS=3\n"
                                              "GPRBANKS=080-0FF,100-1FF,200-2FF\nSFRBANKS=600-6FF,F80-FFF\n"
                                              "SFRCOMMON=780-7FF\n"),
                           "D");
    ASSERT_TRUE(ci);
    // The chip is changed in place, so the values read from the file are gone afterwards.
    // EEADRBITS=A means ten address bits, 0x400 bytes, which moves the EEPROM end to F003FF.
    // BSRBITS=3 means eight banks of 0x100 bytes, a RAM size of 0x800.
    chip_maximize(ci);
    EXPECT_EQ(chip_getRomTop(ci), 0x200000u);
    EXPECT_EQ(ci->c_eeprom.hi, 0xF003FFu);
    EXPECT_EQ(ci->c_ramsize, 0x800u);
    // Banks 3, 4 and 5 are filled in. Bank 6 is left out because SFRs occupy all of it, and bank 7
    // is cut to 700-77F because the common SFRs start at 780.
    EXPECT_EQ(ranges_of(ci->c_gprbanks),
              (std::vector<std::string>{"80-FF", "100-1FF", "200-2FF", "300-3FF", "400-4FF", "500-5FF", "700-77F"}));
    chipinfo_free(ci);

    ci = load(zep18_section("D", "ROMSIZE=10000\nEXTMEM=200000-3FFFFF\nBSRBITS=1\n"
                                 "GPRBANKS=080-0FF,100-1FF,200-2FF\nSFRBANKS=1FF-1FF\nSFRCOMMON=F80-FFF\n",
                            "ZEP18X"),
              "D");
    ASSERT_TRUE(ci);
    chip_maximize(ci);
    // External memory still decides the top after maximising, as it does before.
    EXPECT_EQ(chip_getRomTop(ci), 0x3FFFFFu);
    // Fewer banks than before: the ones left over go.
    EXPECT_EQ(ranges_of(ci->c_gprbanks), (std::vector<std::string>{"80-FF", "100-1FE"}));
    chipinfo_free(ci);
}

TEST_F(Chip, MaximisedZep1x)
{
    // PCBITS=B gives eleven address bits and so 0x800 words, and BANKSELBITS=2 gives four banks.
    chip_info_t *ci = load(zep1x_section("D", "ZEP14", "BANKSELBITS=2\nPCBITS=B\nCOMMON=070-07F,0F0-0FF\n"), "D");
    ASSERT_TRUE(ci);
    chip_maximize(ci);
    EXPECT_EQ(ci->c_romsize, 0x800u);
    EXPECT_EQ(ci->c_banks, 4u);
    // The new banks repeat the layout of the existing ones at steps of 0x80: 20-6F becomes 120-16F
    // in bank 2. The common range is repeated in the same way.
    EXPECT_EQ(ranges_of(ci->c_rambanks), (std::vector<std::string>{"20-6F", "A0-EF", "120-16F", "1A0-1EF"}));
    EXPECT_EQ(ranges_of(ci->c_commons), (std::vector<std::string>{"70-7F", "F0-FF", "170-17F", "1F0-1FF"}));
    chipinfo_free(ci);

    // ZEP12: the program memory stops below the configuration word.
    ci = load(zep1x_section("D", "ZEP12E", "BANKSIZE=20\nBANKSELBITS=2\nPCBITS=C\nRAMBANK=010-01F\n"
                                           "COMMON=00C-00F\nCONFIG=7FF-7FF\n"),
              "D");
    ASSERT_TRUE(ci);
    chip_maximize(ci);
    // Twelve address bits alone would allow 0x1000 words, but the configuration word at 7FF limits
    // the size to 0x7FE.
    EXPECT_EQ(ci->c_romsize, 0x7FEu);
    EXPECT_EQ(ranges_of(ci->c_rambanks), (std::vector<std::string>{"10-1F", "30-3F", "50-5F", "70-7F"}));
    // The banks repeat every 0x20 bytes, but here the common range stays a single C-F, unlike the
    // ZEP14 above.
    EXPECT_EQ(ranges_of(ci->c_commons), (std::vector<std::string>{"C-F"}));
    chipinfo_free(ci);
}

// A device of neither family still loads. Family-dependent questions then answer 0 or false
// although ROMSIZE and COMMON were given, and no message is issued.
TEST_F(Chip, FamilyQuestionsOfNeitherFamily)
{
    chip_info_t *ci = load("[D]\nARCH=ANY\nROMSIZE=100\nCOMMON=0-F\n", "D");
    ASSERT_TRUE(ci);
    EXPECT_FALSE(chip_isZEP18(ci));
    EXPECT_FALSE(chip_isZEP(ci));
    EXPECT_EQ(chip_getRomTop(ci), 0u);
    EXPECT_FALSE(chip_hasCommonRAM(ci));
    EXPECT_TRUE(device_messages.empty());
    chipinfo_free(ci);
}

} // namespace
