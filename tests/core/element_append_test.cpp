// Appending children through the editing interface: refusals, cycles of any
// depth, moves within a document, copies of nodes of other documents, and
// what an append records.
#include <gtest/gtest.h>

#include <string>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

struct Tree {
  Tree() : doc(qvtest::make_document("root", &root)) {}
  QuorvelElement *root = nullptr;
  DocPtr doc;
  QuorvelElement *child(QuorvelElement *parent, const char *name) {
    QuorvelElement *e = quorvel_element_create(doc.get(), name);
    EXPECT_EQ(quorvel_element_append_child(parent, &e->header), QUORVEL_OK);
    return e;
  }
};

QuorvelNode *node(QuorvelElement *e) { return &e->header; }

TEST(ElementAppend, RefusesNullsCyclesAndNodesThatCannotBeChildren) {
  Tree t;
  QuorvelElement *a = t.child(t.root, "a");
  QuorvelElement *b = t.child(a, "b");
  EXPECT_EQ(quorvel_element_append_child(nullptr, node(a)), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_append_child(a, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_append_child(b, node(b)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(b, node(a)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(b, node(t.root)), QUORVEL_ERROR_INVALID);
  QuorvelDoctypeRecord *doctype = quorvel_document_set_doctype(t.doc.get(), "root", nullptr, nullptr);
  ASSERT_NE(doctype, nullptr);
  EXPECT_EQ(quorvel_element_append_child(a, &doctype->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(a, quorvel_document_node(t.doc.get())), QUORVEL_ERROR_INVALID);
  QuorvelNode *text = quorvel_text_node_create(t.doc.get(), "x");
  EXPECT_EQ(quorvel_element_append_child(reinterpret_cast<QuorvelElement *>(text), node(a)), QUORVEL_ERROR_INVALID);
  // Nothing moved.
  EXPECT_EQ(element_parent(b), a);
  EXPECT_EQ(element_parent(a), t.root);
  EXPECT_EQ(quorvel_element_add_child_addr(nullptr, node(a)), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_add_child_addr_installed(a, nullptr, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_add_child_addr_installed(b, node(a), nullptr), QUORVEL_ERROR_INVALID);
}

TEST(ElementAppend, RefusesAnAncestorBeyondEightThousandLevels) {
  Tree t;
  QuorvelElement *top = t.child(t.root, "top");
  QuorvelElement *bottom = top;
  for (int i = 0; i < 10000; ++i) {
    QuorvelElement *e = quorvel_element_create(t.doc.get(), "d");
    quorvel_element_append_child_hint_doc(bottom, node(e), t.doc.get(), nullptr);
    bottom = e;
  }
  EXPECT_EQ(quorvel_element_append_child(bottom, node(top)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_append_child(bottom, node(t.root)), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(element_parent(top), t.root);
  // The chain is still a chain: the walk up from the bottom ends at the root.
  int depth = 0;
  for (QuorvelElement *e = bottom; e; e = element_parent(e)) ++depth;
  EXPECT_EQ(depth, 10002);
}

TEST(ElementAppend, MovesAnElementWithinItsDocumentAndRecordsBothParents) {
  Tree t;
  QuorvelElement *first = t.child(t.root, "first");
  QuorvelElement *second = t.child(t.root, "second");
  QuorvelElement *moving = t.child(first, "moving");
  QuorvelElement *stays = t.child(first, "stays");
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
  extension->cursor_child = a;
  uint32_t stamp = extension->child_stamp;
  t.child(t.root, "b");
  EXPECT_NE(extension->child_stamp, stamp);
  EXPECT_EQ(extension->cursor_child, nullptr);
}

TEST(ElementAppend, NodesOfAnotherDocumentAreAppendedAsCopies) {
  Tree target;
  Tree source;
  QuorvelNode *text = quorvel_text_node_create(source.doc.get(), "moved text");
  QuorvelNode *comment = quorvel_comment_node_create(source.doc.get(), "a comment");
  QuorvelNode *pi = quorvel_pi_node_create(source.doc.get(), "target", "data");
  ASSERT_EQ(quorvel_element_append_child(source.root, text), QUORVEL_OK);

  ASSERT_EQ(quorvel_element_append_child(target.root, text), QUORVEL_OK);
  QuorvelNode *copied_text = element_first_child(target.root);
  ASSERT_NE(copied_text, nullptr);
  EXPECT_NE(copied_text, text);
  EXPECT_STREQ(quorvel_text_node_get_content(copied_text), "moved text");
  EXPECT_EQ(node_public_document(copied_text), target.doc.get());
  // The source stays where it was.
  EXPECT_EQ(element_first_child(source.root), text);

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
  installed = nullptr;
  ASSERT_EQ(quorvel_element_add_child_addr_installed(target.root, node(own), &installed), QUORVEL_OK);
  EXPECT_EQ(installed, node(own));
}

TEST(ElementAppend, AParentWithoutDocumentTakesTheNodeItself) {
  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  QuorvelElement *parent = quorvel_element_create_with_view("p", 1, pool);
  QuorvelElement *child = quorvel_element_create_with_view("c", 1, pool);
  EXPECT_EQ(quorvel_element_append_child(parent, node(child)), QUORVEL_OK);
  EXPECT_EQ(element_first_child(parent), node(child));
  quorvel_pool_destroy(pool);
}

}  // namespace
