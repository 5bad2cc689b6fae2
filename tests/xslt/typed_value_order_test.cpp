// Dates, times and durations as typed values: general comparisons (=, <,
// ...) compare them as the value comparisons do, time zones and all, with an
// untyped node cast to the other side's type; xsl:sort orders such keys by
// value and refuses keys that cannot be compared (XTDE1030); avg() of year-month
// durations rounds to whole months; a
// double rounded to zero keeps its sign. Expected results follow XPath 3.1
// and F&O 3.1.
#include <gtest/gtest.h>

#include <string>

#include "out_case_table.h"

namespace {

using Case = xslttest::OutCase;

constexpr const char *kSource = "<doc><d>2000-01-01Z</d><d>1999-12-31-05:00</d><t>10:00:00+01:00</t></doc>";

void run_cases(const Case *cases, size_t count) {
  xslttest::expect_out_cases(cases, count, kSource);
}

TEST(TypedValueOrder, GeneralComparisonsOfDatesAndTimesHonourZones) {
  const Case cases[] = {
      {"<xsl:value-of select=\"xs:dateTime('1996-12-12T13:13:00+01:00') = xs:dateTime('1996-12-12T12:13:00Z')\"/>",
       "true"},
      {"<xsl:value-of select=\"xs:dateTime('1996-12-12T13:13:00+03:00') &gt; xs:dateTime('1996-12-12T13:13:00+02:00')\"/>",
       "false"},
      {"<xsl:value-of select=\"xs:dateTime('2001-12-31T24:00:00Z') = xs:dateTime('2002-01-01T05:00:00+05:00')\"/>",
       "true"},
      // Times compare on one reference day: 23:13-01:00 is the next day's 00:13Z.
      {"<xsl:value-of select=\"xs:time('23:13:00-01:00') = xs:time('00:13:00Z')\"/>", "false"},
      {"<xsl:value-of select=\"xs:date('2000-01-02-05:00') &gt; xs:date('2000-01-02Z')\"/>", "true"},
      {"<xsl:value-of select=\"xs:gYear('2000+02:00') != xs:gYear('2000Z')\"/>", "true"},
      // Some pair of a sequence satisfies the comparison.
      {"<xsl:value-of select=\"(xs:date('1990-01-01'), xs:date('2000-01-01+02:00')) &lt;= xs:date('1999-12-31Z')\"/>",
       "true"},
      {"<xsl:value-of select=\"(xs:date('1990-01-01'), xs:date('2000-01-01+12:00')) = xs:date('1999-12-31-12:00')\"/>",
       "true"},
      // An untyped node is cast to the other side's type.
      {"<xsl:value-of select=\"/doc/d = xs:date('2000-01-01+05:00')\"/>", "false"},
      {"<xsl:value-of select=\"/doc/d[2] = xs:date('1999-12-31-05:00')\"/>", "true"},
      {"<xsl:value-of select=\"xs:time('09:00:00Z') = /doc/t\"/>", "true"},
      {"<xsl:value-of select=\"/doc/t = xs:date('2000-01-01')\"/>", "FORG0001"},
      {"<xsl:value-of select=\"xs:date('2000-01-01') = xs:dateTime('2000-01-01T00:00:00')\"/>", "XPTY0004"},
  };
  run_cases(cases, std::size(cases));
}

TEST(TypedValueOrder, SortKeysOrderByValue) {
  const Case cases[] = {
      {"<xsl:for-each select=\"xs:dateTime('1996-12-23T13:13:00.2+02:00'), xs:dateTime('1996-12-23T13:29:00.2+03:00'),"
       " xs:dateTime('1996-12-23T13:13:00.201+03:00'), xs:dateTime('1996-12-23T13:13:00.2+03:00')\">"
       "<xsl:sort select=\".\"/><xsl:value-of select=\".\"/>;</xsl:for-each>",
       "1996-12-23T13:13:00.2+03:00;1996-12-23T13:13:00.201+03:00;1996-12-23T13:29:00.2+03:00;"
       "1996-12-23T13:13:00.2+02:00;"},
      {"<xsl:for-each select=\"'P1Y', 'P11M', 'P1Y6M', 'P1M'\"><xsl:sort select=\"xs:yearMonthDuration(.)\""
       " order=\"descending\"/><xsl:value-of select=\".\"/>;</xsl:for-each>",
       "P1Y6M;P1Y;P11M;P1M;"},
      {"<xsl:for-each select=\"'PT1H', 'P1D', 'PT59M'\"><xsl:sort select=\"xs:dayTimeDuration(.)\"/>"
       "<xsl:value-of select=\".\"/>;</xsl:for-each>",
       "PT59M;PT1H;P1D;"},
      {"<xsl:for-each select=\"/doc/d\"><xsl:sort select=\"xs:date(.)\"/><xsl:value-of select=\".\"/>;</xsl:for-each>",
       "1999-12-31-05:00;2000-01-01Z;"},
      // xs:duration has no order; a date and a time are of different types.
      {"<xsl:for-each select=\"'P1Y', 'P1D'\"><xsl:sort select=\"xs:duration(.)\"/>.</xsl:for-each>", "XTDE1030"},
      {"<xsl:for-each select=\"xs:date('2000-01-01'), xs:time('10:00:00')\"><xsl:sort select=\".\"/>.</xsl:for-each>",
       "XTDE1030"},
  };
  run_cases(cases, std::size(cases));
}

TEST(TypedValueOrder, AggregatesAndRoundingKeepTypes) {
  const Case cases[] = {
      {"<xsl:value-of select=\"sum((), xs:dayTimeDuration('PT0S'))\"/>", "PT0S"},
      {"<xsl:value-of select=\"avg((xs:yearMonthDuration('P1Y3M'), xs:yearMonthDuration('P15M'),"
       " xs:yearMonthDuration('-P1M')))\"/>",
       "P10M"},
      {"<xsl:value-of select=\"avg((xs:yearMonthDuration('P1M'), xs:yearMonthDuration('P2M')))\"/>", "P2M"},
      {"<xsl:value-of select=\"round-half-to-even(-3.0e0, -2), round-half-to-even(-0.004e0, 2),"
       " round-half-to-even(0.004e0, 2), round-half-to-even(-250e0, -2)\"/>",
       "-0 -0 0 -200"},
  };
  run_cases(cases, std::size(cases));
}

}  // namespace
