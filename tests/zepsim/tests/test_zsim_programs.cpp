// Hand-written programs per instruction family with the RAM, W, STATUS and
// cycle count they must leave, assembled and linked by the installed
// programs: they check the core and the assembler's encoding together.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "program_cases.h"
#include "scratch.h"
#include "zsim_harness.h"

namespace {

using namespace zsim_cases;

class ZsimPrograms : public testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(ZsimPrograms, InstructionFamilies)
{
    zsim_runopts_t opts;
    opts.max_steps = 2000;
    for (const program_case_t &c : cases()) {
        SCOPED_TRACE(c.name);
        opts.placement = c.placement;
        const zsim_result_t r = zsim_runSource(dir_.path(), "p", source_of(c), opts);
        ASSERT_TRUE(r.built) << r.messages;
        EXPECT_EQ(r.messages, "");
        EXPECT_EQ(r.stop, c.stop) << zsim_stopName(r.stop) << " at 0x" << std::hex << r.pc << " word 0x"
                                  << r.fault_word;
        for (const auto &[address, value] : c.ram)
            EXPECT_EQ(r.ram[address], value) << "RAM 0x" << std::hex << address;
        if (c.w >= 0) {
            EXPECT_EQ(r.w, c.w);
        }
        if (c.status >= 0) {
            EXPECT_EQ(r.status, c.status);
        }
        if (c.cycles) {
            EXPECT_EQ(c.stop == ZSIM_STEP_LIMIT ? r.steps : r.cycles, c.cycles);
        }
    }
}

} // namespace
