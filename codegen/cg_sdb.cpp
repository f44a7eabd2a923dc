#include "cg_sdb.h"

#include "alert.h"
#include "osdep_path.h"
#include "cg_settings.h"
#include "sym.h"

sdb_state_t sdb_state;

void sdb_open(const char *file)
{
    if (sdb_state.active || featureScan || !file || !*file)
        return;
    FILE *f = osd_output_open(&sdb_state.out, file, "w");
    if (!f) {
        alert(461, "symbol (SDB)", file);
        return;
    }
    sdb_state.stream = f;
    sdb_state.leafLetter = 0;
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++)
        if (q->bit == Q_LEAF && q->letter != '0')
            sdb_state.leafLetter = q->letter;
    sdb_state.active = true;
}

void sdb_reset()
{
    osd_output_abandon(&sdb_state.out);
    sdb_state = sdb_state_t{};
}

bool sdb_commit()
{
    const bool ok = osd_output_commit(&sdb_state.out);
    sdb_state = sdb_state_t{};
    return ok;
}
