// The attribute index: when it takes over, that it answers exactly as the
// chain does through any sequence of sets and removals, names whose hashes
// collide, and elements with very many attributes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "attr_fixture.h"
#include "core/attributes/attribute_index.h"
#include "core/memory/pool.h"

namespace {

using qvtest::AttrDoc;
using qvtest::chain_names;
using qvtest::numbered;

// Compares the hash index over attribute names with the linked chain, which keeps the order and
// serves as the reference. Small elements are searched along the chain; once an element has
// entered the index, its sets and removals have to keep both in step. The tests therefore fill an
// element past the threshold first, then change it and read the result back through the chain, the
// count and lookups by name.
TEST(AttributeIndex, TakesOverOnceAnElementHoldsNineAttributes) {
  AttrDoc t;
  for (int i = 0; i < 9; ++i) quorvel_element_set_attribute(t.element, numbered("a", i).c_str(), "v");
  // The set that added the ninth attribute still found eight on the element, so no index exists
  // yet. The next set finds nine and builds it, even though it only replaces a value.
  EXPECT_EQ(t.d()->attribute_index, nullptr);
  EXPECT_FALSE(t.element->flags2 & kElementInAttrIndex);
  quorvel_element_set_attribute(t.element, "a3", "replaced");
  ASSERT_NE(t.d()->attribute_index, nullptr);
  EXPECT_TRUE(t.element->flags2 & kElementInAttrIndex);
  EXPECT_STREQ(quorvel_element_attribute(t.element, "a3"), "replaced");
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 9u);
  // Once entered, the element stays with the index even when it shrinks.
  quorvel_element_remove_all_attributes(t.element);
  quorvel_element_set_attribute(t.element, "x", "1");
  // The second set has to find the "x" of the first through the index. If that entry were missing,
  // the element would end up with two attributes of that name.
  quorvel_element_set_attribute(t.element, "x", "2");
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 1u);
  EXPECT_STREQ(quorvel_element_attribute(t.element, "x"), "2");
}

// The chain as (name, value) pairs.
std::vector<std::pair<std::string, std::string>> chain(QuorvelElement *e) {
  std::vector<std::pair<std::string, std::string>> out;
  // Follows the links and never asks the index, so the result can serve as a check on it.
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a))
    out.emplace_back(quorvel_attribute_get_name(a), quorvel_attribute_get_value(e, a));
  return out;
}

TEST(AttributeIndex, AnswersAsThePlainChainThroughSetsAndRemovals) {
  AttrDoc t;
  // The index belongs to the document, so equal names on these three elements have to stay apart
  // in one table.
  QuorvelElement *elements[3] = {t.element, quorvel_element_create_child(t.root, "f"),
                                 quorvel_element_create_child(t.root, "g")};
  // A plain list that behaves as the chain should: a replaced value stays in its place, a new name
  // goes to the back, and a removed one closes the gap.
  std::vector<std::pair<std::string, std::string>> model[3];
  // The fixed seed gives the same sequence on each run, so the step number in a failure message
  // can be reproduced.
  std::mt19937 random(20240611);
  for (int step = 0; step < 6000; ++step) {
    int which = static_cast<int>(random() % 3);
    QuorvelElement *e = elements[which];
    auto &m = model[which];
    // Only 40 names are drawn, so sets and removals often hit a name that is present, while the
    // elements still grow beyond nine attributes.
    std::string name = numbered("n", static_cast<int>(random() % 40));
    unsigned action = random() % 100;
    auto at = m.begin();
    while (at != m.end() && at->first != name) ++at;
    // Of 100 values, 70 set, 29 remove one name and one clears the element. Removals stay rarer
    // than sets so that the elements fill up.
    if (action < 70) {
      std::string value = numbered("value-", step);
      ASSERT_EQ(quorvel_element_set_attribute(e, name.c_str(), value.c_str()), QUORVEL_OK);
      if (at != m.end()) {
        at->second = value;
      } else {
        m.emplace_back(name, value);
      }
    } else if (action < 99) {
      QuorvelStatus status = quorvel_element_remove_attribute(e, name.c_str());
      ASSERT_EQ(status, at != m.end() ? QUORVEL_OK : QUORVEL_ERROR_NOT_FOUND);
      if (at != m.end()) m.erase(at);
    } else {
      ASSERT_EQ(quorvel_element_remove_all_attributes(e), QUORVEL_OK);
      m.clear();
    }
    // Comparing after each step stops the test at the first operation that made chain and model
    // differ.
    ASSERT_EQ(chain(e), m) << "after step " << step;
    ASSERT_EQ(quorvel_element_attribute_count(e), m.size());
  }
  // Every name, present or not, gets the same answer from index and chain.
  for (QuorvelElement *e : elements) {
    // The loop above draws n0 to n39, so n40 to n44 were never set and test the answer for unknown
    // names.
    for (int i = 0; i < 45; ++i) {
      std::string name = numbered("n", i);
      QuorvelAttribute *from_index = nullptr;
      // The return value says that the index could answer for this element, not that the name
      // exists. An absent name also gives true, with a null record.
      ASSERT_TRUE(attribute_index_find(t.d(), e, name.c_str(), name.size(), &from_index));
      EXPECT_EQ(from_index, attribute_find_full_name(e, name.c_str(), name.size())) << name;
    }
  }
}

TEST(AttributeIndex, NamesWithCollidingHashesAreToldApartByTheirBytes) {
  // Two names with the same 32-bit FNV-1a.
  const char *first = "ajqby";
  const char *second = "ajpcab";
  // The test proves something only while these two names collide, so a change of the hash function
  // has to stop it here.
  ASSERT_EQ(quorvel_fnv1a32(first, 5), quorvel_fnv1a32(second, 6));
  AttrDoc t;
  // Ten attributes take the element past the threshold, so the colliding names are handled by the
  // index and not by comparing along the chain.
  for (int i = 0; i < 10; ++i) quorvel_element_set_attribute(t.element, numbered("a", i).c_str(), "v");
  ASSERT_EQ(quorvel_element_set_attribute(t.element, first, "1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, second, "2"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, first, "11"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, second, "22"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 12u);
  EXPECT_STREQ(quorvel_element_attribute(t.element, first), "11");
  EXPECT_STREQ(quorvel_element_attribute(t.element, second), "22");
  // With the first one gone the second is still found, not made twice.
  ASSERT_EQ(quorvel_element_remove_attribute(t.element, first), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, second, "222"), QUORVEL_OK);
  // 12 less the removed one. A search that gave up at the slot of the removed name would have
  // appended a second copy and left 12.
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 11u);
  EXPECT_EQ(chain_names(t.element).back(), second);
  EXPECT_STREQ(quorvel_element_attribute(t.element, second), "222");
}

TEST(AttributeIndex, TenThousandAttributesOnOneElement) {
  AttrDoc t;
  const int n = 10000;
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(quorvel_element_set_attribute(t.element, numbered("attr", i).c_str(), "v"), QUORVEL_OK);
  // Every seventh value is replaced. 9996 is 7 * 1428 and reads "w9996" below, while 9999 is no
  // multiple of 7 and keeps "v".
  for (int i = 0; i < n; i += 7)
    ASSERT_EQ(quorvel_element_set_attribute(t.element, numbered("attr", i).c_str(), numbered("w", i).c_str()),
              QUORVEL_OK);
  EXPECT_EQ(quorvel_element_attribute_count(t.element), static_cast<size_t>(n));
  EXPECT_STREQ(quorvel_element_attribute(t.element, "attr9996"), "w9996");
  EXPECT_STREQ(quorvel_element_attribute(t.element, "attr9999"), "v");
  // The last position still holds the last name added, so the replacements moved nothing.
  EXPECT_STREQ(quorvel_element_attribute_name_at(t.element, 9999), "attr9999");
}

TEST(AttributeIndex, RemovalsDoNotGrowTheTableWithoutBound) {
  AttrDoc t;
  for (int i = 0; i < 200; ++i) quorvel_element_set_attribute(t.element, numbered("a", i).c_str(), "v");
  // Ten thousand removals and sets again leave as many tombstones behind.
  for (int round = 0; round < 100; ++round) {
    for (int i = 0; i < 100; ++i) ASSERT_EQ(quorvel_element_remove_attribute(t.element, numbered("a", i).c_str()), 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(quorvel_element_set_attribute(t.element, numbered("a", i).c_str(), "w"), 0);
  }
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 200u);
  EXPECT_STREQ(quorvel_element_attribute(t.element, "a50"), "w");
  ASSERT_NE(t.d()->attribute_index, nullptr);
  // 200 live names fit easily in 1024 slots, but 10000 leftover tombstones would not, so the table
  // has to reuse or drop them instead of growing.
  EXPECT_LE(t.d()->attribute_index->capacity, 1024u);
}

}  // namespace
