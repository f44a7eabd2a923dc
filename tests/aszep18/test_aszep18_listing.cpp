// aszep18 -L: the listing against golden files (the listing time of the
// page headers left out), the relocatable listing read back by the object
// library, and the LISTRELOC record of the object naming both.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "objcode.h"
#include "program_run.h"
#include "scratch.h"

namespace {

const std::string LISTING_BIN = QV8_VERSION_DIR "/zep/bin/";

class Aszep18Listing : public testing::Test {
protected:
    Outcome run(std::vector<std::string> args)
    {
        return run_program(LISTING_BIN + "aszep18", std::move(args), s_.path());
    }
    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    // The listing with the time of its headers replaced by "TIME".
    std::string listing(const std::string &name)
    {
        static const std::regex time("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
        return std::regex_replace(file(name), time, "TIME");
    }
    void golden(const std::string &listing_name, const std::string &golden_name)
    {
        const std::string path = QV8_TEST_DATA "/aszep18/golden/" + golden_name;
        const std::string got = listing(listing_name);
        if (getenv("QV8_UPDATE_GOLDEN"))
            write_file(path, got);
        EXPECT_EQ(got, read_file(path)) << golden_name;
    }
    // The records of a relocatable listing or object read back; false on an
    // object error.
    bool read_back(const std::string &name, objcode_t *obj)
    {
        FILE *f = fopen((s_ / name).c_str(), "rb");
        if (!f)
            return false;
        const bool ok = objcode_read(obj, f);
        fclose(f);
        return ok;
    }
    ScratchDir s_;
};

const char *PROGRAM = "\ttitle\t\"Listing test\"\n"
                      "\tglobal\t_main,ext\n"
                      "\tpsect\ttext,class=CODE,reloc=2\n"
                      "_main:\n"
                      "\tds\t16\n"
                      ";; a remark\n"
                      "\tmovlw\t5\n"
                      "\tcall\text\n"
                      "K\tequ\t12h\n"
                      "\tmovlw\tK\n"
                      "\tgoto\t_main\n"
                      "unused:\n"
                      "\tdw\t1234h,ext\n"
                      "\tmovlw\t1\t; a comment long enough to go past the width of the page, so that it is continued\n"
                      "\tpsect\tfixed,abs,ovrld,class=CODE\n"
                      "\torg\t100h\n"
                      "\tmovlw\t2\n";

TEST_F(Aszep18Listing, ListingAndRelocatableListing)
{
    put("p.as", PROGRAM);
    const Outcome r = run({"-18f452", "-L", "-T80", "p.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    golden("p.lst", "listing.lst");
    objcode_t *rlf = objcode_new();
    EXPECT_TRUE(read_back("p.rlf", rlf)) << "relocatable listing";
    objcode_free(rlf);
    objcode_t *obj = objcode_new();
    ASSERT_TRUE(read_back("p.obj", obj));
    ASSERT_EQ(objcode_countListings(obj), 1u);
    EXPECT_STREQ(objcode_getListingInput(obj, 0), "p.rlf");
    EXPECT_STREQ(objcode_getListingOutput(obj, 0), "p.lst");
    objcode_free(obj);
}

TEST_F(Aszep18Listing, PagesAndNamedListing)
{
    std::string body = "\tpsect\ttext,class=CODE\n";
    for (int i = 0; i < 20; i++)
        body += "\tincf\t" + std::to_string(0x20 + i) + ",f,c\n";
    put("q.as", body);
    // -F14 is reported and 66 lines are used; -F20 pages every 16 lines
    Outcome r = run({"-18f452", "-Lpages.lst", "-F20", "-T80", "q.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    golden("pages.lst", "pages.lst");
    objcode_t *rlf = objcode_new();
    EXPECT_TRUE(read_back("pages.rlf", rlf));
    objcode_free(rlf);
    objcode_t *obj = objcode_new();
    ASSERT_TRUE(read_back("q.obj", obj));
    ASSERT_EQ(objcode_countListings(obj), 1u);
    EXPECT_STREQ(objcode_getListingInput(obj, 0), "pages.rlf");
    objcode_free(obj);
}

// A listing that cannot be created is reported; the object still comes.
TEST_F(Aszep18Listing, ListingThatCannotBeCreated)
{
    put("a.as", "\tnop\n");
    const Outcome r = run({"-18f452", "-Lno/such/dir/a.lst", "a.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(1219)"), std::string::npos) << r.err;
}

} // namespace
