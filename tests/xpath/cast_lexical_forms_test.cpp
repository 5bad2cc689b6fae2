// Casts from text: the lexical space of each built-in atomic type and the
// canonical form the result carries (XML Schema Datatypes 1.1, XPath and
// XQuery Functions and Operators 3.1 section 19). The table's answers were
// checked against Saxon-HE; the generated cases check durations against
// their months and seconds and dates against the C++ calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "value_rows.h"
#include "support/seeded_rng.h"

namespace {

using valuerows::Row;
using valuerows::value_of;

TEST(CastLexicalForms, Table) {
  const Row rows[] = {
      // Strings: the whitespace facet, then the pattern of each name type.
      {"xs:token(concat('  a ', codepoints-to-string(9), ' b  '))", "a b"},
      {"xs:normalizedString(concat('a', codepoints-to-string(9), 'b', codepoints-to-string(10), 'c'))", "a b c"},
      {"xs:Name('a:b')", "a:b"},
      {"xs:Name('1abc')", "error:FORG0001"},
      {"xs:Name('')", "error:FORG0001"},
      {"xs:NCName('a:b')", "error:FORG0001"},
      {"xs:NCName(' _x.y- ')", "_x.y-"},
      {"xs:NCName('éclair')", "éclair"},
      {"xs:ID('x y')", "error:FORG0001"},
      {"xs:IDREF('id1')", "id1"},
      {"xs:ENTITY('')", "error:FORG0001"},
      {"xs:NMTOKEN(' 12:ab ')", "12:ab"},
      {"xs:NMTOKEN('a b')", "error:FORG0001"},
      {"xs:language('en-GB')", "en-GB"},
      {"xs:language('x-123456789')", "error:FORG0001"},
      {"xs:language('abcdefghi')", "error:FORG0001"},
      {"xs:language('en-')", "error:FORG0001"},
      {"xs:language(12)", "error:FORG0001"},
      {"xs:anyURI('  http://e.org/a   b ')", "http://e.org/a b"},
      // Booleans and numbers: INF and NaN as written, no exponent on decimals and integers,
      // the ranges of the integer types compared digit by digit.
      {"'true' cast as xs:boolean", "true"},
      {"'True' cast as xs:boolean", "error:FORG0001"},
      {"' 0 ' cast as xs:boolean", "false"},
      {"'INF' cast as xs:double", "INF"},
      {"'+INF' cast as xs:float", "INF"},
      {"'inf' cast as xs:double", "error:FORG0001"},
      {"'NaN' cast as xs:double", "NaN"},
      {"'nan' cast as xs:float", "error:FORG0001"},
      {"'.5e1' cast as xs:double", "5"},
      {"'5.' cast as xs:double", "5"},
      {"'.' cast as xs:double", "error:FORG0001"},
      {"'1e' cast as xs:double", "error:FORG0001"},
      {"'1.5e+2' cast as xs:double", "150"},
      {"'1.5' cast as xs:decimal", "1.5"},
      {"'1e5' cast as xs:decimal", "error:FORG0001"},
      {"'+.5' cast as xs:decimal", "0.5"},
      {"'INF' cast as xs:decimal", "error:FORG0001"},
      {"'-007' cast as xs:integer", "-7"},
      {"'1.0' cast as xs:integer", "error:FORG0001"},
      {"'1e2' cast as xs:integer", "error:FORG0001"},
      {"'128' cast as xs:byte", "error:FORG0001"},
      {"'-128' cast as xs:byte", "-128"},
      {"'-0' cast as xs:unsignedByte", "0"},
      {"'-1' cast as xs:unsignedInt", "error:FORG0001"},
      {"'4294967295' cast as xs:unsignedInt", "4294967295"},
      {"'4294967296' cast as xs:unsignedInt", "error:FORG0001"},
      {"'0' cast as xs:positiveInteger", "error:FORG0001"},
      {"'0' cast as xs:negativeInteger", "error:FORG0001"},
      {"'-0' cast as xs:nonPositiveInteger", "0"},
      {"'9223372036854775807' cast as xs:long", "9223372036854775807"},
      {"'9223372036854775808' cast as xs:long", "error:FORG0001"},
      {"'-32769' cast as xs:short", "error:FORG0001"},
      // Durations: one part of each kind in order, at least one digit each, the canonical form
      // carries months into years and seconds into minutes, hours and days; too large is FODT0002.
      {"'P24M' cast as xs:yearMonthDuration", "P2Y"},
      {"'-P0Y' cast as xs:yearMonthDuration", "P0M"},
      {"'P1D' cast as xs:yearMonthDuration", "error:FORG0001"},
      {"'PT36H' cast as xs:dayTimeDuration", "P1DT12H"},
      {"'P1Y' cast as xs:dayTimeDuration", "error:FORG0001"},
      {"'PT0.000S' cast as xs:dayTimeDuration", "PT0S"},
      {"'-PT0S' cast as xs:duration", "PT0S"},
      {"'P1Y13M25DT25H61M61.50S' cast as xs:duration", "P2Y1M26DT2H2M1.5S"},
      {"'PT' cast as xs:duration", "error:FORG0001"},
      {"'P1DT' cast as xs:duration", "error:FORG0001"},
      {"'P' cast as xs:duration", "error:FORG0001"},
      {"'P1M1Y' cast as xs:duration", "error:FORG0001"},
      {"'P1.5Y' cast as xs:duration", "error:FORG0001"},
      {"'PT1.S' cast as xs:duration", "error:FORG0001"},
      {"'PT.5S' cast as xs:duration", "error:FORG0001"},
      {"'P99999999999999999999Y' cast as xs:duration", "error:FODT0002"},
      // Dates and times: days in the month (leap years included), 24:00:00 as the next day,
      // zones within 14:00 (Saxon-HE 9.9 accepts +14:01 and -14:30; XML Schema 1.1's timezoneFrag
      // does not, so those two rows keep FORG0001), -00:00 written Z, fractions without trailing zeros.
      {"'2000-02-29' cast as xs:date", "2000-02-29"},
      {"'1900-02-29' cast as xs:date", "error:FORG0001"},
      {"'2001-04-31' cast as xs:date", "error:FORG0001"},
      {"'2001-04-30+14:00' cast as xs:date", "2001-04-30+14:00"},
      {"'2001-04-30+14:01' cast as xs:date", "error:FORG0001"},
      {"'2001-04-30-00:00' cast as xs:date", "2001-04-30Z"},
      {"'0000-01-01' cast as xs:date", "0000-01-01"},
      {"'-0001-12-31' cast as xs:date", "-0001-12-31"},
      {"'12345-01-01' cast as xs:date", "12345-01-01"},
      {"'012345-01-01' cast as xs:date", "error:FORG0001"},
      {"'99-01-01' cast as xs:date", "error:FORG0001"},
      {"'1999-12-31T24:00:00' cast as xs:dateTime", "2000-01-01T00:00:00"},
      {"'1999-12-31T24:00:00.0Z' cast as xs:dateTime", "2000-01-01T00:00:00Z"},
      {"'1999-12-31T24:00:01' cast as xs:dateTime", "error:FORG0001"},
      {"'1999-12-31T23:59:60' cast as xs:dateTime", "error:FORG0001"},
      {"'1999-12-31T23:59:59.1230' cast as xs:dateTime", "1999-12-31T23:59:59.123"},
      {"'1999-12-31T23:59:59.000+00:00' cast as xs:dateTime", "1999-12-31T23:59:59Z"},
      {"'1999-12-31T23:59' cast as xs:dateTime", "error:FORG0001"},
      {"'1999-12-31' cast as xs:dateTime", "error:FORG0001"},
      {"'24:00:00' cast as xs:time", "00:00:00"},
      {"'12:00:00.50-05:00' cast as xs:time", "12:00:00.5-05:00"},
      {"'12:00:00-14:00' cast as xs:time", "12:00:00-14:00"},
      {"'12:00:00-14:30' cast as xs:time", "error:FORG0001"},
      {"'12:00' cast as xs:time", "error:FORG0001"},
      {"'--02-29' cast as xs:gMonthDay", "--02-29"},
      {"'--04-31' cast as xs:gMonthDay", "error:FORG0001"},
      {"'--13-01' cast as xs:gMonthDay", "error:FORG0001"},
      {"'---31Z' cast as xs:gDay", "---31Z"},
      {"'---00' cast as xs:gDay", "error:FORG0001"},
      {"'--12+00:00' cast as xs:gMonth", "--12Z"},
      {"'--12--' cast as xs:gMonth", "error:FORG0001"},
      {"'2020-00' cast as xs:gYearMonth", "error:FORG0001"},
      {"'-2020-12-00:00' cast as xs:gYearMonth", "-2020-12Z"},
      {"'0000' cast as xs:gYear", "0000"},
      {"'-0000' cast as xs:gYear", "0000"},
      {"'20201' cast as xs:gYear", "20201"},
      // Binaries: upper-case hex; base64 in groups of four with the padding bits zero.
      {"' 0a1F ' cast as xs:hexBinary", "0A1F"},
      {"'0a1' cast as xs:hexBinary", "error:FORG0001"},
      {"'' cast as xs:hexBinary", ""},
      {"'' cast as xs:base64Binary", ""},
      {"'QUJD' cast as xs:base64Binary", "QUJD"},
      {"'QU JD' cast as xs:base64Binary", "QUJD"},
      {"'QUI=' cast as xs:base64Binary", "QUI="},
      {"'QUJ=' cast as xs:base64Binary", "error:FORG0001"},
      {"'QQ==' cast as xs:base64Binary", "QQ=="},
      {"'QR==' cast as xs:base64Binary", "error:FORG0001"},
      {"'QUJD=' cast as xs:base64Binary", "error:FORG0001"},
      {"'QUJDRA' cast as xs:base64Binary", "error:FORG0001"},
      {"xs:base64Binary('QUJD') cast as xs:hexBinary", "414243"},
      {"'p:x:y' castable as xs:QName", "false"},
      {"'1x' castable as xs:QName", "false"},
      {"'xml:lang' castable as xs:QName", "true"},
  };
  valuerows::expect_rows(rows);
}

// Durations made of random parts, each part possibly past its carry point
// (25 hours, 61 minutes), against the canonical form of their total months
// and seconds.
TEST(CastLexicalForms, GeneratedDurations) {
  qv_test::Rng rng{63};
  xptest::DocPtr doc = xptest::parse("<r/>");
  for (int n = 0; n < 400; ++n) {
    unsigned long long part[6];  // years, months, days, hours, minutes, seconds
    std::string text = rng.below(4) == 0 ? "-P" : "P";
    const char designators[] = "YMDHMS";
    bool any = false, time = false;
    for (int k = 0; k < 6; ++k) {
      part[k] = rng.below(3) == 0 ? 0 : rng.below(k < 2 ? 30 : 100);
      bool written = part[k] != 0 || rng.below(5) == 0;
      if (!written) part[k] = 0;
      if (!written) continue;
      if (k >= 3 && !time) text += 'T', time = true;
      text += std::to_string(part[k]) + designators[k];
      any = true;
    }
    if (!any) text += "0D";
    unsigned long long months = part[0] * 12 + part[1];
    unsigned long long seconds = ((part[2] * 24 + part[3]) * 60 + part[4]) * 60 + part[5];
    std::string want = text[0] == '-' && (months != 0 || seconds != 0) ? "-P" : "P";
    if (months / 12) want += std::to_string(months / 12) + "Y";
    if (months % 12) want += std::to_string(months % 12) + "M";
    if (seconds / 86400) want += std::to_string(seconds / 86400) + "D";
    unsigned long long rest = seconds % 86400;
    if (rest != 0) want += "T";
    if (rest / 3600) want += std::to_string(rest / 3600) + "H";
    if (rest % 3600 / 60) want += std::to_string(rest % 3600 / 60) + "M";
    if (rest % 60) want += std::to_string(rest % 60) + "S";
    if (months == 0 && seconds == 0) want = "PT0S";
    EXPECT_EQ(value_of(doc.get(), "xs:duration('" + text + "')"), want) << text;
    bool year_month = seconds == 0 && text.find_first_of("DHS") == std::string::npos && !time;
    std::string as_year_month = value_of(doc.get(), "xs:yearMonthDuration('" + text + "')");
    if (year_month)
      EXPECT_EQ(as_year_month, months == 0 ? "P0M" : want) << text;
    else
      EXPECT_EQ(as_year_month, "error:FORG0001") << text;
  }
}

// Random dates and times, valid or not, against the C++ calendar: the day
// must exist in its month, and 24:00:00 is the next day's midnight.
TEST(CastLexicalForms, GeneratedDates) {
  using namespace std::chrono;
  qv_test::Rng rng{1963};
  xptest::DocPtr doc = xptest::parse("<r/>");
  const char *zones[] = {"", "Z", "+00:00", "-00:00", "+05:30", "-14:00", "+14:00", "+14:01", "-10:60"};
  const char *canonical_zones[] = {"", "Z", "Z", "Z", "+05:30", "-14:00", "+14:00", nullptr, nullptr};
  for (int n = 0; n < 500; ++n) {
    int y = 1600 + static_cast<int>(rng.below(800)), m = 1 + static_cast<int>(rng.below(12));
    int d = 1 + static_cast<int>(rng.below(31));
    bool midnight = rng.below(4) == 0;
    int h = midnight ? 24 : static_cast<int>(rng.below(24));
    size_t z = rng.below(sizeof zones / sizeof *zones);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00%s", y, m, d, h, midnight ? 0 : 30, zones[z]);
    year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    std::string want = "error:FORG0001";
    if (date.ok() && canonical_zones[z] != nullptr) {
      year_month_day shown = midnight ? year_month_day{sys_days{date} + days{1}} : date;
      char expected[64];
      std::snprintf(expected, sizeof expected, "%04d-%02u-%02uT%02d:%02d:00%s", static_cast<int>(shown.year()),
                    static_cast<unsigned>(shown.month()), static_cast<unsigned>(shown.day()), midnight ? 0 : h,
                    midnight ? 0 : 30, canonical_zones[z]);
      want = expected;
    }
    std::string expression = std::string("'") + text + "' cast as xs:dateTime";
    EXPECT_EQ(value_of(doc.get(), expression), want) << text;
    std::string date_only = std::string(text, 10) + zones[z];
    std::string date_want = want == "error:FORG0001" ? want : want.substr(0, 10) + canonical_zones[z];
    if (midnight && want != "error:FORG0001") {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%04d-%02d-%02d%s", y, m, d, canonical_zones[z]);
      date_want = expected;
    }
    EXPECT_EQ(value_of(doc.get(), "xs:date('" + date_only + "')"), date_want) << date_only;
  }
}

}  // namespace
