#include "cg_fixture.h"

#include <cstdlib>

#include "alert.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cmode.h"
#include "lex.h"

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
    int n = 0;
    for (const std::string &l : cg_lines)
        if (l.find(text) != std::string::npos)
            n++;
    return n;
}

void CodegenTest::SetUp()
{
    for (const char *v : {"OVC_ERR_FORMAT", "OVC_WARN_FORMAT", "OVC_MSG_FORMAT"})
        unsetenv(v);
    alert_reset();
    cg_lines.clear();
    set_alert_output(capture);
    cmode_reset();
    lex_reset();
    cg_settings_reset();
    cg_interim_reset();
    sym_reset();
    symInit();
}

void CodegenTest::TearDown()
{
    set_alert_output(nullptr);
}

sym_symbol_t *makeSym(const char *name, const char *type)
{
    sym_symbol_t *s = symFindOrCreate(name);
    s->s_type = typeParse(type);
    return s;
}

#include "stringcache.h"
#include "struct_fixture.h"

sym_type_t *structOf(const std::vector<Memb> &members, bool isUnion, const char *tag)
{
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
        s->s_idx = vec_size(t->t_list);
        if (m.width >= 0) {
            s->s_isbitfield = 1;
            s->s_bitwidth = static_cast<uint64_t>(m.width);
        }
        vec_add(t->t_list, s);
    }
    return t;
}
