// Assembler tests past parsing: a device from the project's device data,
// sources parsed, laid out and encoded into the object model, and the
// encoded words of a psect.
#pragma once
#include <string>

#include "asdriver.h"
#include "asexpr.h"
#include "asm_fixture.h"
#include "ascodecov.h"
#include "asmtext.h"
#include "assfr.h"
#include "encode.h"
#include "objcode.h"
#include "objdump.h"
#include "objout.h"
#include "objpsect.h"
#include "objwrite.h"
#include "stringcache.h"

// A psect's nodes as "movlw 5; L: ; goto L": labels with a colon, other
// nodes as bare text, blanks trimmed and tabs made spaces. special may
// name a node its own way (a non-empty result).
inline std::string enc_psectText(const char *name, std::string (*special)(as_node_t *) = nullptr)
{
    std::string s;
    as_psectlist_t *pl = sym_lookup(name, AS_SYM_PSECT)->s_psect.p_list;
    for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
        std::string line = special ? special(n) : std::string();
        if (line.empty())
            line = n->op_type == TK_NAME ? std::string(n->n_sym->s_name) + ":"
                                         : std::string(asmtext_node(n, ASMTEXT_BARE));
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        while (!line.empty() && (line[0] == '\t' || line[0] == ' '))
            line.erase(0, 1);
        for (char &c : line)
            if (c == '\t')
                c = ' ';
        if (!s.empty())
            s += "; ";
        s += line;
    }
    return s;
}

class EncTest : public AsmTest {
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        reset_passes();
    }
    void TearDown() override
    {
        reset_passes();
        set_alert_hook(nullptr);
        as_set_device(nullptr);
        if (dev)
            chipinfo_free(dev);
        dev = nullptr;
        AsmTest::TearDown();
    }
    static void reset_passes()
    {
        objout_reset();
        enc_reset();
        asmtext_reset();
        as_driver_reset();
        expr_reset();
        sfr_reset();
        codecov_reset();
    }

    void device(const char *name = "ZEP18F452")
    {
        dev = chipinfo_find(QV8_TEST_DATA "/../common/dat/zepc-18.ini", name);
        ASSERT_NE(dev, nullptr) << name;
        as_set_device(dev);
        sfr_reset();
        sfr_init(dev);
    }

    void parse(const std::string &text, const std::string &name = "t.as")
    {
        if (!dev)
            device();
        as_drv.inputs = {strcache_dup(file(name, text).c_str())};
        as_parse_inputs();
    }

    // Layout and the object pass into the model.
    void encode()
    {
        enc_opts.optimize = as_drv.optimize;
        enc_opts.no_trans = as_drv.no_trans;
        enc_opts.errata = as_drv.errata;
        objout_opts.xident = as_drv.xident;
        objout_opts.xinst = as_drv.xinst;
        enc_layout_all();
        objout_open(objout_machine());
        for (as_psectlist_t *pl : as_model.psects)
            if (pl->pl_head.n_next != &pl->pl_end)
                enc_psect(pl->pl_psect);
        objout_finish();
    }

    void assemble(const std::string &text)
    {
        parse(text);
        encode();
    }

    // The psect's text as 16-bit words, "0E55 6E20"; an odd last byte as
    // two digits.
    std::string words(const char *psect = OBJ_ABS_PSECT)
    {
        objpsect_t *p = objcode_findPsect(objout_model(), psect);
        if (!p)
            return "(no psect)";
        std::string s;
        const uint32_t lo = objtext_getLoAddr(objpsect_getText(p));
        const uint32_t n = objpsect_countTextBytes(p);
        char buf[8];
        for (uint32_t i = 0; i < n; i += 2) {
            if (!s.empty())
                s += " ";
            if (i + 1 < n)
                snprintf(buf, sizeof buf, "%02X%02X", objpsect_getTextByte(p, lo + i + 1), objpsect_getTextByte(p, lo + i));
            else
                snprintf(buf, sizeof buf, "%02X", objpsect_getTextByte(p, lo + i));
            s += buf;
        }
        return s;
    }

    // The model written and read back: the dump of its psects, symbols
    // and text with relocations; empty (and a failure) on an object error.
    std::string round_trip()
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        EXPECT_TRUE(objcode_write(objout_model(), f));
        fclose(f);
        objcode_t *back = objcode_new();
        FILE *in = fmemopen(buf, len, "rb");
        const bool ok = objcode_read(back, in);
        fclose(in);
        EXPECT_TRUE(ok) << "object error";
        std::string out;
        if (ok) {
            char *dbuf = nullptr;
            size_t dlen = 0;
            FILE *d = open_memstream(&dbuf, &dlen);
            for (unsigned section : {OBJDUMP_IDENTITY, OBJDUMP_PSECTS, OBJDUMP_SYMBOLS, OBJDUMP_TEXT_RELOCS,
                                     OBJDUMP_FUNCTIONS})
                objcode_dump(back, section, d);
            fclose(d);
            out.assign(dbuf, dlen);
            free(dbuf);
        }
        objcode_free(back);
        free(buf);
        return out;
    }

    chip_info_t *dev = nullptr;
};
