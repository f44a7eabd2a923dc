// The hand-written programs: per instruction family, with the RAM, W,
// STATUS and cycle count each must leave.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "zsim.h"

namespace zsim_cases {

// Each case carries a short assembly body and the machine state it must leave, so a new test is a
// new row of data rather than new code. cases() hands out the one shared table, and source_of()
// turns a row's body into assembler text through lines_of(), which restores the indentation the
// table leaves out. The expected values and the linker placement do not enter that text, so
// whoever runs a case has to take them from the row separately. Rows are filled by position, so
// the order of the fields is part of the format: a new field belongs at the end, with a default.
struct program_case_t {
    const char *name;
    // Statements are separated by newlines and carry no indentation. A label must be followed
    // directly by its colon, as lines_of() tells labels by that. A label that ends the body, such
    // as L9: in the conditional branches, names the sleep that is added after it.
    const char *body; // the main line; the test adds the psect and sleep
    // Addresses are full data addresses, even where the instruction holds only the low byte: after
    // movlb 2, movwf 0x10,b is expected at 0x210. An empty list expects nothing of RAM, which
    // suits rows that look only at W, STATUS, cycles or the stop reason.
    std::vector<std::pair<unsigned, unsigned>> ram; // address, value
    // Both registers are one byte wide, so -1 can't collide with a real expectation, while 0 can
    // be one: the fast call case needs STATUS to be exactly 0. STATUS is the sum of C 1, DC 2, Z
    // 4, OV 8 and N 0x10. For addwf, 0x7F + 1 = 0x80 carries out of the low digit, overflows and
    // is negative: 2 + 8 + 0x10 = 0x1A.
    int w = -1, status = -1; // -1: not checked
    // The count includes the final sleep, hence 2 + 1 for nop2. The computed jump adds up to 9:
    // the write to PCL costs 2, and the bsf it jumps over costs nothing. The step limit row
    // expects 2000 because a taken bra costs 2, so it stands for 1000 rounds and depends on the
    // limit the run is given.
    uint64_t cycles = 0;     // 0: not checked
    // Rows that can't reach a sleep name the reason they end by instead. As the fields go by
    // position, such a row must also spell out w, status and cycles, with -1, -1, 0 where they
    // don't matter.
    zsim_stop_t stop = ZSIM_SLEEP;
    // Linker option giving each psect its address. A row that opens a second psect must place text
    // again too, since its string replaces this default. The addresses are chosen for their edges:
    // udata=0x2FF puts V in the last byte of bank 2 and W2 at 0x300 in bank 3, and
    // smallconst=0x6FB makes the closing db 0 land on 0x6FF, the end of its page. With other=0x7F0
    // the rcall at 2 spans (0x7F0 - 4) / 2 = 1014 words, just under the limit of 1023.
    const char *placement = "-Ptext=0";
};

// Being inline, the function and its static table are one and the same in every source file that
// includes this header.
inline const std::vector<program_case_t> &cases()
{
    // Built on the first call and constant afterwards. Several rows gather many outcomes in one
    // byte, a bit for each. In the conditional branches a bit is set where the branch falls
    // through: with W 0, bz jumps and bnz doesn't, giving bit 1; after addlw 0x80 the result is
    // negative without carry or overflow, so bnn, bc and bov fall through, giving bits 3, 4 and 6.
    // Together that is 0x5A. Changing a statement there means working the byte out again.
    static const std::vector<program_case_t> all = {
        // signed overflow and digit carry without carry
        {"addwf", "movlw 0x7F\nmovwf 0x20,c\nmovlw 1\naddwf 0x20,f,c\n", {{0x20, 0x80}}, 1, 0x1A},
        {"subwf borrow", "movlw 5\nmovwf 0x20,c\nmovlw 7\nsubwf 0x20,w,c\n", {{0x20, 5}}, 0xFE, 0x10},
        {"addwfc carry in", "bsf 0xFD8,0,c\nmovlw 0xFF\nmovwf 0x21,c\nmovlw 0\naddwfc 0x21,f,c\n", {{0x21, 0}}, 0, 0x07},
        {"subwfb borrow in", "bcf 0xFD8,0,c\nmovlw 3\nmovwf 0x22,c\nmovlw 1\nsubwfb 0x22,f,c\n", {{0x22, 1}}, 1, 0x03},
        {"subfwb", "bsf 0xFD8,0,c\nmovlw 2\nmovwf 0x23,c\nmovlw 9\nsubfwb 0x23,w,c\n", {{0x23, 2}}, 7, 0x03},
        {"decf 0x80", "movlw 0x80\nmovwf 0x20,c\ndecf 0x20,f,c\n", {{0x20, 0x7F}}, 0x80, 0x09},
        {"negf 0", "clrf 0x21,c\nnegf 0x21,c\n", {{0x21, 0}}, -1, 0x07},
        {"incf 0xFF", "setf 0x21,c\nincf 0x21,f,c\n", {{0x21, 0}}, -1, 0x07},
        {"comf", "movlw 0x0F\nmovwf 0x22,c\ncomf 0x22,w,c\n", {{0x22, 0x0F}}, 0xF0, 0x10},
        {"logic", "movlw 0x3C\nmovwf 0x20,c\nmovwf 0x21,c\nmovlw 0x0F\nandwf 0x20,f,c\niorwf 0x21,f,c\nxorlw 0xFF\n",
         {{0x20, 0x0C}, {0x21, 0x3F}}, 0xF0, 0x10},
        {"andwf zero", "movlw 0xF0\nmovwf 0x20,c\nmovlw 0x0F\nandwf 0x20,f,c\n", {{0x20, 0}}, 0x0F, 0x04},
        {"rotates and swap",
         "bsf 0xFD8,0,c\nmovlw 0x81\nmovwf 0x20,c\nrlcf 0x20,f,c\nrrcf 0x20,w,c\nmovwf 0x21,c\n"
         "rlncf 0x21,f,c\nrrncf 0x21,w,c\nswapf 0x21,f,c\n",
         {{0x20, 0x03}, {0x21, 0x30}}, 0x81, 0x11},
        {"movf, setf, clrf", "clrf 0x20,c\nsetf 0x21,c\nmovf 0x21,w,c\nmovf 0x20,f,c\n", {{0x20, 0}, {0x21, 0xFF}},
         0xFF, 0x04},
        {"addlw", "movlw 0x10\naddlw 0xF0\n", {}, 0, 0x05},
        {"sublw", "movlw 3\nsublw 2\n", {}, 0xFF, 0x10},
        {"mullw and mulwf",
         "movlw 0x12\nmullw 0x34\nmovff 0xFF3,0x20\nmovff 0xFF4,0x21\nmovlw 0xFF\nmovwf 0x22,c\nmulwf 0x22,c\n"
         "movff 0xFF3,0x23\nmovff 0xFF4,0x24\n",
         {{0x20, 0xA8}, {0x21, 0x03}, {0x23, 0x01}, {0x24, 0xFE}}},
        {"daw low digit", "movlw 0x19\naddlw 0x28\ndaw\n", {}, 0x47, 0x02},
        {"daw both digits", "movlw 0x99\naddlw 0x01\ndaw\n", {}, 0x00, 0x11},
        {"bit operations", "clrf 0x20,c\nbsf 0x20,7,c\nbsf 0x20,0,c\nbcf 0x20,0,c\nbtg 0x20,3,c\nbtg 0x20,7,c\n",
         {{0x20, 0x08}}},
        {"bit skips", "clrf 0x20,c\nclrf 0x21,c\nclrf 0x22,c\nmovlw 1\nbtfsc 0x20,0,c\nmovwf 0x21,c\n"
                      "btfss 0x20,0,c\nmovwf 0x22,c\n",
         {{0x21, 0}, {0x22, 1}}},
        {"counted loop", "movlw 3\nmovwf 0x20,c\nclrf 0x21,c\nL: incf 0x21,f,c\ndecfsz 0x20,f,c\nbra L\n",
         {{0x20, 0}, {0x21, 3}}},
        {"incfsz infsnz dcfsnz",
         "clrf 0x21,c\nclrf 0x23,c\nclrf 0x25,c\nsetf 0x20,c\nincfsz 0x20,f,c\nsetf 0x21,c\n"
         "clrf 0x22,c\ninfsnz 0x22,f,c\nbsf 0x23,0,c\nmovlw 1\nmovwf 0x24,c\ndcfsnz 0x24,f,c\nbsf 0x25,0,c\n",
         {{0x20, 0}, {0x21, 0}, {0x22, 1}, {0x23, 0}, {0x24, 0}, {0x25, 1}}},
        // bit n of 0x30 is set where the compare does not skip
        {"compares",
         "clrf 0x30,c\nmovlw 4\nmovwf 0x24,c\nmovlw 6\nmovwf 0x26,c\nmovlw 5\nmovwf 0x25,c\nclrf 0x20,c\n"
         "cpfseq 0x25,c\nbsf 0x30,0,c\ncpfseq 0x24,c\nbsf 0x30,1,c\ncpfsgt 0x26,c\nbsf 0x30,2,c\n"
         "cpfsgt 0x25,c\nbsf 0x30,3,c\ncpfslt 0x24,c\nbsf 0x30,4,c\ncpfslt 0x25,c\nbsf 0x30,5,c\n"
         "tstfsz 0x20,c\nbsf 0x30,6,c\ntstfsz 0x24,c\nbsf 0x30,7,c\n",
         {{0x30, 0xAA}}, 5},
        {"conditional branches",
         "clrf 0x20,c\nmovlw 0\niorlw 0\nbz L1\nbsf 0x20,0,c\nL1: bnz L2\nbsf 0x20,1,c\nL2: addlw 0x80\n"
         "bn L3\nbsf 0x20,2,c\nL3: bnn L4\nbsf 0x20,3,c\nL4: bc L5\nbsf 0x20,4,c\nL5: bnc L6\nbsf 0x20,5,c\n"
         "L6: bov L7\nbsf 0x20,6,c\nL7: bnov L8\nbsf 0x20,7,c\nL8: goto L9\nbsf 0x21,0,c\nL9:\n",
         {{0x20, 0x5A}, {0x21, 0}}},
        {"calls and returns",
         "clrf 0x20,c\nrcall S1\ncall S2\nmovwf 0x21,c\nsleep\nS1: incf 0x20,f,c\nreturn\nS2: retlw 0x42\n",
         {{0x20, 1}, {0x21, 0x42}}, 0x42},
        // the fast forms save and restore W, STATUS and BSR
        {"fast call and return",
         "movlw 7\ncall FS,1\nmovwf 0x22,c\nmovff 0xFE0,0x23\nsleep\nFS: movlw 9\nbsf 0xFD8,0,c\nmovlb 5\nreturn 1\n",
         {{0x22, 7}, {0x23, 0}}, 7, 0},
        {"push and pop", "push\nmovff 0xFFC,0x24\npop\nmovff 0xFFC,0x25\n", {{0x24, 1}, {0x25, 0}}},
        {"movff, lfsr and the indirect registers",
         "lfsr 0,0x20\nmovlw 0x11\nmovwf 0xEE,c\nmovlw 0x22\nmovwf 0xEE,c\nmovwf 0xEF,c\n"
         "lfsr 1,0x123\nmovlw 0x33\nmovwf 0xE4,c\nmovlw 0x44\nmovwf 0xE5,c\nmovff 0xFE1,0x30\nmovff 0xFE2,0x31\n"
         "lfsr 2,0x40\nmovlw 3\nmovwf 0xDB,c\nmovlw 0xFF\nmovwf 0xDB,c\n"
         "lfsr 0,0x50\nlfsr 1,0x60\nmovlw 9\nmovwf 0x50,c\nmovff 0xFEE,0xFE6\nmovff 0xFE9,0x52\nmovff 0xFE1,0x53\n",
         {{0x20, 0x11}, {0x21, 0x22}, {0x22, 0x22}, {0x124, 0x44}, {0x30, 0x23}, {0x31, 0x01}, {0x43, 3},
          {0x3F, 0xFF}, {0x60, 9}, {0x52, 0x51}, {0x53, 0x61}}},
        {"banks and the access bank",
         "movlw 0x5A\nmovlb 2\nmovwf 0x10,b\nmovlb 0\nmovwf 0x11,b\nmovlb 3\nmovwf 0x12,c\nmovff 0xFE0,0x13\n",
         {{0x210, 0x5A}, {0x011, 0x5A}, {0x012, 0x5A}, {0x013, 3}, {0x310, 0}}},
        {"table reads",
         "movlw low T\nmovwf 0xFF6,c\nmovlw high T\nmovwf 0xFF7,c\nclrf 0xFF8,c\n"
         "tblrd *+\nmovff 0xFF5,0x20\ntblrd *+\nmovff 0xFF5,0x21\ntblrd +*\nmovff 0xFF5,0x22\n"
         "tblrd *-\nmovff 0xFF5,0x23\ntblrd *\nmovff 0xFF5,0x24\nsleep\nT: db 1,2,3,4\n",
         {{0x20, 1}, {0x21, 2}, {0x22, 4}, {0x23, 4}, {0x24, 3}}},
        {"computed jump through PCL",
         "clrf 0x20,c\nmovlw high J\nmovwf 0xFFA,c\nmovlw low J\nmovwf 0xFF9,c\nbsf 0x20,0,c\nJ: bsf 0x20,1,c\n"
         "movlw 0\n", // W then no longer holds an address, which differs between builds
         {{0x20, 2}}, 0, -1, 1 + 1 + 1 + 1 + 2 + 1 + 1 + 1},
        // an instruction that sets flags does not write STATUS; movwf does
        {"STATUS as destination", "bsf 0xFD8,0,c\nclrf 0xFD8,c\nmovff 0xFD8,0x20\nmovlw 0x3E\nmovwf 0xFD8,c\n",
         {{0x20, 0x05}}, 0x3E, 0x1E},
        // skip 2 + skipped second word 1 + bra 2 + taken bz 2 + untaken bnz 1
        // + lfsr 2 + movff 2 + rcall 2 + return 2 + goto 2 + tblrd 2 + sleep 1
        {"cycle counts",
         "clrf 0x20,c\nbtfsc 0x20,0,c\nmovff 0x21,0x22\nbra L\nL: bz L2\nL2: bnz L3\nlfsr 0,0\nmovff 0x21,0x22\n"
         "rcall S\ngoto E\nS: return\nE: tblrd *\nL3: sleep\n",
         {}, -1, -1, 22},
        {"stack overflow at the 32nd level", "S: rcall S\n", {}, -1, -1, 0, ZSIM_STACK_OVERFLOW},
        {"stack underflow", "return\n", {}, -1, -1, 0, ZSIM_STACK_UNDERFLOW},
        {"an extended instruction stops the core", "dw 0xE800\n", {}, -1, -1, 0, ZSIM_BAD_INSTRUCTION},
        {"step limit", "L: bra L\n", {}, -1, -1, 2000, ZSIM_STEP_LIMIT},
        {"clrw", "movlw 5\nclrw\n", {}, 0, 0x04},
        {"nop2 is one step of two cycles", "nop2\n", {}, -1, -1, 2 + 1},
        // bz over 300 bytes takes the inverse branch over a bra
        {"long conditional branches",
         "clrf 0x20,c\nbz FAR\nbsf 0x20,0,c\nds 300\nFAR: bnz FAR2\nbsf 0x20,1,c\nbra OUT\nds 300\n"
         "FAR2: bsf 0x20,2,c\nOUT:\n",
         {{0x20, 2}}},
        {"branch and jump to another psect",
         "clrf 0x20,c\nbz OTHER\nbsf 0x20,0,c\nBACK: bsf 0x20,2,c\nsleep\npsect other,class=CODE\n"
         "OTHER: bsf 0x20,1,c\ngoto BACK\n",
         {{0x20, 6}}, -1, -1, 0, ZSIM_SLEEP, "-Ptext=0,other=0x1000"},
        // both ways near the 11-bit reach, the distances known to the linker only
        {"rcall and bra to another psect",
         "clrf 0x20,c\nrcall S\nbra OTHER\nBACK: sleep\npsect other,class=CODE\nS: bsf 0x20,0,c\nreturn\n"
         "OTHER: bsf 0x20,1,c\nbra BACK\n",
         {{0x20, 3}}, -1, -1, 0, ZSIM_SLEEP, "-Ptext=0,other=0x7F0"},
        {"far rcall and call",
         "clrf 0x20,c\nrcall S1\ncall S2\nsleep\nds 1800\nS1: bsf 0x20,0,c\nreturn\nds 3000\nS2: bsf 0x20,1,c\nreturn\n",
         {{0x20, 3}}},
        {"retfie fast", "movlw 3\ncall S,1\nmovwf 0x20,c\nsleep\nS: movlw 4\nretfie 1\n", {{0x20, 3}}, 3},
        {"movff and lfsr over the whole data space",
         "movlw 0x77\nmovlb 3\nmovwf 0xFF,b\nmovlb 0\nmovff 0x3FF,0x20\nlfsr 2,0xABC\nmovff 0xFD9,0x21\n"
         "movff 0xFDA,0x22\n",
         {{0x20, 0x77}, {0x21, 0xBC}, {0x22, 0x0A}}},
        {"banksel and movff on relocatable data",
         "movlw 0x42\nbanksel V\nmovwf low V,b\nmovff V,W2\nmovff W2,0x20\nbsf low V,BITNO,b\nmovff V,0x21\nsleep\n"
         "psect udata,class=BANK1,space=1\nV: ds 1\nW2: ds 1\nBITNO equ 3\n",
         {{0x2FF, 0x4A}, {0x300, 0x42}, {0x20, 0x42}, {0x21, 0x4A}}, -1, -1, 0, ZSIM_SLEEP, "-Ptext=0,udata=0x2FF"},
        // reads stepping through the objects of the small const page up to
        // its last byte, with TBLPTRH loaded again for each
        {"small const page to its end",
         "movlw high S1\nmovwf 0xFF7,c\nmovlw low S1\nmovwf 0xFF6,c\ntblrd *+\nmovff 0xFF5,0x20\ntblrd *+\n"
         "movff 0xFF5,0x21\nmovlw low S2\nmovwf 0xFF6,c\nmovlw high S2\nmovwf 0xFF7,c\ntblrd *+\nmovff 0xFF5,0x22\n"
         "tblrd *+\nmovff 0xFF5,0x23\nmovlw low (S2+1)\nmovwf 0xFF6,c\nmovlw high (S2+1)\nmovwf 0xFF7,c\ntblrd *\n"
         "movff 0xFF5,0x24\nmovff 0xFF7,0x25\nsleep\npsect smallconst,class=SMALLCONST\nS1: db 0x11,0x22\n"
         "S2: db 0x33,0x44\ndb 0\n",
         {{0x20, 0x11}, {0x21, 0x22}, {0x22, 0x33}, {0x23, 0x44}, {0x24, 0x44}, {0x25, 0x06}}, -1, -1, 0, ZSIM_SLEEP,
         "-Ptext=0,smallconst=0x6FB"},
        // bank 15 reaches the SFRs: WREG
        {"banked SFR", "movlw 3\nmovlb 15\nincf 0xE8,f,b\n", {}, 4, 0},
        // the two arms of a test, each arm taken once
        {"test over a goto over retlw",
         "clrf 0x21,c\nrcall S\nmovwf 0x20,c\nbsf 0x21,0,c\nrcall S\nmovwf 0x22,c\nsleep\n"
         "S: btfsc 0x21,0,c\ngoto L\nretlw 1\nL: retlw 2\n",
         {{0x20, 1}, {0x22, 2}}, 2},
        {"bit set on one arm, cleared on the other",
         "movlw 0x04\nmovwf 0x21,c\nmovlw 1\nmovwf 0x20,c\n"
         "btfsc 0x20,0,c\ngoto L1\nbcf 0x21,1,c\nbra L2\nL1: bsf 0x21,1,c\nL2:\n"
         "btfss 0x20,0,c\ngoto L3\nbcf 0x21,2,c\nbra L4\nL3: bsf 0x21,2,c\nL4:\n",
         {{0x21, 0x02}}},
        {"W loaded on both arms",
         "movlw 1\nmovwf 0x20,c\nbtfsc 0x20,0,c\ngoto L1\nmovlw 5\ngoto L2\nL1: movlw 6\nL2: movwf 0x21,c\n"
         "btfss 0x20,0,c\ngoto L3\nmovlw 7\ngoto L4\nL3: movlw 8\nL4: movwf 0x22,c\n",
         {{0x21, 6}, {0x22, 7}}, 7},
        {"a register stored on both arms",
         "movlw 0x12\nmovwf 0x23,c\nmovlw 3\nmovwf 0x20,c\n"
         "btfsc 0x20,1,c\ngoto L1\nmovwf 0x22,c\ngoto L2\nL1: clrf 0x22,c\nL2:\n"
         "btfsc 0x20,2,c\ngoto L3\nswapf 0x23,f,c\ngoto L4\nL3: setf 0x23,c\nL4:\n",
         {{0x22, 0}, {0x23, 0x21}}, 3},
        {"an FSR loaded on both arms",
         "movlw 1\nmovwf 0x20,c\nclrf 0x24,c\nclrf 0x25,c\nclrf 0x26,c\nclrf 0x27,c\n"
         "btfsc 0x20,0,c\ngoto L1\nlfsr 0,0x24\ngoto L2\nL1: lfsr 0,0x25\nL2: movlw 9\nmovwf 0xFEF,c\n"
         "btfsc 0x20,1,c\ngoto L3\nlfsr 0,0x26\ngoto L4\nL3: lfsr 0,0x27\nL4: movwf 0xFEF,c\n",
         {{0x24, 0}, {0x25, 9}, {0x26, 9}, {0x27, 0}}, 9},
        // adds with no carry in, of nothing, their flags written again
        {"addwfc without carry",
         "movlw 0x81\nmovwf 0x20,c\nbcf 0xFD8,0,c\nmovlw 0\naddwfc 0x20,f,c\naddlw 0x80\n"
         "movlw 0x7F\nmovwf 0x21,c\nbcf 0xFD8,0,c\nmovlw 1\naddwfc 0x21,f,c\n",
         {{0x20, 0x81}, {0x21, 0x80}}, 1, 0x1A},
        {"add and subtract of nothing for the carry",
         "movlw 0x40\nmovwf 0x22,c\nclrf 0x23,c\nmovlw 0\naddwf 0x22,f,c\naddwfc 0x23,f,c\nsubwf 0x22,f,c\n"
         "addwfc 0x23,f,c\n",
         {{0x22, 0x40}, {0x23, 1}}, 0, 0},
        // STATUS through bank 15: the carry set, the flags read
        {"STATUS banked",
         "clrf 0x20,c\nmovlw 0x80\nmovwf 0x21,c\nmovlb 15\nbcf 0xFD8,0,c\nbsf 0xD8,0,b\nmovlw 0\naddwfc 0x20,f,c\n"
         "addwf 0x21,f,c\nmovf 0xD8,w,b\nmovwf 0x22,c\naddlw 1\n",
         {{0x20, 1}, {0x21, 0x80}, {0x22, 0x10}}, 0x11, 0},
    };
    // The table lives until the program ends, so references to its rows stay valid between tests.
    return all;
}

// A body as assembly lines: labels start the line, the rest is indented.
inline std::string lines_of(const std::string &body)
{
    std::string text;
    // An empty body gives empty text. A newline at the end of the body adds no blank line, because
    // the position then equals the size and the loop stops.
    for (size_t at = 0; at < body.size();) {
        size_t nl = body.find('\n', at);
        // The last line may lack its newline. Without this, the npos left in nl would wrap to 0
        // when 1 is added below, and the loop would start over without end.
        if (nl == std::string::npos)
            nl = body.size();
        const std::string l = body.substr(at, nl - at);
        // A line counts as a label line if its colon comes before its first space. "L: bra L" has
        // them at 1 and 2 and stays at the margin; "L9:" has no space, and npos is larger than any
        // position, so it stays too. "BITNO equ 3" has no colon and gets the tab. A colon further
        // on, among the operands, doesn't make a label.
        text += (l.find(':') != std::string::npos && l.find(':') < l.find(' ') ? l : "\t" + l) + "\n";
        at = nl + 1;
    }
    return text;
}

// The added sleep goes into whichever psect the body opened last. A body that switches psects, or
// puts subroutines or data after its main line, therefore needs its own sleep where the main line
// ends, as the calls and table read rows have. Otherwise execution would run on into what follows.
inline std::string source_of(const program_case_t &c)
{
    // lines_of() ends every line it writes with a newline, so the sleep starts on a line of its
    // own even if the body doesn't end with one.
    return "\tpsect text\n" + lines_of(c.body) + "\tsleep\n";
}

} // namespace zsim_cases
