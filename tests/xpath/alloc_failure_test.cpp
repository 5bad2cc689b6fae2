// Every constructor of the XPath values under allocation failure: a failure
// gives NULL or an error and leaves nothing half-built (the sanitizer build
// reports leaks).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/records/document.h"
#include "core/documents/xpath_caches.h"
#include "support/alloc_failure.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/index/doc_order.h"
#include "xpath/index/doc_rank.h"
#include "xpath/values/number_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath_fixture.h"

namespace {

using qvtest::run_with_alloc_failures;

TEST(XPathValuesAllocFailure, ResultsArraysAndPseudoNodes) {
  long points = run_with_alloc_failures([](long) {
    xpath_thread_release_pools();  // so that every record is allocated
    if (QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_NODESET)) {
      r->value.nodes = xpath_nodeset_new_with_capacity(40);
      if (XPathNodeArray *a = r->value.nodes) {
        EXPECT_EQ(a->capacity, 40u);
        a->owns_carriers = a->owns_attributes = a->owns_namespaces = 1;
        QuorvelNode *made[] = {as_segment_node("abc", 3), xpath_attribute_node_new("n", "v", "urn:u", nullptr),
                               xpath_namespace_node_new("p", "urn:p", nullptr), xpath_carrier_plain_new("\x03x")};
        for (QuorvelNode *n : made) {
          if (!n) continue;
          // Past the inline slots the array already has room: adding cannot fail.
          EXPECT_EQ(xpath_nodeset_add(a, n), QUORVEL_OK);
        }
        if (XPathNodeArray *copy = xpath_nodeset_deep_copy(a)) {
          EXPECT_EQ(copy->count, a->count);
          xpath_nodeset_free(copy);
        }
        if (XPathNodeArray *other = xpath_nodeset_new()) {
          other->owns_carriers = 1;
          xpath_nodeset_add(other, as_segment_node("z", 1));
          if (xpath_nodeset_move_items(other, a) == QUORVEL_OK) {
            EXPECT_EQ(a->count, 0u);
          }
          xpath_nodeset_free(other);
        }
      }
      xpath_result_free(r);
    }
    if (XPathNodeArray *grown = xpath_nodeset_new()) {
      QuorvelNode node{};
      uint64_t stored = 0;
      for (int i = 0; i < 100; ++i)
        if (xpath_nodeset_add(grown, &node) == QUORVEL_OK) ++stored;
      EXPECT_EQ(grown->count, stored);
      xpath_nodeset_free(grown);
    }
    xpath_thread_release_pools();
  });
  EXPECT_GT(points, 10);
}

TEST(XPathValuesAllocFailure, CarrierTextsAndConversions) {
  // The document is parsed once, outside the failure runs; each run starts
  // without a rank table so that the sort builds one.
  xptest::DocPtr doc = xptest::parse("<r>a<b>c</b></r>");
  ASSERT_NE(doc, nullptr);
  long points = run_with_alloc_failures([&doc](long) {
    xpath_document_release_rank_table(doc.get());
    std::string_view keys[] = {"k\x01", "2"};
    std::string_view values[] = {"\x03MAP\x02" "a\x01" "1", "v"};
    if (char *map = xpath_carrier_map_encode(keys, values, 2)) {
      char **ks, **vs;
      size_t n;
      if (xpath_carrier_map_entries(map, &ks, &vs, &n)) {
        EXPECT_STREQ(ks[0], "k\x01");
        free_items(ks, n);
        free_items(vs, n);
      }
      std::string_view members[] = {map, "x"};
      if (char *array = xpath_carrier_array_encode(members, 2)) {
        char **items;
        if (xpath_carrier_array_members(array, &items, &n)) {
          EXPECT_STREQ(items[0], map);
          free_items(items, n);
        }
        qv::rt_free(array);
      }
      if (char *seq = xpath_carrier_sequence_encode(members, 2)) {
        char **items;
        if (xpath_carrier_sequence_items(seq, &items, &n)) free_items(items, n);
        qv::rt_free(seq);
      }
      qv::rt_free(map);
    }
    qv::rt_free(xpath_carrier_plain_text("\x03P"));
    qv::rt_free(xpath_number_to_string(1.0 / 3));
    qv::rt_free(xpath_number_to_string_xq_typed(0, 1e20));
    QuorvelNode *root = xptest::node_of(quorvel_document_root(doc.get()));
    if (char *text = get_node_text(root)) {
      EXPECT_STREQ(text, "ac");
      qv::rt_free(text);
    }
    if (QuorvelNode *ref = xpath_carrier_node_ref_new(root)) {
      EXPECT_EQ(xpath_carrier_anchored_node(ref), root);
      xpath_nodeset_dispose_node(ref);
    }
    xptest::ResultPtr set = xptest::node_set({});
    if (set && set->value.nodes) {
      xpath_nodeset_add(set->value.nodes, quorvel_node_first_child(root));
      xpath_nodeset_add(set->value.nodes, root);
      if (char *s = quorvel_xpath_result_string(set.get())) {
        EXPECT_STREQ(s, "a");
        quorvel_free_string(s);
      }
      if (char *s = xpath_to_string(set.get())) qv::rt_free(s);
      int status = xpath_nodeset_sort_doc_order(doc.get(), set->value.nodes, 0);
      if (status == 0) {
        EXPECT_EQ(set->value.nodes->items[0], root);
      } else {
        // Unchanged when the rank table or the sort buffers cannot be made;
        // a table is kept only when it is complete (a table the parser
        // vouches for is complete without a walk, and counts nothing).
        EXPECT_EQ(set->value.nodes->items[1], root);
        if (doc->rank_table && (doc->rank_table->keys || doc->rank_table->members)) {
          EXPECT_EQ(doc->rank_table->count, 4u);
        }
      }
    }
  });
  EXPECT_GT(points, 10);
}

// Sorting nodes of trees outside the document (a removed subtree, an
// element never inserted) with allocations failing: either the right order
// or a failure with the set as it came. The removed tree is reached first
// (through its text), so it comes before the element made alone.
TEST(XPathValuesAllocFailure, SortOfLooseTrees) {
  xptest::DocPtr doc = xptest::parse("<r><a><b/>t</a><c/></r>");
  ASSERT_NE(doc, nullptr);
  QuorvelElement *a = xptest::element_named(doc.get(), "a");
  QuorvelNode *b = quorvel_node_first_child(xptest::node_of(a));
  QuorvelNode *t = quorvel_node_next_sibling(b);
  QuorvelElement *made = quorvel_element_create(doc.get(), "m");
  ASSERT_EQ(quorvel_node_unlink(xptest::node_of(a)), QUORVEL_OK);
  const std::vector<QuorvelNode *> given = {t, xptest::node_of(made), b, xptest::node_of(a)};
  long points = run_with_alloc_failures([&](long) {
    XPathNodeArray *set = xpath_nodeset_new();
    if (!set) return;
    for (QuorvelNode *n : given) xpath_nodeset_add_fast(set, n);
    if (set->count == given.size()) {
      if (xpath_nodeset_sort_doc_order(doc.get(), set, 0) == 0) {
        EXPECT_EQ(std::vector<QuorvelNode *>(set->items, set->items + 4),
                  (std::vector<QuorvelNode *>{xptest::node_of(a), b, t, xptest::node_of(made)}));
      } else {
        EXPECT_EQ(std::vector<QuorvelNode *>(set->items, set->items + 4), given);
      }
    }
    xpath_nodeset_free(set);
  });
  EXPECT_GT(points, 2);
}

}  // namespace
