// The escapers against a byte-by-byte reference: every byte value at every
// offset of runs that span the 16- and 32-byte blocks, dense and random
// runs, input ending on a page that may not be read, and output room ending
// on one (the escapers get the worst case plus 16 bytes and no more). Then
// the same texts and attribute values through whole documents, serialized
// and canonicalized.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/serialize_write.h"
#include "quorvel.h"
#include "support/guarded_text.h"
#include "support/seeded_rng.h"

namespace {

// What each escaping writes for a byte; empty: the byte itself.
std::string text_ref(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\r': return "&#13;";
    default: return {};
  }
}
std::string attribute_ref(unsigned char c) {
  switch (c) {
    case '"': return "&quot;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    default: return text_ref(c);
  }
}
std::string html_attribute_ref(unsigned char c) { return c == '"' ? "&quot;" : text_ref(c); }
std::string canonical_text_ref(unsigned char c) { return c == '\r' ? "&#xD;" : text_ref(c); }
std::string canonical_attribute_ref(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '"': return "&quot;";
    case '\t': return "&#x9;";
    case '\n': return "&#xA;";
    case '\r': return "&#xD;";
    default: return {};
  }
}

struct Escaping {
  const char *name;
  char *(*escape)(char *p, const char *bytes, size_t count);
  std::string (*ref)(unsigned char c);
  size_t factor;
};

const Escaping kEscapings[] = {
    {"text", escape_text, text_ref, kTextEscapeFactor},
    {"attribute", [](char *p, const char *b, size_t n) { return escape_attribute(p, b, n, false); }, attribute_ref,
     kAttributeEscapeFactor},
    {"html attribute", [](char *p, const char *b, size_t n) { return escape_attribute(p, b, n, true); },
     html_attribute_ref, kAttributeEscapeFactor},
    {"namespace uri", escape_namespace_uri, attribute_ref, kAttributeEscapeFactor},
    {"canonical text", escape_canonical_text, canonical_text_ref, kTextEscapeFactor},
    {"canonical attribute", escape_canonical_attribute, canonical_attribute_ref, kAttributeEscapeFactor},
};

std::string reference(const Escaping &e, const std::string &in) {
  std::string out;
  for (char c : in) {
    const std::string r = e.ref(static_cast<unsigned char>(c));
    if (r.empty())
      out += c;
    else
      out += r;
  }
  return out;
}

class EscapeBlocks : public ::testing::Test {
 protected:
  // The run escaped three ways: from an ordinary string, from the end of a
  // readable page, and into room that ends at an unwritable page.
  void check(const Escaping &e, const std::string &in) {
    const std::string want = reference(e, in);
    const size_t room = in.size() * e.factor + 16;
    std::vector<char> plain(room);
    EXPECT_EQ(std::string(plain.data(), e.escape(plain.data(), in.data(), in.size())), want)
        << e.name << " of " << ::testing::PrintToString(in);
    const char *at_page_end = input_.place(in);
    char *guarded_out = const_cast<char *>(output_.place(std::string(room, '\0')));
    EXPECT_EQ(std::string(guarded_out, e.escape(guarded_out, at_page_end, in.size())), want)
        << e.name << " of " << ::testing::PrintToString(in) << " at a page end";
  }

  void SetUp() override { ASSERT_TRUE(input_.ok() && output_.ok()); }

  qvtest::GuardedText input_;
  qvtest::GuardedText output_;
};

TEST_F(EscapeBlocks, EveryByteAtEveryOffset) {
  for (const Escaping &e : kEscapings) {
    for (int b = 0; b < 256; ++b) {
      for (size_t at = 0; at < 100; ++at) {
        std::string in(100, 'a');
        in[at] = static_cast<char>(b);
        check(e, in);
      }
    }
  }
}

// Runs of every length up to past three 32-byte blocks, a special byte
// first, last, or none; and runs made only of special bytes.
TEST_F(EscapeBlocks, EveryLengthAndDenseRuns) {
  const char kSpecials[] = {'&', '<', '>', '"', '\t', '\n', '\r'};
  for (const Escaping &e : kEscapings) {
    for (size_t n = 0; n <= 100; ++n) {
      check(e, std::string(n, 'x'));
      for (char s : kSpecials) {
        std::string first(n, 'x'), last(n, 'x');
        if (n) first[0] = last[n - 1] = s;
        check(e, first);
        check(e, last);
        check(e, std::string(n, s));
      }
    }
  }
}

TEST_F(EscapeBlocks, RandomMixes) {
  const char *const kPieces[] = {"a", "b", "&", "<", ">", "\"", "'", "\t", "\n", "\r", " ", "\xC3\xA9", "\xE2\x82\xAC",
                                 "\x7F", "]]>", "&amp;"};
  qv_test::Rng rng{20261217};
  for (const Escaping &e : kEscapings) {
    for (int round = 0; round < 3000; ++round) {
      std::string in;
      const size_t pieces = rng.below(120);
      for (size_t i = 0; i < pieces; ++i) in += rng.pick(kPieces);
      check(e, in);
    }
  }
}

// Whole documents: each run as the text of an element and the value of an
// attribute, written with character references so that the parsed values
// hold the bytes exactly.
std::string as_references(const std::string &value) {
  std::string out;
  for (char c : value) {
    if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\t' || c == '\n' || c == '\r')
      out += "&#" + std::to_string(static_cast<int>(c)) + ";";
    else
      out += c;
  }
  return out;
}

std::string take(char *text) {
  std::string out = text ? text : "";
  quorvel_free_string(text);
  return out;
}

TEST(EscapeBlocksDocuments, SerializedAndCanonicalAgreeWithTheReference) {
  const char kSpecials[] = {'&', '<', '>', '"', '\t', '\n', '\r'};
  std::string source = "<r>";
  std::string serialized = "<r>";
  std::string canonical = "<r>";
  for (char s : kSpecials) {
    for (size_t n = 1; n <= 70; ++n) {
      for (size_t at = 0; at < n; at += (n > 40 ? 3 : 1)) {
        std::string v(n, 'v');
        v[at] = s;
        source += "<e a=\"" + as_references(v) + "\">" + as_references(v) + "</e>";
        serialized += "<e a=\"" + reference(kEscapings[1], v) + "\">" + reference(kEscapings[0], v) + "</e>";
        canonical += "<e a=\"" + reference(kEscapings[5], v) + "\">" + reference(kEscapings[4], v) + "</e>";
      }
    }
  }
  source += "</r>";
  serialized += "</r>";
  canonical += "</r>";
  QuorvelDocument *doc = quorvel_parse_string(source.data(), source.size(), nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(take(quorvel_document_serialize(doc, nullptr)), serialized);
  EXPECT_EQ(take(quorvel_c14n_canonicalize(doc)), canonical);
  EXPECT_EQ(take(quorvel_c14n_canonicalize_ex(doc, nullptr, QUORVEL_C14N_EXCLUSIVE, nullptr, 0)), canonical);
  quorvel_document_free(doc);
}

}  // namespace
