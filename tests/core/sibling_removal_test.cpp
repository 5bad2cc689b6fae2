// Taking the children of a long child list out one by one: every order
// (first to last, last to first, from the middle outwards, shuffled,
// with insertions between) leaves the same children a list model predicts,
// through both removal calls and the removal of an element with its tail,
// and a removal that meets an allocation failure changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
  // A count of 2 gives <r><e i="0"/>t0<e i="1"/>t1</r>, so the root has twice as many child nodes
  // as count. The status is dropped; a failed parse shows as an empty pointer, which callers
  // check.
  std::string text = "<r>";
  for (int i = 0; i < count; ++i) text += "<e i=\"" + std::to_string(i) + "\"/>t" + std::to_string(i);
  text += "</r>";
  int status = 0;
  return DocPtr(quorvel_parse_string(text.data(), text.size(), &status));
}

// Follows the next links from the first child and takes nodes of every kind, in document order. It
// therefore shows whether the forward chain is still whole after a removal.
std::vector<QuorvelNode *> children_of(QuorvelElement *parent) {
  std::vector<QuorvelNode *> nodes;
  for (QuorvelNode *c = quorvel_node_first_child(quorvel_element_as_node(parent)); c; c = quorvel_node_next_sibling(c))
    nodes.push_back(c);
  return nodes;
}

// Returns positions in the list as it was before any removal, so callers must look them up in a
// saved copy and not in the shrinking one. A name that matches none of the cases gives first to
// last, and a fixed seed repeats the same shuffle.
std::vector<size_t> removal_order(const std::string &order, size_t count, uint32_t seed) {
  std::vector<size_t> at(count);
  for (size_t i = 0; i < count; ++i) at[i] = i;
  if (order == "last to first") std::reverse(at.begin(), at.end());
  if (order == "middle outwards") {
    std::vector<size_t> out;
    // For a count of 5 the middle is 2, and the steps give 2, then 3 and 1, then 4 and 0. For a
    // count of 4 they give 2, then 3 and 1, then 0 alone.
    for (size_t step = 0; out.size() < count; ++step) {
      size_t middle = count / 2;
      if (middle + step < count) out.push_back(middle + step);
      // Step 0 would list the middle twice, and a step beyond middle would wrap the unsigned
      // subtraction around.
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
        // Stays complete while model shrinks, since the removal order indexes the full list.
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
          // Each comparison walks the whole list, so it is made only at every 97th removal and
          // near the end, where the first and last links change most.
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
      // Picks among the last four children: with 10 left, one of the positions 6 to 9. The min
      // keeps the subtraction from going below zero when fewer than four remain.
      size_t pick = model.size() - 1 - random() % std::min<size_t>(model.size(), 4);
      QuorvelNode *node = model[pick];
      // Of five rounds, three remove a child, one moves one and one adds one, a net loss of two.
      // Over 900 rounds that is 360, so 800 starting nodes shrink to 440 and the last comparison
      // still has a long list to check.
      switch (round % 5) {
        case 1: {  // an earlier child moves behind the chosen one
          // Drawn from the whole list, so it can lie on either side of the chosen node, or be that
          // node, in which case the round does nothing.
          QuorvelNode *moved = model[random() % model.size()];
          if (moved == node) break;
          ASSERT_EQ(quorvel_element_insert_after(node, moved), QUORVEL_OK);
          // The erase comes first and node is then searched for again, because pick may no longer
          // be its position. With node at 9 and moved at 3, node slides to 8 and moved goes in at
          // 9.
          model.erase(std::find(model.begin(), model.end(), moved));
          model.insert(std::find(model.begin(), model.end(), node) + 1, moved);
          break;
        }
        case 3: {  // a new element before the chosen one
          QuorvelElement *fresh = quorvel_element_create(doc.get(), "n");
          ASSERT_EQ(quorvel_element_insert_before(node, quorvel_element_as_node(fresh)), QUORVEL_OK);
          // Nothing has been erased here, so pick is still right: the new element takes that
          // position and node shifts up by one.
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
      // The document is built inside the body, so every run starts with a full list.
      DocPtr doc = long_list(count);
      // The injected failure may hit the parse itself, and then there is no list to check.
      if (!doc) return;
      QuorvelElement *root = quorvel_document_root(doc.get());
      std::vector<QuorvelNode *> model = children_of(root);
      for (size_t left = model.size(); left > 0; --left) {
        QuorvelNode *node = model[left - 1];
        QuorvelStatus status = quorvel_element_remove_child(root, node);
        // Running out of memory is the only failure accepted. The node leaves model only after a
        // success, so model still contains it here and the comparison demands the complete list.
        if (status != QUORVEL_OK) {
          EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
          EXPECT_EQ(children_of(root), model);
          return;
        }
        model.pop_back();
      }
      // Reached only when every removal succeeded.
      EXPECT_TRUE(children_of(root).empty());
    });
    // Guards against a body that hardly allocates, which would pass without putting the failure
    // path to the test.
    EXPECT_GT(points, 2);
  }
}

std::string serialized(QuorvelElement *element) {
  char *text = quorvel_element_serialize(element, nullptr);
  // The text is copied before it is freed. A failed serialization becomes a visible placeholder,
  // so it shows up as a mismatch in the caller's comparison.
  std::string out = text ? text : "<serialize failed>";
  quorvel_free_string(text);
  return out;
}

// The element and the text and CDATA nodes right after it, as the model
// of quorvel_element_remove_child_with_tail sees them.
std::vector<QuorvelNode *> with_tail(const std::vector<QuorvelNode *> &children, QuorvelNode *element) {
  // The element must be in children, because the result of the search is used without a check
  // against the end.
  auto at = std::find(children.begin(), children.end(), element);
  std::vector<QuorvelNode *> taken{*at};
  for (++at; at != children.end(); ++at) {
    int kind = quorvel_node_get_type(*at);
    // The first node of another kind ends the tail, even if more text follows: for <a/>t<!--c-->u
    // the result is the element and t, and u stays.
    if (kind != QUORVEL_NODE_TEXT && kind != QUORVEL_NODE_CDATA) break;
    taken.push_back(*at);
  }
  return taken;
}

TEST(TailRemoval, TakesTheTextAndCdataRightAfterTheElement) {
  struct Case {
    const char *name;
    const char *document;
    int element;  // index among the element children of the root
    const char *left;
    size_t taken;  // nodes detached: the element and its tail
  };
  const Case cases[] = {
      {"text tail", "<r><a/>t<b/></r>", 0, "<r><b/></r>", 2},
      {"text, CDATA and text", "<r><a>in</a>t<![CDATA[c]]>u<b/></r>", 0, "<r><b/></r>", 4},
      {"CDATA alone", "<r><a/><![CDATA[c]]></r>", 0, "<r/>", 2},
      {"no tail", "<r><a/><b/>x</r>", 0, "<r><b/>x</r>", 1},
      {"a comment ends the tail", "<r><a/><!--c-->t<b/></r>", 0, "<r><!--c-->t<b/></r>", 1},
      {"text then a comment", "<r><a/>t<!--c-->u</r>", 0, "<r><!--c-->u</r>", 2},
      {"a PI ends the tail", "<r><a/>t<?p?>u</r>", 0, "<r><?p?>u</r>", 2},
      {"first child, leading text stays", "<r>lead<a/>1<b/>2<c/>3</r>", 0, "<r>lead<b/>2<c/>3</r>", 2},
      {"middle child", "<r>lead<a/>1<b/>2<c/>3</r>", 1, "<r>lead<a/>1<c/>3</r>", 2},
      {"last child", "<r>lead<a/>1<b/>2<c/>3</r>", 2, "<r>lead<a/>1<b/>2</r>", 2},
      {"the only child", "<r><a/>t</r>", 0, "<r/>", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    DocPtr doc(quorvel_parse_string(c.document, std::strlen(c.document), &status));
    ASSERT_TRUE(doc);
    QuorvelElement *root = quorvel_document_root(doc.get());
    QuorvelElement *element = quorvel_element_child(root, static_cast<unsigned>(c.element));
    ASSERT_NE(element, nullptr);
    int elements_before = quorvel_element_child_count(root);
    // Worked out before the removal, while the element and its tail are still linked to each
    // other. The hand-written count then checks this model before the library is measured against
    // it.
    std::vector<QuorvelNode *> taken = with_tail(children_of(root), quorvel_element_as_node(element));
    ASSERT_EQ(taken.size(), c.taken);
    ASSERT_EQ(quorvel_element_remove_child_with_tail(root, element), QUORVEL_OK);
    EXPECT_EQ(serialized(root), c.left);
    // Only elements are counted, so the number drops by one however long the tail was.
    EXPECT_EQ(quorvel_element_child_count(root), elements_before - 1);
    // Each taken node stands alone: no parent, no sibling.
    for (QuorvelNode *node : taken) {
      EXPECT_EQ(quorvel_node_parent(node), nullptr);
      EXPECT_EQ(quorvel_node_next_sibling(node), nullptr);
    }
    // The removed element keeps its content and its document.
    EXPECT_EQ(quorvel_element_get_document(element), doc.get());
    // The element is no child of root any more, so a second attempt is refused and not treated as
    // already done.
    EXPECT_EQ(quorvel_element_remove_child_with_tail(root, element), QUORVEL_ERROR_INVALID);
  }
}

TEST(TailRemoval, RefusesWhatIsNoElementChild) {
  static const char kText[] = "<r><a><g/></a>t</r>";
  int status = 0;
  DocPtr doc(quorvel_parse_string(kText, sizeof kText - 1, &status));
  ASSERT_TRUE(doc);
  QuorvelElement *root = quorvel_document_root(doc.get());
  QuorvelElement *a = quorvel_element_child(root, 0);
  QuorvelElement *grandchild = quorvel_element_child(a, 0);
  // This node really is a child of root, so it has to be refused for its kind and not for its
  // place. The cast only gets it past the parameter type.
  auto *text = reinterpret_cast<QuorvelElement *>(quorvel_node_next_sibling(quorvel_element_as_node(a)));
  struct Case {
    const char *name;
    QuorvelElement *parent;
    QuorvelElement *child;
    QuorvelStatus status;
  };
  const Case cases[] = {
      {"no parent", nullptr, a, QUORVEL_ERROR_NULL},
      {"no child", root, nullptr, QUORVEL_ERROR_NULL},
      {"a grandchild", root, grandchild, QUORVEL_ERROR_INVALID},
      {"the parent itself", root, root, QUORVEL_ERROR_INVALID},
      {"a text node", root, text, QUORVEL_ERROR_INVALID},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quorvel_element_remove_child_with_tail(c.parent, c.child), c.status);
    // Every refusal must leave the tree alone. The source is spelled the way the serializer writes
    // it, so the two can be compared directly.
    EXPECT_EQ(serialized(root), kText);
  }
  // Under the document node the root element leaves alone.
  QuorvelElement *document_node = reinterpret_cast<QuorvelElement *>(quorvel_node_parent(quorvel_element_as_node(root)));
  // The check is skipped if the root element reports no parent node.
  if (document_node) {
    EXPECT_EQ(quorvel_element_remove_child_with_tail(document_node, root), QUORVEL_OK);
    EXPECT_EQ(quorvel_document_root(doc.get()), nullptr);
  }
}

TEST(TailRemoval, EveryOrderOfALongListKeepsTheSiblingTableRight) {
  // Children removed with their tails in every order; the table of
  // previous siblings must answer for the nodes that follow a whole
  // removed run, not only the next one. Some children have no tail, some
  // a comment between them and the next.
  for (int count : {600, 2500}) {
    std::string text = "<r>";
    // Child 0 becomes <e/>t0<![CDATA[c]]>u<!--k-->v, a run of four nodes to remove, with the
    // comment and v left behind. Child 1 is a bare <e/>, and child 7 is followed directly by its
    // comment, so it has no tail.
    for (int i = 0; i < count; ++i) {
      text += "<e/>";
      if (i % 3 == 0) text.append("t").append(std::to_string(i));
      if (i % 5 == 0) text += "<![CDATA[c]]>u";
      if (i % 7 == 0) text += "<!--k-->v";
    }
    text += "</r>";
    for (const char *order : {"first to last", "last to first", "middle outwards", "shuffled"}) {
      SCOPED_TRACE(std::string(order) + ", " + std::to_string(count));
      int status = 0;
      DocPtr doc(quorvel_parse_string(text.data(), text.size(), &status));
      ASSERT_TRUE(doc);
      QuorvelElement *root = quorvel_document_root(doc.get());
      std::vector<QuorvelNode *> model = children_of(root);
      // The order is drawn over the elements alone, since their tails leave with them and must not
      // be picked separately.
      std::vector<QuorvelNode *> elements;
      for (QuorvelNode *node : model)
        if (quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT) elements.push_back(node);
      std::vector<size_t> order_of = removal_order(order, elements.size(), 5);
      for (size_t n = 0; n < order_of.size(); ++n) {
        QuorvelNode *node = elements[order_of[n]];
        // Taken from the shrunken model, so it describes the children as they stand at this
        // removal.
        std::vector<QuorvelNode *> taken = with_tail(model, node);
        ASSERT_EQ(quorvel_element_remove_child_with_tail(root, reinterpret_cast<QuorvelElement *>(node)), QUORVEL_OK)
            << "removal " << n;
        for (QuorvelNode *gone : taken) model.erase(std::find(model.begin(), model.end(), gone));
        // Compares at every 89th removal and after each of the last four.
        if (n % 89 == 0 || n + 5 > order_of.size()) {
          ASSERT_EQ(children_of(root), model) << "after removal " << n;
        }
      }
      // The list itself is not empty at the end: the comments and the text behind them remain, so
      // only the elements are counted.
      EXPECT_EQ(quorvel_element_child_count(root), 0);
    }
  }
}

TEST(TailRemoval, AFailedAllocationChangesNothing) {
  for (int count : {120, 1200}) {
    long points = qvtest::run_with_alloc_failures([count](long) {
      DocPtr doc = long_list(count);
      if (!doc) return;
      QuorvelElement *root = quorvel_document_root(doc.get());
      std::vector<QuorvelNode *> model = children_of(root);
      std::vector<QuorvelNode *> elements;
      for (QuorvelNode *node : model)
        if (quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT) elements.push_back(node);
      // This order does not use the seed, so the 0 has no effect.
      for (size_t at : removal_order("middle outwards", elements.size(), 0)) {
        std::vector<QuorvelNode *> taken = with_tail(model, elements[at]);
        QuorvelStatus status = quorvel_element_remove_child_with_tail(root, reinterpret_cast<QuorvelElement *>(elements[at]));
        // The removal is all or nothing: model still holds the element and its whole tail, so a
        // run that was only partly detached would fail the comparison.
        if (status != QUORVEL_OK) {
          EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
          EXPECT_EQ(children_of(root), model);
          return;
        }
        for (QuorvelNode *gone : taken) model.erase(std::find(model.begin(), model.end(), gone));
      }
      // In this list text follows each element directly, with no comment between, so taking every
      // element with its tail leaves nothing.
      EXPECT_TRUE(children_of(root).empty());
    });
    EXPECT_GT(points, 2);
  }
}

}  // namespace
