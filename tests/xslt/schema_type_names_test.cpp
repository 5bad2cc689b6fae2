// Type names of the XML Schema namespace however they are written: under
// another prefix bound to it, as an EQName, or unprefixed where
// xpath-default-namespace names it (in expressions, `as` attributes and
// use-when).
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"
#include "transform_run.h"

namespace {

using xslttest::out_text;
using xslttest::stylesheet;
using xslttest::stylesheet_outcome;

// Puts the body inside <out> in a rule for "/" of a 3.0 stylesheet, with the attributes passed on
// for the stylesheet element, and returns the text of out. A failure comes back as "ERR " and its
// code, so rows can expect errors in the same way as values.
std::string run(const std::string &attributes, const std::string &body) {
  std::string sheet = stylesheet("<xsl:template match=\"/\"><out>" + body + "</out></xsl:template>", "3.0", attributes);
  return out_text(stylesheet_outcome(sheet, "<d><e/></d>"));
}

// The variable given the string '3' as xsd:integer fails with XTTE0570, because a string is not
// converted to the declared type as untyped data would be. In the last row the names stand inside
// string literals and must come out unchanged.
TEST(SchemaTypeNames, AnyPrefixOrEQNameOfTheNamespace) {
  const std::string xsd = "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xsd\"";
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      {"<xsl:value-of select=\"1.0 instance of xsd:decimal, 'a' instance of xsd:integer\"/>", "true false"},
      {"<xsl:value-of select=\"xsd:float('1.5') instance of xsd:float\"/>", "true"},
      {"<xsl:value-of select=\"'12' cast as xsd:integer + 1, 'x' castable as xsd:integer\"/>", "13 false"},
      {"<xsl:value-of select=\"3 instance of Q{http://www.w3.org/2001/XMLSchema}integer\"/>", "true"},
      {"<xsl:variable name=\"n\" as=\"xsd:integer\" select=\"3\"/><xsl:value-of select=\"$n + 1\"/>", "4"},
      {"<xsl:variable name=\"s\" as=\"Q{http://www.w3.org/2001/XMLSchema}string*\" select=\"'a', 'b'\"/>"
       "<xsl:value-of select=\"$s\"/>",
       "a b"},
      {"<xsl:variable name=\"n\" as=\"xsd:integer\" select=\"'3'\"/><xsl:value-of select=\"$n\"/>", "ERR XTTE0570"},
      {"<xsl:value-of select=\"'Q{http://www.w3.org/2001/XMLSchema}string', 'xsd:integer'\"/>",
       "Q{http://www.w3.org/2001/XMLSchema}string xsd:integer"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(xsd, c.body), c.want) << c.body;
}

// The default namespace applies to element names too, so count(//e) is 0: the source's e is in no
// namespace. string(3) still calls the function although string is also a type name here. In the
// last row use-when keeps the first instruction and drops the second, leaving "1".
TEST(SchemaTypeNames, UnprefixedUnderXPathDefaultNamespace) {
  const std::string schema_default = "xpath-default-namespace=\"http://www.w3.org/2001/XMLSchema\"";
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      {"<xsl:value-of select=\"3 instance of integer, 'a' instance of string, 'a' instance of decimal\"/>",
       "true true false"},
      {"<xsl:value-of select=\"'3' cast as integer + 1, '3' castable as double, (4 treat as integer) + 1\"/>",
       "4 true 5"},
      {"<xsl:variable name=\"v\" as=\"string+\" select=\"'a'\"/><xsl:value-of select=\"$v\"/>", "a"},
      {"<xsl:value-of select=\"count(//e), string(3)\"/>", "0 3"},
      {"<xsl:value-of select=\"1\" use-when=\"'a' instance of string\"/><xsl:value-of select=\"2\" "
       "use-when=\"'a' instance of integer\"/>",
       "1"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(schema_default, c.body), c.want) << c.body;
  // Without it an unprefixed type name names no known type.
  EXPECT_EQ(run("", "<xsl:value-of select=\"3 instance of integer\"/>"), "ERR XPST0051");
}

}  // namespace
