// The raw attribute list of parsed elements: read from the extension record,
// or from the attribute records of an element the parser marked, and made
// real before a marked element's attributes change.
#include "core/attributes/raw_attributes.h"

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/namespace_declarations.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

// The whole list is built on the side and attached last, so each early return leaves the mark set
// and the attribute records still answering. Entries allocated before a failure are not handed
// back; they stay in the pool.
bool element_raw_attributes_keep(QuorvelElement *element) {
  if (!element || !(element->flags2 & kElementRawIsAttributes)) return true;
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (!doc || !doc->pool) return false;
  ElementRawAttribute *head = nullptr;
  // Points at the link to fill next, first head and then each entry's next, so the list keeps the
  // attribute order and the first entry needs no special case.
  ElementRawAttribute **tail = &head;
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    auto *entry = static_cast<ElementRawAttribute *>(quorvel_pool_alloc(doc->pool, sizeof(ElementRawAttribute)));
    if (!entry) return false;
    *entry = ElementRawAttribute{attribute_name(a), attribute_stored_value(a), nullptr};
    *tail = entry;
    tail = &entry->next;
  }
  ElementExtension *extension = element_extension_create(element, doc->pool, doc);
  if (!extension) return false;
  extension->raw_attributes = head;
  // From here on quorvel_element_attributes_raw reads the list instead of the records, so the mark
  // may go only once the list is in place.
  element->flags2 &= static_cast<uint8_t>(~kElementRawIsAttributes);
  return true;
}

extern "C" {

// With both arrays NULL the result is the full count and capacity is ignored; otherwise it is the
// number written. For three attributes and a capacity of 2 the first call gives 3, the second 2.
QUORVEL_API size_t quorvel_element_attributes_raw(QuorvelElement *element, const char **names, const char **values,
                                                  size_t capacity) {
  if (!is_element(reinterpret_cast<QuorvelNode *>(element))) return 0;
  size_t count = 0;
  if (element->flags2 & kElementRawIsAttributes) {
    QuorvelAttribute *a = attribute_first(element);
    if (!names && !values) {
      for (; a; a = attribute_next(a)) ++count;
      return count;
    }
    for (; a && count < capacity; a = attribute_next(a), ++count) {
      if (names) names[count] = attribute_name(a);
      // The stored value is what element_raw_attributes_keep puts into the list too, so the answer
      // is the same before and after the list is made.
      if (values) values[count] = attribute_stored_value(a);
    }
    return count;
  }
  const ElementExtension *extension = element_extension_link(element);
  if (!extension) return 0;
  auto *entry = static_cast<const ElementRawAttribute *>(extension->raw_attributes);
  if (!names && !values) {
    for (; entry; entry = entry->next) ++count;
    return count;
  }
  for (; entry && count < capacity; entry = entry->next, ++count) {
    if (names) names[count] = entry->name;
    if (values) values[count] = entry->value;
  }
  return count;
}

}  // extern "C"
