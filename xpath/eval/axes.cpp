// The tree axes from one node of any kind: child, descendant, parent,
// ancestor, siblings, following, preceding and self, and the choice of axis
// for a step. The document node is the parent of the top-level nodes, and
// its children are the top-level nodes XPath sees (document_children.h).
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"
#include "xpath/context/axes.h"
#include "xpath/eval/document_children.h"
#include "xpath/eval/tree_cursor.h"
#include "xpath/values/node_array.h"

namespace {

bool is_document(const QuorvelNode *node) { return node->kind == QUORVEL_NODE_DOCUMENT; }


const QuorvelDocument *document_of_node(const QuorvelNode *node) {
  return reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
}

// The first child of an element or of the document node; NULL otherwise.
QuorvelNode *first_child(const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT) return element_first_child(reinterpret_cast<const QuorvelElement *>(node));
  if (is_document(node)) return xpath_document_first_child(document_of_node(node));
  return nullptr;
}

// The next child after `node` of the same parent: through the sibling link
// inside an element, through the visible top-level nodes at the top.
QuorvelNode *next_child(const QuorvelNode *node, bool top) {
  return top ? xpath_next_top_level(node) : walk_next_sibling(node);
}

// The first node of the node's sibling list (the node itself among them);
// NULL for a node without parent. *top tells whether the list is the
// document node's.
QuorvelNode *sibling_list_head(const QuorvelNode *node, bool *top) {
  *top = false;
  if (QuorvelNode *parent = walk_parent(node)) return first_child(parent);
  QuorvelDocument *doc = xpath_top_level_document(node);
  if (doc == nullptr) return nullptr;
  *top = true;
  return xpath_document_first_child(doc);
}

// The walkers below stop once `limit` nodes passed: a step that keeps
// only the node at a fixed position needs none beyond it.
bool full(const XPathNodeArray *set, uint64_t limit) { return set->count >= limit; }

bool following_siblings(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set, const XPathAstNode *test,
                        uint64_t limit) {
  bool top;
  if (sibling_list_head(node, &top) == nullptr) return true;
  NamePrefilter names(test);
  for (QuorvelNode *s = next_child(node, top); s != nullptr && !full(set, limit); s = next_child(s, top))
    if (names.may_pass(s) && !add_if_passes(ctx, set, s, test)) return false;
  return true;
}

bool preceding_siblings(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set, const XPathAstNode *test,
                        uint64_t limit) {
  uint64_t start = set->count;
  bool top;
  NamePrefilter names(test);
  // A step that keeps a fixed position (`preceding-sibling::x[1]`) walks
  // back from the node, nearest first, and stops there: the document's
  // previous-sibling table answers each step back once a parent's children
  // were walked twice, so a loop over a long child list stays linear.
  QuorvelNode *parent = walk_parent(node);
  if (limit != UINT64_MAX && parent != nullptr && parent->kind == QUORVEL_NODE_ELEMENT) {
    auto *owner = reinterpret_cast<const QuorvelElement *>(parent);
    QuorvelNode *previous = nullptr;
    for (QuorvelNode *s = node; !full(set, limit) && splice_find_previous(owner, s, &previous) && previous != nullptr;
         s = previous)
      if (names.may_pass(previous) && !add_if_passes(ctx, set, previous, test)) return false;
    return true;
  }
  for (QuorvelNode *s = sibling_list_head(node, &top); s != nullptr && s != node; s = next_child(s, top))
    if (names.may_pass(s) && !add_if_passes(ctx, set, s, test)) return false;
  nodeset_reverse_from(set, start);
  return true;
}

bool child_axis(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set, const XPathAstNode *test,
                uint64_t limit) {
  NamePrefilter names(test);
  bool top = is_document(node);
  for (QuorvelNode *c = first_child(node); c != nullptr && !full(set, limit); c = next_child(c, top))
    if (names.may_pass(c) && !add_if_passes(ctx, set, c, test)) return false;
  return true;
}

bool ancestor_axis(XPathEvalContext *ctx, QuorvelNode *node, bool or_self, XPathNodeArray *set,
                   const XPathAstNode *test, uint64_t limit) {
  NamePrefilter names(test);
  // Nearest first, so that positions in the step's predicates count along
  // the axis; the step puts its survivors back into document order. The
  // document node ends the climb.
  if (or_self && !add_if_passes(ctx, set, node, test)) return false;
  for (QuorvelNode *a = xpath_parent_node(node); a != nullptr && !full(set, limit); a = xpath_parent_node(a))
    if (names.may_pass(a) && !add_if_passes(ctx, set, a, test)) return false;
  return true;
}

XPathAxis axis_of(const char *axis_name, const XPathAstNode *test) {
  if (test != nullptr && test->axis != XPATH_AXIS_CHILD) return static_cast<XPathAxis>(test->axis);
  if (axis_name == nullptr || axis_name[0] == '\0') return XPATH_AXIS_CHILD;
  return xpath_axis_from_name(axis_name);
}

}  // namespace

void nodeset_reverse_from(XPathNodeArray *set, uint64_t from) {
  for (uint64_t i = from, j = set->count; i + 1 < j; ++i, --j) {
    auto *tmp = set->items[i];
    set->items[i] = set->items[j - 1];
    set->items[j - 1] = tmp;
  }
}


bool add_if_passes(XPathEvalContext *ctx, XPathNodeArray *set, QuorvelNode *node, const XPathAstNode *test) {
  return !matches_node_test(ctx, node, test) || xpath_nodeset_add(set, node) == QUORVEL_OK;
}

bool collect_descendants(XPathEvalContext *ctx, QuorvelNode *node, XPathNodeArray *set,
                         const XPathAstNode *test) {
  if (node == nullptr) return true;
  int indexed = indexed_descendants(ctx, node, set, test);
  if (indexed != 0) return indexed > 0;
  if (is_document(node)) {
    // Each visible top-level node with what lies below it.
    for (QuorvelNode *c = first_child(node); c != nullptr; c = next_child(c, true))
      if (!collect_descendants_or_self(ctx, c, set, test)) return false;
    return true;
  }
  NamePrefilter names(test);
  // Only elements pass a name test: the walk steps from element to element.
  if (names.active() && node->kind == QUORVEL_NODE_ELEMENT)
    return walk_element_descendants(reinterpret_cast<QuorvelElement *>(node), [&](QuorvelElement *e) {
      return !names.may_pass(&e->header) || add_if_passes(ctx, set, &e->header, test);
    });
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
  return apply_axis_number(ctx, node, axis_of(axis_name, test), test);
}

XPathNodeArray *apply_axis_number(XPathEvalContext *ctx, QuorvelNode *node, XPathAxis axis,
                                  const XPathAstNode *test) {
  return apply_axis_up_to(ctx, node, axis, test, UINT64_MAX);
}

XPathNodeArray *apply_axis_up_to(XPathEvalContext *ctx, QuorvelNode *node, XPathAxis axis, const XPathAstNode *test,
                                 uint64_t limit) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr || node == nullptr) return set;
  bool element = node->kind == QUORVEL_NODE_ELEMENT;
  bool parent_kind = element || is_document(node);
  auto *as_element = reinterpret_cast<QuorvelElement *>(node);
  bool ok = true;
  switch (axis) {
    case XPATH_AXIS_CHILD:
      ok = !parent_kind || child_axis(ctx, node, set, test, limit);
      break;
    case XPATH_AXIS_DESCENDANT:
      ok = !parent_kind || collect_descendants(ctx, node, set, test);
      break;
    case XPATH_AXIS_DESCENDANT_OR_SELF:
      ok = collect_descendants_or_self(ctx, node, set, test);
      break;
    case XPATH_AXIS_PARENT:
      if (QuorvelNode *parent = xpath_parent_node(node)) ok = add_if_passes(ctx, set, parent, test);
      break;
    case XPATH_AXIS_ANCESTOR:
    case XPATH_AXIS_ANCESTOR_OR_SELF:
      ok = ancestor_axis(ctx, node, axis == XPATH_AXIS_ANCESTOR_OR_SELF, set, test, limit);
      break;
    case XPATH_AXIS_FOLLOWING_SIBLING:
      ok = following_siblings(ctx, node, set, test, limit);
      break;
    case XPATH_AXIS_PRECEDING_SIBLING:
      ok = preceding_siblings(ctx, node, set, test, limit);
      break;
    case XPATH_AXIS_FOLLOWING:
    case XPATH_AXIS_PRECEDING:
      xpath_nodeset_free(set);
      return axis == XPATH_AXIS_FOLLOWING ? axis_following(ctx, node, test, limit) : axis_preceding(ctx, node, test);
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

XPathNodeArray *axis_following(XPathEvalContext *ctx, QuorvelNode *node, const XPathAstNode *test, uint64_t limit) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  // Level by level upward: the siblings after the node, each with its
  // subtree, then those after its parent, up to the top-level nodes. The
  // document node has no following nodes. A limit ends the walk after the
  // subtree that reached it (the caller counts positions from the start).
  for (QuorvelNode *level = node; level != nullptr && !is_document(level) && !full(set, limit);
       level = xpath_parent_node(level)) {
    bool top;
    if (sibling_list_head(level, &top) == nullptr) break;
    for (QuorvelNode *s = next_child(level, top); s != nullptr && !full(set, limit); s = next_child(s, top))
      if (!collect_descendants_or_self(ctx, s, set, test)) {
        xpath_nodeset_free(set);
        return nullptr;
      }
  }
  return set;
}

XPathNodeArray *axis_preceding(XPathEvalContext *ctx, QuorvelNode *node, const XPathAstNode *test) {
  XPathNodeArray *set = xpath_nodeset_new();
  if (set == nullptr) return nullptr;
  // The node's own level first, then its parent's, and so on upward. Each
  // level is gathered in document order and then turned around, so the
  // whole set runs in reverse document order, nearest node first: every
  // level lies after the levels above it. Ancestors are not included.
  for (QuorvelNode *level = node; level != nullptr && !is_document(level); level = xpath_parent_node(level)) {
    bool top;
    uint64_t level_start = set->count;
    for (QuorvelNode *s = sibling_list_head(level, &top); s != nullptr && s != level; s = next_child(s, top))
      if (!collect_descendants_or_self(ctx, s, set, test)) {
        xpath_nodeset_free(set);
        return nullptr;
      }
    nodeset_reverse_from(set, level_start);
  }
  return set;
}
