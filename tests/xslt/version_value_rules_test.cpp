// XPath values under the version a stylesheet runs: number() reads a text
// as the cast to xs:double does from XPath 2.0 on (the 1.0 compatibility
// mode of an XSLT 3.0 processor included), booleans take no arithmetic and
// no comparison with a number outside that mode, and negation keeps an
// integer's type there while the compatibility mode negates an xs:double.
// Saxon-HE gives the same answers for every row.
#include <gtest/gtest.h>

#include <string>

#include "stylesheet_outcome.h"

namespace {

// The value of `select` in a template of a version 3.0 stylesheet whose
// template carries `template_version`.
std::string value_in(const char *template_version, const std::string &select) {
  std::string text =
      "<xsl:stylesheet version=\"3.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
      " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" exclude-result-prefixes=\"xs\">"
      "<xsl:param name=\"b\" select=\"true()\"/>"
      "<xsl:template match=\"/\" version=\"" +
      std::string(template_version) + "\"><out><xsl:value-of select=\"" + select +
      "\"/></out></xsl:template></xsl:stylesheet>";
  return xslttest::outcome_element(xslttest::stylesheet_outcome(text, "<r a=\" +2 \"/>"), "out");
}

struct Row {
  const char *version;
  const char *select;
  const char *expected;
};

TEST(VersionValueRules, NumberReadsTheDoubleCastFromXPath2On) {
  const Row rows[] = {
      {"3.0", "number('+1')", "<out>1</out>"},
      {"3.0", "number(' INF ')", "<out>INF</out>"},
      {"3.0", "number('-INF')", "<out>-INF</out>"},
      {"3.0", "number(/r/@a)", "<out>2</out>"},
      {"3.0", "number('1e1')", "<out>10</out>"},
      {"3.0", "number('0x10')", "<out>NaN</out>"},
      {"3.0", "number('+-1')", "<out>NaN</out>"},
      // The context item's text goes through the same reader.
      {"3.0", "/r/@a/number()", "<out>2</out>"},
      // The 1.0 compatibility mode keeps fn:number as XPath 3.1 has it.
      {"1.0", "number('+1')", "<out>1</out>"},
      {"1.0", "number('INF')", "<out>INF</out>"},
      {"1.0", "number('1e1')", "<out>10</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_in(row.version, row.select), row.expected) << row.version << ": " << row.select;
}

TEST(VersionValueRules, BooleansTakeNoArithmeticOutsideCompatibilityMode) {
  const Row rows[] = {
      {"3.0", "4 div (2 instance of xs:decimal)", "ERR XPTY0004"},
      {"3.0", "true() + 1", "ERR XPTY0004"},
      {"3.0", "$b * 2", "ERR XPTY0004"},
      {"3.0", "-true()", "ERR XPTY0004"},
      {"3.0", "-$b", "ERR XPTY0004"},
      {"3.0", "(true(), 2)[1] idiv 1", "ERR XPTY0004"},
      {"3.0", "true() = 1", "ERR XPTY0004"},
      {"3.0", "1 &lt; $b", "ERR XPTY0004"},
      // A node's untyped value met by a boolean is cast to xs:boolean
      // (XPath 2.0 section 3.5.2): " +2 " is none; a boolean against a
      // boolean stays.
      {"3.0", "/r/@a = true()", "ERR FORG0001"},
      {"3.0", "$b = true()", "<out>true</out>"},
      {"1.0", "4 div (2 instance of xs:decimal)", "<out>4</out>"},
      {"1.0", "-true()", "<out>-1</out>"},
      {"1.0", "true() = 1", "<out>true</out>"},
      {"1.0", "$b + 1", "<out>2</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_in(row.version, row.select), row.expected) << row.version << ": " << row.select;
}

TEST(VersionValueRules, StringsAndNumbersHaveNoGeneralComparison) {
  const Row rows[] = {
      {"3.0", "3 = '2'", "ERR XPTY0004"},
      {"3.0", "'001' != 1", "ERR XPTY0004"},
      {"3.0", "(1, '2') = ('1.0', '3.0')", "ERR XPTY0004"},
      {"3.0", "xs:anyURI('1') &lt; 2", "ERR XPTY0004"},
      // A sequence of untyped values against numbers is cast pair by pair.
      {"3.0", "(/r/@a, /r) = (7, 2)", "<out>true</out>"},
      {"3.0", "xs:token('1') = 1", "ERR XPTY0004"},
      // An untyped value is cast to the number's type instead.
      {"3.0", "/r/@a = 2", "<out>true</out>"},
      {"3.0", "xs:untypedAtomic('2') = 2", "<out>true</out>"},
      {"3.0", "'2' = '2'", "<out>true</out>"},
      // The 1.0 rules compare them as numbers.
      {"1.0", "3 = '3'", "<out>true</out>"},
      {"1.0", "'001' = 1", "<out>true</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_in(row.version, row.select), row.expected) << row.version << ": " << row.select;
}

TEST(VersionValueRules, MinAndMaxTakeOneComparableType) {
  const Row rows[] = {
      {"3.0", "min((xs:dateTime('1996-12-23T13:13:00+03:00'), 23, 'brian'))", "ERR FORG0006"},
      {"3.0", "max((1, 'a'))", "ERR FORG0006"},
      {"3.0", "max((xs:date('2020-01-01'), xs:dateTime('2020-01-01T00:00:00')))", "ERR FORG0006"},
      {"3.0", "min((3, 2.5, 4e0, xs:float(5)))", "<out>2.5</out>"},
      {"3.0", "max(('a', xs:anyURI('b')))", "<out>b</out>"},
      {"3.0", "max((xs:untypedAtomic('7'), 1))", "<out>7</out>"},
      {"3.0", "min((xs:date('2020-01-02'), xs:date('2020-01-01')))", "<out>2020-01-01</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_in(row.version, row.select), row.expected) << row.version << ": " << row.select;
}

TEST(VersionValueRules, NegationKeepsTheTypeOrTakesADouble) {
  const Row rows[] = {
      {"3.0", "-0", "<out>0</out>"},
      {"3.0", "-(-0.0)", "<out>0</out>"},
      {"3.0", "-(0e0)", "<out>-0</out>"},
      {"3.0", "-xs:float(0)", "<out>-0</out>"},
      {"3.0", "- - 3", "<out>3</out>"},
      {"3.0", "(-1) instance of xs:integer", "<out>true</out>"},
      // XPath 2.0 §3.4: the compatibility mode computes in xs:double.
      {"1.0", "string(xs:float(-0))", "<out>-0</out>"},
      {"1.0", "-0", "<out>-0</out>"},
  };
  for (const Row &row : rows) EXPECT_EQ(value_in(row.version, row.select), row.expected) << row.version << ": " << row.select;
}

}  // namespace
