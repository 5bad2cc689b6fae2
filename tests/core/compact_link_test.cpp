/*
 * Checks links that store the distance from a holder to its target in a 32-bit or 16-bit field,
 * and fall back to a shared overflow table when the distance does not fit. An encoder returns the
 * value to store and, on overflow, files the target under the address of the field; decoding
 * therefore needs the same holder and the same field address. Entries may belong to a document,
 * whose cleanup drops them. The table outlives a single test, so it is emptied around the tests,
 * and the exact counts of entries, buckets and slabs depend on that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/mman.h>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/overflow_table.h"
#include "support/alloc_failure.h"
#include "test_records.h"

namespace {

// Encoding only computes differences, so holders and targets may be made-up
// addresses; only the link field itself is ever read.
const char *fake(uintptr_t address) { return reinterpret_cast<const char *>(address); }
// 2^44 leaves room for the distances used here, from -2^40 to a little over 2^37, without
// wrapping, and is a multiple of 8 as the scaled 16-bit links need.
constexpr uintptr_t kHolder = uintptr_t{1} << 44;

class CompactLinkTest : public ::testing::Test {
 protected:
  // Leftover entries would upset the entry counts and the expected starting size of 256 buckets.
  void SetUp() override { quorvel_compact_cleanup(); }
  void TearDown() override { quorvel_compact_cleanup(); }
};

TEST_F(CompactLinkTest, DistancesAtTheEdgesOfTheDirectRange) {
  const struct {
    int64_t distance;
    bool direct;
  } cases[] = {
      {1, true},
      {-1, true},
      {2147483646, true},
      {-2147483647, true},
      {2147483647, false},    // would collide with the empty-text marker
      {-2147483648LL, false}, // would collide with the overflow marker
      {int64_t{1} << 40, false},
      {-(int64_t{1} << 40), false},
      {0, false},             // a self-link would read as "no target"
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.distance);
    const char *holder = fake(kHolder);
    const char *target = holder + c.distance;
    CompactLink field = 0;
    // The encoder gets the address of the field as well as its result being assigned, because an
    // overflow entry is found again by that address. Encoding into a temporary and copying the
    // value elsewhere would lose the target.
    field = quorvel_compact_int32_encode(holder, target, &field);
    if (c.direct) {
      EXPECT_EQ(field, static_cast<int32_t>(c.distance));
    } else {
      EXPECT_EQ(field, kLinkOverflow);
    }
    // Both routes must give back the exact target. For distance 0 that is the holder itself, which
    // is why a self-link takes an entry and is not stored as 0.
    EXPECT_EQ(link_decode(holder, &field), target);
  }
  // The field address is made up too, so encoding a null target must not touch the field.
  EXPECT_EQ(quorvel_compact_int32_encode(fake(kHolder), nullptr, fake(kHolder)), 0);
}

TEST_F(CompactLinkTest, SixteenBitLinks) {
  // With a shift of 3 the field counts units of 8 bytes: 262136 / 8 is 32767, the largest int16_t,
  // and 262144 / 8 is 32768, one too many. On the negative side -262144 / 8 would fit as -32768,
  // yet it takes an entry as well. A distance of 12 would lose its remainder of 4.
  const struct {
    int64_t distance;
    int16_t expected;  // kLink16Overflow when an entry is needed
  } cases[] = {
      {8, 1},
      {262136, 32767},
      {-262136, -32767},
      {262144, kLink16Overflow},
      {-262144, kLink16Overflow},
      {12, kLink16Overflow},  // not a multiple of 8
      {0, kLink16Overflow},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.distance);
    const char *holder = fake(kHolder);
    const char *target = holder + c.distance;
    int16_t field = 0;
    field = quorvel_compact_ptr16_encode(holder, target, 3, &field);
    EXPECT_EQ(field, c.expected);
    EXPECT_EQ(link16_decode(holder, &field), target);
  }
  EXPECT_EQ(quorvel_compact_ptr16_encode(fake(kHolder), nullptr, 3, fake(kHolder)), 0);
}

TEST_F(CompactLinkTest, SecondEncodingOfAFieldOverwritesItsEntry) {
  CompactLink field = 0;
  const char *holder = fake(kHolder);
  field = quorvel_compact_int32_encode(holder, holder + (int64_t{1} << 33), &field);
  field = quorvel_compact_int32_encode(holder, holder + (int64_t{1} << 34), &field);
  EXPECT_EQ(field, kLinkOverflow);
  EXPECT_EQ(link_decode(holder, &field), holder + (int64_t{1} << 34));
  ASSERT_NE(overflow_table_current(), nullptr);
  // A count of 1 shows that the second target replaced the first; a second entry for the same
  // field could leave the old target to be found.
  EXPECT_EQ(overflow_table_current()->entry_count, 1u);
}

TEST_F(CompactLinkTest, DocumentCleanupDropsItsEntriesAndFreesAnEmptyTable) {
  auto doc = std::make_unique<QuorvelDocument>();
  auto other = std::make_unique<QuorvelDocument>();
  const char *holder = fake(kHolder);
  const char *far = holder + (int64_t{1} << 35);
  CompactLink owned[3] = {};
  CompactLink unowned = 0;
  // These three entries are filed under the document, while the plain encoder below makes one
  // without an owner, so 3 + 1 gives the 4 expected.
  for (CompactLink &f : owned) f = quorvel_compact_int32_encode_doc(holder, far, &f, doc.get());
  unowned = quorvel_compact_int32_encode(holder, far, &unowned);
  ASSERT_NE(doc->overflow_entries, nullptr);
  EXPECT_EQ(overflow_table_current()->entry_count, 4u);

  // One of the document's fields was stored again for another document:
  // that entry now belongs to the other document and survives.
  owned[0] = quorvel_compact_int32_encode_doc(holder, far + 8, &owned[0], other.get());

  // Of the four entries, owned[1] and owned[2] still belong to this document and go; owned[0], now
  // the other document's, and the unowned one stay, which leaves 2.
  quorvel_compact_cleanup_document(doc.get());
  EXPECT_EQ(doc->overflow_entries, nullptr);
  ASSERT_NE(overflow_table_current(), nullptr);
  EXPECT_EQ(overflow_table_current()->entry_count, 2u);
  EXPECT_EQ(link_decode(holder, &owned[0]), far + 8);
  // The field still holds the overflow marker, but without an entry it decodes to null and not to
  // a stale address.
  EXPECT_EQ(link_decode(holder, &owned[1]), nullptr);
  EXPECT_EQ(link_decode(holder, &unowned), far);

  // The last entries go: the table goes with them, and a later overflow
  // starts a fresh table.
  quorvel_compact_cleanup();
  // The full cleanup just before makes this the one entry in the table, so dropping the document's
  // entries empties it.
  CompactLink f = quorvel_compact_int32_encode_doc(holder, far, &f, doc.get());
  quorvel_compact_cleanup_document(doc.get());
  EXPECT_EQ(overflow_table_current(), nullptr);
  EXPECT_EQ(link_decode(holder, &f), nullptr);
  f = quorvel_compact_int32_encode(holder, far, &f);
  ASSERT_NE(overflow_table_current(), nullptr);
  // The new table begins at its starting size of 256 buckets.
  EXPECT_EQ(overflow_table_current()->bucket_count, 256u);
  EXPECT_EQ(link_decode(holder, &f), far);

  quorvel_compact_cleanup_document(nullptr);  // tolerated
}

TEST_F(CompactLinkTest, TableGrowsBucketsAndSlabs) {
  // The vector gets its full size at once, because entries are tied to the addresses of the fields
  // and a reallocation would move them.
  std::vector<CompactLink> fields(600, 0);
  const char *holder = fake(kHolder);
  auto target = [&](size_t i) { return holder + (int64_t{1} << 36) + 8 * static_cast<int64_t>(i); };
  for (size_t i = 0; i < 255; ++i) fields[i] = quorvel_compact_int32_encode(holder, target(i), &fields[i]);
  // The pointer is used through all the growth below, so growing has to replace the arrays inside
  // the table and not the table itself.
  OverflowTable *table = overflow_table_current();
  EXPECT_EQ(table->bucket_count, 256u);
  EXPECT_EQ(table->slab_count, 1u);

  // The 256th entry brings the count up to the number of buckets, which doubles them to 512, and
  // also uses up the last place of the first slab.
  fields[255] = quorvel_compact_int32_encode(holder, target(255), &fields[255]);
  EXPECT_EQ(table->bucket_count, 512u);
  EXPECT_EQ(table->slab_count, 1u);
  EXPECT_EQ(table->left, 0u);

  // One more entry needs a second slab; it takes one of 256 places, so 255 are left.
  fields[256] = quorvel_compact_int32_encode(holder, target(256), &fields[256]);
  EXPECT_EQ(table->slab_count, 2u);
  EXPECT_EQ(table->left, 255u);

  // On the way to 600 entries the buckets double again at 512, and the third slab covers entries
  // 513 to 768. Entries filed before a doubling must still be found after it, so all are decoded
  // at the end.
  for (size_t i = 257; i < fields.size(); ++i) fields[i] = quorvel_compact_int32_encode(holder, target(i), &fields[i]);
  EXPECT_EQ(table->bucket_count, 1024u);
  EXPECT_EQ(table->slab_count, 3u);
  for (size_t i = 0; i < fields.size(); ++i) ASSERT_EQ(link_decode(holder, &fields[i]), target(i)) << i;
}

// A parent record in one block and its child in another, linked both ways.
// Links that overflow resolve on every thread, as a document handed to
// another thread must read the same there.
void check_links_between_blocks(void *a, void *b, bool must_overflow) {
  // The blocks come with arbitrary bytes, and a link field of 0 means no target, so both records
  // are cleared before use.
  std::memset(a, 0, sizeof(QuorvelElement));
  std::memset(b, 0, sizeof(QuorvelElement));
  auto *parent = static_cast<QuorvelElement *>(a);
  auto *child = static_cast<QuorvelElement *>(b);
  // The child lookup goes by the kind of the node, so it must be set before the lookups below.
  parent->header.kind = QUORVEL_NODE_ELEMENT;
  child->header.kind = QUORVEL_NODE_ELEMENT;
  link_store(parent, &parent->first_child, child);
  link_store(child, &child->parent, parent);

  // Subtracting as unsigned integers and then casting gives the signed distance without
  // subtracting pointers into unrelated blocks.
  int64_t distance = static_cast<int64_t>(reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a));
  // One flag serves both directions although the direct range is not symmetric. The directions
  // differ only at distances of 2147483647 either way, which are odd and so cannot occur between
  // aligned blocks.
  bool overflows = distance > 2147483646 || distance < -2147483647;
  if (must_overflow) {
    // A failed assertion leaves just this helper, so the callers still release their blocks.
    ASSERT_TRUE(overflows) << "distance " << distance;
  }
  EXPECT_EQ(parent->first_child == kLinkOverflow, overflows);
  EXPECT_EQ(child->parent == kLinkOverflow, overflows);
  EXPECT_EQ(quorvel_node_first_child_internal(&parent->header), &child->header);
  EXPECT_EQ(link_decode(child, &child->parent), parent);

  const void *seen_child = &child->header;
  const void *seen_parent = parent;
  std::thread reader([&] {
    seen_child = quorvel_node_first_child_internal(&parent->header);
    seen_parent = link_decode(child, &child->parent);
  });
  // Joining first makes the values the reader stored visible here, and the links are not changed
  // while it runs.
  reader.join();
  EXPECT_EQ(seen_child, &child->header);
  EXPECT_EQ(seen_parent, parent);
}

// 1 MiB is above glibc's default threshold for serving a request by its own mapping, which starts
// at 128 KiB.
constexpr size_t kLargeBlock = 1 << 20;

// Whether two large heap blocks lie within reach depends on the allocator
// (fresh mappings tend to be adjacent; after a free, glibc serves such
// sizes from the heap): the links must be right either way.
TEST_F(CompactLinkTest, LinksBetweenTwoLargeHeapBlocks) {
  void *a = std::malloc(kLargeBlock);
  void *b = std::malloc(kLargeBlock);
  ASSERT_TRUE(a && b);
  // Passing false accepts either outcome; the helper works out from the real distance whether the
  // marker is expected.
  check_links_between_blocks(a, b, false);
  std::free(a);
  std::free(b);
}

// A mapping lies far beyond 2 GiB from the small-block heap, so links from a
// heap record into it overflow for real.
TEST_F(CompactLinkTest, LinksBetweenHeapAndMappedBlock) {
  // The helper clears and fills a whole QuorvelElement, so the record has to fit in these 64
  // bytes, and the request must stay small to come from the heap.
  void *a = std::malloc(64);
  void *b = mmap(nullptr, kLargeBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not as null, so the two blocks need different checks.
  ASSERT_TRUE(a && b != MAP_FAILED);
  check_links_between_blocks(a, b, true);
  std::free(a);
  munmap(b, kLargeBlock);
}

TEST_F(CompactLinkTest, NextSiblingByKind) {
  qvtest::RecordArena arena;
  QuorvelNode *target = &arena.record<QuorvelElement>(QUORVEL_NODE_ELEMENT)->header;

  auto *element = arena.record<QuorvelElement>(QUORVEL_NODE_ELEMENT);
  auto *text = arena.record<QuorvelTextRecord>(QUORVEL_NODE_TEXT);
  auto *comment = arena.record<QuorvelCommentRecord>(QUORVEL_NODE_COMMENT);
  auto *cdata = arena.record<QuorvelCdataRecord>(QUORVEL_NODE_CDATA);
  auto *entity = arena.record<QuorvelEntityRefRecord>(QUORVEL_NODE_ENTITY_REF);
  auto *pi = arena.record<QuorvelPiRecord>(QUORVEL_NODE_PI);
  const struct {
    QuorvelNode *node;
    CompactLink *link;
  } linked[] = {
      {&element->header, &element->next_sibling}, {&text->header, &text->next_sibling},
      {&comment->header, &comment->next_sibling}, {&cdata->header, &cdata->next_sibling},
      {&entity->header, &entity->next_sibling},   {&pi->header, &pi->next_sibling},
  };
  // The link is also decoded straight from the record's own field, since a setter and getter that
  // agreed on a wrong offset would pass if checked only against each other.
  for (const auto &c : linked) {
    SCOPED_TRACE(c.node->kind);
    quorvel_node_set_next_sibling(c.node, target);
    EXPECT_EQ(link_decode(c.node, c.link), target);
    EXPECT_EQ(quorvel_node_get_next_sibling(c.node), target);
    quorvel_node_set_next_sibling(c.node, nullptr);
    // Storing null must leave the raw value 0, which needs no table entry to be understood.
    EXPECT_EQ(*c.link, 0);
    EXPECT_EQ(quorvel_node_get_next_sibling(c.node), nullptr);
  }

  auto *doctype = arena.record<QuorvelDoctypeRecord>(QUORVEL_NODE_DOCTYPE);
  auto *docnode = arena.record<QuorvelDocumentNodeRecord>(QUORVEL_NODE_DOCUMENT);
  for (QuorvelNode *node : {&doctype->header, &docnode->header}) {
    unsigned char before[sizeof(QuorvelDoctypeRecord)];
    // Doctype and document nodes take no sibling link. Comparing the copied bytes shows that the
    // setter wrote nothing there, which the getter's null alone would not prove.
    std::memcpy(before, node, sizeof before);
    quorvel_node_set_next_sibling(node, target);
    EXPECT_EQ(std::memcmp(before, node, sizeof before), 0);
    EXPECT_EQ(quorvel_node_get_next_sibling(node), nullptr);
  }
  EXPECT_EQ(quorvel_node_get_next_sibling(nullptr), nullptr);
  // Nothing can be checked after this call; the test is that it returns.
  quorvel_node_set_next_sibling(nullptr, target);
}

TEST_F(CompactLinkTest, FirstChildOfElementsAndDocumentNodes) {
  qvtest::RecordArena arena;
  auto *element = arena.record<QuorvelElement>(QUORVEL_NODE_ELEMENT);
  auto *child = arena.record<QuorvelTextRecord>(QUORVEL_NODE_TEXT);
  EXPECT_EQ(quorvel_node_first_child_internal(&element->header), nullptr);
  link_store(element, &element->first_child, child);
  EXPECT_EQ(quorvel_node_first_child_internal(&element->header), &child->header);
  // A text node has no children, so the lookup gives null instead of reading some other field as a
  // link.
  EXPECT_EQ(quorvel_node_first_child_internal(&child->header), nullptr);

  auto doc = std::make_unique<QuorvelDocument>();
  auto *docnode = arena.record<QuorvelDocumentNodeRecord>(QUORVEL_NODE_DOCUMENT);
  // A document node finds its children through its document, so it has none until that pointer is
  // set, and still none while the document is empty.
  EXPECT_EQ(quorvel_node_first_child_internal(&docnode->header), nullptr);
  docnode->document = doc.get();
  EXPECT_EQ(quorvel_node_first_child_internal(&docnode->header), nullptr);
  auto *first_root = arena.record<QuorvelElement>(QUORVEL_NODE_ELEMENT);
  auto *root = arena.record<QuorvelElement>(QUORVEL_NODE_ELEMENT);
  auto *comment = arena.record<QuorvelCommentRecord>(QUORVEL_NODE_COMMENT);
  // The three pointers are set one after another without clearing the earlier ones, so each step
  // shows precedence: root wins over first_root, and first_top wins over both.
  doc->first_root = first_root;
  EXPECT_EQ(quorvel_node_first_child_internal(&docnode->header), &first_root->header);
  doc->root = root;
  EXPECT_EQ(quorvel_node_first_child_internal(&docnode->header), &root->header);
  doc->first_top = &comment->header;
  EXPECT_EQ(quorvel_node_first_child_internal(&docnode->header), &comment->header);
  EXPECT_EQ(quorvel_node_first_child_internal(nullptr), nullptr);
}

TEST_F(CompactLinkTest, TextContentMarkers) {
  qvtest::RecordArena arena;
  auto *text = arena.record<QuorvelTextRecord>(QUORVEL_NODE_TEXT);
  char *content = static_cast<char *>(arena.carve(8));
  // Four bytes include the terminator.
  std::memcpy(content, "abc", 4);
  // Content 0 decodes to null, meaning no content, which callers can tell apart from the empty
  // string of the marker below.
  EXPECT_EQ(text_content_decode(text), nullptr);
  text->content = kLinkEmptyText;
  EXPECT_STREQ(text_content_decode(text), "");
  // The marker must be recognised before any address is computed; treated as a distance, it would
  // give a pointer far outside the record.
  EXPECT_NE(text_content_decode(text), reinterpret_cast<const char *>(text) + kLinkEmptyText);
  link_store(text, &text->content, content);
  EXPECT_EQ(text_content_decode(text), content);
}

// A failed entry leaves the link 0: the target is lost, never wrong. A failed
// bucket doubling is tolerated.
TEST(CompactLinkAllocFailure, EntriesThatCannotBeStoredLeaveNoLink) {
  const char *holder = fake(kHolder);
  auto target = [&](size_t i) { return holder + (int64_t{1} << 37) + 8 * static_cast<int64_t>(i); };
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    // This test does not use the fixture, and each run must build its table from nothing so that
    // the table's own allocations can fail.
    quorvel_compact_cleanup();
    auto doc = std::make_unique<QuorvelDocument>();
    // 300 entries pass 256, so a run also reaches the second slab and the first doubling of the
    // buckets.
    std::vector<CompactLink> fields(300, 0);
    for (size_t i = 0; i < fields.size(); ++i) {
      // Odd fields belong to the document and even ones to nobody, so failures are met on both
      // paths.
      fields[i] = quorvel_compact_int32_encode_doc(holder, target(i), &fields[i], i % 2 ? doc.get() : nullptr);
    }
    size_t stored = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      // At 2^37 and more no target is in direct range, so a field can hold just the marker or 0;
      // any other value would decode to a wrong address.
      if (fields[i] == kLinkOverflow) {
        ++stored;
        ASSERT_EQ(link_decode(holder, &fields[i]), target(i)) << i;
      } else {
        ASSERT_EQ(fields[i], 0) << i;
        ASSERT_EQ(link_decode(holder, &fields[i]), nullptr);
      }
    }
    // A value of 0 marks the run in which nothing is made to fail, so there all 300 links must be
    // stored.
    if (failing == 0) {
      EXPECT_EQ(stored, fields.size());
    }
    // The table may be absent if it could not be created. Where it exists, its count must match
    // the stored links, so a failed insertion may not leave a half-made entry counted.
    if (OverflowTable *table = overflow_table_current()) {
      EXPECT_EQ(table->entry_count, stored);
    }
    // The document's entries go first, while it is still alive, and the second call removes the
    // unowned ones before the next run.
    quorvel_compact_cleanup_document(doc.get());
    quorvel_compact_cleanup();
  });
  EXPECT_GE(points, 4);  // table, buckets, slab array, slabs, doubling
}

}  // namespace
