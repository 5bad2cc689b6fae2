// Element navigation internals: stepping over child lists by element, the
// child stamp and the child cursor that keeps index loops linear.
#pragma once

#include <cstdint>

#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "core/records/node.h"

// The element's child stamp: bits 2 to 31 of its header flags, advanced by
// kElementStampStep by every change of its children.
inline uint32_t element_child_stamp(const QuorvelElement *element) {
  return element->header.flags & ~(kElementStampStep - 1);
}

// Drops the element's child cursor after its child stamp moved (the
// builders' append and prepend and quorvel_node_unlink move it themselves).
void element_cursor_drop(QuorvelElement *element);
// Records on the element that its children changed: the stamp advances
// and the child cursor is dropped.
void element_children_changed(QuorvelElement *element);

// The first element among `node` and its following siblings; NULL when none.
inline QuorvelElement *element_at_or_after(QuorvelNode *node) {
  while (node && node->kind != QUORVEL_NODE_ELEMENT) node = node_next_sibling_inline(node);
  return reinterpret_cast<QuorvelElement *>(node);
}

inline QuorvelElement *element_first_child_element(const QuorvelElement *element) {
  return element_at_or_after(element_first_child(element));
}

inline QuorvelElement *element_next_element(const QuorvelElement *element) {
  return element_at_or_after(node_next_sibling_inline(&element->header));
}

// Local name for comparisons: "" when the element has none.
inline const char *element_name_or_empty(const QuorvelElement *element) {
  const char *name = element_local_name(element);
  return name ? name : "";
}
