// Build tool: writes deviceSupport.xml from the device files of a data
// directory (its ini/ files first, then its own, in database order), with a
// second group of QEL names.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "chipinfo.h"
#include "osdep.h"
#include "uxml2.h"

[[noreturn]] void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "mkdevicesupport";
}

namespace {

// The QEL devices the installation names; only their names are known here.
const char *const qel_devices[] = {"QEL328A", "QEL644B", "QEL1284C", "QEL88A", "QEL168A", "QEL3208B"};

void add_device(uxml_node_t *group, const char *name)
{
    uxml_node_t *device = uxml_new("device");
    uxml_attr_t *attr = uxml_new_attribute("name");
    uxml_set_attribute_value(attr, name);
    uxml_add_attribute(device, attr);
    uxml_add_child(group, device);
}

int visit(void *context, chip_info_t *ci)
{
    add_device(static_cast<uxml_node_t *>(context), ci->c_name);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: mkdevicesupport datadir output\n");
        return 2;
    }
    const std::string dat = argv[1];
    uxml_node_t *root = uxml_new("deviceSupport");
    uxml_node_t *zep = uxml_new("zep");
    for (const std::string &dir : {dat + "/ini", dat})
        if (osd_isdir(dir.c_str()))
            chipinfo_forEach(dir.c_str(), zep, visit);
    uxml_add_child(root, zep);
    uxml_node_t *qel = uxml_new("qel");
    for (const char *name : qel_devices)
        add_device(qel, name);
    uxml_add_child(root, qel);
    const std::string part = std::string(argv[2]) + ".part";
    FILE *f = fopen(part.c_str(), "w");
    bool ok = f && uxml_write(root, f);
    if (f && fclose(f) != 0)
        ok = false;
    uxml_free(root);
    if (!ok || rename(part.c_str(), argv[2]) != 0) {
        fprintf(stderr, "mkdevicesupport: cannot write %s\n", argv[2]);
        remove(part.c_str());
        return 1;
    }
    return 0;
}
