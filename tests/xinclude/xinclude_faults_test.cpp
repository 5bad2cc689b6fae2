// Inclusion loops end at the first repeat, included nodes get the include
// element's parent and live in the host, and processing holds up when
// memory runs out.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/tree/root_registry.h"
#include "support/alloc_failure.h"
#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::expected;
using xitest::host;
using xitest::include;

class XIncludeFaults : public xitest::XIncludeFiles {};

const std::string kXiDecl = "xmlns:xi=\"http://www.w3.org/2001/XInclude\"";

TEST_F(XIncludeFaults, AnInclusionLoopIsFatalEvenWithAFallback) {
  // a.xml includes itself: without the chain this would nest 32 levels
  // deep.
  const std::string self = "<a " + kXiDecl + "><xi:include href=\"a.xml\"><xi:fallback>loop</xi:fallback></xi:include></a>";
  write("a.xml", self);
  EXPECT_EQ(include(self, path("a.xml")), "<rc -5>");
  // Processed without knowing its own name: the loop shows one level down.
  EXPECT_EQ(include(self, path("")), "<rc -5>");
  EXPECT_NE(std::string(quorvel_last_error()).find("inclusion loop"), std::string::npos);
  // Through another document: b includes c, c includes b.
  write("b.xml", "<b " + kXiDecl + "><xi:include href=\"c.xml\"/></b>");
  write("c.xml", "<c " + kXiDecl + "><xi:include href=\"b.xml\"><xi:fallback>cycle</xi:fallback></xi:include></c>");
  EXPECT_EQ(include(host("<xi:include href=\"b.xml\"/>"), path("h.xml")), "<rc -5>");
  // Within one document: an include that selects its own ancestor.
  EXPECT_EQ(include("<r " + kXiDecl + "><s xml:id=\"s\"><xi:include xpointer=\"s\"/></s></r>", path("h.xml")),
            "<rc -5>");
  // The same document twice side by side is no loop.
  write("leaf.xml", "<leaf/>");
  EXPECT_EQ(include(host("<xi:include href=\"leaf.xml\"/><xi:include href=\"leaf.xml\"/>"), path("h.xml")),
            expected("<leaf/><leaf/>"));
}

TEST_F(XIncludeFaults, NestingDeeperThanThirtyTwoDocumentsIsFatal) {
  // n1 includes n2, which includes n3, and so on.
  for (int i = 1; i <= 40; ++i) {
    std::string text = "<n ";
    text.append(kXiDecl).append("><xi:include href=\"n").append(std::to_string(i + 1)).append(".xml\"/></n>");
    std::string name = "n";
    name.append(std::to_string(i)).append(".xml");
    write(name, text);
  }
  QuorvelDocument *doc = xitest::parse(host("<xi:include href=\"n1.xml\"/>"));
  ASSERT_EQ(quorvel_xinclude_process(doc, path("h.xml").c_str()), QUORVEL_ERROR_INVALID);
  EXPECT_NE(std::string(quorvel_last_error()).find("nest deeper"), std::string::npos);
  // The outer include element stays in place.
  QuorvelXPathResult *left = quorvel_xpath_eval(doc, nullptr, "//*[local-name()='include']");
  ASSERT_NE(left, nullptr);
  ASSERT_EQ(quorvel_xpath_result_count(left), 1u);
  EXPECT_STREQ(quorvel_xinclude_get_href(quorvel_xpath_result_get(left, 0)), "n1.xml");
  quorvel_xpath_result_free(left);
  quorvel_document_free(doc);
}

TEST_F(XIncludeFaults, IncludedNodesHangBelowTheIncludeElementsParent) {
  write("t.xml", "<t><a><deep>x</deep></a><b/></t>");
  QuorvelDocument *doc = xitest::parse(host("<p><xi:include href=\"t.xml\"/><xi:include href=\"t.xml\" "
                                            "xpointer=\"element(/1/1)\"/></p>"));
  ASSERT_EQ(quorvel_xinclude_process_flags(doc, path("h.xml").c_str(), nullptr, xitest::kNoFixUp), 0);
  QuorvelNode *p = quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(doc)));
  QuorvelNode *whole = quorvel_node_first_child(p);
  ASSERT_NE(whole, nullptr);
  QuorvelNode *selected = quorvel_node_next_sibling(whole);
  ASSERT_NE(selected, nullptr);
  for (QuorvelNode *included : {whole, selected}) {
    EXPECT_EQ(quorvel_node_parent(included), p);
    EXPECT_EQ(quorvel_element_get_document(quorvel_node_as_element(included)), doc);
  }
  EXPECT_EQ(quorvel_node_previous_sibling(selected), whole);
  // Paths that climb out of the included content reach the host's tree.
  QuorvelXPathResult *up = quorvel_xpath_eval(doc, nullptr, "count(//deep[ancestor::p])");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(quorvel_xpath_result_number(up), 2.0);
  quorvel_xpath_result_free(up);
  // The host can be edited around and inside the included nodes.
  EXPECT_EQ(quorvel_node_unlink(whole), 0);
  EXPECT_EQ(xitest::root_text(doc), expected("<p><a><deep>x</deep></a></p>"));
  quorvel_document_free(doc);
}

TEST_F(XIncludeFaults, ProcessingUnderAllocationFailures) {
  write("sub/b.xml", "<b " + kXiDecl + " xml:base=\"q/\"><xi:include href=\"../c.txt\" parse=\"text\"/></b>");
  write("sub/c.txt", "text");
  write("t.xml", "<t><a id=\"i\"/><b/></t>");
  const std::string doc = host("<s xml:base=\"sub/\"><xi:include href=\"b.xml\"/></s>"
                               "<xi:include href=\"t.xml\" xpointer=\"xmlns(p=urn:p) element(i)\"/>"
                               "<xi:include href=\"none.xml\"><xi:fallback><f/></xi:fallback></xi:include>");
  const std::string full = expected("<s xml:base=\"sub/\"><b " + kXiDecl + " xml:base=\"q/\">text</b></s><a id=\"i\"/><f/>");
  ASSERT_EQ(include(doc, path("h.xml")), full);
  long points = qvtest::run_with_alloc_failures([&](long) {
    QuorvelDocument *d = xitest::parse(doc);
    if (!d) return;
    int rc = quorvel_xinclude_process_flags(d, path("h.xml").c_str(), nullptr, xitest::kNoFixUp);
    EXPECT_TRUE(rc == 0 || qvtest::alloc_failure_fired()) << rc;
    // Whatever failed, the tree is whole and serializes; a run without
    // failure gives the full result.
    std::string text = xitest::root_text(d);
    if (!qvtest::alloc_failure_fired()) {
      EXPECT_EQ(text, full);
    }
    quorvel_document_free(d);
  });
  EXPECT_GT(points, 10);
}

// A loader that hands out malloc'd copies of one text, as the loader
// contract asks.
int malloc_loader(const char *, void *user_data, char **content, size_t *length) {
  const auto *text = static_cast<const std::string *>(user_data);
  *content = static_cast<char *>(std::malloc(text->size() + 1));
  if (*content == nullptr) return 0;
  std::memcpy(*content, text->c_str(), text->size() + 1);
  *length = text->size();
  return 1;
}

// Every block the library takes from its allocation hooks goes back to
// them (the bytes of an included file among them), and the loader's
// malloc'd buffers go back to free, not to the hooks: under counting hooks
// the two counts meet once the document is gone.
TEST_F(XIncludeFaults, ResourceBuffersGoBackWhereTheyCameFrom) {
  write("x.xml", "<x/>");
  write("t.txt", "text");
  const std::string loaded = "<y/>";
  QuorvelXIncludeOptions with_loader{};
  with_loader.loader = malloc_loader;
  with_loader.user_data = const_cast<std::string *>(&loaded);
  struct Row {
    const char *body;
    const QuorvelXIncludeOptions *options;
    const char *expected;
  };
  const Row rows[] = {
      {"<xi:include href=\"x.xml\"/>", nullptr, "<x/>"},
      {"<e><xi:include href=\"t.txt\" parse=\"text\"/></e>", nullptr, "<e>text</e>"},
      {"<xi:include href=\"x.xml\"/>", &with_loader, "<y/>"},
      {"<e><xi:include href=\"t.txt\" parse=\"text\"/></e>", &with_loader, "<e>&lt;y/&gt;</e>"},
  };
  for (const Row &row : rows) {
    long allocations = 0, frees = 0;
    std::string text;
    {
      qvtest::ScopedHooks hooks;
      QuorvelDocument *d = xitest::parse(host(row.body));
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(quorvel_xinclude_process_flags(d, path("h.xml").c_str(), row.options, xitest::kNoFixUp), 0);
      text = xitest::root_text(d);
      quorvel_document_free(d);
      allocations = qvtest::ScopedHooks::allocations();
      frees = qvtest::ScopedHooks::frees();
    }
    EXPECT_EQ(text, expected(row.expected)) << row.body;
    EXPECT_EQ(allocations, frees) << row.body << (row.options ? " with a loader" : " from files");
  }
}

}  // namespace

namespace {

// Content that leaves the scope of its declarations (a fallback moved out
// of its include element, an element picked out of an included document)
// keeps its namespaces: the text re-parses into the same names.
class XIncludeNamespaces : public xitest::XIncludeFiles {};

TEST_F(XIncludeNamespaces, MovedAndIncludedContentKeepsItsNamespaces) {
  write("inc.xml", "<doc xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:item id=\"x\"><plain/></p:item></doc>");
  const struct {
    const char *body;
    const char *written;
  } cases[] = {
      {"<xi:include href=\"missing.xml\" xmlns:p=\"urn:p\"><xi:fallback><p:b/></xi:fallback></xi:include>",
       "<p:b xmlns:p=\"urn:p\"/>"},
      {"<xi:include href=\"missing.xml\" xmlns=\"urn:d\"><xi:fallback><b/></xi:fallback></xi:include>",
       "<b xmlns=\"urn:d\"/>"},
      {"<xi:include href=\"inc.xml\" xpointer=\"element(/1/1)\"/>",
       "<p:item xmlns:p=\"urn:p\" xmlns=\"urn:d\" id=\"x\"><plain/></p:item>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(xitest::include(xitest::host(c.body), path("h.xml")), xitest::expected(c.written));
  }
}

}  // namespace
