// The character check's kernels (portable, SSSE3, AVX2) give the same
// verdict and the same first offending byte on generated text: valid
// UTF-8 of every length, and one error of each kind (overlong, surrogate,
// past U+10FFFF, cut short, stray continuation, control byte, U+FFFE and
// U+FFFF) planted at every offset within a 64-byte block, after one, two
// and three blocks, with text after it or none. The planted offset is also
// checked against the portable kernel, so the table proves what it plants.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "parser/text_search.h"
#include "parser/text_search_kernels.h"
#include "parser/wf/wf_chars.h"
#include "support/guarded_text.h"
#include "support/utf8_text.h"

namespace {

struct Kernel {
  const char *name;
  TextCharsFn check;
};

std::vector<Kernel> kernels() {
  __builtin_cpu_init();
  std::vector<Kernel> out = {{"portable", qv::wf_first_illegal_char}};
  if (__builtin_cpu_supports("ssse3")) out.push_back({"ssse3", quorvel_text_first_illegal_sse});
  if (__builtin_cpu_supports("avx2")) out.push_back({"avx2", quorvel_text_first_illegal_avx2});
  out.push_back({"dispatched", quorvel_text_first_illegal_char});
  return out;
}

// Legal characters of every UTF-8 length, the edges of the ranges included.
constexpr char32_t kLegal[] = {'a',     ' ',     '\t',     '\n',    '\r',    0x7F,    0x80,    0x7FF,
                               0x800,   0xFFF,   0x1000,   0xD7FF,  0xE000,  0xFFFD,  0xEFBF,  0x10000,
                               0x3FFFF, 0x40000, 0x10FFFF, 0x1F600, 0xFEFF,  0xFFEF,  0x100,   0x20AC};

// Appends legal characters until the text is exactly `length` bytes: any
// of kLegal, or with `ascii` only its first six (so that whole blocks are
// ASCII, which the vector kernels read by a shorter path).
void fill(std::string &text, size_t length, std::mt19937 &rng, bool ascii = false) {
  while (text.size() < length) {
    const size_t room = length - text.size();
    std::string c;
    do {
      c.clear();
      qvtest::put_utf8(c, kLegal[rng() % (ascii ? 6 : std::size(kLegal))]);
    } while (c.size() > room);
    text += c;
  }
}

struct Planted {
  const char *kind;
  std::string bytes;
  size_t error_at = 0;  // where in the bytes the first illegal one is
};

const Planted kErrors[] = {
    {"overlong of two bytes", "\xC0\xAF"},
    {"overlong lead C1", "\xC1\xBF"},
    {"overlong of three bytes", "\xE0\x9F\xBF"},
    {"overlong of four bytes", "\xF0\x8F\xBF\xBF"},
    {"first surrogate", "\xED\xA0\x80"},
    {"last surrogate", "\xED\xBF\xBF"},
    {"past U+10FFFF", "\xF4\x90\x80\x80"},
    {"lead F5", "\xF5\x80\x80\x80"},
    {"byte FF", "\xFF"},
    {"byte FE", "\xFE"},
    {"two-byte lead cut short", "\xC3x"},
    {"three-byte lead cut short", "\xE2\x82x"},
    {"four-byte lead cut short", "\xF0\x9F\x98x"},
    {"four-byte lead before a lead", "\xF0\x9F\xC3\xA9"},
    {"stray continuation", "\x80"},
    {"stray continuation BF", "\xBF"},
    {"fifth byte of a sequence", "\xF0\x9F\x98\x80\x80", 4},
    {"third byte of two", "\xC3\xA9\xA9", 2},
    {"zero byte", std::string("\0", 1)},
    {"control byte", "\x01"},
    {"escape", "\x1B"},
    {"unit separator", "\x1F"},
    {"U+FFFE", "\xEF\xBF\xBE"},
    {"U+FFFF", "\xEF\xBF\xBF"},
};

// Sequences that only the end of the text cuts short.
const char *const kCutByTheEnd[] = {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98", "\xEF\xBF"};

class CharCheckKernels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(guard_.ok()); }

  // Every kernel on the text, read up against the guard page; all must
  // give `expected`.
  void agree(const std::string &text, size_t expected, const std::string &what) {
    const char *at = guard_.place(text);
    for (const Kernel &k : kernels_)
      ASSERT_EQ(k.check(at, text.size()), expected) << k.name << ": " << what << ", length " << text.size();
  }

  qvtest::GuardedText guard_;
  std::vector<Kernel> kernels_ = kernels();
};

TEST_F(CharCheckKernels, ValidTextOfEveryLength) {
  std::mt19937 rng(7);
  for (size_t length = 0; length <= 700; ++length) {
    std::string text;
    fill(text, length, rng);
    agree(text, length, "valid");
  }
}

TEST_F(CharCheckKernels, EachErrorAtEveryOffsetOfABlock) {
  std::mt19937 rng(11);
  for (const Planted &error : kErrors) {
    for (size_t at = 0; at < 4 * 64; ++at) {
      for (size_t after : {size_t{0}, size_t{1}, size_t{70}}) {
        for (bool ascii : {false, true}) {
          std::string text;
          fill(text, at, rng, ascii);
          text += error.bytes;
          fill(text, text.size() + after, rng, ascii);
          agree(text, at + error.error_at, error.kind);
        }
      }
    }
  }
}

TEST_F(CharCheckKernels, ASequenceCutByTheEnd) {
  std::mt19937 rng(13);
  for (const char *cut : kCutByTheEnd) {
    for (size_t at = 0; at < 4 * 64; ++at) {
      for (bool ascii : {false, true}) {
        std::string text;
        fill(text, at, rng, ascii);
        text += cut;
        agree(text, at, "cut by the end");
      }
    }
  }
}

// Random damage to valid text: bytes overwritten with any value, the
// portable kernel's answer being the one to match.
TEST_F(CharCheckKernels, RandomDamageAgreesWithThePortableKernel) {
  std::mt19937 rng(17);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    fill(text, rng() % 600, rng);
    const int flips = static_cast<int>(rng() % 3);
    for (int i = 0; i < flips && !text.empty(); ++i) text[rng() % text.size()] = static_cast<char>(rng() & 0xFF);
    const size_t expected = qv::wf_first_illegal_char(text.data(), text.size());
    agree(text, expected, "damaged");
  }
}

}  // namespace
