// Code coverage into RAM. The tool sees one control-flow graph per
// function and answers, per point, the block that gets the bit followed by
// the blocks whose execution that bit proves.
#include "ccov.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "fold.h"
#include "lex.h"
#include "osdep.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "regs.h"
#include "stringcache.h"
#include "trees.h"
#include "zep18_psect.h"

namespace {

// Numbers the start and end labels of blocks. It runs on across functions and calls until
// ccov_reset, which keeps the label names unique.
uint32_t labelCounter;
// Numbers the coverage bits; ccovInstrument also compares it before and after a call to learn
// whether a new bit was made.
uint32_t bitCounter;
// Keyed by function name and block index apart: "f1" block 2 and "f"
// block 12 are different points.
std::map<std::pair<std::string, uint32_t>, sym_symbol_t *> bits;

optim_block_t *blockAt(vec_t *blocks, uint32_t i)
{
    return static_cast<optim_block_t *>(vec_elementAt(blocks, i));
}

sym_symbol_t *fnAt(vec_t *functions, uint32_t i)
{
    return static_cast<sym_symbol_t *>(vec_elementAt(functions, i));
}

// Gives null for a null symbol or one without function data, so callers test the result before
// taking its size.
vec_t *blocksOf(sym_symbol_t *fn)
{
    return fn && fn->s_func ? fn->s_func->f_blocks : nullptr;
}

uxml_node_t *textChild(const char *name, const char *text)
{
    uxml_node_t *n = uxml_new(name);
    uxml_set_text(n, text);
    return n;
}

void setAttr(uxml_node_t *n, const char *name, const char *value)
{
    uxml_attr_t *a = uxml_new_attribute(name);
    uxml_set_attribute_value(a, value);
    uxml_add_attribute(n, a);
}

// Describes one block for the tool: its index and, if it has successors, their indices separated
// by blanks. Block 2 leading to 3 and 5 gets idx "2" and succs "3 5". A null type leaves the
// attribute out.
uxml_node_t *blockElement(optim_block_t *bp, const char *type)
{
    uxml_node_t *bb = uxml_new("bb");
    if (type)
        setAttr(bb, "type", type);
    uxml_add_child(bb, textChild("idx", strcache_printf("%u", bp->b_index)));
    if (bp->b_succ && ptrset_size(bp->b_succ)) {
        std::string succs;
        vec_t *v = ptrset_toVector(bp->b_succ);
        for (uint32_t i = 0; i < vec_size(v); i++) {
            if (i)
                succs += ' ';
            succs += std::to_string(blockAt(v, i)->b_index);
        }
        // The vector was made from the set just for this loop, so it is released here.
        vec_free(v);
        uxml_add_child(bb, textChild("succs", succs.c_str()));
    }
    return bb;
}

// One decimal block index; false for anything else (sign, overflow, junk).
bool readIndex(const std::string &word, uint32_t &out)
{
    // The largest 32-bit value has ten digits. With longer words refused, the 64-bit sum cannot
    // overflow, and the test after the loop catches the rest, such as 4294967296.
    if (word.empty() || word.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

std::vector<std::string> words(const char *text)
{
    std::vector<std::string> out;
    std::string cur;
    // The terminator is handled like a separator before the loop ends, so the last word is stored
    // too. Null text gives no words.
    for (const char *p = text ? text : ""; ; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
    return out;
}

std::string fnName(sym_symbol_t *fn)
{
    // A std::string must not be built from a null pointer, so a missing name becomes an empty one.
    const char *n = symName(fn);
    return n ? n : "";
}

// The tool is outside the system: found in the installation, failing stops.
void runTool(const char *in, const char *out)
{
    const char *bin = qvinstdir(QVINSTDIR_BIN);
#ifdef _WIN32
    const std::string tool = std::string(bin ? bin : "") + "/qv-ccov.exe";
#else
    const std::string tool = std::string(bin ? bin : "") + "/qv-ccov";
#endif
    struct stat st;
    if (!bin || stat(tool.c_str(), &st) != 0)
        alert(2045, tool.c_str());
    // The argument list starts with the tool's own path and amounts to: qv-ccov in -o out.
    vec_t *args = vec_new();
    vec_add(args, const_cast<char *>(tool.c_str()));
    vec_add(args, const_cast<char *>(in));
    vec_add(args, const_cast<char *>("-o"));
    vec_add(args, const_cast<char *>(out));
    const int status = db_spawn(tool.c_str(), args, 0);
    vec_free(args);
    if (status != 0)
        alert_fatal(8);
}

// Decides whether a block gets an address range in the info table. A removed block never does;
// another does if it holds trees or, even without any, carries B_JUMPED.
bool hasCode(optim_block_t *bp)
{
    if (bp->b_flags & B_REMOVED)
        return false;
    return (bp->b_trees && vec_size(bp->b_trees)) || (bp->b_flags & B_JUMPED);
}

} // namespace

bool ccovExcluded(sym_symbol_t *fn)
{
    return fn && symHasSpecifier(fn, CCOV_EXCLUDE);
}

// The one filter for building the document, reading the answer and instrumenting. These must
// agree, or the tool would be told of other functions than those its answer is matched against. It
// also guarantees at least one block.
bool ccovIncluded(sym_symbol_t *fn)
{
    if (!fn || (fn->s_flags2 & (S2_UNREACHABLE | S2_INLINE)) || ccovExcluded(fn))
        return false;
    vec_t *blocks = blocksOf(fn);
    return blocks && vec_size(blocks);
}

// Builds the tree sent to the tool: a qvcov root, one fn element per included function and its
// blocks in order. A null list gives a bare root. The caller frees the tree.
uxml_node_t *ccovDocument(vec_t *functions)
{
    uxml_node_t *root = uxml_new("qvcov");
    for (uint32_t f = 0; functions && f < vec_size(functions); f++) {
        sym_symbol_t *fn = fnAt(functions, f);
        if (!ccovIncluded(fn))
            continue;
        uxml_node_t *fe = uxml_new("fn");
        setAttr(fe, "name", fnName(fn).c_str());
        vec_t *blocks = blocksOf(fn);
        const uint32_t n = vec_size(blocks);
        for (uint32_t i = 0; i < n; i++) {
            optim_block_t *bp = blockAt(blocks, i);
            const bool last = i + 1 == n;
            const char *type = bp->b_index == 0 ? "entry" : last ? "exit" : nullptr;
            uxml_add_child(fe, blockElement(bp, type));
            // A function with a single block is both entry and exit. The type holds one value, so
            // the block is written twice with the same index.
            if (last && bp->b_index == 0)
                uxml_add_child(fe, blockElement(bp, "exit"));
        }
        uxml_add_child(root, fe);
    }
    return root;
}

// Marks the blocks the tool chose and attaches to each the blocks its bit proves. Returns false
// only if the XML cannot be read; unknown functions and unusable indices are passed over. The
// results stay in the blocks, where ccovInstrument picks them up.
bool ccovReadAnswer(FILE *f, vec_t *functions)
{
    // Looks up a block by function name and then by block index, as the answer names them.
    std::map<std::string, std::map<uint32_t, optim_block_t *>> known;
    for (uint32_t f2 = 0; functions && f2 < vec_size(functions); f2++) {
        sym_symbol_t *fn = fnAt(functions, f2);
        if (!ccovIncluded(fn))
            continue;
        std::map<uint32_t, optim_block_t *> &byIndex = known[fnName(fn)];
        vec_t *blocks = blocksOf(fn);
        for (uint32_t i = 0; i < vec_size(blocks); i++)
            byIndex.emplace(blockAt(blocks, i)->b_index, blockAt(blocks, i));
    }
    uxml_node_t *root = uxml_read(f);
    if (!root)
        return false;
    vec_t *fns = uxml_children(root);
    for (uint32_t i = 0; fns && i < vec_size(fns); i++) {
        uxml_node_t *fe = static_cast<uxml_node_t *>(vec_elementAt(fns, i));
        if (strcmp(uxml_name(fe), "fn") != 0)
            continue;
        uxml_attr_t *name = uxml_find_attribute(fe, "name");
        auto it = name ? known.find(uxml_attribute_value(name)) : known.end();
        if (it == known.end())
            continue;
        vec_t *points = uxml_children(fe);
        for (uint32_t p = 0; points && p < vec_size(points); p++) {
            const std::vector<std::string> ws = words(uxml_text(static_cast<uxml_node_t *>(vec_elementAt(points, p))));
            uint32_t idx = 0;
            // An index the function does not have names nothing to instrument.
            if (ws.empty() || !readIndex(ws[0], idx) || !it->second.count(idx))
                continue;
            optim_block_t *chosen = it->second[idx];
            // A block that already has a state ends the reading of this function's points: after
            // "2 3", a further "2 4" is not taken, nor is anything behind it.
            if (chosen->b_covstate != CCOV_NONE)
                break;
            chosen->b_covstate = CCOV_CHOSEN;
            if (!chosen->b_covattached)
                chosen->b_covattached = vec_new();
            // The words after the first are the proven blocks: "4 1 2" puts the bit in block 4 and
            // attaches 1 and 2. A bad word is skipped without losing the others.
            for (size_t w = 1; w < ws.size(); w++)
                if (readIndex(ws[w], idx) && it->second.count(idx))
                    vec_add(chosen->b_covattached, it->second[idx]);
        }
    }
    uxml_free(root);
    return true;
}

// Returns the bit variable for a block, making it on first use. A second call with the same
// function name and block index gets the same symbol and leaves bitCounter alone.
sym_symbol_t *ccovBitFor(sym_symbol_t *fn, optim_block_t *bp)
{
    const std::pair<std::string, uint32_t> key(fnName(fn), bp->b_index);
    auto it = bits.find(key);
    if (it != bits.end())
        return it->second;
    bitCounter++;
    sym_symbol_t *s = symAlloc();
    // The block index alone would clash between functions, so the running number is added: the
    // first bit, for block 3, is __ccovbit3_1.
    s->s_basename = s->s_lexname = s->s_callname = strcache_printf("__ccovbit%u_%u", bp->b_index, bitCounter);
    s->s_class = VAR;
    s->s_storage = GLOBVAR;
    s->s_level = 0;
    // The program itself need not read the bit, so it is volatile to keep the store from counting
    // as useless.
    s->s_type = typeAddQuals(typeFindBasic(0, ARITH_BIT), Q_VOLATILE);
    s->s_flags2 |= S2_VOLACCESS;
    s->s_filename = s->s_deffile = bp->b_file;
    s->s_line = s->s_defline = static_cast<uint32_t>(bp->b_lineno);
    if (regset_t *r = regSetOf(92))
        bitset_assign(&s->s_regs, r);
    s->s_offset = symNewLabel();
    symAssignSpace(s);
    // symEnter returns the symbol to go on with, so the later calls and the map use that pointer.
    s = symEnter(s);
    allocListAdd(s);
    symDeclare(s);
    bits.emplace(key, s);
    return s;
}

// Writes the graph to a temporary file, runs the tool and reads its answer into the blocks. Then
// it labels the blocks and puts a store of 1 at the head of each chosen one. Returns one record
// per chosen block for ccovEmitInfo; ccovFreeRecords releases them.
vec_t *ccovInstrument(vec_t *functions)
{
    vec_t *records = vec_new();
    uxml_node_t *doc = ccovDocument(functions);
    char *in = osd_tempname();
    char *out = in ? osd_tempname() : nullptr;
    if (!in || !out)
        alert(2082);
    FILE *f = fopen(in, "w");
    if (!f)
        alert(141, "temp", in);
    const bool written = uxml_write(doc, f);
    uxml_free(doc);
    // fclose is called first so that the file is closed even after a failed write, and because
    // buffered data may fail only then. A failed write need not leave a useful errno, so one is
    // set.
    if (fclose(f) != 0 || !written) {
        errno = EIO;
        alert(141, "temp", in);
    }
    runTool(in, out);
    FILE *r = fopen(out, "r");
    if (!r)
        alert(141, "temp", out);
    const bool readable = ccovReadAnswer(r, functions);
    fclose(r);
    if (!readable) {
        // A tool whose answer cannot be read has failed.
        alert_fatal(8);
    }
    free(in);
    free(out);

    bool made = false;
    for (uint32_t i = 0; functions && i < vec_size(functions); i++) {
        sym_symbol_t *fn = fnAt(functions, i);
        if (!ccovIncluded(fn))
            continue;
        vec_t *blocks = blocksOf(fn);
        for (uint32_t b = 0; b < vec_size(blocks); b++) {
            optim_block_t *bp = blockAt(blocks, b);
            // Every block gets labels, not just the chosen ones, since attached blocks need
            // address ranges too. With the counter at 7, block 2 gets __ccov7_start_blk2 and
            // __ccov7_end_blk2.
            labelCounter++;
            bp->b_covstart = strcache_printf("__ccov%u_%s_blk%u", labelCounter, "start", bp->b_index);
            bp->b_covend = strcache_printf("__ccov%u_%s_blk%u", labelCounter, "end", bp->b_index);
            if (bp->b_covstate != CCOV_CHOSEN)
                continue;
            const uint32_t before = bitCounter;
            sym_symbol_t *bit = ccovBitFor(fn, bp);
            made = made || bitCounter != before;
            ccov_record_t *rec = static_cast<ccov_record_t *>(calloc(1, sizeof(ccov_record_t)));
            rec->c_fn = fn;
            rec->c_bit = bit;
            rec->c_blocks = vec_new();
            // The chosen block comes first and the blocks it proves follow; ccovEmitInfo lists
            // them in this order.
            vec_add(rec->c_blocks, bp);
            for (uint32_t a = 0; bp->b_covattached && a < vec_size(bp->b_covattached); a++)
                vec_add(rec->c_blocks, vec_elementAt(bp->b_covattached, a));
            vec_add(records, rec);
            trees_node_t *set = buildtree(ASSIGN, nodeNewSym(bit), nodeNewConst(1));
            set = nodeOptimize(nodeSimplify(set));
            // The store takes the block's own position, so it belongs to a real source line.
            set->t_file = bp->b_file;
            set->t_line = bp->b_lineno;
            // Only the selection is wanted here; the code comes with the block.
            const bool was = suppress_output;
            suppress_output = true;
            genExpr(set);
            suppress_output = was;
            if (!bp->b_trees)
                bp->b_trees = vec_new();
            // At index 0 the bit is set before any of the block's own trees run.
            vec_insertAt(bp->b_trees, set, 0);
            // Only CCOV_CHOSEN blocks are instrumented, so this state keeps a later pass from
            // adding a second store.
            bp->b_covstate = CCOV_DONE;
        }
    }
    // The new bits join the cleared globals before they are placed, so that
    // the data writer defines them.
    if (made) {
        lexFlushAllocList();
        allocGlobalVars(nullptr, false);
    }
    return records;
}

// Writes the header and then one entry per record. Without records it writes nothing, not even the
// header.
void ccovEmitInfo(vec_t *records)
{
    if (!records || !vec_size(records))
        return;
    emit(";\n; Code-coverage Info Header\n;\n");
    setPsect(nullptr, psectRow(PSECT_CODECOV_HDR));
    emit_psectSwitch(false);
    // The size includes this byte: four db bytes and three ddw values of four bytes make 16.
    emit("\tdb  16 ; SIZE\n");
    emit("\tddw 1  ; VERSION\n");
    emit("\tdb  1  ; POINTSIZE\n");
    emit("\tdb  8  ; UNITSIZE\n");
    emit("\tdb  1  ; FLAGS=SET\n");
    emit("\tddw 0  ; Reserved\n");
    emit("\tddw 0  ; Reserved\n");
    emit(";\n; Code-coverage Info\n;\n");
    setPsect(nullptr, psectRow(PSECT_CODECOV));
    emit_psectSwitch(false);
    for (uint32_t i = 0; i < vec_size(records); i++) {
        const ccov_record_t *rec = static_cast<ccov_record_t *>(vec_elementAt(records, i));
        // The flags are tested again, so a function marked unreachable or inline after
        // instrumenting gets no entry.
        if (rec->c_fn->s_flags2 & (S2_UNREACHABLE | S2_INLINE))
            continue;
        emit("\t; Function: %s, coverage: ", rec->c_fn->s_lexname ? rec->c_fn->s_lexname : symName(rec->c_fn));
        for (uint32_t b = 0; b < vec_size(rec->c_blocks); b++)
            emit(b ? ",%u" : "%u", blockAt(rec->c_blocks, b)->b_index);
        emit("\n");
        const char *bit = symName(rec->c_bit);
        emit("\tddw 0 \t; CC_ADDR_SPACE=Data\n");
        // The symbol's value counts bits, so dividing by 8 gives the byte address and the low
        // three bits give the position in it: 291 is byte 36, bit 3.
        emit("\tddw (%s)/8 \t; CC_ADDR\n", bit);
        emit("\tddw 1 \t; NUM_POINTS\n");
        emit("\tddw (%s)&7 \t; OFFSET\n", bit);
        emit("\tddw 0 \t; Reserved\n");
        emit("\tddw 1 \t; RANGE_SPACE=Program\n");
        // The count is written ahead of the ranges, so it needs its own pass. Both loops must use
        // the same hasCode test, or the count would not match the ranges that follow.
        uint32_t ranges = 0;
        for (uint32_t b = 0; b < vec_size(rec->c_blocks); b++)
            ranges += hasCode(blockAt(rec->c_blocks, b)) ? 1 : 0;
        emit("\tddw %u \t; NUM_RANGES\n", ranges);
        for (uint32_t b = 0; b < vec_size(rec->c_blocks); b++) {
            optim_block_t *bp = blockAt(rec->c_blocks, b);
            if (!hasCode(bp))
                continue;
            emit("\tddw %s \t; block %u START_ADDR\n", bp->b_covstart ? bp->b_covstart : "0", bp->b_index);
            emit("\tddw %s \t; block %u END_ADDR\n", bp->b_covend ? bp->b_covend : "0", bp->b_index);
        }
    }
}

// Frees the records and their block lists only. The blocks and bit symbols they point to are left
// alone.
void ccovFreeRecords(vec_t *records)
{
    for (uint32_t i = 0; records && i < vec_size(records); i++) {
        ccov_record_t *rec = static_cast<ccov_record_t *>(vec_elementAt(records, i));
        vec_free(rec->c_blocks);
        free(rec);
    }
    vec_free(records);
}

// The counters and the map must be reset together: an old map entry would hand back an earlier
// symbol for the same function name and block index.
void ccov_reset()
{
    labelCounter = 0;
    bitCounter = 0;
    bits.clear();
}
