// key() and the accumulator functions run end to end; the accumulator
// errors are read from the run state they leave.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "support/alloc_failure.h"
#include "transform_run.h"
#include "xslt/model/engine.h"

namespace {

using xslttest::run_out;

const char *kItems =
    "<r><item code=\"B2\" id=\"1\"/><item code=\"A1\" id=\"2\"/><g><item code=\"A1\" id=\"3\"/></g>"
    "<item code=\"a b\" id=\"4\"/><ref>A1</ref><ref>A1</ref></r>";
const char *kKey = "<xsl:key name=\"k\" match=\"item\" use=\"@code\"/>";

std::string ids(const std::string &nodes) {
  return run_out("<xsl:for-each select=\"" + nodes + "\"><xsl:value-of select=\"@id\"/>,</xsl:for-each>", kItems,
                 kKey);
}

TEST(XsltKey, FindsNodesInDocumentOrderOnce) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  struct Case {
    const char *expression;
    const char *expected;
  } cases[] = {
      {"key('k', 'A1')", "2,3,"},
      {"key('k', //ref)", "2,3,"},
      {"key('k', 'B2') | key('k', 'A1')", "1,2,3,"},
      // A use value is one key, white space and all (it used to be split
      // into tokens, finding "a b" under a and b but not under itself).
      {"key('k', 'a')", ""},
      {"key('k', 'b')", ""},
      {"key('k', 'a b')", "4,"},
      {"key('k', 'none')", ""},
      {"key('undeclared', 'A1')", "<null>"},  // XTDE1260: no such xsl:key
      {"key('', 'A1')", "<null>"},            // XTDE1260: no QName
  };
  for (const Case &c : cases) EXPECT_EQ(ids(c.expression), c.expected) << c.expression;
}

TEST(XsltKey, MuenchianGroupingWithGenerateId) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string body =
      "<xsl:for-each select=\"//item[generate-id(.) = generate-id(key('k', @code)[1])]\"><xsl:sort "
      "select=\"@code\"/><xsl:value-of select=\"@code\"/>=<xsl:value-of select=\"count(key('k', @code))\"/>;"
      "</xsl:for-each>";
  // The item coded "a b" is found under its whole code.
  EXPECT_EQ(run_out(body, kItems, kKey), "A1=2;B2=1;a b=1;");
  // The usual form, generate-id() without an argument, names the item the
  // predicate tests.
  std::string without_argument = body;
  without_argument.replace(without_argument.find("generate-id(.)"), 14, "generate-id()");
  EXPECT_EQ(run_out(without_argument, kItems, kKey), "A1=2;B2=1;a b=1;");
}

TEST(XsltKey, ManyDistinctValuesAfterTheIndexGrows) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  // Enough values to double the index's buckets several times; every value
  // is still found, alone and together, in document order.
  std::string source = "<r>";
  for (int i = 0; i < 1000; ++i)
    source += "<item code=\"c" + std::to_string(i % 500) + "\" id=\"" + std::to_string(i) + "\"/>";
  source += "</r>";
  std::string body =
      "<xsl:for-each select=\"key('k', 'c7')\"><xsl:value-of select=\"@id\"/>,</xsl:for-each>"
      "<xsl:value-of select=\"count(key('k', //item/@code))\"/>;"
      "<xsl:for-each select=\"key('k', //item[@id='999' or @id='3']/@code)\"><xsl:value-of select=\"@id\"/>,</xsl:for-each>";
  EXPECT_EQ(run_out(body, source.c_str(), kKey), "7,507,1000;3,499,503,999,");
}

TEST(XsltKey, SeveralDeclarationsOfOneName) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string keys = "<xsl:key name=\"k\" match=\"item\" use=\"@code\"/><xsl:key name=\"k\" match=\"ref\" use=\".\"/>";
  EXPECT_EQ(run_out("<xsl:value-of select=\"count(key('k', 'A1'))\"/>", kItems, keys), "4");
}

// A key's pattern and use expression read their prefixes as bound where
// the key is declared, whichever instruction first calls key(); patterns
// with "//" and prefixed steps included.
TEST(XsltKey, PrefixesAreBoundAtTheDeclaration) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  const char *source =
      "<c:cache xmlns:c='urn:c'><page id='1'><s id='2'><c:p id='3'/></s></page><c:p id='4'/></c:cache>";
  std::string keys =
      "<xsl:key name=\"k\" match=\"c:cache//*\" use=\"@id\" xmlns:c=\"urn:c\"/>"
      "<xsl:key name=\"deep\" match=\"c:cache//s//c:p\" use=\"count(ancestor::c:*)\" xmlns:c=\"urn:c\"/>";
  std::string body =
      "<xsl:value-of select=\"count(key('k', '1') | key('k', '3') | key('k', '4'))\" xmlns:c=\"urn:elsewhere\"/>;"
      "<xsl:value-of select=\"key('deep', 1)/@id\" xmlns:c=\"urn:elsewhere\"/>";
  EXPECT_EQ(run_out(body, source, keys), "3;3");
}

const char *kCountAccumulator =
    "<xsl:accumulator name=\"n\" initial-value=\"0\"><xsl:accumulator-rule match=\"*\" "
    "select=\"$value + 1\"/></xsl:accumulator><xsl:mode use-accumulators=\"#all\"/>";

TEST(XsltAccumulator, CountsElementsBeforeAndAfter) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string source = "<a><b><c/><d/></b><e/></a>";
  EXPECT_EQ(run_out("<xsl:for-each select=\"//*\"><xsl:value-of select=\"name()\"/><xsl:value-of "
                    "select=\"accumulator-before('n')\"/>-<xsl:value-of select=\"accumulator-after('n')\"/>,"
                    "</xsl:for-each>",
                    source, kCountAccumulator),
            "a1-5,b2-4,c3-3,d4-4,e5-5,");
}

TEST(XsltAccumulator, LaterRuleWinsAndEndPhaseCounts) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string accumulator =
      "<xsl:accumulator name=\"t\" initial-value=\"''\"><xsl:accumulator-rule match=\"*\" "
      "select=\"concat($value, 'x')\"/><xsl:accumulator-rule match=\"b\" select=\"concat($value, 'B')\"/>"
      "<xsl:accumulator-rule match=\"b\" phase=\"end\" select=\"concat($value, '/')\"/></xsl:accumulator>"
      "<xsl:mode use-accumulators=\"t\"/>";
  EXPECT_EQ(run_out("<xsl:for-each select=\"//*\"><xsl:value-of select=\"accumulator-before('t')\"/>|"
                    "<xsl:value-of select=\"accumulator-after('t')\"/>,</xsl:for-each>",
                    "<a><b><c/></b><d/></a>", accumulator),
            "x|xBx/x,xB|xBx/,xBx|xBx,xBx/x|xBx/x,");
}

TEST(XsltAccumulator, ValuesOwnTheirAttributeNodes) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  // The value is an attribute node set; every record keeps a copy that
  // outlives the value it was copied from.
  std::string accumulator =
      "<xsl:accumulator name=\"last-id\" initial-value=\"()\"><xsl:accumulator-rule match=\"item\" "
      "select=\"@id\"/></xsl:accumulator><xsl:mode use-accumulators=\"#all\"/>";
  EXPECT_EQ(run_out("<xsl:for-each select=\"//ref | //item\"><xsl:value-of select=\"string(accumulator-after('last-id'))\"/>,"
                    "</xsl:for-each>",
                    kItems, accumulator),
            "1,2,3,4,4,4,");
}

TEST(XsltAccumulator, FoldingInsideAnExpressionKeepsItsVariables) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string body =
      "<xsl:variable name=\"value\" select=\"'outer'\"/><xsl:variable name=\"nodes\" select=\"//item/@id\"/>"
      "<xsl:value-of select=\"concat($value, ':', accumulator-before('n'), ':', $value, ':', count($nodes), ':', "
      "string($nodes[2]))\"/>";
  EXPECT_EQ(run_out(body, kItems, kCountAccumulator), "outer:0:outer:4:2");
}

TEST(XsltAccumulator, RulesOverALoadedDocumentSeeTheTransformsFunctions) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  char path[] = "/tmp/quorvel-accumulator-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::FILE *file = fdopen(fd, "w");
  std::fputs("<d><x/><x/><x/></d>", file);
  std::fclose(file);
  // current() and key() inside the rules need the transform while the
  // loaded document is folded.
  std::string accumulator =
      "<xsl:accumulator name=\"c\" initial-value=\"0\"><xsl:accumulator-rule match=\"x\" "
      "select=\"$value + count(current()) + count(key('k', 'none'))\"/></xsl:accumulator>";
  std::string body = "<xsl:value-of select=\"document('" + std::string(path) +
                     "')/d/x[3]/accumulator-after('c')\"/>";
  EXPECT_EQ(run_out(body, kItems, accumulator + kKey), "3");
  std::remove(path);
}

// Runs a transform through the driver and returns the message it leaves
// ("" when it succeeds).
std::string failure_message(const std::string &stylesheet_text, const std::string &source) {
  xslttest::XsltPtr xslt = xslttest::parse(stylesheet_text);
  xslttest::DocumentPtr doc = xslttest::parse_document(source);
  if (!xslt || !doc) return "<no input>";
  // The public interface gives no result for a failed run.
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  bool public_failed = text == nullptr;
  quorvel_free_string(text);
  XsltTransformState *state = transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0);
  if (!state) return "<no state>";
  std::string message = state->failed ? state->message : "";
  xslt_exec_free(state);
  EXPECT_EQ(public_failed, !message.empty()) << message;
  return message;
}

TEST(XsltAccumulator, ErrorsFailTheRunWithTheirMessage) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  struct Case {
    const char *declarations;
    const char *body;
    const char *message;
  } cases[] = {
      {kCountAccumulator, "<xsl:value-of select=\"a/@x/accumulator-before('n')\"/>",
       "XTTE3360: accumulator-before: the context item is an attribute node"},
      {kCountAccumulator, "<xsl:value-of select=\"accumulator-after('missing')\"/>",
       "XTDE3340: accumulator 'missing' is not declared"},
      {"<xsl:accumulator name=\"m\" initial-value=\"0\"/>", "<xsl:value-of select=\"accumulator-before('m')\"/>",
       "XTDE3362: accumulator 'm' is not applicable to the current document (use-accumulators)"},
      {"<xsl:accumulator name=\"s\" initial-value=\"0\"><xsl:accumulator-rule match=\"a\" "
       "select=\"accumulator-before('s')\"/></xsl:accumulator><xsl:mode use-accumulators=\"s\"/>",
       "<xsl:value-of select=\"a/accumulator-before('s')\"/>", "XTDE3400: accumulator 's' refers to itself"},
      {kCountAccumulator, "<xsl:value-of select=\"a/accumulator-before('n')\"/>", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(failure_message(xslttest::out_stylesheet(c.body, c.declarations), "<a x=\"1\"/>"), c.message)
        << c.body;
}

// Every failing allocation gives NULL or a result, without a crash or a
// leak (the sanitizer build checks). Whether a result that survives a
// failure is whole depends on the expression engine absorbing failures,
// so only the run without failures is compared.
TEST(XsltKeysAccumulators, MemoryFailuresNeitherCrashNorLeak) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  std::string text = xslttest::out_stylesheet(
      "<xsl:for-each-group select=\"//item\" group-by=\"@code\"><xsl:sort select=\"count(current-group())\" "
      "data-type=\"number\"/><xsl:value-of select=\"current-grouping-key()\"/>:<xsl:value-of "
      "select=\"count(key('k', current-grouping-key()))\"/>;"
      "</xsl:for-each-group><xsl:number value=\"12\" format=\"i\"/><xsl:analyze-string select=\"'a1b'\" "
      "regex=\"[0-9]\"><xsl:matching-substring>[.]</xsl:matching-substring></xsl:analyze-string>"
      "<xsl:value-of select=\"count(key('at', 'A1'))\"/>",
      std::string(kKey) + "<xsl:key name=\"at\" match=\"@code\" use=\".\"/>");
  std::string expected = xslttest::apply_text(text, kItems);
  ASSERT_NE(expected.find("]2</out>"), std::string::npos) << expected;
  ASSERT_NE(expected.find("<out>"), std::string::npos) << expected;
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    xslttest::XsltPtr xslt = xslttest::parse(text);
    xslttest::DocumentPtr doc = xslttest::parse_document(kItems);
    if (!xslt || !doc) return;
    char *result = quorvel_xslt_apply_string(xslt.get(), doc.get());
    if (failing == 0) {
      EXPECT_EQ(result ? std::string(result) : "<null>", expected);
    }
    quorvel_free_string(result);
  });
  EXPECT_GT(points, 100);
}

}  // namespace
