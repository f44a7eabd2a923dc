// Interrupt options checked against the device, and their pass options.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "arglist.h"
#include "chipinfo.h"
#include "device_fixture.h"
#include "html.h"
#include "interrupts.h"
#include "main.h"
#include "options.h"
#include "registry.h"
#include "scratch.h"
#include "state.h"
#include "sym_table.h"

namespace {

// Alert lines caught during a test. The list lives outside the fixture because the callback below
// receives only the text and has no way to reach a fixture object.
std::vector<std::string> interrupts_messages;
int interrupts_capture(const char *line)
{
    interrupts_messages.push_back(line);
    return 0;
}

// Fixture for checking interrupt options against small made-up devices. A test selects a device,
// sets the option fields in ov directly instead of parsing a command line, runs ivt_checkOptions,
// and then reads back the pass option strings and the captured alerts.
class Interrupts : public testing::Test {
protected:
    void SetUp() override
    {
        options_reset();
        state_reset();
        interrupts_reset();
        chipinfo_reset();
        alert_reset();
        interrupts_messages.clear();
        // Installed after alert_reset, and before the defaults are set, so that alerts from here
        // on reach the list.
        set_alert_output(interrupts_capture);
        options_setDefaults(false);
        FILE *f = fopen((dir / "devices.ini").c_str(), "w");
        // Three kinds of device: ZEP18T1 without vector table keys, ZEP18T2 with them and the
        // ZEP18XV architecture, and ZEP12T from another family.
        fputs((zep18_section("ZEP18T1") + zep18_section("ZEP18T2", ivt_keys, "ZEP18XV") +
               zep1x_section("ZEP12T", "ZEP12"))
                  .c_str(),
              f);
        fclose(f);
    }
    void TearDown() override
    {
        // Detaches the capture first, so that later tests in the same program do not write to this
        // list.
        set_alert_output(nullptr);
        alert_reset();
        options_reset();
        state_reset();
        interrupts_reset();
        chipinfo_reset();
        // The symbol table is global too, and one test below fills it.
        symt_clear();
    }
    // Frees the previously selected device before loading the next, so table-driven tests can call
    // it once per row.
    void select(const char *name)
    {
        if (co.device)
            chipinfo_free(co.device);
        co.device = chipinfo_get((dir / "devices.ini").c_str(), name);
    }
    // Looks for a part of a line, so whatever the alert output puts around the message does not
    // matter.
    bool said(const char *text) const
    {
        for (const std::string &m : interrupts_messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    ScratchDir dir;
};

// A given value of 0 means that nothing was chosen: the check then picks ignore for ZEP18T1 and
// reset for ZEP18T2. An explicit swbp survives on ZEP18T2, but on ZEP12T it is replaced by ignore
// and reported.
TEST_F(Interrupts, UnusedVectorsFollowTheDevice)
{
    struct {
        const char *device;
        uint32_t given, result;
        const char *option, *message;
    } cases[] = {
        {"ZEP18T1", 0, UNDEFINTS_IGNORE, "--undefints=ignore", nullptr},
        {"ZEP18T2", 0, UNDEFINTS_RESET, "--undefints=reset", nullptr},
        {"ZEP18T2", UNDEFINTS_SWBP, UNDEFINTS_SWBP, "--undefints=swbp", nullptr},
        {"ZEP12T", UNDEFINTS_SWBP, UNDEFINTS_IGNORE, "--undefints=ignore",
         "(1313) undefints sub-options (\"swbp\") ignored"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.device);
        interrupts_reset();
        interrupts_messages.clear();
        select(c.device);
        // The check overwrites this field with its result, so it has to be set again for each row.
        ov.undefints = c.given;
        ivt_checkOptions();
        EXPECT_EQ(ov.undefints, c.result);
        EXPECT_STREQ(ivt_undefintsOption(), c.option);
        if (c.message) {
            // The failure text needs its own test for an empty list, since a missing message may
            // mean that nothing was captured.
            EXPECT_TRUE(said(c.message)) << (interrupts_messages.empty() ? "" : interrupts_messages[0]);
        } else {
            // The streamed text is evaluated only when the expectation fails, which means the list
            // has at least one entry to index.
            EXPECT_TRUE(interrupts_messages.empty()) << interrupts_messages[0];
        }
    }
}

// A usable base is passed on in hex without its prefix, so 0x4000 gives 4000. An empty argument
// and an unsupported base both end as default, the latter with an alert. An argument that is not a
// number, or a device without a vector table, gives none.
TEST_F(Interrupts, VectorTableBase)
{
    struct {
        const char *device, *arg, *option, *message;
    } cases[] = {
        {"ZEP18T2", "0x4000", "--hivtinit=4000", nullptr},
        {"ZEP18T2", "", "--hivtinit=default", nullptr},
        {"ZEP18T2", "0x4", "--hivtinit=default",
         "(2022) runtime sub-option \"ivt\" specifies a base address (0x4) not supported by this device"},
        {"ZEP18T2", "zz", "--hivtinit=none", "(2021) invalid runtime \"ivt\" sub-option argument (zz)"},
        {"ZEP18T1", "0x100", "--hivtinit=none",
         "(1309) ignoring invalid runtime \"ivt\" sub-option argument (0x100) using default"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.arg);
        interrupts_reset();
        interrupts_messages.clear();
        select(c.device);
        ov.runtime |= 0x1000000;
        ov.ivtArg = c.arg;
        ivt_checkOptions();
        EXPECT_STREQ(ivt_hivtinitOption(), c.option);
        if (c.message) {
            EXPECT_TRUE(said(c.message)) << (interrupts_messages.empty() ? "" : interrupts_messages[0]);
        }
    }
}

TEST_F(Interrupts, CodeMaskAndLinkOptions)
{
    const std::string sym = dir / "p.sym";
    FILE *f = fopen(sym.c_str(), "w");
    // One symbol per line: name, value in hex, section name and a final number. Symbols whose
    // names differ only in L and H give the low and high ends of a section.
    fputs("__Lintcode 8 intcode 0\n__Hintcode 20 intcode 0\n__Lintcodelo 20 intcodelo 0\n"
          "__Hintcodelo 30 intcodelo 0\n__undefint_lo 20 intcodelo 0\n__Lsivt_lo 40 sivt_lo 0\n"
          "__Hsivt_lo 48 sivt_lo 0\nivt0x100_base 100 ivt 0\nivt0x_base 0 ivt 0\n",
          f);
    fclose(f);
    symt_init();
    ASSERT_EQ(symt_read(sym.c_str()), 1);
    // 0x12 is 0x10 + 0x02: bits 1 and 4 are set and all others must be clear.
    EXPECT_EQ(driver_interruptCodeMask(), 0x12u);
    arglist_t *l = arglist_new(0);
    ivt_linkOptions(l);
    // The file holds two base symbols, but ivt0x_base has no address digits in its name and yields
    // no option.
    ASSERT_EQ(arglist_size(l), 1u);
    // The option drops the _base ending and writes the address as four hex digits with an h: 0x100
    // becomes 0100h.
    EXPECT_STREQ(arglist_textAt(l, 0), "-pivt0x100=0100h");
    arglist_free(l);
    EXPECT_TRUE(ivt_isBaseSymbol("ivt0x100_base"));
    // The _base ending is what marks a base symbol; the section name alone does not count.
    EXPECT_FALSE(ivt_isBaseSymbol("ivt0x100"));
    EXPECT_STREQ(driver_intLevelName(2), "high priority");
    select("ZEP18T1");
    // The level queries below are made with the final link flagged and a device selected.
    driver_setFinalLink(true);
    EXPECT_TRUE(driver_intLevelUsed(1));
    EXPECT_TRUE(driver_intLevelUsed(2));
}

TEST_F(Interrupts, SourceTableOfTheDevicePage)
{
    FILE *f = fopen((dir / "irq.ini").c_str(), "w");
    // Numbers 0, 1 and 3 have a source and 2 is left as a gap. B1 has no description, and a star
    // in a description stands for a space.
    fputs(zep18_section("ZEP18T3", "INTSRC=A0,0,Source*zero\nINTSRC=B1,1\nINTSRC=D3,3,Source*<three>\n"
                                   "INTSTAT=EFC,1,2\nIVTBASE=EFD,08,EFE,01,EFF,00\nIVTENABLE=MVECEN,1\n",
                        "ZEP18XV")
              .c_str(),
          f);
    fclose(f);
    const chip_info_t *ci = chipinfo_get((dir / "irq.ini").c_str(), "ZEP18T3");
    const std::string page = dir / "page.html";
    // driver_irqTableHtml is given no stream, so the page must be open before the call and closed
    // before it is read back.
    ASSERT_NE(html_open(page.c_str(), "t", "t", nullptr), nullptr);
    driver_irqTableHtml(ci);
    html_close();
    std::string out = read_file(page);
    EXPECT_NE(out.find("void __interrupt(irq(A0)) isr0(void)"), std::string::npos) << out;
    // Without a description, the source's own name is used in the comment text.
    EXPECT_NE(out.find("case IRQ_B1:\n\t\t\t\t// do B1 stuff"), std::string::npos);
    // "Source*<three>" comes out with a space for the star and with its angle brackets escaped for
    // HTML.
    EXPECT_NE(out.find("// do Source &lt;three&gt; stuff"), std::string::npos);
    // A0 appears in a handler of its own above, so it must not also turn up as a case label.
    EXPECT_EQ(out.find("case IRQ_A0"), std::string::npos);
    EXPECT_NE(out.find("None"), std::string::npos);
    EXPECT_NE(out.find("N/A"), std::string::npos);
    // This device never went into co.device, so the test has to free it itself.
    chipinfo_free(const_cast<chip_info_t *>(ci));
}

} // namespace
