// The piece-by-piece decoder given empty pieces (a null pointer with length
// 0, as a caller at the end of its input passes) at every point of a
// document: mid-declaration, after a byte-order mark, mid UTF-16 unit, mid
// surrogate pair, mid UTF-8 sequence and before or after the encoding is
// decided. Cut there, the document ends: the verdict, text, message and
// position are those of the same bytes fed whole. Followed by the rest, the
// empty pieces change nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "parser/stream/stream_decoder.h"

namespace {

struct Outcome {
  bool ok = true;
  std::string text;
  std::string message;
  int line = 0;
  int column = 0;

  // The text counts only when no error was found: on an error the text
  // before it depends on where the pieces were cut.
  bool operator==(const Outcome &o) const {
    return ok == o.ok && message == o.message && line == o.line && column == o.column && (!ok || text == o.text);
  }
};

void PrintTo(const Outcome &o, std::ostream *os) {
  *os << (o.ok ? "ok" : "error") << " '" << o.message << "' " << o.line << ":" << o.column << " text " << o.text.size()
      << " bytes";
}

void take(qv::StreamDecoder &decoder, const char *data, size_t length, bool final, Outcome *out) {
  const bool ok = decoder.feed(data, length, final);
  if (decoder.length()) out->text.append(decoder.text(), decoder.length());
  if (!ok && out->ok) {
    out->ok = false;
    out->message = decoder.message();
    out->line = decoder.line();
    out->column = decoder.column();
  }
}

Outcome whole(const std::string &bytes) {
  qv::StreamDecoder decoder;
  Outcome out;
  take(decoder, bytes.data(), bytes.size(), true, &out);
  return out;
}

// The first `cut` bytes, then an empty final piece.
Outcome ended_by_empty_piece(const std::string &bytes, size_t cut) {
  qv::StreamDecoder decoder;
  Outcome out;
  take(decoder, cut ? bytes.data() : nullptr, cut, false, &out);
  take(decoder, nullptr, 0, true, &out);
  return out;
}

// The bytes cut in two with empty pieces around the cut and at the end.
Outcome with_empty_pieces(const std::string &bytes, size_t cut) {
  qv::StreamDecoder decoder;
  Outcome out;
  take(decoder, nullptr, 0, false, &out);
  take(decoder, cut ? bytes.data() : nullptr, cut, false, &out);
  take(decoder, nullptr, 0, false, &out);
  take(decoder, cut < bytes.size() ? bytes.data() + cut : nullptr, bytes.size() - cut, false, &out);
  take(decoder, nullptr, 0, true, &out);
  return out;
}

std::string utf16(const std::u32string &text, bool little, bool mark) {
  std::string out;
  auto unit = [&](uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += little ? lo : hi;
    out += little ? hi : lo;
  };
  if (mark) unit(0xFEFF);
  for (char32_t c : text) {
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// Long enough that the encoding is decided before the end (past the bytes
// the recognition waits for), with characters beyond the first plane.
std::u32string long_text() {
  std::u32string text = U"<?xml version='1.0' encoding='UTF-16'?>\n<r>";
  for (int i = 0; i < 300; ++i) text += (i % 3 == 0) ? U"\U0001F600" : (i % 3 == 1 ? U"\u00e9" : U"x");
  return text + U"</r>";
}

struct Row {
  const char *stage;
  std::string bytes;
};

std::vector<Row> rows() {
  std::string long_utf8 = "<?xml version='1.0'?><r>";
  for (int i = 0; i < 400; ++i) long_utf8 += "\xC3\xA9\xF0\x9F\x98\x80";
  long_utf8 += "</r>";
  return {
      {"empty input", ""},
      {"UTF-8 declaration", "<?xml version='1.0' encoding='UTF-8'?><a>caf\xC3\xA9</a>"},
      {"UTF-8 mark", "\xEF\xBB\xBF<a>\xF0\x9F\x98\x80</a>"},
      {"UTF-8 decided early", long_utf8},
      {"ISO-8859-1 declaration", "<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xE9</a>"},
      {"windows-1252 declaration", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a>\x80\x99</a>"},
      {"US-ASCII declaration with a stray byte", "<?xml version='1.0' encoding='US-ASCII'?><a>x\xE9</a>"},
      {"unknown encoding", "<?xml version='1.0' encoding='no-such-thing'?><a/>"},
      {"UTF-16LE mark and surrogate pair", utf16(U"<a>\U0001F600\n\U00010000</a>", true, true)},
      {"UTF-16BE mark", utf16(U"<a b='\u00e9'>\U0010FFFD</a>", false, true)},
      {"UTF-16LE without mark", utf16(U"<?xml version='1.0' encoding='UTF-16'?><a>\u4e2d</a>", true, false)},
      {"UTF-16LE decided early", utf16(long_text(), true, true)},
      {"UTF-16BE decided early", utf16(long_text(), false, false)},
      {"UTF-16LE unpaired high surrogate", utf16(U"<a>", true, true) + std::string("\x3D\xD8", 2) +
                                               utf16(U"x</a>", true, false)},
  };
}

TEST(StreamDecoder, AnEmptyFinalPieceAtEveryStage) {
  for (const Row &row : rows()) {
    SCOPED_TRACE(row.stage);
    const Outcome reference = whole(row.bytes);
    for (size_t cut = 0; cut <= row.bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      const std::string prefix = row.bytes.substr(0, cut);
      ASSERT_EQ(ended_by_empty_piece(row.bytes, cut), whole(prefix));
      ASSERT_EQ(with_empty_pieces(row.bytes, cut), reference);
    }
  }
}

// The stages the table reaches are the ones it names: a cut inside a
// surrogate pair or a code unit leaves an error when the input ends there,
// and one after the mark leaves no text.
TEST(StreamDecoder, CutsInsideAUnitOrAPairEndInAnError) {
  const std::string bytes = utf16(U"<a>\U0001F600</a>", true, true);
  const size_t pair = 2 + 3 * 2;  // the mark, then "<a>"
  for (size_t cut : {pair + 1, pair + 2, pair + 3}) {
    SCOPED_TRACE(cut);
    const Outcome out = ended_by_empty_piece(bytes, cut);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("invalid UTF-16"), std::string::npos) << out.message;
  }
  const Outcome after_mark = ended_by_empty_piece(bytes, 2);
  EXPECT_EQ(after_mark.text, "");
  const Outcome after_tag = ended_by_empty_piece(bytes, pair);
  EXPECT_TRUE(after_tag.ok);
  EXPECT_EQ(after_tag.text, "<a>");
}

}  // namespace
