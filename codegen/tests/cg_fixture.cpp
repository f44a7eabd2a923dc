/*
 * Puts the code generator's global state back to a known start before a test and builds the
 * symbols, types, trees and device records the tests work on. The three fixtures stack:
 * CodegenTest resets the modules and captures messages, SpaceTest adds memory spaces and the
 * reader's lists, and ProgramTest adds caught output and a metadata store. SetUp runs the base
 * class first and TearDown runs it last, because the derived steps work on state the base has just
 * reset. The free helpers use the same global symbol table, which symInit fills, so tests call
 * them after SetUp.
 */
#include "cg_fixture.h"

#include <cstdlib>

#include "alert.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "fold.h"
#include "interrupts.h"
#include "chip.h"
#include "intspec.h"
#include "cmode.h"
#include "lex.h"
#include "zep18_actions.h"
#include "zep18_spaces.h"
#include "zep18_psect.h"
#include "zep18_startup.h"
#include "zep18_vectors.h"
#include "zep1x.h"
#include "zep18_qual.h"
#include "zep1x_intspec.h"

std::vector<std::string> cg_lines;

namespace {
int capture(const char *line)
{
    cg_lines.emplace_back(line);
    return 0;
}
} // namespace

int cg_count(const std::string &text)
{
    // Counts lines, not occurrences: a line holding the text twice adds one, and an empty text
    // matches every line.
    int n = 0;
    for (const std::string &l : cg_lines)
        if (l.find(text) != std::string::npos)
            n++;
    return n;
}

void CodegenTest::SetUp()
{
    // Message formats taken from the shell that runs the tests would change the captured text, so
    // they are removed before the message module is reset.
    for (const char *v : {"OVC_ERR_FORMAT", "OVC_WARN_FORMAT", "OVC_MSG_FORMAT"})
        unsetenv(v);
    alert_reset();
    cg_lines.clear();
    set_alert_output(capture);
    cmode_reset();
    lex_reset();
    cg_settings_reset();
    cg_interim_reset();
    int_reset();
    isp_reset();
    qual_reset();
    mach_int_qualifiersReset();
    actions_reset();
    zep1x_entryReset();
    zep18_startupReset();
    zep18_vectorsReset();
    psect_reset();
    sym_reset();
    symInit();
}

void CodegenTest::TearDown()
{
    set_alert_output(nullptr);
}

sym_symbol_t *makeSym(const char *name, const char *type)
{
    // A name already in the table is found, not created, so a second call with the same name
    // replaces the type of the first symbol.
    sym_symbol_t *s = symFindOrCreate(name);
    s->s_type = typeParse(type);
    return s;
}

#include "stringcache.h"
#include "struct_fixture.h"
#include "trees_walk.h"

sym_symbol_t *declareVar(const char *name, const char *type, char storage)
{
    sym_symbol_t *s = makeSym(name, type);
    s->s_class = VAR;
    s->s_basename = strcache_dup(name);
    // Letters other than s, a and p fall to the default and give a global, so 'g' needs no case of
    // its own. Only autos and parameters get a level.
    switch (storage) {
    case 's':
        s->s_storage = STOR_STATIC;
        break;
    case 'a':
        s->s_storage = STOR_AUTO;
        s->s_level = 2;
        break;
    case 'p':
        s->s_storage = STOR_PARAM;
        s->s_level = 1;
        break;
    default:
        s->s_storage = GLOBVAR;
        break;
    }
    return s;
}

trees_node_t *readTree(const char *text)
{
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    return getexpr(&in);
}

sym_type_t *structOf(const std::vector<Memb> &members, bool isUnion, const char *tag)
{
    // The counter is not reset between tests, so untagged structures keep getting new names:
    // S9000, then S9001. A given tag leaves it unchanged.
    static unsigned made;
    const char *name = tag ? tag : strcache_printf("S%u", 9000 + made++);
    sym_type_t *t = typeParse(name);
    if (isUnion)
        t->t_flags |= TF_UNION;
    for (const Memb &m : members) {
        sym_symbol_t *s = symAlloc();
        s->s_lexname = s->s_realname = strcache_dup(m.name);
        s->s_basename = strcache_printf("_%s", m.name);
        s->s_ismemb = 1;
        s->s_type = m.st ? m.st : typeParse(m.type);
        s->s_struct = t;
        s->s_owner = t->t_tag;
        // Taken before the member is added, so the first member gets index 0.
        s->s_idx = vec_size(t->t_list);
        // Width 0 still makes a bit-field; only a negative width, the default of Memb, means an
        // ordinary member.
        if (m.width >= 0) {
            s->s_isbitfield = 1;
            s->s_bitwidth = static_cast<uint64_t>(m.width);
        }
        vec_add(t->t_list, s);
    }
    return t;
}

#include "cg_main.h"
#include "lists.h"
#include "space_fixture.h"
#include "cg_emit.h"
#include "metadata.h"
#include "optim_super.h"

void SpaceTest::SetUp()
{
    CodegenTest::SetUp();
    resetAll();
}

void SpaceTest::TearDown()
{
    // CodegenTest::SetUp does not assign this pointer itself, so it is cleared here for tests that
    // use no spaces.
    cg_memspaces = nullptr;
    CodegenTest::TearDown();
}

std::string programOut;

void ProgramTest::SetUp()
{
    SpaceTest::SetUp();
    spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
    // spaces has just filled these lists; four go back to null for the parser, while globals keeps
    // its vector.
    lex_state.clearlist = lex_state.initlist = lex_state.keptlist = lex_state.constlist = nullptr;
    super_reset();
    emit_reset();
    programOut.clear();
    emit_setWriter([](const char *text, size_t n) { programOut.append(text, n); });
    cg_metadata = md_new();
    lexSetFile("x.c");
    lex_state.curline = 1;
}

void ProgramTest::TearDown()
{
    emit_reset();
    md_free(cg_metadata);
    cg_metadata = nullptr;
    super_reset();
    SpaceTest::TearDown();
}

void ProgramTest::feed(const char *text)
{
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    lexParse(&in);
}

void SpaceTest::resetAll()
{
    cg_memspaces = nullptr;
    featureScan = false;
    cg_interim_reset();
    int_reset();
    lex_reset();
    sym_reset();
    symInit();
    lex_state.globals = vec_new();
    lex_state.clearlist = vec_new();
    lex_state.initlist = vec_new();
    lex_state.keptlist = vec_new();
}

void SpaceTest::spaces(const std::vector<std::string> &specs)
{
    lists_space_t *list = nullptr;
    for (const std::string &s : specs)
        lists_parseSpaceSpec(s.c_str(), &list);
    // Drops symbols declared earlier, so call spaces before global or absolute. The new list must
    // be in cg_memspaces before symInit rebuilds the table.
    lex_reset();
    sym_reset();
    zep18_spacesListsReset();
    cg_memspaces = list;
    symInit();
    lex_state.globals = vec_new();
    lex_state.clearlist = vec_new();
    lex_state.initlist = vec_new();
    lex_state.keptlist = vec_new();
}

void SpaceTest::prepare()
{
    varspacesCollectAbsolutes();
    varspacesParentize();
    varspacesSplit();
    varspacesSort();
}

sym_symbol_t *SpaceTest::global(const char *name, sym_type_t *type)
{
    // The "v" only satisfies makeSym, which wants a type string; the caller's record replaces it
    // on the next line.
    sym_symbol_t *s = makeSym(name, "v");
    s->s_type = type;
    s->s_class = VAR;
    s->s_storage = GLOBVAR;
    vec_add(lex_state.globals, s);
    return s;
}

sym_symbol_t *SpaceTest::absolute(const char *name, sym_type_t *type, uint64_t address)
{
    sym_symbol_t *s = global(name, type);
    s->s_flags |= ABSADDR;
    s->s_addr = address;
    return s;
}

sym_type_t *SpaceTest::bytesType(uint32_t n)
{
    sym_type_t *a = typeDerive(type_uchar, T_ARRAY);
    typeSetDim(a, n);
    return a;
}

// Symbols, types and spaces live until exit by design; a test resets the
// tables by dropping them, which is not a leak to report.
extern "C" const char *__lsan_default_options()
{
    return "detect_leaks=0";
}

void expectFoldSettled(trees_node_t *tp, trees_node_t *(*fold)(trees_node_t *), const char *in)
{
    // Kept as text because a fold may rewrite nodes in place. A fold that alters the tree is not
    // checked further; only an unchanged text demands a change count of 0.
    const std::string before = treePrefixText(tp);
    treeChangeControl(0);
    optimLoopCount = 6;
    const std::string after = treePrefixText(fold(tp));
    const uint32_t changes = treeChangeControl(4);
    treeChangeControl(2);
    optimLoopCount = 0;
    if (before == after) {
        EXPECT_EQ(changes, 0u) << in;
    }
}

void rewriteTestStart(std::initializer_list<std::pair<const char *, const char *>> globals)
{
    trees_nodes_reset();
    foldPendingMsg = 0;
    foldDepth = 0;
    lexTellMessagePosition();
    for (const auto &[name, type] : globals)
        declareVar(name, type, 'g');
}

trees_node_t *cgNode(uint32_t op, const char *type, trees_node_t *l, trees_node_t *r)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = op;
    n->t_type = type ? typeParse(type) : nullptr;
    n->t_left = l;
    n->t_right = r;
    return n;
}

trees_node_t *cgId(const char *name)
{
    // The name must already be declared, since the symbol's type is read straight away.
    sym_symbol_t *s = symLookup(name);
    trees_node_t *n = cgNode(ID);
    n->t_sym = s;
    n->t_type = s->s_type;
    return n;
}

chip_info_t cg_zep18Chip(uint32_t romtop, uint32_t ramsize)
{
    // Static because the returned copy keeps a pointer to it. The two access ranges below hold 96
    // and 160 bytes, 256 together.
    static const chip_arch_t arch = {0x80, "ZEP18"};
    chip_info_t c{};
    c.c_arch = &arch;
    c.c_romtop = romtop;
    c.c_ramsize = ramsize;
    c.c_accessram = {0x000, 0x05F, nullptr};
    c.c_accessram_count = 1;
    c.c_accesssfr = {0xF60, 0xFFF, nullptr};
    c.c_accesssfr_count = 1;
    c.c_bsrbits = 4;
    return c;
}

isp_t *cgFlagsSpecifier()
{
    // Static because the group stores its address; specifiers built here share this one record.
    static chip_sfrfld_t bit = {nullptr, "INT0IF", 1, 1, 0xFF2, 2};
    isp_t *is = isp_new(nullptr);
    auto *group = static_cast<ispf_t *>(calloc(1, sizeof(ispf_t)));
    group->ispf_bits = vec_new();
    vec_add(group->ispf_bits, &bit);
    ptrset_add(is->isp_groups, group);
    return is;
}

void cgAddSpecifier(sym_symbol_t *f, const char *name)
{
    auto *spec = static_cast<sym_spec_t *>(calloc(1, sizeof(sym_spec_t)));
    spec->name = strcache_dup(name);
    // An empty list, not null, stands for no arguments.
    spec->args = vec_new();
    symAddSpecifier(f, spec);
}
