// State that the ZEP18 template actions leave for the start-up code, the
// const-data model and the delay built-in.
#pragma once
#include <cstdint>

struct actions_state_t {
    bool noBankSelect;      // actions 5/6: no bank is selected meanwhile
    uint32_t structretSize; // largest structure returned through structret
    bool wregBusy;          // W holds a value that must survive
};
extern actions_state_t actions_state;

// Back to the start of a run: the flags, the label table, the bit iterator.
void actions_reset();
