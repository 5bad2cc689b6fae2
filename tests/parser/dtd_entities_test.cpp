/*
 * Checks how general entities are declared in a QuorvelDtd and looked up again. The first test
 * builds a DTD in a pool and walks it through duplicates, a shadowed predefined name, an external
 * entity and bad arguments. The second looks up the predefined names with no DTD at all. The last
 * repeats creation and declaration while allocations fail, where a refused declaration must leave
 * nothing to be found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "support/alloc_failure.h"

namespace {

// Null name or text is passed on with length 0, so the null reaches the declaring function instead
// of crashing in strlen.
int add(QuorvelDtd *dtd, const char *name, const char *text) {
  return dtd_add_internal_entity(dtd, name, name ? std::strlen(name) : 0, text, text ? std::strlen(text) : 0);
}

TEST(DtdEntities, CreateLookupAndFirstDeclarationWins) {
  EXPECT_EQ(quorvel_dtd_create(nullptr), nullptr);
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  ASSERT_NE(pool, nullptr);
  QuorvelDtd *dtd = quorvel_dtd_create(pool);
  ASSERT_NE(dtd, nullptr);
  EXPECT_EQ(dtd->pool, pool);
  EXPECT_EQ(dtd->owns_pool, 0);
  ASSERT_TRUE(dtd->entities && dtd->elements && dtd->notations && dtd->attributes);
  EXPECT_EQ(dtd->entities->bucket_count, 128u);
  EXPECT_EQ(dtd->elements->bucket_count, 64u);
  EXPECT_EQ(dtd->notations->bucket_count, 32u);
  EXPECT_EQ(dtd->attributes->bucket_count, 128u);

  EXPECT_EQ(add(dtd, "e", "first"), 0);
  EXPECT_EQ(add(dtd, "e", "second"), 0);
  EXPECT_EQ(add(dtd, "lt", "shadowed"), 0);
  // Three calls returned 0 but two records exist: the repeated "e" is ignored without an error,
  // while "lt" is stored even though lookup never reaches it.
  EXPECT_EQ(dtd->entity_count, 2u);
  EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd, "e"), "first");
  EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd, "lt"), "<");  // predefined come first
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd, "E"), nullptr);
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd, "ee"), nullptr);
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd, nullptr), nullptr);

  // The declaration keeps its name behind the record, and external
  // entities have no replacement to offer.
  auto *declaration = static_cast<DtdEntityDeclaration *>(quorvel_hash_table_get(dtd->entities, "e", 1));
  ASSERT_NE(declaration, nullptr);
  EXPECT_STREQ(declaration->name, "e");
  // Changing the kind in place turns the found record into an external one, so the same lookup
  // that gave "first" now gives null.
  declaration->kind = 1;
  EXPECT_EQ(quorvel_dtd_lookup_entity(dtd, "e"), nullptr);

  EXPECT_EQ(add(nullptr, "x", "y"), -1);
  EXPECT_EQ(add(dtd, nullptr, "y"), -1);
  EXPECT_EQ(add(dtd, "x", nullptr), -1);
  EXPECT_EQ(add(dtd, "", "y"), -1);
  quorvel_pool_destroy(pool);
}

TEST(DtdEntities, PredefinedWithoutDtd) {
  const struct {
    const char *name;
    const char *replacement;
  } cases[] = {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}};
  for (const auto &c : cases) EXPECT_STREQ(quorvel_dtd_lookup_entity(nullptr, c.name), c.replacement);
  EXPECT_EQ(quorvel_dtd_lookup_entity(nullptr, "nbsp"), nullptr);
  EXPECT_EQ(quorvel_dtd_lookup_entity(nullptr, "l"), nullptr);
}

TEST(DtdEntities, CreateAndDeclareUnderAllocationFailures) {
  EXPECT_GT(qvtest::run_with_alloc_failures([](long failing) {
    QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
    if (!pool) return;
    QuorvelDtd *dtd = quorvel_dtd_create(pool);
    if (!dtd) {
      EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
    } else {
      // Enough declarations to make the entity table grow.
      for (int i = 0; i < 200; ++i) {
        std::string name = "entity" + std::to_string(i);
        if (dtd_add_internal_entity(dtd, name.data(), name.size(), "text", 4) != 0) {
          EXPECT_TRUE(failing > 0 && qvtest::alloc_failure_fired());
          // Each name is new, so a hit here could only come from the declaration that just failed.
          EXPECT_EQ(quorvel_dtd_lookup_entity(dtd, name.c_str()), nullptr);
          break;
        }
        EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd, name.c_str()), "text");
      }
    }
    quorvel_pool_destroy(pool);
  }), 0);
}

}  // namespace
