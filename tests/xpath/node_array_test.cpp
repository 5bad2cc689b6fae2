// Node arrays: inline slots, growth without a silent cap, ownership of
// pseudo-nodes through frees, copies and moves, and the per-thread pools.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/memory/alloc.h"
#include "core/documents/xpath_caches.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath/values/thread_pools.h"
#include "xpath_fixture.h"

namespace {

// Stand-in element nodes (only their kind is ever read).
QuorvelNode *fake(uintptr_t i) {
  // Static storage keeps the nodes zeroed and alive for the whole run, so tests never dispose of
  // them. Addresses repeat every 64 indexes: fake(64) is fake(0).
  static QuorvelNode nodes[64] = {};
  return &nodes[i % 64];
}

TEST(NodeArray, InlineSlotsThenHeapGrowth) {
  XPathNodeArray *a = xpath_nodeset_new();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->capacity, kNodeArrayInlineSlots);
  EXPECT_EQ(a->items, a->inline_slots);
  // A null pointer and a tiny address that cannot be a node are skipped, not refused: the add
  // reports success and the count stays 0.
  EXPECT_EQ(xpath_nodeset_add(a, nullptr), QUORVEL_OK);
  EXPECT_EQ(xpath_nodeset_add(a, reinterpret_cast<QuorvelNode *>(7)), QUORVEL_OK);
  EXPECT_EQ(a->count, 0u);
  // Sixteen items fill the inline slots exactly. The seventeenth moves the array to the heap and
  // doubles its capacity to 32, and the loop below checks that the earlier items came along in
  // order.
  for (uintptr_t i = 0; i < 16; ++i) xpath_nodeset_add(a, fake(i));
  EXPECT_EQ(a->items, a->inline_slots);
  xpath_nodeset_add(a, fake(16));
  EXPECT_NE(a->items, a->inline_slots);
  EXPECT_EQ(a->capacity, 32u);
  for (uintptr_t i = 0; i < 17; ++i) EXPECT_EQ(a->items[i], fake(i));
  xpath_nodeset_free(a);

  XPathNodeArray *big = xpath_nodeset_new_with_capacity(100);
  EXPECT_EQ(big->capacity, 100u);
  xpath_nodeset_free(big);
  // A requested capacity below the inline size is raised to 16, whereas 100 above is taken as it
  // is.
  XPathNodeArray *small = xpath_nodeset_new_with_capacity(3);
  EXPECT_EQ(small->capacity, 16u);
  xpath_nodeset_free(small);
}

TEST(NodeArray, LargeSetsAreHeldWhole) {
  // Past 2,097,152 items every add is still stored.
  constexpr uintptr_t kItems = 2097152 + 5;
  XPathNodeArray *a = xpath_nodeset_new();
  // Each add is asserted, so a refusal stops at the item that caused it. The last index, 2097156,
  // is 4 modulo 64, so the final item is fake(4).
  for (uintptr_t i = 0; i < kItems; ++i) ASSERT_EQ(xpath_nodeset_add(a, fake(i)), QUORVEL_OK);
  EXPECT_EQ(a->count, kItems);
  EXPECT_EQ(a->items[kItems - 1], fake(kItems - 1));
  xpath_nodeset_free(a);
}

TEST(NodeArray, FailedGrowthIsReported) {
  XPathNodeArray *a = xpath_nodeset_new();
  for (uintptr_t i = 0; i < 16; ++i) xpath_nodeset_add(a, fake(i));
  // Arming with 1 makes the next allocation fail. The array is full at sixteen, so this add has to
  // allocate; the fault is armed again below for the fast variant.
  qv::fault_injection_arm(1);
  EXPECT_EQ(xpath_nodeset_add(a, fake(16)), QUORVEL_ERROR_MEMORY);
  qv::fault_injection_arm(1);
  EXPECT_EQ(xpath_nodeset_add_fast(a, fake(16)), QUORVEL_ERROR_MEMORY);
  qv::fault_injection_arm(0);
  // A failed growth leaves the array as it was: sixteen items are still held, and the same add
  // succeeds once allocation works again.
  EXPECT_EQ(a->count, 16u);
  EXPECT_EQ(xpath_nodeset_add(a, fake(16)), QUORVEL_OK);
  EXPECT_EQ(a->count, 17u);
  xpath_nodeset_free(a);
}

TEST(NodeArray, FreeingDisposesOnlyOwnedKinds) {
  // Runs under the leak checker: owned carriers go with the array, a
  // borrowed attribute node stays with its owner.
  QuorvelNode *attribute = xpath_attribute_node_new("id", "7", nullptr, nullptr);
  XPathNodeArray *a = xpath_nodeset_new();
  // Ownership is a flag per kind for the whole array. Only carriers are claimed here, so the
  // attribute added between them is left alone by the free.
  a->owns_carriers = 1;
  xpath_nodeset_add(a, as_segment_node("one", 3));
  xpath_nodeset_add(a, attribute);
  xpath_nodeset_add(a, as_segment_node("two", 3));
  xpath_nodeset_free(a);
  // Reading the value after the array is gone shows that the attribute survived; the test then
  // disposes of it itself.
  EXPECT_STREQ(as_attribute_node(attribute)->value, "7");
  xpath_nodeset_dispose_node(attribute);
}

// A deep copy duplicates the pseudo-nodes its source owns and shares the pointers it merely
// borrows, and its flags say which is which. Element nodes are shared as well.
TEST(NodeArray, DeepCopyOwnsItsOwnPseudoNodes) {
  QuorvelNode *shared_attribute = xpath_attribute_node_new("a", "1", "urn:x", nullptr);
  XPathNodeArray *source = xpath_nodeset_new();
  source->owns_carriers = 1;
  source->sequence = 1;
  xpath_nodeset_add(source, as_segment_node("x", 1));
  xpath_nodeset_add(source, fake(1));
  xpath_nodeset_add(source, shared_attribute);
  XPathNodeArray *copy = xpath_nodeset_deep_copy(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->owns_carriers);
  EXPECT_FALSE(copy->owns_attributes);
  EXPECT_TRUE(copy->sequence);
  ASSERT_EQ(copy->count, 3u);
  EXPECT_NE(copy->items[0], source->items[0]);
  EXPECT_EQ(copy->items[1], fake(1));
  EXPECT_EQ(copy->items[2], shared_attribute);
  xpath_nodeset_free(source);
  // The source is already freed, so this text can be read only if the copy has a carrier of its
  // own.
  EXPECT_STREQ(as_carrier(copy->items[0])->text, "x");
  xpath_nodeset_free(copy);

  XPathNodeArray *owning = xpath_nodeset_new();
  // This array takes over shared_attribute, which the two arrays above only borrowed. Freeing it
  // releases the attribute, so no separate dispose follows.
  owning->owns_attributes = owning->owns_namespaces = 1;
  xpath_nodeset_add(owning, shared_attribute);
  xpath_nodeset_add(owning, xpath_namespace_node_new("p", "urn:p", nullptr));
  XPathNodeArray *copy2 = xpath_nodeset_deep_copy(owning);
  ASSERT_NE(copy2, nullptr);
  EXPECT_NE(copy2->items[0], shared_attribute);
  EXPECT_STREQ(as_attribute_node(copy2->items[0])->namespace_uri, "urn:x");
  EXPECT_STREQ(as_namespace_node(copy2->items[1])->prefix, "p");
  xpath_nodeset_free(owning);
  xpath_nodeset_free(copy2);
}

TEST(NodeArray, MovingItemsMovesOwnership) {
  // A union-like move where the target borrows a carrier and the source owns
  // carriers: afterwards the target owns every carrier it holds, the source
  // nothing, and the borrowed carrier is still its owner's.
  QuorvelNode *borrowed = as_segment_node("b", 1);
  XPathNodeArray *target = xpath_nodeset_new();
  xpath_nodeset_add(target, fake(1));
  xpath_nodeset_add(target, borrowed);
  XPathNodeArray *source = xpath_nodeset_new();
  source->owns_carriers = 1;
  // Twenty carriers on top of the two items already there make 22, past the sixteen inline slots,
  // so the move also has to grow the target.
  for (int i = 0; i < 20; ++i) xpath_nodeset_add(source, as_segment_node("s", 1));
  ASSERT_EQ(xpath_nodeset_move_items(target, source), QUORVEL_OK);
  EXPECT_EQ(target->count, 22u);
  EXPECT_TRUE(target->owns_carriers);
  // One flag covers all carriers in the target, so the borrowed one must be replaced by a copy
  // before the target may claim them; otherwise it would be disposed of twice, here and at the
  // end.
  EXPECT_NE(target->items[1], borrowed);
  EXPECT_STREQ(as_carrier(target->items[1])->text, "b");
  EXPECT_EQ(source->count, 0u);
  EXPECT_FALSE(source->owns_carriers);
  xpath_nodeset_free(source);
  xpath_nodeset_free(target);
  xpath_nodeset_dispose_node(borrowed);

  // The other way round: the target owns, the source borrows.
  QuorvelNode *kept = as_segment_node("k", 1);
  XPathNodeArray *owner = xpath_nodeset_new();
  owner->owns_carriers = 1;
  xpath_nodeset_add(owner, as_segment_node("o", 1));
  XPathNodeArray *lender = xpath_nodeset_new();
  xpath_nodeset_add(lender, kept);
  ASSERT_EQ(xpath_nodeset_move_items(owner, lender), QUORVEL_OK);
  // The lender does not own its carrier, so the owner receives a copy and `kept` remains for the
  // test to dispose of.
  EXPECT_NE(owner->items[1], kept);
  xpath_nodeset_free(owner);
  xpath_nodeset_free(lender);
  xpath_nodeset_dispose_node(kept);
}

TEST(ThreadPools, ResultsAndArraysAreReused) {
  // Starting from empty pools keeps records left by earlier tests on this thread out of the counts
  // below.
  xpath_thread_release_pools();
  std::vector<QuorvelXPathResult *> results;
  for (int i = 0; i < 40; ++i) results.push_back(xpath_result_new(QUORVEL_XPATH_STRING));
  // Forty records are freed but the pool stops at its maximum. The pointers in `results` are stale
  // from here on; the loop below replaces the ones it uses.
  for (QuorvelXPathResult *r : results) xpath_result_free(r);
  EXPECT_EQ(xpath_thread_pools().result_count, kPooledResultsMax);
  // The next 32 come from the pool without allocating.
  qv::fault_injection_arm(1);
  for (uint32_t i = 0; i < kPooledResultsMax; ++i) {
    results[i] = xpath_result_new(QUORVEL_XPATH_NUMBER);
    ASSERT_NE(results[i], nullptr);
    // A reused record has to come back reset, with the newly requested kind and no lexical text
    // from its former use.
    EXPECT_EQ(results[i]->kind, QUORVEL_XPATH_NUMBER);
    EXPECT_EQ(results[i]->lexical, nullptr);
  }
  // The pool is now empty, so this call must allocate, meets the armed fault and returns null.
  EXPECT_EQ(xpath_result_new(QUORVEL_XPATH_NUMBER), nullptr);
  qv::fault_injection_arm(0);
  for (uint32_t i = 0; i < kPooledResultsMax; ++i) xpath_result_free(results[i]);

  std::vector<XPathNodeArray *> arrays;
  for (int i = 0; i < 70; ++i) arrays.push_back(xpath_nodeset_new());
  for (XPathNodeArray *a : arrays) xpath_nodeset_free(a);
  EXPECT_EQ(xpath_thread_pools().array_count, kPooledArraysMax);
  XPathNodeArray *again = xpath_nodeset_new();
  EXPECT_EQ(again->count, 0u);
  EXPECT_EQ(again->inline_slots[0], nullptr);
  EXPECT_EQ(again->items, again->inline_slots);
  xpath_nodeset_free(again);

  // A pooled record freed twice is ignored.
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  xpath_result_free(r);
  uint32_t pooled = xpath_thread_pools().result_count;
  xpath_result_free(r);
  EXPECT_EQ(xpath_thread_pools().result_count, pooled);

  // Cleanup has to clear the list heads along with the counts, so that no later request on this
  // thread picks up a released record.
  quorvel_thread_cleanup();
  EXPECT_EQ(xpath_thread_pools().result_count, 0u);
  EXPECT_EQ(xpath_thread_pools().array_count, 0u);
  EXPECT_EQ(xpath_thread_pools().results, nullptr);
  EXPECT_EQ(xpath_thread_pools().arrays, nullptr);
}

TEST(ThreadPools, EachThreadHasItsOwnAndReleasesThemAtExit) {
  // The leak checker of the sanitizer build sees any record left behind by
  // the exiting thread.
  xpath_thread_release_pools();
  uint32_t seen_results = 0, seen_arrays = 0;
  std::thread worker([&] {
    // Each result is freed before the next is requested, so a single record goes round five times
    // and the pool ends with one, not five.
    for (int i = 0; i < 5; ++i) xpath_result_free(xpath_result_new(QUORVEL_XPATH_STRING));
    xpath_nodeset_free(xpath_nodeset_new());
    seen_results = xpath_thread_pools().result_count;
    seen_arrays = xpath_thread_pools().array_count;
  });
  // The join comes before the captured counters are read, so the worker has finished writing them.
  worker.join();
  EXPECT_EQ(seen_results, 1u);
  EXPECT_EQ(seen_arrays, 1u);
  EXPECT_EQ(xpath_thread_pools().result_count, 0u);
}

TEST(Results, FreeReleasesWhatTheResultOwns) {
  QuorvelXPathResult *s = xpath_result_new(QUORVEL_XPATH_STRING);
  // The result frees both strings, so they are allocated with rt_strdup and not given as literals.
  s->value.string = qv::rt_strdup("text");
  s->lexical = qv::rt_strdup("lexical");
  xpath_result_free(s);
  QuorvelXPathResult *n = xpath_result_new(QUORVEL_XPATH_NODESET);
  n->value.nodes = xpath_nodeset_new();
  // Freeing the result frees its array, and this flag makes the array dispose of the carrier in
  // turn.
  n->value.nodes->owns_carriers = 1;
  xpath_nodeset_add(n->value.nodes, xpath_carrier_plain_new("x"));
  quorvel_xpath_result_free(n);
  quorvel_xpath_result_free(nullptr);
  // Kinds outside the known range, above or below, give null instead of a record.
  EXPECT_EQ(xpath_result_new(9), nullptr);
  EXPECT_EQ(xpath_result_new(-1), nullptr);
}

}  // namespace
