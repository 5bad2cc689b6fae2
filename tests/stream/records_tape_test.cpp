// Record tapes: the exported entry and attribute records of a scanned
// document.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"

namespace {

// Parses in the constructor and owns the resulting records until it is destroyed. A test has to
// check rc before it uses entry() or name(): after a failed parse the records are null, the data
// pointer is null as well, and indexing it would be undefined. The index must also be below the
// record count.
struct Tape {
  QuorvelSaxRecords *records = nullptr;
  int rc = 0;
  explicit Tape(const std::string &text, unsigned flags = 0) {
    rc = quorvel_sax_records_parse(text.data(), text.size(), flags, &records);
  }
  ~Tape() { quorvel_sax_records_free(records); }
  const QuorvelSaxRecordsEntry &entry(size_t i) const { return quorvel_sax_records_data(records)[i]; }
  // Relies on the terminator in the tape's buffer to end the name. The text passed to the
  // constructor is often a temporary that is already gone when this is called, so the buffer has
  // to be the tape's own.
  std::string name(size_t i) const { return quorvel_sax_records_buffer(records) + entry(i).name_offset; }
};

TEST(RecordTapes, ElementsAndEmptyElementFlag) {
  Tape tape("<a><b/></a>");
  ASSERT_EQ(tape.rc, 0);
  ASSERT_EQ(quorvel_sax_records_count(tape.records), 2u);
  const QuorvelSaxRecordsEntry &a = tape.entry(0), &b = tape.entry(1);
  EXPECT_EQ(a.kind, 0u);
  // 0xFFFFFFFF stands for "no parent" and, further down, for "no first attribute", as 0 is a valid
  // index for both. The sibling link is signed and uses -1 instead.
  EXPECT_EQ(a.parent, 0xFFFFFFFFu);
  EXPECT_EQ(b.parent, 0u);
  EXPECT_EQ(a.next, -1);
  EXPECT_EQ(b.next, -1);
  EXPECT_EQ(a.empty_element, 0);
  EXPECT_EQ(b.empty_element, 1);
  EXPECT_EQ(tape.name(0), "a");
  EXPECT_EQ(tape.name(1), "b");
  // This offset counts from 1, while the two end offsets are exclusive and count from 0. In
  // "<a><b/></a>" the tag of a starts at byte 0, giving 1, and its '>' is byte 2, giving 3. The
  // tag of b starts at byte 3, giving 4, and an empty element ends where its tag ends, at 7.
  EXPECT_EQ(a.source_offset1, 1u);
  EXPECT_EQ(a.start_tag_end, 3u);
  EXPECT_EQ(a.element_end, 11u);
  EXPECT_EQ(b.source_offset1, 4u);
  EXPECT_EQ(b.start_tag_end, 7u);
  EXPECT_EQ(b.element_end, 7u);
  EXPECT_EQ(a.first_attr, 0xFFFFFFFFu);
  EXPECT_EQ(a.attr_count, 0u);
}

// An element with more attributes than the tape has entries: the attribute
// array holds all of them (the sanitizer build sees any write past it).
TEST(RecordTapes, AttributesOutnumberingEntries) {
  // Three attributes here and 30 from the loop make 33 for a single entry. The value of z holds a
  // real tab character.
  std::string text = "<a x='1' y=\"two\" z='t\tab'";
  for (int i = 0; i < 30; ++i) text += " n" + std::to_string(i) + "='v'";
  text += "/>";
  Tape tape(text);
  ASSERT_EQ(tape.rc, 0);
  ASSERT_EQ(quorvel_sax_records_count(tape.records), 1u);
  size_t count = 0;
  const QuorvelSaxRecordsAttr *attrs = quorvel_sax_records_attrs(tape.records, &count);
  ASSERT_EQ(count, 33u);
  EXPECT_EQ(tape.entry(0).first_attr, 0u);
  EXPECT_EQ(tape.entry(0).attr_count, 33u);
  const char *buffer = quorvel_sax_records_buffer(tape.records);
  struct Expected {
    const char *name, *value;
    // Set just for the value with the tab. The buffer still holds the tab itself, so whoever reads
    // the value has to do the normalising.
    uint8_t normalise;
  } expected[] = {{"x", "1", 0}, {"y", "two", 0}, {"z", "t\tab", 1}, {"n29", "v", 0}};
  // Index 32 is the last attribute: the three written by hand come first, so n29 is at 3 + 29.
  const size_t index[] = {0, 1, 2, 32};
  for (size_t k = 0; k < 4; ++k) {
    const QuorvelSaxRecordsAttr &a = attrs[index[k]];
    EXPECT_STREQ(buffer + a.name_offset, expected[k].name);
    EXPECT_STREQ(buffer + a.value_offset, expected[k].value);
    EXPECT_EQ(a.value_length, std::strlen(expected[k].value));
    EXPECT_EQ(a.needs_normalising, expected[k].normalise);
  }
  // In "<a x='1'" the digit is byte 6, so the offset in the buffer equals the offset in the source
  // here.
  EXPECT_EQ(attrs[0].value_offset, 6u);
}

TEST(RecordTapes, TextEntriesSiblingsAndWhitespace) {
  Tape tape("<r> <a>t</a>\n<b/>x</r>");
  ASSERT_EQ(tape.rc, 0);
  // r, " ", a, "t", "\n", b, "x"
  ASSERT_EQ(quorvel_sax_records_count(tape.records), 7u);
  const uint32_t kinds[] = {0, 1, 0, 1, 1, 0, 1};
  const uint32_t parents[] = {0xFFFFFFFFu, 0, 0, 2, 0, 0, 0};
  // The links join children of one parent: the blank (1) leads to a (2), then the newline (4), b
  // (5) and x (6), which ends the chain. The "t" (3) is a child of a, so the chain of r passes
  // over it.
  const int32_t next[] = {-1, 2, 4, -1, 5, 6, -1};
  const char *names[] = {"r", " ", "a", "t", "\n", "b", "x"};
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tape.entry(i).kind, kinds[i]);
    EXPECT_EQ(tape.entry(i).parent, parents[i]);
    EXPECT_EQ(tape.entry(i).next, next[i]);
    EXPECT_EQ(tape.name(i), names[i]);
  }
  EXPECT_EQ(tape.entry(1).source_offset1, 4u);
  // A text entry has no tag, so this field stays 0. Its text is found through the name offset.
  EXPECT_EQ(tape.entry(1).start_tag_end, 0u);
  EXPECT_EQ(tape.entry(1).first_attr, 0xFFFFFFFFu);
}

TEST(RecordTapes, FlagsAndArguments) {
  const std::string text = "<a x='1'> <b/></a>";
  Tape plain(text);
  ASSERT_EQ(plain.rc, 0);
  for (unsigned flags : {0x08u, 0x10u, 0x18u}) {
    Tape flagged(text, flags);
    ASSERT_EQ(flagged.rc, 0);
    ASSERT_EQ(quorvel_sax_records_count(flagged.records), quorvel_sax_records_count(plain.records));
    // The document gives three entries: a, the blank text and b. The 3 is written into the size,
    // so a change to the text must change it as well. These flags must leave the entries as they
    // are without flags.
    EXPECT_EQ(std::memcmp(quorvel_sax_records_data(flagged.records), quorvel_sax_records_data(plain.records),
                          3 * sizeof(QuorvelSaxRecordsEntry) - 3),
              0);
  }
  // One refused bit is enough: 0x18 passes above, but together with 0x04 it gives -5.
  for (unsigned flags : {0x01u, 0x02u, 0x20u, 0x100u, 0x18u | 0x04u}) EXPECT_EQ(Tape(text, flags).rc, -5);
  // A non-null starting value, so that the null check below proves the failing call cleared it.
  QuorvelSaxRecords *out = reinterpret_cast<QuorvelSaxRecords *>(&out);
  EXPECT_EQ(quorvel_sax_records_parse(nullptr, 3, 0, &out), -4);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(quorvel_sax_records_parse("<a/>", 4, 0, nullptr), -4);
  EXPECT_EQ(quorvel_sax_records_count(nullptr), 0u);
  EXPECT_EQ(quorvel_sax_records_data(nullptr), nullptr);
  EXPECT_EQ(quorvel_sax_records_buffer(nullptr), nullptr);
  size_t count = 7;
  EXPECT_EQ(quorvel_sax_records_attrs(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
  quorvel_sax_records_free(nullptr);
}

TEST(RecordTapes, DocumentsTheScanDeclines) {
  // Some of these are well formed, such as the one with a comment, and some are not, such as
  // "<a></b>". A result of -9 therefore says nothing about whether the document is valid. The
  // empty text is also declined with -9, not treated as a bad argument (-4).
  const char *const declined[] = {"<!-- c --><a/>", "<!DOCTYPE a><a/>", "<a>&amp;</a>", "<a x='&#60;'/>",
                                  "<a><?pi?></a>", "<a><![CDATA[x]]></a>", "<?xml version='1.0'?><a/>",
                                  "<a xmlns='u'/>", "<a></b>", "<a>", "<a/>x", "", "<a x='1' x='2'/>"};
  for (const char *text : declined) {
    SCOPED_TRACE(text);
    QuorvelSaxRecords *out = nullptr;
    EXPECT_EQ(quorvel_sax_records_parse(text, std::strlen(text), 0, &out), -9);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(RecordTapes, AllocationFailures) {
  const std::string text = "<r a='1' b='2'><c>t</c><d e='f'/></r>";
  qvtest::run_with_alloc_failures([&](long failing) {
    QuorvelSaxRecords *out = nullptr;
    int rc = quorvel_sax_records_parse(text.data(), text.size(), 0, &out);
    // A run without a failure must succeed, and a run with one may still do so. Either way the
    // outcome is whole: all four entries (r, c, its text, d), or -1 and no tape.
    if (failing == 0 || rc == 0) {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(quorvel_sax_records_count(out), 4u);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(out, nullptr);
    }
    quorvel_sax_records_free(out);
  });
}

}  // namespace
