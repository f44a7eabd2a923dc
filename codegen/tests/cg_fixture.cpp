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
