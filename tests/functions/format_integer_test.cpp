// format-integer: format tokens (digit families, regular and irregular
// grouping separators), the ordinal and cardinal modifiers, letters, roman
// numerals and English words, and the pictures that are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "functions/numbers/numbering.h"
#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Values and pictures with the answers Saxon-HE 9.9 gives. Kept
// differences: words are written without "and" ("one million one", where
// Saxon writes "one million and one"), and a token outside the named
// sequences ("x") falls back to decimal digits where Saxon counts letters
// from it.
TEST(FormatIntegerPictures, AnswersOfThePeer) {
  EvalDoc d("<r/>");
  const struct {
    long long value;
    const char *picture;
    const char *expected;
  } cases[] = {
      {0, "1", "0"},
      {7, "001", "007"},
      {-7, "00", "-07"},
      {1234, "#,##0", "1,234"},
      {1234567, "#,##0", "1,234,567"},
      {1500000, "0,000", "1,500,000"},
      {1500000, "#,###,000", "1,500,000"},
      {602347826, "#(000)000-000", "602)347-826"},
      {123456789, "0,0,00,0", "12345,6,78,9"},
      {123456789, "00,00,00", "1,23,45,67,89"},
      {123456789, "000,00,00", "12345,67,89"},
      {12345678901, "# 000", "12 345 678 901"},
      {1234, "#;##1;", "1;234"},
      {1, "001;", "001"},
      {150000, "##֊000", "150֊000"},
      {1234, "#,𐒠𐒠𐒠", "𐒡,𐒢𐒣𐒤"},
      {123, "١٢٣", "١٢٣"},
      {9876, "०", "९८७६"},
      {1, "1;o", "1st"},
      {2, "1;o", "2nd"},
      {3, "1;o", "3rd"},
      {4, "1;o", "4th"},
      {11, "1;o", "11th"},
      {12, "1;o", "12th"},
      {13, "1;o", "13th"},
      {21, "1;o", "21st"},
      {22, "1;o", "22nd"},
      {23, "1;o", "23rd"},
      {101, "1;o", "101st"},
      {111, "1;o", "111th"},
      {112, "1;o", "112th"},
      {-85, "1;o", "-85th"},
      {-8500, "#,##1;o", "-8,500th"},
      {1, "1;o(-en)", "1st"},
      {1, "Ww;t", "One"},
      {1234, "()Ww;o", "1234th"},
      {28, "a", "ab"},
      {702, "a", "zz"},
      {703, "A", "AAA"},
      {-3, "a", "-c"},
      {1999, "I", "MCMXCIX"},
      {4, "i", "iv"},
      {-14, "i", "-xiv"},
      {0, "I", "0"},
      {0, "A", "0"},
      {2, "W;o", "SECOND"},
      {-5, "Ww;o", "-Fifth"},
      {0, "w;o", "zeroth"},
      {100, "w;o", "one hundredth"},
      {12, "w;o", "twelfth"},
      {20, "w;o", "twentieth"},
      {21, "Ww;o", "Twenty-First"},
      {40, "w;o", "fortieth"},
      {1000000, "w;o", "one millionth"},
      {15, "Ww", "Fifteen"},
      {1000001, "w", "one million one"},
      {1, "1;a", "1"},
      {1, "1;c", "1"},
      {42, "#0", "42"},
      // Without a decimal digit a token is no digit pattern: "1" stands in.
      {1500000, "#", "1500000"},
      {1500000, "#a", "1500000"},
  };
  for (const auto &c : cases) {
    std::string expr = "format-integer(" + std::to_string(c.value) + ", '" + c.picture + "')";
    EXPECT_EQ(d.str(expr.c_str()), c.expected) << expr;
  }
}

TEST(FormatIntegerPictures, RefusedPicturesRaiseFODF1310) {
  EvalDoc d("<r/>");
  const char *pictures[] = {"",          "1o",      "0,000,",  "11#0,000", ",123",   "0,00,,000", "123\u0661",
                            "1;o(-er)z", "Ww;o()(", "Ww;o(",   ";",        "A1",     "o;1"};
  for (const char *picture : pictures) {
    std::string expr = std::string("format-integer(1, '") + picture + "')";
    std::string answer = d.str(expr.c_str());
    EXPECT_NE(answer.find("FODF1310"), std::string::npos) << expr << " gave " << answer;
  }
}

// Grouping by a regular pattern against a model that inserts the separator
// every three digits from the right, on generated magnitudes of every
// length up to 18 digits.
TEST(FormatIntegerPictures, RegularGroupingOnGeneratedValues) {
  EvalDoc d("<r/>");
  uint64_t state = 12345;
  for (int length = 1; length <= 18; ++length)
    for (int round = 0; round < 6; ++round) {
      std::string digits;
      for (int i = 0; i < length; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        digits += static_cast<char>('0' + (state >> 60) % 10);
      }
      digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size() - 1
                                                                         : digits.find_first_not_of('0'));
      std::string grouped;
      for (size_t i = 0; i < digits.size(); ++i) {
        grouped += digits[i];
        size_t remaining = digits.size() - i - 1;
        if (remaining > 0 && remaining % 3 == 0) grouped += ',';
      }
      std::string expr = "format-integer(" + digits + ", '#,##0')";
      EXPECT_EQ(d.str(expr.c_str()), grouped) << expr;
      std::string spaced = grouped;
      for (char &c : spaced)
        if (c == ',') c = ' ';
      expr = "format-integer(-" + digits + ", '# ##0')";
      EXPECT_EQ(d.str(expr.c_str()), (digits == "0" ? "" : "-") + spaced) << expr;
    }
}

// Pictures with malformed UTF-8: a lead byte takes the bytes after it into
// one code point, so the pattern's digits and separators are counted the
// same way wherever they are counted. "\xEF<P" reads as U+FF10 (a
// fullwidth zero) though its last byte alone is a letter; counting from
// the right once divided by a separator interval of zero there.
TEST(FormatIntegerPictures, MalformedSequencesInPatterns) {
  const char *const bases[] = {"#,##0", "0.000.000", "##02-002-02", "\xEF\xBC\x90,\xEF\xBC\x90", "9/99"};
  const char *const inserts[] = {"\xE9", "\xC3", "\xF0\x9F", "\x80", "\xEF<P", "\xEF<"};
  std::vector<std::string> pictures = {"\xEF\xBC\x90,\xEF<P", "##02\xE9" "002\xE9" "02.", "0\xE9" "0,0"};
  for (const char *base : bases)
    for (const char *insert : inserts)
      for (size_t at = 0; at <= std::string(base).size(); ++at) pictures.push_back(std::string(base).insert(at, insert));
  for (const std::string &picture : pictures) {
    SCOPED_TRACE(picture);
    NumberingToken token{};
    if (!numbering_parse(picture, &token)) continue;
    for (const char *magnitude : {"0", "7", "1234", "123456789012345678901234567890"}) {
      TextBuffer out{};
      numbering_write(token, magnitude, 0, false, &out);
      EXPECT_FALSE(out.failed);
      EXPECT_GE(out.length, std::string_view(magnitude).size()) << magnitude;
      text_buffer_free(&out);
    }
  }
  // The fullwidth pattern groups every digit.
  NumberingToken token{};
  ASSERT_TRUE(numbering_parse("\xEF\xBC\x90,\xEF<P", &token));
  TextBuffer out{};
  numbering_write(token, "123", 0, false, &out);
  EXPECT_EQ(std::string(out.data, out.length), "\xEF\xBC\x91,\xEF\xBC\x92,\xEF\xBC\x93");
  text_buffer_free(&out);
}

}  // namespace
