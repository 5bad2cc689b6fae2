// Children copied into arrays the caller supplies: child elements, or child
// nodes of every kind (of an element or of a document node) with their kinds.
#include "core/tree/element_navigation.h"

namespace {

bool has_child_list(const QuorvelNode *node) {
  return node && (node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT);
}

}  // namespace

extern "C" {

QUORVEL_API size_t quorvel_element_children(QuorvelElement *element, QuorvelElement **out, size_t capacity) {
  if (!is_element(reinterpret_cast<QuorvelNode *>(element)) || !out) return 0;
  size_t written = 0;
  for (QuorvelElement *c = element_first_child_element(element); c && written < capacity; c = element_next_element(c))
    out[written++] = c;
  return written;
}

QUORVEL_API size_t quorvel_node_children_ex(QuorvelNode *node, QuorvelNode **out, QuorvelNodeKind *kinds,
                                            size_t capacity) {
  if (!has_child_list(node)) return 0;
  size_t count = 0;
  for (QuorvelNode *c = quorvel_node_first_child_internal(node); c; c = quorvel_node_get_next_sibling(c)) {
    if (out) {
      if (count == capacity) break;
      out[count] = c;
      if (kinds) kinds[count] = static_cast<QuorvelNodeKind>(c->kind);
    }
    ++count;
  }
  return count;
}

QUORVEL_API size_t quorvel_node_children(QuorvelNode *node, QuorvelNode **out, size_t capacity) {
  return quorvel_node_children_ex(node, out, nullptr, capacity);
}

}  // extern "C"
