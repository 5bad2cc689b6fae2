// Including documents and texts, fallbacks, remote targets, loaders,
// catalogs and xml:base, through the public interface.
#include <cstring>
#include <string>
#include <vector>

#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::expected;
using xitest::host;
using xitest::include;
using xitest::XIncludeFiles;

class XIncludeProcess : public XIncludeFiles {};

TEST(XIncludeInterface, NullDocumentAndNullOptions) {
  EXPECT_EQ(quorvel_xinclude_process(nullptr, nullptr), -4);
  EXPECT_EQ(quorvel_xinclude_process_opts(nullptr, "a.xml", nullptr), -4);
  // NULL options: local only, so a remote target takes its fallback.
  std::string doc = host("<xi:include href=\"http://example.org/a.xml\"><xi:fallback>off</xi:fallback></xi:include>");
  EXPECT_EQ(include(doc, ""), expected("off"));
  // A document without includes, or without root, is left alone with 0.
  QuorvelDocument *empty = quorvel_document_create();
  EXPECT_EQ(quorvel_xinclude_process(empty, nullptr), 0);
  quorvel_document_free(empty);
  EXPECT_EQ(include("<r><a/></r>", ""), "<r><a/></r>");
}

TEST_F(XIncludeProcess, XmlDocumentsResolveTheirIncludesAgainstTheirOwnDirectory) {
  write("sub/b.xml", "<b xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"c.xml\"/></b>");
  write("sub/c.xml", "<c>deep</c>");
  write("c.xml", "<wrong/>");
  std::string doc = host("<x/><xi:include href=\"sub/b.xml\"/><y/>");
  EXPECT_EQ(include(doc, path("a.xml")), expected("<x/><b xmlns:xi=\"http://www.w3.org/2001/XInclude\"><c>deep</c></b><y/>"));
}

TEST_F(XIncludeProcess, TextIsIncludedAsOneUnchangedTextNode) {
  const std::string bytes = "line <1> & \"two\"\nend";
  write("t.txt", bytes);
  QuorvelDocument *doc = xitest::parse(host("<xi:include href=\"t.txt\" parse=\"text\"/>"));
  ASSERT_EQ(quorvel_xinclude_process(doc, path("a.xml").c_str()), 0);
  QuorvelNode *root = quorvel_element_as_node(quorvel_document_root(doc));
  QuorvelNode *text = quorvel_node_first_child(root);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(quorvel_node_get_type(text), QUORVEL_NODE_TEXT);
  EXPECT_EQ(quorvel_text_node_get_content(text), bytes);
  EXPECT_EQ(quorvel_node_next_sibling(text), nullptr);
  EXPECT_EQ(quorvel_node_parent(text), root);
  quorvel_document_free(doc);
}

TEST_F(XIncludeProcess, FailedIncludesTakeTheFallbackOrStay) {
  write("bad.xml", "<unclosed>");
  write("t.txt", "text");
  struct Case {
    const char *body;
    const char *result;
  } cases[] = {
      // missing file, fallback with elements: they move, other children go
      {"<xi:include href=\"none.xml\"><xi:fallback>a<e/>b<f/></xi:fallback></xi:include>", "<e/><f/>"},
      // fallback with text only: its text content
      {"<xi:include href=\"none.xml\"><xi:fallback>plan <!--c-->B</xi:fallback></xi:include>", "plan B"},
      // no fallback: the include element stays
      {"<xi:include href=\"none.xml\"/>", "<xi:include href=\"none.xml\"/>"},
      // unparsable XML, unknown parse value, text with a pointer, fragment and xpointer together
      {"<xi:include href=\"bad.xml\"><xi:fallback>fb</xi:fallback></xi:include>", "fb"},
      {"<xi:include href=\"t.txt\" parse=\"json\"><xi:fallback>fb</xi:fallback></xi:include>", "fb"},
      {"<xi:include href=\"t.txt\" parse=\"text\" xpointer=\"x\"><xi:fallback>fb</xi:fallback></xi:include>", "fb"},
      {"<xi:include href=\"t.txt#x\" parse=\"text\"><xi:fallback>fb</xi:fallback></xi:include>", "fb"},
      {"<xi:include href=\"bad.xml#x\" xpointer=\"y\"><xi:fallback>fb</xi:fallback></xi:include>", "fb"},
      // an empty href leaves the element untouched, fallback and all
      {"<xi:include href=\"\"><xi:fallback>fb</xi:fallback></xi:include>",
       "<xi:include href=\"\"><xi:fallback>fb</xi:fallback></xi:include>"},
      // a fallback's own include was resolved before it moved
      {"<xi:include href=\"none.xml\"><xi:fallback><g><xi:include href=\"t.txt\" parse=\"text\"/></g></xi:fallback>"
       "</xi:include>",
       "<g>text</g>"},
  };
  for (const Case &c : cases) EXPECT_EQ(include(host(c.body), path("a.xml")), expected(c.result)) << c.body;
}

TEST_F(XIncludeProcess, TheRootIncludeElementIsNeverReplaced) {
  write("b.xml", "<b/>");
  std::string doc = std::string("<xi:include xmlns:xi=\"") + xitest::kNs + "\" href=\"b.xml\"/>";
  EXPECT_EQ(include(doc, path("a.xml")), doc);
}

struct LoaderLog {
  std::vector<std::string> uris;
  int answer = 1;
};

int test_loader(const char *uri, void *user_data, char **content, size_t *length) {
  auto *log = static_cast<LoaderLog *>(user_data);
  log->uris.push_back(uri);
  if (log->answer != 1) return log->answer;
  std::string text = std::string("<from>") + uri + "</from>";
  *content = static_cast<char *>(std::malloc(text.size()));
  std::memcpy(*content, text.data(), text.size());
  *length = text.size();
  return 1;
}

TEST_F(XIncludeProcess, RemoteTargetsGoToTheLoaderOnlyWhenAllowed) {
  const std::string doc = host("<xi:include href=\"ftps://h/x.xml\"><xi:fallback>refused</xi:fallback></xi:include>");
  LoaderLog log;
  QuorvelXIncludeOptions options{test_loader, &log, nullptr, 1, 0};
  EXPECT_EQ(include(doc, "", &options), expected("refused"));
  EXPECT_TRUE(log.uris.empty());
  // Only the lower-case schemes of remote URLs are refused.
  EXPECT_EQ(include(host("<xi:include href=\"HTTP://h/x.xml\"/>"), "", &options), expected("<from>HTTP://h/x.xml</from>"));
  options.local_only = 0;
  EXPECT_EQ(include(doc, "", &options), expected("<from>ftps://h/x.xml</from>"));
  // Relative targets against a remote base keep the scheme and authority.
  EXPECT_EQ(include(host("<xi:include href=\"../c.xml\"/>"), "http://h/a/b/doc.xml", &options),
            expected("<from>http://h/a/c.xml</from>"));
  // A loader that declines: the library reads the file itself.
  write("d.xml", "<d/>");
  log.answer = 0;
  EXPECT_EQ(include(host("<xi:include href=\"d.xml\"/>"), path("a.xml"), &options), expected("<d/>"));
  EXPECT_EQ(log.uris.back(), path("d.xml"));
}

TEST_F(XIncludeProcess, CatalogMapsTargetsWhileNestedReferencesKeepTheUnmappedDirectory) {
  write("real/m.xml", "<m xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"n.xml\"/></m>");
  write("real/n.xml", "<wrong/>");
  write("virtual/n.xml", "<n/>");
  std::string catalog = write("catalog.xml", "<catalog>\n<uri name=\"" + path("virtual/q.xml") + "\" uri=\"elsewhere.xml\"/>\n"
                                             "<uri name='" + path("virtual/m.xml") + "' uri= \"" + path("real/m.xml") +
                                             "\"/>\n<uri name=\"" + path("virtual/m.xml") + "\" uri=\"second.xml\"/>\n</catalog>");
  QuorvelXIncludeOptions options{nullptr, nullptr, catalog.c_str(), 1, 0};
  EXPECT_EQ(include(host("<xi:include href=\"virtual/m.xml\"/>"), path("a.xml"), &options),
            expected("<m xmlns:xi=\"http://www.w3.org/2001/XInclude\"><n/></m>"));
  // A missing catalog file maps nothing.
  std::string missing = path("no-catalog.xml");
  options.catalog = missing.c_str();
  write("virtual/m.xml", "<plain/>");
  EXPECT_EQ(include(host("<xi:include href=\"virtual/m.xml\"/>"), path("a.xml"), &options), expected("<plain/>"));
}

TEST_F(XIncludeProcess, XmlBaseChangesWhereTargetsResolve) {
  write("sub/b.xml", "<b/>");
  write("other/b.xml", "<other/>");
  EXPECT_EQ(include(host("<s xml:base=\"sub/\"><xi:include href=\"b.xml\"/></s>"), path("a.xml")),
            expected("<s xml:base=\"sub/\"><b/></s>"));
  // An absolute xml:base stands on its own.
  std::string absolute = path("other/");
  EXPECT_EQ(include(host("<s xml:base=\"" + absolute + "\"><xi:include href=\"b.xml\"/></s>"), path("a.xml")),
            expected("<s xml:base=\"" + absolute + "\"><other/></s>"));
}

TEST(XIncludeAccessors, IncludeElementsByNamespaceAndLocalName) {
  QuorvelDocument *doc = xitest::parse(
      "<r xmlns:xi='http://www.w3.org/2001/XInclude' xmlns:o='urn:other'>"
      "<xi:include href='h' xpointer='p' encoding='e'/><xi:include parse=''/><o:include href='h'/>"
      "<include xmlns='http://www.w3.org/2001/XInclude' parse='text'/><xi:fallback/></r>");
  ASSERT_NE(doc, nullptr);
  QuorvelNode *n = quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(doc)));
  std::vector<QuorvelNode *> nodes;
  for (; n; n = quorvel_node_next_sibling(n)) nodes.push_back(n);
  ASSERT_EQ(nodes.size(), 5u);
  auto el = [&](size_t i) { return quorvel_node_as_element(nodes[i]); };
  const int include_expected[] = {1, 1, 0, 1, 0};
  const int fallback_expected[] = {0, 0, 0, 0, 1};
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(quorvel_xinclude_is_include_element(nodes[i]), include_expected[i]) << i;
    EXPECT_EQ(quorvel_xinclude_is_fallback_element(nodes[i]), fallback_expected[i]) << i;
  }
  EXPECT_STREQ(quorvel_xinclude_get_href(el(0)), "h");
  EXPECT_STREQ(quorvel_xinclude_get_xpointer(el(0)), "p");
  EXPECT_STREQ(quorvel_xinclude_get_encoding(el(0)), "e");
  EXPECT_STREQ(quorvel_xinclude_get_parse(el(0)), "xml");
  EXPECT_STREQ(quorvel_xinclude_get_parse(el(1)), "xml");
  EXPECT_STREQ(quorvel_xinclude_get_parse(el(3)), "text");
  EXPECT_EQ(quorvel_xinclude_get_href(el(1)), nullptr);
  EXPECT_EQ(quorvel_xinclude_get_href(el(2)), nullptr);
  EXPECT_EQ(quorvel_xinclude_get_parse(el(2)), nullptr);
  EXPECT_EQ(quorvel_xinclude_is_include_element(nullptr), 0);
  EXPECT_EQ(quorvel_xinclude_get_href(nullptr), nullptr);
  quorvel_document_free(doc);
}

}  // namespace
