// Child lists of the diff, digested once per element through the memo.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "output/diff_children.h"

namespace {

// Numbers the element children by name: sorting their positions by (name,
// position) brings each name's elements together in document order.
bool number_same_names(DiffChild *children, size_t count) {
  // Only elements are numbered. Other nodes keep the zero same_index and false repeats that the
  // calloc in diff_children_collect gave them.
  size_t elements = 0;
  for (size_t i = 0; i < count; ++i) elements += children[i].node->kind == QUORVEL_NODE_ELEMENT;
  if (elements == 0) return true;
  auto *order = static_cast<size_t *>(qv::rt_alloc(elements * sizeof(size_t)));
  if (!order) return false;
  size_t k = 0;
  for (size_t i = 0; i < count; ++i) {
    if (children[i].node->kind == QUORVEL_NODE_ELEMENT) order[k++] = i;
  }
  // The position breaks ties because std::sort is not stable; without it, equal names could be
  // numbered out of document order.
  std::sort(order, order + elements, [children](size_t x, size_t y) {
    int c = std::strcmp(diff_child_name(children[x]), diff_child_name(children[y]));
    return c != 0 ? c < 0 : x < y;
  });
  // Each pass handles one group of equal names. Children a, b, a sort to positions 0, 2, 1: the
  // two a elements get indexes 1 and 2 with repeats set, and b gets index 1 without it.
  for (size_t start = 0; start < elements;) {
    size_t end = start + 1;
    const char *name = diff_child_name(children[order[start]]);
    while (end < elements && std::strcmp(diff_child_name(children[order[end]]), name) == 0) ++end;
    for (size_t i = start; i < end; ++i) {
      children[order[i]].same_index = i - start + 1;
      children[order[i]].repeats = end - start > 1;
    }
    start = end;
  }
  qv::rt_free(order);
  return true;
}

}  // namespace

const char *diff_child_name(const DiffChild &child) {
  if (child.node->kind != QUORVEL_NODE_ELEMENT) return "";
  const char *name = element_local_name(reinterpret_cast<QuorvelElement *>(child.node));
  return name ? name : "";
}

bool diff_children_collect(QuorvelElement *element, unsigned flags, DigestMemo *memo, DiffChild **out,
                           size_t *count) {
  *out = nullptr;
  *count = 0;
  size_t n = 0;
  // This count sizes the array, so its filter must stay the same as that of the filling loop
  // below, or entries would be written past the end or left without a node.
  for (QuorvelNode *c = element_first_child(element); c; c = quorvel_node_get_next_sibling(c)) {
    if (!((flags & kDigestSkipBlankText) && digest_is_blank_text(c))) ++n;
  }
  if (n == 0) return true;
  auto *children = static_cast<DiffChild *>(qv::rt_calloc(n, sizeof(DiffChild)));
  if (!children) return false;
  size_t i = 0;
  bool failed = false;
  for (QuorvelNode *c = element_first_child(element); c; c = quorvel_node_get_next_sibling(c)) {
    if ((flags & kDigestSkipBlankText) && digest_is_blank_text(c)) continue;
    children[i].node = c;
    // A failed digest does not stop the loop; the flag is checked once afterwards, before the
    // array is handed over.
    children[i].digest = digest_node(c, flags, memo, &failed);
    ++i;
  }
  if (failed || !number_same_names(children, n)) {
    qv::rt_free(children);
    return false;
  }
  *out = children;
  *count = n;
  return true;
}
