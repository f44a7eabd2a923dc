// simple_byte: W is loaded with the value byte once, and each xorlw takes
// back the previous case's value and applies the next one, so that W is
// zero exactly at the matching case.
#include "zep18_switch.h"

#include <cstdio>

#include "cg_target.h"
#include "chip.h"
#include "cgen.h"
#include "mach.h"
#include "qvdebug.h"
#include "trees.h"
#include "zep18_spaces.h"

// Describes and writes a switch on one byte as a chain of compares. The strategy record carries
// pointers to the two functions, which must agree on the shape of the chain: a compare, a skip and
// a jump per case, then a jump to the default. A switch with all 256 values drops the last compare
// and the default jump. The emitter also marks in zep18_tblptr that the chain was used.
sym_switch_strategy_t zep18_simpleByte = {"simple_byte", 0x1, 0x2, 0, 0, simpleByteCost, simpleByteEmit, 1, 1, 0};

namespace {

constexpr uint32_t ALL_VALUES = 256;

sym_switch_case_t *caseAt(sym_switch_t *sw, uint32_t i)
{
    return static_cast<sym_switch_case_t *>(vec_elementAt(sw->cases, i));
}

uint32_t caseCount(sym_switch_t *sw)
{
    return sw->cases ? vec_size(sw->cases) : 0;
}

} // namespace

int simpleByteCost(sym_switch_t *sw)
{
    const uint32_t n = caseCount(sw);
    if (n == ALL_VALUES) {
        // 255 cases of three instructions and one bare jump make 766, and 766 / 2 + 1 = 384.
        sw->instructions = 766;
        sw->cycles = 384;
    } else {
        sw->instructions = 3 * n + 1;
        sw->cycles = (3 * n + 1) / 2 + 1;
    }
    return 1;
}

int simpleByteEmit(sym_switch_t *sw)
{
    const char *s = int_curLevelSuffix();
    zep18_tblptr.simpleByteEmitted = true;
    if (cg_chip && chip_getRomTop(cg_chip) > 0xFFFF)
        zep18_tblptr.simpleByteLarge = true;
    DB_ASSERT(sw->size == 1);
    const uint32_t n = caseCount(sw);
    if (n) {
        trees_node_t *node = sw->node;
        if (node && node->t_left && nodeSize(node->t_left) > 1) {
            char text[64];
            snprintf(text, sizeof text, " E1Lmovf ~%u/%uLE2L,w\n", sw->offset, sw->base);
            expandTemplate(node, text, node->t_npat ? static_cast<int>(node->t_npat) - 1 : 0);
        }
        // Cases 3 and 5 give xorlw 3^0 and then 5^3 = 6: a W of 5 becomes 6, then 0.
        uint32_t prev = 0;
        for (uint32_t c = 0; c < n; c++) {
            const sym_switch_case_t *k = caseAt(sw, c);
            const auto byte = static_cast<uint32_t>(k->value & 0xff);
            // After 255 distinct values have missed, one is left, so its jump needs no test.
            if (c != ALL_VALUES - 1) {
                emit("\txorlw\t%llu^%u\t; case %llu\n", static_cast<unsigned long long>(byte), prev,
                     static_cast<unsigned long long>(k->value));
                emit("\tskipnz\n");
            }
            emit("\tgoto\t%sl%u\n", s, k->label);
            prev = byte;
        }
    }
    if (n != ALL_VALUES)
        emit("\tgoto\t%sl%u\n", s, sw->deflabel);
    return 1;
}
