// Rule selection over patterns: a match wholly in parentheses is split into
// its alternatives like a bare union (XSLT 3.0 §6.5), each with its own
// default priority; on-multiple-match="fail" refuses a tie (XTDE0540) while
// the default takes the last rule; kind tests document-node() and
// namespace-node() in patterns; xsl:mode attribute values and duplicate
// declarations are checked (XTSE0020, XTSE0545).
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"
#include "suite_case_check.h"

namespace {

constexpr char kSource[] = "<doc><a x='1'/><b/><c xmlns:p='urn:p'/></doc>";

struct Row {
  const char *declarations;  // beside a rule for "/" applying templates to doc/*
  const char *expected;      // text the result holds, or an error code
};

std::string outcome(const char *declarations) {
  return xslttest::stylesheet_outcome(
      xslttest::stylesheet(std::string("<xsl:template match='/'><out><xsl:apply-templates select='doc/*'/></out>"
                                       "</xsl:template>") +
                               declarations,
                           "3.0"),
      kSource);
}

TEST(RuleSelectionPatterns, ParenthesizedUnionsAndTies) {
  const Row rows[] = {
      // (a|b) is the rules a and b at priority 0: the later rule "a" wins.
      {"<xsl:template match='(a|b)'>P</xsl:template><xsl:template match='a'>A</xsl:template>", "<out>AP</out>"},
      {"<xsl:template match='a'>A</xsl:template><xsl:template match='(a|b)'>P</xsl:template>", "<out>PP</out>"},
      {"<xsl:template match='((a)|(b|c))'>P</xsl:template><xsl:template match='a|b|c'>Q</xsl:template>",
       "<out>QQQ</out>"},
      {"<xsl:template match='a|(b|c)'>P</xsl:template><xsl:template match='c'>C</xsl:template>", "<out>PPC</out>"},
      // Not wholly parenthesized: one rule with priority 0.5 (the first a or b
      // child of each node: here a only).
      {"<xsl:template match='(a|b)[1]'>P</xsl:template><xsl:template match='a'>A</xsl:template>", "<out>P</out>"},
      {"<xsl:template match='(a)/self::a'>P</xsl:template><xsl:template match='a'>A</xsl:template>",
       "<out>P</out>"},
      {"<xsl:mode on-multiple-match='fail'/><xsl:template match='a'>A</xsl:template>"
       "<xsl:template match='(b|a)'>P</xsl:template>",
       "XTDE0540"},
      {"<xsl:mode on-multiple-match='fail'/><xsl:template match='a'>A</xsl:template>"
       "<xsl:template match='a' priority='1'>P</xsl:template><xsl:template match='b|c'>B</xsl:template>",
       "<out>PBB</out>"},
      {"<xsl:mode on-multiple-match='use-last'/><xsl:template match='*'>1</xsl:template>"
       "<xsl:template match='node()'>2</xsl:template>",
       "<out>222</out>"},
  };
  for (const Row &row : rows) {
    std::string got = outcome(row.declarations);
    if (std::string(row.expected).rfind("<out", 0) == 0)
      EXPECT_NE(got.find(row.expected), std::string::npos) << row.declarations << "\n" << got;
    else
      EXPECT_EQ(got, std::string("ERR ") + row.expected) << row.declarations;
  }
}

TEST(RuleSelectionPatterns, KindTestsInPatterns) {
  const Row rows[] = {
      {"<xsl:template match='document-node()/doc/a'>D</xsl:template><xsl:template match='*'/>", "<out>D</out>"},
      {"<xsl:template match='document-node(element(doc))/doc/*'>D</xsl:template>", "<out>DDD</out>"},
      {"<xsl:template match='document-node(element(other))/doc/*'>D</xsl:template><xsl:template match='*'>E"
       "</xsl:template>",
       "<out>EEE</out>"},
      {"<xsl:template match='*[namespace-node()[name()=\"p\"]]'>N</xsl:template><xsl:template match='*'/>",
       "<out>N</out>"},
      {"<xsl:template match='c'><xsl:apply-templates select='namespace::p'/></xsl:template>"
       "<xsl:template match='namespace-node()'>[<xsl:value-of select='.'/>]</xsl:template><xsl:template match='*'/>",
       "<out>[urn:p]</out>"},
  };
  for (const Row &row : rows) {
    std::string got = outcome(row.declarations);
    EXPECT_NE(got.find(row.expected), std::string::npos) << row.declarations << "\n" << got;
  }
}

TEST(RuleSelectionPatterns, ModeDeclarationsAreChecked) {
  const Row rows[] = {
      {"<xsl:mode name='m' warning-on-multiple-match='Yes'/>", "XTSE0020"},
      {"<xsl:mode name='m' warning-on-no-match='maybe'/>", "XTSE0020"},
      {"<xsl:mode name='m' on-no-match='fail'/><xsl:mode name='m' on-no-match='deep-copy'/>", "XTSE0545"},
      {"<xsl:mode name='m' on-multiple-match='fail'/><xsl:mode name='m' on-multiple-match='use-last'/>",
       "XTSE0545"},
  };
  for (const Row &row : rows) EXPECT_EQ(outcome(row.declarations), std::string("ERR ") + row.expected) << row.declarations;
  // The same values twice, or different attributes, agree.
  for (const char *agreeing : {"<xsl:mode name='m' on-no-match='fail'/><xsl:mode name='m' on-no-match='fail'/>",
                               "<xsl:mode name='m' on-no-match='fail'/><xsl:mode name='m' on-multiple-match='fail'/>",
                               "<xsl:mode name='m' warning-on-no-match='true'/>"})
    EXPECT_EQ(outcome(agreeing).rfind("ERR", 0), std::string::npos) << agreeing;
}

TEST(RuleSelectionPatterns, SuiteCases) {
  const char *cases[] = {
      "match-088",    // document-node() as a pattern and as the first step of one
      "match-082a",   // (doc|cod) ranks like doc: the later rule of equal priority wins
      "select-2001",  // ancestor::document-node() in a path
  };
  for (const char *name : cases) EXPECT_EQ(xslttest::suite_case_differences(name), "");
  const std::string folder = std::string(QUORVEL_TEST_DATA_DIR) + "/xslt/suite_cases/";
  // Compile errors: a mode flag that is no boolean, a mode declared twice
  // with different values.
  for (const auto &[name, code] : {std::pair{"mode-0806", "XTSE0020: "}, std::pair{"mode-1502", "XTSE0545: "}}) {
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file((folder + name + ".xsl").c_str()));
    EXPECT_EQ(xslt, nullptr) << name;
    std::string error = quorvel_last_error() ? quorvel_last_error() : "";
    EXPECT_EQ(error.rfind(code, 0), 0u) << name << ": " << error;
  }
  // A run error: two rules of one priority under on-multiple-match="fail".
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file((folder + "match-082c.xsl").c_str()));
  ASSERT_NE(xslt, nullptr);
  int status = 0;
  xslttest::DocumentPtr doc(quorvel_parse_file((folder + "match-082c.xml").c_str(), &status));
  char *result = quorvel_xslt_apply_string(xslt.get(), doc.get());
  EXPECT_EQ(result, nullptr);
  quorvel_free_string(result);
  std::string error = quorvel_last_error() ? quorvel_last_error() : "";
  EXPECT_EQ(error.rfind("XTDE0540: ", 0), 0u) << error;
}

}  // namespace
