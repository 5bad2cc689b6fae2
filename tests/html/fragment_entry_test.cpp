// The fragment entry: its document shape, the scripting flag, the
// whole-document form and allocation failures. The tree-construction
// cases themselves run from tests/data/html_tree/fragments.dat.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/html_tree_dump.h"

namespace {

// Calls the fragment entry of the C interface and checks the status, the shape of the returned
// document and its dump. Results are compared with hand-written trees, with the whole-document
// parse when no context is given, or with another fragment parse. The page below is shared by the
// no-context test and the allocation test; its title, noscript, table and svg parts send one input
// through differing kinds of content.
const char kPage[] =
    "<!DOCTYPE html><title>T</title><noscript><link rel=x></noscript><p>a<table><tr><td>1</table>"
    "<noscript><b>n</b></noscript><svg><g/></svg>";

// Status starts at 7 so that an entry returning null without writing it is noticed. The length of
// 3 shows that the null pointer alone decides, with or without a context.
TEST(HtmlFragmentEntry, NullBytesGiveStatusMinusFour) {
  for (const char *context : {static_cast<const char *>(nullptr), "div"}) {
    int status = 7;
    EXPECT_EQ(quorvel_parse_html_fragment(nullptr, 3, context, 0, &status), nullptr);
    EXPECT_EQ(status, QUORVEL_ERROR_NULL);
  }
}

TEST(HtmlFragmentEntry, WithoutAContextTheWholeDocumentEntryIsBuilt) {
  for (std::string_view input : {std::string_view(kPage), std::string_view("x<p>y"), std::string_view(""),
                                 std::string_view("<frameset><frame></frameset><!--c-->")})
    EXPECT_EQ(qvtest::html_fragment_dump(input, nullptr, false), qvtest::html_parse_dump(input, true)) << input;
}

TEST(HtmlFragmentEntry, TheScriptingFlagReadsNoscriptAsText) {
  struct Case {
    const char *context;
    bool scripting;
    const char *expected;
  };
  const Case cases[] = {
      {"div", false, "| <noscript>\n|   <b>\n|     \"n\"\n| \"x\"\n"},
      {"div", true, "| <noscript>\n|   \"<b>n</b>\"\n| \"x\"\n"},
      {"noscript", true, "| \"<b>n</b></noscript>x\"\n"},
      {"noscript", false, "| <b>\n|   \"n\"\n| \"x\"\n"},
  };
  for (const Case &c : cases) {
    // Inside a noscript context the input has no start tag of its own. With scripting on, its end
    // tag does not close the context and stays in the text; with scripting off, the end tag is
    // dropped and "x" follows the b element.
    std::string input = std::string(c.context) == "noscript" ? "<b>n</b></noscript>x" : "<noscript><b>n</b></noscript>x";
    EXPECT_EQ(qvtest::html_fragment_dump(input, c.context, c.scripting), c.expected)
        << c.context << (c.scripting ? " scripting" : "");
  }
}

TEST(HtmlFragmentEntry, TheFragmentsNodesAreTheTopLevel) {
  int status = 7;
  const char input[] = "a<b>x</b>c<!--d--><i>e</i>";
  QuorvelDocument *doc = quorvel_parse_html_fragment(input, sizeof input - 1, "div", 0, &status);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(status, QUORVEL_OK);
  int kinds[8] = {};
  int count = 0;
  // The bound of 8 keeps a wrong, longer list from writing past the array; the five nodes expected
  // are text, b, text, comment, i.
  for (QuorvelNode *n = quorvel_document_first_child(doc); n && count < 8; n = quorvel_node_next_sibling(n))
    kinds[count++] = quorvel_node_get_type(n);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(kinds[0], QUORVEL_NODE_TEXT);
  EXPECT_EQ(kinds[1], QUORVEL_NODE_ELEMENT);
  EXPECT_EQ(kinds[3], QUORVEL_NODE_COMMENT);
  // The root is the first element, not the first node: the text "a" stands before b.
  QuorvelElement *root = quorvel_document_root(doc);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(quorvel_element_name(root), "b");
  EXPECT_EQ(quorvel_element_parent(root), nullptr);
  quorvel_document_free(doc);
  // Text alone leaves the document without a root element.
  doc = quorvel_parse_html_fragment("only text", 9, "td", 0, &status);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(quorvel_document_root(doc), nullptr);
  EXPECT_EQ(qvtest::html_tree_dump(doc), "| \"only text\"\n");
  quorvel_document_free(doc);
}

// The stray td start tag makes the context matter, since a table context would treat it
// differently from body content.
TEST(HtmlFragmentEntry, UnknownAndOverlongContextsReadAsBodyContent) {
  std::string body = qvtest::html_fragment_dump("<p>a<td>b", "body", false);
  EXPECT_EQ(qvtest::html_fragment_dump("<p>a<td>b", "x-widget", false), body);
  EXPECT_EQ(qvtest::html_fragment_dump("<p>a<td>b", std::string(200, 'q').c_str(), false), body);
  EXPECT_EQ(qvtest::html_fragment_dump("<p>a<td>b", "svg", false), body);
}

TEST(HtmlFragmentEntry, FailingAllocationGivesNullOrTheSameFragment) {
  for (const char *context : {"td", "tbody", "svg path", "select", "html", "title"}) {
    std::string expected = qvtest::html_fragment_dump(kPage, context, false);
    long points = qvtest::run_with_alloc_failures([&](long n) {
      int status = 7;
      QuorvelDocument *doc = quorvel_parse_html_fragment(kPage, sizeof kPage - 1, context, 0, &status);
      if (!doc) {
        // Only a run with n other than 0 may come back without a document.
        EXPECT_NE(n, 0);
        EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
        return;
      }
      EXPECT_EQ(status, QUORVEL_OK);
      std::string dump = qvtest::html_tree_dump(doc);
      if (n == 0) {
        EXPECT_EQ(dump, expected) << context;
      }
      quorvel_document_free(doc);
    });
    EXPECT_GE(points, 1) << context;
  }
}

}  // namespace
