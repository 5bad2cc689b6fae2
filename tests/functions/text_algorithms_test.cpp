// String and number algorithms of the XPath core functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "functions/support/text_algorithms.h"
#include "support/alloc_failure.h"

namespace {

// Takes ownership of the text and copies it before freeing it, so callers can compare the returned
// string freely. A null text is recorded as a failure and then read as "", which keeps a row that
// expects "" from passing by accident.
std::string take(char *text) {
  EXPECT_NE(text, nullptr);
  std::string s = text ? text : "";
  qv::rt_free(text);
  return s;
}

TEST(TextAlgorithms, SubstringTable) {
  // A character at position p is kept when round(start) <= p < round(start) + round(length). For
  // 1.5 and 2.6 that is 2 <= p < 5, giving "234"; for 0 and 3 it is p < 3, giving "12". Minus
  // infinity plus infinity is NaN, which no position satisfies. Rows without a length run to the
  // end of the text and their 0 is only a filler. Positions count characters, not bytes.
  const struct {
    const char *text;
    double start;
    bool has_length;
    double length;
    const char *expected;
  } cases[] = {
      {"12345", 1.5, true, 2.6, "234"},
      {"12345", 0, true, 3, "12"},
      {"12345", NAN, true, 3, ""},
      {"12345", 1, true, NAN, ""},
      {"12345", -42, true, INFINITY, "12345"},
      {"12345", -INFINITY, true, INFINITY, ""},
      {"12345", 2.5, false, 0, "345"},
      {"12345", -0.5, false, 0, "12345"},
      {"a\xC3\xA9" "b", 2, true, 1, "\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC" "x", 3, false, 0, "x"},
      {"ab\xE2", 3, true, 1, "\xE2"},  // a lead byte cut short is one character
  };
  for (const auto &c : cases)
    EXPECT_EQ(take(xpath_substring(c.text, c.start, c.has_length, c.length)), c.expected)
        << c.text << " " << c.start << " " << c.length;
}

// A complete UTF-8 sequence counts as one character, and a byte outside such a sequence counts as
// one by itself, as the stray continuation byte and 0xFF do in the last check.
TEST(TextAlgorithms, CharacterCounting) {
  EXPECT_EQ(xpath_utf8_length("\xC3\xA9"), 1u);
  EXPECT_EQ(xpath_utf8_length("ab\xE2"), 3u);
  EXPECT_EQ(xpath_utf8_length("a\xE2\x82"), 3u);  // cut short: each byte counts once
  EXPECT_EQ(xpath_utf8_length("\xF0\x9F\x98\x80z"), 2u);
  EXPECT_EQ(xpath_utf8_length("\x80\xFF"), 2u);
}

TEST(TextAlgorithms, TranslateTable) {
  // In the second row the hyphen is fourth in the from list while the to list has three
  // characters, so it is removed. In the third the first rule for a wins and y is never used.
  // Replacements may change the byte length: the euro sign turns the 4 bytes of cafe into 6, so
  // the result can outgrow its input.
  const struct {
    const char *text, *from, *to, *expected;
  } cases[] = {
      {"bar", "abc", "ABC", "BAr"},
      {"--aaa--", "abc-", "ABC", "AAA"},
      {"aab", "aa", "xy", "xxb"},
      {"caf\xC3\xA9", "\xC3\xA9", "e", "cafe"},
      {"cafe", "e", "\xE2\x82\xAC", "caf\xE2\x82\xAC"},
      {"", "abc", "x", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(take(xpath_translate(c.text, c.from, c.to)), c.expected) << c.text;
}

// Long maps of characters beyond ASCII (localisation case maps), with
// repeats and removals, against a character-by-character reading of the
// rules: the first rule for a character holds, characters past the end of
// `to` are removed.
TEST(TextAlgorithms, TranslateLongMapsBeyondAscii) {
  // Encodes at most three bytes, which is enough because every code point used below stays under
  // 0x10000.
  auto utf8 = [](uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
  };
  std::vector<uint32_t> from_cps, to_cps, text_cps;
  for (uint32_t cp = 0xC0; cp < 0x600; cp += 3) from_cps.push_back(cp);
  // Steps of 7 meet the earlier steps of 3 at every multiple of 21, so some of these are repeats
  // and the others are new characters.
  for (uint32_t cp = 0xC0; cp < 0x300; cp += 7) from_cps.push_back(cp);  // repeats: the first rule holds
  for (uint32_t cp = 'a'; cp <= 'z'; ++cp) from_cps.push_back(cp);
  // The from list has 448 + 83 + 26 = 557 entries and this one 517. The last 40, which are the 26
  // letters and 14 entries of the second loop, have no counterpart. A repeat among those 14 is
  // still replaced, through its first entry.
  for (size_t i = 0; i + 40 < from_cps.size(); ++i) to_cps.push_back(0x3000 + static_cast<uint32_t>(i));
  // Starts below and ends above the mapped range, so the text also holds characters that must be
  // copied unchanged.
  for (uint32_t cp = 0xB0; cp < 0x620; ++cp) text_cps.push_back(cp);
  for (uint32_t cp = 'A'; cp <= 'z'; ++cp) text_cps.push_back(cp);
  std::string from, to, text, expected;
  for (uint32_t cp : from_cps) from += utf8(cp);
  for (uint32_t cp : to_cps) to += utf8(cp);
  for (uint32_t cp : text_cps) {
    text += utf8(cp);
    // The linear search stops at the first match, which is the first-rule-wins behaviour. No match
    // copies the character, a match within the to list replaces it, and a match past its end adds
    // nothing.
    size_t i = 0;
    while (i < from_cps.size() && from_cps[i] != cp) ++i;
    if (i == from_cps.size()) expected += utf8(cp);
    else if (i < to_cps.size()) expected += utf8(to_cps[i]);
  }
  EXPECT_EQ(take(xpath_translate(text.c_str(), from.c_str(), to.c_str())), expected);
}

TEST(TextAlgorithms, TranslateUnderAllocationFailure) {
  qvtest::run_with_alloc_failures([](long) {
    char *out = xpath_translate("abcabc", "abc", "xy");
    // A null result is accepted when memory runs out, but a returned text must be complete: a
    // becomes x, b becomes y and c is dropped.
    if (out) {
      EXPECT_STREQ(out, "xyxy");
    }
    qv::rt_free(out);
  });
}

TEST(TextAlgorithms, NormalizeSpaceAndCase) {
  EXPECT_EQ(take(xpath_normalize_space("  a   b  ")), "a b");
  // Vertical tab and form feed count as space here too, beside the four XML space characters.
  EXPECT_EQ(take(xpath_normalize_space("\ta\n\vb\f\rc ")), "a b c");
  EXPECT_EQ(take(xpath_normalize_space(" \t\r\n")), "");
  // The case functions change the text in place, so it must be a writable array. The literal is
  // split because the e would otherwise be read as part of the hex escape. The two bytes of the
  // sharp s must stay as they are, since only ASCII letters change case.
  char word[] = "stra\xC3\x9F" "e Ab";
  xpath_ascii_upper(word);
  EXPECT_STREQ(word, "STRA\xC3\x9F" "E AB");
  xpath_ascii_lower(word);
  EXPECT_STREQ(word, "stra\xC3\x9F" "e ab");
  EXPECT_TRUE(xpath_contains_fold("Hello", "LL"));
  EXPECT_TRUE(xpath_contains_fold("", ""));
  // The match begins at the final l and the text ends before the pattern does, which must count as
  // no match.
  EXPECT_FALSE(xpath_contains_fold("Hel", "LLo"));
  EXPECT_TRUE(xpath_starts_with_fold("Hello", "hE"));
  EXPECT_FALSE(xpath_starts_with_fold("He", "hEllo"));
  EXPECT_TRUE(xpath_ends_with_fold("Hello", "LO"));
  EXPECT_FALSE(xpath_ends_with_fold("a", "abc"));
}

TEST(TextAlgorithms, ReadInt64) {
  int64_t v = 0;
  bool range = false;
  // The result is the number of bytes read, including leading space and sign: " -42x" gives 4 and
  // stops at x. A result of 0 means no number was found.
  EXPECT_EQ(xpath_read_int64(" -42x", &v, &range), 4u);
  EXPECT_EQ(v, -42);
  EXPECT_EQ(xpath_read_int64("9223372036854775807", &v, &range), 19u);
  EXPECT_FALSE(range);
  EXPECT_EQ(v, INT64_MAX);
  // The magnitude here is one more than INT64_MAX, so it fits only as a negative number; the same
  // digits without the sign set the range flag below.
  EXPECT_EQ(xpath_read_int64("-9223372036854775808", &v, &range), 20u);
  EXPECT_FALSE(range);
  EXPECT_EQ(v, INT64_MIN);
  xpath_read_int64("9223372036854775808", &v, &range);
  EXPECT_TRUE(range);
  EXPECT_EQ(xpath_read_int64("x", &v, &range), 0u);
}

TEST(TextAlgorithms, RoundScaledTable) {
  // The value is multiplied by the scale, rounded with halves going up, and divided again: 1234.5
  // * 0.01 = 12.345, then 12, then 1200. Going up means towards positive infinity, so -2.5 gives
  // -2. 1e300 * 1e100 overflows a double, and the value must then come back unchanged. Adding 0.5
  // to 0.49999999999999994 gives 1.0 in double arithmetic, so a plain floor(x + 0.5) would fail
  // that row.
  const struct {
    double x, scale, expected;
  } cases[] = {
      {2.5, 1, 3}, {-2.5, 1, -2}, {0.5, 1, 1}, {3.14159, 100, 3.14}, {1e300, 1e100, 1e300},
      {-1e300, 1e100, -1e300}, {1234.5, 0.01, 1200}, {0.49999999999999994, 1, 0}, {1e-300, 1e100, 0},
      {INFINITY, 1e2, INFINITY},
  };
  for (const auto &c : cases) EXPECT_EQ(xpath_round_scaled(c.x, c.scale), c.expected) << c.x;
  // Negative zero equals zero and NaN equals nothing, so neither can be checked by the equality
  // used for the table.
  EXPECT_TRUE(std::signbit(xpath_round_scaled(-0.3, 1)));
  EXPECT_TRUE(std::isnan(xpath_round_scaled(NAN, 1)));
}

}  // namespace
