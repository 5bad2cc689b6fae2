// Push SAX keeps its memory flat: the parser holds the unfinished construct
// and the strings of the events being reported, never what it has already
// reported, so a feed of 5 MB and one four times as long peak alike.
#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "support/measuring_hooks.h"

namespace {

// Items of about 1 KiB with attributes, a prefixed child, text, a comment
// and a processing instruction, until `bytes` are written.
std::string document_of(size_t bytes) {
  std::string doc = "<root xmlns:p=\"urn:p\">";
  const std::string text(700, 't');
  for (size_t i = 0; doc.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "<item id=\"" + n + "\" kind=\"k-" + n + "\"><p:name>n" + n + "</p:name><text>" + text +
           "</text><!-- c" + n + " --><?pi " + n + "?></item>\n";
  }
  doc += "</root>";
  return doc;
}

struct Counts {
  size_t starts = 0;
  size_t text_bytes = 0;
};

const QuorvelSaxHandlers kHandlers = {
    nullptr,
    nullptr,
    [](void *u, const char *, const char **) { ++static_cast<Counts *>(u)->starts; },
    nullptr,
    [](void *u, const char *, uint64_t length) { static_cast<Counts *>(u)->text_bytes += length; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Peak bytes held through the hooks while the document is fed in pieces.
size_t peak_of_feed(const std::string &doc, Counts *counts) {
  qvtest::ScopedMeasuringHooks hooks;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&kHandlers, counts);
  EXPECT_NE(p, nullptr);
  if (!p) return 0;
  constexpr size_t kPiece = 64 << 10;
  int result = 0;
  for (size_t at = 0; at < doc.size() && result == 0; at += kPiece) {
    const size_t n = doc.size() - at < kPiece ? doc.size() - at : kPiece;
    result = quorvel_sax_parser_feed(p, doc.data() + at, n, 0);
  }
  if (result == 0) result = quorvel_sax_parser_feed(p, doc.data(), 0, 1);
  EXPECT_EQ(result, 0) << (quorvel_last_error() ? quorvel_last_error() : "");
  quorvel_sax_parser_free(p);
  return hooks.peak();
}

TEST(SaxMemory, PeakDoesNotGrowWithTheInput) {
  const std::string small = document_of(size_t{5} << 20);
  const std::string large = document_of(size_t{20} << 20);
  Counts small_counts, large_counts;
  const size_t small_peak = peak_of_feed(small, &small_counts);
  const size_t large_peak = peak_of_feed(large, &large_counts);
  EXPECT_GT(large_counts.starts, 3 * small_counts.starts);
  EXPECT_GT(large_counts.text_bytes, 3 * small_counts.text_bytes);
  // Flat: the longer feed needs no more than the shorter one and a little
  // slack, and neither holds more than a few pieces' worth.
  EXPECT_LE(large_peak, small_peak + (small_peak / 4) + 4096) << small_peak << " then " << large_peak;
  EXPECT_LT(small_peak, size_t{1} << 20);
}

TEST(SaxMemory, AFailedParserKeepsFailingAndReportsNothingMore) {
  Counts counts;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&kHandlers, &counts);
  ASSERT_NE(p, nullptr);
  const std::string bad = "<a><b></a><c>more text</c>";
  EXPECT_EQ(quorvel_sax_parser_feed(p, bad.data(), bad.size(), 0), -1);
  const size_t starts = counts.starts;
  const std::string more = "<d>text</d>";
  EXPECT_EQ(quorvel_sax_parser_feed(p, more.data(), more.size(), 0), -1);
  EXPECT_EQ(quorvel_sax_parser_feed(p, more.data(), 0, 1), -1);
  EXPECT_EQ(counts.starts, starts);
  quorvel_sax_parser_free(p);
}

}  // namespace
