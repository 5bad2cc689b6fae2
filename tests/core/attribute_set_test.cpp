// Setting and removing attributes: order, replacement, copies of the
// caller's values, the last-set cache, the builders' constructor and the
// 16-bit chain links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr_fixture.h"
#include "core/records/compact_link.h"
#include "core/memory/pool.h"

namespace {

using qvtest::AttrDoc;
using qvtest::chain_names;
using qvtest::numbered;
using Names = std::vector<std::string>;

// Covers the calls that change an attribute chain: the setters, which search for the name and
// replace in place or append; the removals; and quorvel_element_add_attribute, which appends
// without searching. Order and count are checked separately, since a wrong splice can spoil one
// and not the other. Several tests mix these calls because the setters remember the last attribute
// they appended, and that memory has to survive removals and appends by a builder. The final tests
// go down to the 16-bit links between records and the table for distances they cannot hold.
TEST(AttributeSet, SettingAgainKeepsTheOrderWithTheNewValues) {
  AttrDoc t;
  Names expected;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(quorvel_element_set_attribute(t.element, numbered("n", i).c_str(), "first"), QUORVEL_OK);
    expected.push_back(numbered("n", i));
  }
  // Runs backwards, so an implementation that moved a replaced attribute to the end would leave
  // the order reversed.
  for (int i = 19; i >= 0; --i)
    ASSERT_EQ(quorvel_element_set_attribute(t.element, numbered("n", i).c_str(), numbered("second-", i).c_str()),
              QUORVEL_OK);
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 20u);
  EXPECT_EQ(chain_names(t.element), expected);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(std::string(quorvel_element_attribute(t.element, numbered("n", i).c_str())), numbered("second-", i));
}

TEST(AttributeSet, RefusesNullsEmptyNamesAndNonElements) {
  AttrDoc t;
  QuorvelNode *text = quorvel_text_node_create(t.d(), "x");
  EXPECT_EQ(quorvel_element_set_attribute(nullptr, "a", "1"), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_set_attribute(t.element, nullptr, "1"), QUORVEL_ERROR_NULL);
  // A missing pointer gives the null error, while an empty name or a node of another kind counts
  // as invalid.
  EXPECT_EQ(quorvel_element_set_attribute(t.element, "", "1"), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_set_attribute(reinterpret_cast<QuorvelElement *>(text), "a", "1"), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 0u);
}

TEST(AttributeSet, ReplacementStoresACopyOfTheCallersValue) {
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "v", "short");
  std::string value = "a value of well over eight bytes";
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "v", value.c_str()), QUORVEL_OK);
  // Overwrites the caller's buffer. If the attribute had kept a pointer into it, the next read
  // would show the # characters.
  value.assign(value.size(), '#');
  EXPECT_STREQ(quorvel_element_attribute(t.element, "v"), "a value of well over eight bytes");
  // A value may be set from the attribute's own storage.
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "v", quorvel_element_attribute(t.element, "v")), QUORVEL_OK);
  quorvel_element_set_attribute(t.element, "s", "abc");
  // "abc" lies inside the record itself, so the value is written over the very bytes it is read
  // from.
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "s", quorvel_element_attribute(t.element, "s")), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_attribute(t.element, "s"), "abc");
  EXPECT_STREQ(quorvel_element_attribute(t.element, "v"), "a value of well over eight bytes");
}

TEST(AttributeSet, AnElementWithoutDocumentCopiesIntoItsOwnPoolOrRefuses) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  QuorvelElement *plain = quorvel_element_create_with_view("e", 1, pool);
  QuorvelElement *prefixed = quorvel_element_create_with_view("p:e", 3, pool);  // has an extension record
  // Adding works without a document because the caller hands in the pool.
  for (QuorvelElement *e : {plain, prefixed}) ASSERT_EQ(quorvel_element_add_attribute(e, "a", 1, "old", 3, pool), 0);
  std::string value = "a long replacement value";
  // A long value needs memory for its copy, and this element has neither a document nor an
  // extension record to get a pool from. The failed set must leave the old value in place.
  EXPECT_EQ(quorvel_element_set_attribute(plain, "a", value.c_str()), QUORVEL_ERROR_MEMORY);
  EXPECT_STREQ(quorvel_element_attribute(plain, "a"), "old");
  // A short value goes into the record itself and needs no pool, so the same element accepts it.
  EXPECT_EQ(quorvel_element_set_attribute(plain, "a", "short"), QUORVEL_OK);
  // The extension record is what gives this element its pool, so the long value can be copied.
  EXPECT_EQ(quorvel_element_set_attribute(prefixed, "a", value.c_str()), QUORVEL_OK);
  value.assign(value.size(), '#');
  EXPECT_STREQ(quorvel_element_attribute(prefixed, "a"), "a long replacement value");
  // A new attribute needs a document.
  EXPECT_EQ(quorvel_element_set_attribute(plain, "b", "x"), QUORVEL_ERROR_MEMORY);
  // Both elements and their attributes were created in this pool and go with it.
  quorvel_pool_destroy(pool);
}

TEST(AttributeRemove, RemovingAndSettingAgainPutsTheNameLast) {
  AttrDoc t;
  for (const char *name : {"a", "b", "c"}) quorvel_element_set_attribute(t.element, name, "v");
  EXPECT_EQ(quorvel_element_remove_attribute(t.element, "missing"), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_remove_attribute(t.element, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_remove_attribute(nullptr, "a"), QUORVEL_ERROR_NULL);
  ASSERT_EQ(quorvel_element_remove_attribute(t.element, "a"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_attribute(t.element, "a"), nullptr);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "a", "again"), QUORVEL_OK);
  EXPECT_EQ(chain_names(t.element), (Names{"b", "c", "a"}));
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 3u);
}

TEST(AttributeRemove, RemovingTheLastSetAttributeStillAppendsAfterTheNewLast) {
  AttrDoc t;
  for (const char *name : {"a", "b", "c"}) quorvel_element_set_attribute(t.element, name, "v");
  // "c" is the attribute the setters remember as last. After its removal the next append has to
  // start from "b"; starting from the removed record would lose "d" from the chain.
  ASSERT_EQ(quorvel_element_remove_attribute(t.element, "c"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "d", "v"), QUORVEL_OK);
  EXPECT_EQ(chain_names(t.element), (Names{"a", "b", "d"}));
  // Removing a middle attribute keeps the cache right as well.
  ASSERT_EQ(quorvel_element_remove_attribute(t.element, "b"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "e", "v"), QUORVEL_OK);
  EXPECT_EQ(chain_names(t.element), (Names{"a", "d", "e"}));
}

TEST(AttributeRemove, AfterRemovingAllOneSetGivesOneAttribute) {
  // One count lies below the nine attributes at which the index takes over and one above it, so
  // clearing is tested with and without index entries.
  for (int before : {3, 12}) {
    SCOPED_TRACE(before);
    AttrDoc t;
    for (int i = 0; i < before; ++i) quorvel_element_set_attribute(t.element, numbered("a", i).c_str(), "v");
    ASSERT_EQ(quorvel_element_remove_all_attributes(t.element), QUORVEL_OK);
    EXPECT_EQ(quorvel_element_attribute_count(t.element), 0u);
    EXPECT_EQ(quorvel_element_first_attribute(t.element), nullptr);
    // "a1" existed before the clearing, so a leftover index or cache entry would make this look
    // like a replacement and the chain would stay empty.
    ASSERT_EQ(quorvel_element_set_attribute(t.element, "a1", "new"), QUORVEL_OK);
    EXPECT_EQ(quorvel_element_attribute_count(t.element), 1u);
    EXPECT_EQ(chain_names(t.element), (Names{"a1"}));
    EXPECT_STREQ(quorvel_element_attribute(t.element, "a1"), "new");
  }
  EXPECT_EQ(quorvel_element_remove_all_attributes(nullptr), QUORVEL_ERROR_NULL);
}

TEST(AttributeAdd, DecodesReferencesAtOnceAndKeepsRefusedTextRaw) {
  AttrDoc t;
  QuorvelPool *pool = t.d()->pool;
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "a", 1, "a&amp;b", 7, pool), QUORVEL_OK);
  QuorvelAttribute *a = quorvel_element_first_attribute(t.element);
  EXPECT_STREQ(attribute_stored_value(a), "a&b");
  EXPECT_FALSE(a->hash & kAttributePending);
  // The decoded text has three characters and would fit in the record, yet a decoded value is kept
  // outside it.
  EXPECT_FALSE(a->value_length & kAttributeValueInPlace);

  quorvel_set_strict_mode(1);
  // The add succeeds even though decoding is refused: the text is stored as given and marked
  // pending.
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "b", 1, "x&bogus;", 8, pool), QUORVEL_OK);
  quorvel_set_strict_mode(0);
  QuorvelAttribute *b = quorvel_attribute_next(a);
  EXPECT_STREQ(attribute_stored_value(b), "x&bogus;");
  EXPECT_TRUE(b->hash & kAttributePending);

  // No duplicate check; the name bytes are taken by length.
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "p:aXYZ", 3, "1", 1, pool), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "a", 1, "second", 6, pool), QUORVEL_OK);
  EXPECT_EQ(chain_names(t.element), (Names{"a", "b", "p:a", "a"}));
  EXPECT_EQ(quorvel_element_attribute_count(t.element), 4u);
  // The prefix is taken from the name itself, since nothing in this test declares p.
  EXPECT_STREQ(quorvel_attribute_prefix(quorvel_element_get_attribute_by_name(t.element, "p:a")), "p");

  // This call has one error code for all of these refusals: a null element, a null or empty name,
  // and a null pool.
  EXPECT_EQ(quorvel_element_add_attribute(nullptr, "a", 1, "v", 1, pool), QUORVEL_ERROR_MEMORY);
  EXPECT_EQ(quorvel_element_add_attribute(t.element, nullptr, 1, "v", 1, pool), QUORVEL_ERROR_MEMORY);
  EXPECT_EQ(quorvel_element_add_attribute(t.element, "a", 0, "v", 1, pool), QUORVEL_ERROR_MEMORY);
  EXPECT_EQ(quorvel_element_add_attribute(t.element, "a", 1, "v", 1, nullptr), QUORVEL_ERROR_MEMORY);
}

TEST(AttributeAdd, InternedNamesAreShared) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  // The builder shares names through this table of the pool, so it has to be in place before the
  // first attribute is added.
  pool->intern_table = quorvel_hash_table_create(16, pool);
  QuorvelElement *a = quorvel_element_create_with_view("a", 1, pool);
  QuorvelElement *b = quorvel_element_create_with_view("b", 1, pool);
  ASSERT_EQ(quorvel_element_add_attribute(a, "class", 5, "x", 1, pool), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_attribute(b, "class", 5, "y", 1, pool), QUORVEL_OK);
  // Compares the pointers and not the text, so two equal copies of "class" would fail.
  EXPECT_EQ(quorvel_attribute_get_name(quorvel_element_first_attribute(a)),
            quorvel_attribute_get_name(quorvel_element_first_attribute(b)));
  quorvel_pool_destroy(pool);
}

TEST(AttributeAdd, AddingAfterSettingKeepsTheChainWhole) {
  // The setters remember the last attribute they appended; a builder that
  // adds behind it must not make the next set cut the chain.
  AttrDoc t;
  quorvel_element_set_attribute(t.element, "a", "1");
  quorvel_element_add_attribute(t.element, "b", 1, "2", 1, t.d()->pool);
  quorvel_element_set_attribute(t.element, "c", "3");
  EXPECT_EQ(chain_names(t.element), (Names{"a", "b", "c"}));
}

TEST(AttributeLinks, FarApartRecordsAreLinkedThroughTheOverflowTable) {
  AttrDoc t;
  // Two records half a megabyte apart: out of reach of 16 bits of 8 bytes.
  std::vector<uint64_t> memory((1u << 20) / 8, 0);
  auto *near = reinterpret_cast<QuorvelAttribute *>(memory.data());
  // Half of the 131072 entries is 65536 units, one more than a 16-bit distance can express.
  auto *far = reinterpret_cast<QuorvelAttribute *>(memory.data() + memory.size() / 2);
  ASSERT_TRUE(attribute_link_next(near, far, t.d()));
  // The field holds only a marker; the real target is in the overflow table, which attribute_next
  // asks when it sees the marker.
  EXPECT_EQ(near->next, kLink16Overflow);
  EXPECT_EQ(attribute_next(near), far);
  // Near targets are plain distances in 8-byte units.
  ASSERT_TRUE(attribute_link_next(near, near + 1, t.d()));
  // The next record starts 5 * 8 = 40 bytes further on.
  EXPECT_EQ(near->next, 5);
  // Links far again, so an overflow entry exists at the moment the document is destroyed.
  ASSERT_TRUE(attribute_link_next(near, far, t.d()));
  t.doc.reset();
  // The entry belonged to the document and went with it.
  EXPECT_EQ(overflow_lookup(&near->next), nullptr);
}

TEST(AttributeLinks, AChainAcrossDistantPoolsReadsInOrder) {
  AttrDoc t;
  // A pool of large pages lies away from the document's memory.
  QuorvelPool *distant = quorvel_pool_create_with_page_size(size_t{4} << 20);
  std::vector<char> filler(size_t{1} << 20, 'x');
  filler.back() = '\0';
  quorvel_element_set_attribute(t.element, "a", "1");
  // The length leaves out the terminator written at the end of the filler. The record for "b"
  // comes from the distant pool, its neighbours from the document's memory, so the links into and
  // out of it both cross the gap.
  ASSERT_EQ(quorvel_element_add_attribute(t.element, "b", 1, filler.data(), filler.size() - 1, distant), 0);
  ASSERT_EQ(quorvel_element_set_attribute(t.element, "c", "3"), QUORVEL_OK);
  EXPECT_EQ(chain_names(t.element), (Names{"a", "b", "c"}));
  EXPECT_STREQ(quorvel_element_attribute(t.element, "c"), "3");
  // The document goes first because its chain still runs through a record in the distant pool.
  t.doc.reset();
  quorvel_pool_destroy(distant);
}

}  // namespace
