/*
 * Checks the operations that accept a node of whatever kind: navigation, paths, walking,
 * unlinking, prepending, wrapper bindings and source positions. Most tests build a small tree
 * through the tree builder helpers and compare results with known pointers or strings. For walks,
 * a callback appends one label per call to a Recorder, and the joined labels are compared with the
 * expected order in a single string. Some tests also read record fields directly, such as flags,
 * counters and capacities, so they depend on the internal layout as well as on the public calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/records/document.h"
#include "core/records/node.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::add_comment;
using qvtest::add_element;
using qvtest::add_text;
using qvtest::make_document;
using qvtest::take_string;

using qvtest::DocPtr;

// Gives each node a short readable tag: elements by name, text in quotes, comments and the
// document by a fixed word. Kinds without a case of their own, such as processing instructions,
// come out as a question mark.
std::string label(QuorvelNode *n) {
  switch (n->kind) {
    case QUORVEL_NODE_ELEMENT:
      return quorvel_element_get_name(reinterpret_cast<QuorvelElement *>(n));
    case QUORVEL_NODE_TEXT:
      return std::string("'") + quorvel_text_node_get_content(n) + "'";
    case QUORVEL_NODE_COMMENT:
      return "#comment";
    case QUORVEL_NODE_DOCUMENT:
      return "#document";
    default:
      return "?";
  }
}

// r( a( 't1' b ) 'x' c( d ) ) with a comment after c's d.
struct Fixture {
  DocPtr doc;
  QuorvelElement *r, *a, *b, *c, *d;
  QuorvelNode *t1, *x, *comment;
  Fixture() {
    doc.reset(make_document("r", &r));
    // Each add appends as the last child, so the order of these calls is the sibling order: a, x,
    // c under r, and d before the comment under c.
    QuorvelDocument *dd = doc.get();
    a = add_element(dd, r, "a");
    t1 = add_text(dd, a, "t1");
    b = add_element(dd, a, "b");
    x = add_text(dd, r, "x");
    c = add_element(dd, r, "c");
    d = add_element(dd, c, "d");
    comment = add_comment(dd, c, "note");
  }
};

TEST(Node, KindsAndGenericNavigation) {
  Fixture f;
  EXPECT_EQ(quorvel_node_get_type(nullptr), 0);
  EXPECT_EQ(quorvel_node_get_type(f.t1), QUORVEL_NODE_TEXT);
  EXPECT_EQ(quorvel_node_get_type(f.comment), QUORVEL_NODE_COMMENT);
  EXPECT_EQ(quorvel_node_first_child(&f.r->header), &f.a->header);
  EXPECT_EQ(quorvel_node_last_child(&f.r->header), &f.c->header);
  EXPECT_EQ(quorvel_node_last_child(f.t1), nullptr);
  EXPECT_EQ(quorvel_node_first_child(f.t1), nullptr);
  EXPECT_EQ(quorvel_node_next_sibling(&f.a->header), f.x);
  EXPECT_EQ(quorvel_node_previous_sibling(&f.c->header), f.x);
  EXPECT_EQ(quorvel_node_previous_sibling(&f.a->header), nullptr);
  EXPECT_EQ(quorvel_node_previous_sibling(&f.r->header), nullptr);
  EXPECT_EQ(quorvel_node_parent(f.comment), &f.c->header);
  EXPECT_EQ(quorvel_node_parent(&f.r->header), nullptr);
  // r has three children, a, the text x and c, but the text is not counted.
  EXPECT_EQ(quorvel_node_child_count(&f.r->header), 2);  // elements only
  EXPECT_EQ(quorvel_node_child_count(f.t1), 0);
  EXPECT_EQ(quorvel_node_as_element(f.t1), nullptr);
  EXPECT_EQ(quorvel_node_as_element(&f.b->header), f.b);
  EXPECT_EQ(quorvel_element_as_node(f.b), &f.b->header);
  EXPECT_STREQ(quorvel_comment_node_get_content(f.comment), "note");
  // Content getters check the kind first: asking a text node for comment, CDATA or instruction
  // data gives null.
  EXPECT_EQ(quorvel_comment_node_get_content(f.t1), nullptr);
  EXPECT_EQ(quorvel_cdata_node_get_content(f.t1), nullptr);
  EXPECT_EQ(quorvel_pi_node_get_target(f.t1), nullptr);
  // Comparison follows the addresses of the nodes, not their place in the tree. The expected sign
  // is therefore computed from the pointers, and a null operand compares as 0.
  EXPECT_EQ(quorvel_node_compare(f.t1, f.t1), 0);
  EXPECT_EQ(quorvel_node_compare(f.t1, nullptr), 0);
  EXPECT_EQ(quorvel_node_compare(f.t1, f.x), f.t1 < f.x ? -1 : 1);
  EXPECT_EQ(quorvel_node_compare(f.x, f.t1), f.t1 < f.x ? 1 : -1);
}

TEST(Node, LocationPaths) {
  QuorvelElement *a = nullptr;
  DocPtr doc(make_document("a", &a));
  QuorvelDocument *d = doc.get();
  add_element(d, a, "b");
  // The second b gets the index [2] because it has a sibling of the same name. The element named
  // other does not count, and c, alone of its name, gets no index.
  QuorvelElement *b2 = add_element(d, a, "b");
  add_element(d, a, "other");
  QuorvelElement *c = add_element(d, b2, "c");
  QuorvelNode *text = add_text(d, c, "t");
  EXPECT_EQ(take_string(quorvel_node_get_xpath(&a->header)), "/a");
  EXPECT_EQ(take_string(quorvel_node_get_xpath(&b2->header)), "/a/b[2]");
  EXPECT_EQ(take_string(quorvel_node_get_xpath(&c->header)), "/a/b[2]/c");
  EXPECT_EQ(take_string(quorvel_node_get_xpath(text)), "/a/b[2]/c/text()");
  // A record made straight from the pool has no parent, so its path consists of its own step.
  QuorvelCommentRecord *detached = quorvel_comment_create("x", 1, d->pool);
  EXPECT_EQ(take_string(quorvel_node_get_xpath(&detached->header)), "/comment()");
  QuorvelPiRecord *pi = quorvel_pi_create("p", 1, nullptr, 0, d->pool);
  EXPECT_EQ(take_string(quorvel_node_get_xpath(&pi->header)), "/processing-instruction()");
  EXPECT_EQ(quorvel_node_get_xpath(nullptr), nullptr);
}

// Collects one string per callback. The default stop_at of -1 can never equal a call count, so
// such a walk runs to its end.
struct Recorder {
  std::vector<std::string> calls;
  int stop_at = -1;
};

// Records first and compares afterwards, so stop_at counts the current call too. A nonzero result
// ends the walk.
int record_traverse(QuorvelNode *n, void *ud) {
  auto *r = static_cast<Recorder *>(ud);
  r->calls.push_back(label(n));
  return static_cast<int>(r->calls.size()) == r->stop_at ? 1 : 0;
}

// Turns one event into a token such as +a@1: plus for entering, minus for leaving, then the label
// and the depth. The user data comes first here, unlike in the traverse callback.
void record_visit(void *ud, QuorvelNode *n, int entering, int depth) {
  std::string entry(entering ? "+" : "-");
  entry += label(n);
  entry += '@';
  entry += std::to_string(depth);
  static_cast<Recorder *>(ud)->calls.push_back(entry);
}

std::string joined(const std::vector<std::string> &v) {
  std::string out;
  for (const auto &s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

TEST(Node, TraverseOrders) {
  Fixture f;
  Recorder pre, post, stopped;
  // Order 0 calls the parent before its children, order 1 after them. The result is the number of
  // nodes walked: r, a, t1, b, x, c, d and the comment make 8.
  EXPECT_EQ(quorvel_node_traverse(&f.r->header, 0, record_traverse, &pre), 8);
  EXPECT_EQ(joined(pre.calls), "r a 't1' b 'x' c d #comment");
  EXPECT_EQ(quorvel_node_traverse(&f.r->header, 1, record_traverse, &post), 8);
  EXPECT_EQ(joined(post.calls), "'t1' b a 'x' d #comment c r");
  // The start node's following siblings are walked as well.
  Recorder from_a;
  EXPECT_EQ(quorvel_node_traverse(&f.a->header, 0, record_traverse, &from_a), 7);
  EXPECT_EQ(joined(from_a.calls), "a 't1' b 'x' c d #comment");
  stopped.stop_at = 1;
  // The node whose callback stops the walk is not counted, so stopping at the first call returns 0
  // and stopping at the third returns 2.
  EXPECT_EQ(quorvel_node_traverse(&f.r->header, 0, record_traverse, &stopped), 0);
  // A fresh recorder is needed because stop_at is compared with the number of recorded calls, and
  // the old one already holds an entry.
  stopped = Recorder{{}, 3};
  EXPECT_EQ(quorvel_node_traverse(&f.r->header, 0, record_traverse, &stopped), 2);
  // An unknown order, a null start node and a null callback each give -1, which stays distinct
  // from a walk stopped at once.
  EXPECT_EQ(quorvel_node_traverse(&f.r->header, 2, record_traverse, &pre), -1);
  EXPECT_EQ(quorvel_node_traverse(nullptr, 0, record_traverse, &pre), -1);
  EXPECT_EQ(quorvel_node_traverse(&f.r->header, 0, nullptr, nullptr), -1);
  // From the document node: the node itself, then its top-level content.
  quorvel_document_add_comment(f.doc.get(), "end");
  Recorder whole;
  // Ten is the document node, the eight nodes of the fixture and the comment added at top level,
  // which lands after the root.
  EXPECT_EQ(quorvel_node_traverse(quorvel_document_node(f.doc.get()), 0, record_traverse, &whole), 10);
  EXPECT_EQ(joined(whole.calls), "#document r a 't1' b 'x' c d #comment #comment");
}

TEST(Node, VisitReportsEnterAndLeave) {
  QuorvelElement *e = nullptr;
  DocPtr doc(make_document("e", &e));
  add_text(doc.get(), e, "1");
  add_text(doc.get(), e, "2");
  Recorder all, entering;
  quorvel_node_visit(&e->header, record_visit, &all);
  // Elements report entering and leaving, text reports entering alone.
  EXPECT_EQ(joined(all.calls), "+e@0 +'1'@1 +'2'@1 -e@0");
  quorvel_node_visit_entering(&e->header, record_visit, &entering);
  EXPECT_EQ(joined(entering.calls), "+e@0 +'1'@1 +'2'@1");

  Fixture f;
  quorvel_document_add_pi(f.doc.get(), "p", nullptr);
  Recorder doc_visit;
  quorvel_node_visit(quorvel_document_node(f.doc.get()), record_visit, &doc_visit);
  // The question mark is the processing instruction, which precedes the root. The document node
  // itself is not reported, since it would read #document, and its top-level nodes start at depth
  // 0. Empty elements such as b still get their leaving call.
  EXPECT_EQ(joined(doc_visit.calls),
            "+?@0 +r@0 +a@1 +'t1'@2 +b@2 -b@2 -a@1 +'x'@1 +c@1 +d@2 -d@2 +#comment@2 -c@1 -r@0");
  quorvel_node_visit(nullptr, record_visit, &doc_visit);
  quorvel_node_visit(&e->header, nullptr, nullptr);
}

TEST(Node, UnlinkRecordsTheChange) {
  Fixture f;
  QuorvelDocument *d = f.doc.get();
  // The two lowest bits are masked off, so the comparison covers just the part of the flags that
  // changes with the child list.
  uint32_t stamp = f.r->header.flags & ~3u;
  uint32_t mutations = d->mutation_counter;
  EXPECT_EQ(quorvel_node_unlink(&f.c->header), QUORVEL_OK);
  EXPECT_EQ(quorvel_node_parent(&f.c->header), nullptr);
  // c was the last child, so x now ends the sibling chain.
  EXPECT_EQ(quorvel_node_next_sibling(f.x), nullptr);
  EXPECT_EQ(quorvel_node_child_count(&f.r->header), 1);
  EXPECT_NE(f.r->header.flags & ~3u, stamp);
  EXPECT_GT(d->mutation_counter, mutations);
  // The detached subtree still knows its document.
  EXPECT_EQ(quorvel_element_get_document(f.d), d);
  // Unlinking needs a parent: c has just lost its own and the root never had one, so both report
  // not found.
  EXPECT_EQ(quorvel_node_unlink(&f.c->header), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_node_unlink(&f.r->header), QUORVEL_ERROR_NOT_FOUND);
  EXPECT_EQ(quorvel_node_unlink(nullptr), QUORVEL_ERROR_NULL);
  // Unlinking a first child moves the parent's first-child link.
  EXPECT_EQ(quorvel_node_unlink(&f.a->header), QUORVEL_OK);
  EXPECT_EQ(quorvel_node_first_child(&f.r->header), f.x);
  EXPECT_EQ(quorvel_node_unlink(f.x), QUORVEL_OK);
  EXPECT_EQ(quorvel_node_first_child(&f.r->header), nullptr);
}

TEST(Node, BindingWrappers) {
  Fixture f;
  QuorvelDocument *d = f.doc.get();
  // Only the addresses matter, as distinct wrapper values; the contents are never read.
  int tokens[10];
  EXPECT_EQ(quorvel_node_get_binding_wrapper(&f.a->header), nullptr);
  QuorvelNode *nodes[] = {&f.r->header, &f.a->header, f.t1, &f.b->header, f.x, &f.c->header, &f.d->header, f.comment};
  // Seven bindings leave the table at 16 slots, and the eighth below doubles it to 32. Looking all
  // of them up afterwards shows that growing keeps the earlier entries.
  for (int i = 0; i < 7; ++i) quorvel_node_set_binding_wrapper(nodes[i], &tokens[i]);
  EXPECT_EQ(d->binding_capacity, 16u);
  // tokens[9] differs from the tokens[0] bound in the loop, so the later lookup proves that the
  // value was replaced.
  quorvel_node_set_binding_wrapper(nodes[0], &tokens[9]);  // rebinding adds nothing
  EXPECT_EQ(d->binding_count, 7u);
  quorvel_node_set_binding_wrapper(nodes[7], &tokens[7]);
  EXPECT_EQ(d->binding_capacity, 32u);
  EXPECT_EQ(quorvel_node_get_binding_wrapper(nodes[0]), &tokens[9]);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(quorvel_node_get_binding_wrapper(nodes[i]), &tokens[i]);
  QuorvelCommentRecord *orphan = quorvel_comment_create("o", 1, d->pool);
  quorvel_node_set_binding_wrapper(&orphan->header, &tokens[0]);  // no document: ignored
  EXPECT_EQ(quorvel_node_get_binding_wrapper(&orphan->header), nullptr);
  EXPECT_EQ(quorvel_node_get_binding_wrapper(nullptr), nullptr);
}

TEST(Node, SourcePositions) {
  static const char kSource[] = "<a>\n<b>\n  <c>x</c></b></a>";
  QuorvelElement *a = nullptr;
  DocPtr doc(make_document("a", &a));
  QuorvelDocument *d = doc.get();
  d->source_text = const_cast<char *>(kSource);
  // Leaves out the terminating zero, giving 26, which is also the offset just past the closing tag
  // of a.
  d->source_length = sizeof kSource - 1;
  QuorvelElement *b = add_element(d, a, "b");
  QuorvelElement *c = add_element(d, b, "c");
  QuorvelNode *x = add_text(d, c, "x");
  // Stored offsets are one higher than the real ones, so that 0 can mean no position. c opens at
  // byte 10 and is stored as 11, and quorvel_node_byte_offset returns 10 again.
  a->header.source_offset1 = 1;
  b->header.source_offset1 = 5;
  c->header.source_offset1 = 11;
  x->source_offset1 = 14;
  // Offsets just past the start tag and just past the end tag.
  quorvel_elem_pos_record(d, c, 13, 18);
  quorvel_elem_pos_record(d, a, 3, 26);

  QuorvelSourcePosition pos;
  quorvel_node_source_position(&c->header, &pos);
  EXPECT_EQ(pos.line, 3u);
  EXPECT_EQ(pos.column, 6u);
  EXPECT_EQ(pos.column2, 11u);
  quorvel_node_source_position(x, &pos);
  EXPECT_EQ(pos.line, 3u);
  // Text has no position record here, so its line is known and its column stays 0.
  EXPECT_EQ(pos.column, 0u);
  quorvel_node_source_position(&a->header, &pos);
  EXPECT_EQ(pos.line, 1u);
  EXPECT_EQ(pos.column, 4u);
  EXPECT_EQ(pos.column2, 19u);
  quorvel_node_source_position(&b->header, &pos);  // no position record: line only
  EXPECT_EQ(pos.line, 2u);
  EXPECT_EQ(pos.column, 0u);
  EXPECT_EQ(quorvel_node_line(&c->header), 3);
  EXPECT_EQ(quorvel_node_byte_offset(&c->header), 10);
  EXPECT_EQ(quorvel_node_byte_offset(nullptr), 0);
  // No position, an offset past the text, and a node without a document.
  QuorvelElement *none = add_element(d, a, "n");
  EXPECT_EQ(quorvel_node_line(&none->header), 0);
  none->header.source_offset1 = 1000;
  EXPECT_EQ(quorvel_node_line(&none->header), 0);
  quorvel_node_source_position(nullptr, &pos);
  EXPECT_EQ(pos.line, 0u);
  // The text is a static array, so it is detached before the document is destroyed.
  d->source_text = nullptr;
}

// A chain of a million elements: every walker, the freeze and the free run
// without recursion.
TEST(Node, MillionDeepChain) {
  QuorvelElement *root = nullptr;
  DocPtr doc(make_document("n", &root));
  QuorvelDocument *d = doc.get();
  QuorvelElement *tip = root;
  constexpr int kDepth = 1000000;
  // Starts at 1 because the root is the first of the million elements.
  for (int i = 1; i < kDepth; ++i) {
    tip = add_element(d, tip, "n");
    ASSERT_NE(tip, nullptr);
  }
  add_text(d, tip, "leaf");

  int count = 0;
  auto counter = [](QuorvelNode *, void *ud) {
    ++*static_cast<int *>(ud);
    return 0;
  };
  // Post-order has to reach the bottom before its first callback. The extra one is the text under
  // the tip.
  EXPECT_EQ(quorvel_node_traverse(&root->header, 1, counter, &count), kDepth + 1);
  struct Depth {
    int max = 0;
    long calls = 0;
  } depth;
  quorvel_node_visit(
      &root->header,
      [](void *ud, QuorvelNode *, int, int dpt) {
        auto *s = static_cast<Depth *>(ud);
        ++s->calls;
        if (dpt > s->max) s->max = dpt;
      },
      &depth);
  // The root is at depth 0 and the tip at kDepth - 1, so the text sits at kDepth. Each element
  // accounts for two calls and the text for one.
  EXPECT_EQ(depth.max, kDepth);
  EXPECT_EQ(depth.calls, 2L * kDepth + 1);
  EXPECT_EQ(quorvel_document_freeze(d), QUORVEL_OK);
  // The deepest element carries the frozen flag, so the freeze went all the way down.
  EXPECT_TRUE(tip->header.flags & kNodeFlagFrozen);
  char *text = quorvel_element_get_text_content(&root->header);
  EXPECT_STREQ(text, "leaf");
  quorvel_free_string(text);
  std::string path = take_string(quorvel_node_get_xpath(&tip->header));
  // Each step is /n, two characters without an index, so the path holds 512 characters and drops
  // the outer steps.
  EXPECT_EQ(path.size(), 256u * 2);  // the innermost 256 steps
}

TEST(Node, ConstructorsUnderAllocationFailure) {
  // Built outside the callback, so the tree is complete and shared by all rounds; just the path
  // and the binding run under failing allocations.
  Fixture f;
  qvtest::run_with_alloc_failures([&](long n) {
    char *path = quorvel_node_get_xpath(&f.d->header);
    if (path) {
      EXPECT_STREQ(path, "/r/c/d");
    } else {
      // A missing path is acceptable only in a round where an allocation was meant to fail.
      EXPECT_NE(n, 0);
    }
    quorvel_free_string(path);
    quorvel_node_set_binding_wrapper(f.t1, &f);
    void *bound = quorvel_node_get_binding_wrapper(f.t1);
    // The setter returns no status, so the lookup is the only evidence. It may find nothing or the
    // right pointer, which can also stem from an earlier round on the same fixture, but no other
    // value.
    EXPECT_TRUE(bound == nullptr || bound == &f);
    if (n == 0) {
      EXPECT_EQ(bound, &f);
    }
  });
}

}  // namespace

namespace {

// Prepending an element makes it the first child, keeps every existing
// child after it, counts it and moves the parent's child-list stamp; other
// kinds are left alone.
TEST(Node, PrependChildPutsTheElementFirst) {
  QuorvelElement *root = nullptr;
  qvtest::DocPtr doc(qvtest::make_document("r", &root));
  QuorvelNode *text = qvtest::add_text(doc.get(), root, "t");
  QuorvelElement *b = qvtest::add_element(doc.get(), root, "b");
  // Made without a parent, since prepending is what links it in.
  QuorvelElement *a = qvtest::make_element(doc.get(), "a");
  uint32_t stamp = root->header.flags & ~3u;
  quorvel_node_prepend_child(&root->header, &a->header);
  EXPECT_EQ(quorvel_node_first_child(&root->header), &a->header);
  EXPECT_EQ(quorvel_node_next_sibling(&a->header), text);
  EXPECT_EQ(quorvel_node_next_sibling(text), &b->header);
  EXPECT_EQ(quorvel_node_parent(&a->header), &root->header);
  // a and b are counted, the text between them is not.
  EXPECT_EQ(quorvel_node_child_count(&root->header), 2);
  EXPECT_NE(root->header.flags & ~3u, stamp);
  QuorvelNode *loose = &quorvel_comment_create("c", 1, doc->pool)->header;
  // A comment is not an element, so the call changes nothing and a stays first.
  quorvel_node_prepend_child(&root->header, loose);
  EXPECT_EQ(quorvel_node_first_child(&root->header), &a->header);
  quorvel_node_prepend_child(nullptr, &a->header);
}

}  // namespace
