// The frame pages of the HTML compilation report: one picture per step,
// each linking to the page the step's pass writes.
#include <string>
#include <vector>

#include "alert.h"
#include "html.h"
#include "main.h"
#include "options.h"
#include "osdep.h"
#include "osdep_path.h"
#include "registry.h"
#include "state.h"
#include "stringcache.h"
#include "util.h"

namespace {

// Writes a set of small HTML pages that together draw the build as a flow diagram, with pictures
// linking to the pages named after each step. main_writeReport finishes each inner page before it
// opens the next, since the html calls take no page handle, and ends with the index, whose iframes
// show the stage pages. The index stays open on return, and main_closeReport ends it later. What
// the two share is the state below: the directory, the path of the current page and whether the
// index is open.
std::string report_dir;
// Set once index.html has opened, so main_closeReport does nothing after a failed open or on a
// second call.
bool index_open;

const char *image(const char *png)
{
    // Without a data directory the bare picture name is used, which a browser resolves beside the
    // page.
    const char *dat = reg_instdir(REG_DAT);
    return dat ? strcache_path_join(dat, png) : png;
}

// A pass's page: the file's base name with the stage as its extension.
const char *stagePage(const std::string &file, const char *stage)
{
    return util_replaceExt(osd_basename(file.c_str()), strcache_printf("%s.html", stage));
}

const char *outputPage(const char *stage)
{
    // The whole-program steps are named after the output: out/app.hex with "cgen" links to
    // app.cgen.html.
    return stagePage(co.outname, stage);
}

void cell(const char *png, const char *page, const char *title = nullptr)
{
    const char *img = title ? html_imageTitleText(image(png), title) : html_imageText(image(png));
    // The finished markup goes through "%s" so that a percent sign in a path is not read as a
    // conversion.
    html_tableCell("%s", html_linkText(page, img));
}

void frame(const char *name, const char *page, int width, int height)
{
    html_tableCell("<iframe name=\"%s\" src=\"%s\" width=\"%d\" height=\"%d\" frameborder=\"0\" scrolling=\"auto\">\n"
                   "</iframe>",
                   name, html_escape(page), width, height);
}

// The page open now, named in the message of a write that failed.
const char *page_path;

bool open(const char *name, const char *title)
{
    // Recorded before the attempt to open, because close_page needs the path for its message.
    page_path = strcache_path_join(report_dir.c_str(), name);
    return html_open(page_path, title, nullptr, "udf_styles.css") != nullptr;
}

// A page that could not be written fails the run.
void close_page()
{
    if (!html_close())
        alert_noloc(413, page_path);
}

} // namespace

void main_writeReport(const char *dir)
{
    report_dir = dir && *dir ? dir : "html";
    osd_ensure_dir(report_dir.c_str());
    for (auto it = co.csrc.rbegin(); it != co.csrc.rend(); ++it) {
        const char *base = osd_basename(it->c_str());
        // A page that cannot be opened costs just this source its row. The frames of
        // first_stage_c.html build their names with the same pattern, so the two must change
        // together.
        if (!open(strcache_printf("%s_first_stage.html", base), "First stage of compilation for C code"))
            continue;
        html_startTable(5);
        // The source's own page keeps the extension, main.c.html, where the steps after it replace
        // it, as in main.pre.html.
        cell("c_source.png", strcache_printf("%s.html", base), it->c_str());
        cell("preprocessor.png", stagePage(*it, "macrion"));
        cell("pre_file.png", stagePage(*it, "pre"));
        cell("parser.png", stagePage(*it, "parser"));
        cell("p1_file.png", stagePage(*it, "p1"));
        html_endTable();
        close_page();
    }
    if (open("second_stage_c.html", "Second stage of compilation for C code")) {
        html_startTable(4);
        cell("code_generator.png", outputPage("cgen"));
        cell("as_file.png", outputPage("as"));
        cell("assembler_with_lst.png", outputPage("assem"));
        cell("obj_file.png", outputPage("obj.dmp"));
        html_endTable();
        close_page();
    }
    if (open("link.html", "Link stage of compilation for all code")) {
        html_startTable(2);
        cell("linker.png", outputPage("link"));
        cell("hex_file.png", outputPage("hex"));
        html_endTable();
        close_page();
    }
    if (open("assem_stage.html", "Compilation for assembly code")) {
        html_startTable(3);
        cell("as_source.png", "startup.as.html", "startup.as");
        cell("assembler.png", "startup.assem.html");
        cell("obj_file.png", "startup.obj.dmp.html");
        for (auto it = co.asmsrc.rbegin(); it != co.asmsrc.rend(); ++it) {
            cell("as_source.png", strcache_printf("%s.html", osd_basename(it->c_str())), it->c_str());
            cell("assembler.png", stagePage(*it, "assem"));
            cell("obj_file.png", stagePage(*it, "obj.dmp"));
        }
        html_endTable();
        close_page();
    }
    const std::vector<std::string> &firsts = cf.f_pass1 ? co.csrc : co.p1files;
    if (!firsts.empty() && open("first_stage_c.html", "First stage of compilation for C code")) {
        // One column per entry puts the frames side by side in a single row.
        html_startTable(static_cast<unsigned>(firsts.size()));
        for (auto it = firsts.rbegin(); it != firsts.rend(); ++it)
            frame("First stage C", strcache_printf("%s_first_stage.html", osd_basename(it->c_str())), 470, 90);
        html_endTable();
        close_page();
    }
    if (!open("index.html", "Universal Debug Resource"))
        return;
    index_open = true;
    html_setClass("flow_diagram");
    html_startTable(3);
    // The blank cells hold the three-column grid: blank, listing and map, then the three stages,
    // then blank and the assembly stage.
    html_tableCell("%s", "");
    if (ov.asmlist)
        cell("lst_file.png", outputPage("lst"));
    else
        html_tableCell("%s", "");
    if (ov.mapfile)
        cell("map_file.png", outputPage("map"));
    else
        html_tableCell("%s", "");
    frame("First stage C", "first_stage_c.html", 500, 180);
    frame("Second stage C", "second_stage_c.html", 455, 180);
    frame("Link", "link.html", 320, 180);
    html_tableCell("%s", "");
    frame("Link", "assem_stage.html", 320, 180);
    // Just the table ends here. The page and its class stay open, so no other page may be started
    // before main_closeReport.
    html_endTable();
}

void main_closeReport()
{
    if (!index_open)
        return;
    html_clearClass();
    close_page();
    index_open = false;
}
