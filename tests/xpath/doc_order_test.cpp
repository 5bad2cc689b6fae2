// Document order: the rank table and the sort, across edits and documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/tree/tree_walk.h"
#include "xpath/values/carrier_text.h"
#include "xpath/index/doc_order.h"
#include "xpath/index/doc_rank.h"
#include "xpath/values/pseudo_node.h"
#include "node_set_fixture.h"
#include "xpath_fixture.h"

namespace {

using xptest::DocPtr;
using xptest::element_named;
using xptest::items_of;
using xptest::node_of;
using xptest::set_of;
using xptest::SetPtr;

// <?pi?><!--c0--><r><a x y><b/>t</a><c/></r><!--after-->
struct Fixture {
  DocPtr doc = xptest::parse("<?pi data?><!--c0--><r><a x='1' y='2'><b/>t</a><c/></r><!--after-->");
  QuorvelNode *pi, *c0, *after;
  QuorvelElement *r, *a, *b, *c;
  QuorvelNode *text;
  Fixture() {
    r = quorvel_document_root(doc.get());
    a = element_named(doc.get(), "a");
    b = element_named(doc.get(), "b");
    c = element_named(doc.get(), "c");
    text = quorvel_node_next_sibling(node_of(b));
    pi = doc->first_top;
    c0 = quorvel_node_next_sibling(pi);
    after = quorvel_node_next_sibling(node_of(r));
  }
};

TEST(DocumentOrder, EveryKindOfItemFindsItsPlace) {
  Fixture f;
  ASSERT_NE(f.after, nullptr);
  ASSERT_EQ(f.text->kind, static_cast<uint32_t>(QUORVEL_NODE_TEXT));
  QuorvelNode *attr_y = xpath_attribute_node_new("y", "2", nullptr, f.a);
  QuorvelNode *attr_x = xpath_attribute_node_new("x", "1", nullptr, f.a);
  QuorvelNode *ns = xpath_namespace_node_new("p", "urn:p", f.a);
  QuorvelNode *carrier = xpath_carrier_plain_new("anchored");
  as_carrier(carrier)->anchor = node_of(f.a);
  QuorvelNode *loose = xpath_carrier_plain_new("no anchor");
  QuorvelNode *document_node = quorvel_document_get_node(f.doc.get());
  SetPtr set = set_of({loose, node_of(f.c), attr_y, node_of(f.b), f.after, node_of(f.r), carrier, node_of(f.a),
                       attr_x, f.text, ns, f.c0, node_of(f.b), f.pi, document_node});
  set->owns_attributes = set->owns_namespaces = set->owns_carriers = 1;
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), set.get(), 0), 0);
  // Attributes follow the order their element holds them in (they once
  // kept the order of the set).
  std::vector<QuorvelNode *> expected = {document_node, f.pi, f.c0, node_of(f.r), node_of(f.a), ns, attr_x, attr_y,
                                         carrier, node_of(f.b), f.text, node_of(f.c), f.after, loose};
  EXPECT_EQ(items_of(set.get()), expected);

  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), set.get(), 1), 0);
  // Reverse order, the attributes too.
  std::vector<QuorvelNode *> reversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(items_of(set.get()), reversed);
}

TEST(DocumentOrder, RepeatedItemsAreKeptOnce) {
  Fixture f;
  QuorvelNode *attr = xpath_attribute_node_new("x", "1", nullptr, f.a);
  QuorvelNode *other = xpath_attribute_node_new("y", "2", nullptr, f.a);
  // The repeats are not adjacent after sorting: two attributes share a key.
  SetPtr set = set_of({attr, node_of(f.b), other, attr, node_of(f.b), node_of(f.b)});
  set->owns_attributes = 1;
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), set.get(), 0), 0);
  std::vector<QuorvelNode *> expected = {attr, other, node_of(f.b)};
  // The repeated pointer is stored only once, so freeing it once is right.
  EXPECT_EQ(items_of(set.get()), expected);
}

TEST(DocumentOrder, RanksFollowEditsOfTheTree) {
  Fixture f;
  SetPtr first = set_of({node_of(f.c), node_of(f.a)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), first.get(), 0), 0);
  XPathDocRankTable *before = f.doc->rank_table;
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->stamp, f.doc->mutation_counter);

  // A new element made later (at a higher address) goes first in the tree.
  QuorvelElement *fresh = quorvel_element_create(f.doc.get(), "fresh");
  ASSERT_EQ(quorvel_element_prepend_child(f.r, node_of(fresh)), QUORVEL_OK);
  EXPECT_NE(f.doc->rank_table->stamp, f.doc->mutation_counter);
  SetPtr second = set_of({node_of(f.c), node_of(f.a), node_of(fresh)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), second.get(), 0), 0);
  std::vector<QuorvelNode *> expected = {node_of(fresh), node_of(f.a), node_of(f.c)};
  EXPECT_EQ(items_of(second.get()), expected);
  EXPECT_EQ(f.doc->rank_table->stamp, f.doc->mutation_counter);

  // A node taken out of the tree sorts after the tree's nodes.
  ASSERT_EQ(quorvel_element_remove_child(f.r, node_of(f.a)), QUORVEL_OK);
  SetPtr third = set_of({node_of(f.a), node_of(f.c)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), third.get(), 0), 0);
  EXPECT_EQ(items_of(third.get()), (std::vector<QuorvelNode *>{node_of(f.c), node_of(f.a)}));
}

// A document whose elements are made in reverse of their order in the
// tree, so that address order and document order disagree.
DocPtr reversed_document(std::vector<QuorvelElement *> *in_order, int n) {
  DocPtr doc = xptest::parse("<top/>");
  QuorvelElement *top = quorvel_document_root(doc.get());
  in_order->assign(n, nullptr);
  for (int i = n - 1; i >= 0; --i) {
    QuorvelElement *e = quorvel_element_create(doc.get(), "e");
    quorvel_element_prepend_child(top, node_of(e));
    (*in_order)[i] = e;
  }
  return doc;
}

TEST(DocumentOrder, OtherDocumentsFollowInTheirOwnOrder) {
  Fixture f;
  std::vector<QuorvelElement *> second, third;
  DocPtr doc2 = reversed_document(&second, 3);
  DocPtr doc3 = reversed_document(&third, 2);
  ASSERT_LT(node_of(second[2]), node_of(second[0]));
  SetPtr set = set_of({node_of(third[1]), node_of(second[2]), node_of(f.c), node_of(second[0]), node_of(third[0]),
                       node_of(f.a), node_of(second[1])});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), set.get(), 0), 0);
  // The context document's nodes first, then each other document (in the
  // order it first appears in the set) in its own document order.
  std::vector<QuorvelNode *> expected = {node_of(f.a),      node_of(f.c),      node_of(third[0]), node_of(third[1]),
                                         node_of(second[0]), node_of(second[1]), node_of(second[2])};
  EXPECT_EQ(items_of(set.get()), expected);
}

// A context document without a root element still orders the nodes of
// other documents. (This test once expected the set left as it came: a
// query from a loose element of an empty document got its nodes unsorted.)
TEST(DocumentOrder, DocumentWithoutRootStillOrdersTheSet) {
  Fixture f;
  DocPtr empty(quorvel_document_create());
  SetPtr set = set_of({node_of(f.c), node_of(f.a)});
  EXPECT_EQ(xpath_nodeset_sort_doc_order(empty.get(), set.get(), 0), 0);
  EXPECT_EQ(items_of(set.get()), (std::vector<QuorvelNode *>{node_of(f.a), node_of(f.c)}));
  EXPECT_EQ(xpath_nodeset_sort_doc_order(nullptr, set.get(), 0), 0);
  EXPECT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), nullptr, 0), 0);
}

// A parsed tree lies in memory in document order and is ranked by address,
// without a hash table; nodes between its records that are not in the tree
// (a node taken out, a text made later) stay unranked, and the pseudo-nodes
// of an element keep their places between it and its first child. Fresh
// from the parser, the table is made without a walk (the parser saw the
// nodes at ascending addresses): no bitmap until the tree changes. (This
// test once expected the bitmap, and its count of nodes, at the first sort.)
TEST(DocumentOrder, ParsedTreesAreRankedByAddress) {
  Fixture f;
  ASSERT_EQ(f.doc->ordered_valid, 1);
  SetPtr set = set_of({node_of(f.c), node_of(f.a)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), set.get(), 0), 0);
  EXPECT_EQ(items_of(set.get()), (std::vector<QuorvelNode *>{node_of(f.a), node_of(f.c)}));
  ASSERT_NE(f.doc->rank_table, nullptr);
  EXPECT_EQ(f.doc->rank_table->keys, nullptr);
  EXPECT_EQ(f.doc->rank_table->members, nullptr);
  SetPtr all = set_of({f.after, node_of(f.c), f.text, node_of(f.b), node_of(f.a), node_of(f.r), f.c0, f.pi});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), all.get(), 0), 0);
  EXPECT_EQ(items_of(all.get()), (std::vector<QuorvelNode *>{f.pi, f.c0, node_of(f.r), node_of(f.a), node_of(f.b),
                                                             f.text, node_of(f.c), f.after}));

  QuorvelNode *attr = xpath_attribute_node_new("x", "1", nullptr, f.a);
  QuorvelNode *ns = xpath_namespace_node_new("p", "urn:p", f.a);
  QuorvelNode *made_later = quorvel_text_node_create(f.doc.get(), "loose");
  ASSERT_EQ(quorvel_node_unlink(node_of(f.b)), QUORVEL_OK);
  SetPtr mixed = set_of({node_of(f.b), made_later, f.text, attr, node_of(f.c), ns, node_of(f.a), f.after, f.pi});
  mixed->owns_attributes = mixed->owns_namespaces = 1;
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), mixed.get(), 0), 0);
  EXPECT_NE(f.doc->rank_table->members, nullptr);
  std::vector<QuorvelNode *> items = items_of(mixed.get());
  ASSERT_EQ(items.size(), 9u);
  std::vector<QuorvelNode *> ranked(items.begin(), items.begin() + 7);
  EXPECT_EQ(ranked, (std::vector<QuorvelNode *>{f.pi, node_of(f.a), ns, attr, f.text, node_of(f.c), f.after}));
  // The two nodes outside the tree come last (among themselves by address).
  std::vector<QuorvelNode *> outside(items.begin() + 7, items.end());
  EXPECT_TRUE((outside == std::vector<QuorvelNode *>{node_of(f.b), made_later}) ||
              (outside == std::vector<QuorvelNode *>{made_later, node_of(f.b)}));
}

// A tree whose records are not in document order gets the hash table.
TEST(DocumentOrder, TreesOutOfAddressOrderAreHashed) {
  Fixture f;
  QuorvelElement *fresh = quorvel_element_create(f.doc.get(), "fresh");
  ASSERT_EQ(quorvel_element_prepend_child(f.r, node_of(fresh)), QUORVEL_OK);
  SetPtr set = set_of({node_of(f.c), node_of(fresh), f.text, node_of(f.a)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(f.doc.get(), set.get(), 0), 0);
  ASSERT_NE(f.doc->rank_table, nullptr);
  EXPECT_EQ(f.doc->rank_table->members, nullptr);
  EXPECT_NE(f.doc->rank_table->keys, nullptr);
  EXPECT_EQ(f.doc->rank_table->count, 9u);
  EXPECT_EQ(items_of(set.get()), (std::vector<QuorvelNode *>{node_of(fresh), node_of(f.a), f.text, node_of(f.c)}));
}

TEST(DocumentOrder, DeepTreesAreRankedWithoutRecursion) {
  // The chain is built from the bottom up so that no append walks a long
  // line of ancestors.
  DocPtr doc = xptest::parse("<d0/>");
  QuorvelElement *deepest = quorvel_element_create(doc.get(), "d");
  QuorvelElement *top = deepest;
  for (int i = 0; i < 200000; ++i) {
    QuorvelElement *parent = quorvel_element_create(doc.get(), "d");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(quorvel_element_append_child(parent, node_of(top)), QUORVEL_OK);
    top = parent;
  }
  ASSERT_EQ(quorvel_element_append_child(quorvel_document_root(doc.get()), node_of(top)), QUORVEL_OK);
  SetPtr set = set_of({node_of(deepest), node_of(top)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), set.get(), 0), 0);
  EXPECT_EQ(items_of(set.get()), (std::vector<QuorvelNode *>{node_of(top), node_of(deepest)}));
  EXPECT_GT(doc->rank_table->count, 200000u);
}

// Every node of a tree in document order, each element's attribute nodes
// right after it (new records, which the set then owns).
std::vector<QuorvelNode *> ordered_with_attributes(QuorvelElement *top_element) {
  std::vector<QuorvelNode *> out;
  QuorvelNode *top = node_of(top_element);
  for (QuorvelNode *n = top; n; n = tree_next_preorder(n, top)) {
    out.push_back(n);
    if (n->kind != QUORVEL_NODE_ELEMENT) continue;
    auto *element = reinterpret_cast<QuorvelElement *>(n);
    uint32_t remaining = element->attribute_count;
    for (QuorvelAttribute *a = attribute_first(element); a && remaining > 0; a = attribute_next(a), --remaining)
      out.push_back(xpath_attribute_node_new(attribute_name(a), "", nullptr, element));
  }
  return out;
}

// Trees that hang in no document's tree: two subtrees removed from one
// document, one removed and then edited, one made by the API and never
// inserted, one copied and not inserted, a parsed fragment. Mixed with nodes of the tree and
// shuffled, each comes out whole and in its own document order, after the
// document's tree, the trees in the order the set first reaches them; the
// reverse sort is the exact reverse.
TEST(DocumentOrder, TreesOutsideTheDocumentKeepTheirOwnOrder) {
  DocPtr doc = xptest::parse("<r k='0'><a x='1' y='2'><b z='3'>t</b><!--c--><?p i?></a>"
                             "<d w='4'><e/>u<f v='5'/></d><g h='6'>v<i/></g><j/></r>");
  QuorvelElement *a = element_named(doc.get(), "a"), *d = element_named(doc.get(), "d");
  QuorvelElement *g = element_named(doc.get(), "g");
  QuorvelElement *copy = quorvel_element_copy(a, doc.get());
  QuorvelElement *made = quorvel_element_create(doc.get(), "m");
  QuorvelElement *made_child = quorvel_element_create(doc.get(), "n");
  static constexpr char kFragment[] = "<y l='9'>z<!--k--></y>tail<?p2 x?>";
  int status = 0;
  QuorvelElement *fragment = quorvel_parse_fragment(kFragment, sizeof kFragment - 1, doc.get(), &status);
  ASSERT_TRUE(copy && made && made_child && fragment);
  ASSERT_EQ(quorvel_element_set_attribute(made, "o", "7"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(made, node_of(made_child)), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(made, quorvel_text_node_create(doc.get(), "w")), QUORVEL_OK);
  ASSERT_EQ(quorvel_node_unlink(node_of(a)), QUORVEL_OK);
  ASSERT_EQ(quorvel_node_unlink(node_of(d)), QUORVEL_OK);
  ASSERT_EQ(quorvel_node_unlink(node_of(g)), QUORVEL_OK);
  // Edited after its removal: a new first child and a new attribute.
  ASSERT_EQ(quorvel_element_prepend_child(g, node_of(quorvel_element_create(doc.get(), "q"))), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_attribute(g, "s", "8"), QUORVEL_OK);

  std::vector<std::vector<QuorvelNode *>> trees = {
      ordered_with_attributes(quorvel_document_root(doc.get())), ordered_with_attributes(a),
      ordered_with_attributes(d), ordered_with_attributes(g), ordered_with_attributes(made),
      ordered_with_attributes(copy), ordered_with_attributes(fragment)};
  ASSERT_EQ(trees[0].size(), 3u);  // r, @k, j
  std::vector<QuorvelNode *> all;
  for (const auto &tree : trees) all.insert(all.end(), tree.begin(), tree.end());
  auto tree_of = [&](QuorvelNode *n) {
    for (size_t t = 0; t < trees.size(); ++t)
      if (std::find(trees[t].begin(), trees[t].end(), n) != trees[t].end()) return t;
    return trees.size();
  };
  std::mt19937 shuffle(17);
  for (int round = 0; round < 20; ++round) {
    std::vector<QuorvelNode *> mixed = all;
    std::shuffle(mixed.begin(), mixed.end(), shuffle);
    std::vector<size_t> reached = {0};
    for (QuorvelNode *n : mixed)
      if (std::find(reached.begin(), reached.end(), tree_of(n)) == reached.end()) reached.push_back(tree_of(n));
    std::vector<QuorvelNode *> expected;
    for (size_t t : reached) expected.insert(expected.end(), trees[t].begin(), trees[t].end());
    SetPtr forward = set_of(mixed), backward = set_of(mixed);
    ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), forward.get(), 0), 0);
    ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), backward.get(), 1), 0);
    EXPECT_EQ(items_of(forward.get()), expected) << "round " << round;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(items_of(backward.get()), expected) << "round " << round;
  }
  for (QuorvelNode *n : all)
    if (n->kind == QUORVEL_NODE_ATTRIBUTE) xpath_nodeset_dispose_node(n);
}

// A document without a root element (its only trees are loose) still
// sorts the nodes of a loose tree.
TEST(DocumentOrder, LooseTreesOfADocumentWithoutRoot) {
  DocPtr doc(quorvel_document_create());
  ASSERT_NE(doc, nullptr);
  QuorvelElement *top = quorvel_element_create(doc.get(), "t");
  QuorvelElement *inner = quorvel_element_create(doc.get(), "u");
  QuorvelNode *text = quorvel_text_node_create(doc.get(), "x");
  ASSERT_EQ(quorvel_element_append_child(top, node_of(inner)), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(inner, text), QUORVEL_OK);
  SetPtr set = set_of({text, node_of(top), node_of(inner)});
  ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), set.get(), 0), 0);
  EXPECT_EQ(items_of(set.get()), (std::vector<QuorvelNode *>{node_of(top), node_of(inner), text}));
}

TEST(NodeReferences, OnlyLiveNodesAreDesignated) {
  Fixture f;
  ASSERT_EQ(f.doc->ordered_valid, 1);
  char text[19];
  xpath_node_ref_format(node_of(f.b), text);
  EXPECT_EQ(std::string(text).size(), 18u);
  EXPECT_EQ(xpath_carrier_node_of(f.doc.get(), text), node_of(f.b));
  // Any other address, a malformed text or a node of another document
  // designates nothing.
  const char *others[] = {"\x03P0000000000001000", "\x03P00000000000010", "\x03P000000000000100G",
                          "\x03P00000000000010000", "\x0F\x03P0000000000001000"};
  for (const char *other : others) EXPECT_EQ(xpath_carrier_node_of(f.doc.get(), other), nullptr);
  std::vector<QuorvelElement *> elsewhere;
  DocPtr doc2 = reversed_document(&elsewhere, 1);
  xpath_node_ref_format(node_of(elsewhere[0]), text);
  EXPECT_EQ(xpath_carrier_node_of(f.doc.get(), text), nullptr);
  EXPECT_EQ(xpath_carrier_node_of(doc2.get(), text), node_of(elsewhere[0]));
  // Records between the parsed nodes that are no nodes (an attribute
  // record) designate nothing either, though the table needs no bitmap to
  // rank the nodes.
  xpath_node_ref_format(reinterpret_cast<QuorvelNode *>(attribute_first(f.a)), text);
  EXPECT_EQ(xpath_carrier_node_of(f.doc.get(), text), nullptr);

  QuorvelNode *ref = xpath_carrier_node_ref_new(node_of(f.b));
  EXPECT_EQ(xpath_carrier_anchored_node(ref), node_of(f.b));
  // A carrier whose text was changed no longer designates its anchor.
  as_carrier(ref)->text[17] = as_carrier(ref)->text[17] == '0' ? '1' : '0';
  EXPECT_EQ(xpath_carrier_anchored_node(ref), nullptr);
  xpath_nodeset_dispose_node(ref);
}

}  // namespace
