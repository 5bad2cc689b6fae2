// Peak memory of a parse: the bytes the parser asks of the allocation hooks
// at their highest, against the input's size. The arena is sized from the
// census for the records the input can hold, not for a worst case of every
// kind of record at once.
#include <gtest/gtest.h>

#include <string>

#include "auction_writer.h"
#include "quorvel.h"
#include "support/measuring_hooks.h"

namespace {

// Peak hook bytes of one parse and free of `text`, as a multiple of its size.
double peak_ratio(const std::string &text) {
  size_t live = 0, peak = 0;
  bool parsed = false;
  {
    qvtest::ScopedMeasuringHooks hooks;
    QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
    parsed = doc != nullptr;
    quorvel_document_free(doc);
    live = hooks.live();
    peak = hooks.peak();
  }
  EXPECT_TRUE(parsed) << quorvel_last_error();
  EXPECT_EQ(live, 0u) << "hook blocks left after the document was freed";
  EXPECT_GT(peak, text.size()) << "the parse asked the hooks for less than its working copy";
  return static_cast<double>(peak) / static_cast<double>(text.size());
}

// Auction documents (about 200 KB and 450 KB, with their declaration, so the
// single-pass parser reads them). With texts three times their usual length
// the parse stays within three times the input. At the usual length (the
// shape of the benchmark documents: one element or text record for every
// 30 bytes, half the texts the indentation between tags) the records
// themselves take 2.3 times the input beside the working copy; the bound
// there keeps the arena from reserving for records the input cannot hold,
// and the element positions inside the element records' own memory (they
// took a table of 16-byte records, 3.53 times the input in all).
TEST(ParseMemory, PeakHookBytesOfAuctionDocuments) {
  struct Case {
    uint64_t text_percent;
    double bound;
  };
  for (const Case &c : {Case{300, 3.0}, Case{100, 3.45}}) {
    std::string text = auction::write_document(2000, c.text_percent, 11);
    ASSERT_GT(text.size(), 100000u);
    EXPECT_LE(peak_ratio(text), c.bound) << "texts at " << c.text_percent << " %";
  }
}

// Prose full of quotes, apostrophes and colons (times, addresses): none of
// them is an attribute or a prefixed name to come, and end tags open no
// element, so the records expected are those of the paragraphs alone. (The
// declaration keeps the document with the single-pass parser where the
// environment enables the tape parser.)
TEST(ParseMemory, ProseFullOfQuotesAndColons) {
  std::string text = "<?xml version=\"1.0\"?>\n<r>";
  for (int i = 0; i < 4000; ++i)
    text += "<p>\"Quoted,\" she said, 'and quoted again' at 12:30; see http://example.org/a "
            "or \"this\" (it's 'that' one) at 18:45, the \"last\" word.</p>\n";
  text += "</r>";
  EXPECT_LE(peak_ratio(text), 2.2);
}

}  // namespace
