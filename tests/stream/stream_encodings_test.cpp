// The streaming readers (push SAX at several piece sizes, pull over a
// buffer and over a file, iterparse) read the encodings the tree parser
// reads and give the same verdict: generated documents in UTF-8, UTF-16LE
// and BE (with and without a mark), ISO-8859-1, windows-1252 and US-ASCII
// give the same UTF-8 text, and bad or unknown encodings the tree parser's
// message, line and column, also when the damage lies far past the first
// piece.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/utf8_text.h"
#include "stream/temp_file.h"

namespace {

using qvtest::put_utf8;

void put_unit(std::string &out, uint32_t unit, bool little) {
  const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
  out += little ? lo : hi;
  out += little ? hi : lo;
}

std::string utf16(const std::u32string &text, bool little, bool mark) {
  std::string out;
  if (mark) put_unit(out, 0xFEFF, little);
  for (char32_t c : text) {
    if (c >= 0x10000) {
      put_unit(out, 0xD800 + ((c - 0x10000) >> 10), little);
      put_unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), little);
    } else {
      put_unit(out, c, little);
    }
  }
  return out;
}

std::string utf8(const std::u32string &text) {
  std::string out;
  for (char32_t c : text) put_utf8(out, c);
  return out;
}

// windows-1252 bytes 0x80..0x9F that have a character, with it.
constexpr std::pair<unsigned char, char32_t> k1252[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x93, 0x201C},
                                                        {0x99, 0x2122}, {0x9F, 0x0178}};

struct Generated {
  std::u32string chars;  // the document, as characters
  std::string bytes;     // the document in its encoding
};

// A document of `items` elements whose text and attribute values draw from
// the characters the encoding holds, lines included.
Generated generate(const char *encoding, unsigned seed, int items) {
  std::mt19937 rng(seed);
  const std::string name = encoding;
  const bool single = name == "ISO-8859-1" || name == "windows-1252";
  const bool ascii = name == "US-ASCII";
  auto pick = [&]() -> char32_t {
    switch (rng() % 6) {
      case 0: return U'a' + rng() % 26;
      case 1: return U'\n';
      case 2: return ascii ? U'z' : static_cast<char32_t>(0xA0 + rng() % 0x60);
      case 3:
        if (name == "windows-1252") return k1252[rng() % 5].second;
        return single || ascii ? U'q' : static_cast<char32_t>(0x400 + rng() % 0x3000);
      case 4: return single || ascii ? U'r' : static_cast<char32_t>(0x1F300 + rng() % 0x100);
      default: return U' ';
    }
  };
  std::u32string doc = U"<?xml version='1.0' encoding='";
  for (char c : name) doc += static_cast<char32_t>(c);
  doc += U"'?>\n<root>";
  for (int i = 0; i < items; ++i) {
    doc += U"<item n='";
    for (int k = 0; k < 3; ++k) doc += pick() == U'\n' ? U'x' : pick();
    doc += U"'>";
    const int length = 1 + rng() % 40;
    for (int k = 0; k < length; ++k) doc += pick();
    doc += U"</item>";
  }
  doc += U"</root>";
  Generated g{doc, {}};
  if (name == "UTF-16LE" || name == "UTF-16BE") {
    g.bytes = utf16(doc, name == "UTF-16LE", false);
  } else if (name == "UTF-16") {
    g.bytes = utf16(doc, seed % 2 == 0, true);
  } else if (single || ascii) {
    for (char32_t c : doc) {
      unsigned char b = static_cast<unsigned char>(c);
      for (auto [byte, ch] : k1252)
        if (ch == c) b = byte;
      g.bytes += static_cast<char>(b);
    }
  } else {
    g.bytes = utf8(doc);
  }
  return g;
}

// What a reader saw: the character data in order, or the error.
struct Seen {
  std::string text;
  std::string error;
  int line = 0;
  int column = 0;
  // Readers in pieces report the text before an error, the tree parser
  // none: on an error only the error counts.
  bool operator==(const Seen &o) const {
    return error == o.error && line == o.line && column == o.column && (!error.empty() || text == o.text);
  }
};

std::ostream &operator<<(std::ostream &out, const Seen &s) {
  return out << "text(" << s.text.size() << " bytes) error '" << s.error << "' at " << s.line << ":" << s.column;
}

void on_text(void *user, const char *text, uint64_t length) {
  static_cast<Seen *>(user)->text.append(text, static_cast<size_t>(length));
}

void on_error(void *user, const char *message, int32_t line, int32_t column) {
  auto *seen = static_cast<Seen *>(user);
  if (!seen->error.empty()) return;
  seen->error = message;
  seen->line = line;
  seen->column = column;
}

Seen sax(const std::string &bytes, size_t piece) {
  Seen seen;
  QuorvelSaxHandlers handlers{};
  handlers.characters = on_text;
  handlers.error = on_error;
  if (piece == 0) {
    quorvel_sax_parse(bytes.data(), bytes.size(), &handlers, &seen);
    return seen;
  }
  QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &seen);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t n = std::min(piece, bytes.size() - at);
    if (quorvel_sax_parser_feed(p, bytes.data() + at, n, at + n == bytes.size()) != 0) break;
  }
  quorvel_sax_parser_free(p);
  return seen;
}

Seen drain(QuorvelPull *p) {
  Seen seen;
  while (QuorvelPullEvent *event = quorvel_pull_next(p)) {
    if (event->kind == QUORVEL_PULL_CHARACTERS) seen.text.append(event->value, event->value_len);
    if (event->kind == QUORVEL_PULL_ERROR && seen.error.empty()) {
      seen.error = event->value;
      quorvel_pull_error_position(p, &seen.line, &seen.column);
    }
  }
  quorvel_pull_free(p);
  return seen;
}

// The tree parser's view: the text of the document, or its error.
Seen tree(const std::string &bytes) {
  Seen seen;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(bytes.data(), bytes.size(), &status);
  if (!doc) {
    std::string message = quorvel_last_error() ? quorvel_last_error() : "";
    const size_t colon = message.find(": ");
    seen.error = message.rfind("XML parse error at byte ", 0) == 0 && colon != std::string::npos
                     ? message.substr(colon + 2)
                     : message;
    quorvel_last_error_position(&seen.line, &seen.column);
    return seen;
  }
  char *content = quorvel_element_text_copy(quorvel_document_root(doc));
  seen.text = content ? content : "";
  quorvel_free_string(content);
  quorvel_document_free(doc);
  return seen;
}

void expect_every_reader_agrees(const std::string &bytes, const Seen &expected, bool items = true) {
  for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}})
    EXPECT_EQ(sax(bytes, piece), expected) << "sax in pieces of " << piece;
  EXPECT_EQ(drain(quorvel_pull_new(bytes.data(), bytes.size())), expected) << "pull over a buffer";
  TempFile file(bytes);
  EXPECT_EQ(drain(quorvel_pull_new_file(file.path)), expected) << "pull over a file";
  QuorvelIterparse *it = quorvel_iterparse_new_file(file.path);
  Seen seen;
  while (QuorvelElement *e = quorvel_iterparse_next(it)) {
    char *content = quorvel_element_text_copy(e);
    seen.text += content ? content : "";
    quorvel_free_string(content);
  }
  if (const char *error = quorvel_iterparse_error(it)) {
    seen.error = error;
    quorvel_iterparse_error_position(it, &seen.line, &seen.column);
  }
  quorvel_iterparse_free(it);
  // Iterparse hands out the root's children: without any, no text.
  if (!items) seen.text = expected.text;
  EXPECT_EQ(seen, expected) << "iterparse over a file";
}

constexpr const char *kEncodings[] = {"UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "ISO-8859-1", "windows-1252",
                                      "US-ASCII"};

TEST(StreamEncodings, GeneratedDocumentsReadAsTheTreeParserReadsThem) {
  for (const char *encoding : kEncodings) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      // Small ones are decided on the whole input, large ones on their first piece.
      const Generated g = generate(encoding, seed, seed % 2 ? 5 : 400);
      SCOPED_TRACE(std::string(encoding) + " seed " + std::to_string(seed));
      const Seen expected = tree(g.bytes);
      ASSERT_TRUE(expected.error.empty()) << expected.error;
      // Text content of the root = the items' texts, as characters.
      std::string want;
      bool in_text = false;
      for (size_t i = g.chars.find(U"<root>") + 6; i < g.chars.size(); ++i) {
        if (g.chars[i] == U'<') in_text = false;
        if (in_text) put_utf8(want, g.chars[i]);
        if (g.chars[i] == U'>') in_text = true;
      }
      EXPECT_EQ(expected.text, want);
      expect_every_reader_agrees(g.bytes, expected);
    }
  }
}

TEST(StreamEncodings, EncodingErrorsAgreeWithTheTreeParser) {
  const std::string far_text(5000, 'x');
  const std::vector<std::string> inputs = {
      "<?xml version='1.0' encoding='EUC-JP'?><a/>",
      "<?xml version='1.0' encoding='KOI8-R'?><a>\n\xf6\x9a</a>",  // a table encoding: no error
      "<?xml version='1.0' encoding='ISO-8859-1'?>\n<a>\n" + far_text + "\n</a>",  // no error: control row
      "<?xml version='1.0' encoding='windows-1252'?><a>\x81</a>",
      "<?xml version='1.0' encoding='windows-1252'?><a>\n" + far_text + "\n\x8D</a>",
      "<?xml version='1.0' encoding='US-ASCII'?><a>\nab\xe9</a>",
      "<?xml version='1.0' encoding='US-ASCII'?><a>" + far_text + "\n\n\xc3\xa9</a>",
      "<?xml version='1.0' encoding='UTF-16'?><a/>",
      "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
      utf16(U"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", true, true),
      utf16(U"<a>" + std::u32string(3000, U'y') + U"\n", true, true) + std::string("\x00\xDC", 2) +
          utf16(U"</a>", true, false),
      utf16(U"<a>" + std::u32string(3000, U'y') + U"</a>", false, true) + std::string("\x00", 1),
      utf16(U"<a>\n<b>\n</c>\n</a>", false, true),
  };
  for (const std::string &input : inputs) {
    SCOPED_TRACE(input.substr(0, 60));
    const Seen expected = tree(input);
    expect_every_reader_agrees(input, expected, false);
  }
}

// The recorder's view, fed in pieces of `piece` bytes (0: at once): the
// text of its character records and its error record.
Seen recorded(const std::string &bytes, size_t piece) {
  Seen seen;
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  const size_t step = piece ? piece : bytes.size();
  size_t at = 0;
  do {
    const size_t n = std::min(step, bytes.size() - at);
    const int status = quorvel_sax_recorder_feed(rec, bytes.data() + at, n, at + n == bytes.size());
    size_t count = 0;
    const QuorvelSaxRecord *records = quorvel_sax_recorder_records(rec, &count);
    const char *arena = quorvel_sax_recorder_arena(rec, nullptr);
    for (size_t i = 0; records && i < count; ++i) {
      if (records[i].kind == 4) seen.text.append(arena + records[i].value_offset, records[i].value_length);
      if (records[i].kind == 10 && seen.error.empty()) {
        seen.error.assign(arena + records[i].value_offset, records[i].value_length);
        seen.line = records[i].line;
        seen.column = records[i].column;
      }
    }
    at += n;
    if (status != 0) break;
  } while (at < bytes.size());
  quorvel_sax_recorder_free(rec);
  return seen;
}

// Input that looks like UTF-16 without a byte order mark, and other
// encoding problems of the first bytes: one message and one position from
// the tree parser, push SAX at every piece size, pull, iterparse and the
// recorder. Each row is written in both byte orders.
TEST(StreamEncodings, TextThatLooksLikeUtf16GetsOneVerdictFromEveryReader) {
  const std::u32string long_text(200, U'w');
  const std::vector<std::u32string> rows = {
      U"<abc>x</abc>",                          // the first tag alone too short to show UTF-16
      U"<a>hello world</a>",
      U"  \n<doc attr='v'>text</doc>",
      U"<!-- note --><a>b</a>",
      U"<a>" + long_text + U"</a>",               // decided before the end
      U"<a\n  b='1'\n  c='2'>t</a>",
      U"<?xml version='1.0' encoding='UTF-8'?><a/>",
      U"<?xml version='1.0' encoding='ISO-8859-1'?><a>\n</a>",
      U"<?xml version='1.0'?><a>\n</a>",              // well-formed: a control row
      U"<?xml version='1.0' encoding='UTF-16'?><a>x</a>",  // well-formed too
      U"<a/>",
  };
  for (const std::u32string &row : rows) {
    for (bool little : {true, false}) {
      const std::string bytes = utf16(row, little, false);
      SCOPED_TRACE(utf8(row) + (little ? " LE" : " BE"));
      const Seen expected = tree(bytes);
      expect_every_reader_agrees(bytes, expected, false);
      for (size_t piece : {size_t{0}, size_t{1}, size_t{5}, size_t{64}})
        EXPECT_EQ(recorded(bytes, piece), expected) << "recorder in pieces of " << piece;
      // A byte order mark makes the same text readable, unless its
      // declaration names another encoding.
      const std::string marked = utf16(row, little, true);
      const Seen with_mark = tree(marked);
      if (row.find(U"encoding='UTF-8'") == std::u32string::npos &&
          row.find(U"ISO-8859-1") == std::u32string::npos) {
        EXPECT_EQ(with_mark.error, "") << "with a mark";
      }
      expect_every_reader_agrees(marked, with_mark, false);
    }
  }
}

TEST(StreamEncodings, ACharacterSplitBetweenPiecesAndADeclarationSplitAnywhere) {
  // Every cut of a declaration naming ISO-8859-1, and every cut through a
  // four-byte UTF-8 character and a UTF-16 surrogate pair.
  const std::vector<std::string> inputs = {
      "<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xe9 \xe0</a>",
      utf8(U"<a>x\U0001F600y\u20AC</a>"),
      utf16(U"<?xml version='1.0'?><a>x\U0001F600y</a>", true, true),
      utf16(U"<?xml version='1.0'?><a>x\U0001F600y</a>", false, false),
  };
  for (const std::string &input : inputs) {
    const Seen expected = tree(input);
    ASSERT_TRUE(expected.error.empty()) << expected.error;
    for (size_t cut = 1; cut < input.size(); ++cut) {
      Seen seen;
      QuorvelSaxHandlers handlers{};
      handlers.characters = on_text;
      handlers.error = on_error;
      QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &seen);
      quorvel_sax_parser_feed(p, input.data(), cut, 0);
      quorvel_sax_parser_feed(p, input.data() + cut, input.size() - cut, 1);
      quorvel_sax_parser_free(p);
      EXPECT_EQ(seen, expected) << "cut at " << cut;
    }
  }
}

}  // namespace
