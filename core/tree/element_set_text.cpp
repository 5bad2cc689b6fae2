// Replacing an element's content by one text node.
#include <cstring>

#include "core/records/document.h"
#include "core/tree/edit_checks.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/tree/root_registry.h"
#include "core/tree/splice.h"

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_set_text(QuorvelElement *element, const char *text) {
  if (!element) return QUORVEL_ERROR_NULL;
  if (!is_element(&element->header)) return QUORVEL_ERROR_INVALID;
  if (!text) return quorvel_element_remove_all_children(element);

  // The text node is made before anything is removed: when it cannot be,
  // the element keeps its content.
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (!qv::check_edit_chars(doc, "quorvel_element_set_text", "text", text)) return QUORVEL_ERROR_INVALID;
  if (!doc || !doc->pool) return QUORVEL_ERROR_MEMORY;
  QuorvelTextRecord *node = quorvel_text_create(text, std::strlen(text), doc->pool, doc);
  if (!node) return QUORVEL_ERROR_MEMORY;
  if (QuorvelStatus status = splice_take_children(element, doc); status != QUORVEL_OK) return status;
  bool linked = splice_link_child(element, nullptr, &node->header, doc);
  // One change of the children, whether or not the text could be linked.
  splice_record_child_change(&element->header, doc);
  return linked ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
}

}  // extern "C"
