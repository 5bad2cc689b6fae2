// A path whose last steps are expressions (`E/a/(.)`, `E/a/root()`,
// `E/a/key(...)`) maps them over the nodes the path reaches in whichever
// tree those live: nodes of a temporary tree stay nodes, and `/`, root()
// and key() answer for their tree, not the source document. Expected
// answers are Saxon-HE's.
#include <gtest/gtest.h>

#include <string>

#include "transform_helpers.h"

namespace {

TEST(ExpressionStepsInTemporaryTrees, AnswerForTheTreeTheNodesAreIn) {
  const struct {
    const char *expression;
    const char *expected;
  } rows[] = {
      {"count($tree/s[1]/root()//town)", "3"},
      {"count($tree/s[1]/(/)//town)", "3"},
      {"count($tree/s[1]/(//town))", "3"},
      {"count($tree/s/(//town))", "3"},
      {"count(($tree/s[1]/root())/s)", "2"},
      {"$tree/s[1]/(.) instance of element()", "true"},
      {"$tree/s[1]/root() instance of document-node()", "true"},
      {"string-join($tree/s/(town[1])/@n, ',')", "1,3"},
      {"string-join($tree//s/(town[last()])/@n, ',')", "2,3"},
      {"count($tree/s[1]/key('town', 'E'))", "3"},
      {"count($tree/s[1]/key('town', 'E', /))", "3"},
      {"count($tree/s[1]/id('x'))", "0"},
      {"$tree/s[1]/count(//town)", "3"},
      // The source document's own nodes, for comparison.
      {"count(/doc/(.)//town)", "1"},
      {"count(/doc/root()//town)", "1"},
  };
  for (const auto &row : rows) {
    const std::string stylesheet =
        std::string("<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                    "<xsl:key name='town' match='town' use='@name'/>"
                    "<xsl:template match='doc'><xsl:variable name='tree'>"
                    "<s><town name='E' n='1'/><town name='E' n='2'/></s><s><town name='E' n='3'/></s>"
                    "</xsl:variable><out><xsl:value-of select=\"") +
        row.expression + "\"/></out></xsl:template></xsl:stylesheet>";
    const std::optional<std::string> result = xslttest::transform_string(stylesheet, "<doc><town name='E'/></doc>");
    ASSERT_TRUE(result.has_value()) << row.expression << ": " << (quorvel_last_error() ? quorvel_last_error() : "");
    const size_t start = result->find("<out>");
    EXPECT_EQ(start == std::string::npos ? *result : result->substr(start),
              std::string("<out>") + row.expected + "</out>")
        << row.expression;
  }
}

}  // namespace
