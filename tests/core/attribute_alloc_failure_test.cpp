// Every constructor and mutator of elements and attributes under failing
// allocations: each failure gives NULL or the documented status, leaves the
// element as it was, and leaks nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attr_fixture.h"
#include "core/attributes/attribute_strings.h"
#include "core/memory/slab_recycle.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::chain_names;
using qvtest::DocPtr;
using qvtest::run_with_alloc_failures;
using Names = std::vector<std::string>;

// Runs element and attribute operations through run_with_alloc_failures, whose body builds a fresh
// document, performs the operation and accepts one of two outcomes: a complete result or an
// untouched tree. Setup can fail as well, and such a run returns early with nothing to check. Most
// attribute tests go through each_failure_keeps_the_chain, which fills the root with numbered
// attributes holding this value, applies a mutation and compares the chain with the recorded
// names.
const std::string kLongValue(40, 'v');

// A document with a root, made with no failure armed behind the scenes:
// each run starts with empty recycle lists so that blocks are allocated.
DocPtr fresh_document(QuorvelElement **root) {
  slab_recycle_lists_release();
  return DocPtr(qvtest::make_document("root", root));
}

// NULL is an accepted outcome for each constructor here, but whatever is returned must be whole:
// name, prefix, owning document and attributes are read back. The element name comes back as its
// local part, so "p:item" reads as "item" with prefix "p".
TEST(ElementAllocFailure, CreationGivesACompleteElementOrNull) {
  long points = run_with_alloc_failures([](long) {
    QuorvelElement *root = nullptr;
    DocPtr doc = fresh_document(&root);
    if (!doc) return;
    const std::string long_name(300, 'n');
    struct Case {
      const char *name, *local, *prefix;
    } cases[] = {{"item", "item", nullptr}, {"p:item", "item", "p"}, {long_name.c_str(), long_name.c_str(), nullptr}};
    for (const Case &c : cases) {
      QuorvelElement *e = quorvel_element_create(doc.get(), c.name);
      if (!e) continue;
      EXPECT_STREQ(quorvel_element_get_name(e), c.local);
      EXPECT_STREQ(quorvel_element_get_prefix(e) ? quorvel_element_get_prefix(e) : "-", c.prefix ? c.prefix : "-");
      EXPECT_EQ(quorvel_element_get_document(e), doc.get());
    }
    const char *names[] = {"a", "p:b"};
    const char *values[] = {"1", kLongValue.c_str()};
    if (QuorvelElement *e = quorvel_element_new_with_attributes(doc.get(), "n", names, values, 2)) {
      EXPECT_EQ(quorvel_element_attribute_count(e), 2u);
      EXPECT_EQ(std::string(quorvel_element_attribute_value_at(e, 1)), kLongValue);
    }
    // The child count is checked on both paths, so a child that failed to be created must not have
    // been counted in its parent.
    if (QuorvelElement *child = quorvel_element_create_child(root, "child")) {
      EXPECT_EQ(element_parent(child), root);
      EXPECT_EQ(root->child_count, 1u);
    } else {
      EXPECT_EQ(root->child_count, 0u);
    }
  });
  // Guards against a test that passes because hardly any allocation was exercised.
  EXPECT_GT(points, 3);
}

TEST(ElementAllocFailure, AppendingANodeOfAnotherDocumentCopiesItOrFails) {
  run_with_alloc_failures([](long) {
    QuorvelElement *root = nullptr, *other_root = nullptr;
    DocPtr doc = fresh_document(&root);
    DocPtr other(qvtest::make_document("other", &other_root));
    if (!doc || !other) return;
    QuorvelNode *text = quorvel_text_node_create(other.get(), "text from elsewhere");
    if (!text) return;
    // The text node belongs to the other document, so success is judged by the content of the
    // root's first child and not by comparing it with `text`.
    QuorvelStatus status = quorvel_element_append_child(root, text);
    if (status == QUORVEL_OK) {
      QuorvelNode *copy = element_first_child(root);
      ASSERT_NE(copy, nullptr);
      EXPECT_STREQ(quorvel_text_node_get_content(copy), "text from elsewhere");
    } else {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
      EXPECT_EQ(element_first_child(root), nullptr);
    }
  });
}

// Runs one mutation on an element that already holds `before` attributes
// (a0, a1, ...) and checks that a failure left the chain as it was.
template <typename Mutation, typename Check>
void each_failure_keeps_the_chain(int before, Mutation mutate, Check check_success) {
  // `mutate` must return a QuorvelStatus, and QUORVEL_ERROR_MEMORY is the only failure accepted.
  // After one, names, order, count and every value must match the state before the call.
  // `check_success` gets the names from before the mutation and adjusts them to what it expects;
  // it still runs inside the failing run, so allocations it causes can fail too.
  run_with_alloc_failures([&](long) {
    QuorvelElement *root = nullptr;
    DocPtr doc = fresh_document(&root);
    if (!doc) return;
    Names names;
    for (int i = 0; i < before; ++i) {
      std::string name = qvtest::numbered("a", i);
      // A failure while filling the chain ends the run, so the mutation is judged only on an
      // element that holds all `before` attributes.
      if (quorvel_element_set_attribute(root, name.c_str(), kLongValue.c_str()) != QUORVEL_OK) return;
      names.push_back(name);
    }
    QuorvelStatus status = mutate(root);
    if (status == QUORVEL_OK) {
      check_success(root, names);
    } else {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
      EXPECT_EQ(chain_names(root), names);
      EXPECT_EQ(quorvel_element_attribute_count(root), names.size());
      for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::string(quorvel_element_attribute(root, names[i].c_str())), kLongValue);
    }
  });
}

TEST(AttributeAllocFailure, SettingANewAttribute) {
  for (int before : {0, 3, 12}) {
    SCOPED_TRACE(before);
    each_failure_keeps_the_chain(
        before, [](QuorvelElement *e) { return quorvel_element_set_attribute(e, "xml:new", "a value of some length"); },
        [](QuorvelElement *e, Names names) {
          // A new attribute goes to the end of the chain: with 3 before, the order is a0, a1, a2,
          // xml:new. Unlike an element's name, the attribute's name keeps its prefix.
          names.push_back("xml:new");
          EXPECT_EQ(chain_names(e), names);
          EXPECT_STREQ(quorvel_element_attribute_string(e, "xml:new", nullptr), "a value of some length");
          QuorvelAttribute *a = quorvel_element_get_attribute_by_name(e, "xml:new");
          EXPECT_STREQ(quorvel_attribute_get_value(e, a), "a value of some length");
          EXPECT_STREQ(quorvel_attribute_prefix(a), "xml");
        });
  }
}

TEST(AttributeAllocFailure, ReplacingAValue) {
  // Both counts are at least 2, so "a1" already exists and the call replaces its value instead of
  // adding an attribute.
  for (int before : {2, 12}) {
    SCOPED_TRACE(before);
    each_failure_keeps_the_chain(
        before, [](QuorvelElement *e) { return quorvel_element_set_attribute_double(e, "a1", 0.1); },
        [](QuorvelElement *e, const Names &names) {
          EXPECT_EQ(chain_names(e), names);
          // The double is written with 17 significant digits, so 0.1 does not read back as "0.1".
          EXPECT_STREQ(quorvel_element_attribute(e, "a1"), "0.10000000000000001");
        });
  }
}

TEST(AttributeAllocFailure, RemovingAttributes) {
  each_failure_keeps_the_chain(
      12, [](QuorvelElement *e) { return quorvel_element_remove_attribute(e, "a5"); },
      [](QuorvelElement *e, Names names) {
        // Names start at a0, so index 5 is "a5"; the other eleven must keep their order.
        names.erase(names.begin() + 5);
        EXPECT_EQ(chain_names(e), names);
        EXPECT_EQ(quorvel_element_set_attribute(e, "a5", "back"), QUORVEL_OK);
      });
  each_failure_keeps_the_chain(
      12, [](QuorvelElement *e) { return quorvel_element_remove_all_attributes(e); },
      [](QuorvelElement *e, const Names &) {
        EXPECT_EQ(quorvel_element_attribute_count(e), 0u);
        // This call may fail for lack of memory itself, so the count is checked only when it
        // succeeds.
        if (quorvel_element_set_attribute(e, "a1", "x") == QUORVEL_OK) {
          EXPECT_EQ(quorvel_element_attribute_count(e), 1u);
        }
      });
}

TEST(AttributeAllocFailure, AddingAnAttributeForABuilder) {
  each_failure_keeps_the_chain(
      2,
      [](QuorvelElement *e) {
        QuorvelDocument *doc = quorvel_element_get_document(e);
        // Name and value are passed with explicit lengths, 3 for "q:b" and 7 for the escaped text,
        // which reads back as the three characters "x&y".
        return quorvel_element_add_attribute(e, "q:b", 3, "x&amp;y", 7, doc->pool);
      },
      [](QuorvelElement *e, Names names) {
        names.push_back("q:b");
        EXPECT_EQ(chain_names(e), names);
        QuorvelAttribute *a = quorvel_element_get_attribute_by_name(e, "q:b");
        // The decode may have failed on its own: then the raw text is pending.
        EXPECT_STREQ(quorvel_attribute_get_value(e, a), "x&y");
      });
}

// The constructor that stores values as given: '&' stays as it is, short
// and long values alike, with or without the last-attribute hint.
TEST(AttributeAllocFailure, AddingAnAttributeAsGiven) {
  for (const char *value : {"&amp;", "x&amp;y and a longer value"}) {
    for (bool hinted : {false, true}) {
      each_failure_keeps_the_chain(
          2,
          [&](QuorvelElement *e) {
            QuorvelDocument *doc = quorvel_element_get_document(e);
            // The hint is the current end of the chain, here "a1"; without it NULL is passed, and
            // the resulting order must be the same.
            QuorvelAttribute *last = hinted ? attribute_last(e) : nullptr;
            // The result is only tested for success, so it is mapped to the status values the
            // helper compares.
            return quorvel_element_add_attribute_as_given(e, "q:b", 3, value, std::strlen(value), doc->pool, doc,
                                                          last)
                       ? QUORVEL_OK
                       : QUORVEL_ERROR_MEMORY;
          },
          [&](QuorvelElement *e, Names names) {
            names.push_back("q:b");
            EXPECT_EQ(chain_names(e), names);
            QuorvelAttribute *a = quorvel_element_get_attribute_by_name(e, "q:b");
            EXPECT_STREQ(quorvel_attribute_get_value(e, a), value);
          });
    }
  }
}

TEST(AttributeAllocFailure, DecodingOnReadAndFinalizing) {
  run_with_alloc_failures([](long) {
    QuorvelElement *root = nullptr;
    DocPtr doc = fresh_document(&root);
    if (!doc || quorvel_element_set_attribute(root, "v", "a&amp;b and more") != QUORVEL_OK ||
        quorvel_element_add_attribute(root, "p:w", 3, "1", 1, doc->pool) != QUORVEL_OK)
      return;
    QuorvelAttribute *v = quorvel_element_get_attribute_by_name(root, "v");
    // The value was stored as plain text; setting the flag by hand marks it as still to be
    // decoded, which gives the finalizing call work to do.
    v->hash |= kAttributePending;
    QuorvelAttribute *w = quorvel_element_get_attribute_by_name(root, "p:w");
    // Clearing the stored prefix makes finalizing face an attribute without one; afterwards it
    // must read as absent or as "p", nothing else.
    w->prefix = 0;
    quorvel_document_finalize_strings(doc.get());
    // Either done, or left raw to be tried again.
    const char *read = attribute_stored_value(v);
    // The flag and the text must agree: while it is set the raw text is intact, and once it is
    // cleared the decoded text is in place.
    if (v->hash & kAttributePending) {
      EXPECT_STREQ(read, "a&amp;b and more");
    } else {
      EXPECT_STREQ(read, "a&b and more");
    }
    EXPECT_TRUE(quorvel_attribute_prefix(w) == nullptr || std::string(quorvel_attribute_prefix(w)) == "p");
  });
}

}  // namespace
