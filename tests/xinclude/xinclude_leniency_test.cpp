// What stored documents rely on beyond XInclude 1.0, read by default and
// refused under QUORVEL_XINCLUDE_STRICT: include elements of the 2003
// namespace (processed as the 2001 ones; strict leaves them as they are)
// and a bare child sequence xpointer="/1/2" (read as element(/1/2); strict
// finds the pointer not well-formed, so the fallback is taken). xmllint
// --xinclude reads every lenient row as the default column says.
#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::kNoFixUp;

class XIncludeLeniency : public xitest::XIncludeFiles {};

constexpr const char *k2001 = "http://www.w3.org/2001/XInclude";
constexpr const char *k2003 = "http://www.w3.org/2003/XInclude";

struct Row {
  const char *ns;       // namespace of the include element
  const char *pointer;  // xpointer attribute, or NULL
  const char *lenient;  // the root's content by default
  const char *strict;   // and under the strict flag
};

TEST_F(XIncludeLeniency, The2003NamespaceAndBareChildSequences) {
  write("part.xml", "<book><ch n='1'><p>one</p><p>two</p></ch><ch n='2'><p>three</p></ch></book>");
  const Row rows[] = {
      {k2003, nullptr, "<book><ch n=\"1\"><p>one</p><p>two</p></ch><ch n=\"2\"><p>three</p></ch></book>", "@"},
      {k2003, "element(/1/2/1)", "<p>three</p>", "@"},
      {k2001, "/1/2/1", "<p>three</p>", "<f/>"},
      {k2001, "/1/1", "<ch n=\"1\"><p>one</p><p>two</p></ch>", "<f/>"},
      {k2003, "/1/1/2", "<p>two</p>", "@"},
      {k2001, "/1/9", "<f/>", "<f/>"},   // selects nothing: the fallback
      {k2001, "/1/x", "<f/>", "<f/>"},   // not a child sequence
      {k2001, "/0", "<f/>", "<f/>"},
      {k2001, "element(/1/2)", "<ch n=\"2\"><p>three</p></ch>", "<ch n=\"2\"><p>three</p></ch>"},
  };
  for (const Row &row : rows) {
    std::string include = std::string("<xi:include href='part.xml'") +
                          (row.pointer ? std::string(" xpointer='") + row.pointer + "'" : "") +
                          "><xi:fallback><f/></xi:fallback></xi:include>";
    const std::string host = std::string("<r xmlns:xi='") + row.ns + "'>" + include + "</r>";
    const std::string base = path("host.xml");
    for (bool strict : {false, true}) {
      SCOPED_TRACE(host + (strict ? " strict" : ""));
      const unsigned flags = kNoFixUp | (strict ? QUORVEL_XINCLUDE_STRICT : 0u);
      const std::string got = xitest::include(host, base, nullptr, flags);
      const char *want = strict ? row.strict : row.lenient;
      if (std::string(want) == "@") {
        // Left as it is: the include element and its fallback stay.
        EXPECT_NE(got.find(":include"), std::string::npos) << got;
        EXPECT_NE(got.find("<f/>"), std::string::npos) << got;
      } else {
        EXPECT_EQ(got, std::string("<r xmlns:xi=\"") + row.ns + "\">" + want + "</r>") << got;
      }
    }
  }
}

// The recognizers follow the default: a 2003 include element is an include
// element to them.
TEST_F(XIncludeLeniency, RecognizersAcceptThe2003Namespace) {
  QuorvelDocument *doc = xitest::parse(
      "<r xmlns:a='http://www.w3.org/2003/XInclude' xmlns:b='http://www.w3.org/2004/XInclude'>"
      "<a:include href='h'><a:fallback/></a:include><b:include href='h'/></r>");
  ASSERT_NE(doc, nullptr);
  QuorvelNode *first = quorvel_node_first_child(quorvel_element_as_node(quorvel_document_root(doc)));
  EXPECT_EQ(quorvel_xinclude_is_include_element(first), 1);
  EXPECT_EQ(quorvel_xinclude_is_fallback_element(quorvel_node_first_child(first)), 1);
  EXPECT_STREQ(quorvel_xinclude_get_href(quorvel_node_as_element(first)), "h");
  EXPECT_EQ(quorvel_xinclude_is_include_element(quorvel_node_next_sibling(first)), 0);
  quorvel_document_free(doc);
}

}  // namespace
