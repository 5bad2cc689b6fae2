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

// Tests that need files use this fixture for write() and path(). The name a.xml, passed as the
// base in most of them, is itself never written: it only gives the directory that relative targets
// resolve against.
class XIncludeProcess : public XIncludeFiles {};

TEST(XIncludeInterface, NullDocumentAndNullOptions) {
  // A null document is reported as -4 whatever the base is: the first call passes a null base, the
  // second a usable one.
  EXPECT_EQ(quorvel_xinclude_process(nullptr, nullptr), -4);
  EXPECT_EQ(quorvel_xinclude_process_opts(nullptr, "a.xml", nullptr), -4);
  // NULL options: local only, so a remote target takes its fallback.
  std::string doc = host("<xi:include href=\"http://example.org/a.xml\"><xi:fallback>off</xi:fallback></xi:include>");
  // host() wraps the body in a root r that binds xi, and expected() wraps the wanted content in
  // the same root, so the two compare as whole serializations.
  EXPECT_EQ(include(doc, ""), expected("off"));
  // A document without includes, or without root, is left alone with 0.
  QuorvelDocument *empty = quorvel_document_create();
  EXPECT_EQ(quorvel_xinclude_process(empty, nullptr), 0);
  quorvel_document_free(empty);
  // This input bypasses host(), so the wanted text has no xi declaration either.
  EXPECT_EQ(include("<r><a/></r>", ""), "<r><a/></r>");
}

TEST_F(XIncludeProcess, XmlDocumentsResolveTheirIncludesAgainstTheirOwnDirectory) {
  write("sub/b.xml", "<b xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"c.xml\"/></b>");
  write("sub/c.xml", "<c>deep</c>");
  // A decoy beside a.xml: if the nested href="c.xml" were resolved against the host's directory
  // instead of sub/, the result would hold wrong in place of c.
  write("c.xml", "<wrong/>");
  std::string doc = host("<x/><xi:include href=\"sub/b.xml\"/><y/>");
  // The xmlns:xi on b comes from sub/b.xml itself, and stays although the include it served is
  // gone.
  EXPECT_EQ(include(doc, path("a.xml")), expected("<x/><b xmlns:xi=\"http://www.w3.org/2001/XInclude\"><c>deep</c></b><y/>"));
}

TEST_F(XIncludeProcess, TextIsIncludedAsOneUnchangedTextNode) {
  // The text holds markup characters, quotes and a line break, and has no final newline, so
  // parsing, escaping or trimming it would show up in the comparison below.
  const std::string bytes = "line <1> & \"two\"\nend";
  write("t.txt", bytes);
  QuorvelDocument *doc = xitest::parse(host("<xi:include href=\"t.txt\" parse=\"text\"/>"));
  // The tree is checked directly rather than through include(), because serializing would escape <
  // and & and hide whether the node's content is unchanged.
  ASSERT_EQ(quorvel_xinclude_process(doc, path("a.xml").c_str()), 0);
  QuorvelNode *root = quorvel_element_as_node(quorvel_document_root(doc));
  QuorvelNode *text = quorvel_node_first_child(root);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(quorvel_node_get_type(text), QUORVEL_NODE_TEXT);
  EXPECT_EQ(quorvel_text_node_get_content(text), bytes);
  // No sibling follows the first child, so the file made a single node, and nothing of the include
  // element is left after it.
  EXPECT_EQ(quorvel_node_next_sibling(text), nullptr);
  EXPECT_EQ(quorvel_node_parent(text), root);
  quorvel_document_free(doc);
}

TEST_F(XIncludeProcess, ResourceErrorsTakeTheFallbackWhoseChildrenReplaceTheInclude) {
  write("t.txt", "text");
  write("t.xml", "<t/>");
  struct Case {
    const char *body;
    const char *result;
  } cases[] = {
      // missing file: every child of the fallback moves, text and comments too
      {"<xi:include href=\"none.xml\"><xi:fallback>a<e/>b<f/></xi:fallback></xi:include>", "a<e/>b<f/>"},
      {"<xi:include href=\"none.xml\"><xi:fallback>plan <!--c-->B</xi:fallback></xi:include>", "plan <!--c-->B"},
      // a pointer that selects nothing
      {"<xi:include href=\"t.xml\" xpointer=\"element(/2)\"><xi:fallback>fb</xi:fallback></xi:include>", "fb"},
      // a fallback's own include is resolved once it has moved
      {"<xi:include href=\"none.xml\"><xi:fallback><g><xi:include href=\"t.txt\" parse=\"text\"/></g></xi:fallback>"
       "</xi:include>",
       // g moved while it held an include element, under r, which binds
       // xi already: no declaration is repeated on it (xmllint --xinclude
       // repeats xmlns:xi on g, a redundant declaration of its copy)
       "<g>text</g>"},
      // a fallback within a fallback is taken in turn
      {"<xi:include href=\"none.xml\"><xi:fallback><xi:include href=\"none2.xml\"><xi:fallback>inner"
       "</xi:fallback></xi:include></xi:fallback></xi:include>",
       "inner"},
      // an include's other content is ignored
      {"<xi:include href=\"t.xml\">x<e/><!--c--></xi:include>", "<t/>"},
      // a fallback that is not taken is not looked into
      {"<xi:include href=\"t.xml\"><xi:fallback><xi:fallback/></xi:fallback></xi:include>", "<t/>"},
  };
  for (const Case &c : cases) EXPECT_EQ(include(host(c.body), path("a.xml")), expected(c.result)) << c.body;
  // An empty fallback leaves nothing behind.
  EXPECT_EQ(include(host("<xi:include href=\"none.xml\"><xi:fallback/></xi:include>"), path("a.xml")),
            "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"/>");
}

TEST_F(XIncludeProcess, FatalErrorsFailTheCallWithTheIncludeElementsLineAndCause) {
  // This file exists but does not parse. That is fatal, unlike a missing file, so its row expects
  // an error although it offers a fallback. Other rows carry an fb fallback for the same reason.
  write("bad.xml", "<unclosed>");
  write("t.txt", "text");
  write("t.xml", "<t a='1'/>");
  // The byte E9 is a whole character in ISO-8859-1, but in UTF-8 it begins a three-byte sequence
  // that is cut off here. Read without an encoding attribute, the file therefore fails to decode.
  write("latin.txt", "caf\xe9");
  struct Case {
    const char *body;
    const char *cause;  // a piece of the message
  } cases[] = {
      {"<xi:include href=\"none.xml\"/>", "no fallback"},
      {"<xi:include href=\"bad.xml\"><xi:fallback>fb</xi:fallback></xi:include>", "not well-formed"},
      {"<xi:include href=\"t.txt\" parse=\"json\"><xi:fallback>fb</xi:fallback></xi:include>", "parse=\"json\""},
      {"<xi:include href=\"t.txt\" parse=\"text\" xpointer=\"x\"><xi:fallback>fb</xi:fallback></xi:include>",
       "xpointer"},
      {"<xi:include href=\"t.txt#x\" parse=\"text\"><xi:fallback>fb</xi:fallback></xi:include>", "fragment"},
      {"<xi:include href=\"t.xml#x\" xpointer=\"y\"/>", "fragment"},
      {"<xi:include href=\"\"><xi:fallback>fb</xi:fallback></xi:include>", "href or an xpointer"},
      {"<xi:include/>", "href or an xpointer"},
      {"<xi:include href=\"a%5.xml\"/>", "IRI"},
      {"<xi:include href=\"t.xml\" accept=\"text/\xc2\xa0xml\"/>", "accept"},
      {"<xi:include href=\"t.xml\"><xi:fallback/><xi:fallback/></xi:include>", "more than one fallback"},
      {"<xi:include href=\"t.xml\"><xi:include href=\"t.xml\"/></xi:include>", "other than fallback"},
      {"<xi:include href=\"t.xml\"><xi:other/></xi:include>", "other than fallback"},
      {"<xi:fallback/>", "outside an include"},
      {"<e><xi:fallback><xi:include href=\"t.xml\"/></xi:fallback></e>", "outside an include"},
      {"<xi:include href=\"none.xml\"><xi:fallback><xi:fallback/></xi:fallback></xi:include>", "outside an include"},
      {"<xi:include href=\"t.xml\" xpointer=\"xpointer(/t/@a)\"/>", "attribute"},
      {"<xi:include href=\"latin.txt\" parse=\"text\"/>", "encoding"},
      {"<xi:include href=\"t.txt\" parse=\"text\" encoding=\"no-such\"/>", "unknown encoding"},
      // a fatal error in a fallback that is taken
      {"<xi:include href=\"none.xml\"><xi:fallback><xi:include href=\"t.xml\" parse=\"x\"/></xi:fallback>"
       "</xi:include>",
       "parse=\"x\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    // The include element stands on the third line.
    std::string text = "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\">\n<before/>\n" + std::string(c.body) + "</r>";
    QuorvelDocument *doc = xitest::parse(text);
    // A null document must end the test here, since the calls below would otherwise report an
    // error of their own instead of the row's.
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(quorvel_xinclude_process(doc, path("a.xml").c_str()), QUORVEL_ERROR_INVALID);
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    // No body contains a line break, so the expected line is 3 whether the fault lies in the outer
    // include, a nested one or a stray fallback.
    EXPECT_NE(message.find(":3: "), std::string::npos) << message;
    // Starts at 0 so that a call that leaves it unset fails the comparison with 3.
    int line = 0;
    quorvel_last_error_position(&line, nullptr);
    EXPECT_EQ(line, 3);
    // The include element in fault stays in the tree.
    QuorvelXPathResult *left = quorvel_xpath_eval(doc, nullptr, "count(//*[namespace-uri()='http://www.w3.org/2001/XInclude'])");
    // The query matches on the namespace alone because some rows, such as a lone fallback, have no
    // include element at all. The bound is a minimum since rows nest different numbers of XInclude
    // elements.
    EXPECT_GE(quorvel_xpath_result_number(left), 1.0);
    quorvel_xpath_result_free(left);
    quorvel_document_free(doc);
  }
}

TEST_F(XIncludeProcess, TextIsDecodedFromItsEncoding) {
  write("latin.txt", "caf\xe9");
  // The explicit length 6 is needed because the string contains NUL bytes, where a plain literal
  // would stop. The bytes are the mark FF FE, then h and i as little-endian 16-bit units. Its row
  // names no encoding, so the mark alone decides.
  write("utf16.txt", std::string("\xff\xfeh\0i\0", 6));
  write("utf8.txt", "caf\xc3\xa9");
  struct Case {
    const char *attributes;
    const char *result;
  } cases[] = {
      {"href='latin.txt' encoding='iso-8859-1'", "caf\xc3\xa9"},
      {"href='utf16.txt'", "hi"},
      {"href='utf8.txt'", "caf\xc3\xa9"},
      {"href='utf8.txt' encoding='UTF-8' accept='text/plain' accept-language='fr'", "caf\xc3\xa9"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(include(host(std::string("<xi:include parse='text' ") + c.attributes + "/>"), path("a.xml")),
              expected(c.result))
        << c.attributes;
}

TEST_F(XIncludeProcess, ARootIncludeElementIsReplacedByExactlyOneElement) {
  write("b.xml", "<b/>");
  write("two.xml", "<t><x/><y/></t>");
  // Here the include is itself the document's root, so host() is not used and the element has to
  // declare xi on its own. The trailing space lets each case append its attributes.
  const std::string open = std::string("<xi:include xmlns:xi=\"") + xitest::kNs + "\" ";
  EXPECT_EQ(include(open + "href=\"b.xml\"/>", path("a.xml")), "<b/>");
  // The pointer selects both x and y, which would leave the document with two root elements, so
  // the call fails.
  EXPECT_EQ(include(open + "href=\"two.xml\" xpointer=\"xpointer(/t/*)\"/>", path("a.xml")), "<rc -5>");
  EXPECT_EQ(include(open + "href=\"two.txt\" parse=\"text\"/>", path("a.xml")), "<rc -5>");
}

// State shared between a test and its loader through the user_data pointer. It has to outlive each
// call that uses the options pointing to it.
struct LoaderLog {
  std::vector<std::string> uris;
  // What the loader returns: 1 supplies content, 0 declines and leaves the reading to the library.
  int answer = 1;
};

// Answers any URI with a small document that quotes it, so a test can see in the result exactly
// which URI was asked for. The URI is inserted unescaped, so it must not contain & or <.
int test_loader(const char *uri, void *user_data, char **content, size_t *length) {
  auto *log = static_cast<LoaderLog *>(user_data);
  // Logged before the answer is looked at, so declined requests are recorded too.
  log->uris.push_back(uri);
  if (log->answer != 1) return log->answer;
  std::string text = std::string("<from>") + uri + "</from>";
  *content = static_cast<char *>(std::malloc(text.size()));
  // The buffer gets no terminating NUL; its size travels in *length. It comes from malloc and is
  // not freed here, as it is handed to the caller.
  std::memcpy(*content, text.data(), text.size());
  *length = text.size();
  return 1;
}

TEST_F(XIncludeProcess, RemoteTargetsGoToTheLoaderOnlyWhenAllowed) {
  const std::string doc = host("<xi:include href=\"ftps://h/x.xml\"><xi:fallback>refused</xi:fallback></xi:include>");
  LoaderLog log;
  // The values are positional: loader, its user data, catalog, then local_only set to 1.
  // Reordering the struct's fields would change what this line means.
  QuorvelXIncludeOptions options{test_loader, &log, nullptr, 1, 0};
  EXPECT_EQ(include(doc, "", &options), expected("refused"));
  // The fallback alone would not prove this: an empty log shows that the refusal came before the
  // loader was consulted.
  EXPECT_TRUE(log.uris.empty());
  // Only the lower-case schemes of remote URLs are refused.
  EXPECT_EQ(include(host("<xi:include href=\"HTTP://h/x.xml\"/>"), "", &options), expected("<from>HTTP://h/x.xml</from>"));
  // The same options object serves the remaining cases, so remote targets stay allowed from here
  // to the end of the test.
  options.local_only = 0;
  EXPECT_EQ(include(doc, "", &options), expected("<from>ftps://h/x.xml</from>"));
  // Relative targets against a remote base keep the scheme and authority.
  EXPECT_EQ(include(host("<xi:include href=\"../c.xml\"/>"), "http://h/a/b/doc.xml", &options),
            expected("<from>http://h/a/c.xml</from>"));
  // A loader that declines: the library reads the file itself.
  write("d.xml", "<d/>");
  // With 0 the loader returns before setting content, so the d element in the result can only come
  // from the file.
  log.answer = 0;
  EXPECT_EQ(include(host("<xi:include href=\"d.xml\"/>"), path("a.xml"), &options), expected("<d/>"));
  // The loader was still asked first, and with the resolved path rather than the href as written.
  // Earlier cases left entries in the log, hence the look at the last one.
  EXPECT_EQ(log.uris.back(), path("d.xml"));
}

TEST_F(XIncludeProcess, CatalogMapsTargetsWhileNestedReferencesKeepTheUnmappedDirectory) {
  // Reached only through the catalog, under the name virtual/m.xml. Its own href="n.xml" must then
  // resolve to virtual/n.xml; going by the real location would pick up the wrong element written
  // next.
  write("real/m.xml", "<m xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"n.xml\"/></m>");
  write("real/n.xml", "<wrong/>");
  write("virtual/n.xml", "<n/>");
  // The first entry names another target and must be passed over. The second matches, written with
  // single quotes and a space after the equals sign. The third repeats its name with a file that
  // is never written, so the test fails unless the first match wins.
  std::string catalog = write("catalog.xml", "<catalog>\n<uri name=\"" + path("virtual/q.xml") + "\" uri=\"elsewhere.xml\"/>\n"
                                             "<uri name='" + path("virtual/m.xml") + "' uri= \"" + path("real/m.xml") +
                                             "\"/>\n<uri name=\"" + path("virtual/m.xml") + "\" uri=\"second.xml\"/>\n</catalog>");
  // The options hold a bare pointer into catalog, so that string must stay alive and unchanged
  // while they are in use.
  QuorvelXIncludeOptions options{nullptr, nullptr, catalog.c_str(), 1, 0};
  EXPECT_EQ(include(host("<xi:include href=\"virtual/m.xml\"/>"), path("a.xml"), &options),
            expected("<m xmlns:xi=\"http://www.w3.org/2001/XInclude\"><n/></m>"));
  // A missing catalog file maps nothing.
  std::string missing = path("no-catalog.xml");
  options.catalog = missing.c_str();
  // Written only now: in the case above no file existed at the unmapped path, so that include
  // could succeed only through the mapping.
  write("virtual/m.xml", "<plain/>");
  EXPECT_EQ(include(host("<xi:include href=\"virtual/m.xml\"/>"), path("a.xml"), &options), expected("<plain/>"));
}

TEST_F(XIncludeProcess, XmlBaseChangesWhereTargetsResolve) {
  // No b.xml stands beside a.xml, so an ignored xml:base would end in an error, not in a wrong
  // match. The bases end in a slash because resolving drops whatever follows the last one.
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
  // The document is never processed; the accessors read the elements as parsed. There is no
  // whitespace between the five children, so no text nodes shift the indexes used below.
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
  // By index: prefixed include, include with an empty parse, include of another namespace, include
  // through a default namespace, fallback. The third and fourth show that the namespace decides,
  // not the prefix.
  const int include_expected[] = {1, 1, 0, 1, 0};
  const int fallback_expected[] = {0, 0, 0, 0, 1};
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(quorvel_xinclude_is_include_element(nodes[i]), include_expected[i]) << i;
    EXPECT_EQ(quorvel_xinclude_is_fallback_element(nodes[i]), fallback_expected[i]) << i;
  }
  EXPECT_STREQ(quorvel_xinclude_get_href(el(0)), "h");
  EXPECT_STREQ(quorvel_xinclude_get_xpointer(el(0)), "p");
  EXPECT_STREQ(quorvel_xinclude_get_encoding(el(0)), "e");
  // The first element has no parse attribute and the second an empty one; both read as the default
  // xml.
  EXPECT_STREQ(quorvel_xinclude_get_parse(el(0)), "xml");
  EXPECT_STREQ(quorvel_xinclude_get_parse(el(1)), "xml");
  EXPECT_STREQ(quorvel_xinclude_get_parse(el(3)), "text");
  // An absent href gives null, not an empty string, so callers can tell it from href="".
  EXPECT_EQ(quorvel_xinclude_get_href(el(1)), nullptr);
  // This element does have an href, but is not an XInclude include, so the getters return null.
  // For parse, that separates it from a real include, which would give the default.
  EXPECT_EQ(quorvel_xinclude_get_href(el(2)), nullptr);
  EXPECT_EQ(quorvel_xinclude_get_parse(el(2)), nullptr);
  EXPECT_EQ(quorvel_xinclude_is_include_element(nullptr), 0);
  EXPECT_EQ(quorvel_xinclude_get_href(nullptr), nullptr);
  quorvel_document_free(doc);
}

}  // namespace
