// Child lists of elements: the builders' fast append with the document's
// ChildAppendCache, prepending, the last child and the child-element count.
#include <climits>
#include <cstdint>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/last_child_table.h"
#include "core/records/link_checked.h"
#include "core/records/node.h"
#include "core/tree/root_registry.h"

namespace {

// A remembered last child is trusted only while it is still a child of the
// parent and nothing follows it: other operations may have inserted behind
// it, moved it away, or brought it back at another place.
bool is_still_last_child(const QuorvelElement *parent, const QuorvelNode *child) {
  return child && node_get_parent(child) == reinterpret_cast<const QuorvelNode *>(parent) &&
         quorvel_node_get_next_sibling(child) == nullptr;
}

// The last child from the document's table: a remembered child that is
// still the parent's leads to the last one through the nodes added behind
// it since (each walked over once before the entry moves past it); one
// that left the parent is no help.
QuorvelNode *remembered_last_child(const QuorvelDocument *doc, const QuorvelElement *parent) {
  // Without a second child the first one is the answer: such parents (most
  // of a tree) never take a place in the table.
  QuorvelNode *first = element_first_child(parent);
  if (!first) return nullptr;
  QuorvelNode *second = quorvel_node_get_next_sibling(first);
  if (!second) return first;
  QuorvelNode *last = last_child_table_get(doc, parent);
  if (!last || node_get_parent(last) != reinterpret_cast<const QuorvelNode *>(parent)) return nullptr;
  while (QuorvelNode *next = quorvel_node_get_next_sibling(last)) last = next;
  return last;
}

// Detaches a node that has a parent; false when that fails.
bool detach(QuorvelNode *node) {
  if (!node_get_parent(node)) return true;
  return quorvel_node_unlink(node) == QUORVEL_OK;
}

void count_child_element(QuorvelElement *parent, const QuorvelNode *child) {
  if (child->kind == QUORVEL_NODE_ELEMENT && parent->child_count != UINT32_MAX) ++parent->child_count;
}

void advance_stamp(QuorvelElement *parent) { parent->header.flags += kElementStampStep; }

bool usable(const QuorvelElement *parent, const QuorvelNode *node) {
  return parent && node && is_element(&parent->header) && node_can_be_child(node) &&
         node != reinterpret_cast<const QuorvelNode *>(parent);
}

}  // namespace

QuorvelNode *quorvel_elem_last_child(const QuorvelElement *element) {
  if (!element) return nullptr;
  QuorvelNode *last = element_first_child(element);
  if (!last) return nullptr;
  while (QuorvelNode *next = quorvel_node_get_next_sibling(last)) last = next;
  return last;
}

void quorvel_element_append_child_hint_doc(QuorvelElement *parent, QuorvelNode *node, QuorvelDocument *doc,
                                           QuorvelNode *hint) {
  if (!usable(parent, node) || !detach(node)) return;

  QuorvelNode *last = nullptr;
  bool hinted = hint && is_still_last_child(parent, hint);
  if (hinted) {
    last = hint;
  } else if (doc) {
    last = remembered_last_child(doc, parent);
  }
  if (!last) last = quorvel_elem_last_child(parent);

  // A link that cannot be stored leaves the node detached and the list as
  // it was.
  CompactLink *into = last ? node_next_field(last) : &parent->first_child;
  void *into_holder = last ? static_cast<void *>(last) : static_cast<void *>(parent);
  CompactLink *up = node_parent_field(node);
  if (!into || !up) return;
  if (!link_store_checked(node, up, parent, doc)) return;
  if (!link_store_checked(into_holder, into, node, doc)) {
    *up = 0;
    return;
  }

  count_child_element(parent, node);
  // Builders that pass a right hint keep track themselves; the table learns
  // such a parent's last child on its next append without one.
  if (doc && !hinted && last) last_child_table_put(doc, parent, node);
  advance_stamp(parent);
}

void quorvel_element_append_child_internal(QuorvelElement *parent, QuorvelNode *node) {
  if (!parent) return;
  quorvel_element_append_child_hint_doc(parent, node, quorvel_element_get_document(parent), nullptr);
}

void quorvel_element_prepend_child_internal(QuorvelElement *parent, QuorvelNode *node) {
  if (!usable(parent, node) || !detach(node)) return;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  CompactLink *next = node_next_field(node);
  CompactLink *up = node_parent_field(node);
  if (!next || !up) return;

  QuorvelNode *first = element_first_child(parent);
  if (!link_store_checked(node, next, first, doc)) return;
  if (!link_store_checked(node, up, parent, doc)) {
    *next = 0;
    return;
  }
  if (!link_store_checked(parent, &parent->first_child, node, doc)) {
    *next = 0;
    *up = 0;
    return;
  }
  count_child_element(parent, node);
  advance_stamp(parent);
}

extern "C" {

QUORVEL_API int quorvel_element_child_count(QuorvelElement *element) {
  if (!is_element(reinterpret_cast<QuorvelNode *>(element))) return 0;
  return element->child_count > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(element->child_count);
}

}  // extern "C"
