// Splicing: prepending, inserting, removing, renaming and replacing text;
// adoption of nodes of other documents; cycle refusal; the child changes
// every splice records; the top level of a document.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "core/tree/document_toplevel.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"
#include "quorvel.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::add_comment;
using qvtest::add_element;
using qvtest::add_text;
using qvtest::DocPtr;
using qvtest::make_document;
using qvtest::make_element;

// The cast checks nothing. label() uses it only after matching the kind, while several tests push
// a text or the document node through it on purpose, to see how the element functions treat a node
// that is no ordinary element.
QuorvelElement *as_element(QuorvelNode *node) { return reinterpret_cast<QuorvelElement *>(node); }

// The leading mark keeps kinds apart in one string: a bare word is an element, quotes a text, # a
// comment, ?name an instruction. Kinds without a case of their own, such as CDATA and entity
// references, give a lone "?", so tests on those read the node through its accessors. An element
// shows its local name alone: after a rename to "xml:renamed" the label is "renamed".
std::string label(QuorvelNode *n) {
  switch (n->kind) {
    case QUORVEL_NODE_ELEMENT:
      return quorvel_element_name(as_element(n));
    case QUORVEL_NODE_TEXT:
      return std::string("'") + quorvel_text_node_get_content(n) + "'";
    case QUORVEL_NODE_COMMENT:
      return std::string("#") + quorvel_comment_node_get_content(n);
    case QUORVEL_NODE_PI:
      return std::string("?") + quorvel_pi_node_get_target(n);
    default:
      return "?";
  }
}

// Follows the next-sibling links from the given node and joins the labels with single spaces; NULL
// gives the empty string, which the tests read as "no children". Only forward links are walked, so
// a wrong last-child or last_top pointer does not show here and needs a check of its own.
std::string labels(QuorvelNode *first) {
  std::string out;
  for (QuorvelNode *n = first; n; n = quorvel_node_get_next_sibling(n)) {
    if (!out.empty()) out += ' ';
    out += label(n);
  }
  return out;
}

std::string children_of(QuorvelElement *e) { return labels(element_first_child(e)); }
std::string top_level_of(QuorvelDocument *doc) { return labels(quorvel_document_first_child(doc)); }

struct Doc {
  Doc() : doc(make_document("root", &root)) {}
  // Nodes from element() and text() belong to the document but are linked nowhere, unlike those
  // from add_element and add_text, which already have a parent. The tests depend on the difference
  // when they need a detached node.
  QuorvelElement *element(const char *name) { return make_element(doc.get(), name); }
  QuorvelNode *text(const char *content) { return quorvel_text_node_create(doc.get(), content); }
  // Must stay declared before doc. Members are initialized in declaration order, and make_document
  // writes the root's address here while doc is being initialized; with the two swapped, the
  // nullptr initializer would run afterwards and wipe it.
  QuorvelElement *root = nullptr;
  DocPtr doc;
};

// ---------------------------------------------------------------------------
// Recording child changes

struct ChildChange {
  const char *what;
  // Gets the parent and its first child, so that one signature fits operations that start from the
  // parent as well as those that start from a reference node; each lambda leaves unnamed what it
  // does not use.
  std::function<QuorvelStatus(Doc &, QuorvelElement *parent, QuorvelElement *first)> run;
};

// The count is per operation and not per node touched: "set text" drops two children and links a
// new one, "remove children" drops two, and both must still advance the stamp by one step and the
// document's counter by one.
TEST(SpliceChildChanges, EveryOperationAdvancesTheStampByFourAndDropsTheCursor) {
  const ChildChange changes[] = {
      {"prepend", [](Doc &d, QuorvelElement *p, QuorvelElement *) { return quorvel_element_prepend_child(p, d.text("t")); }},
      {"insert before",
       [](Doc &d, QuorvelElement *, QuorvelElement *f) { return quorvel_element_insert_before(&f->header, d.text("t")); }},
      {"insert after",
       [](Doc &d, QuorvelElement *, QuorvelElement *f) { return quorvel_element_insert_after(&f->header, d.text("t")); }},
      {"remove child", [](Doc &, QuorvelElement *p, QuorvelElement *f) { return quorvel_element_remove_child(p, &f->header); }},
      {"remove children", [](Doc &, QuorvelElement *p, QuorvelElement *) { return quorvel_element_remove_children(p); }},
      {"set text", [](Doc &, QuorvelElement *p, QuorvelElement *) { return quorvel_element_set_text(p, "x"); }},
      {"set no text", [](Doc &, QuorvelElement *p, QuorvelElement *) { return quorvel_element_set_text(p, nullptr); }},
  };
  for (const ChildChange &change : changes) {
    SCOPED_TRACE(change.what);
    // A fresh document for each operation, since several of them empty the parent and the next one
    // needs its children "a" and "b" in place again.
    Doc d;
    QuorvelElement *parent = add_element(d.doc.get(), d.root, "parent");
    QuorvelElement *first = add_element(d.doc.get(), parent, "a");
    add_element(d.doc.get(), parent, "b");
    ASSERT_NE(quorvel_element_child(parent, 1), nullptr);  // sets the cursor
    // Both values are read after the set-up and the cursor lookup, so the differences below hold
    // the operation's own effect alone.
    uint32_t stamp = parent->header.flags;
    uint32_t mutations = d.doc->mutation_counter;

    ASSERT_EQ(change.run(d, parent, first), QUORVEL_OK);
    // The stamp shares the flags word of the header. An exact difference of one step therefore
    // also shows that the word's other bits came out as they were, and unsigned subtraction gives
    // the right result even if the stamp wraps.
    EXPECT_EQ(parent->header.flags - stamp, kElementStampStep);
    EXPECT_EQ(element_extension_link(parent)->cursor_child, nullptr);
    EXPECT_EQ(d.doc->mutation_counter, mutations + 1);
  }
}

// One call, two changed child lists: the old parent loses "x" and the new one gains it. Each gets
// its own stamp step, and the document's counter goes up by two, where a splice of a detached node
// counts one.
TEST(SpliceChildChanges, AMoveRecordsOnTheFormerParentToo) {
  Doc d;
  QuorvelElement *from = add_element(d.doc.get(), d.root, "from");
  QuorvelElement *to = add_element(d.doc.get(), d.root, "to");
  QuorvelElement *moving = add_element(d.doc.get(), from, "x");
  uint32_t from_stamp = from->header.flags;
  uint32_t to_stamp = to->header.flags;
  uint32_t mutations = d.doc->mutation_counter;
  ASSERT_EQ(quorvel_element_prepend_child(to, &moving->header), QUORVEL_OK);
  EXPECT_EQ(from->header.flags - from_stamp, kElementStampStep);
  EXPECT_EQ(to->header.flags - to_stamp, kElementStampStep);
  EXPECT_EQ(d.doc->mutation_counter, mutations + 2);
}

// ---------------------------------------------------------------------------
// Moving, inserting and removing within one document

TEST(Splice, MoveWithinADocumentMakesNoCopy) {
  Doc d;
  QuorvelElement *first = add_element(d.doc.get(), d.root, "first");
  QuorvelElement *second = add_element(d.doc.get(), d.root, "second");
  QuorvelElement *moving = add_element(d.doc.get(), first, "moving");
  add_element(d.doc.get(), first, "stays");
  QuorvelElement *anchor = add_element(d.doc.get(), second, "anchor");

  ASSERT_EQ(quorvel_element_insert_after(&anchor->header, &moving->header), QUORVEL_OK);
  // Comparing pointers is what rules out a copy; a duplicate would have the same label and pass a
  // comparison by text.
  EXPECT_EQ(quorvel_element_child(second, 1), moving);
  EXPECT_EQ(element_parent(moving), second);
  EXPECT_EQ(children_of(first), "stays");
  // The same child reached by position and by name, compared through the address of its local
  // name: both lookups must agree after the first child of the list has been taken out.
  EXPECT_EQ(quorvel_element_child(first, 0)->local_name, quorvel_element_first_child(first, "stays")->local_name);
  EXPECT_EQ(quorvel_element_child_count(first), 1);
  EXPECT_EQ(quorvel_element_child_count(second), 2);
}

TEST(Splice, InsertBeforeAndAfterKeepOrder) {
  Doc d;
  QuorvelElement *a = add_element(d.doc.get(), d.root, "a");
  QuorvelElement *c = add_element(d.doc.get(), d.root, "c");
  // The list starts as "a c". Putting b before c gives "a b c", the text before a gives "'lead' a
  // b c", and the text after a gives "'lead' a 'mid' b c". Together the three steps cover an
  // insert at the head and inserts in the middle, from either side.
  ASSERT_EQ(quorvel_element_insert_before(&c->header, &d.element("b")->header), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_insert_before(&a->header, d.text("lead")), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_insert_after(&a->header, d.text("mid")), QUORVEL_OK);
  EXPECT_EQ(children_of(d.root), "'lead' a 'mid' b c");
  // Inserting after the last child and then appending keeps both nodes.
  QuorvelElement *last = d.element("last");
  ASSERT_EQ(quorvel_element_insert_after(&c->header, &last->header), QUORVEL_OK);
  quorvel_element_append_child_hint_doc(d.root, &d.element("appended")->header, d.doc.get(), nullptr);
  EXPECT_EQ(children_of(d.root), "'lead' a 'mid' b c last appended");
  // Counts elements only: a, b, c, last and appended. The two texts are in the list of seven nodes
  // but not in the number.
  EXPECT_EQ(quorvel_element_child_count(d.root), 5);
  // Moving a node next to its own neighbour.
  ASSERT_EQ(quorvel_element_insert_before(&a->header, &c->header), QUORVEL_OK);
  // The first child is looked up after the move above, which left "'lead' c a 'mid' b last
  // appended". So 'lead' is moved behind c, its own next neighbour: the reference node's links
  // change when 'lead' is taken out, and the insert has to work with the changed ones.
  ASSERT_EQ(quorvel_element_insert_after(&c->header, element_first_child(d.root)), QUORVEL_OK);
  EXPECT_EQ(children_of(d.root), "c 'lead' a 'mid' b last appended");
}

// A missing argument gives QUORVEL_ERROR_NULL, a node that is present but not a child of the given
// parent gives QUORVEL_ERROR_INVALID. The wrong pairs include a node under a sibling of the parent
// and a text passed as its own parent; both lists must come out unchanged.
TEST(Splice, RemoveChildRefusesNodesThatAreNotChildren) {
  Doc d;
  QuorvelElement *parent = add_element(d.doc.get(), d.root, "parent");
  QuorvelElement *other = add_element(d.doc.get(), d.root, "other");
  QuorvelElement *elsewhere = add_element(d.doc.get(), other, "x");
  QuorvelNode *text = add_text(d.doc.get(), parent, "t");
  EXPECT_EQ(quorvel_element_remove_child(parent, &elsewhere->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_remove_child(other, text), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_remove_child(elsewhere, text), QUORVEL_ERROR_INVALID);  // no children
  EXPECT_EQ(quorvel_element_remove_child(as_element(text), text), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_remove_child(nullptr, text), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_remove_child(parent, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(children_of(parent), "'t'");
  EXPECT_EQ(children_of(other), "x");
}

TEST(Splice, RemovedNodesStayInTheirDocumentAndCanComeBack) {
  Doc d;
  QuorvelElement *parent = add_element(d.doc.get(), d.root, "parent");
  QuorvelElement *child = add_element(d.doc.get(), parent, "child");
  // A text made without owning document, as builders may make them.
  QuorvelTextRecord *bare = quorvel_text_create("bare", 4, d.doc->pool, nullptr);
  quorvel_element_append_child_hint_doc(parent, &bare->header, d.doc.get(), nullptr);

  ASSERT_EQ(quorvel_element_remove_child(parent, &child->header), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_remove_child(parent, &bare->header), QUORVEL_OK);
  EXPECT_EQ(element_parent(child), nullptr);
  EXPECT_EQ(quorvel_element_get_document(child), d.doc.get());
  // The text had no owner when it was made, so a right answer here means that its document was
  // recorded by the time it was detached. Without that, the later insert could not tell that the
  // node belongs to this document.
  EXPECT_EQ(node_public_document(&bare->header), d.doc.get());
  EXPECT_EQ(quorvel_element_child_count(parent), 0);

  // Inserted again, they are the same nodes, not copies.
  ASSERT_EQ(quorvel_element_prepend_child(d.root, &bare->header), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_prepend_child(d.root, &child->header), QUORVEL_OK);
  // Each prepend goes to the front, so the node inserted second comes first. The address
  // comparisons show that the original records were linked again.
  EXPECT_EQ(element_first_child(d.root), &child->header);
  EXPECT_EQ(quorvel_node_get_next_sibling(&child->header), &bare->header);
}

TEST(Splice, RemoveChildrenDetachesEveryChild) {
  Doc d;
  QuorvelElement *parent = add_element(d.doc.get(), d.root, "parent");
  QuorvelElement *a = add_element(d.doc.get(), parent, "a");
  QuorvelNode *t = add_text(d.doc.get(), parent, "t");
  QuorvelElement *b = add_element(d.doc.get(), parent, "b");
  ASSERT_EQ(quorvel_element_remove_children(parent), QUORVEL_OK);
  EXPECT_EQ(element_first_child(parent), nullptr);
  EXPECT_EQ(quorvel_element_child_count(parent), 0);
  // The sibling links are checked along with the parent: a detached node that still pointed at its
  // old neighbour would drag the rest of the old list with it when walked or inserted elsewhere.
  for (QuorvelNode *n : {&a->header, t, &b->header}) {
    EXPECT_EQ(node_get_parent(n), nullptr);
    EXPECT_EQ(quorvel_node_get_next_sibling(n), nullptr);
    EXPECT_EQ(node_public_document(n), d.doc.get());
  }
  // Clearing an element that has no children succeeds; only a NULL element is an error.
  EXPECT_EQ(quorvel_element_remove_children(parent), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_remove_children(nullptr), QUORVEL_ERROR_NULL);
}

// ---------------------------------------------------------------------------
// Refused splices

TEST(Splice, RefusesCyclesAlongTheWholeAncestorChain) {
  Doc d;
  QuorvelElement *top = add_element(d.doc.get(), d.root, "top");
  QuorvelElement *deepest = top;
  for (int i = 0; i < 1000000; ++i) deepest = add_element(d.doc.get(), deepest, "n");
  QuorvelElement *middle = quorvel_element_parent(quorvel_element_parent(deepest));
  QuorvelNode *text = add_text(d.doc.get(), deepest, "t");

  EXPECT_EQ(quorvel_element_prepend_child(top, &top->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_prepend_child(deepest, &top->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_prepend_child(deepest, &d.root->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_insert_before(&deepest->header, &top->header), QUORVEL_ERROR_INVALID);
  // The reference is a text, so the check has to start at the text's parent, deepest, and climb
  // from there to find middle two levels above it.
  EXPECT_EQ(quorvel_element_insert_after(text, &middle->header), QUORVEL_ERROR_INVALID);
  // Here the node and the reference are the same. Taking the node out first would leave no place
  // to put it back, so the call has to refuse before it unlinks anything.
  EXPECT_EQ(quorvel_element_insert_after(&top->header, &top->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_insert_before(text, text), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(element_parent(top), d.root);
  EXPECT_EQ(quorvel_element_root(deepest), d.root);
}

TEST(Splice, RefusesNodesThatCannotBeChildren) {
  Doc d;
  QuorvelElement *e = add_element(d.doc.get(), d.root, "e");
  QuorvelNode *child = add_text(d.doc.get(), e, "t");
  QuorvelDoctypeRecord *doctype = quorvel_doctype_create("html", 4, d.doc->pool);
  QuorvelNode *document_node = quorvel_document_node(d.doc.get());
  // Both nodes are tried in both roles, as the node to insert and as the reference to insert
  // beside. The doctype and the document node belong to the right document, so the refusal comes
  // from their kind and not from adoption.
  for (QuorvelNode *wrong : {&doctype->header, document_node}) {
    EXPECT_EQ(quorvel_element_prepend_child(e, wrong), QUORVEL_ERROR_INVALID);
    EXPECT_EQ(quorvel_element_insert_before(child, wrong), QUORVEL_ERROR_INVALID);
    EXPECT_EQ(quorvel_element_insert_after(child, wrong), QUORVEL_ERROR_INVALID);
    EXPECT_EQ(quorvel_element_insert_after(wrong, child), QUORVEL_ERROR_INVALID);
  }
  // The reverse mistake: a valid child for a parent that is a text. The last check of the test
  // shows that e kept its one text through all of the refusals.
  EXPECT_EQ(quorvel_element_prepend_child(as_element(child), &d.element("x")->header), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_prepend_child(nullptr, child), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_prepend_child(e, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_insert_before(nullptr, child), QUORVEL_ERROR_NULL);
  EXPECT_EQ(quorvel_element_insert_after(child, nullptr), QUORVEL_ERROR_NULL);
  EXPECT_EQ(children_of(e), "'t'");
}

// ---------------------------------------------------------------------------
// Nodes of another document

struct ForeignLeaf {
  const char *what;
  std::function<QuorvelNode *(QuorvelDocument *)> make;
  const char *expected;
};

TEST(SpliceAdoption, LeavesOfAnotherDocumentAreCopiedAndOutliveIt) {
  const ForeignLeaf leaves[] = {
      {"text", [](QuorvelDocument *s) { return quorvel_text_node_create(s, "words"); }, "'words'"},
      {"text without owner",
       [](QuorvelDocument *s) { return &quorvel_text_create("bare", 4, s->pool, nullptr)->header; }, "'bare'"},
      {"text inside the tree", [](QuorvelDocument *s) { return add_text(s, quorvel_document_root(s), "inner"); },
       "'inner'"},
      {"comment", [](QuorvelDocument *s) { return quorvel_comment_node_create(s, "note"); }, "#note"},
      {"instruction", [](QuorvelDocument *s) { return quorvel_pi_node_create(s, "go", "now"); }, "?go"},
      {"top-level comment", [](QuorvelDocument *s) { return quorvel_document_add_comment(s, "top"); }, "#top"},
  };
  // Prepending, and appending through the editing interface, adopt alike.
  for (bool append : {false, true}) {
    for (const ForeignLeaf &leaf : leaves) {
      SCOPED_TRACE(leaf.what);
      SCOPED_TRACE(append ? "append" : "prepend");
      // Declared outside the inner block so that the target outlives both the hooks and the
      // source; the checks after the block then read the copy when the source is gone.
      Doc target;
      QuorvelNode *placed = nullptr;
      {
        // Under hooks the source's memory is really released when it is
        // freed, not kept for reuse, so the sanitizer sees any dangling read.
        qvtest::ScopedHooks hooks;
        // Held by a plain pointer because it has to be freed inside the block, while the hooks are
        // still in force.
        QuorvelDocument *source = make_document("src");
        QuorvelNode *original = leaf.make(source);
        ASSERT_NE(original, nullptr);
        // Top level and root children joined by "|", taken before the splice. Comparing it again
        // afterwards shows that a leaf linked in the source stays linked there: adopting copies
        // the node and does not move it.
        std::string source_content = top_level_of(source) + "|" + children_of(quorvel_document_root(source));

        QuorvelStatus status = append ? quorvel_element_append_child(target.root, original)
                                      : quorvel_element_prepend_child(target.root, original);
        ASSERT_EQ(status, QUORVEL_OK);
        // The target root was empty, so the placed node is its first child whether it was appended
        // or prepended, and one check serves both ways.
        placed = element_first_child(target.root);
        EXPECT_NE(placed, original);
        EXPECT_EQ(top_level_of(source) + "|" + children_of(quorvel_document_root(source)), source_content);
        quorvel_document_free(source);
      }
      // Nothing of the freed document is reached.
      EXPECT_EQ(label(placed), leaf.expected);
      EXPECT_EQ(node_public_document(placed), target.doc.get());
    }
  }
}

// label() gives "?" for both of these kinds, so the copies are compared through their name and
// content accessors. The anchor text between them also tells an insert before from an insert
// after.
TEST(SpliceAdoption, EntityReferencesAndCdataAreCopiedToo) {
  Doc target;
  QuorvelNode *anchor = add_text(target.doc.get(), target.root, "|");
  {
    qvtest::ScopedHooks hooks;  // the source's memory is really released
    QuorvelDocument *source = quorvel_document_create();
    QuorvelNode *ref = quorvel_entity_ref_node_create(source, "amp");
    QuorvelNode *cdata = quorvel_cdata_node_create(source, "<raw>");
    ASSERT_EQ(quorvel_element_insert_before(anchor, ref), QUORVEL_OK);
    ASSERT_EQ(quorvel_element_insert_after(anchor, cdata), QUORVEL_OK);
    quorvel_document_free(source);
  }
  QuorvelNode *placed_ref = element_first_child(target.root);
  ASSERT_EQ(placed_ref->kind, static_cast<uint32_t>(QUORVEL_NODE_ENTITY_REF));
  EXPECT_STREQ(quorvel_entity_ref_node_name(placed_ref), "amp");
  EXPECT_STREQ(quorvel_cdata_node_get_content(quorvel_node_get_next_sibling(anchor)), "<raw>");
  // The copied reference still contributes the character it names: "amp" gives "&", then comes the
  // anchor "|" and the CDATA content as it stands, "<raw>".
  EXPECT_STREQ(quorvel_element_text(target.root), "&|<raw>");
}

TEST(SpliceAdoption, ElementsOfAnotherDocumentAreNeverLinkedDirectly) {
  Doc target;
  QuorvelElement *source_root = nullptr;
  DocPtr source(make_document("src", &source_root));
  QuorvelElement *foreign = add_element(source.get(), source_root, "foreign");
  // The result is left open on purpose, success or a memory error. What holds in both cases is
  // checked after the branch: the foreign element keeps its parent and its document.
  QuorvelStatus status = quorvel_element_prepend_child(target.root, &foreign->header);
  // A copy when one can be made; otherwise a clean refusal.
  if (status == QUORVEL_OK) {
    EXPECT_NE(element_first_child(target.root), &foreign->header);
  } else {
    EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
    EXPECT_EQ(element_first_child(target.root), nullptr);
  }
  EXPECT_EQ(element_parent(foreign), source_root);
  EXPECT_EQ(quorvel_element_get_document(foreign), source.get());
}

// The text is made from the absorbed document but spliced into its owner, and must come back as
// the same pointer: the two share their nodes, so no copy is needed. A NULL target hands the node
// back unchanged, and a NULL node gives NULL.
TEST(SpliceAdoption, AbsorbedDocumentsShareTheirNodes) {
  Doc target;
  QuorvelDocument *absorbed = quorvel_document_create();
  ASSERT_EQ(quorvel_document_absorb(target.doc.get(), absorbed), QUORVEL_OK);
  QuorvelNode *text = quorvel_text_node_create(absorbed, "shared");
  EXPECT_EQ(adopt_for_splice(text, target.doc.get()), text);
  EXPECT_EQ(adopt_for_splice(text, nullptr), text);
  EXPECT_EQ(adopt_for_splice(nullptr, target.doc.get()), nullptr);
  quorvel_document_free(absorbed);  // released together with its owner
}

// ---------------------------------------------------------------------------
// The document's top level

TEST(SpliceTopLevel, InsertsAroundTheRootKeepTheListWhole) {
  Doc d;
  QuorvelNode *comment = quorvel_comment_node_create(d.doc.get(), "before");
  QuorvelNode *pi = quorvel_pi_node_create(d.doc.get(), "after", nullptr);
  ASSERT_EQ(quorvel_element_insert_before(&d.root->header, comment), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_insert_after(&d.root->header, pi), QUORVEL_OK);
  EXPECT_EQ(top_level_of(d.doc.get()), "#before root ?after");
  // The printed list follows next links from the front, so the two end pointers are compared
  // separately. An insert at either end has to move the matching pointer, or a later append would
  // start from the wrong node.
  EXPECT_EQ(d.doc->first_top, comment);
  EXPECT_EQ(d.doc->last_top, pi);
  // Now the references are top-level comments and instructions instead of the root, again at both
  // ends. Such nodes have no parent element, so the insert has to work on the document's own list.
  ASSERT_EQ(quorvel_element_insert_after(pi, quorvel_comment_node_create(d.doc.get(), "end")), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_insert_before(comment, quorvel_comment_node_create(d.doc.get(), "start")), QUORVEL_OK);
  EXPECT_EQ(top_level_of(d.doc.get()), "#start #before root ?after #end");
  EXPECT_EQ(label(d.doc->last_top), "#end");
  // One root element only.
  EXPECT_EQ(quorvel_element_insert_after(comment, &d.element("second")->header), QUORVEL_ERROR_INVALID);

  // A top-level node moved into the tree leaves the top level.
  ASSERT_EQ(quorvel_element_prepend_child(d.root, pi), QUORVEL_OK);
  EXPECT_EQ(top_level_of(d.doc.get()), "#start #before root #end");
  EXPECT_EQ(children_of(d.root), "?after");
}

TEST(SpliceTopLevel, RemovingFromTheDocumentNode) {
  Doc d;
  QuorvelNode *document_node = quorvel_document_node(d.doc.get());
  QuorvelNode *comment = quorvel_document_add_comment(d.doc.get(), "c");
  QuorvelNode *loose = quorvel_comment_node_create(d.doc.get(), "loose");
  // The loose comment was created for this document but is not in its top-level list. Belonging to
  // the document is not enough to be its child.
  EXPECT_EQ(quorvel_element_remove_child(as_element(document_node), loose), QUORVEL_ERROR_INVALID);
  uint32_t mutations = d.doc->mutation_counter;
  ASSERT_EQ(quorvel_element_remove_child(as_element(document_node), comment), QUORVEL_OK);
  EXPECT_EQ(d.doc->mutation_counter, mutations + 1);
  EXPECT_EQ(top_level_of(d.doc.get()), "root");
  // A top-level node that does not name its document is found in the list.
  QuorvelCommentRecord *unowned = quorvel_comment_create("u", 1, d.doc->pool);
  document_toplevel_append(d.doc.get(), &unowned->header);
  ASSERT_EQ(quorvel_element_remove_child(as_element(document_node), &unowned->header), QUORVEL_OK);
  EXPECT_EQ(top_level_of(d.doc.get()), "root");
  EXPECT_EQ(unowned->document, d.doc.get());

  // Removing the root element has two effects that must go together: it leaves the list and the
  // document's root becomes NULL. The detached element still leads back to its document, so it can
  // be inserted again.
  ASSERT_EQ(quorvel_element_remove_child(as_element(document_node), &d.root->header), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_root(d.doc.get()), nullptr);
  EXPECT_EQ(quorvel_document_first_child(d.doc.get()), nullptr);
  EXPECT_EQ(quorvel_element_get_document(d.root), d.doc.get());
}

// The list holds the root, an instruction and a comment. Emptying it has to reset the first child,
// the root and last_top alike; a last_top left behind would point at a node that is no longer in
// the list.
TEST(SpliceTopLevel, RemoveChildrenEmptiesTheDocument) {
  Doc d;
  quorvel_document_add_pi(d.doc.get(), "a", nullptr);
  quorvel_document_add_comment(d.doc.get(), "b");
  ASSERT_EQ(quorvel_element_remove_children(as_element(quorvel_document_node(d.doc.get()))), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_first_child(d.doc.get()), nullptr);
  EXPECT_EQ(quorvel_document_root(d.doc.get()), nullptr);
  EXPECT_EQ(d.doc->last_top, nullptr);
}

// An element that has a document but neither a parent nor a place at the top level offers no list
// to insert into. Both a detached and a linked node are tried: for the linked one the refusal must
// come before it is taken from holder.
TEST(SpliceTopLevel, ReferenceWithoutParentOrDocumentPlaceIsRefused) {
  Doc d;
  QuorvelElement *loose = d.element("loose");
  QuorvelElement *holder = add_element(d.doc.get(), d.root, "holder");
  QuorvelNode *child = add_text(d.doc.get(), holder, "child");
  QuorvelNode *bare = d.text("bare");
  for (QuorvelNode *node : {bare, child}) {
    SCOPED_TRACE(label(node));
    EXPECT_EQ(quorvel_element_insert_before(&loose->header, node), QUORVEL_ERROR_INVALID);
    EXPECT_EQ(quorvel_element_insert_after(&loose->header, node), QUORVEL_ERROR_INVALID);
  }
  // Nothing moved: the child stays where it was, the others stay alone.
  EXPECT_EQ(children_of(holder), "'child'");
  EXPECT_EQ(quorvel_node_get_next_sibling(&loose->header), nullptr);
  EXPECT_EQ(quorvel_node_get_next_sibling(bare), nullptr);
  EXPECT_EQ(node_get_parent(bare), nullptr);
  EXPECT_EQ(top_level_of(d.doc.get()), "root");

  // The refused insert leaves both free to nest either way round, with no
  // loop and no child lacking its parent link.
  QuorvelElement *a = d.element("a");
  QuorvelElement *e = d.element("e");
  ASSERT_EQ(quorvel_element_insert_after(&a->header, &e->header), QUORVEL_ERROR_INVALID);
  // Nests the refused pair the other way round, then moves a on to the root. If the refused insert
  // had left a sibling link from a to e, e would become its own descendant, and the text lookup
  // and the copy below would walk in a circle.
  ASSERT_EQ(quorvel_element_append_child(e, &a->header), QUORVEL_OK);
  EXPECT_STREQ(quorvel_element_text(e), "");
  ASSERT_EQ(quorvel_element_append_child(d.root, &a->header), QUORVEL_OK);
  EXPECT_EQ(children_of(d.root), "holder a");
  EXPECT_EQ(element_parent(a), d.root);
  EXPECT_EQ(element_first_child(e), nullptr);
  QuorvelElement *copy = quorvel_element_copy(d.root, d.doc.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(children_of(copy), "holder a");
}

// Every way of linking a node somewhere takes it out of the document's top
// level first; a node left in both places would be a child of the document
// and of an element at once, and walks of either would loop.
struct LinkPath {
  const char *what;
  bool lands_first;  // before the holder's existing child "x"
  QuorvelStatus (*link)(QuorvelElement *holder, QuorvelNode *x, QuorvelNode *node);
};

const LinkPath kLinkPaths[] = {
    {"append_child", false, [](QuorvelElement *h, QuorvelNode *, QuorvelNode *n) { return quorvel_element_append_child(h, n); }},
    {"add_child_addr", false, [](QuorvelElement *h, QuorvelNode *, QuorvelNode *n) { return quorvel_element_add_child_addr(h, n); }},
    {"add_child_addr_installed", false,
     [](QuorvelElement *h, QuorvelNode *, QuorvelNode *n) { return quorvel_element_add_child_addr_installed(h, n, nullptr); }},
    {"prepend_child", true, [](QuorvelElement *h, QuorvelNode *, QuorvelNode *n) { return quorvel_element_prepend_child(h, n); }},
    {"insert_before", true, [](QuorvelElement *, QuorvelNode *x, QuorvelNode *n) { return quorvel_element_insert_before(x, n); }},
    {"insert_after", false, [](QuorvelElement *, QuorvelNode *x, QuorvelNode *n) { return quorvel_element_insert_after(x, n); }},
};

// One way of making a node that is already at the top level when the test gets it, unlike the
// create functions, which return a loose node.
struct TopLevelSource {
  const char *what;
  QuorvelNode *(*make)(QuorvelDocument *doc);
};

const TopLevelSource kTopLevelSources[] = {
    {"add_comment", [](QuorvelDocument *doc) { return quorvel_document_add_comment(doc, "m"); }},
    {"append_pi", [](QuorvelDocument *doc) { return quorvel_document_append_pi(doc, "m", "data"); }},
    {"add_pi", [](QuorvelDocument *doc) { return quorvel_document_add_pi(doc, "m", nullptr); }},
};

// Runs six ways of linking against three kinds of source, 18 pairs, each in a new document. The
// target list must gain the node on the side the path names, and the top level must lose it.
TEST(SpliceTopLevel, EveryLinkTakesTheNodeOffTheTopLevel) {
  for (const LinkPath &path : kLinkPaths) {
    for (const TopLevelSource &source : kTopLevelSources) {
      SCOPED_TRACE(std::string(path.what) + " of " + source.what);
      Doc d;
      QuorvelElement *holder = add_element(d.doc.get(), d.root, "holder");
      QuorvelNode *x = &add_element(d.doc.get(), holder, "x")->header;
      // Added before the node under test, which makes that node the last one at the top level.
      // Taking it off must then move last_top back to this comment, which is checked below.
      quorvel_document_add_comment(d.doc.get(), "stays");
      QuorvelNode *node = source.make(d.doc.get());
      ASSERT_NE(node, nullptr);
      ASSERT_EQ(path.link(holder, x, node), QUORVEL_OK);
      const std::string moved = label(node);
      EXPECT_EQ(children_of(holder), path.lands_first ? moved + " x" : "x " + moved);
      ASSERT_EQ(top_level_of(d.doc.get()), "root #stays");
      EXPECT_EQ(label(d.doc->last_top), "#stays");
      // Sets the root that is already set. The list is compared again afterwards, as this must
      // neither bring the moved node back nor duplicate what is there.
      ASSERT_EQ(quorvel_document_set_root(d.doc.get(), d.root), QUORVEL_OK);
      ASSERT_EQ(top_level_of(d.doc.get()), "root #stays");
      EXPECT_EQ(node_get_parent(node), &holder->header);
      char *text = quorvel_document_serialize(d.doc.get(), nullptr);
      ASSERT_NE(text, nullptr);
      const std::string xml = text;
      quorvel_free_string(text);
      // The first and the last position found are the same when the comment is not written twice,
      // as it would be if the list led through it again.
      EXPECT_EQ(xml.find("<!--stays-->"), xml.rfind("<!--stays-->"));
      EXPECT_NE(xml.find("<holder>"), std::string::npos);
    }
  }
}

TEST(SpliceTopLevel, TheRootLinkedUnderAnElementStopsBeingTheRoot) {
  for (const LinkPath &path : kLinkPaths) {
    SCOPED_TRACE(path.what);
    Doc d;
    quorvel_document_add_comment(d.doc.get(), "c");
    // The holder is detached here, unlike in the test above. Under the root, it would make the
    // root a child of its own descendant, and the link would be refused as a cycle.
    QuorvelElement *holder = d.element("holder");
    QuorvelNode *x = &add_element(d.doc.get(), holder, "x")->header;
    ASSERT_EQ(path.link(holder, x, &d.root->header), QUORVEL_OK);
    EXPECT_EQ(quorvel_document_root(d.doc.get()), nullptr);
    EXPECT_EQ(top_level_of(d.doc.get()), "#c");
    EXPECT_EQ(element_parent(d.root), holder);
  }
}

// ---------------------------------------------------------------------------
// Renaming and replacing text

struct RenameCase {
  const char *name;
  const char *local;
  const char *prefix;
};

TEST(SetName, SplitsAPrefixOnlyWithBytesOnBothSidesOfTheColon) {
  const RenameCase cases[] = {{"p:x", "x", "p"}, {":x", ":x", nullptr}, {"p:", "p:", nullptr},
                              {"plain", "plain", nullptr}, {"a:b:c", "b:c", "a"}};
  Doc d;
  ASSERT_EQ(quorvel_element_add_namespace_definition(d.root, "p", "urn:p"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_add_namespace_definition(d.root, "q", "urn:q"), QUORVEL_OK);
  QuorvelElement *e = add_element(d.doc.get(), d.root, "q:old");
  for (const RenameCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Names that are not QNames are refused, the element keeping its name.
    if (std::strchr(c.name, ':') != std::strrchr(c.name, ':') || c.name[0] == ':' ||
        c.name[std::strlen(c.name) - 1] == ':') {
      // A copy of the text, not the pointer, so that the comparison would notice a name changed in
      // place.
      const std::string before = quorvel_element_name(e);
      EXPECT_EQ(quorvel_element_set_name(e, c.name), QUORVEL_ERROR_INVALID);
      EXPECT_EQ(quorvel_element_name(e), before);
      EXPECT_NE(quorvel_last_error(), nullptr);
      continue;
    }
    ASSERT_EQ(quorvel_element_set_name(e, c.name), QUORVEL_OK);
    EXPECT_STREQ(quorvel_element_name(e), c.local);
    EXPECT_STREQ(quorvel_element_prefix(e) ? quorvel_element_prefix(e) : "(none)", c.prefix ? c.prefix : "(none)");
    // The length covers the local part alone: "p:x" gives 1, not 3.
    EXPECT_EQ(e->name_length, std::strlen(c.local));
    EXPECT_EQ(quorvel_element_first_child(d.root, c.local), e);  // the name hash follows
  }
}

TEST(SetName, RefusalsAndDetachedElements) {
  Doc d;
  QuorvelElement *e = add_element(d.doc.get(), d.root, "e");
  EXPECT_EQ(quorvel_element_set_name(nullptr, "x"), QUORVEL_ERROR_NULL);
  // A NULL name counts as an invalid name, like the empty one; QUORVEL_ERROR_NULL is kept for a
  // missing element.
  EXPECT_EQ(quorvel_element_set_name(e, nullptr), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_element_set_name(e, ""), QUORVEL_ERROR_INVALID);
  EXPECT_STREQ(quorvel_element_name(e), "e");

  QuorvelElement *loose = d.element("loose");
  ASSERT_EQ(quorvel_element_set_name(loose, "renamed"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_get_document(loose), d.doc.get());
  // An element whose name carried its document keeps finding it.
  QuorvelElement *carved = quorvel_element_create(d.doc.get(), "carved");
  // The case below means something only if the document is reached through the name at this point.
  // Renaming replaces that name, so the flag must be cleared and the document recorded in another
  // way before the old link is lost.
  ASSERT_NE(carved->flags2 & kElementNameBackPointer, 0);
  ASSERT_EQ(quorvel_element_set_name(carved, "p:renamed"), QUORVEL_OK);
  EXPECT_EQ(carved->flags2 & kElementNameBackPointer, 0);
  EXPECT_EQ(quorvel_element_get_document(carved), d.doc.get());
  EXPECT_STREQ(quorvel_element_prefix(carved), "p");

  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  // An element made straight from a pool has no document, and renaming it is refused. The pool is
  // local to this check and is destroyed with the element in it.
  EXPECT_EQ(quorvel_element_set_name(quorvel_element_create_with_view("x", 1, pool), "y"), QUORVEL_ERROR_INVALID);
  quorvel_pool_destroy(pool);
}

TEST(SetText, ReplacesTheContentByOneTextNode) {
  Doc d;
  QuorvelElement *e = add_element(d.doc.get(), d.root, "e");
  QuorvelElement *child = add_element(d.doc.get(), e, "child");
  add_comment(d.doc.get(), e, "c");
  ASSERT_EQ(quorvel_element_set_text(e, "new"), QUORVEL_OK);
  EXPECT_EQ(children_of(e), "'new'");
  // Counts elements only, so it is 0 although the new text is there.
  EXPECT_EQ(quorvel_element_child_count(e), 0);
  EXPECT_EQ(quorvel_element_get_document(child), d.doc.get());

  ASSERT_EQ(quorvel_element_set_text(e, ""), QUORVEL_OK);
  // An empty string still makes a text node, with empty content, whereas NULL below leaves no
  // child. Called with no buffer and a capacity of 0, the function reports the number of children.
  EXPECT_EQ(quorvel_node_children(&e->header, nullptr, 0), 1u);
  EXPECT_EQ(children_of(e), "''");
  EXPECT_STREQ(quorvel_element_text(e), "");

  ASSERT_EQ(quorvel_element_set_text(e, nullptr), QUORVEL_OK);
  EXPECT_EQ(element_first_child(e), nullptr);
  EXPECT_EQ(quorvel_element_set_text(nullptr, "x"), QUORVEL_ERROR_NULL);

  QuorvelPool *pool = quorvel_pool_create_with_page_size(4096);
  EXPECT_EQ(quorvel_element_set_text(quorvel_element_create_with_view("x", 1, pool), "y"), QUORVEL_ERROR_MEMORY);
  quorvel_pool_destroy(pool);
}

// ---------------------------------------------------------------------------
// Allocation failures: each failing splice changes nothing

// A document in an arena too small for anything, so that every record it
// gets is an allocation of its own; NULL members when the set-up failed.
struct SmallDoc {
  // Each step runs only if the one before succeeded, because any of these allocations may be the
  // one made to fail. text comes last, so ready() needs to look at that pointer alone.
  SmallDoc() {
    doc = quorvel_document_create_with_arena_size(0);
    root = doc ? make_element(doc, "root") : nullptr;
    child = root ? add_element(doc, root, "child") : nullptr;
    text = child ? add_text(doc, root, "t") : nullptr;
  }
  // Also runs for a half-built document, so an iteration that gives up at ready() still releases
  // what the set-up obtained.
  ~SmallDoc() { quorvel_document_free(doc); }
  bool ready() const { return text != nullptr; }
  QuorvelDocument *doc = nullptr;
  QuorvelElement *root = nullptr;
  QuorvelElement *child = nullptr;
  QuorvelNode *text = nullptr;
};

// An operation may fail only in a run where a failure was asked for, that is with a number other
// than 0, and then only with the memory error.
void expect_ok_or_memory(QuorvelStatus status, long failing) {
  if (status != QUORVEL_OK) {
    EXPECT_NE(failing, 0);
    EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
  }
}

TEST(SpliceAllocationFailures, AdoptingACopy) {
  DocPtr source(quorvel_document_create());
  QuorvelNode *foreign = quorvel_comment_node_create(source.get(), "foreign");
  long points = qvtest::run_with_alloc_failures([&](long n) {
    // Built anew for each failure point, so the failure can also fall into the set-up; such a run
    // returns early and checks nothing more. The source document is made once outside and shared
    // by the runs.
    SmallDoc s;
    if (!s.ready()) return;
    QuorvelStatus status = quorvel_element_insert_after(s.text, foreign);
    expect_ok_or_memory(status, n);
    EXPECT_EQ(children_of(s.root), status == QUORVEL_OK ? "child 't' #foreign" : "child 't'");
  });
  EXPECT_GT(points, 3);
}

TEST(SpliceAllocationFailures, RemovingRenamingAndReplacingText) {
  long points = qvtest::run_with_alloc_failures([](long n) {
    SmallDoc s;
    if (!s.ready()) return;
    // The xml prefix is bound by the XML namespaces standard itself, so the small document needs
    // no namespace definition before the rename.
    QuorvelStatus renamed = quorvel_element_set_name(s.child, "xml:renamed");
    expect_ok_or_memory(renamed, n);
    EXPECT_STREQ(quorvel_element_name(s.child), renamed == QUORVEL_OK ? "renamed" : "child");
    EXPECT_STREQ(quorvel_element_prefix(s.child) ? "xml" : "", renamed == QUORVEL_OK ? "xml" : "");

    QuorvelStatus removed = quorvel_element_remove_child(s.root, &s.child->header);
    expect_ok_or_memory(removed, n);
    // Three outcomes are possible, as the steps go on after a failure: removed leaves "'t'"; a
    // failed removal leaves the child under its new name or, if the rename failed too, under the
    // old one.
    EXPECT_EQ(children_of(s.root), removed == QUORVEL_OK ? "'t'" : (renamed == QUORVEL_OK ? "renamed 't'" : "child 't'"));
    if (removed == QUORVEL_OK) {
      EXPECT_EQ(quorvel_element_get_document(s.child), s.doc);
    }

    // Read again before each replacing step, because what the list holds depends on which earlier
    // steps succeeded. A failed step must leave just this content.
    std::string before = children_of(s.root);
    QuorvelStatus replaced = quorvel_element_set_text(s.root, "replaced");
    expect_ok_or_memory(replaced, n);
    EXPECT_EQ(children_of(s.root), replaced == QUORVEL_OK ? "'replaced'" : before);

    // Puts the child back from wherever the earlier steps left it, so that the root has something
    // to lose in the last step.
    QuorvelStatus moved = quorvel_element_prepend_child(s.root, &s.child->header);
    expect_ok_or_memory(moved, n);
    before = children_of(s.root);
    QuorvelStatus cleared = quorvel_element_remove_children(s.root);
    expect_ok_or_memory(cleared, n);
    EXPECT_EQ(children_of(s.root), cleared == QUORVEL_OK ? "" : before);
  });
  EXPECT_GT(points, 3);
}

}  // namespace
