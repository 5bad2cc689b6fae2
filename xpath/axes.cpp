// The tree axes from one node: child, descendant, parent, ancestor,
// siblings and self, and the choice of axis for a step.
#include <cstring>

#include "core/document.h"
#include "core/element.h"
#include "core/element_navigation.h"
#include "core/node.h"
#include "core/root_registry.h"
#include "xpath/axes.h"
#include "xpath/tree_cursor.h"
#include "xpath/node_array.h"

namespace {

// Gathers the nodes that lie along one axis from a context node and pass the step's node test.
// apply_axis settles the axis and runs the matching walk, which appends to a set through
// add_if_passes; a false result on the way means a failure, not that nothing matched. A failure
// frees the set and returns NULL, whereas no match gives an empty set. Reverse axes deliver the
// nearest node first, so predicate positions count away from the context node.
QuorvelElement *parent_element(const QuorvelNode *node) {
  QuorvelNode *parent = node_get_parent(node);
  return is_element(parent) ? reinterpret_cast<QuorvelElement *>(parent) : nullptr;
}

// First node of the list the node's siblings are taken from: its parent's
// children, or the document's top-level list for a root element. NULL when
// the node has no sibling list.
QuorvelNode *sibling_list_head(QuorvelNode *node) {
  if (QuorvelElement *parent = parent_element(node)) return element_first_child(parent);
  if (node->kind != QUORVEL_NODE_ELEMENT) return nullptr;
  QuorvelDocument *doc = quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(node));
  if (doc != nullptr && doc->first_top != nullptr) return doc->first_top;
  // Without a document or a top-level list the node stands as its own list head, which ends the
  // loop in preceding_siblings at once.
  return node;
}

bool following_siblings(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                        const XPathAstNode *test) {
  if (sibling_list_head(node) == nullptr) return true;
  NamePrefilter names(test);
  for (QuorvelNode *s = walk_next_sibling(node); s != nullptr; s = walk_next_sibling(s))
    if (names.may_pass(s) && !add_if_passes(ctx, set, s, test)) return false;
  return true;
}

bool preceding_siblings(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                        const XPathAstNode *test) {
  // Marks where this call's nodes begin, so the reversal leaves earlier entries of the set alone.
  // For siblings a, b, c before the node, the walk adds a, b, c and the reversal makes them c, b,
  // a, nearest first.
  uint64_t start = set->count;
  NamePrefilter names(test);
  for (QuorvelNode *s = sibling_list_head(node); s != nullptr && s != node; s = walk_next_sibling(s))
    if (names.may_pass(s) && !add_if_passes(ctx, set, s, test)) return false;
  nodeset_reverse_from(set, start);
  return true;
}

bool child_axis(XPathEvalContext *ctx, QuorvelElement *element, XPathNodeArray *set, const XPathAstNode *test) {
  // The prefilter is built once per walk and only spares nodes the full test; those it lets
  // through are still checked in add_if_passes.
  NamePrefilter names(test);
  for (QuorvelNode *c = element_first_child(element); c != nullptr; c = walk_next_sibling(c))
    if (names.may_pass(c) && !add_if_passes(ctx, set, c, test)) return false;
  return true;
}

bool ancestor_axis(XPathEvalContext *ctx, QuorvelNode *node, bool or_self, XPathNodeArray *set,
                   const XPathAstNode *test) {
  NamePrefilter names(test);
  // Nearest first, so that positions in the step's predicates count along
  // the axis; the step puts its survivors back into document order.
  if (or_self && !add_if_passes(ctx, set, node, test)) return false;
  for (QuorvelElement *a = parent_element(node); a != nullptr; a = element_parent(a))
    if (names.may_pass(&a->header) && !add_if_passes(ctx, set, &a->header, test)) return false;
  return true;
}

XPathAxis axis_of(const char *axis_name, const XPathAstNode *test) {
  // An axis other than child on the test wins over axis_name. Child on the test does not settle
  // the matter: a non-empty name is then still looked up, and only a missing or empty one means
  // child.
  if (test != nullptr && test->axis != XPATH_AXIS_CHILD) return static_cast<XPathAxis>(test->axis);
  if (axis_name == nullptr || axis_name[0] == '\0') return XPATH_AXIS_CHILD;
  return xpath_axis_from_name(axis_name);
}

}  // namespace

void nodeset_reverse_from(XPathNodeArray *set, uint64_t from) {
  // j is one past the last unswapped entry; comparing i + 1 with j avoids subtracting from an
  // unsigned zero on an empty set. With from = 1 and items x, a, b, c, entries 1 and 3 swap, then
  // 3 < 3 stops the loop at x, c, b, a.
  for (uint64_t i = from, j = set->count; i + 1 < j; ++i, --j) {
    auto *tmp = set->items[i];
    set->items[i] = set->items[j - 1];
    set->items[j - 1] = tmp;
  }
}


bool add_if_passes(XPathEvalContext *ctx, XPathNodeArray *set, QuorvelNode *node, const XPathAstNode *test) {
  // A node that fails the test counts as success; false arises only when a passing node could not
  // be added.
  return !matches_node_test(ctx, node, test) || xpath_nodeset_add(set, node) == QUORVEL_OK;
}

bool collect_descendants(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                         const XPathAstNode *test) {
  if (node == nullptr) return true;
  int indexed = indexed_descendants(ctx, node, set, test);
  // Zero means the index gave no answer and the tree is walked instead; a positive value means the
  // set is already filled, a negative one a failure.
  if (indexed != 0) return indexed > 0;
  NamePrefilter names(test);
  for (QuorvelNode *cursor = quorvel_node_first_child_internal(node); cursor != nullptr;
       cursor = walk_next_preorder(cursor, node))
    if (names.may_pass(cursor) && !add_if_passes(ctx, set, cursor, test)) return false;
  return true;
}

bool collect_descendants_or_self(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                                 const XPathAstNode *test) {
  if (node == nullptr) return true;
  return add_if_passes(ctx, set, node, test) && collect_descendants(ctx, node, set, test);
}

XPathNodeArray *apply_axis(XPathEvalContext *ctx, QuorvelNode *node, const char *axis_name,
                           const XPathAstNode *test) {
  XPathNodeArray *set = xpath_nodeset_new();
  // A failed allocation returns NULL here, while a NULL node returns the empty set.
  if (set == nullptr || node == nullptr) return set;
  XPathAxis axis = axis_of(axis_name, test);
  bool element = node->kind == QUORVEL_NODE_ELEMENT;
  // Used only in branches guarded by the element flag; for other kinds of node this pointer must
  // not be read.
  auto *as_element = reinterpret_cast<QuorvelElement *>(node);
  bool ok = true;
  switch (axis) {
    case XPATH_AXIS_CHILD:
      ok = !element || child_axis(ctx, as_element, set, test);
      break;
    case XPATH_AXIS_DESCENDANT:
      ok = !element || collect_descendants(ctx, node, set, test);
      break;
    case XPATH_AXIS_DESCENDANT_OR_SELF:
      ok = !element || collect_descendants_or_self(ctx, node, set, test);
      break;
    case XPATH_AXIS_PARENT:
      if (QuorvelElement *parent = parent_element(node)) ok = add_if_passes(ctx, set, &parent->header, test);
      break;
    case XPATH_AXIS_ANCESTOR:
    case XPATH_AXIS_ANCESTOR_OR_SELF:
      ok = ancestor_axis(ctx, node, axis == XPATH_AXIS_ANCESTOR_OR_SELF, set, test);
      break;
    case XPATH_AXIS_FOLLOWING_SIBLING:
      ok = following_siblings(ctx, node, set, test);
      break;
    case XPATH_AXIS_PRECEDING_SIBLING:
      ok = preceding_siblings(ctx, node, set, test);
      break;
    case XPATH_AXIS_FOLLOWING:
    case XPATH_AXIS_PRECEDING:
      if (element) {
        // These two axes build their own set, so the empty one made above is freed first, or it
        // would leak.
        xpath_nodeset_free(set);
        return axis == XPATH_AXIS_FOLLOWING ? axis_following(ctx, as_element, test)
                                            : axis_preceding(ctx, as_element, test);
      }
      break;
    case XPATH_AXIS_ATTRIBUTE:
      ok = !element || attribute_axis(ctx, as_element, set, test);
      break;
    case XPATH_AXIS_NAMESPACE:
      ok = !element || namespace_axis(ctx, as_element, set, test);
      break;
    case XPATH_AXIS_SELF:
      ok = add_if_passes(ctx, set, node, test);
      break;
  }
  if (!ok) {
    xpath_nodeset_free(set);
    return nullptr;
  }
  return set;
}

XPathNodeArray *axis_following(XPathEvalContext *ctx, QuorvelElement *element, const XPathAstNode *test) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  // Level by level upward; the siblings of the root element (top-level
  // nodes) are not part of the axis.
  for (QuorvelElement *level = element; level != nullptr && element_parent(level) != nullptr;
       level = element_parent(level)) {
    // Each following sibling brings its subtree, and starting at the next sibling leaves out the
    // element's own descendants and its ancestors. In r(a(b, c), d(e)) from b, level b adds c,
    // level a adds d and e, and r ends the loop because it has no parent.
    for (QuorvelElement *s = element_next_element(level); s != nullptr; s = element_next_element(s))
      if (!collect_descendants_or_self(ctx, &s->header, set, test)) {
        xpath_nodeset_free(set);
        return nullptr;
      }
  }
  return set;
}

XPathNodeArray *axis_preceding(XPathEvalContext *ctx, QuorvelElement *element, const XPathAstNode *test) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  // The element's own level first, then its parent's, and so on upward.
  // Each level is gathered in document order and then turned around, so the
  // whole set runs in reverse document order, nearest node first: every
  // level lies after the levels above it.
  for (QuorvelElement *level = element; level != nullptr; level = element_parent(level)) {
    QuorvelElement *parent = element_parent(level);
    if (parent == nullptr) break;
    uint64_t level_start = set->count;
    // Stopping at level leaves out the element itself and, higher up, its ancestors. In r(a(b),
    // c(d, e)) from e, the first level gives d; the next gathers a, b and turns them into b, a, so
    // the set reads d, b, a.
    for (QuorvelElement *s = element_first_child_element(parent); s != nullptr && s != level;
         s = element_next_element(s))
      if (!collect_descendants_or_self(ctx, &s->header, set, test)) {
        xpath_nodeset_free(set);
        return nullptr;
      }
    nodeset_reverse_from(set, level_start);
  }
  return set;
}
