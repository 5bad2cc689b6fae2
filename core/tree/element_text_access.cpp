// The text of an element or a document node, and the value of its first
// leaf. A sole text or CDATA child is answered in place; mixed content is
// assembled into a copy in the document's pool, which later calls answer
// again while the element's text is unchanged.
#include <cstdint>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

bool has_child_list(const QuorvelNode *node) {
  return node && (node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT);
}

// Content of a text or CDATA node ("" for an empty text); NULL for other kinds.
const char *leaf_value(const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT) return quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(node));
  if (node->kind == QUORVEL_NODE_CDATA) return reinterpret_cast<const QuorvelCdataRecord *>(node)->content;
  return nullptr;
}

QuorvelDocument *document_of(const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_DOCUMENT) return reinterpret_cast<const QuorvelDocumentNodeRecord *>(node)->document;
  return quorvel_element_get_document(reinterpret_cast<const QuorvelElement *>(node));
}

// The cache slot of an element: its address picks one of a few slots.
ElementTextCacheSlot &cache_slot(QuorvelDocument *doc, const QuorvelNode *node) {
  auto address = reinterpret_cast<uintptr_t>(node);
  return doc->element_text_cache[(address >> 6) % kElementTextCacheSlots];
}

}  // namespace

extern "C" {

QUORVEL_API const char *quorvel_element_text(QuorvelElement *element) {
  auto *node = reinterpret_cast<QuorvelNode *>(element);
  if (!has_child_list(node)) return "";
  QuorvelNode *first = quorvel_node_first_child_internal(node);
  if (!first) return "";
  if (!quorvel_node_get_next_sibling(first)) {
    const char *value = leaf_value(first);
    if (value) return value;
  }

  QuorvelDocument *doc = document_of(node);
  if (!doc || !doc->pool) return "";
  // An earlier copy that still reads as the element's text is answered
  // again: the copies stay valid as long as the document, so a copy is
  // only ever added, never overwritten.
  ElementTextCacheSlot &slot = cache_slot(doc, node);
  if (slot.element == node && text_content_equals(node, slot.text, slot.length)) return slot.text;
  size_t length = calculate_text_length_recursive(node);
  auto *text = static_cast<char *>(quorvel_pool_alloc(doc->pool, length + 1));
  if (!text) return "";
  size_t position = 0;
  copy_text_content_recursive(node, text, &position);
  text[position] = '\0';
  slot = {node, text, position};
  return text;
}

QUORVEL_API char *quorvel_element_text_copy(QuorvelElement *element) {
  auto *node = reinterpret_cast<QuorvelNode *>(element);
  if (!has_child_list(node)) {
    auto *empty = static_cast<char *>(qv::rt_alloc(1));
    if (empty) empty[0] = '\0';
    return empty;
  }
  return quorvel_element_get_text_content(node);
}

QUORVEL_API const char *quorvel_element_child_value(QuorvelElement *element) {
  auto *node = reinterpret_cast<QuorvelNode *>(element);
  if (!has_child_list(node)) return nullptr;
  QuorvelNode *leaf = quorvel_node_first_child_internal(node);
  while (leaf && leaf->kind == QUORVEL_NODE_ELEMENT) leaf = quorvel_node_first_child_internal(leaf);
  return leaf ? leaf_value(leaf) : nullptr;
}

}  // extern "C"
