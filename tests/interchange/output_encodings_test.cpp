// Serializing with an output encoding: the declaration names the encoding
// the bytes are in, characters it lacks are character references, and
// libxml2 reads the result as the same document as the UTF-8 text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "interchange/libxml2_oracle.h"
#include "quorvel.h"
#include "support/utf8_text.h"

namespace {

using qvtest::put_utf8;

// A document whose text and attribute values mix ASCII, Latin-1, the
// windows-1252 extras, other BMP characters and astral ones.
std::string generate(unsigned seed, bool unicode_names) {
  std::mt19937 rng(seed);
  const char32_t extras[] = {0x20AC, 0x0160, 0x2122, 0x0178, 0x201C};
  auto pick = [&](std::string &out) {
    switch (rng() % 5) {
      case 0: out += static_cast<char>('a' + rng() % 26); break;
      case 1: put_utf8(out, 0xA0 + rng() % 0x60); break;
      case 2: put_utf8(out, extras[rng() % 5]); break;
      case 3: put_utf8(out, 0x400 + rng() % 0x2000); break;
      default: put_utf8(out, 0x1F300 + rng() % 0x100); break;
    }
  };
  std::string doc = "<?xml version='1.0'?><root><!-- plain comment --><?pi plain?>";
  for (int i = 0; i < 30; ++i) {
    std::string name = "e";
    if (unicode_names && i == 7) put_utf8(name, 0xE9);
    doc += "<" + name + " a='";
    for (int k = 0; k < 4; ++k) pick(doc);
    doc += "'>";
    for (int k = 0; k < 12; ++k) pick(doc);
    doc += "</" + name + ">";
  }
  return doc + "</root>";
}

std::string declared_label(const std::string &text) {
  const size_t at = text.find("encoding=\"");
  if (at == std::string::npos) return "";
  return text.substr(at + 10, text.find('"', at + 10) - at - 10);
}

TEST(OutputEncodings, WrittenInTheNamedEncodingAndReadBackAlike) {
  struct Row {
    const char *requested;
    const char *label;  // what the declaration must say
    unsigned high_limit;  // largest byte value written, 0xFF for any
  };
  const Row rows[] = {
      {"ISO-8859-1", "ISO-8859-1", 0xFF}, {"latin1", "latin1", 0xFF},   {"windows-1252", "windows-1252", 0xFF},
      {"US-ASCII", "US-ASCII", 0x7F},     {"UTF-16", "UTF-8", 0xFF},    {"KOI8-R", "KOI8-R", 0xFF},
      {"ISO-8859-2", "ISO-8859-2", 0xFF}, {"windows-1251", "windows-1251", 0xFF}, {"mac-roman", "mac-roman", 0xFF},
      {"Shift_JIS", "UTF-8", 0xFF},
      {"utf-8", "utf-8", 0xFF},
  };
  for (bool unicode_names : {false, true}) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      const std::string source = generate(seed, unicode_names);
      int status = 0;
      QuorvelDocument *doc = quorvel_parse_string(source.data(), source.size(), &status);
      ASSERT_NE(doc, nullptr) << quorvel_last_error();
      QuorvelSerializeOptions plain{0, 1, nullptr};
      char *utf8 = quorvel_document_serialize(doc, &plain);
      const qvtest::OracleVerdict reference = qvtest::libxml2_read(utf8);
      quorvel_free_string(utf8);
      ASSERT_TRUE(reference.well_formed) << reference.errors;
      for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.requested) + " seed " + std::to_string(seed) +
                     (unicode_names ? " with a non-ASCII name" : ""));
        QuorvelSerializeOptions options{0, 1, row.requested};
        char *text = quorvel_document_serialize(doc, &options);
        ASSERT_NE(text, nullptr);
        const std::string out = text;
        quorvel_free_string(text);
        // A name the encoding cannot hold (the 'é' US-ASCII, KOI8-R and
        // windows-1251 lack) makes the whole text UTF-8.
        const std::string requested = row.requested;
        const bool falls_back =
            unicode_names && (requested == "US-ASCII" || requested == "KOI8-R" || requested == "windows-1251");
        EXPECT_EQ(declared_label(out), falls_back ? "UTF-8" : row.label);
        if (!falls_back) {
          for (unsigned char c : out) ASSERT_LE(c, row.high_limit);
        }
        const qvtest::OracleVerdict read = qvtest::libxml2_read(out);
        ASSERT_TRUE(read.well_formed) << read.errors;
        EXPECT_EQ(read.canonical, reference.canonical);
        // The library reads its own output back to the same document too.
        QuorvelDocument *again = quorvel_parse_string(out.data(), out.size(), &status);
        ASSERT_NE(again, nullptr) << quorvel_last_error();
        EXPECT_EQ(qvtest::expanded_names(again), qvtest::expanded_names(doc));
        quorvel_document_free(again);
      }
      quorvel_document_free(doc);
    }
  }
}

TEST(OutputEncodings, SavedFilesAndSizedCopiesUseTheEncodingToo) {
  const std::string source = "<a b='\xE2\x82\xAC'>caf\xC3\xA9 \xF0\x9F\x98\x80</a>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(source.data(), source.size(), &status);
  ASSERT_NE(doc, nullptr);
  QuorvelSerializeOptions options{0, 1, "ISO-8859-1"};
  const std::string expected = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"&#x20AC;\">caf\xE9 &#x1F600;</a>";
  char *text = quorvel_document_serialize(doc, &options);
  EXPECT_EQ(std::string(text).substr(0, expected.size()), expected);
  quorvel_free_string(text);
  uint64_t length = 0;
  const size_t needed = quorvel_document_serialize_into(doc, nullptr, 0, &length, &options);
  std::string into(needed, '\0');
  quorvel_document_serialize_into(doc, into.data(), into.size(), &length, &options);
  EXPECT_EQ(into.substr(0, expected.size()), expected);
  quorvel_document_free(doc);
}

}  // namespace
