#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cache_support.h"
#include "support/alloc_failure.h"

namespace {

using namespace xpathtest;

TEST(ExpressionCache, HashIsFnv1aWithZeroReplaced) {
  EXPECT_EQ(xpath_cache_hash("", 0), 2166136261u);
  EXPECT_EQ(xpath_cache_hash("a", 1), 0xE40C292Cu);
  // This text's FNV-1a hash is 0; it is stored and found under 1.
  EXPECT_EQ(xpath_cache_hash("ppkttia", 7), 1u);
  XPathAstNode *tree = insert("ppkttia");
  ASSERT_NE(tree, nullptr);
  XPathCacheLookup found{};
  EXPECT_EQ(xpath_ast_cache_get("ppkttia", 7, &found), 1);
  EXPECT_EQ(found.tree, tree);
  xpath_ast_cache_release(tree);
  xpath_ast_cache_release(tree);
}

TEST(ExpressionCache, EqualTextsShareOneTree) {
  const std::string text = text_for_slot(3);
  XPathAstNode *first = insert(text);
  XPathAstNode *second = insert(text);  // its own new tree is freed
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(xpath_ast_cache_references(first), 2);
  xpath_ast_cache_release(first);
  xpath_ast_cache_release(first);
  EXPECT_EQ(xpath_ast_cache_references(first), 0);
  xpath_ast_cache_release(first);  // never below 0
  EXPECT_EQ(xpath_ast_cache_references(first), 0);

  // At 0 references the entry stays and the next lookup takes it again.
  XPathCacheLookup found{};
  EXPECT_EQ(xpath_ast_cache_get(text.data(), text.size(), &found), 1);
  EXPECT_EQ(found.tree, first);
  EXPECT_EQ(found.bytecode, nullptr);
  EXPECT_EQ(xpath_ast_cache_references(first), 1);
  xpath_ast_cache_release(first);
}

TEST(ExpressionCache, LookupMissesAndArguments) {
  XPathCacheLookup found{reinterpret_cast<XPathAstNode *>(1), nullptr};
  const std::string text = text_for_slot(5);
  EXPECT_EQ(xpath_ast_cache_get(text.data(), text.size(), &found), 0);
  EXPECT_EQ(found.tree, nullptr);
  EXPECT_EQ(xpath_ast_cache_get(nullptr, 3, &found), 0);
  EXPECT_EQ(xpath_ast_cache_get("a", 0, &found), 0);
  // Insertion without a text, or without a tree, caches nothing.
  XPathAstNode *tree = tree_for("a");
  EXPECT_EQ(xpath_ast_cache_insert(nullptr, 1, tree), tree);
  EXPECT_EQ(xpath_ast_cache_insert("a", 0, tree), tree);
  EXPECT_EQ(xpath_ast_cache_references(tree), -1);
  ast_node_free(tree);
  EXPECT_EQ(xpath_ast_cache_insert("a", 1, nullptr), nullptr);
  xpath_ast_cache_release(nullptr);
}

// Texts are matched by their bytes, not by hash or prefix: a lookup never
// answers with another text's tree. (Equal hashes share a home slot, so in a
// full table the later text evicts the earlier one.)
TEST(ExpressionCache, PrefixesAndEqualHashesAreTextsOfTheirOwn) {
  // "c693596" and "c1170850" have the same FNV-1a hash.
  ASSERT_EQ(xpath_cache_hash("c693596", 7), xpath_cache_hash("c1170850", 8));
  const char *texts[] = {"c693596", "c1170850", "c69359", "c6935966"};
  XPathAstNode *trees[4];
  for (int i = 0; i < 4; ++i) {
    trees[i] = insert(texts[i]);
    XPathCacheLookup found{};
    ASSERT_EQ(xpath_ast_cache_get(texts[i], std::strlen(texts[i]), &found), 1) << texts[i];
    EXPECT_EQ(found.tree, trees[i]) << texts[i];
    xpath_ast_cache_release(found.tree);
  }
  for (int i = 0; i < 4; ++i) {
    XPathCacheLookup found{};
    if (xpath_ast_cache_get(texts[i], std::strlen(texts[i]), &found)) {
      EXPECT_EQ(found.tree, trees[i]) << texts[i];
      xpath_ast_cache_release(found.tree);
    }
    for (int j = 0; j < i; ++j) EXPECT_NE(trees[i], trees[j]);
  }
  for (XPathAstNode *tree : trees) xpath_ast_cache_release(tree);
}

// With the table full, a new text takes the slot at its hash mod 16; the
// entry there, still referenced, lives on in the retired list until its
// last reference goes.
TEST(ExpressionCache, EvictionRetiresReferencedEntries) {
  std::string texts[kXPathCacheSlots];
  fill_table(texts);
  XPathCacheLookup held{};
  ASSERT_EQ(xpath_ast_cache_get(texts[6].data(), texts[6].size(), &held), 1);
  ASSERT_EQ(xpath_ast_cache_slot_of(held.tree), 6);

  XPathAstNode *newcomer = insert(text_for_slot(6));
  ASSERT_NE(newcomer, nullptr);
  EXPECT_EQ(xpath_ast_cache_slot_of(newcomer), 6);
  EXPECT_TRUE(xpath_ast_cache_is_retired(held.tree));
  EXPECT_EQ(xpath_ast_cache_references(held.tree), 1);
  XPathCacheLookup missing{};
  EXPECT_EQ(xpath_ast_cache_get(texts[6].data(), texts[6].size(), &missing), 0);
  // The retired tree is intact while held.
  EXPECT_EQ(held.tree->kind, uint32_t{XPATH_AST_STEP});
  xpath_ast_cache_release(held.tree);
  EXPECT_EQ(xpath_ast_cache_references(held.tree), -1);

  // An entry without references is freed at once when evicted.
  XPathAstNode *unheld = nullptr;
  {
    XPathCacheLookup found{};
    ASSERT_EQ(xpath_ast_cache_get(texts[7].data(), texts[7].size(), &found), 1);
    unheld = found.tree;
    xpath_ast_cache_release(unheld);
  }
  XPathAstNode *replacing = insert(text_for_slot(7));
  EXPECT_EQ(xpath_ast_cache_slot_of(replacing), 7);
  EXPECT_EQ(xpath_ast_cache_references(unheld), -1);
  xpath_ast_cache_release(newcomer);
  xpath_ast_cache_release(replacing);
}

TEST(ExpressionCache, StoringBytecodeTwiceKeepsTheFirst) {
  XPathAstNode *tree = insert(text_for_slot(9));
  long released = g_programs_released;
  XPathProgram *first = new_program();
  xpath_ast_cache_store_bc(tree, first, release_program);
  xpath_ast_cache_store_bc(tree, new_program(), release_program);
  EXPECT_EQ(g_programs_released, released + 1);
  xpath_ast_cache_store_bc(tree, nullptr, release_program);  // ignored
  XPathProgram *acquired = xpath_ast_cache_acquire_bc(tree);
  EXPECT_EQ(acquired, first);
  EXPECT_EQ(xpath_ast_cache_references(tree), 2);
  xpath_ast_cache_release(tree);
  // A tree the cache does not hold takes no program.
  XPathAstNode *stranger = tree_for("stranger");
  xpath_ast_cache_store_bc(stranger, new_program(), release_program);
  EXPECT_EQ(g_programs_released, released + 2);
  EXPECT_EQ(xpath_ast_cache_acquire_bc(stranger), nullptr);
  ast_node_free(stranger);
  xpath_ast_cache_release(tree);
}

// A program belongs to the tree it was compiled from. A holder whose entry
// was evicted, while the same text was cached again with a new tree, stores
// and finds its program with its own (retired) tree, and a run's reference
// keeps the program alive through an eviction.
TEST(ExpressionCache, ProgramsFollowTheirTreeThroughEviction) {
  std::string texts[kXPathCacheSlots];
  fill_table(texts);
  XPathCacheLookup handle{};
  ASSERT_EQ(xpath_ast_cache_get(texts[2].data(), texts[2].size(), &handle), 1);
  xpath_ast_cache_release(insert(text_for_slot(2)));  // evicts: the handle's tree retires
  ASSERT_TRUE(xpath_ast_cache_is_retired(handle.tree));
  XPathAstNode *again = insert(texts[2]);  // the same text, cached anew
  ASSERT_NE(again, handle.tree);

  long released = g_programs_released;
  XPathProgram *own = new_program();
  xpath_ast_cache_store_bc(handle.tree, own, release_program);
  XPathCacheLookup fresh{};
  ASSERT_EQ(xpath_ast_cache_get(texts[2].data(), texts[2].size(), &fresh), 1);
  EXPECT_EQ(fresh.tree, again);
  EXPECT_EQ(fresh.bytecode, nullptr);  // not the retired tree's program
  xpath_ast_cache_release(fresh.tree);
  EXPECT_EQ(xpath_ast_cache_acquire_bc(again), nullptr);

  // A run holds the retired program; the handle goes; the program stays
  // until the run ends.
  EXPECT_EQ(xpath_ast_cache_acquire_bc(handle.tree), own);
  xpath_ast_cache_release(handle.tree);
  EXPECT_EQ(g_programs_released, released);
  EXPECT_EQ(*reinterpret_cast<int *>(own), 7);
  xpath_ast_cache_release(handle.tree);
  EXPECT_EQ(g_programs_released, released + 1);

  // A live entry's program held by a run survives the entry's eviction.
  XPathProgram *live = new_program();
  xpath_ast_cache_store_bc(again, live, release_program);
  xpath_ast_cache_release(again);
  ASSERT_EQ(xpath_ast_cache_acquire_bc(again), live);
  xpath_ast_cache_release(insert(text_for_slot(xpath_ast_cache_slot_of(again))));
  EXPECT_TRUE(xpath_ast_cache_is_retired(again));
  EXPECT_EQ(g_programs_released, released + 1);
  xpath_ast_cache_release(again);
  EXPECT_EQ(g_programs_released, released + 2);
}

// A failed insertion leaves the table as it was and frees the tree.
TEST(ExpressionCache, InsertionUnderAllocationFailure) {
  std::string texts[kXPathCacheSlots];
  fill_table(texts);
  XPathCacheLookup held{};
  ASSERT_EQ(xpath_ast_cache_get(texts[4].data(), texts[4].size(), &held), 1);
  const std::string text = text_for_slot(4);
  qvtest::run_with_alloc_failures([&](long failing) {
    XPathAstNode *tree = tree_for(text);
    if (!tree) return;  // the parse itself failed
    XPathAstNode *cached = xpath_ast_cache_insert(text.data(), text.size(), tree);
    if (failing != 0 && qvtest::alloc_failure_fired() && !cached) {
      EXPECT_EQ(xpath_ast_cache_slot_of(held.tree), 4);
      return;
    }
    ASSERT_NE(cached, nullptr);
    xpath_ast_cache_release(cached);
  });
  xpath_ast_cache_release(held.tree);
}

}  // namespace
