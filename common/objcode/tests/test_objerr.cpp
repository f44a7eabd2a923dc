/*
 * Exercises the error list: codes are added with whatever context they need, read back by index,
 * and turned into text. A table of cases fixes the wording for many codes, and the other tests
 * cover order, clearing, reuse of entries, calls without a list and printing. Each test creates
 * its own lists and releases them with objerr_free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objerr.h"

namespace {

// The add member is a plain function pointer, so the lambdas can't capture anything and get the
// list as their argument. The what member only labels a failing case.
struct ErrTextCase {
    const char *what;
    void (*add)(objerr_t *);
    const char *text;
};

TEST(ObjErr, EntriesFormatWithTheirContext)
{
    // The number and types of the arguments depend on the code: 23 takes a record number, a name
    // and a detail, 9 a long file position, 5 two unsigned values. The u and L suffixes and the
    // cast on nullptr fix those types, so keep them when adding cases. Reading errors join the
    // detail with " - ", the two generation errors with " = ".
    const ErrTextCase cases[] = {
        {"psect conflict", [](objerr_t *l) { objerr_add(l, 23, 4u, "text", "conflicting psect flags"); },
         "Error reading object-code psect information: record 4, psect \"text\" - conflicting psect flags"},
        {"relocation read", [](objerr_t *l) { objerr_add(l, 30, 7u, "invalid relocation"); },
         "Error reading object-code relocation information: record 7 - invalid relocation"},
        {"relocation generation", [](objerr_t *l) { objerr_add(l, 49, 3u, "reloc offset too large"); },
         "Error generating a RELOC record: record 3 = reloc offset too large"},
        {"ident generation", [](objerr_t *l) { objerr_add(l, 31, 0u, "machine name too long"); },
         "Error generating an IDENT record: record 0 = machine name too long"},
        {"text clash", [](objerr_t *l) { objerr_add(l, 50, "psect \"code\" text", 0x1234u); },
         "Clash in psect text data: psect \"code\" text @ 0x1234"},
        {"file position", [](objerr_t *l) { objerr_add(l, 9, 517L); },
         "IO error with object-code record data: file pos 517"},
        {"record id", [](objerr_t *l) { objerr_add(l, 4, 24u); }, "Bad object-code record id, id = 24"},
        {"excess data", [](objerr_t *l) { objerr_add(l, 5, 3u, 513u); },
         "Excess object-code record data, header = 3 size = 513"},
        {"symbol", [](objerr_t *l) { objerr_add(l, 22, 2u, 5u, "bad symbol flags"); },
         "Error reading object-code symbol information: record 2, symbol 5 - bad symbol flags"},
        {"segment", [](objerr_t *l) { objerr_add(l, 27, 1u, "seg", "duplicate segment"); },
         "Error reading object-code segment information: record 1, segment \"seg\" - duplicate segment"},
        {"start", [](objerr_t *l) { objerr_add(l, 26, 8u, "conflicting start offset"); },
         "Error reading object-code start/entry-point information: record 8 - conflicting start offset"},
        {"plain", [](objerr_t *l) { objerr_add(l, 13); }, "Symbol flag(s) is/are incompatible"},
        {"no producer", [](objerr_t *l) { objerr_add(l, 21); }, "Object-code version is unsupported"},
        {"missing detail", [](objerr_t *l) { objerr_add(l, 28, 1u, static_cast<const char *>(nullptr)); },
         "Error reading object-code function information: record 1 - (null)"},
        {"unknown code", [](objerr_t *l) { objerr_add(l, 61); }, "Unknown"},
    };
    for (const ErrTextCase &c : cases) {
        // A fresh list for each case means that index 0 is the entry just added.
        objerr_t *list = objerr_new();
        c.add(list);
        ASSERT_EQ(objerr_count(list), 1u) << c.what;
        objerr_entry_t e = objerr_get(list, 0);
        EXPECT_STREQ(objerr_toString(&e), c.text) << c.what;
        objerr_free(list);
    }
}

TEST(ObjErr, ListKeepsOrderAndLastCode)
{
    objerr_t *list = objerr_new();
    EXPECT_EQ(objerr_lastCode(list), 0u);
    // Code 0 means no error, so adding it leaves the list empty.
    objerr_add(list, 0);
    EXPECT_EQ(objerr_count(list), 0u);
    objerr_add(list, 11);
    objerr_add(list, 4, 30u);
    EXPECT_EQ(objerr_count(list), 2u);
    // The last code is that of the newest entry, while index 0 stays the oldest.
    EXPECT_EQ(objerr_lastCode(list), 4u);
    EXPECT_EQ(objerr_get(list, 0).code, 11u);
    EXPECT_EQ(objerr_get(list, 1).number, 30u);
    EXPECT_STREQ(objerr_get(list, 1).message, "Bad object-code record id");

    // An index equal to the count is already out of range. The result is still a usable entry, one
    // that carries code 10 and its message.
    objerr_entry_t past = objerr_get(list, 2);
    EXPECT_EQ(past.code, 10u);
    EXPECT_STREQ(objerr_toString(&past), "Bad index specified");

    objerr_clear(list);
    EXPECT_EQ(objerr_count(list), 0u);
    EXPECT_EQ(objerr_lastCode(list), 0u);
    // Entries come back from the cache zero-filled.
    objerr_add(list, 12);
    // Code 12 is added without context, so a number such as the 30 stored before the clear must
    // not show through.
    objerr_entry_t reused = objerr_get(list, 0);
    EXPECT_EQ(reused.number, 0u);
    EXPECT_EQ(reused.detail, nullptr);
    objerr_free(list);
}

TEST(ObjErr, MissingListIsIgnored)
{
    // Without a list, adding does nothing and the queries give neutral answers, so callers needn't
    // test for null first.
    objerr_add(nullptr, 4, 1u);
    EXPECT_EQ(objerr_count(nullptr), 0u);
    EXPECT_EQ(objerr_lastCode(nullptr), 0u);
    EXPECT_EQ(objerr_get(nullptr, 0).code, 10u);
    EXPECT_EQ(objerr_free(nullptr), 0);
    // 60 still has a text of its own and 61 doesn't, which marks the upper end of the known codes.
    EXPECT_STREQ(objerr_text(60), "Invalid relocation specification");
    EXPECT_STREQ(objerr_text(61), "Unknown");
    EXPECT_STREQ(objerr_text(11), "Record contains insuffient data");
}

std::string printed(const objerr_t *list)
{
    // open_memstream sets buf and len reliably only after a flush or close, so fclose must come
    // before the string is built. The buffer then belongs to the caller, hence the free.
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    objerr_print(list, f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(ObjErr, Print)
{
    objerr_t *list = objerr_new();
    EXPECT_EQ(printed(list), "Empty\n");
    objerr_add(list, 1);
    // Position 0 is a real value and has to be printed, not dropped as if it were missing.
    objerr_add(list, 7, 0L);
    EXPECT_EQ(printed(list), "[0] Null pointer\n[1] IO error with object-code record length: file pos 0\n");
    objerr_free(list);
}

} // namespace
