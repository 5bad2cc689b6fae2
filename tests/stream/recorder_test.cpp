// SAX recorder: records and arena of each feed, errors, and the 32-bit
// limit of a feed's strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/stream/recorder.h"
#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

// Collects the kind numbers of the records that the latest feed left, in event order. With a count
// of zero the loop does not touch the record pointer. In these tests 0 and 1 are the start and end
// of the document, 2 and 3 of an element, 4 is text, 7 a processing instruction, 8 and 9 the start
// and end of a prefix mapping, and 10 an error.
std::vector<int> kinds(QuorvelSaxRecorder *rec) {
  size_t count = 0;
  const QuorvelSaxRecord *records = quorvel_sax_recorder_records(rec, &count);
  std::vector<int> out;
  for (size_t i = 0; i < count; ++i) out.push_back(records[i].kind);
  return out;
}

// Cuts by offset and length, not by the terminator, so a wrong recorded length shows in the
// comparison. The arena is fetched on each call, so the offset must come from a record of the
// latest feed. A negative length would turn into a huge size in the cast.
std::string arena_string(QuorvelSaxRecorder *rec, uint32_t offset, int32_t length) {
  const char *arena = quorvel_sax_recorder_arena(rec, nullptr);
  return std::string(arena + offset, static_cast<size_t>(length));
}

TEST(SaxRecorder, OneFinalFeed) {
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "<a>x</a>", 8, 1), 0);
  EXPECT_EQ(kinds(rec), (std::vector<int>{0, 2, 4, 3, 1}));
  size_t count = 0;
  const QuorvelSaxRecord *r = quorvel_sax_recorder_records(rec, &count);
  EXPECT_EQ(arena_string(rec, r[1].name_offset, r[1].name_length), "a");
  // An element without attributes has both offset and count at 0, so the count must be checked
  // before the offset is used: offset 0 alone does not mean "none".
  EXPECT_EQ(r[1].attr_offset, 0u);
  EXPECT_EQ(r[1].attr_count, 0);
  EXPECT_EQ(arena_string(rec, r[2].value_offset, r[2].value_length), "x");
  // The next feed starts a fresh table.
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "", 0, 1), 0);
  EXPECT_TRUE(kinds(rec).empty());
  quorvel_sax_recorder_free(rec);
}

TEST(SaxRecorder, TwoFeeds) {
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "<a>", 3, 0), 0);
  // The end of the document (1) is missing here because this feed is not final. The second feed
  // then yields {3, 1} without the earlier {0, 2}, so a caller has to read the records between
  // feeds.
  EXPECT_EQ(kinds(rec), (std::vector<int>{0, 2}));
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "</a>", 4, 1), 0);
  EXPECT_EQ(kinds(rec), (std::vector<int>{3, 1}));
  quorvel_sax_recorder_free(rec);
}

TEST(SaxRecorder, AttributeBlockAndPrefixMappings) {
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  const std::string text = "<a k='v' xmlns:p='u'><?t?></a>";
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, text.data(), text.size(), 1), 0);
  // The mapping (8) comes before the start of the element that declares it, and its end (9) after
  // that element's end. This puts the mapping at index 1, the element at 2 and the instruction at
  // 3 for the checks below.
  EXPECT_EQ(kinds(rec), (std::vector<int>{0, 8, 2, 7, 3, 9, 1}));
  size_t count = 0, length = 0;
  const QuorvelSaxRecord *r = quorvel_sax_recorder_records(rec, &count);
  const char *arena = quorvel_sax_recorder_arena(rec, &length);
  EXPECT_EQ(r[2].attr_count, 2);
  // Names and values lie one after the other, each ended by a NUL: "k", "v" and "xmlns:p" take 2 +
  // 2 + 8 = 12 bytes. The explicit length is needed because the string would otherwise stop at the
  // first NUL. The namespace declaration counts as an attribute too, hence the count of 2.
  EXPECT_EQ(std::string(arena + r[2].attr_offset, 12), std::string("k\0v\0xmlns:p\0", 12));
  EXPECT_EQ(arena_string(rec, r[1].name_offset, r[1].name_length), "p");
  EXPECT_EQ(arena_string(rec, r[1].value_offset, r[1].value_length), "u");
  // A processing instruction without data: length 0 at a valid offset.
  EXPECT_EQ(r[3].value_length, 0);
  // Strictly less, because even an empty string has its terminator inside the arena, and the next
  // check reads that byte.
  EXPECT_LT(r[3].value_offset, length);
  EXPECT_EQ(arena[r[3].value_offset], '\0');
  quorvel_sax_recorder_free(rec);

  QuorvelSaxRecorder *plain = quorvel_sax_recorder_new();
  EXPECT_EQ(quorvel_sax_recorder_feed(plain, "<a k=\"v\"/>", 10, 1), 0);
  // Both pointers are taken again from the new recorder, as the ones above belonged to the freed
  // one. With no prefix mapping, the element is now record 1.
  r = quorvel_sax_recorder_records(plain, &count);
  arena = quorvel_sax_recorder_arena(plain, &length);
  EXPECT_EQ(std::string(arena + r[1].attr_offset, 4), std::string("k\0v\0", 4));
  quorvel_sax_recorder_free(plain);
}

TEST(SaxRecorder, ErrorsAreRecordedWithTheirPosition) {
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "<a b='1' b='2'></c>", 19, 1), -1);
  // The repeated attribute is the first error, and fatal.
  EXPECT_EQ(kinds(rec), (std::vector<int>{0, 10}));
  size_t count = 0;
  const QuorvelSaxRecord *r = quorvel_sax_recorder_records(rec, &count);
  EXPECT_EQ(arena_string(rec, r[1].value_offset, r[1].value_length), "Attribute b redefined");
  EXPECT_EQ(r[1].line, 1);
  // Columns count from 1: the second b is at byte offset 9 of the input, so its column is 10.
  EXPECT_EQ(r[1].column, 10);
  // The recorder stays failed until it is reset.
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "<a/>", 4, 1), -1);
  EXPECT_EQ(quorvel_sax_recorder_reset(rec), 0);
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, "<a/>", 4, 1), 0);
  EXPECT_EQ(kinds(rec), (std::vector<int>{0, 2, 3, 1}));
  quorvel_sax_recorder_free(rec);

  QuorvelSaxRecorder *quiet = quorvel_sax_recorder_new_flags(QUORVEL_PARSE_NO_DUP_ATTR_CHECK);
  EXPECT_EQ(quorvel_sax_recorder_feed(quiet, "<a b='1' b='2'/>", 16, 1), 0);
  EXPECT_EQ(quorvel_sax_recorder_reset(quiet), 0);  // flags survive a reset
  // The same repeated attribute passes again, which it would not do if the reset had dropped the
  // flag.
  EXPECT_EQ(quorvel_sax_recorder_feed(quiet, "<a b='1' b='2'/>", 16, 1), 0);
  EXPECT_EQ(kinds(quiet), (std::vector<int>{0, 2, 3, 1}));
  quorvel_sax_recorder_free(quiet);
}

TEST(SaxRecorder, AFeedPastTheOffsetLimitFailsInsteadOfWrapping) {
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  // Set before the first feed, so both feeds run under the small limit. The first has 23 bytes of
  // input and fits; the 70 y's of the second exceed 64 by themselves.
  rec->arena_limit = 64;  // stands in for 4 GiB
  const std::string small = "<a>" + std::string(20, 'x');
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, small.data(), small.size(), 0), 0);
  const std::string big = std::string(70, 'y') + "</a>";
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, big.data(), big.size(), 1), -1);
  size_t count = 0, length = 0;
  const QuorvelSaxRecord *r = quorvel_sax_recorder_records(rec, &count);
  quorvel_sax_recorder_arena(rec, &length);
  // The failing feed leaves a single error record in place of the events it had gathered. The
  // message has 29 characters, so it fits within the 64 bytes itself.
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(r[0].kind, 10);
  EXPECT_EQ(arena_string(rec, r[0].value_offset, r[0].value_length), "Recorded strings exceed 4 GiB");
  EXPECT_LE(length, 64u);
  quorvel_sax_recorder_free(rec);
}

TEST(SaxRecorder, NullArguments) {
  // Starting from 7 shows that the getters write 0 for a null recorder rather than leaving the
  // variable alone.
  size_t count = 7, length = 7;
  EXPECT_EQ(quorvel_sax_recorder_records(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(quorvel_sax_recorder_arena(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(quorvel_sax_recorder_feed(nullptr, "x", 1, 1), -1);
  EXPECT_EQ(quorvel_sax_recorder_reset(nullptr), -1);
  QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
  // A null text fails even with length 0, while the empty string with length 0 in the first test
  // is accepted.
  EXPECT_EQ(quorvel_sax_recorder_feed(rec, nullptr, 0, 1), -1);
  quorvel_sax_recorder_free(rec);
  quorvel_sax_recorder_free(nullptr);
}

TEST(SaxRecorder, AllocationFailures) {
  const std::string text = "<r xmlns:p='u'><p:a x='1'>t&amp;</p:a><!--c--></r>";
  qvtest::run_with_alloc_failures([&](long) {
    QuorvelSaxRecorder *rec = quorvel_sax_recorder_new();
    if (!rec) return;
    // The first 10 bytes are "<r xmlns:p", so the cut falls between an attribute's name and its
    // '='. The unfinished tag has to be carried into the second feed, which brings that path under
    // the allocation failures too. Both results are ignored, since either feed may fail here.
    quorvel_sax_recorder_feed(rec, text.data(), 10, 0);
    quorvel_sax_recorder_feed(rec, text.data() + 10, text.size() - 10, 1);
    size_t count = 0, length = 0;
    const QuorvelSaxRecord *r = quorvel_sax_recorder_records(rec, &count);
    quorvel_sax_recorder_arena(rec, &length);
    // Whatever was recorded points inside the arena.
    for (size_t i = 0; i < count; ++i) {
      // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass
      // the check.
      EXPECT_LE(r[i].name_offset + static_cast<uint64_t>(r[i].name_length), length);
      EXPECT_LE(r[i].value_offset + static_cast<uint64_t>(r[i].value_length), length);
    }
    quorvel_sax_recorder_free(rec);
  });
}

}  // namespace
