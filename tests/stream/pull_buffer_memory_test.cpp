// Pull and iterparse over a caller's buffer without a copy of it
// (quorvel_pull_new_in_place, quorvel_iterparse_new_in_place): the same
// events, positions and errors as the copying readers, in every encoding
// the library reads and whatever piece the first construct falls into; the
// buffer is left as it was; and the memory held through the allocation
// hooks stays far below the buffer's size, read in place (UTF-8) or made
// UTF-8 piece by piece (any other encoding).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/measuring_hooks.h"

namespace {

enum class Encoding { kUtf8, kUtf8Mark, kUtf16Le, kUtf16Be, kLatin1 };

const char *name_of(Encoding e) {
  switch (e) {
    case Encoding::kUtf8: return "UTF-8";
    case Encoding::kUtf8Mark: return "UTF-8 with a mark";
    case Encoding::kUtf16Le: return "UTF-16LE";
    case Encoding::kUtf16Be: return "UTF-16BE";
    case Encoding::kLatin1: return "ISO-8859-1";
  }
  return "?";
}

// Latin-1 text (bytes below 0x100, one per character) in the encoding.
std::string encode(const std::string &latin1, Encoding e) {
  std::string out;
  switch (e) {
    case Encoding::kLatin1: return latin1;
    case Encoding::kUtf8Mark: out = "\xEF\xBB\xBF"; [[fallthrough]];
    case Encoding::kUtf8:
      for (unsigned char c : latin1) {
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return out;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      const bool little = e == Encoding::kUtf16Le;
      out = little ? "\xFF\xFE" : "\xFE\xFF";
      for (char c : latin1) {
        out += little ? c : '\0';
        out += little ? '\0' : c;
      }
      return out;
    }
  }
  return out;
}

// A document of `items` items with accented text and attributes, the
// declaration naming Latin-1 where the bytes are Latin-1.
std::string document(size_t items, Encoding e, size_t text_length = 40) {
  std::string text = e == Encoding::kLatin1 ? "<?xml version='1.0' encoding='ISO-8859-1'?>\n" : "";
  text += "<root>\n";
  const std::string body(text_length, '\xE9');
  for (size_t i = 0; i < items; ++i)
    text += "<item id='" + std::to_string(i) + "' v='\xE0\xE7'><name>n\xFC</name><text>" + body + "</text></item>\n";
  return text + "</root>";
}

std::vector<std::string> pull_events(QuorvelPull *p) {
  std::vector<std::string> out;
  if (!p) return {"NULL"};
  while (QuorvelPullEvent *event = quorvel_pull_next(p)) {
    std::string line = std::to_string(event->kind) + " " + std::to_string(event->line) + ":" +
                       std::to_string(event->column) + " " + (event->name ? event->name : "-") + " ";
    if (event->value) line.append(event->value, event->kind == QUORVEL_PULL_CHARACTERS || event->kind == QUORVEL_PULL_CDATA ? event->value_len : std::strlen(event->value));
    for (size_t i = 0; i < quorvel_pull_attr_count(p); ++i)
      line += std::string(" ") + quorvel_pull_attr_name(p, i) + "=" + quorvel_pull_attr_value(p, i);
    out.push_back(line);
  }
  quorvel_pull_free(p);
  return out;
}

std::vector<std::string> iterparse_items(QuorvelIterparse *it) {
  std::vector<std::string> out;
  if (!it) return {"NULL"};
  while (QuorvelElement *element = quorvel_iterparse_next(it)) {
    char *xml = quorvel_element_serialize(element, nullptr);
    out.push_back(xml ? xml : "?");
    quorvel_free_string(xml);
  }
  if (const char *error = quorvel_iterparse_error(it)) {
    int line = 0, column = 0;
    quorvel_iterparse_error_position(it, &line, &column);
    out.push_back(std::string("error ") + error + " " + std::to_string(line) + ":" + std::to_string(column));
  }
  quorvel_iterparse_free(it);
  return out;
}

constexpr Encoding kEncodings[] = {Encoding::kUtf8, Encoding::kUtf8Mark, Encoding::kUtf16Le, Encoding::kUtf16Be,
                                   Encoding::kLatin1};

// The same events as the copying readers, for documents shorter than one
// piece and of several pieces, well-formed or broken early or far in.
TEST(PullInPlace, SameEventsAsTheCopyingReaders) {
  for (Encoding e : kEncodings) {
    for (size_t items : {size_t{1}, size_t{3}, size_t{500}}) {
      std::string latin = document(items, e);
      std::vector<std::string> variants = {latin, latin.substr(0, latin.size() - 3),
                                           latin.substr(0, latin.size() / 2) + "<!-- - -- -->" +
                                               latin.substr(latin.size() / 2),
                                           latin.substr(0, latin.size() / 3) + std::string("\x01", 1) +
                                               latin.substr(latin.size() / 3)};
      for (const std::string &variant : variants) {
        const std::string bytes = encode(variant, e);
        SCOPED_TRACE(std::string(name_of(e)) + ", " + std::to_string(bytes.size()) + " bytes");
        const std::string before = bytes;
        for (unsigned flags : {0u, unsigned{QUORVEL_PARSE_NO_POSITIONS}}) {
          EXPECT_EQ(pull_events(quorvel_pull_new_in_place(bytes.data(), bytes.size(), flags)),
                    pull_events(quorvel_pull_new_flags(bytes.data(), bytes.size(), flags)));
        }
        for (int mode : {0, 1})
          EXPECT_EQ(iterparse_items(quorvel_iterparse_new_in_place(bytes.data(), bytes.size(), mode, 0)),
                    iterparse_items(quorvel_iterparse_new_ex_flags(bytes.data(), bytes.size(), mode, 0)));
        EXPECT_EQ(bytes, before);
      }
    }
  }
  EXPECT_EQ(quorvel_pull_new_in_place(nullptr, 3, 0), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "no text to parse (NULL)");
  EXPECT_EQ(quorvel_iterparse_new_in_place("", 0, 0, 0), nullptr);
  EXPECT_STREQ(quorvel_last_error(), "empty document");
}

// A buffer of several megabytes: the memory held stays that of a few
// pieces whatever the encoding, where the copying reader holds the text.
TEST(PullInPlace, MegabytesInAFewHundredKilobytes) {
  for (Encoding e : kEncodings) {
    SCOPED_TRACE(name_of(e));
    const std::string bytes = encode(document(40000, e, 100), e);
    ASSERT_GT(bytes.size(), size_t{5} << 20);
    size_t events = 0, items = 0, pull_peak = 0, iterparse_peak = 0, copying_peak = 0;
    {
      qvtest::ScopedMeasuringHooks hooks;
      QuorvelPull *p = quorvel_pull_new_in_place(bytes.data(), bytes.size(), 0);
      ASSERT_NE(p, nullptr);
      while (QuorvelPullEvent *event = quorvel_pull_next(p)) {
        ASSERT_NE(event->kind, QUORVEL_PULL_ERROR) << event->value;
        ++events;
      }
      quorvel_pull_free(p);
      pull_peak = hooks.peak();
    }
    {
      qvtest::ScopedMeasuringHooks hooks;
      QuorvelIterparse *it = quorvel_iterparse_new_in_place(bytes.data(), bytes.size(), 0, 0);
      ASSERT_NE(it, nullptr);
      while (quorvel_iterparse_next(it)) ++items;
      EXPECT_EQ(quorvel_iterparse_error(it), nullptr);
      quorvel_iterparse_free(it);
      iterparse_peak = hooks.peak();
    }
    {
      qvtest::ScopedMeasuringHooks hooks;
      quorvel_pull_free(quorvel_pull_new(bytes.data(), bytes.size()));
      copying_peak = hooks.peak();
    }
    EXPECT_EQ(items, 40000u);
    EXPECT_GT(events, 40000u * 7);
    EXPECT_LT(pull_peak, size_t{1} << 20);
    EXPECT_LT(iterparse_peak, size_t{1} << 20);
    EXPECT_GT(copying_peak, bytes.size() / 2);
    std::printf("%s, %zu MB: pull peak %zu bytes, iterparse peak %zu bytes\n", name_of(e), bytes.size() >> 20,
                pull_peak, iterparse_peak);
  }
}

}  // namespace
