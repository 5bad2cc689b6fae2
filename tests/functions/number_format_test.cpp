// format-number, format-integer and the formatter behind them.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/alloc.h"
#include "functions/numbers/number_format.h"
#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Checks number formatting by evaluating tables of XPath expressions through EvalDoc::str and
// comparing the whole answer as text. A raised error comes back in that same string, so refused
// pictures sit in the tables beside good ones. One test goes past XPath and calls the C++
// formatter directly, to hand it a decimal format of its own. No expression reads the one-element
// documents; they just give the evaluator something to run against.
struct TextCase {
  const char *expr;
  const char *expected;
};

TEST(FormatNumber, Pictures) {
  EvalDoc d("<r/>");
  // Halves go to the even digit: 2.5 gives 2, 3.5 gives 4 and 0.125 gives 0.12. A single regular
  // group repeats, so '#,#0' cuts 12345 into 1,23,45, while '#,##,##0' sets its marks three and
  // five digits from the right. Without a second subpicture the minus goes before the prefix
  // (-$5); with one, its own prefix and suffix replace the minus.
  const TextCase cases[] = {
      {"format-number(0e0 div 0, '#,##0.00')", "NaN"},
      {"format-number(1234567.891, '#,##0.00')", "1,234,567.89"},
      {"format-number(0.5, '#.##')", ".5"},
      {"format-number(3, '#.##')", "3"},
      {"format-number(2.5, '0')", "2"},
      {"format-number(3.5, '0')", "4"},
      {"format-number(0.125, '0.00')", "0.12"},
      {"format-number(0.25, '0%')", "25%"},
      {"format-number(0.25, '0.0%')", "25.0%"},
      {"format-number(0.012, '0\xE2\x80\xB0')", "12\xE2\x80\xB0"},
      {"format-number(0.5, '%0')", "%50"},
      {"format-number(-5, '#')", "-5"},
      {"format-number(-5, '$#')", "-$5"},
      {"format-number(-5, '#;(#)')", "(5)"},
      {"format-number(-1.5, '0.00;')", "<null: FODF1310: format-number: invalid picture string>"},
      {"format-number(1e0 div 0, '$#')", "$Infinity"},
      {"format-number(-1e0 div 0, '#')", "-Infinity"},
      {"format-number(-1e0 div 0, '#;(#)')", "(Infinity)"},
      {"format-number(2.7, '')", "<null: FODF1310: format-number: invalid picture string>"},
      {"format-number(5, 'abc')", "<null: FODF1310: format-number: invalid picture string>"},
      {"format-number(5, '[;]#')", "<null: FODF1310: format-number: invalid picture string>"},
      {"format-number(12345, '#,#0')", "1,23,45"},
      {"format-number(1234567, '#,##,##0')", "12,34,567"},
      {"format-number(5, '0,000')", "0,005"},
      {"format-number(-0.0, '0.00')", "0.00"},
      {"format-number(1.5, '0.0.0')", "<null: FODF1310: format-number: invalid picture string>"},
      {"format-number(1.25, '00.000')", "01.250"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Values and pictures of any size: the buffers grow with them.
TEST(FormatNumber, LargeValuesAndPictures) {
  EvalDoc d("<r/>");
  // 1e300 has 301 integer digits. Length and leading digits are checked, which leaves open how the
  // low digits of the double are written.
  std::string big = d.str("format-number(1e300, '#')");
  ASSERT_EQ(big.size(), 301u);
  EXPECT_EQ(big.substr(0, 4), "1000");
  std::string grouped = d.str("format-number(-1e300, '#,##0.00')");
  // One minus sign, 301 digits, a separator for each of the (301 - 1) / 3 = 100 full groups after
  // the first digit, and three characters for ".00".
  EXPECT_EQ(grouped.size(), 1u + 301u + 100u + 3u);
  EXPECT_EQ(grouped.substr(0, 6), "-1,000");
  EXPECT_EQ(grouped.substr(grouped.size() - 3), ".00");
  // Each 0 in the picture is a mandatory digit, so 0.5 is padded to 400 decimals: 402 characters
  // with the "0." in front.
  std::string picture = "0." + std::string(400, '0');
  std::string fraction = d.str(("format-number(0.5, '" + picture + "')").c_str());
  EXPECT_EQ(fraction.size(), 402u);
}

TEST(FormatNumber, CoreWithOwnFormat) {
  // The rows show the roles by position: decimal separator, grouping separator, NaN text and,
  // last, the minus sign. The grouping separator takes two bytes, so it must be handled as a
  // string and not as one char.
  XPathDecimalFormat format{",", "\xC2\xA0", "n/a", "inf", '0', '~'};
  // The first expected literal is split because a hex escape swallows every hex digit after it;
  // unsplit, the digits 234 would join the escape. A null picture still formats the value, as
  // plain 7.
  const struct {
    const char *picture;
    double value;
    const char *expected;
  } cases[] = {
      {"#\xC2\xA0##0,00", 1234.5, "1\xC2\xA0" "234,50"},
      {"#", -3, "~3"},
      {"#", 0.0 / 0.0, "n/a"},
      {nullptr, 7, "7"},
  };
  for (const auto &c : cases) {
    char *text = quorvel_format_number_core(c.picture, &format, c.value);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.expected) << (c.picture ? c.picture : "(null)");
    // The caller owns the returned text and gives it back through the library's own release
    // function. The comparison above is non-fatal, so a mismatch still reaches this line.
    qv::rt_free(text);
  }
}

TEST(FormatInteger, Forms) {
  EvalDoc d("<r/>");
  // Letters count without a zero digit: 28 is 1*26 + 2, so ab; 702 is 26*26 + 26, so zz; 703
  // starts aaa. Zero has no roman or letter form and falls back to 0, as does the unknown picture
  // 'x' to plain digits. Fractions are cut toward zero, so -2.9 gives -2, and asking for 'de'
  // still gives English words.
  const TextCase cases[] = {
      {"format-integer(123, 'w')", "one hundred twenty-three"},
      {"format-integer(1000, 'w')", "one thousand"},
      {"format-integer(1001, 'w')", "one thousand one"},
      {"format-integer(21000, 'w')", "twenty-one thousand"},
      {"format-integer(305, 'w')", "three hundred five"},
      {"format-integer(0, 'w')", "zero"},
      {"format-integer(1000000, 'w')", "one million"},
      {"format-integer(-21, 'W')", "-TWENTY-ONE"},
      {"format-integer(-15, 'W')", "-FIFTEEN"},
      {"format-integer(1999, 'I')", "MCMXCIX"},
      {"format-integer(4, 'i')", "iv"},
      {"format-integer(0, 'I')", "0"},
      {"format-integer(-14, 'i')", "-xiv"},
      {"format-integer(28, 'a')", "ab"},
      {"format-integer(702, 'a')", "zz"},
      {"format-integer(703, 'a')", "aaa"},
      {"format-integer(0, 'A')", "0"},
      {"format-integer(-3, 'a')", "-c"},
      {"format-integer(7, '001')", "007"},
      {"format-integer(7, '000')", "007"},
      {"format-integer(-7, '00')", "-07"},
      {"format-integer(1234, '#,##0')", "1,234"},
      {"format-integer(5, 'x')", "5"},
      {"format-integer(2.9, '0')", "2"},
      {"format-integer(-2.9, '0')", "-2"},
      {"format-integer(5, 'w', 'de')", "five"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Values that are no signed 64-bit integers are answered explicitly, and
// roman numerals of huge values do not run for ever.
TEST(FormatInteger, NonFiniteAndHugeValues) {
  EvalDoc d("<r/>");
  // NaN and the infinities ignore the picture. 1e20 lies above the signed 64-bit limit of about
  // 9.2e18, so the letter picture yields digits there, while words still work: 100 times 10^18.
  const TextCase cases[] = {
      {"format-integer(0e0 div 0, '1')", "NaN"},
      {"format-integer(1e0 div 0, 'I')", "Infinity"},
      {"format-integer(-1e0 div 0, 'a')", "-Infinity"},
      {"format-integer(1e15, 'I')", "1000000000000000"},
      {"format-integer(1e20, '1')", "100000000000000000000"},
      {"format-integer(-1e20, 'a')", "-100000000000000000000"},
      {"format-integer(1e20, 'w')", "one hundred quintillion"},
      // Words name numbers below 10^66; beyond, the digits.
      {"format-integer(1000000000000000000000000000000000000000000000000000000000000000000, 'w')",
       "1000000000000000000000000000000000000000000000000000000000000000000"},
      {"format-integer(9007199254740992, '1')", "9007199254740992"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

}  // namespace
