/*
 * Feeds single option texts to romforge_newArg() and checks the argument that comes back, the
 * messages that were raised and the help printed on standard output. A large table covers texts
 * that are refused or accepted with a warning; the tests after it read the payload of accepted
 * texts field by field. The last tests look at state that outlives one option: the log settings in
 * the romforge global, the process exit on a wrong help name, and the argument list. Tests go
 * through the fixture's parse(), except those for the exit and the list.
 */
#include "engine_test.h"
#include "romforge_internal.h"

namespace {

// A call of parse() replaces what the previous call left in captured and help. A test must
// therefore check the messages and help of one text before it parses the next.
class RomforgeParse : public EngineTest {
protected:
    std::string help;   // standard output: the help of a malformed option
    // The argument for one option text, or null; its messages are collected.
    romforge_arg_t *parse(const char *text)
    {
        // A fresh message system each time: the error limit is not in question.
        restart();
        // Messages are dropped before the option is read, so said() and messages() speak of this
        // text alone. Without this a message from an earlier table row could satisfy a later one.
        captured.clear();
        // GoogleTest allows a single standard output capture at a time, so a test must not hold
        // one of its own while it calls parse(). The capture ends right after the call, before any
        // expectation can print into it.
        testing::internal::CaptureStdout();
        romforge_arg_t *arg = romforge_newArg(text);
        help = testing::internal::GetCapturedStdout();
        return arg;
    }
};

// Options refused, or accepted with a warning, and the text of the message.
struct OptionCase {
    const char *text;
    // Whether an argument must come back. It is independent of message: a warning leaves this true
    // with a message set, and "q,in.hex" is refused with no message.
    bool accepted;
    const char *message;    // null: no message at all
};

// Rows pair a text with a fragment of its message, so the wording around the fragment is free to
// change. A row states two separate facts, acceptance and message, because several mistakes are
// merely warned about: an uneven number of mask nibbles, a '+' that the option does not support,
// or a checksum result that overlaps its range.
TEST_F(RomforgeParse, MessagesOfEveryOption)
{
    // Some rows sit just past a limit. With s-10r0-FF the hexadecimal offset -0x10 would move
    // start 0 below address 0, and swapping the r and s parts changes nothing. In
    // 102-1FF@100g1w2t00 the two result bytes alone would fill 0x100-0x101, but one trailing code
    // byte after each makes four, 0x100-0x103, which reaches the range start 0x102. For t34.3 with
    // w4, a code after three hash bytes does not divide a width of four; for t34.2 with w1 there
    // are fewer hash bytes than the group needs.
    const OptionCase cases[] = {
        {"-XYZ", false, "(168) unknown option \"-XYZ\""},
        {"q,in.hex", false, nullptr},
        {"r0-1r0-2,in.hex", false, "can only specify one range"},
        {"r5-1,in.hex", false, "end address must be >= start address"},
        {"s-10r0-FF,in.hex", false, "offset would place data below address 0"},
        {"r0-FFs-10,in.hex", false, "offset would place data below address 0"},
        {"s1s2,in.hex", false, "can only specify one offset"},
        {"s80000000,in.hex", false, "offset is too wide"},
        {"t,in.hex", false, "missing input file-type"},
        {"tx,in.hex", false, "unknown input file-type ('x') specified"},
        {"thto,in.hex", false, "conflicting input file-types ('o' and 'H') have been specified"},
        {"--SLA", false, "\"--SLA\" argument : malformed option"},
        {"--SSA=x", false, "cannot determine \"start segment address\""},
        {"+--SLA=1", true, "'+' prefix is not supported by --sla"},
        {"-ADDRESSING=9", false, "addressing must be > 0 and <= 8"},
        {"-ADDRESSING=300", false, "\"addressing\" is too wide, it must be <= 1 bytes"},
        {"-BREAK=", false, "break must have a comma-separated list of hexadecimal addresses"},
        {"-BREAK=40x", false, "break must have a comma-separated list of hexadecimal addresses"},
        {"-BREAK=FFFFFFFFFFFFFFFF", false, "address breaks must be <= 0xFFFFFFFFFFFFFFFE"},
        {"-BREAK=4000,", true, nullptr},
        {"-CKx", false, "\"-CKx\" argument : malformed option"},
        {"-CK=0-1FFF@5FFC+1234t34w-2p1021offffr2s4.2", false, "no checksum algorithm specified"},
        {"-CK=0-FF@100g10w128", true, "unsupported SHA digest bit-size (128); defaulting to 256"},
        {"-CK=0-FF@100g1t34.0", false, "the number of bytes appended with trailing code must be > 0"},
        {"-CK=0-FF@100g1g2", false, "can only specify one checksum algorithm"},
        {"-CK=0-FF@100g9", false, "unknown/unsupported checksum algorithm (9)"},
        {"-CK=0-FF@100g1w9", false, "result width for specified algorithm (1) must be >= 1 and <= 8 bytes"},
        {"-CK=0-FF@10g1", true, "checksum result destination (0x10) overlaps with checksum range"},
        {"-CK=102-1FF@100g1w2t00", true, "trailing code bytes cause result to overlap with checksum range"},
        {"-CK=0-FF@100g1o5", true, "selected algorithm does not use XOR value"},
        {"-CK=0-FF@100g5o5p7", true, nullptr},
        {"-CK=0-FF@100g1s1", false, "skip-word width must be greater than 1 or zero (disabled)"},
        {"-CK=0-FF@100g1s4.4", false, "number of bytes for byte skip with hash calculation must be non-zero"},
        {"-CK=0-FF@100g1w4t34.3", false, "the hash width (4) must be a multiple of the number of hash bytes appended "
                                         "with a trailing code (3)"},
        {"-CK=0-FF@100g1w1t34.2", false, "the number of hash bytes to which the trailing code is appended (2) must be "
                                         "no greater than the hash width (1)"},
        {"-CK=0-FF@100g1r-1", false, "reverse-word width must be a positive decimal or zero (disabled)"},
        {"-CK=0-FF@100g1x", false, "cannot interpret \"x\""},
        {"-CK=0-FFg1", false, "no destination address specified"},
        {"-CK=FF-0@100g1", false, "end address must be >= start address"},
        {"-FILL=1,2+=1@0", false, "and inc/decrement cannot be applied to series of fill-constants"},
        {"-FILL=w9:1@0", false, "word-width must be a decimal <= 8 and >= 1"},
        {"-FILL=w1@0", false, "cannot find the start of the fill expressions"},
        {"-FILL=w1:1FF@0", false, "fill-constant (0x1FF) is larger than specified width (1 bytes)"},
        {"-FILL=1", false, "cannot determine start address"},
        {"-FILL=1+=1", false, "cannot determine start address"},
        {"-FILL=1;@0", false, "unexpected character (';') in option"},
        {"-FILL=1+1@0", false, "an increment is specified with += or -="},
        {"-FILL=1@10:5", false, "and address must be >= start address"},
        {"-FILL=1@10:20x", false, "garbage (\"x\") at the end of option"},
        {"+-FILL=1@10", true, "'+' prefix is not supported by -fill"},
        {"-FIND=12@0-F,REPLACE=34,DELETE", false, "cannot mix \"replace\" with \"delete\""},
        {"-FIND=12@0-F,DELETEx", false, "garbage (\"x\") at the end of option"},
        {"-FIND=12@0-Fx,DELETE", false, "garbage (\"x,DELETE\") before \"delete\" sub-option"},
        {"-FIND=12@0-Fx,REPLACE=34", false, "garbage (\"x,REPLACE=34\") before \"replace\" sub-option"},
        {"-FIND=12@0-F,REPLACE34", false, "malformed option"},
        {"-FIND=12@0-F,REPLACE=3456", false, "the replacement code must have the same length as the serach-code"},
        {"-FIND=12@0-F,REPLACE=34M0F0F", false, "the replacement mask must have the same length as the replacement "
                                                "code"},
        {"-FIND=12@0-F,REPLACE=34M0Fx", false, "garbage (\"x\") at the end of option"},
        {"-FIND=12", false, "no address range specified"},
        {"-FIND=12@0-F/0", false, "cannot have a search-alignment of 0"},
        {"-FIND=1234MFF@0-F", false, "the search-mask must have the same length as the find-code"},
        {"-FIND=12MFFMFF@0-F", false, "can only specify one code-mask"},
        {"-FIND=12@0-F/2/2", false, "can only specify the search-alignment once"},
        {"-FIND=12@0-Ft", false, "title is an empty string"},
        {"-FIND=12@F-0", false, "end address must be >= start address"},
        {"-FIND=12@0-Fq", false, "garbage (\"q\") at the end of option"},
        {"-FIND12@0-F", false, "malformed option"},
        {"+-FIND=12@0-F", true, "'+' prefix is not supported by -find"},
        {"-FORMAT=inhx8m,300", true, "invalid maximum data record length; changing to 16 bytes"},
        {"-FORMAT=INHX32X", false, "\"-FORMAT=INHX32X\" argument : garbage (\"X\") at the end of option"},
        {"-FORMAT=UNKNOWN", false, "unknown/unsupported output format specified"},
        {"-MASK=3FF@0-1FFF", true, "mask bytes contains an uneven number of nibbles and will be truncated to \"3F\""},
        {"-MASK=3FFF", false, "cannot determine address range to apply mask"},
        {"-MASK=3FFF@0-1FFFx", false, "garbage (\"x\") at the end of option"},
        {"+-O", true, "'+' prefix is not supported by -o"},
        {"-SERIAL=1234", false, "no storage address has been specified"},
        {"-SERIAL=12@30r0", false, "repititions must be > 0"},
        {"-SERIAL=12@30q", false, "garbage (\"q\") at the end of option"},
        {"-SERIAL=123@30", true, "code-sequence contains an uneven number of nibbles and will be zero padded to "
                                 "\"0123\""},
        {"-SIZEx", false, "malformed option"},
        {"+-SIZE", true, "'+' prefix is not supported by -size"},
        {"-STRPACK@200t7F=AB", false, "packed strings cannot have trailing code-bytes"},
        {"-STRING200=AB", false, "unable to determine the address to store the string"},
        {"-STRING@200", false, "unable to determine the string"},
        {"-LOGFILE", false, "no log-file specified"},
        {"-LOGFILE=", false, "no log-file specified"},
        {"-LOGFILEx", false, "malformed option"},
        {"-HELPx", false, "malformed option"},
    };
    for (const OptionCase &c : cases) {
        romforge_arg_t *arg = parse(c.text);
        // The text and the collected messages are added to the failure output, since the loop
        // gives no other hint which row went wrong.
        EXPECT_EQ(arg != nullptr, c.accepted) << c.text << ": " << messages();
        if (c.message) {
            EXPECT_TRUE(said(c.message)) << c.text << ": " << messages();
        } else {
            // A row without a message demands complete silence. An extra warning on
            // "-BREAK=4000,", whose trailing comma is accepted, would fail here.
            EXPECT_EQ(messages(), "") << c.text;
        }
        // Accepted options may change shared state while they are parsed, as -SIZE and -LOGFILE
        // do, so the state is reset before the next row.
        romforge_reset();
    }
}

// Help goes to standard output while the error goes to the message system, which is why this test
// looks at help and the table above looks at messages.
TEST_F(RomforgeParse, MalformedOptionsShowTheirHelp)
{
    // The text is compared in full, with its line breaks and indentation. It is the help of the
    // option that was malformed, not the list of all options.
    EXPECT_FALSE(parse("-FORMAT=INHX32X"));
    EXPECT_EQ(help, " -FORMAT : Specify what type of Intel HEX file to generate [INHX8M/INHX16/INHX32/INHX032] and "
                    "maximum number of bytes per record\n  USAGE: -FORMAT=INHXtype[,reclength]\n  Example: "
                    "-FORMAT=INHX8M,16\n");
    EXPECT_FALSE(parse("q,in.hex"));
    // rfind() with position 0 can match at the very start only, so this is a prefix test; the rest
    // of the help is left open.
    EXPECT_EQ(help.rfind(" file.hex : Specify a hex or object input file.", 0), 0u) << help;
    // Unknown options and the replace/delete mix have no kind, so no help.
    EXPECT_FALSE(parse("-XYZ"));
    EXPECT_EQ(help, "");
    // The text starts like a valid -FIND, yet mixing both sub-options leaves it undecided between
    // the replace and delete kinds, so there is no help text to choose.
    EXPECT_FALSE(parse("-FIND=12@0-F,REPLACE=34,DELETE"));
    EXPECT_EQ(help, "");
}

// Covers the three parts of an input file argument: an optional '+', optional range, offset and
// type settings closed by a comma, and the path.
TEST_F(RomforgeParse, InputFiles)
{
    // The numbers before the comma are hexadecimal: r0-1FF gives the bounds 0 and 0x1FF, and s1F00
    // gives the offset 0x1F00. The path is what follows the comma.
    romforge_arg_t *a = parse("r0-1FFs1F00,file.hex");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, ARGT_INFILE);
    EXPECT_STREQ(a->infile.path, "file.hex");
    EXPECT_EQ(ihex_readspec_getStart(a->infile.spec), 0u);
    EXPECT_EQ(ihex_readspec_getEnd(a->infile.spec), 0x1FFu);
    EXPECT_EQ(ihex_readspec_getOffset(a->infile.spec), 0x1F00);
    EXPECT_TRUE(ihex_readspec_canBeClobbered(a->infile.spec));
    // No t setting was given, and the type for this .hex file is 1. The "to" prefix further down
    // gives 2.
    EXPECT_EQ(ihex_readspec_getFileType(a->infile.spec), 1u);

    // Without a comma nothing is taken as a setting. The same letters and digits become part of
    // the path, and the read specification has no start address.
    a = parse("r0-1FFs1F00file.hex");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->infile.path, "r0-1FFs1F00file.hex");
    EXPECT_FALSE(ihex_readspec_hasStart(a->infile.spec));

    // The '+' is removed from the path and kept as a flag instead: data from such an input may not
    // be silently clobbered, in contrast to the plain input above.
    a = parse("+file.hex");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->infile.path, "file.hex");
    EXPECT_FALSE(ihex_readspec_canBeClobbered(a->infile.spec));

    a = parse("to,prog.obj");
    ASSERT_TRUE(a);
    EXPECT_EQ(ihex_readspec_getFileType(a->infile.spec), 2u);
}

TEST_F(RomforgeParse, Fills)
{
    // The constant 0xAA55 needs two bytes, so the width becomes 2 without a w setting. The part
    // after -= is stored as a negative increment, -0x1111, and the two addresses after '@' are the
    // start and the end.
    romforge_arg_t *a = parse("-FILL=0xAA55-=0x1111@0x100:0x1FF");
    ASSERT_TRUE(a);
    EXPECT_EQ(fillspec_getWidth(a->fill), 2u);
    EXPECT_EQ(fillspec_getValue(a->fill, 0), 0xAA55u);
    EXPECT_EQ(fillspec_getIncrement(a->fill), -0x1111);
    EXPECT_EQ(fillspec_getStart(a->fill), 0x100u);
    EXPECT_EQ(fillspec_getEnd(a->fill), 0x1FFu);
    EXPECT_EQ(fillspec_getMode(a->fill), static_cast<int32_t>(FILL_UNDEFINED));

    // Fill addresses without a prefix are decimal, unlike those of the r, -CK and -FIND ranges:
    // @100 means 100, not 0x100. Leaving out the end is allowed and is recorded as no end, not as
    // an end of 0.
    a = parse("-FILL=5@100");
    ASSERT_TRUE(a);
    EXPECT_EQ(fillspec_getStart(a->fill), 100u);
    EXPECT_FALSE(fillspec_hasEnd(a->fill));

    // An explicit w1 fixes the width for the whole series of three constants. The ",data" suffix
    // moves the mode from FILL_UNDEFINED to FILL_BLOCKS.
    a = parse("-FILL=w1:1,2,3@0:0x7F,data");
    ASSERT_TRUE(a);
    EXPECT_EQ(fillspec_getWidth(a->fill), 1u);
    EXPECT_EQ(fillspec_countValues(a->fill), 3u);
    EXPECT_EQ(fillspec_getMode(a->fill), static_cast<int32_t>(FILL_BLOCKS));
}

TEST_F(RomforgeParse, ChecksumSubOptions)
{
    // Sub-options follow one another without separators, so a letter outside the hexadecimal
    // digits has to end each number. In p1021offffr2 the 'o' ends the polynomial 0x1021, the four
    // f are digits of the XOR value 0xFFFF, and 'r' ends that value in turn.
    romforge_arg_t *a = parse("-CK=0-1FFF@5FFC+1234g5t34w-2p1021offffr2s4.2");
    ASSERT_TRUE(a) << messages();
    const ckspec_t *s = a->checksum.spec;
    EXPECT_EQ(ckspec_getAlgorithm(s), 5);
    EXPECT_EQ(ckspec_getRangeEnd(s), 0x1FFFu);
    EXPECT_EQ(ckspec_getResultDest(s), 0x5FFCu);
    EXPECT_EQ(ckspec_getOffset(s), 0x1234u);
    // In w-2 the sign and the number are split: the width is 2, and the minus sign selects a
    // little-endian result.
    EXPECT_EQ(ckspec_getResultWidth(s), 2u);
    EXPECT_FALSE(ckspec_hasBigEndianResult(s));
    EXPECT_EQ(ckspec_countCodeBytes(s), 1u);
    EXPECT_EQ(ckspec_getCodeByte(s, 0), 0x34);
    EXPECT_EQ(ckspec_getPoly(s), 0x1021u);
    EXPECT_EQ(ckspec_getXor(s), 0xFFFFu);
    EXPECT_EQ(ckspec_getRevWordWidth(s), 2u);
    // s4.2 holds two numbers, a word width of 4 and 2 bytes to skip in it. The part after the dot
    // must not be zero, as the table above shows for s4.4 by contrast with its own limit.
    EXPECT_EQ(ckspec_getSkipWordWidth(s), 4u);
    EXPECT_EQ(ckspec_getSkipBytes(s), 2u);
    EXPECT_FALSE(ckspec_canClobber(s));

    // Algorithm 10 takes its width in bits. 128 is not supported and falls back to 256 bits, which
    // is 32 bytes, and the minus sign still makes the result little-endian.
    a = parse("-CK=0-FF@100g10w-128");
    ASSERT_TRUE(a);
    EXPECT_EQ(ckspec_getResultWidth(a->checksum.spec), 32u);
    EXPECT_FALSE(ckspec_hasBigEndianResult(a->checksum.spec));

    // A leading '+' is legal for -CK and lets the result clobber existing data. The positive w4
    // gives the big-endian order that w-2 turned off.
    a = parse("+-CK=0-FF@100g1w4");
    ASSERT_TRUE(a);
    EXPECT_TRUE(ckspec_hasBigEndianResult(a->checksum.spec));
    EXPECT_TRUE(ckspec_canClobber(a->checksum.spec));
}

TEST_F(RomforgeParse, FindKindsAndCodes)
{
    // After the range, /2 asks for matches at even addresses and w asks for a warning at a match.
    // Without a t part the title falls back to "OPCode".
    romforge_arg_t *a = parse("-FIND=C000FFE8MF000F000@0-FFFF/2w");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, ARGT_FIND);
    const findspec_t *s = a->find.spec;
    ASSERT_EQ(findspec_countSearchCodes(s), 4u);
    // Codes and masks are kept lowest byte first, so the text is reversed in pairs of digits:
    // C000FFE8 becomes E8 FF 00 C0 and the mask F000F000 becomes 00 F0 00 F0. A mask byte of 0
    // means that the byte at that place is not compared.
    const uint8_t codes[] = {0xE8, 0xFF, 0x00, 0xC0}, masks[] = {0x00, 0xF0, 0x00, 0xF0};
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(findspec_getCode(s, i), codes[i]) << i;
        EXPECT_EQ(findspec_getMask(s, i), masks[i]) << i;
    }
    EXPECT_EQ(findspec_getEnd(s), 0xFFFFu);
    EXPECT_EQ(findspec_getAlignment(s), 2u);
    EXPECT_TRUE(a->find.aligned);
    EXPECT_TRUE(a->find.warn);
    EXPECT_STREQ(a->find.title, "OPCode");

    // Option and sub-option names may be written in either case. The REPLACE part changes the id
    // to ARGT_REPLACE and turns overlapping matches off, so one replacement cannot run into the
    // next.
    a = parse("-find=1234@0-F,Replace=ABCDMF00F");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, ARGT_REPLACE);
    EXPECT_FALSE(findspec_isOverlapping(a->find.spec));
    // The replacement uses the same reversed order as the search code: ABCD starts with 0xCD, and
    // its mask F00F with 0x0F.
    EXPECT_EQ(bytearray_get(a->find.replaceCode, 0), 0xCD);
    EXPECT_EQ(bytearray_get(a->find.replaceMask, 0), 0x0F);

    // Without an M part the replacement mask is filled with 0xFF, so whole bytes are replaced.
    a = parse("-FIND=12@0-F,REPLACE=34");
    ASSERT_TRUE(a);
    EXPECT_EQ(bytearray_get(a->find.replaceMask, 0), 0xFF);

    // A '#' in the title stands for a space, since the option text is written as one word. The
    // title ends at the comma and is stored with quotes around it.
    a = parse("-FIND=12@0-FtMy#title,DELETE");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, ARGT_DELETE);
    EXPECT_STREQ(a->find.title, "\"My title\"");
}

TEST_F(RomforgeParse, OtherPayloads)
{
    // A record length of 300 is not accepted as a maximum and falls back to 16 with a warning. The
    // format itself is found in spite of the lower case and is reported by its table name.
    romforge_arg_t *a = parse("-FORMAT=inhx8m,300");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->format->fmt_name, "INHX8M");
    EXPECT_EQ(a->maxLength, 16u);
    a = parse("-FORMAT=INHX032,32");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->format->fmt_name, "INHX032");
    EXPECT_EQ(a->maxLength, 32u);

    // The serial code is kept in the order it is written, first byte 0x12, unlike the reversed
    // codes of -FIND. Its addresses are hexadecimal, and the step after the address may be
    // negative.
    a = parse("-SERIAL=1234+1@3000-2r5");
    ASSERT_TRUE(a);
    EXPECT_EQ(serialspec_getCode(a->serial, 0), 0x12);
    EXPECT_EQ(serialspec_getCodeInc(a->serial), 1);
    EXPECT_EQ(serialspec_getStart(a->serial), 0x3000u);
    EXPECT_EQ(serialspec_getAddrInc(a->serial), -2);
    EXPECT_EQ(serialspec_getRepts(a->serial), 5u);

    // The first '=' ends the address and the trailing code; a later one belongs to the string,
    // which is therefore "AB=C".
    a = parse("-STRING@200t7F=AB=C");
    ASSERT_TRUE(a);
    EXPECT_EQ(stringspec_getStart(a->string), 0x200u);
    EXPECT_EQ(stringspec_getCode(a->string, 0), 0x7F);
    EXPECT_STREQ(stringspec_getString(a->string), "AB=C");
    a = parse("-STRPACK@10=x");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, ARGT_STRPACK);
    EXPECT_TRUE(stringspec_isPacked(a->string));

    // Breaks form a set, so the repeated 4000 is counted once.
    a = parse("-BREAK=4000,8000,4000");
    ASSERT_TRUE(a);
    EXPECT_EQ(numset_size(a->breaks), 2u);

    // A bare -O is valid and is told apart by its null path. Code that uses the path must allow
    // for this.
    a = parse("-O");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, ARGT_OUTFILE);
    EXPECT_EQ(a->outfile.path, nullptr);
    a = parse("-Oout.hex");
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->outfile.path, "out.hex");
}

// These two options act while they are parsed, before any run, so the test reads the romforge
// global and not the returned argument.
TEST_F(RomforgeParse, LogFileAndSizeChangeTheStateAtOnce)
{
    ASSERT_TRUE(parse("-LOGFILE=a.log"));
    EXPECT_STREQ(romforge.log.path, "a.log");
    // A second log file replaces the first. The warning has to quote the old path, so it is needed
    // before that path is lost.
    ASSERT_TRUE(parse("-LOGFILE=b.log"));
    EXPECT_TRUE(said("respecified log-file; was \"a.log\""));
    EXPECT_STREQ(romforge.log.path, "b.log");
    ASSERT_TRUE(parse("-size"));
    EXPECT_TRUE(romforge.log.sizeReport);
    // The reset must undo these settings too; otherwise the log path and size report of one
    // session would carry over into the next.
    romforge_reset();
    EXPECT_EQ(romforge.log.path, nullptr);
    EXPECT_FALSE(romforge.log.sizeReport);
}

// The name after -HELP= is matched in either case and with or without its dashes. An empty name
// counts as no name, and kind 0 then asks for the general list.
TEST_F(RomforgeParse, HelpSubOptions)
{
    const struct {
        const char *text;
        uint32_t kind;
    } cases[] = {
        {"-HELP", 0}, {"-HELP=", 0}, {"-HELP=-ck", ARGT_CHECKSUM}, {"-help=CK", ARGT_CHECKSUM},
        {"-HELP=,replace", ARGT_REPLACE}, {"-HELP=file", ARGT_INFILE}, {"-HELP=sla", ARGT_SLA},
        {"-HELP=--SSA", ARGT_SSA}, {"-HELP=o", ARGT_OUTFILE},
    };
    for (const auto &c : cases) {
        romforge_arg_t *a = parse(c.text);
        // A null argument ends the test here, because the next line reads through the pointer.
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->help, c.kind) << c.text;
    }
}

TEST_F(RomforgeParse, UnknownHelpSubOptionEndsTheProcess)
{
    // GoogleTest runs the block in a child process, so the exit does not end the test program.
    // Messages are sent to standard error inside the block because that is the stream EXPECT_EXIT
    // matches its pattern against.
    EXPECT_EXIT(
        {
            set_alert_output(alert_to_stderr);
            romforge_newArg("-HELP=xyz");
        },
        testing::ExitedWithCode(1), "unknown -HELP sub-option: xyz");
}

TEST_F(RomforgeParse, ArgumentList)
{
    // Null is a legal but unsuccessful input to the three calls that take arguments, and it must
    // leave the list empty.
    EXPECT_EQ(romforge_setArgs(nullptr), 0);
    EXPECT_EQ(romforge_countArgs(), 0u);
    EXPECT_EQ(romforge_addArg(nullptr), 0);
    EXPECT_EQ(romforge_addArgf(nullptr), 0);
    EXPECT_EQ(romforge_addArg("-SIZE"), 1);
    EXPECT_EQ(romforge_addArgf("-O%s.hex", "out"), 1);
    // load() appends to the list. The two arguments added above stay, "-FILL=1@0" becomes the
    // third, and "-BAD" stops the loading before the second -SIZE, so the count is 3 and not 5.
    EXPECT_EQ(load({"-FILL=1@0", "-BAD", "-SIZE"}), 0);
    // What came before the refused option stays; nothing after it is taken.
    ASSERT_EQ(romforge_countArgs(), 3u);
    EXPECT_STREQ(romforge_getArgStr(1), "-Oout.hex");
    EXPECT_STREQ(romforge_getArgStr(2), "-FILL=1@0");
    // Index 3 is one past the end and gives null, not an error.
    EXPECT_EQ(romforge_getArgStr(3), nullptr);
    romforge_reset();
    EXPECT_EQ(romforge_countArgs(), 0u);
}

} // namespace
