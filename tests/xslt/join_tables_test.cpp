// A transform keeps the join tables of its expressions from one evaluation
// to the next: a join written in an xsl:for-each over the source is
// answered by lookup after its first evaluations, and gives what the same
// predicate gives unindexed (written `(p) and true()`).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorvel.h"
#include "xpath/index/join_index.h"

namespace {

const char *kSource =
    "<r><p id='a'/><p id='b'/><p/><p id=''/><p id='1'/>"
    "<c k='a'/><c k='b'><k>a</k></c><c/><c k='a'/><c k=''/><c k='01'/></r>";

std::string stylesheet(const char *predicate) {
  return std::string(
             "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
             "<xsl:output method='text'/>"
             "<xsl:template match='/'><xsl:for-each select='//p'><xsl:variable name='id' select='@id'/>"
             "<xsl:for-each select='/r/c[") +
         predicate + "]'><xsl:value-of select='count(preceding-sibling::c)'/>,</xsl:for-each>;"
                     "</xsl:for-each></xsl:template></xsl:stylesheet>";
}

struct Outcome {
  std::string text;
  uint64_t answered;
};

Outcome transform(QuorvelDocument *source, const std::string &text) {
  QuorvelXslt *xslt = quorvel_xslt_parse(text.data(), text.size());
  EXPECT_NE(xslt, nullptr);
  if (xslt == nullptr) return {"<no stylesheet>", 0};
  uint64_t before = xpath_join_answer_counter();
  char *out = quorvel_xslt_apply_string(xslt, source);
  Outcome run{out != nullptr ? out : "<null>", xpath_join_answer_counter() - before};
  quorvel_free_string(out);
  quorvel_xslt_free(xslt);
  return run;
}

TEST(XsltJoinTables, ForEachJoinAnswersWhatTheScanAnswers) {
  QuorvelDocument *source = quorvel_parse_string(kSource, std::strlen(kSource), nullptr);
  ASSERT_NE(source, nullptr);
  for (const char *predicate : {"@k = $id", "$id = @k", "k = $id", "k = \"a\"", "@k = current()/@id"}) {
    Outcome joined = transform(source, stylesheet(predicate));
    Outcome plain = transform(source, stylesheet((std::string("(") + predicate + ") and true()").c_str()));
    EXPECT_EQ(joined.text, plain.text) << predicate;
    EXPECT_NE(joined.text, "<null>") << predicate;
    EXPECT_GT(joined.answered, 0u) << predicate;
    EXPECT_EQ(plain.answered, 0u) << predicate;
  }
  EXPECT_EQ(transform(source, stylesheet("@k = $id")).text, "0,3,;1,;;4,;;");
  quorvel_document_free(source);
}

// One expression text under two bindings of its prefix (the two
// instructions may share one compiled tree): each finds its own elements.
TEST(XsltJoinTables, SameExpressionUnderOtherBindings) {
  const char *source_text =
      "<r xmlns:a='urn:one' xmlns:b='urn:two'><p id='x'/><p id='y'/><p id='x'/>"
      "<a:c k='x'/><a:c k='x'/><b:c k='x'/><b:c k='y'/><a:c k='y'/><b:c k='y'/><b:c k='y'/></r>";
  QuorvelDocument *source = quorvel_parse_string(source_text, std::strlen(source_text), nullptr);
  ASSERT_NE(source, nullptr);
  auto sheet = [](const char *predicate) {
    std::string select = std::string("count(/r/n:c[") + predicate + "])";
    return std::string(
               "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
               "<xsl:output method='text'/>"
               "<xsl:template match='/'><xsl:for-each select='//p'><xsl:variable name='id' select='@id'/>"
               "<xsl:if test='true()' xmlns:n='urn:one'><xsl:value-of select='") +
           select + "'/>,</xsl:if><xsl:if test='true()' xmlns:n='urn:two'><xsl:value-of select='" + select +
           "'/>;</xsl:if></xsl:for-each></xsl:template></xsl:stylesheet>";
  };
  Outcome joined = transform(source, sheet("@k = $id"));
  EXPECT_EQ(joined.text, "2,1;1,3;2,1;");
  EXPECT_EQ(joined.text, transform(source, sheet("(@k = $id) and true()")).text);
  EXPECT_GT(joined.answered, 0u);
  quorvel_document_free(source);
}

// A join inside an EXSLT function called from an expression with a join of
// its own: the nested evaluation shares the run's tables (the sanitizer
// build checks that none is lost when both make tables at once).
TEST(XsltJoinTables, JoinsInsideFunctionCalls) {
  QuorvelDocument *source = quorvel_parse_string(kSource, std::strlen(kSource), nullptr);
  ASSERT_NE(source, nullptr);
  auto sheet = [](const char *inner, const char *outer) {
    return std::string(
               "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
               "xmlns:f='urn:f' xmlns:func='http://exslt.org/functions' extension-element-prefixes='func'>"
               "<xsl:output method='text'/>"
               "<func:function name='f:n'><xsl:param name='doc'/><xsl:param name='id'/>"
               "<func:result select='count($doc/r/c[") +
           inner +
           "])'/></func:function>"
           "<xsl:template match='/'><xsl:for-each select='//p'><xsl:variable name='id' select='@id'/>"
           "<xsl:value-of select='count(/r/c[" +
           outer + "]) * 10 + f:n(/, $id)'/>,</xsl:for-each></xsl:template></xsl:stylesheet>";
  };
  Outcome joined = transform(source, sheet("@k = $id", "k = $id"));
  EXPECT_EQ(joined.text, transform(source, sheet("(@k = $id) and true()", "(k = $id) and true()")).text);
  EXPECT_EQ(joined.text, "12,1,0,1,0,");
  EXPECT_GT(joined.answered, 0u);
  quorvel_document_free(source);
}

}  // namespace
