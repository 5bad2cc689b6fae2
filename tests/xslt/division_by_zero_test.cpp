// Division by zero in stylesheets: an integer or decimal divided by zero is
// an error from XSLT 2.0 on, while XSLT 1.0 and any double division keep
// the IEEE infinities and NaN.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "transform_run.h"

namespace {

constexpr const char *kXs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\"";

std::string outcome(const char *version, const char *select) {
  std::string body = std::string("<xsl:template match=\"/\"><out><xsl:value-of select=\"") + select +
                     "\"/></out></xsl:template>";
  xslttest::TransformRun run = xslttest::run_tree(xslttest::stylesheet(body, version, kXs), "<r/>");
  if (!run.state) return "<no state>";
  if (run.state->failed) return run.message().substr(0, 8);
  return xslttest::out_text(xslttest::apply_text(xslttest::stylesheet(body, version, kXs), "<r/>"));
}

TEST(DivisionByZero, ByVersionAndOperandType) {
  const struct {
    const char *version;
    const char *select;
    const char *expected;
  } cases[] = {
      {"1.0", "1 div 0", "Infinity"},
      {"1.0", "1.5 div 0.0", "Infinity"},
      {"1.0", "5 mod 0", "NaN"},
      {"2.0", "1.5 div 0.0", "FOAR0001"},
      {"3.0", "2.5 mod 0.0", "FOAR0001"},
      {"3.0", "xs:integer(7) idiv xs:integer(0)", "FOAR0001"},
      {"3.0", "xs:decimal(1) div xs:decimal(0)", "FOAR0001"},
      {"2.0", "1 div 0", "FOAR0001"},
      {"3.0", "5 mod 0", "FOAR0001"},
      // A double's infinity is written in XPath 3.1's cast form.
      {"3.0", "1e0 div 0", "INF"},
      {"3.0", "1.5 div 0e0", "INF"},
      {"3.0", "number('1') div 0", "INF"},
      {"3.0", "-1e0 div 0", "-INF"},
      {"3.0", "1.5 div 0.5", "3"},
  };
  for (const auto &c : cases) EXPECT_EQ(outcome(c.version, c.select), c.expected) << c.version << ": " << c.select;
}

}  // namespace
