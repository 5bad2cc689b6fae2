// Typed results of XPath 2.0+ values in stylesheets: the rounding
// functions round the exact value a double holds and keep its type, a
// decimal casts to an integer exactly, sum(), min() and max() follow the
// types of their items (and of a zero held in a variable), the ordering
// operators compare strings and untyped values as strings, and except and
// intersect know attribute nodes by identity. Saxon-HE agrees with every row but the marked ones,
// where it departs from F&O 3.1.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

std::string value_of(const std::string &select) {
  std::string text =
      "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
      " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\">"
      "<xsl:param name=\"x\" select=\"12345678901234.12345e0\"/>"
      "<xsl:param name=\"zm\" as=\"xs:yearMonthDuration\" select=\"xs:yearMonthDuration('P0M')\"/>"
      "<xsl:variable name=\"s\" select=\"('a', 'c')\"/>"
      "<xsl:template match=\"/\"><out><xsl:value-of select=\"" +
      select + "\"/></out></xsl:template></xsl:stylesheet>";
  return xslttest::outcome_element(xslttest::stylesheet_outcome(text, "<r><v>3</v><v>22</v><w a='2' b='9'/></r>"), "out");
}

struct Row {
  const char *select;
  const char *expected;
};

TEST(TypedNumberResults, RoundingTakesTheExactDoubleAndKeepsItsType) {
  const Row rows[] = {
      // 1.365e1 holds 13.65000000000000035527..., beyond the midpoint.
      {"round(1.365e1, 1)", "<out>13.7</out>"},
      {"round(-1.365e1, 1)", "<out>-13.7</out>"},
      {"round(-2.5e0)", "<out>-2</out>"},
      {"round(xs:double(45e100), -101)", "<out>5.0E101</out>"},
      {"round(xs:double(9.9e-99), 99)", "<out>1.0E-98</out>"},
      {"round(-0.3e0)", "<out>-0</out>"},
      // 250.025e0 holds 250.02500000000000568...: no midpoint (Saxon 9.9
      // reads the shortest digits and answers 250.02).
      {"round-half-to-even(250.0250e0, 2)", "<out>250.03</out>"},
      {"round-half-to-even(xs:float(150.015), 2)", "<out>150.01</out>"},
      {"round-half-to-even(2.5e0)", "<out>2</out>"},
      {"round-half-to-even(0.125e0, 2)", "<out>0.12</out>"},
      {"round-half-to-even(1.5e7)", "<out>1.5E7</out>"},
      {"round($x), floor($x), ceiling($x)", "<out>1.2345678901234E13 1.2345678901234E13 1.2345678901235E13</out>"},
      {"floor(1.5e7) instance of xs:double", "<out>true</out>"},
      {"round(2.5), round(-2.5), round(8450, -2)", "<out>3 -2 8500</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_of(row.select), row.expected) << row.select;
}

TEST(TypedNumberResults, DecimalsCastToIntegersExactly) {
  const Row rows[] = {
      {"xs:decimal('123456789012345678') cast as xs:integer", "<out>123456789012345678</out>"},
      {"xs:integer(xs:decimal('123456789012345678'))", "<out>123456789012345678</out>"},
      {"xs:integer(-123456789012345678.9)", "<out>-123456789012345678</out>"},
      {"xs:long(9223372036854775807.5)", "<out>9223372036854775807</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_of(row.select), row.expected) << row.select;
}

TEST(TypedNumberResults, SumKeepsTheTypeOfAZeroInAVariable) {
  const Row rows[] = {
      {"sum((), $zm)", "<out>P0M</out>"},
      {"sum((), xs:dayTimeDuration('PT0S'))", "<out>PT0S</out>"},
      {"sum(($zm, xs:yearMonthDuration('P1Y')), $zm)", "<out>P1Y</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_of(row.select), row.expected) << row.select;
}

TEST(TypedNumberResults, OrderingComparesStringsAsStrings) {
  const Row rows[] = {
      {"'a' &lt; 'b'", "<out>true</out>"},
      {"'10' &lt; '9'", "<out>true</out>"},
      // Untyped values against untyped values and strings: as strings.
      {"//v[1] &lt; //v[2]", "<out>false</out>"},
      {"//v[1] &gt; //v", "<out>true</out>"},
      {"$s &lt; 'b'", "<out>true</out>"},
      {"$s &gt; //v", "<out>true</out>"},
      // Against a number, an untyped value is a double.
      {"//v[2] &gt; 9", "<out>true</out>"},
      {"//v &gt; 21", "<out>true</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_of(row.select), row.expected) << row.select;
}

TEST(TypedNumberResults, AggregatesFollowTheirItemsTypes) {
  const Row rows[] = {
      // xs:string items compare as strings, untyped values as doubles.
      {"min(('06', '1', '5')), max(('06', '1', '5'))", "<out>06 5</out>"},
      {"min(for $v in //v return string($v)), min(//v)", "<out>22 3</out>"},
      {"min(('true', 'false'))", "<out>false</out>"},
      {"min((xs:untypedAtomic('10'), xs:untypedAtomic('9')))", "<out>9</out>"},
      // A sum of doubles or floats is one, whole or not.
      {"sum((1e7, 2e0))", "<out>1.0000002E7</out>"},
      {"sum((xs:float(1), xs:float(2))) instance of xs:float", "<out>true</out>"},
      {"sum(for $v in //v return xs:double($v)) instance of xs:double", "<out>true</out>"},
      {"sum((1, 2)) instance of xs:integer", "<out>true</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_of(row.select), row.expected) << row.select;
}

TEST(TypedNumberResults, ExceptAndIntersectKnowAttributesByIdentity) {
  const Row rows[] = {
      {"count(//w/@* except //w/@b)", "<out>1</out>"},
      {"count(//w/@* intersect //w/@b)", "<out>1</out>"},
      {"count(//w/@* except //w/@*)", "<out>0</out>"},
      {"string-join(//w/@* except //w/@a, ',')", "<out>9</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_of(row.select), row.expected) << row.select;
}

}  // namespace
