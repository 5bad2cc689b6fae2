// Document-bound element creation: names and prefixes, the back-pointer to
// the document, element slabs and name blocks, the per-thread recycling of
// their blocks, and the calls built on creation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/element_slabs.h"
#include "core/tree/root_registry.h"
#include "core/memory/slab_recycle.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

// Starts from empty recycle lists so that block counts are exact.
class DocumentBoundCreate : public ::testing::Test {
 protected:
  void SetUp() override { slab_recycle_lists_release(); }
  // A test's documents are locals of its body, so they are already destroyed when this runs, and
  // the blocks they gave back are dropped before the next test on this thread.
  void TearDown() override { slab_recycle_lists_release(); }
};

// One row of the split table: the name passed in and the two parts expected back. Where prefix is
// null, local repeats the whole name.
struct NameCase {
  const char *name;
  const char *local;
  const char *prefix;  // nullptr = none
};

// The first colon splits a name only if text stands on both sides of it: "a:b:c" gives "a" and
// "b:c", while "a:" and ":ab" stay whole. A colon too far into a long name does not split it
// either.
TEST_F(DocumentBoundCreate, SplitsPrefixedNamesAndKeepsOthersWhole) {
  std::string long_name(300, 'b');
  // Swaps 151 characters for 151, so the length stays 300: 150 of 'a', the colon at index 150,
  // then 149 of 'b'. The table below keeps a pointer into this string, so it must not change after
  // this.
  long_name.replace(0, 151, std::string(150, 'a').append(":"));
  const NameCase cases[] = {
      {"p:item", "item", "p"}, {"a:", "a:", nullptr},   {"ab", "ab", nullptr},        {":ab", ":ab", nullptr},
      {"a:b:c", "b:c", "a"},   {"x", "x", nullptr},     {long_name.c_str(), long_name.c_str(), nullptr},
  };
  DocPtr doc(quorvel_document_create());
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Names that are not QNames are refused by the public call; the
    // library's own holder elements still split them this way.
    const bool qname = std::strcmp(c.name, "a:") != 0 && std::strcmp(c.name, ":ab") != 0 &&
                       std::strcmp(c.name, "a:b:c") != 0;
    EXPECT_EQ(quorvel_element_create(doc.get(), c.name) != nullptr, qname);
    // Made through the unchecked call so that names the public call refuses still show how they
    // split.
    QuorvelElement *e = element_create_unchecked(doc.get(), c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(quorvel_element_get_name(e), c.local);
    if (c.prefix) {
      EXPECT_STREQ(quorvel_element_get_prefix(e), c.prefix);
    } else {
      EXPECT_EQ(quorvel_element_get_prefix(e), nullptr);
    }
    size_t local_length = std::strlen(c.local);
    // The stored length saturates: the 300-byte name records 255, so 255 means "255 or more" and
    // not an exact length.
    EXPECT_EQ(e->name_length, local_length < 255 ? local_length : 255);
    // The hash covers the local part alone and its full length, not the capped one, so "p:item"
    // hashes like "item".
    EXPECT_EQ(e->name_hash, element_name_hash(c.local, local_length));
    EXPECT_EQ(quorvel_element_get_document(e), doc.get());
    EXPECT_EQ(element_parent(e), nullptr);
    EXPECT_EQ(element_first_child(e), nullptr);
    EXPECT_EQ(e->attribute_count, 0u);
  }
}

TEST_F(DocumentBoundCreate, DetachedElementFindsItsDocumentThroughTheBackPointer) {
  DocPtr doc(quorvel_document_create());
  QuorvelElement *e = quorvel_element_create(doc.get(), "p:item");
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags2 & kElementNameBackPointer);
  EXPECT_FALSE(e->flags2 & kElementRegistered);
  // An empty registry shows that the document lookup on the next line cannot have come from there.
  // This has to be checked before the long-named element is made.
  EXPECT_EQ(doc->registry_entries, nullptr);
  EXPECT_EQ(quorvel_element_get_document(e), doc.get());
  // Names of 255 bytes or more live in the pool and go through the registry.
  QuorvelElement *long_named = quorvel_element_create(doc.get(), std::string(255, 'n').c_str());
  ASSERT_NE(long_named, nullptr);
  EXPECT_FALSE(long_named->flags2 & kElementNameBackPointer);
  EXPECT_EQ(quorvel_element_get_document(long_named), doc.get());
}

TEST_F(DocumentBoundCreate, RefusesMissingArguments) {
  DocPtr doc(quorvel_document_create());
  EXPECT_EQ(quorvel_element_create(nullptr, "a"), nullptr);
  EXPECT_EQ(quorvel_element_create(doc.get(), nullptr), nullptr);
  // An empty name is refused just as a null one is.
  EXPECT_EQ(quorvel_element_create(doc.get(), ""), nullptr);
  EXPECT_EQ(quorvel_element_create_child(nullptr, "a"), nullptr);
  EXPECT_EQ(quorvel_element_new_with_attributes(nullptr, "a", nullptr, nullptr, 0), nullptr);
}

// 1,025 elements are the fewest that need a second slab: indexes 0 to 1023 fill the first and
// index 1024 opens the next.
TEST_F(DocumentBoundCreate, ElementsOfOneDocumentFillSlabsOfAThousandAndTwentyFour) {
  DocPtr doc(quorvel_document_create());
  QuorvelElement *first = nullptr;
  for (int i = 0; i < 1025; ++i) {
    QuorvelElement *e = quorvel_element_create(doc.get(), "item");
    ASSERT_NE(e, nullptr);
    if (i == 0) first = e;
    // The first 1,024 share the first slab, laid out one after another.
    if (i < 1024) {
      EXPECT_EQ(e, first + i);
    }
  }
  int slabs = 0;
  // The first word of each slab points to the next one, and null ends the chain.
  for (void *slab = doc->element_slabs.head; slab; slab = *static_cast<void **>(slab)) ++slabs;
  EXPECT_EQ(slabs, 2);
}

// The first document's slab addresses are noted while it is alive. Once it is gone they are only
// compared, never read through.
TEST_F(DocumentBoundCreate, FreedDocumentsHandTheirBlocksToTheNextDocumentOfTheThread) {
  const uint64_t slab_size = slab_block_size(SlabBlock::kElementSlab);
  void *first_slabs[2] = {};
  {
    DocPtr doc(quorvel_document_create());
    for (int i = 0; i < 1025; ++i) ASSERT_NE(quorvel_element_create(doc.get(), "item"), nullptr);
    first_slabs[0] = doc->element_slabs.head;
    first_slabs[1] = *static_cast<void **>(first_slabs[0]);
  }
  // Read after the scope above has closed, because the blocks reach the lists only when the
  // document is destroyed.
  SlabRecycleTotals held = slab_recycle_totals();
  EXPECT_EQ(held.element_slabs, 2 * slab_size);
  EXPECT_GT(held.name_blocks, 0u);

  DocPtr doc(quorvel_document_create());
  for (int i = 0; i < 1025; ++i) ASSERT_NE(quorvel_element_create(doc.get(), "item"), nullptr);
  // Zero held bytes mean that the second document took both slabs from the list; a freshly
  // allocated slab would have left one behind.
  EXPECT_EQ(slab_recycle_totals().element_slabs, 0u);
  EXPECT_EQ(slab_recycle_totals().name_blocks, 0u);
  void *second_slabs[2] = {doc->element_slabs.head, *static_cast<void **>(doc->element_slabs.head)};
  // Taken from the head of the list: the slab given back last comes first.
  EXPECT_TRUE((second_slabs[0] == first_slabs[0] && second_slabs[1] == first_slabs[1]) ||
              (second_slabs[0] == first_slabs[1] && second_slabs[1] == first_slabs[0]));
}

// The list takes a slab as long as its total is still below the cap, so it may end over it by less
// than one slab. At 49,160 bytes each, 170 slabs make 8,357,200, under 8,388,608, and the 171st
// brings 8,406,360, where it stops.
TEST_F(DocumentBoundCreate, RecycleListsStopAtTheirCap) {
  // 200 slabs of 49,160 bytes pass the 8 MiB cap of the element-slab list.
  {
    DocPtr doc(quorvel_document_create());
    for (int i = 0; i < 200 * 1024; ++i) ASSERT_NE(quorvel_element_create(doc.get(), "i"), nullptr);
  }
  uint64_t held = slab_recycle_totals().element_slabs;
  EXPECT_GE(held, uint64_t{8} << 20);
  EXPECT_LT(held, (uint64_t{8} << 20) + slab_block_size(SlabBlock::kElementSlab));
}

TEST_F(DocumentBoundCreate, ThreadsKeepTheirOwnListsAndReleaseThemWhenTheyEnd) {
  // The sanitizer build reports the blocks as leaked if the thread's end
  // does not release them.
  SlabRecycleTotals in_thread{};
  std::thread worker([&] {
    {
      DocPtr doc(quorvel_document_create());
      for (int i = 0; i < 3000; ++i) quorvel_element_create(doc.get(), "item");
      // This element is number 3,001, which still fits the three slabs (3 * 1,024 = 3,072)
      // expected below. Its single attribute accounts for the one attribute block.
      quorvel_element_set_attribute(quorvel_element_create(doc.get(), "a"), "name", "a value of some length");
    }
    // Taken inside the worker, since the totals are those of the calling thread, and after its
    // document is gone.
    in_thread = slab_recycle_totals();
  });
  // The join must come before in_thread is read, as the worker writes it without a lock.
  worker.join();
  EXPECT_EQ(in_thread.element_slabs, 3 * slab_block_size(SlabBlock::kElementSlab));
  EXPECT_EQ(in_thread.attribute_blocks, slab_block_size(SlabBlock::kAttributeBlock));
  EXPECT_GT(in_thread.name_blocks, 0u);
  // The worker's blocks never show up in this thread's totals, which SetUp left at zero.
  EXPECT_EQ(slab_recycle_totals().element_slabs, 0u);
}

// The limit counts the text without its terminator: 1,023 characters are copied, and one more
// gives null instead of a shortened copy.
TEST_F(DocumentBoundCreate, MutStrCarveTakesStringsUpToAThousandAndTwentyThreeBytes) {
  DocPtr doc(quorvel_document_create());
  std::string text(1023, 'x');
  char *copy = mut_str_carve(doc.get(), text.c_str(), text.size());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy), text);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 8, 0u);
  text.push_back('x');
  EXPECT_EQ(mut_str_carve(doc.get(), text.c_str(), text.size()), nullptr);
  // Short strings pack 8-byte aligned: a 5-byte string takes 16 bytes.
  char *a = mut_str_carve(doc.get(), "abcde", 5);
  char *b = mut_str_carve(doc.get(), "fghij", 5);
  EXPECT_STREQ(a, "abcde");
  EXPECT_STREQ(b, "fghij");
  // Five characters and a terminator would fit in 8 bytes, so a distance of 16 shows that each
  // string takes 8 more. The check needs both carves to come one after the other from the same
  // block.
  EXPECT_EQ(b - a, 16);
}

TEST_F(DocumentBoundCreate, NewWithAttributesSetsThemInOrder) {
  DocPtr doc(quorvel_document_create());
  const char *names[] = {"a", "b", "c"};
  const char *values[] = {"1", nullptr, "3"};
  QuorvelElement *e = quorvel_element_new_with_attributes(doc.get(), "e", names, values, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(quorvel_element_attribute_count(e), 3u);
  EXPECT_STREQ(quorvel_element_attribute_name_at(e, 2), "c");
  // A null entry among the values sets the attribute to an empty string; it does not skip it.
  EXPECT_STREQ(quorvel_element_attribute(e, "b"), "");

  // Without a values array every attribute is empty. The count of 2 leaves the third name unused.
  QuorvelElement *no_values = quorvel_element_new_with_attributes(doc.get(), "e", names, nullptr, 2);
  ASSERT_NE(no_values, nullptr);
  EXPECT_EQ(quorvel_element_attribute_count(no_values), 2u);
  EXPECT_STREQ(quorvel_element_attribute(no_values, "a"), "");
  EXPECT_STREQ(quorvel_element_attribute(no_values, "b"), "");

  // A null names array is accepted only with a count of zero; the next call shows it refused with
  // a count of one.
  EXPECT_NE(quorvel_element_new_with_attributes(doc.get(), "e", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(quorvel_element_new_with_attributes(doc.get(), "e", nullptr, values, 1), nullptr);
  const char *with_hole[] = {"a", nullptr};
  // One null name refuses the whole call, even though the name before it is valid.
  EXPECT_EQ(quorvel_element_new_with_attributes(doc.get(), "e", with_hole, nullptr, 2), nullptr);
}

TEST_F(DocumentBoundCreate, CreateChildAppendsAndRecordsTheChange) {
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("root", &root));
  // A prefix the parent's scope does not bind is refused.
  EXPECT_EQ(quorvel_element_create_child(root, "p:b"), nullptr);
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "p", "urn:p"), QUORVEL_OK);
  // Read after the namespace definition, so that the difference of 2 below covers the two created
  // children alone.
  uint32_t counter = doc->mutation_counter;
  QuorvelElement *a = quorvel_element_create_child(root, "a");
  QuorvelElement *b = quorvel_element_create_child(root, "p:b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(element_first_child(root), &a->header);
  EXPECT_EQ(quorvel_elem_last_child(root), &b->header);
  // Exactly two children also shows that the refused "p:b" above linked nothing into the root.
  EXPECT_EQ(root->child_count, 2u);
  EXPECT_EQ(element_parent(b), root);
  EXPECT_EQ(doc->mutation_counter, counter + 2);
  EXPECT_EQ(quorvel_element_get_document(b), doc.get());
  // A parent without document has nowhere to create the child.
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  QuorvelElement *orphan = quorvel_element_create_with_view("o", 1, pool);
  EXPECT_EQ(quorvel_element_create_child(orphan, "c"), nullptr);
  // Destroyed last, because the orphan was created from this pool and must not be used afterwards.
  quorvel_pool_destroy(pool);
}

}  // namespace
