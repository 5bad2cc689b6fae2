// Taking the children of a long child list out one by one: every order
// (first to last, last to first, from the middle outwards, shuffled,
// with insertions between) leaves the same children a list model predicts,
// through both removal calls, and a removal that meets an allocation
// failure changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

// A parsed <r> of `count` children, each <e i="N"/> followed by text.
DocPtr long_list(int count) {
  std::string text = "<r>";
  for (int i = 0; i < count; ++i) text += "<e i=\"" + std::to_string(i) + "\"/>t" + std::to_string(i);
  text += "</r>";
  int status = 0;
  return DocPtr(quorvel_parse_string(text.data(), text.size(), &status));
}

std::vector<QuorvelNode *> children_of(QuorvelElement *parent) {
  std::vector<QuorvelNode *> nodes;
  for (QuorvelNode *c = quorvel_node_first_child(quorvel_element_as_node(parent)); c; c = quorvel_node_next_sibling(c))
    nodes.push_back(c);
  return nodes;
}

std::vector<size_t> removal_order(const std::string &order, size_t count, uint32_t seed) {
  std::vector<size_t> at(count);
  for (size_t i = 0; i < count; ++i) at[i] = i;
  if (order == "last to first") std::reverse(at.begin(), at.end());
  if (order == "middle outwards") {
    std::vector<size_t> out;
    for (size_t step = 0; out.size() < count; ++step) {
      size_t middle = count / 2;
      if (middle + step < count) out.push_back(middle + step);
      if (step != 0 && step <= middle) out.push_back(middle - step);
    }
    at = out;
  }
  if (order == "shuffled") std::shuffle(at.begin(), at.end(), std::mt19937(seed));
  return at;
}

TEST(SiblingRemoval, EveryOrderLeavesWhatAListModelPredicts) {
  // 600 children: the table is made after two long walks; 2500: before
  // the first one.
  for (int count : {600, 2500}) {
    for (const char *order : {"first to last", "last to first", "middle outwards", "shuffled"}) {
      for (bool by_unlink : {false, true}) {
        SCOPED_TRACE(std::string(order) + (by_unlink ? ", unlink" : ", remove_child") + ", " + std::to_string(count));
        DocPtr doc = long_list(count);
        ASSERT_TRUE(doc);
        QuorvelElement *root = quorvel_document_root(doc.get());
        std::vector<QuorvelNode *> model = children_of(root);
        std::vector<QuorvelNode *> original = model;
        std::vector<size_t> order_of = removal_order(order, original.size(), 7);
        for (size_t n = 0; n < order_of.size(); ++n) {
          QuorvelNode *node = original[order_of[n]];
          QuorvelStatus status = by_unlink ? quorvel_node_unlink(node) : quorvel_element_remove_child(root, node);
          ASSERT_EQ(status, QUORVEL_OK) << "removal " << n;
          model.erase(std::find(model.begin(), model.end(), node));
          EXPECT_EQ(quorvel_node_parent(node), nullptr);
          // A node removed already is no child any more.
          EXPECT_NE(quorvel_element_remove_child(root, node), QUORVEL_OK);
          if (n % 97 == 0 || model.size() < 5) {
            ASSERT_EQ(children_of(root), model) << "after removal " << n;
          }
        }
        EXPECT_EQ(quorvel_element_child_count(root), 0);
      }
    }
  }
}

TEST(SiblingRemoval, InsertionsBetweenRemovalsAreSeen) {
  // Children put back, moved and added between removals from the end: the
  // removals go on finding the right neighbours.
  // (1500 children: the table is made before the first walk.)
  for (int count : {400, 1500}) {
    SCOPED_TRACE(count);
    DocPtr doc = long_list(count);
    ASSERT_TRUE(doc);
    QuorvelElement *root = quorvel_document_root(doc.get());
    std::vector<QuorvelNode *> model = children_of(root);
    std::mt19937 random(3);
    for (int round = 0; round < 900 && !model.empty(); ++round) {
      size_t pick = model.size() - 1 - random() % std::min<size_t>(model.size(), 4);
      QuorvelNode *node = model[pick];
      switch (round % 5) {
        case 1: {  // an earlier child moves behind the chosen one
          QuorvelNode *moved = model[random() % model.size()];
          if (moved == node) break;
          ASSERT_EQ(quorvel_element_insert_after(node, moved), QUORVEL_OK);
          model.erase(std::find(model.begin(), model.end(), moved));
          model.insert(std::find(model.begin(), model.end(), node) + 1, moved);
          break;
        }
        case 3: {  // a new element before the chosen one
          QuorvelElement *fresh = quorvel_element_create(doc.get(), "n");
          ASSERT_EQ(quorvel_element_insert_before(node, quorvel_element_as_node(fresh)), QUORVEL_OK);
          model.insert(model.begin() + static_cast<long>(pick), quorvel_element_as_node(fresh));
          break;
        }
        default:
          ASSERT_EQ(quorvel_element_remove_child(root, node), QUORVEL_OK);
          model.erase(model.begin() + static_cast<long>(pick));
      }
      if (round % 50 == 0) {
        ASSERT_EQ(children_of(root), model) << "round " << round;
      }
    }
    EXPECT_EQ(children_of(root), model);
  }
}

TEST(SiblingRemoval, AFailedAllocationChangesNothing) {
  for (int count : {120, 1200}) {
    long points = qvtest::run_with_alloc_failures([count](long) {
      DocPtr doc = long_list(count);
      if (!doc) return;
      QuorvelElement *root = quorvel_document_root(doc.get());
      std::vector<QuorvelNode *> model = children_of(root);
      for (size_t left = model.size(); left > 0; --left) {
        QuorvelNode *node = model[left - 1];
        QuorvelStatus status = quorvel_element_remove_child(root, node);
        if (status != QUORVEL_OK) {
          EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
          EXPECT_EQ(children_of(root), model);
          return;
        }
        model.pop_back();
      }
      EXPECT_TRUE(children_of(root).empty());
    });
    EXPECT_GT(points, 2);
  }
}

}  // namespace
