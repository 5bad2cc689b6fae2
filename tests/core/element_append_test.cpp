// Appending children through the editing interface: refusals, cycles of any
// depth, moves within a document, copies of nodes of other documents, and
// what an append records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "support/seeded_rng.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

// Holds a document with a root element for the tests to hang children on. The order of the members
// matters: root gets its nullptr first, then make_document fills it in while doc is initialized.
// With doc declared before root, the nullptr initializer would run last and wipe out the pointer
// just stored.
struct Tree {
  Tree() : doc(qvtest::make_document("root", &root)) {}
  QuorvelElement *root = nullptr;
  DocPtr doc;
  // Creates the element in the tree's own document, so that the append links the element itself
  // and the pointer returned stays the one in the tree. The check is an EXPECT because the method
  // returns a value, which an ASSERT does not allow.
  QuorvelElement *child(QuorvelElement *parent, const char *name) {
    QuorvelElement *e = quorvel_element_create(doc.get(), name);
    EXPECT_EQ(quorvel_element_append_child(parent, &e->header), QUORVEL_OK);
    return e;
  }
};

// Goes through the header member, so it needs the record's full definition but no cast.
QuorvelNode *node(QuorvelElement *e) { return &e->header; }

// Builds root > a > b and tries to hang nodes in places that would break the tree. The refusals
// are told apart by code: a missing argument gives QUORVEL_ERROR_NULL, a node or parent that does
// not fit gives QUORVEL_ERROR_INVALID.
TEST(ElementAppend, RefusesNullsCyclesAndNodesThatCannotBeChildren) {
  Tree t;
  QuorvelElement *a = t.child(t.root, "a");
  QuorvelElement *b = t.child(a, "b");
  EXPECT_EQ(quorvel_element_append_child(nullptr, node(a)), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_append_child(a, nullptr), QUORVEL_ERROR_NULL);
  // The three cycle lengths: b below itself, its parent a below b, and the root, two levels up,
  // below b.
  EXPECT_EQ(quorvel_element_append_child(b, node(b)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(b, node(a)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(b, node(t.root)), QUORVEL_ERROR_INVALID);
  QuorvelDoctypeRecord *doctype = quorvel_document_set_doctype(t.doc.get(), "root", nullptr, nullptr);
  ASSERT_NE(doctype, nullptr);
  EXPECT_EQ(quorvel_element_append_child(a, &doctype->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(a, quorvel_document_node(t.doc.get())), QUORVEL_ERROR_INVALID);
  QuorvelNode *text = quorvel_text_node_create(t.doc.get(), "x");
  // The parent is a text record passed off as an element, so the append has to look at the
  // parent's kind before it touches fields that exist in an element alone.
  EXPECT_EQ(quorvel_element_append_child(reinterpret_cast<QuorvelElement *>(text), node(a)), QUORVEL_ERROR_INVALID);
  // Nothing moved.
  EXPECT_EQ(element_parent(b), a);
  EXPECT_EQ(element_parent(a), t.root);
  EXPECT_EQ(quorvel_element_add_child_addr(nullptr, node(a)), QUORVEL_ERROR_NULL);
  // The place for the installed node may be null, here and in the next call, and the refusal must
  // still come back as an error code.
  EXPECT_EQ(quorvel_element_add_child_addr_installed(a, nullptr, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_add_child_addr_installed(b, node(a), nullptr), QUORVEL_ERROR_INVALID);
}

TEST(ElementAppend, RefusesAnAncestorBeyondEightThousandLevels) {
  Tree t;
  QuorvelElement *top = t.child(t.root, "top");
  QuorvelElement *bottom = top;
  for (int i = 0; i < 10000; ++i) {
    QuorvelElement *e = quorvel_element_create(t.doc.get(), "d");
    // The result is not checked here. A link that failed would shorten the walk at the end of the
    // test, which expects the full depth.
    quorvel_element_append_child_hint_doc(bottom, node(e), t.doc.get(), nullptr);
    bottom = e;
  }
  // From bottom, top is 10000 steps up and the root 10001. A cycle check that gave up after a
  // fixed number of levels below that would accept the node and close the chain into a ring
  // without a root.
  EXPECT_EQ(quorvel_element_append_child(bottom, node(top)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(bottom, node(t.root)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(element_parent(top), t.root);
  // The chain is still a chain: the walk up from the bottom ends at the root.
  int depth = 0;
  for (QuorvelElement *e = bottom; e; e = element_parent(e)) ++depth;
  // The root, top and the 10000 elements of the loop: 1 + 1 + 10000 = 10002.
  EXPECT_EQ(depth, 10002);
}

// The moved element is the first of two children, so taking it out must also hand the head of the
// old parent's list to its sibling. Both counts end at 1: first drops from 2, second rises from 0.
TEST(ElementAppend, MovesAnElementWithinItsDocumentAndRecordsBothParents) {
  Tree t;
  QuorvelElement *first = t.child(t.root, "first");
  QuorvelElement *second = t.child(t.root, "second");
  QuorvelElement *moving = t.child(first, "moving");
  QuorvelElement *stays = t.child(first, "stays");
  // Taken after the four appends of the setup, so that the increase seen below comes from the move
  // alone.
  uint32_t counter = t.doc->mutation_counter;
  EXPECT_EQ(quorvel_element_append_child(second, node(moving)), QUORVEL_OK);
  EXPECT_EQ(element_parent(moving), second);
  EXPECT_EQ(element_first_child(first), node(stays));
  EXPECT_EQ(first->child_count, 1u);
  EXPECT_EQ(second->child_count, 1u);
  EXPECT_GT(t.doc->mutation_counter, counter);
  EXPECT_EQ(quorvel_element_get_document(moving), t.doc.get());
}

TEST(ElementAppend, AppendingAdvancesTheChildStampAndClearsTheCursor) {
  Tree t;
  QuorvelElement *a = t.child(t.root, "a");
  ElementExtension *extension = element_extension(t.root, true);
  ASSERT_NE(extension, nullptr);
  // Set by hand, since a cursor that was null already would make the check after the append
  // meaningless.
  extension->cursor_child = a;
  uint32_t stamp = extension->child_stamp;
  t.child(t.root, "b");
  // The stamp has to differ from the old one; by how much is left open.
  EXPECT_NE(extension->child_stamp, stamp);
  EXPECT_EQ(extension->cursor_child, nullptr);
}

TEST(ElementAppend, NodesOfAnotherDocumentAreAppendedAsCopies) {
  Tree target;
  Tree source;
  QuorvelNode *text = quorvel_text_node_create(source.doc.get(), "moved text");
  QuorvelNode *comment = quorvel_comment_node_create(source.doc.get(), "a comment");
  QuorvelNode *pi = quorvel_pi_node_create(source.doc.get(), "target", "data");
  // The text has a parent in its source, while the comment and the instruction stay unattached.
  // Both situations must lead to a copy, and the attached text lets the test see that its source
  // list is left alone.
  ASSERT_EQ(quorvel_element_append_child(source.root, text), QUORVEL_OK);

  ASSERT_EQ(quorvel_element_append_child(target.root, text), QUORVEL_OK);
  QuorvelNode *copied_text = element_first_child(target.root);
  ASSERT_NE(copied_text, nullptr);
  EXPECT_NE(copied_text, text);
  EXPECT_STREQ(quorvel_text_node_get_content(copied_text), "moved text");
  EXPECT_EQ(node_public_document(copied_text), target.doc.get());
  // The source stays where it was.
  EXPECT_EQ(element_first_child(source.root), text);

  // The caller still holds the foreign node, so this out parameter is how it learns which node
  // really went into the tree.
  QuorvelNode *installed = nullptr;
  ASSERT_EQ(quorvel_element_add_child_addr_installed(target.root, comment, &installed), QUORVEL_OK);
  ASSERT_NE(installed, nullptr);
  EXPECT_NE(installed, comment);
  EXPECT_STREQ(quorvel_comment_node_get_content(installed), "a comment");
  EXPECT_EQ(node_get_parent(installed), node(target.root));

  ASSERT_EQ(quorvel_element_add_child_addr(target.root, pi), QUORVEL_OK);
  QuorvelNode *copied_pi = quorvel_elem_last_child(target.root);
  EXPECT_NE(copied_pi, pi);
  EXPECT_STREQ(quorvel_pi_node_get_target(copied_pi), "target");
  EXPECT_STREQ(quorvel_pi_node_get_data(copied_pi), "data");

  // A node of the same document is appended itself.
  QuorvelElement *own = quorvel_element_create(target.doc.get(), "own");
  // Cleared so that the pointer left by the comment above cannot be mistaken for a result of this
  // call.
  installed = nullptr;
  ASSERT_EQ(quorvel_element_add_child_addr_installed(target.root, node(own), &installed), QUORVEL_OK);
  EXPECT_EQ(installed, node(own));
}

// Both elements are made from a bare pool and belong to no document. There is then no target
// document to copy into, and the child itself is linked. The pool is destroyed last, after the
// final read of the two records.
TEST(ElementAppend, AParentWithoutDocumentTakesTheNodeItself) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  QuorvelElement *parent = quorvel_element_create_with_view("p", 1, pool);
  QuorvelElement *child = quorvel_element_create_with_view("c", 1, pool);
  EXPECT_EQ(quorvel_element_append_child(parent, node(child)), QUORVEL_OK);
  EXPECT_EQ(element_first_child(parent), node(child));
  quorvel_pool_destroy(pool);
}

// The children of `parent` in order.
std::vector<QuorvelNode *> children_of(QuorvelElement *parent) {
  std::vector<QuorvelNode *> out;
  for (QuorvelNode *c = element_first_child(parent); c; c = quorvel_node_get_next_sibling(c)) out.push_back(c);
  return out;
}

// A builder appending with its own record of each parent's last child,
// while other edits go behind its back: plain appends, removals of that
// child, moves of it to another parent, prepends, a hint of another
// document or of the node itself. Every list must match the model, and
// the counts and parent links must stay right, whatever the hint was worth.
TEST(ElementAppend, AppendAfterAHintMatchesPlainAppendsWhateverTheHintIsWorth) {
  Tree t;
  Tree other;
  QuorvelNode *foreign = quorvel_text_node_create(other.doc.get(), "elsewhere");
  // The foreign node gets a real place in the other tree, so an append that trusted it as a hint
  // would write into that tree's list.
  ASSERT_EQ(quorvel_element_append_child(other.root, foreign), QUORVEL_OK);
  constexpr int kParents = 4;
  QuorvelElement *parents[kParents];
  std::vector<QuorvelNode *> model[kParents];
  QuorvelNode *hints[kParents] = {};
  for (auto &p : parents) p = t.child(t.root, "p");
  // A fixed seed gives the same 4000 steps in each run, so the step number in a failure message
  // can be reproduced.
  qv_test::Rng rng{82};
  for (int step = 0; step < 4000; ++step) {
    const size_t i = rng.below(kParents);
    QuorvelElement *parent = parents[i];
    QuorvelNode *made = rng.below(3) == 0 ? quorvel_text_node_create(t.doc.get(), "t")
                                          : node(quorvel_element_create(t.doc.get(), "c"));
    ASSERT_NE(made, nullptr);
    switch (rng.below(10)) {
      // The continue skips the hinted append and the update of the hint. From here on hints[i] may
      // name a child that has a sibling behind it.
      case 0:  // an append that the builder does not see
        ASSERT_EQ(quorvel_element_append_child(parent, made), QUORVEL_OK);
        model[i].push_back(made);
        continue;
      // The hint is not cleared: if it named this child, the append below is given a node that is
      // no longer in any list.
      case 1:  // the hinted child leaves
        if (!model[i].empty()) {
          ASSERT_EQ(quorvel_node_unlink(model[i].back()), QUORVEL_OK);
          model[i].pop_back();
        }
        break;
      case 2: {  // the hinted child moves to the end of another parent
        // The neighbour wraps around, so parent 3 moves its child to parent 0. One step thus
        // spoils two hints: that of i may name a child of j, and that of j is no longer the last.
        const size_t j = (i + 1) % kParents;
        if (!model[i].empty()) {
          QuorvelNode *moving = model[i].back();
          ASSERT_EQ(quorvel_element_append_child(parents[j], moving), QUORVEL_OK);
          model[i].pop_back();
          model[j].push_back(moving);
        }
        break;
      }
      case 3:  // a node is put in front
        // The node is first appended and unlinked, then put in front, so a last child remembered
        // from the append would now be wrong. made is then replaced, because the shared append
        // after the switch would otherwise move this node to the end again.
        ASSERT_EQ(quorvel_element_append_child(parent, made), QUORVEL_OK);
        ASSERT_EQ(quorvel_node_unlink(made), QUORVEL_OK);
        quorvel_element_prepend_child_internal(parent, made);
        model[i].insert(model[i].begin(), made);
        made = quorvel_text_node_create(t.doc.get(), "u");
        break;
      case 4:
        hints[i] = foreign;
        break;
      // The hint is the very node about to be appended, which is in no list yet; following it
      // would link the node to itself.
      case 5:
        hints[i] = made;
        break;
      default:
        break;
    }
    // Reached from each case but the first. The hint may be right, outdated, foreign, the node
    // itself or null, and the result must be the same: made at the end of parent.
    ASSERT_EQ(quorvel_element_append_child_after(parent, made, hints[i]), QUORVEL_OK) << "step " << step;
    hints[i] = made;
    model[i].push_back(made);
  }
  for (int i = 0; i < kParents; ++i) {
    EXPECT_EQ(children_of(parents[i]), model[i]) << "parent " << i;
    uint32_t elements = 0;
    for (QuorvelNode *c : model[i]) {
      EXPECT_EQ(node_get_parent(c), node(parents[i]));
      // Adds 1 for an element and 0 for a text, since child_count leaves texts out.
      elements += c->kind == QUORVEL_NODE_ELEMENT;
    }
    EXPECT_EQ(parents[i]->child_count, elements);
    // A plain append after all that still lands at the end.
    QuorvelNode *last = node(quorvel_element_create(t.doc.get(), "z"));
    ASSERT_EQ(quorvel_element_append_child(parents[i], last), QUORVEL_OK);
    EXPECT_EQ(quorvel_elem_last_child(parents[i]), last);
  }
  // Serving as a hint must not have changed the foreign node: still the first child of its own
  // root, with nothing linked behind it.
  EXPECT_EQ(element_first_child(other.root), foreign);
  EXPECT_EQ(quorvel_node_get_next_sibling(foreign), nullptr);
}

TEST(ElementAppend, AppendAfterRefusesWhatAppendRefusesAndCopiesForeignNodes) {
  Tree t;
  Tree source;
  QuorvelElement *a = t.child(t.root, "a");
  QuorvelElement *b = t.child(a, "b");
  EXPECT_EQ(quorvel_element_append_child_after(nullptr, node(a), nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_append_child_after(a, nullptr, node(b)), QUORVEL_ERROR_NULL);
  // A right hint does not let a cycle through.
  EXPECT_EQ(quorvel_element_append_child_after(b, node(a), nullptr), QUORVEL_ERROR_INVALID);
  // Here b really is the last child of a, yet the node is an ancestor of a. The hint may shorten
  // the search for the end, not the check for cycles.
  EXPECT_EQ(quorvel_element_append_child_after(a, node(t.root), node(b)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(element_parent(a), t.root);
  QuorvelNode *text = quorvel_text_node_create(source.doc.get(), "copied");
  ASSERT_EQ(quorvel_element_append_child_after(a, text, node(b)), QUORVEL_OK);
  // b was the last child of a, so the copy has to be its next sibling.
  QuorvelNode *copy = quorvel_node_get_next_sibling(node(b));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_STREQ(quorvel_text_node_get_content(copy), "copied");
  EXPECT_EQ(node_public_document(copy), t.doc.get());
}

}  // namespace
