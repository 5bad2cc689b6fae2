// The transform driver: start of template processing, whitespace
// stripping of the source, captured content and the failure record.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

using namespace xslttest;

std::string root(const std::string &body) { return "<xsl:template match=\"/\">" + body + "</xsl:template>"; }

TEST(TransformDriver, RootTemplateRunsOnceWithTheDocumentNode) {
  EXPECT_EQ(logged(root("<xsl:value-of select=\"concat(count(.), count(/r), count(self::node()/r))\"/>"), "<r/>"),
            "111");
  // Without one, the built-in rules reach the text.
  EXPECT_EQ(logged("<xsl:template match=\"text()\"><xsl:value-of select=\".\"/></xsl:template>", "<r>a<c>b</c></r>"),
            "ab");
}

// What strip-space leaves of the whitespace-only text children, as the
// count of non-empty text children of each element in document order.
std::string stripped(const std::string &rules, const std::string &source, const std::string &attributes = "") {
  RecordingValueOf recording;
  std::string each = "<xsl:for-each select=\"//*\"><xsl:value-of select=\"count(text()[. != ''])\"/></xsl:for-each>";
  TransformRun run = run_tree(stylesheet(rules + root(each), "1.0", attributes), source);
  if (!run.ok()) return "<failed>";
  return value_log();
}

TEST(TransformDriver, WhitespaceStripping) {
  const std::string source = "<r> <a> </a><pre> </pre><k xml:space=\"preserve\"><a> </a></k></r>";
  struct Case {
    const char *name;
    std::string rules;
    const char *expected;  // r a pre k a (k has no text child)
  } cases[] = {
      {"no rules", "", "11101"},
      {"strip all", "<xsl:strip-space elements=\"*\"/>", "00001"},
      {"preserve pre", "<xsl:strip-space elements=\"*\"/><xsl:preserve-space elements=\"pre\"/>", "00101"},
      {"later strip wins",
       "<xsl:strip-space elements=\"*\"/><xsl:preserve-space elements=\"pre\"/><xsl:strip-space elements=\"pre\"/>",
       "00001"},
      {"by name", "<xsl:strip-space elements=\"a\"/>", "10101"},
  };
  for (const Case &c : cases) EXPECT_EQ(stripped(c.rules, source), c.expected) << c.name;
}

TEST(TransformDriver, PrefixedStripRuleResolvesPastADefaultNamespace) {
  std::string source = "<r xmlns:q=\"urn:q\"> <q:a> </q:a><a> </a></r>";
  EXPECT_EQ(stripped("<xsl:strip-space elements=\"p:a\"/>", source, "xmlns=\"urn:d\" xmlns:p=\"urn:q\""), "101");
  EXPECT_EQ(stripped("<xsl:strip-space elements=\"p:*\"/>", source, "xmlns:p=\"urn:q\""), "101");
  // A prefix nothing declares is a static error (XTSE0280).
  EXPECT_EQ(stripped("<xsl:strip-space elements=\"z:a\"/>", source, "xmlns:p=\"urn:q\""), "<failed>");
}

TEST(TransformDriver, StrippingADeepSourceIsIterative) {
  DocumentPtr doc = nested_source(20000, " ");
  XsltPtr xslt = compile("<xsl:strip-space elements=\"*\"/>" + root(""));
  ASSERT_TRUE(xslt && doc);
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  ASSERT_TRUE(state);
  // The run took the texts out; the source ends the run as it began (the
  // texts were once emptied for good).
  ResultPtr left(quorvel_xpath_eval(doc.get(), nullptr, "count(//text()[. = ' '])"));
  EXPECT_EQ(quorvel_xpath_result_number(left.get()), 20000);
}

// Stripped whitespace is gone from every axis during the run (position(),
// last(), counts and sibling steps see only the other nodes), and the
// caller's document keeps its text afterwards.
TEST(TransformDriver, StrippedWhitespaceIsInvisibleAndRestored) {
  const std::string source = "<r>\n <s>\n  <i>a</i>\n  <i>b</i>\n </s>\n <t> <i>c</i> </t>\n</r>";
  const std::string rules = "<xsl:strip-space elements=\"s\"/>";
  struct Case {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"count(//s/text())", "0"},
      {"count(//s/node())", "2"},
      {"count(//t/node())", "3"},
      {"name(//s/i[1]/following-sibling::node()[1])", "i"},
      {"count(//s/i[2]/preceding::text())", "2"},  // the a and the newline before s
      {"string(//s)", "ab"},
  };
  for (const Case &c : cases) {
    RecordingValueOf recording;
    TransformRun run = run_tree(stylesheet(rules + root(std::string("<xsl:value-of select=\"") + c.expr + "\"/>")),
                                source);
    ASSERT_TRUE(run.ok()) << c.expr;
    EXPECT_EQ(value_log(), c.expected) << c.expr;
  }
  // position() and last() over the children that remain.
  {
    RecordingValueOf recording;
    TransformRun run = run_tree(stylesheet(rules + "<xsl:template match=\"/\"><xsl:apply-templates select=\"r/s\"/>"
                                                   "</xsl:template><xsl:template match=\"s\"><xsl:apply-templates/>"
                                                   "</xsl:template><xsl:template match=\"i\"><xsl:value-of "
                                                   "select=\"concat(position(), '/', last())\"/></xsl:template>"),
                                source);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(value_log(), "1/22/2");
  }
  DocumentPtr doc = parse_document(source);
  XsltPtr xslt = compile(rules + root("<xsl:value-of select=\"count(//text())\"/>"));
  ASSERT_TRUE(xslt && doc);
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  ASSERT_TRUE(state);
  char *text = quorvel_serialize_document(doc.get());
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find(source), std::string::npos) << text;
  quorvel_free_string(text);
}

TEST(TransformDriver, CapturedContent) {
  // Text only: a document node with one text child (adjacent texts join).
  EXPECT_EQ(logged(root("<xsl:variable name=\"v\"><xsl:apply-templates select=\"r/node()\"/></xsl:variable>"
                        "<xsl:value-of select=\"concat(count($v/node()), $v)\"/>"),
                   "<r>a<c/>b</r>"),
            "1ab");
  // The built-in text rule writes into the capture unescaped.
  EXPECT_EQ(logged(root("<xsl:variable name=\"v\"><xsl:apply-templates/></xsl:variable>"
                        "<xsl:value-of select=\"string-length($v)\"/>"),
                   "<r>a&lt;b</r>"),
            "3");
}

TEST(TransformDriver, FailingGlobalStopsTheRun) {
  RecordingValueOf recording;
  TransformRun run = run_tree(stylesheet("<xsl:variable name=\"g\" select=\"no-such-function()\"/>" +
                                root("<xsl:value-of select=\"'ran'\"/>")),
                     "<r/>");
  ASSERT_TRUE(run.state);
  EXPECT_TRUE(run.state->failed);
  EXPECT_EQ(value_log(), "");
  EXPECT_FALSE(run.message().empty());
}

TEST(TransformDriver, FirstFailureKeepsItsMessage) {
  XsltPtr xslt = compile(root(""));
  DocumentPtr doc = parse_document("<r/>");
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  ASSERT_TRUE(state);
  xslt_fail(state.get(), "first %d", 1);
  xslt_fail(state.get(), "second");
  EXPECT_STREQ(state->message, "first 1");
  EXPECT_EQ(xslt_exec_instrs(state.get(), nullptr, nullptr), -1);
}

}  // namespace
