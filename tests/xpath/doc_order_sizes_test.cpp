// Document-order sorts of every size: a set already in order left as it is
// (or turned round for reverse order), one that only looks in order up to a
// repeat at its end, sets past the sort's small in-place buffers, and nodes
// of more documents than it first makes room for.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "xpath/index/doc_order.h"
#include "xpath/values/node_array.h"
#include "node_set_fixture.h"
#include "xpath_fixture.h"

namespace {

using xptest::DocPtr;
using xptest::items_of;
using xptest::node_of;
using xptest::set_of;
using xptest::SetPtr;

// A document of `n` empty elements under its root; the elements in
// document order.
DocPtr elements(int n, std::vector<QuorvelNode *> *in_order) {
  std::string text = "<r>";
  for (int i = 0; i < n; ++i) text += "<e/>";
  DocPtr doc = xptest::parse(text + "</r>");
  in_order->clear();
  for (QuorvelNode *c = quorvel_node_first_child(node_of(quorvel_document_root(doc.get()))); c;
       c = quorvel_node_next_sibling(c))
    in_order->push_back(c);
  return doc;
}

// A scrambled copy of the nodes (a fixed stride through them).
std::vector<QuorvelNode *> scrambled(const std::vector<QuorvelNode *> &nodes) {
  std::vector<QuorvelNode *> out;
  for (size_t i = 0, at = 0; i < nodes.size(); ++i, at = (at + 7) % nodes.size()) out.push_back(nodes[at]);
  return out;
}

TEST(DocumentOrderSizes, SetsOfEverySize) {
  for (int n : {2, 3, 31, 32, 33, 200}) {
    std::vector<QuorvelNode *> nodes;
    DocPtr doc = elements(n, &nodes);
    ASSERT_EQ(nodes.size(), static_cast<size_t>(n));
    std::vector<QuorvelNode *> reversed(nodes.rbegin(), nodes.rend());

    SetPtr in_order = set_of(nodes);
    ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), in_order.get(), 0), 0);
    EXPECT_EQ(items_of(in_order.get()), nodes) << n << " in order";
    ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), in_order.get(), 1), 0);
    EXPECT_EQ(items_of(in_order.get()), reversed) << n << " in order, reversed";

    // In order but for the last node twice: the repeat goes.
    std::vector<QuorvelNode *> repeat_at_end = nodes;
    repeat_at_end.push_back(nodes.back());
    SetPtr repeated = set_of(repeat_at_end);
    ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), repeated.get(), 0), 0);
    EXPECT_EQ(items_of(repeated.get()), nodes) << n << " with its last node twice";

    // Scrambled, and each node twice.
    std::vector<QuorvelNode *> twice = scrambled(nodes);
    std::vector<QuorvelNode *> again = scrambled(reversed);
    twice.insert(twice.end(), again.begin(), again.end());
    SetPtr mixed = set_of(twice);
    ASSERT_EQ(xpath_nodeset_sort_doc_order(doc.get(), mixed.get(), 0), 0);
    EXPECT_EQ(items_of(mixed.get()), nodes) << n << " scrambled, each twice";
  }
}

TEST(DocumentOrderSizes, NodesOfManyDocuments) {
  constexpr int kDocuments = 9;
  std::vector<DocPtr> docs;
  std::vector<std::vector<QuorvelNode *>> nodes(kDocuments);
  for (int d = 0; d < kDocuments; ++d) docs.push_back(elements(3, &nodes[d]));
  // Documents appear in the set last first, each one's nodes backwards.
  std::vector<QuorvelNode *> items;
  for (int d = kDocuments; d-- > 0;) items.insert(items.end(), nodes[d].rbegin(), nodes[d].rend());
  SetPtr set = set_of(items);
  ASSERT_EQ(xpath_nodeset_sort_doc_order(docs[0].get(), set.get(), 0), 0);
  // The context document first, then the others in the order they first
  // appear, each in its own order.
  std::vector<QuorvelNode *> expected = nodes[0];
  for (int d = kDocuments - 1; d > 0; --d) expected.insert(expected.end(), nodes[d].begin(), nodes[d].end());
  EXPECT_EQ(items_of(set.get()), expected);
}

}  // namespace
