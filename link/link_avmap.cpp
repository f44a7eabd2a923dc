// The avmap file: per machine, the memory key of each psect or class, for
// the symbol file.
#include <cctype>
#include <cstring>

#include "alert.h"
#include "link.h"
#include "osdep_path.h"

namespace {

link_state_t &L = link_state;

// Carriage returns count as separators too, so a file with CRLF line ends leaves none at the end
// of a key. Runs of separators give no empty tokens.
std::vector<std::string> tokens(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            i++;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            i++;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// One entry: a psect or class name ("-" the absolute psect, the default)
// and its key.
void entry(const std::vector<std::string> &t, size_t from)
{
    if (t.size() <= from)
        return; // nothing on the line
    const std::string &name = t[from];
    if (t.size() <= from + 1) {
        alert(463);
        return;
    }
    if (name == "-") {
        // The index is taken before the push, so it points at the entry being added. A later "-"
        // line moves it.
        L.avmapDefault = L.avmap.size();
        L.avmap.push_back({"", t[from + 1]});
        return;
    }
    // A name that is neither a psect nor a group by now is dropped, so the symbols must be in the
    // table before the file is read.
    if (!link_findGlobal(name.c_str(), LS_PSECT) && !link_findGlobal(name.c_str(), LS_ISGROUP))
        return;
    L.avmap.push_back({name, t[from + 1]});
}

} // namespace

void link_avmapRead()
{
    L.avmap.clear();
    L.avmapDefault = 0;
    FILE *f = osd_fopen_input(L.opt.V.c_str(), "r");
    if (!f)
        alert(141, "avmap", L.opt.V.c_str());
    bool found = false;
    std::string line;
    for (int c;;) {
        line.clear();
        while ((c = fgetc(f)) != EOF && c != '\n')
            line += char(c);
        if (line.empty() && c == EOF)
            break;
        size_t i = 0;
        while (i < line.size() && line[i] == ' ')
            i++;
        const std::vector<std::string> t = tokens(line);
        if (line[0] == '#' || t.empty())
            continue;
        // After any leading spaces, a tab marks an entry of the current machine; anything else
        // starts a machine line.
        const bool header = line[i] != '\t';
        if (header) {
            if (found)
                break;
            if (strcasecmp(t[0].c_str(), L.machine.c_str()) != 0)
                continue;
            found = true;
            entry(t, 1);
        } else if (found) {
            entry(t, 0);
        }
        // A last line without a newline leaves EOF in c, and is used before the loop ends here.
        if (c == EOF)
            break;
    }
    fclose(f);
    if (!found)
        alert(464);
}

const char *link_avmapLookup(const std::string &name)
{
    for (const auto &e : L.avmap)
        if (e.first == name)
            return e.second.c_str();
    // Without a "-" line the index stays 0, so the first entry kept answers for unlisted names.
    // The pointer returned points into L.avmap and lasts only until that changes.
    if (L.avmapDefault < L.avmap.size())
        return L.avmap[L.avmapDefault].second.c_str();
    return "";
}
