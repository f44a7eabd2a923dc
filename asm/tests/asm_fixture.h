// Assembler tests: a scratch directory for source files, the messages a
// test provokes, and the token stream of a source.
#pragma once
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../../common/tests/scratch.h"
#include "alert.h"
#include "ascfg.h"
#include "asdirect.h"
#include "asgram.h"
#include "asinput.h"
#include "aslex.h"
#include "asmacro.h"
#include "asnode.h"
#include "asops.h"
#include "cfgdata.h"
#include "assym.h"
#include "chipinfo.h"
#include "cmode.h"

// Being inline, the vector is one object shared by all sources that include this header. reset()
// leaves it alone, so a test that starts over must clear it itself.
inline std::vector<std::string> asm_messages;

// Installed as the alert output, so messages are stored instead of printed; setting ASM_TEST_SHOW
// in the environment echoes them to stderr as well.
inline int asm_capture(const char *line)
{
    asm_messages.push_back(line);
    if (getenv("ASM_TEST_SHOW"))
        fputs(line, stderr);
    return 0;
}

struct tok_t {
    int token;
    uint64_t value;
    double fvalue;
    std::string text; // a string's or comment's text, a symbol's name
    uint64_t line;
};

class AsmTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first because it calls alert_reset(), after which the output and the
        // error limit are set. UINT_MAX keeps the limit out of a test's way.
        reset();
        asm_messages.clear();
        set_alert_output(asm_capture);
        set_maxerrors(UINT_MAX);
    }
    void TearDown() override
    {
        reset();
        set_alert_output(nullptr);
    }
    // The assembler's modules keep global state, so this runs both before and after a test to keep
    // tests in one process apart.
    static void reset()
    {
        src_reset();
        lex_reset();
        macro_reset();
        node_reset();
        sym_reset();
        ops_reset();
        alert_reset();
        cmode_reset();
        chipinfo_reset();
        cfg_reset();
        gram_reset();
        direct_reset();
        ascfg_reset();
    }

    std::string file(const std::string &name, const std::string &text) const
    {
        std::string path = scratch / name;
        write_file(path, text);
        return path;
    }

    // Every token of the source up to the end of input.
    std::vector<tok_t> lex_all(const std::string &text, const std::string &name = "t.s")
    {
        if (!started) {
            sym_init();
            started = true;
        }
        src_add_input(file(name, text).c_str());
        return drain();
    }

    // Reads the lexer's globals, so it must be called right after lex_token(), before another
    // token replaces them.
    static tok_t current(int t)
    {
        tok_t k{t, lex_value.v_int, lex_value.v_float, "", src.cur_line};
        if (t == TK_STRING || t == TK_COMMENT || t == TK_LNAME)
            k.text = lex_value.v_text ? lex_value.v_text : "";
        else if (t == TK_NAME && lex_value.v_sym)
            k.text = lex_value.v_sym->s_name;
        return k;
    }

    static std::vector<tok_t> drain()
    {
        std::vector<tok_t> out;
        // A negative token marks the end of input and is not stored.
        for (int t; (t = lex_token()) >= 0;)
            out.push_back(current(t));
        return out;
    }

    // The first token of a one-line source, its line end dropped.
    tok_t first(const std::string &text)
    {
        auto toks = lex_all(text + "\n");
        return toks.empty() ? tok_t{-1, 0, 0, "", 0} : toks[0];
    }

    // How many captured messages carry the number.
    static int count(unsigned n)
    {
        // A message counts once even if it holds the number twice.
        const std::string key = "(" + std::to_string(n) + ")";
        int k = 0;
        for (const std::string &m : asm_messages)
            k += m.find(key) != std::string::npos;
        return k;
    }

    static std::string all_messages()
    {
        std::string s;
        for (const std::string &m : asm_messages)
            s += m;
        return s;
    }

    // Set once the symbol table is ready, so that a second lex_all() in one test does not run
    // sym_init() again.
    bool started = false;
    ScratchDir scratch;
};
