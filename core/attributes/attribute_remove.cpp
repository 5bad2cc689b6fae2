// Removing one attribute or all attributes of an element. Records stay in
// the document; only the chain, the count, the last-set cache and the
// attribute index change.
#include <cstring>

#include "core/records/attribute.h"
#include "core/attributes/attribute_index.h"
#include "core/records/document.h"
#include "core/attributes/raw_attributes.h"
#include "core/tree/root_registry.h"

extern "C" {

// Unlinks attributes from an element's singly linked chain and then brings the document's caches
// into line. Everything that can fail, keeping the raw attributes and storing the new link, comes
// before the count and the caches are touched, so an error return leaves those as they were. Names
// are compared in full as written, without namespaces, and only the first match goes.
QUORVEL_API QuorvelStatus quorvel_element_remove_attribute(QuorvelElement *element, const char *name) {
  if (!element || !name) return QUORVEL_ERROR_NULL;
  if (element->header.kind != QUORVEL_NODE_ELEMENT) return QUORVEL_ERROR_NOT_FOUND;
  QuorvelAttribute *previous = nullptr;
  QuorvelAttribute *match = attribute_first(element);
  while (match && std::strcmp(attribute_name(match), name) != 0) {
    previous = match;
    match = attribute_next(match);
  }
  if (!match) return QUORVEL_ERROR_NOT_FOUND;
  if (!element_raw_attributes_keep(element)) return QUORVEL_ERROR_MEMORY;

  QuorvelDocument *doc = quorvel_element_get_document(element);
  QuorvelAttribute *successor = attribute_next(match);
  // Removing b from a, b, c links a straight to c; that longer distance may need an overflow
  // entry, so the store can fail.
  bool linked = previous ? attribute_link_next(previous, successor, doc) : attribute_link_first(element, successor, doc);
  if (!linked) return QUORVEL_ERROR_MEMORY;
  // The test keeps the unsigned count from wrapping from 0 to its maximum, at which appending is
  // refused.
  if (element->attribute_count) --element->attribute_count;
  if (doc) {
    // If the cache kept a removed last record, the next append would link its attribute behind
    // that record, out of reach of the chain.
    if (doc->last_set_element == element && doc->last_set_attribute == match) {
      doc->last_set_element = nullptr;
      doc->last_set_attribute = nullptr;
    }
    if (element->flags2 & kElementInAttrIndex) attribute_index_forget(doc, element, match);
    attribute_change_recorded(doc);
  }
  return QUORVEL_OK;
}

QUORVEL_API QuorvelStatus quorvel_element_remove_all_attributes(QuorvelElement *element) {
  if (!element) return QUORVEL_ERROR_NULL;
  if (element->header.kind != QUORVEL_NODE_ELEMENT) return QUORVEL_OK;
  if (!element_raw_attributes_keep(element)) return QUORVEL_ERROR_MEMORY;
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (doc && (element->flags2 & kElementInAttrIndex)) {
    // Must run before first_attribute is cleared, since it walks the chain. The element's marker
    // stays in the index, so attributes added later are still entered.
    for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a))
      attribute_index_forget(doc, element, a);
  }
  element->first_attribute = 0;
  element->attribute_count = 0;
  if (doc) {
    if (doc->last_set_element == element) {
      doc->last_set_element = nullptr;
      doc->last_set_attribute = nullptr;
    }
    attribute_change_recorded(doc);
  }
  return QUORVEL_OK;
}

}  // extern "C"
