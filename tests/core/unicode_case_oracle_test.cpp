// Upper- and lower-case mapping of every character, compared in the same
// run with Python's str.upper() and str.lower() (full mappings, each
// character mapped alone), run as a subprocess over every code point that
// XML allows, and a capital sigma beside each of them (the final form);
// and fn:upper-case / fn:lower-case on texts where the full mappings change
// the length.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/alloc.h"
#include "core/text/char_reference.h"
#include "core/text/unicode_case.h"
#include "quorvel.h"

namespace {

constexpr char32_t kChunk = 512;

bool xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::string chunk_text(char32_t start) {
  std::string out;
  for (char32_t c = start; c < start + kChunk && c <= 0x10FFFF; ++c) {
    if (!xml_char(c)) continue;
    char bytes[4];
    out.append(bytes, qv::encode_utf8(c, bytes));
  }
  return out;
}

std::string hex(const std::string &bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The lines the command prints; none when it cannot run or fails.
std::vector<std::string> oracle_lines(const char *command) {
  FILE *pipe = popen(command, "r");
  if (pipe == nullptr) return {};
  std::string output;
  output.reserve(size_t{96} << 20);  // the sigma answer is some 80 MB of hexadecimal
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(output.substr(at, end - at));
  if (pclose(pipe) != 0) return {};
  return lines;
}

std::string mapped(const std::string &text, bool upper) {
  char *out = qv::unicode_case_map(text, upper);
  std::string result = out != nullptr ? out : "<no memory>";
  qv::rt_free(out);
  return result;
}

// Python's answers: the Unicode version, then per chunk one line of the
// upper- and the lower-cased chunk as hexadecimal UTF-8.
const char kOracle[] =
    "/usr/bin/python3 -c '\n"
    "import unicodedata\n"
    "ok = lambda c: c in (9, 10, 13) or 0x20 <= c <= 0xD7FF or 0xE000 <= c <= 0xFFFD or 0x10000 <= c <= 0x10FFFF\n"
    "print(unicodedata.unidata_version)\n"
    "for start in range(0, 0x110000, 512):\n"
    "    s = [chr(c) for c in range(start, min(start + 512, 0x110000)) if ok(c)]\n"
    "    print(\"\".join(x.upper() for x in s).encode().hex(), \"\".join(x.lower() for x in s).encode().hex())\n"
    "'";

TEST(UnicodeCaseOracle, EveryCharacterMapsAsPythonMapsIt) {
  const std::vector<std::string> lines = oracle_lines(kOracle);
  if (lines.empty()) GTEST_SKIP() << "no python3 to compare with";
  if (lines[0] != qv::kUnicodeCaseVersion)
    GTEST_SKIP() << "python3 has Unicode " << lines[0] << ", the tables " << qv::kUnicodeCaseVersion;
  ASSERT_EQ(lines.size(), 1 + 0x110000 / kChunk);
  size_t differences = 0;
  for (char32_t start = 0; start < 0x110000 && differences < 10; start += kChunk) {
    const std::string &expected = lines[1 + start / kChunk];
    const size_t space = expected.find(' ');
    ASSERT_NE(space, std::string::npos);
    const std::string text = chunk_text(start);
    const std::string upper = hex(mapped(text, true)), lower = hex(mapped(text, false));
    if (upper != expected.substr(0, space) || lower != expected.substr(space + 1)) {
      ++differences;
      ADD_FAILURE() << "the chunk from U+" << std::hex << static_cast<uint32_t>(start) << " maps otherwise";
    }
  }
}

// A capital sigma beside each character in turn, in the contexts that
// decide its final form: after a capital alpha and the character, after
// the character alone, and before it after "ΑΣ", each context between
// spaces. Python's str.lower() applies Unicode's Final_Sigma condition to
// the same texts.
const char kSigmaOracle[] =
    "/usr/bin/python3 -c '\n"
    "import unicodedata\n"
    "ok = lambda c: c in (9, 10, 13) or 0x20 <= c <= 0xD7FF or 0xE000 <= c <= 0xFFFD or 0x10000 <= c <= 0x10FFFF\n"
    "print(unicodedata.unidata_version)\n"
    "A, S = chr(0x391), chr(0x3A3)\n"
    "for start in range(0, 0x110000, 512):\n"
    "    s = [chr(c) for c in range(start, min(start + 512, 0x110000)) if ok(c)]\n"
    "    t = \"\".join(A + x + S + \" \" + x + S + \" \" + A + S + x + \" \" + A + S + x + A + \" \" for x in s)\n"
    "    print(t.lower().encode().hex())\n"
    "'";

std::string sigma_contexts(char32_t start) {
  std::string out;
  char bytes[4];
  const auto put = [&](char32_t c) { out.append(bytes, qv::encode_utf8(c, bytes)); };
  for (char32_t c = start; c < start + kChunk && c <= 0x10FFFF; ++c) {
    if (!xml_char(c)) continue;
    for (const char32_t *pattern : {U"AxS ", U"xS ", U"ASx ", U"ASxA "})
      for (const char32_t *p = pattern; *p != 0; ++p) put(*p == 'A' ? 0x391 : *p == 'S' ? 0x3A3 : *p == 'x' ? c : *p);
  }
  return out;
}

TEST(UnicodeCaseOracle, FinalSigmaBesideEveryCharacterAsPython) {
  const std::vector<std::string> lines = oracle_lines(kSigmaOracle);
  if (lines.empty()) GTEST_SKIP() << "no python3 to compare with";
  if (lines[0] != qv::kUnicodeCaseVersion)
    GTEST_SKIP() << "python3 has Unicode " << lines[0] << ", the tables " << qv::kUnicodeCaseVersion;
  ASSERT_EQ(lines.size(), 1 + 0x110000 / kChunk);
  size_t differences = 0;
  for (char32_t start = 0; start < 0x110000 && differences < 10; start += kChunk) {
    if (hex(mapped(sigma_contexts(start), false)) == lines[1 + start / kChunk]) continue;
    ++differences;
    ADD_FAILURE() << "a sigma beside the chunk from U+" << std::hex << static_cast<uint32_t>(start)
                  << " lowers otherwise";
  }
}

// Broken UTF-8 passes through unchanged around the characters it sits
// between.
TEST(UnicodeCaseOracle, BrokenBytesStayAsTheyAre) {
  const struct {
    std::string text, upper, lower;
  } rows[] = {
      {"a\xff" "b", "A\xff" "B", "a\xff" "b"},
      {"\xc3", "\xc3", "\xc3"},
      {"\xc3\xa9\xe2\x82", "\xc3\x89\xe2\x82", "\xc3\xa9\xe2\x82"},
      {"\xed\xa0\x80x", "\xed\xa0\x80X", "\xed\xa0\x80x"},  // a surrogate
      {"\xc0\xafq", "\xc0\xafQ", "\xc0\xafq"},              // an overlong '/'
      {"", "", ""},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(mapped(row.text, true), row.upper) << hex(row.text);
    EXPECT_EQ(mapped(row.text, false), row.lower) << hex(row.text);
  }
}

TEST(UnicodeCaseOracle, TheFunctionsUseTheFullMappings) {
  QuorvelDocument *doc = quorvel_document_create();
  ASSERT_NE(doc, nullptr);
  const struct {
    const char *expression, *answer;
  } rows[] = {
      {"upper-case('Straße')", "STRASSE"},
      {"lower-case('İ')", "i\xcc\x87"},
      {"string-length(lower-case('İ'))", "2"},
      {"upper-case('ŉ')", "\xca\xbcN"},
      {"upper-case('ﬃ')", "FFI"},
      {"upper-case('ΐ')", "\xce\x99\xcc\x88\xcc\x81"},
      {"upper-case('déjà vu')", "DÉJÀ VU"},
      {"lower-case('ÀÉÎÕÜ')", "àéîõü"},
      {"upper-case('𐐨')", "𐐀"},
      {"lower-case('Ǆ')", "ǆ"},
      {"upper-case('ǅ')", "Ǆ"},
      {"upper-case(())", ""},
      {"lower-case('123 ?!')", "123 ?!"},
  };
  for (const auto &row : rows) {
    QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, row.expression);
    ASSERT_NE(r, nullptr) << row.expression;
    char *s = quorvel_xpath_result_string(r);
    EXPECT_STREQ(s, row.answer) << row.expression;
    quorvel_free_string(s);
    quorvel_xpath_result_free(r);
  }
  quorvel_document_free(doc);
}

}  // namespace
