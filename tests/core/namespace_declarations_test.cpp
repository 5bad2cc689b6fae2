// Namespace declarations on elements: enumeration, adding and removing list
// entries, binding an element to a URI through a declared prefix, and the
// raw attribute list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/namespace_declarations.h"
#include "core/memory/pool.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::add_element;
using qvtest::DocPtr;
using qvtest::make_document;

// A three-level chain, root over mid over leaf, so a test can declare on one level and look up
// from another. root has to stay declared before doc: its null initializer runs first, and
// make_document then writes the real pointer through &root. With doc declared first, the
// initializer would overwrite that pointer with null.
struct Tree {
  Tree() : doc(make_document("root", &root)) {
    mid = add_element(doc.get(), root, "mid");
    leaf = add_element(doc.get(), mid, "leaf");
  }
  QuorvelElement *root = nullptr;
  QuorvelElement *mid = nullptr;
  QuorvelElement *leaf = nullptr;
  DocPtr doc;
};

// Flattens the declarations into one string so that count, order, prefixes and URIs are compared
// together. Each entry is written as prefix=uri plus a space, so expected strings end in a space.
// A null prefix prints as (default), while an empty non-null prefix prints nothing before the
// equals sign.
std::string describe(QuorvelElement *e) {
  std::string out;
  for (size_t i = 0; i < quorvel_element_namespace_count(e); ++i) {
    const char *prefix = quorvel_element_namespace_decl_prefix(e, i);
    out += prefix ? prefix : "(default)";
    out += '=';
    out += quorvel_element_namespace_decl_uri(e, i);
    out += ' ';
  }
  return out;
}

TEST(NamespaceDeclarations, ListEntriesInDeclarationOrder) {
  Tree t;
  ASSERT_EQ(quorvel_element_add_namespace_definition(t.leaf, "a", "urn:a"), QUORVEL_OK);
  // The empty prefix goes in as the default declaration and comes back as a null prefix, not as an
  // empty string.
  ASSERT_EQ(quorvel_element_add_namespace_definition(t.leaf, "", "urn:default"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_namespace_count(t.leaf), 2u);
  EXPECT_EQ(describe(t.leaf), "a=urn:a (default)=urn:default ");
  // Declaring on the leaf sets a mark on the whole document.
  EXPECT_EQ(t.doc->namespaces_used, 1);

  // The marker strings tell a null that was written from an output that was never touched: index 1
  // must overwrite prefix with null, and the calls that return 0 must leave both markers standing.
  const char *prefix = "untouched";
  const char *uri = "untouched";
  EXPECT_EQ(element_namespace_decl_at(t.leaf, 1, &prefix, &uri), 1);
  EXPECT_EQ(prefix, nullptr);
  EXPECT_STREQ(uri, "urn:default");
  prefix = uri = "untouched";
  // Index 2 equals the count, so it is the first index out of range.
  EXPECT_EQ(element_namespace_decl_at(t.leaf, 2, &prefix, &uri), 0);
  EXPECT_STREQ(prefix, "untouched");
  EXPECT_STREQ(uri, "untouched");
  EXPECT_EQ(element_namespace_decl_at(nullptr, 0, &prefix, &uri), 0);
  EXPECT_EQ(quorvel_element_namespace_decl_uri(t.leaf, 2), nullptr);
  EXPECT_EQ(quorvel_element_namespace_count(nullptr), 0u);
}

TEST(NamespaceDeclarations, DeclarationAttributesFollowTheListEntries) {
  Tree t;
  ASSERT_EQ(quorvel_element_add_namespace_definition(t.leaf, "a", "urn:a"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_default_namespace(t.leaf, "urn:default"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.leaf, "plain", "not a declaration"), QUORVEL_OK);
  // Set after an ordinary attribute on purpose: declarations have their own numbering, so "plain"
  // is skipped and b gets index 2, not 3.
  ASSERT_EQ(quorvel_element_set_attribute(t.leaf, "xmlns:b", "urn:b"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_namespace_count(t.leaf), 3u);
  EXPECT_EQ(describe(t.leaf), "a=urn:a (default)=urn:default b=urn:b ");
  const char *prefix = nullptr;
  const char *uri = nullptr;
  EXPECT_EQ(element_namespace_decl_at(t.leaf, 1, &prefix, &uri), 1);
  EXPECT_EQ(prefix, nullptr);
  // The element holds four entries of both sorts, but three are declarations, so index 3 is
  // already past the end.
  EXPECT_EQ(element_namespace_decl_at(t.leaf, 3, &prefix, &uri), 0);

  // "xmlns" is a default declaration; "xmlnsx" one with the empty prefix.
  ASSERT_EQ(quorvel_element_set_attribute(t.mid, "xmlns", "urn:m"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(t.mid, "xmlnsx", "urn:x"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_namespace_decl_prefix(t.mid, 0), nullptr);
  // Null and the empty string mean different things here: null marks the default declaration at
  // index 0, while index 1 has a prefix of zero length.
  ASSERT_NE(quorvel_element_namespace_decl_prefix(t.mid, 1), nullptr);
  EXPECT_STREQ(quorvel_element_namespace_decl_prefix(t.mid, 1), "");
  EXPECT_STREQ(quorvel_element_namespace_decl_uri(t.mid, 1), "urn:x");

  // Removal touches list entries only.
  ASSERT_EQ(quorvel_element_remove_namespace_definition(t.leaf, nullptr), QUORVEL_OK);
  // The default came from the list and goes; b was made as an attribute and moves up to index 1.
  EXPECT_EQ(describe(t.leaf), "a=urn:a b=urn:b ");
  // This element does have a default declaration, but it was made as an attribute, so the removal
  // finds nothing and both declarations stay counted.
  EXPECT_EQ(quorvel_element_remove_namespace_definition(t.mid, nullptr), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_namespace_count(t.mid), 2u);
}

TEST(NamespaceDeclarations, AddRefusesMissingArgumentsAndNeedsSomewhereToLive) {
  Tree t;
  EXPECT_EQ(quorvel_element_add_namespace_definition(nullptr, "p", "urn:p"), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_add_namespace_definition(t.leaf, "p", nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_set_default_namespace(nullptr, "urn:d"), QUORVEL_ERROR_NULL);

  // Without document, an element holds declarations only in the pool its
  // extension record came from.
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  // The two elements differ in the colon of their names. The plain one has no place for a
  // declaration and reports a memory error although no allocation was made to fail; the prefixed
  // one accepts it.
  QuorvelElement *bare = quorvel_element_create_with_view("bare", 4, pool);
  QuorvelElement *prefixed = quorvel_element_create_with_view("p:x", 3, pool);
  EXPECT_EQ(quorvel_element_add_namespace_definition(bare, "p", "urn:p"), QUORVEL_ERROR_MEMORY);
  EXPECT_EQ(quorvel_element_add_namespace_definition(prefixed, "p", "urn:p"), QUORVEL_OK);
  // The name p:x existed before its prefix was declared, so the new declaration must also resolve
  // the element's own namespace.
  EXPECT_STREQ(quorvel_element_namespace(prefixed), "urn:p");
  // Both elements were created from this pool, so it is destroyed after their last use.
  quorvel_pool_destroy(pool);
}

TEST(NamespaceDeclarations, RemoveUnlinksTheFirstMatchingListEntry) {
  Tree t;
  ASSERT_EQ(quorvel_element_add_namespace_definition(t.leaf, "p", "urn:p1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_default_namespace(t.leaf, "urn:d1"), QUORVEL_OK);
  // One element declares a prefix once: a second binding is refused, a
  // repeated one changes nothing.
  EXPECT_EQ(quorvel_element_add_namespace_definition(t.leaf, "p", "urn:p2"), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_set_default_namespace(t.leaf, "urn:d2"), QUORVEL_ERROR_INVALID);
  // Prefix and URI both match the existing entry, so the call succeeds without adding a second
  // one, as the three-entry listing below confirms.
  EXPECT_EQ(quorvel_element_add_namespace_definition(t.leaf, "p", "urn:p1"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_namespace_definition(t.leaf, "q", "urn:p2"), QUORVEL_OK);
  EXPECT_EQ(describe(t.leaf), "p=urn:p1 (default)=urn:d1 q=urn:p2 ");
  // The default sits between p and q, so this covers unlinking from the middle; removing p
  // afterwards covers the head of the list.
  EXPECT_EQ(quorvel_element_remove_namespace_definition(t.leaf, nullptr), QUORVEL_OK);
  EXPECT_EQ(describe(t.leaf), "p=urn:p1 q=urn:p2 ");
  EXPECT_EQ(quorvel_element_remove_namespace_definition(t.leaf, "p"), QUORVEL_OK);
  EXPECT_EQ(describe(t.leaf), "q=urn:p2 ");
  // With p removed, the prefix is free again and may take the URI that was refused above.
  ASSERT_EQ(quorvel_element_add_namespace_definition(t.leaf, "p", "urn:p2"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_remove_namespace_definition(t.leaf, "q"), QUORVEL_OK);
  // An empty prefix names the default declaration just as null does, and that entry has already
  // been removed.
  EXPECT_EQ(quorvel_element_remove_namespace_definition(t.leaf, ""), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_remove_namespace_definition(t.leaf, "q"), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_remove_namespace_definition(t.mid, "p"), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_remove_namespace_definition(nullptr, "p"), QUORVEL_ERROR_NULL);
  // None of the failed removals may have disturbed the remaining entry.
  EXPECT_EQ(describe(t.leaf), "p=urn:p2 ");
}

TEST(SetNamespace, PicksThePrefixDeclaredForTheUriInScope) {
  Tree t;
  // Both declarations carry the same URI and the default comes first, so the result shows that a
  // prefixed declaration is chosen over the default one.
  quorvel_element_set_default_namespace(t.root, "urn:u");
  quorvel_element_add_namespace_definition(t.root, "p", "urn:u");
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, "urn:u"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_prefix(t.leaf), "p");
  EXPECT_STREQ(quorvel_element_namespace(t.leaf), "urn:u");
  // Binding changes the prefix and leaves the local name as it was.
  EXPECT_STREQ(quorvel_element_name(t.leaf), "leaf");
  EXPECT_EQ(t.doc->namespaces_used, 1);
}

TEST(SetNamespace, DeclarationAttributesBindToo) {
  Tree t;
  ASSERT_EQ(quorvel_element_set_attribute(t.root, "xmlns:s", "urn:s"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, "urn:s"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_prefix(t.leaf), "s");
  EXPECT_STREQ(quorvel_element_namespace(t.leaf), "urn:s");
  // A default declaration made as an attribute is undeclared like any other.
  ASSERT_EQ(quorvel_element_set_attribute(t.mid, "xmlns", "urn:d"), QUORVEL_OK);
  // The leaf drops its prefix s and would then fall under the default of mid, so an empty default
  // is declared on the leaf itself to keep it in no namespace.
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, nullptr), QUORVEL_OK);
  EXPECT_EQ(describe(t.leaf), "(default)= ");
}

TEST(SetNamespace, RefusesUrisWithoutAUsablePrefix) {
  Tree t;
  quorvel_element_set_default_namespace(t.root, "urn:only-default");
  // "p" means urn:u at the root, but the middle element redeclares it: a
  // prefixed leaf would land in the wrong namespace.
  quorvel_element_add_namespace_definition(t.root, "p", "urn:u");
  quorvel_element_add_namespace_definition(t.mid, "p", "urn:other");
  // A URI that is in scope as the default namespace alone is not enough, because binding works
  // through a prefix.
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, "urn:only-default"), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, "urn:nowhere"), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, "urn:u"), QUORVEL_ERROR_NOT_FOUND);
  // The three refusals must leave the leaf without a prefix, not half bound.
  EXPECT_EQ(quorvel_element_prefix(t.leaf), nullptr);
  // Another prefix for the same URI still serves.
  quorvel_element_add_namespace_definition(t.root, "q", "urn:u");
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, "urn:u"), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_prefix(t.leaf), "q");

  EXPECT_EQ(quorvel_element_set_namespace(nullptr, "urn:u"), QUORVEL_ERROR_NULL);
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  // An element created straight from a pool has no document, which is reported as invalid instead
  // of not found.
  EXPECT_EQ(quorvel_element_set_namespace(quorvel_element_create_with_view("x", 1, pool), "urn:u"),
            QUORVEL_ERROR_INVALID);
  quorvel_pool_destroy(pool);
}

TEST(SetNamespace, EmptyUriUndeclaresANonEmptyDefaultOnce) {
  Tree t;
  quorvel_element_add_namespace_definition(t.root, "p", "urn:p");
  // Bind to a prefix first, so that the clearing call below has a prefix and a namespace to drop.
  ASSERT_EQ(quorvel_element_set_namespace(t.leaf, "urn:p"), QUORVEL_OK);
  // No default namespace in scope: nothing to undeclare.
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, ""), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_prefix(t.leaf), nullptr);
  EXPECT_EQ(quorvel_element_namespace(t.leaf), nullptr);
  EXPECT_EQ(quorvel_element_namespace_count(t.leaf), 0u);

  // From here on an unprefixed leaf would inherit urn:d, so clearing its namespace now takes a
  // declaration of its own.
  quorvel_element_set_default_namespace(t.root, "urn:d");
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, nullptr), QUORVEL_OK);
  EXPECT_EQ(describe(t.leaf), "(default)= ");
  // The default in scope is already the empty one declared by the previous call, so repeating the
  // request must not add a duplicate.
  EXPECT_EQ(quorvel_element_set_namespace(t.leaf, ""), QUORVEL_OK);
  EXPECT_EQ(describe(t.leaf), "(default)= ");
}

// Repeats the same scenario under failing allocations. A memory error is accepted only when n is
// nonzero; the run with n zero must succeed. Setup steps may fail too, so each one is guarded by
// the result before it.
TEST(NamespaceDeclarations, MutatorsUnderAllocationFailures) {
  long points = qvtest::run_with_alloc_failures([](long n) {
    QuorvelDocument *doc = quorvel_document_create_with_arena_size(0);
    QuorvelElement *root = doc ? qvtest::make_element(doc, "root") : nullptr;
    QuorvelElement *leaf = root ? add_element(doc, root, "leaf") : nullptr;
    if (leaf && quorvel_element_add_namespace_definition(root, "p", "urn:p") == QUORVEL_OK) {
      QuorvelStatus added = quorvel_element_add_namespace_definition(leaf, "q", "urn:q");
      EXPECT_TRUE(added == QUORVEL_OK || (n && added == QUORVEL_ERROR_MEMORY));
      // A failed add leaves no trace: the count is 1 after success and 0 after an error.
      EXPECT_EQ(quorvel_element_namespace_count(leaf), added == QUORVEL_OK ? 1u : 0u);

      QuorvelStatus bound = quorvel_element_set_namespace(leaf, "urn:p");
      if (bound == QUORVEL_OK) {
        EXPECT_STREQ(quorvel_element_prefix(leaf), "p");
      } else {
        EXPECT_TRUE(n && bound == QUORVEL_ERROR_MEMORY);
        // A failed binding must not leave the prefix set on the leaf.
        EXPECT_EQ(quorvel_element_prefix(leaf), nullptr);
      }
    }
    // Reached on every path, also when creating the document failed and doc is null.
    quorvel_document_free(doc);
  });
  EXPECT_GT(points, 3);
}

TEST(AttributesRaw, ReadsTheListKeptFromTheSource) {
  Tree t;
  EXPECT_EQ(quorvel_element_attributes_raw(t.leaf, nullptr, nullptr, 0), 0u);
  ElementExtension *extension = element_extension(t.leaf, true);
  ASSERT_NE(extension, nullptr);
  // The list is linked by pointer, so the tail is built first. Reading order is first, then
  // second.
  ElementRawAttribute second{"a", "1", nullptr};
  ElementRawAttribute first{"xmlns:p", "urn:p", &second};
  extension->raw_attributes = &first;

  // With both arrays null, the call returns the length of the whole list, whatever the capacity.
  EXPECT_EQ(quorvel_element_attributes_raw(t.leaf, nullptr, nullptr, 0), 2u);
  const char *names[2] = {};
  const char *values[2] = {};
  // Once an array is passed, the result is the number of entries delivered, so a capacity of 0
  // gives 0 and not 2.
  EXPECT_EQ(quorvel_element_attributes_raw(t.leaf, names, values, 0), 0u);
  // Either array may be left out: this fills one name, and values[0] keeps its initial null.
  EXPECT_EQ(quorvel_element_attributes_raw(t.leaf, names, nullptr, 1), 1u);
  EXPECT_STREQ(names[0], "xmlns:p");
  EXPECT_EQ(values[0], nullptr);
  EXPECT_EQ(quorvel_element_attributes_raw(t.leaf, names, values, 2), 2u);
  EXPECT_STREQ(names[1], "a");
  EXPECT_STREQ(values[1], "1");
  EXPECT_EQ(quorvel_element_attributes_raw(nullptr, names, values, 2), 0u);
}

}  // namespace
