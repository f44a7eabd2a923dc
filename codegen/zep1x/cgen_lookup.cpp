// Lookups in a table set; free of the shipped tables, so that the generator
// reads its own tables the same way.
#include "cgen_format.h"

int cgen_transitionIn(const cgen_tables_t *t, uint32_t state, uint32_t op)
{
    if (state >= CGEN_SINGLE) {
        const uint32_t k = state - CGEN_SINGLE;
        return cgen_singleTransition(k, t->patternCount, k < t->patternCount ? t->patterns[k].op : 0, op);
    }
    // The generator keeps empty slots, so the probe ends.
    for (uint32_t slot = cgen_home(state, op), n = 0; n < CGEN_NSLOTS; n++) {
        const cgen_trans_t &s = t->transitions[slot];
        if (s.next == 0)
            return 0;
        if (static_cast<uint32_t>(s.state) == state && static_cast<uint32_t>(s.op) == op)
            return static_cast<int16_t>(s.next);
        slot = slot + 1 == CGEN_NSLOTS ? 0 : slot + 1;
    }
    return 0;
}

cgen_cands_t cgen_candsIn(const cgen_tables_t *t, int next)
{
    if (next < 0)
        return {nullptr, -next};
    if (next == 0 || static_cast<uint32_t>(next) >= t->candCount)
        return {nullptr, 0};
    return {t->stateCands + next, 0};
}

const char *cgen_valueTemplate(const cgen_pattern_t *p, uint32_t part)
{
    if (p->valueCount == 0)
        return nullptr;
    if (p->valueCount == 1)
        return p->valueTemplate.text;
    return p->valueTemplate.texts[part < p->valueCount ? part : p->valueCount - 1];
}
