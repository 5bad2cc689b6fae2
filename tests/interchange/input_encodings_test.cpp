// Documents written in each encoding the parsers read, through every entry
// point that takes bytes, compared with libxml2's reading of the same
// bytes; and the encodings, marks and bytes that must be refused.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "libxml2_oracle.h"
#include "parser/single_byte_encodings.h"
#include "quorvel.h"

namespace {

// The UTF-8 text in another encoding, through the C library's converter.
std::string encode(const std::string &utf8, const char *to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  std::string out(utf8.size() * 4 + 8, '\0');
  char *in = const_cast<char *>(utf8.data());
  size_t in_left = utf8.size();
  char *dst = out.data();
  size_t dst_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
  EXPECT_NE(r, static_cast<size_t>(-1)) << to;
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

std::string canonical(QuorvelDocument *doc) {
  char *text = quorvel_c14n_canonicalize(doc);
  std::string out = text ? text : "<no canonical form>";
  quorvel_free_string(text);
  return out;
}

struct Outcome {
  std::string entry;
  int status = 0;
  std::string canonical;  // when parsed
  std::string encoding;   // the document's label
  std::string error;      // the last error, when not
  int line = 0, column = 0;
};

// Every entry point that parses a whole document from bytes.
std::vector<Outcome> every_entry_point(const std::string &bytes) {
  std::vector<Outcome> out;
  int status = 0;
  // Called after the parse, so the status is the parse's.
  auto record = [&](const char *entry, QuorvelDocument *doc) {
    Outcome o;
    o.entry = entry;
    o.status = status;
    if (doc) {
      o.canonical = canonical(doc);
      const char *label = quorvel_document_encoding(doc);
      o.encoding = label ? label : "";
      quorvel_document_free(doc);
    } else {
      const char *error = quorvel_last_error();
      o.error = error ? error : "";
      quorvel_last_error_position(&o.line, &o.column);
    }
    out.push_back(o);
  };
  record("string", quorvel_parse_string(bytes.data(), bytes.size(), &status));
  record("with_encoding", quorvel_parse_string_with_encoding(bytes.data(), bytes.size(), &status));
  record("flags", quorvel_parse_string_flags(bytes.data(), bytes.size(), QUORVEL_PARSE_NO_POSITIONS, &status));
  QuorvelParseOptions options{0, -1, 0, 0};
  record("ex", quorvel_parse_string_ex(bytes.data(), bytes.size(), &options, &status));
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.push_back('\0');
  record("inplace", quorvel_parse_string_inplace(buffer.data(), bytes.size(), &status));
  std::string path = (std::filesystem::temp_directory_path() /
                      ("quorvel_encoding_" + std::to_string(::getpid()) + ".xml")).string();
  {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  record("file", quorvel_parse_file(path.c_str(), &status));
  std::remove(path.c_str());
  return out;
}

// A document whose text, attribute values, comment and instruction hold
// the sample, across lines.
std::string document(const std::string &label, const std::string &sample) {
  std::string declaration = label.empty() ? "" : "<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n";
  return declaration + "<r a=\"" + sample + "\">\n  <s t='x" + sample + "'>" + sample + "</s>\n  <!-- " + sample +
         " -->\n  <?pi " + sample + "?>\n  <u>&#233;" + sample + "&lt;</u>\n</r>\n";
}

struct EncodingCase {
  const char *label;     // declared; "" for none
  const char *iconv_to;  // encoding the bytes are written in
  const char *sample;    // UTF-8 characters the encoding holds
  const char *document_label;
};

constexpr const char kLatin[] = "caf\xC3\xA9 \xC3\xB1 \xC3\xBF \xC2\xA9 \xC2\xA0 \xC2\x85";
constexpr const char kWindows[] = "\xE2\x82\xAC \xE2\x80\x98q\xE2\x80\x99 \xE2\x80\x94 \xC5\x92 \xC3\xA9 \xC5\xB8";
constexpr const char kWide[] = "\xF0\x9D\x84\x9E \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9 \xEF\xBF\xBD";

TEST(InputEncodings, EveryEntryPointReadsWhatLibxml2Reads) {
  const EncodingCase cases[] = {
      {"UTF-8", "UTF-8", kWide, nullptr},
      {"", "UTF-8", kWide, nullptr},
      {"ISO-8859-1", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"iso-8859-1", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"latin1", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"ISO_8859-1", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"L1", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"IBM819", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"CP819", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"csISOLatin1", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"iso-ir-100", "ISO-8859-1", kLatin, "ISO-8859-1"},
      {"windows-1252", "WINDOWS-1252", kWindows, "windows-1252"},
      {"Windows-1252", "WINDOWS-1252", kWindows, "windows-1252"},
      {"CP1252", "WINDOWS-1252", kWindows, "windows-1252"},
      {"ISO-8859-2", "ISO-8859-2", "\xC5\xBE \xC5\x82 \xC4\x85 \xC3\xA9", "ISO-8859-2"},
      {"latin2", "ISO-8859-2", "\xC5\xBE \xC5\x82", "ISO-8859-2"},
      {"KOI8-R", "KOI8-R", "\xD0\x96 \xD0\xB6 \xD0\xAF", "KOI8-R"},
      {"windows-1251", "WINDOWS-1251", "\xD0\x96 \xE2\x82\xAC", "windows-1251"},
      {"ISO-8859-15", "ISO-8859-15", "\xE2\x82\xAC \xC5\x93", "ISO-8859-15"},
      {"US-ASCII", "ASCII", "plain", nullptr},
      {"us-ascii", "ASCII", "plain", nullptr},
      {"ASCII", "ASCII", "plain", nullptr},
      {"ANSI_X3.4-1968", "ASCII", "plain", nullptr},
      {"UTF-16", "UTF-16LE", kWide, "UTF-16LE"},
      {"UTF-16", "UTF-16BE", kWide, "UTF-16BE"},
      {"UTF-16LE", "UTF-16LE", kWide, "UTF-16LE"},
      {"UTF-16BE", "UTF-16BE", kWide, "UTF-16BE"},
      {"", "UTF-16LE", kWide, "UTF-16LE"},
      {"", "UTF-16BE", kWide, "UTF-16BE"},
  };
  for (const EncodingCase &c : cases) {
    std::string text = document(c.label, c.sample);
    std::string body = encode(text, c.iconv_to);
    std::string iconv_name = c.iconv_to;
    bool utf16 = iconv_name.rfind("UTF-16", 0) == 0;
    std::vector<std::string> variants;
    if (utf16) {
      std::string mark = iconv_name == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
      variants.push_back(mark + body);
      // Without a mark the declaration's "<?" tells the order; without a
      // declaration either, the text is not UTF-16 (XML 1.0 section 4.3.3,
      // appendix F) and every entry point refuses it, as libxml2 does.
      if (c.label[0] && std::string(c.label) != "UTF-16") variants.push_back(body);
      if (!c.label[0]) {
        EXPECT_FALSE(qvtest::libxml2_read(body).well_formed) << c.iconv_to;
        for (const Outcome &o : every_entry_point(body)) EXPECT_NE(o.status, QUORVEL_OK) << o.entry << " " << c.iconv_to;
      }
    } else {
      variants.push_back(body);
    }
    qvtest::OracleVerdict oracle = qvtest::libxml2_read(variants[0]);
    ASSERT_TRUE(oracle.well_formed) << c.label << " " << c.iconv_to << ": " << oracle.errors;
    for (const std::string &bytes : variants) {
      SCOPED_TRACE(std::string("declared '") + c.label + "' written in " + c.iconv_to +
                   (bytes.size() > body.size() ? " with mark" : ""));
      for (const Outcome &o : every_entry_point(bytes)) {
        SCOPED_TRACE(o.entry);
        ASSERT_EQ(o.status, QUORVEL_OK) << o.error;
        EXPECT_EQ(o.canonical, oracle.canonical);
        if (c.document_label) {
          EXPECT_EQ(o.encoding, c.document_label);
        }
      }
    }
  }
}

// Names the library accepts beyond libxml2's converter: the same tree as
// the encoding's usual name.
TEST(InputEncodings, AliasesReadAsTheirEncoding) {
  const std::pair<const char *, const char *> aliases[] = {
      {"LATIN-1", "ISO-8859-1"}, {"ISO8859-1", "ISO-8859-1"},       {"x-cp1252", "windows-1252"},
      {"cswindows1252", "windows-1252"}, {"csASCII", "US-ASCII"}, {"us", "US-ASCII"},
      {"UTF8", "UTF-8"},
  };
  for (auto [alias, name] : aliases) {
    std::string sample = std::string(name) == "US-ASCII" ? "x" : "caf\xC3\xA9";
    std::string iconv_to = std::string(name) == "US-ASCII" ? "ASCII" : name;
    std::string expected = encode(document(name, sample), iconv_to.c_str());
    std::string bytes = encode(document(alias, sample), iconv_to.c_str());
    qvtest::OracleVerdict oracle = qvtest::libxml2_read(expected);
    for (const Outcome &o : every_entry_point(bytes)) {
      SCOPED_TRACE(std::string(alias) + " " + o.entry);
      ASSERT_EQ(o.status, QUORVEL_OK) << o.error;
      EXPECT_EQ(o.canonical, oracle.canonical);
    }
  }
}

std::string utf16le(const std::string &ascii) { return encode(ascii, "UTF-16LE"); }

struct RefusedCase {
  std::string bytes;
  const char *message;  // part of the last error
  int line, column;
  bool libxml2_refuses;  // false: a kept difference, said why in the table
};

TEST(InputEncodings, RefusedWithTheReasonAndPosition) {
  const std::string decl = "<?xml version='1.0' encoding=";
  const RefusedCase cases[] = {
      {decl + "'KOI-X'?>\n<a/>", "unsupported encoding 'KOI-X'", 1, 31, true},
      {decl + "\"Shift_JIS-2004\"?><a/>", "unsupported encoding 'Shift_JIS-2004'", 1, 31, true},
      {decl + "'9bad'?><a/>", "invalid encoding name '9bad'", 1, 31, true},
      {decl + "'US-ASCII'?>\n<a>\n caf\xE9</a>", "byte 0xE9 is not US-ASCII", 3, 5, true},
      {decl + "'ascii'?><a b='\x80'/>", "byte 0x80 is not US-ASCII", 1, 45, true},
      {decl + "'windows-1252'?>\n<a>\x81</a>", "byte 0x81 has no character in encoding 'windows-1252'", 2, 4,
       true},
      {decl + "'cp1252'?><a>\x9D</a>", "byte 0x9D has no character", 1, 43, true},
      {decl + "'UTF-16'?><a/>", "encoding 'UTF-16' declared, but the document is not in UTF-16", 1, 31, true},
      // A mark and a declaration that disagree: libxml2 follows the mark
      // and reads on; the encoding declaration must name the encoding the
      // document is in.
      {"\xEF\xBB\xBF" + decl + "'ISO-8859-1'?><a>\xC3\xA9</a>", "starts with a UTF-8 byte order mark", 1, 31,
       false},
      {"\xFF\xFE" + utf16le(decl + "'UTF-8'?><a/>"), "encoding 'UTF-8' declared in a document read as UTF-16LE", 1,
       31, false},
      {"\xFE\xFF" + encode(decl + "'UTF-16LE'?><a/>", "UTF-16BE"), "'UTF-16LE' declared in a document read as UTF-16BE",
       1, 31, false},
      {"\xFF\xFE" + utf16le(decl + "'KOI-X'?><a/>"), "unsupported encoding 'KOI-X'", 1, 31, true},
      {"\xFF\xFE" + utf16le("<a>\nx") + std::string("\x00\xD8", 2) + utf16le("</a>"), "unpaired surrogate", 2, 2,
       true},
      {"\xFF\xFE" + utf16le("<a>\nx") + std::string("\x00\xDC", 2) + utf16le("</a>"), "unpaired surrogate", 2, 2,
       true},
      // libxml2 drops a last odd byte; it is no UTF-16 (XML 1.0 4.3.3).
      {"\xFF\xFE" + utf16le("<a/>") + "<", "ends inside a code unit", 1, 5, false},
      {std::string("\x00\x00\xFE\xFF", 4) + encode("<a/>", "UTF-32BE"), "unsupported encoding 'UTF-32'", 1, 1, true},
      {encode("<a/>", "UTF-32LE"), "unsupported encoding 'UTF-32'", 1, 1, true},
  };
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(qvtest::libxml2_read(c.bytes).well_formed, !c.libxml2_refuses);
    for (const Outcome &o : every_entry_point(c.bytes)) {
      SCOPED_TRACE(o.entry);
      EXPECT_EQ(o.status, QUORVEL_ERROR_PARSE);
      EXPECT_NE(o.error.find(c.message), std::string::npos) << o.error;
      EXPECT_EQ(o.line, c.line);
      EXPECT_EQ(o.column, c.column);
    }
  }
}

// No tree holds a byte sequence that is not UTF-8 when the input named
// its encoding: every byte value of each single-byte encoding, read in text
// and in an attribute value, comes out as the character libxml2 gives it.
TEST(InputEncodings, EveryByteOfTheSingleByteEncodings) {
  for (const char *label : {"ISO-8859-1", "windows-1252"}) {
    std::string bytes = std::string("<?xml version='1.0' encoding='") + label + "'?><r>";
    for (int b = 0xA0; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    for (int b = 0x80; b < 0xA0; ++b) {
      if (std::string(label) == "windows-1252" && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
        continue;
      bytes += "<c v='";
      bytes += static_cast<char>(b);
      bytes += "'/>";
    }
    bytes += "</r>";
    qvtest::OracleVerdict oracle = qvtest::libxml2_read(bytes);
    ASSERT_TRUE(oracle.well_formed) << label << oracle.errors;
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(bytes.data(), bytes.size(), &status);
    ASSERT_NE(doc, nullptr) << label << quorvel_last_error();
    EXPECT_EQ(canonical(doc), oracle.canonical) << label;
    quorvel_document_free(doc);
  }
}

// Every byte of every table encoding, read as libxml2 (through iconv)
// reads it; a byte the encoding leaves without a character is refused.
// Kept difference: Mac Roman's 0xC6 and 0xF0 follow Apple's own mapping
// (U+2206 INCREMENT, U+F8FF), where glibc's iconv gives U+0394 and U+E01E.
bool kept_difference(const std::string &label, int byte) {
  return label == "macintosh" && (byte == 0xC6 || byte == 0xF0);
}

TEST(InputEncodings, EveryByteOfTheTableEncodings) {
  int compared = 0;
  for (int index = 0; qv::single_byte_encoding_table(index) != nullptr; ++index) {
    const uint16_t *table = qv::single_byte_encoding_table(index);
    const std::string label = qv::single_byte_encoding_name(index);
    SCOPED_TRACE(label);
    std::string bytes = "<?xml version='1.0' encoding='" + label + "'?><r>";
    int unmapped = -1;
    for (int b = 0x80; b <= 0xFF; ++b) {
      if (table[b - 0x80] == 0) {
        unmapped = b;
        continue;
      }
      if (kept_difference(label, b)) continue;
      bytes += "<c>";
      bytes += static_cast<char>(b);
      bytes += "</c>";
    }
    bytes += "</r>";
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(bytes.data(), bytes.size(), &status);
    ASSERT_NE(doc, nullptr) << quorvel_last_error();
    EXPECT_STREQ(quorvel_document_encoding(doc), label.c_str());
    qvtest::OracleVerdict oracle = qvtest::libxml2_read(bytes);
    if (oracle.well_formed) {
      EXPECT_EQ(canonical(doc), oracle.canonical);
      ++compared;
    }
    quorvel_document_free(doc);
    if (unmapped >= 0) {
      std::string refused = "<?xml version='1.0' encoding='" + label + "'?><r>" + static_cast<char>(unmapped) + "</r>";
      EXPECT_EQ(quorvel_parse_string(refused.data(), refused.size(), &status), nullptr);
    }
  }
  // iconv knows every one of them.
  EXPECT_EQ(compared, 28);
}

}  // namespace
