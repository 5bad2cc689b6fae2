// Byte-search kernels: both families agree with a plain reference for every
// length and position, never read past the end of the input, and the
// dispatched searches use one family throughout.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "parser/text_search.h"
#include "parser/text_search_selection.h"
#include "support/guarded_text.h"

namespace {

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

struct Family {
  const char *name;
  TextContainsFn contains;
  TextFind3Fn find3;
  TextCountFn count;
  TextCensusFn census;
  TextCensusCopyFn census_copy;
};

// The kernel families this processor can run, the portable one first.
std::vector<Family> families() {
  std::vector<Family> out = {{"scalar", contains_scalar, find3_scalar, count_scalar, census_scalar, census_copy_scalar}};
  if (cpu_has_avx2())
    out.push_back({"avx2", quorvel_text_contains_avx2, quorvel_text_find3_avx2, quorvel_text_count_char_avx2,
                   quorvel_text_census_avx2, quorvel_text_census_copy_avx2});
  return out;
}

// The copying census: the same census as the plain one, the bytes copied
// exactly, nothing written past them.
void expect_census_copy(const Family &f, const char *buf, size_t len, const TextCensus &plain) {
  std::string copy(len + 40, '\x7F');
  TextCensus census{9, 9, 9, 9, 9, 9, true, true};
  f.census_copy(buf, len, copy.data(), &census);
  EXPECT_TRUE(census == plain) << "len " << len;
  EXPECT_EQ(copy.compare(0, len, buf, len), 0) << "len " << len;
  EXPECT_EQ(copy.find_first_not_of('\x7F', len), std::string::npos) << "len " << len;
}

ptrdiff_t ref_find3(const char *buf, size_t len, char a, char b, char c) {
  for (size_t i = 0; i + 2 < len; ++i)
    if (buf[i] == a && buf[i + 1] == b && buf[i + 2] == c) return static_cast<ptrdiff_t>(i);
  return -1;
}

size_t ref_count(const char *buf, size_t len, char c) {
  size_t n = 0;
  for (size_t i = 0; i < len; ++i) n += buf[i] == c;
  return n;
}

// The census's counts of pairs and bytes, counted plainly.
void expect_census_counts(const TextCensus &census, const char *buf, size_t len) {
  size_t close = 0, assign = 0, colon = 0;
  for (size_t i = 0; i + 1 < len; ++i) {
    unsigned char next = static_cast<unsigned char>(buf[i + 1]);
    close += buf[i] == '<' && next == '/';
    assign += buf[i] == '=' && (next == '"' || next == '\'');
    colon += buf[i] == ':' && next >= 'A';
  }
  EXPECT_EQ(census.close, close) << "len " << len;
  EXPECT_EQ(census.assign, assign) << "len " << len;
  EXPECT_EQ(census.colon, colon) << "len " << len;
  EXPECT_EQ(census.rewrite, ref_count(buf, len, '&') + ref_count(buf, len, '\r')) << "len " << len;
  bool odd = false;
  for (size_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(buf[i]);
    odd |= c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
  }
  EXPECT_EQ(census.odd_bytes, odd) << "len " << len;
  EXPECT_EQ(census.bracket, ref_count(buf, len, ']') != 0) << "len " << len;
}

// Two pages, the second one inaccessible: text placed at the end of the
// first page faults on any read past its last byte.
class TextSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(guard_.ok()); }
  qvtest::GuardedText guard_;
};

// Every length from 0 to 100 and every position of the needle, with decoys
// that share the first one or two bytes of the sequence; all reads end at
// the guard page.
TEST_F(TextSearchTest, FamiliesMatchReferenceAtEveryLengthAndPosition) {
  const std::string fillers[] = {"x", "a", "ab", "aab", "abx"};
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    for (const std::string &filler : fillers) {
      for (size_t len = 0; len <= 100; ++len) {
        std::string base;
        while (base.size() < len) base += filler;
        base.resize(len);
        // pos == len: nothing planted.
        for (size_t pos = 0; pos <= len; ++pos) {
          // The sequence at pos, cut short where it runs into the end.
          std::string seq = base;
          for (size_t k = 0; k < 3 && pos + k < len; ++k) seq[pos + k] = "abc"[k];
          const char *buf = guard_.place(seq);
          ASSERT_EQ(f.find3(buf, len, 'a', 'b', 'c'), ref_find3(buf, len, 'a', 'b', 'c'))
              << "filler " << filler << " len " << len << " pos " << pos;
          ASSERT_EQ(f.count(buf, len, 'a'), ref_count(buf, len, 'a')) << "len " << len << " pos " << pos;

          // One '<' at pos.
          std::string one = base;
          if (pos < len) one[pos] = '<';
          buf = guard_.place(one);
          ASSERT_EQ(f.contains(buf, len, '<'), pos < len ? 1 : 0) << "len " << len << " pos " << pos;
          ASSERT_EQ(f.count(buf, len, '<'), pos < len ? 1u : 0u) << "len " << len << " pos " << pos;
        }
      }
    }
  }
}

// The census: every length up to 200 (across the vector blocks and their
// tail), every alignment, a zero byte at several positions or none; reads end
// at the guard page.
TEST_F(TextSearchTest, CensusMatchesReferenceAtEveryLengthAndAlignment) {
  const std::string markup = "<a x=\"1\" y:_='\xE9'>t&amp;:/ :@:`:{:Z:\xC3</p:a>\r\n";
  std::string pattern;
  for (size_t i = 0; i < 300; ++i) pattern += markup[(i * 5 + i / 7) % markup.size()];
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    for (size_t len = 0; len <= 200; ++len) {
      for (size_t shift = 0; shift < 32; ++shift) {
        for (size_t zero_at : {len, size_t{0}, len / 2, len ? len - 1 : 0, shift}) {
          std::string text = pattern.substr(shift, len);
          if (zero_at < len) text[zero_at] = '\0';
          // Ends at the guard page: the length sets the alignment of the
          // start, the shift the content.
          const char *buf = guard_.place(text);
          TextCensus census{9, 9, 9, 9, 9, 9, true, true};
          f.census(buf, len, &census);
          ASSERT_EQ(census.lt, ref_count(buf, len, '<')) << "len " << len << " shift " << shift;
          ASSERT_EQ(census.first_zero, text.find('\0') == std::string::npos ? len : text.find('\0'))
              << "len " << len << " shift " << shift << " zero " << zero_at;
          expect_census_counts(census, buf, len);
          expect_census_copy(f, buf, len, census);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Long inputs fold the vector kernel's byte counters every 255 blocks.
TEST_F(TextSearchTest, CensusOfLongInputs) {
  std::string text;
  for (size_t i = 0; i < 20000; ++i) text += "<\"'x/:&\r\xE9="[(i * 7 + i / 3) % 10];
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    for (size_t len : {8160u, 8161u, 8192u, 16320u, 20000u}) {
      TextCensus census{};
      f.census(text.data(), len, &census);
      EXPECT_EQ(census.lt, ref_count(text.data(), len, '<')) << len;
      EXPECT_EQ(census.first_zero, len);
      expect_census_counts(census, text.data(), len);
      expect_census_copy(f, text.data(), len, census);
    }
    text[17000] = '\0';
    TextCensus census{};
    f.census(text.data(), text.size(), &census);
    EXPECT_EQ(census.first_zero, 17000u);
    expect_census_copy(f, text.data(), text.size(), census);
    text[17000] = 'x';
  }
}

// The census flags a byte that needs the full character check (a control
// byte, a byte past ASCII) and a ']', one byte in plain text at each place.
TEST_F(TextSearchTest, CensusFlagsOddBytesAndBrackets) {
  const unsigned char kBytes[] = {0x01, 0x0B, 0x1F, 0x7F, 0x80, 0xC3, 0xFF, '\t', '\n', '\r', ' ', ']'};
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    for (size_t len : {1u, 31u, 32u, 33u, 64u, 65u, 100u}) {
      for (size_t at = 0; at < len; ++at) {
        for (unsigned char b : kBytes) {
          std::string text(len, 'a');
          text[at] = static_cast<char>(b);
          const char *buf = guard_.place(text);
          TextCensus census{};
          f.census(buf, len, &census);
          const bool odd = b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r');
          ASSERT_EQ(census.odd_bytes, odd) << "len " << len << " at " << at << " byte " << int{b};
          ASSERT_EQ(census.bracket, b == ']') << "len " << len << " at " << at;
        }
      }
    }
  }
}

// Bytes above 0x7F are plain bytes to every kernel, not negative numbers.
TEST_F(TextSearchTest, HighBytes) {
  std::string text(70, '\x7F');
  text[40] = '\xE9';
  text[41] = '\x80';
  text[42] = '\xFF';
  text[69] = '\xE9';
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    const char *buf = guard_.place(text);
    EXPECT_EQ(f.find3(buf, text.size(), '\xE9', '\x80', '\xFF'), 40);
    EXPECT_EQ(f.contains(buf, text.size(), '\xFF'), 1);
    EXPECT_EQ(f.contains(buf, text.size(), '\x81'), 0);
    EXPECT_EQ(f.count(buf, text.size(), '\xE9'), 2u);
  }
}

// A sequence at offset 29 of a long input starts in the first 32-byte block
// of the vector search but ends in the second.
TEST_F(TextSearchTest, Find3AcrossBlockStep) {
  for (size_t len : {32u, 33u, 64u, 200u}) {
    std::string text(len, '-');
    text.replace(29, 3, "-->");
    text[28] = 'x';
    for (const Family &f : families()) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(f.find3(guard_.place(text), len, '-', '-', '>'), 29) << "len " << len;
    }
  }
}

TEST_F(TextSearchTest, Find3ShortInputs) {
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.find3(guard_.place("]]>"), 3, ']', ']', '>'), 0);
    EXPECT_EQ(f.find3(guard_.place("]]"), 2, ']', ']', '>'), -1);
    EXPECT_EQ(f.find3(guard_.place(""), 0, ']', ']', '>'), -1);
  }
}

TEST_F(TextSearchTest, ContainsByteInLastPosition) {
  for (size_t len : {16u, 17u}) {
    std::string text(len, ' ');
    text[len - 1] = '&';
    for (const Family &f : families()) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(f.contains(guard_.place(text), len, '&'), 1) << "len " << len;
      EXPECT_EQ(f.contains(guard_.place(text), len - 1, '&'), 0) << "len " << len - 1;
    }
  }
}

TEST_F(TextSearchTest, CountEverySeventhByte) {
  std::string text(1000, 'x');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = '<';
  for (const Family &f : families()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.count(guard_.place(text), text.size(), '<'), 143u);
  }
}

// The one-pass count of three bytes agrees with three single counts for
// every length up to 100 and across the point where its byte counters fold.
TEST_F(TextSearchTest, FusedCountMatchesSingleCounts) {
  if (!cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
  std::string text;
  for (size_t i = 0; i < 9000; ++i) text += "<\"'x"[(i * 7 + i / 3) % 4];
  for (size_t len : {0u, 1u, 31u, 32u, 33u, 64u, 99u, 100u, 4000u, 8160u, 8161u, 9000u}) {
    // Lengths that fit a page end at the guard page; longer ones fold the
    // counters and are read from the string itself.
    const char *buf = len <= 4000 ? guard_.place(text.substr(0, len)) : text.data();
    size_t a = 0, b = 0, c = 0;
    quorvel_text_count3_avx2(buf, len, '<', '"', '\'', &a, &b, &c);
    EXPECT_EQ(a, count_scalar(buf, len, '<')) << len;
    EXPECT_EQ(b, count_scalar(buf, len, '"')) << len;
    EXPECT_EQ(c, count_scalar(buf, len, '\'')) << len;
  }
}

// The dispatched searches: one family, chosen by the processor, and the
// three counts of count3 kept apart.
TEST_F(TextSearchTest, DispatchedSearches) {
  std::string text = "<a x=\"1\" y='2'><!-- c --></a>";
  const char *buf = guard_.place(text);
  size_t lt = 0, dq = 0, sq = 0;
  quorvel_text_count3(buf, text.size(), '<', '"', '\'', &lt, &dq, &sq);
  EXPECT_EQ(lt, 3u);
  EXPECT_EQ(dq, 2u);
  EXPECT_EQ(sq, 2u);
  EXPECT_EQ(quorvel_text_find3(buf, text.size(), '-', '-', '>'), 22);
  EXPECT_EQ(quorvel_text_contains(buf, text.size(), '&'), 0);
  EXPECT_EQ(quorvel_text_contains(buf, text.size(), '\''), 1);

  // The load-time initialiser has made the choice before any test ran.
  if (cpu_has_avx2()) {
    EXPECT_EQ(g_contains_fn.load(), &quorvel_text_contains_avx2);
    EXPECT_EQ(g_find3_fn.load(), &quorvel_text_find3_avx2);
    EXPECT_EQ(g_count_fn.load(), &quorvel_text_count_char_avx2);
    EXPECT_EQ(g_census_fn.load(), &quorvel_text_census_avx2);
    EXPECT_EQ(g_census_copy_fn.load(), &quorvel_text_census_copy_avx2);
  } else {
    EXPECT_EQ(g_contains_fn.load(), &contains_scalar);
    EXPECT_EQ(g_find3_fn.load(), &find3_scalar);
    EXPECT_EQ(g_count_fn.load(), &count_scalar);
    EXPECT_EQ(g_census_fn.load(), &census_scalar);
    EXPECT_EQ(g_census_copy_fn.load(), &census_copy_scalar);
  }
}

}  // namespace
