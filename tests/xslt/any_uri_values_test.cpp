// Values of type xs:anyURI keep their type in sequences, variables and
// parameters, and are promoted to xs:string wherever a string is wanted:
// in comparisons, string functions, grouping and sorting.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

using xslttest::run_out;

// Evaluates XPath expressions over xs:anyURI values inside small stylesheets and compares the text
// written. The value_of helper binds $u to the two URIs x and y, and xsl:value-of joins a sequence
// with single spaces, so "x y" means two items. This constant holds the namespace declaration that
// is pasted into elements whose attributes use the xs prefix.
constexpr const char *kXs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";

// The variable and the xsl:value-of are siblings, so a declaration on one is not in scope on the
// other and both carry it. The select text sits between double quotes, so its string literals need
// apostrophes.
std::string value_of(const std::string &select) {
  return run_out(std::string("<xsl:variable name=\"u\" as=\"xs:anyURI*\" select=\"xs:anyURI('x'), xs:anyURI('y')\" ") +
                     kXs + "/><xsl:value-of select=\"" + select + "\" " + kXs + "/>",
                 "<d/>");
}

TEST(AnyUriValues, KeepTheirTypeAndActAsStrings) {
  // The eq and lt rows index $u because value comparisons take single items, while = is true if
  // any item matches. A URI has no cast to a number, hence NaN even for '1'.
  struct Case {
    const char *select;
    const char *want;
  } cases[] = {
      {"$u", "x y"},
      {"$u instance of xs:anyURI*", "true"},
      {"$u instance of xs:string*", "false"},
      {"$u[1] instance of xs:anyAtomicType", "true"},
      {"($u, 'z')[1] instance of xs:anyURI", "true"},
      {"$u = 'x'", "true"},
      {"$u[1] eq 'x'", "true"},
      {"$u[2] lt 'z'", "true"},
      {"string-join($u, '-')", "x-y"},
      {"concat($u[1], 'z')", "xz"},
      {"upper-case($u[2])", "Y"},
      {"sort(($u, 'b', 'z'))", "b x y z"},
      {"distinct-values(($u, 'x'))", "x y"},
      {"boolean($u[1])", "true"},
      {"string(number(xs:anyURI('1')))", "NaN"},
      {"deep-equal($u[1], 'x')", "true"},
      {"xs:string($u[1]) instance of xs:string", "true"},
      {"for $i in $u return $i instance of xs:anyURI", "true true"},
  };
  for (const Case &c : cases) EXPECT_EQ(value_of(c.select), c.want) << c.select;
}

TEST(AnyUriValues, ConvertedFromNodesAndGrouped) {
  // Content converted to xs:anyURI+ by an `as`, then grouped with an equal string.
  EXPECT_EQ(run_out(std::string("<xsl:variable name=\"v\" as=\"xs:anyURI+\" ") + kXs +
                        "><e>http://a.b/</e></xsl:variable>"
                        "<xsl:value-of select=\"$v, $v instance of xs:anyURI\" " + kXs + "/>",
                    "<d/>"),
            "http://a.b/ true");
  // The URI a and the string a fall into one group of two, leaving b alone. Literal result
  // elements copy the namespaces in scope, so each g carries the xs declaration.
  EXPECT_EQ(run_out(std::string("<xsl:for-each-group select=\"xs:anyURI('a'), 'a', xs:anyURI('b')\" group-by=\".\" ") +
                        kXs + "><g n=\"{count(current-group())}\"/></xsl:for-each-group>",
                    "<d/>"),
            "<g xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" n=\"2\"/>"
            "<g xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" n=\"1\"/>");
}

}  // namespace
