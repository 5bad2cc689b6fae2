// Searches under the code point collation (contains, starts-with,
// ends-with, substring-before/after) against a search over code points:
// generated strings of one-, two-, three- and four-byte characters, the
// answer and the bytes of the first match.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "functions/collation/collation.h"
#include "support/utf8_text.h"

namespace {

struct Text {
  std::string bytes;
  std::vector<uint32_t> points;
  std::vector<size_t> starts;  // byte offset of each code point, then the length
};

// Characters whose UTF-8 forms share lead and continuation bytes, so a
// search that matched bytes across character boundaries would show.
constexpr uint32_t kAlphabet[] = {'a', 'b', 0xE9, 0xA9, 0x4E2D, 0x4E9D, 0x1F600, 0x1F629};

void append(Text *text, uint32_t cp) {
  text->starts.push_back(text->bytes.size());
  text->points.push_back(cp);
  qvtest::put_utf8(text->bytes, cp);
}

Text generated(std::mt19937 &rng, size_t most) {
  Text text;
  size_t n = rng() % (most + 1);
  for (size_t i = 0; i < n; ++i) append(&text, kAlphabet[rng() % (sizeof kAlphabet / sizeof kAlphabet[0])]);
  text.starts.push_back(text.bytes.size());
  return text;
}

// The first code point index where t matches s as `where` asks; -1 for none.
long reference(const Text &s, const Text &t, CollationMatch where) {
  size_t ns = s.points.size(), nt = t.points.size();
  if (nt > ns) return -1;
  auto at = [&](size_t i) { return std::equal(t.points.begin(), t.points.end(), s.points.begin() + i); };
  if (where == CollationMatch::Prefix) return at(0) ? 0 : -1;
  if (where == CollationMatch::Suffix) return at(ns - nt) ? static_cast<long>(ns - nt) : -1;
  for (size_t i = 0; i + nt <= ns; ++i)
    if (at(i)) return static_cast<long>(i);
  return -1;
}

TEST(CodepointSearch, MatchesTheSearchOverCodePoints) {
  std::mt19937 rng(20261214);
  const Collation codepoint;
  const CollationMatch kinds[] = {CollationMatch::Prefix, CollationMatch::Suffix, CollationMatch::Anywhere};
  for (int round = 0; round < 3000; ++round) {
    Text s = generated(rng, 8), t = generated(rng, 3);
    for (CollationMatch where : kinds) {
      long hit = reference(s, t, where);
      size_t begin = 99, end = 99;
      bool failed = true;
      bool found = collation_find(codepoint, s.bytes.c_str(), t.bytes.c_str(), where, &begin, &end, &failed);
      EXPECT_FALSE(failed);
      ASSERT_EQ(found, hit >= 0) << s.bytes << " / " << t.bytes << " as " << static_cast<int>(where);
      if (!found) continue;
      size_t first = static_cast<size_t>(hit);
      EXPECT_EQ(begin, s.starts[first]) << s.bytes << " / " << t.bytes;
      EXPECT_EQ(end, s.starts[first + t.points.size()]) << s.bytes << " / " << t.bytes;
    }
  }
}

}  // namespace
