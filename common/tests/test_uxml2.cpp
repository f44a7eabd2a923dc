/*
 * Checks an XML reader and writer against each other through streams that live in memory. parse
 * turns a string into a node tree and written turns a tree back into a string, so the tests can
 * compare whole documents as text. A document that is refused gives a null tree; otherwise the
 * test owns the tree and frees it at the root. The later tests build trees by hand to fix the
 * exact layout and the repair of names and characters that XML does not allow.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "uxml2.h"
#include "vector.h"

namespace {

// The line the writer puts before the root element. The reader refuses documents without a
// declaration, so inputs need one as well.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// fmemopen wants a non-const buffer, but mode "r" does not write to it. The stream is closed
// before the tree is used, so nodes must not depend on it.
uxml_node_t *parse(const std::string &text)
{
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    uxml_node_t *root = uxml_read(f);
    fclose(f);
    return root;
}

std::string written(const uxml_node_t *root)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    EXPECT_TRUE(uxml_write(root, f));
    // open_memstream sets buf and len for good only on a flush or close, so the stream is closed
    // before they are read. The buffer then belongs to the caller.
    fclose(f);
    std::string out(buf, len);
    free(buf);
    return out;
}

uxml_node_t *child(const uxml_node_t *n, uint32_t i)
{
    return static_cast<uxml_node_t *>(vec_elementAt(n->children, i));
}

TEST(Uxml, ReadsWhatItWrites)
{
    std::string doc = decl + "<memory device=\"18F\" kind=\"summary\">\n"
                             "  <space name=\"program\">\n"
                             "    <used>1234</used>\n"
                             "    <free/>\n"
                             "  </space>\n"
                             "  <note>a &lt; b &amp;&amp; c &gt; d</note>\n"
                             "</memory>\n";
    uxml_node_t *root = parse(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(uxml_name(root), "memory");
    // The line ends and indentation between the children do not count as text of the parent.
    EXPECT_STREQ(uxml_text(root), "");
    EXPECT_STREQ(uxml_attribute_value(uxml_find_attribute(root, "kind")), "summary");
    EXPECT_EQ(uxml_find_attribute(root, "Kind"), nullptr);
    ASSERT_EQ(vec_size(root->children), 2u);
    EXPECT_STREQ(uxml_text(child(child(root, 0), 0)), "1234");
    EXPECT_STREQ(uxml_name(child(child(root, 0), 1)), "free");
    EXPECT_STREQ(uxml_text(child(root, 1)), "a < b && c > d");
    std::string back = written(root);
    uxml_free(root);
    // Children of an element without attributes follow its start tag.
    EXPECT_EQ(back, decl + "<memory device=\"18F\" kind=\"summary\">\n"
                           "  <space name=\"program\">\n"
                           "    <used>1234</used>\n"
                           "    <free/>\n"
                           "  </space>\n"
                           "  <note>a &lt; b &amp;&amp; c &gt; d</note>\n"
                           "</memory>\n");
}

TEST(Uxml, DocumentsRefused)
{
    // The reader is stricter than XML in places: single quotes in the declaration, spaces around
    // "=" and a space before the ">" of an end tag are all refused. The rest are a missing
    // declaration or root, text before the root, bad quoting, crossed tags and input that ends too
    // early.
    const char *cases[] = {
        "<?xml version='1.0'?>\n<a/>\n",
        "<root/>\n",
        "",
        "<?xml version=\"1.0\"?>\ntext<a/>\n",
        "<?xml version=\"1.0\"?>\n<a x = \"1\"/>\n",
        "<?xml version=\"1.0\"?>\n<a x =\"1\"/>\n",
        "<?xml version=\"1.0\"?>\n<a x=1/>\n",
        "<?xml version=\"1.0\"?>\n<a x=\"1/>\n",
        "<?xml version=\"1.0\"?>\n<a><b></a></b>\n",
        "<?xml version=\"1.0\"?>\n<a>text\n",
        "<?xml version=\"1.0\"?>\n<a></a >\n",
        "<?xml version=\"1.0\"?>\n<a/ >\n",
        "<?xml version=\"1.0\"?>\n<a><!-- open\n",
    };
    for (const char *c : cases)
        EXPECT_EQ(parse(c), nullptr) << c;
}

TEST(Uxml, CommentsTextsEntitiesAndAttributes)
{
    // In attributes, unlike the declaration, single quotes are accepted, and a name without a
    // value reads as an empty one. The comment adds neither a child nor text, and what follows the
    // root's end tag is ignored.
    uxml_node_t *root = parse("<?xml version=\"1.0\"?>\n"
                              "<a one='x&quot;y' two=\"it's\" flag>\n"
                              "  <b/>\n"
                              "  <!-- between -->\n"
                              "  <c>&unknown; &apos;q&apos;</c>\n"
                              "  <!x>y</!x>\n"
                              "</a>trailing");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(vec_size(root->attributes), 3u);
    EXPECT_STREQ(uxml_attribute_value(uxml_find_attribute(root, "one")), "x\"y");
    EXPECT_STREQ(uxml_attribute_value(uxml_find_attribute(root, "two")), "it's");
    EXPECT_STREQ(uxml_attribute_value(uxml_find_attribute(root, "flag")), "");
    EXPECT_STREQ(uxml_text(root), "");
    ASSERT_EQ(vec_size(root->children), 3u);
    // An unknown entity becomes "~" and does not fail the document.
    EXPECT_STREQ(uxml_text(child(root, 1)), "~ 'q'");
    // "<!" that opens no comment is read as it stands.
    EXPECT_STREQ(uxml_name(child(root, 2)), "!x");
    uxml_free(root);

    root = parse("<?xml version=\"1.0\"?>\n<a>one<b/>two</a>");
    ASSERT_NE(root, nullptr);
    // The text on both sides of a child is joined, so its position relative to <b/> is lost.
    EXPECT_STREQ(uxml_text(root), "onetwo");
    uxml_free(root);
}

TEST(Uxml, CdataSectionsReadAsTheyStand)
{
    // "]]>" cannot stand inside one section, so it is split over two: the first ends after "]]"
    // and the second starts with ">". Markup and &amp; inside stay as typed.
    uxml_node_t *root = parse(decl + "<a>x <![CDATA[<b>&amp; ]]]]><![CDATA[> y]]>z</a>");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(uxml_text(root), "x <b>&amp; ]]> yz");
    EXPECT_EQ(vec_size(root->children), 0u);
    uxml_free(root);
    EXPECT_EQ(parse(decl + "<a><![CDATA[open</a>"), nullptr);
}

TEST(Uxml, WriterLayout)
{
    uxml_node_t *root = uxml_new("root");
    uxml_node_t *plain = uxml_new("plain");
    uxml_add_child(plain, uxml_new("leaf"));
    uxml_add_child(root, plain);
    uxml_node_t *marked = uxml_new("marked");
    uxml_attr_t *a = uxml_new_attribute("k");
    uxml_set_attribute_value(a, "v");
    uxml_add_attribute(marked, a);
    uxml_add_child(root, marked);
    uxml_node_t *texted = uxml_new("t");
    uxml_set_text(texted, "it's");
    uxml_add_child(root, texted);
    EXPECT_EQ(written(root), decl + "<root>\n"
                                    "  <plain>    <leaf/>\n"
                                    "</plain>\n"
                                    "  <marked k=\"v\"/>\n"
                                    "  <t>it's</t>\n"
                                    "</root>\n");

    // Once removed, the node is no longer freed with the root and needs its own uxml_free.
    uxml_remove_child(root, plain);
    uxml_free(plain);
    vec_t *kids = uxml_children(root);
    EXPECT_EQ(vec_size(kids), 2u);
    // The list is freed right after this, yet the tree keeps its two children, so the entries must
    // be copied and not the list taken over.
    uxml_set_children(root, kids);
    EXPECT_EQ(vec_size(root->children), 2u);
    vec_free(kids);
    uxml_free(root);

    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    uxml_node_t *big = uxml_new("big");
    uxml_set_text(big, std::string(100000, 'x').c_str());
    // Writes to /dev/full fail for lack of space. Without a buffer the error arises inside
    // uxml_write and not first at fclose. The mode must be set before any output.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(uxml_write(big, full));
    fclose(full);
    uxml_free(big);
}

TEST(Uxml, WritesWellFormedXmlWhateverTheTextHolds)
{
    uxml_node_t *root = uxml_new("9 bad name");
    // The literals are split because a hex escape takes in all hex digits that follow: "\x01b"
    // would be one character.
    uxml_set_text(root, "a\x01" "b\xff" "c]]>\t\xe2\x82\xac");
    for (const char *n : {"x", "x", "", "a<b"}) {
        uxml_attr_t *a = uxml_new_attribute(n);
        uxml_set_attribute_value(a, "\"&\x02");
        uxml_add_attribute(root, a);
    }
    uxml_add_child(root, uxml_new("\xc3\xa9t\xc3\xa9"));
    std::string out = written(root);
    // The leading digit gets a "_" in front and bad name characters become "_". The second x is
    // left out, as a repeated attribute is not well formed. Bytes that are not valid text turn
    // into U+FFFD, while the tab and the euro sign pass unchanged.
    EXPECT_EQ(out, decl + "<_9_bad_name x=\"&quot;&amp;\xEF\xBF\xBD\" _=\"&quot;&amp;\xEF\xBF\xBD\" "
                          "a_b=\"&quot;&amp;\xEF\xBF\xBD\">"
                          "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c]]&gt;\t\xe2\x82\xac\n"
                          "  <\xc3\xa9t\xc3\xa9/>\n"
                          "</_9_bad_name>\n");
    uxml_free(root);
    uxml_node_t *again = parse(out);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(uxml_name(again), "_9_bad_name");
    uxml_free(again);
}

} // namespace
