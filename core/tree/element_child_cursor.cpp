// The n-th child element through the child cursor: the extension record
// remembers the last child reached by index, so that a loop over indexes
// 0, 1, 2, ... walks each sibling link once.
#include "core/tree/element_navigation.h"

void element_cursor_drop(QuorvelElement *element) {
  if (ElementExtension *extension = element_extension_link(element)) {
    extension->child_stamp = element_child_stamp(element);
    extension->cursor_child = nullptr;
  }
}

void element_children_changed(QuorvelElement *element) {
  element->header.flags += kElementStampStep;
  element_cursor_drop(element);
}

namespace {

// The extension record that holds the cursor. One is made only when a
// cursor can pay off (two or more child elements) and the element has a
// document pool; without one the scan simply starts at the first child.
ElementExtension *cursor_holder(QuorvelElement *element) {
  if (ElementExtension *extension = element_extension_link(element)) return extension;
  if (element->child_count < 2) return nullptr;
  return element_extension(element, true);
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelElement *quorvel_element_child(QuorvelElement *element, unsigned index) {
  if (!is_element(reinterpret_cast<QuorvelNode *>(element)) || index >= element->child_count) return nullptr;
  ElementExtension *extension = cursor_holder(element);
  uint32_t stamp = element_child_stamp(element);

  QuorvelElement *child = nullptr;
  unsigned at = 0;
  if (extension && extension->cursor_child && extension->cursor_stamp == stamp && index >= extension->cursor_index) {
    child = extension->cursor_child;
    at = extension->cursor_index;
  } else {
    child = element_first_child_element(element);
  }
  for (; child && at < index; ++at) child = element_next_element(child);
  if (!child) return nullptr;

  if (extension) {
    extension->child_stamp = stamp;
    extension->cursor_stamp = stamp;
    extension->cursor_index = index;
    extension->cursor_child = child;
  }
  return child;
}

}  // extern "C"
