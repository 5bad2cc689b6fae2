// The function registry: find-or-append, lookup by exact name, growth and
// dropped registrations when memory runs out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/alloc_failure.h"
#include "xpath/eval/function_registry.h"

namespace {

// Exercises a registry that maps function names to handlers through its C entry points, and reads
// its count, capacity and entries directly. Two handlers that return null serve as distinguishable
// addresses; no test here calls them. Most tests start from a zero-filled registry whose memory
// they release themselves, while the standard registry is shared and left alone.
QuorvelXPathResult *handler_a(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) {
  return nullptr;
}
QuorvelXPathResult *handler_b(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) {
  return nullptr;
}

struct RegistryHolder {
  // Zero-filled memory is a valid empty registry: no entries, count 0, capacity 0. The first
  // registration allocates the array.
  XPathRegistry *registry = static_cast<XPathRegistry *>(std::calloc(1, sizeof(XPathRegistry)));
  ~RegistryHolder() {
    // Frees the array but not the names in it, which belong to whoever registered them.
    std::free(registry->entries);
    std::free(registry);
  }
};

TEST(FunctionRegistry, RegisterReplacesInPlaceAndAppendsInOrder) {
  RegistryHolder holder;
  XPathRegistry *r = holder.registry;
  int data = 0;
  xpath_function_registry_register_ud(r, "f", handler_a, 1, 2, nullptr);
  xpath_function_registry_register_ud(r, "g", handler_a, 0, -1, nullptr);
  EXPECT_EQ(r->count, 2u);
  EXPECT_EQ(r->capacity, 8u);
  // Registering "f" again overwrites slot 0, so count stays 2 and "g" keeps index 1.
  xpath_function_registry_register_ud(r, "f", handler_b, 3, 4, &data);
  ASSERT_EQ(r->count, 2u);
  EXPECT_STREQ(r->entries[0].name, "f");
  EXPECT_EQ(r->entries[0].handler, handler_b);
  EXPECT_EQ(r->entries[0].min_args, 3);
  EXPECT_EQ(r->entries[0].max_args, 4);
  EXPECT_EQ(r->entries[0].user_data, &data);
  EXPECT_STREQ(r->entries[1].name, "g");
}

TEST(FunctionRegistry, GrowsByDoublingAndFindsEveryName) {
  RegistryHolder holder;
  std::vector<std::string> names;
  // Twenty names take the capacity from 8 to 16 to 32. The vector is filled before registration
  // starts, because later growth could move the strings and change their c_str() addresses.
  for (int i = 0; i < 20; ++i) names.push_back("fn" + std::to_string(i));
  for (const std::string &n : names)
    xpath_function_registry_register_ud(holder.registry, n.c_str(), handler_a, 0, 0, nullptr);
  EXPECT_EQ(holder.registry->count, 20u);
  EXPECT_EQ(holder.registry->capacity, 32u);
  for (const std::string &n : names) {
    const XPathFunctionEntry *e = xpath_function_registry_get(holder.registry, n.c_str());
    ASSERT_NE(e, nullptr) << n;
    // Compares addresses, not text: the entry holds the caller's own pointer, so a name must
    // outlive the registry's use of it.
    EXPECT_EQ(e->name, n.c_str());
  }
  // Byte-for-byte names: a prefix or a longer name is another function.
  EXPECT_EQ(xpath_function_registry_get(holder.registry, "fn"), nullptr);
  EXPECT_EQ(xpath_function_registry_get(holder.registry, "fn10x"), nullptr);
}

TEST(FunctionRegistry, NullArgumentsDoNothing) {
  RegistryHolder holder;
  xpath_function_registry_register_ud(nullptr, "f", handler_a, 0, 0, nullptr);
  xpath_function_registry_register_ud(holder.registry, nullptr, handler_a, 0, 0, nullptr);
  xpath_function_registry_register_ud(holder.registry, "f", nullptr, 0, 0, nullptr);
  EXPECT_EQ(holder.registry->count, 0u);
  EXPECT_EQ(xpath_function_registry_get(nullptr, "f"), nullptr);
  EXPECT_EQ(xpath_function_registry_get(holder.registry, nullptr), nullptr);
  xpath_function_registry_free(nullptr);
}

TEST(FunctionRegistry, StandardRegistryIsMadeOnceAndShared) {
  XPathRegistry *first = xpath_function_registry_get_standard();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(xpath_function_registry_get_standard(), first);
}

TEST(FunctionRegistry, GrowthFailureDropsTheRegistrationOnly) {
  qvtest::run_with_alloc_failures([](long failing) {
    auto *r = static_cast<XPathRegistry *>(std::calloc(1, sizeof(XPathRegistry)));
    // Ten calls alternate between two names, so they leave two entries, and "x" makes three. A
    // dropped call can be made good by a later one with the same name.
    for (int i = 0; i < 10; ++i)
      xpath_function_registry_register_ud(r, i % 2 ? "odd" : "even", handler_a, i, i, nullptr);
    xpath_function_registry_register_ud(r, "x", handler_a, 0, 0, nullptr);
    // A failed growth must not leave a counted slot without a name.
    for (uint64_t i = 0; i < r->count; ++i) EXPECT_NE(r->entries[i].name, nullptr);
    if (failing == 0) EXPECT_EQ(r->count, 3u);
    else EXPECT_LE(r->count, 3u);
    std::free(r->entries);
    std::free(r);
  });
}

}  // namespace
