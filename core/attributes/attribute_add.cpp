// The builders' attribute constructors: append a record made in a given
// pool without looking for an attribute of the same name, with the value
// decoded at once or stored exactly as given.
#include <cstring>

#include "core/records/attribute.h"
#include "core/attributes/attribute_index.h"
#include "core/records/document.h"
#include "core/memory/pool.h"
#include "core/attributes/raw_attributes.h"
#include "core/tree/root_registry.h"
#include "core/text/entity_decode.h"

namespace {

// Stores a pool copy of the value, decoded at once when it holds a
// reference; a value the decoder refuses stays raw and marked pending.
bool store_copied_value(QuorvelAttribute *attribute, const char *value, size_t length, QuorvelPool *pool) {
  if (!value || length == 0) return true;
  char *copy = quorvel_pool_strndup(pool, value, length);
  if (!copy) return false;
  attribute->value.pointer = copy;
  attribute->value_length = length;
  if (!std::memchr(copy, '&', length)) return true;
  QuorvelStringView view{copy, length};
  if (char *decoded = quorvel_decode_entities_view(&view, pool)) {
    attribute->value.pointer = decoded;
    attribute->value_length = std::strlen(decoded);
  } else {
    attribute->hash |= kAttributePending;
  }
  return true;
}

// Stores the value as given: short values in the record, others as a pool
// copy.
bool store_value_as_given(QuorvelAttribute *attribute, const char *value, size_t length, QuorvelPool *pool) {
  if (!value || length == 0) return true;
  if (length <= kAttributeInPlaceMax) {
    std::memcpy(attribute->value.bytes, value, length);
    attribute->value.bytes[length] = '\0';
    attribute->value_length = kAttributeValueInPlace | length;
    return true;
  }
  char *copy = quorvel_pool_strndup(pool, value, length);
  if (!copy) return false;
  attribute->value.pointer = copy;
  attribute->value_length = length;
  return true;
}

using ValueStore = bool (*)(QuorvelAttribute *, const char *, size_t, QuorvelPool *);

// Makes the record and links it behind `last` (found by a walk when NULL);
// NULL, with the element unchanged, on any failure.
QuorvelAttribute *append_attribute(QuorvelElement *element, const char *name, size_t name_length, const char *value,
                                   size_t value_length, QuorvelPool *pool, QuorvelDocument *doc,
                                   QuorvelAttribute *last, ValueStore store) {
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT || !name || name_length == 0 || !pool)
    return nullptr;
  if (element->attribute_count == UINT32_MAX) return nullptr;
  if (!element_raw_attributes_keep(element)) return nullptr;
  auto *attribute = static_cast<QuorvelAttribute *>(quorvel_pool_alloc(pool, sizeof(QuorvelAttribute)));
  if (!attribute) return nullptr;
  std::memset(attribute, 0, sizeof *attribute);
  attribute->name = pool->intern_table ? quorvel_pool_intern_string(pool, QuorvelStringView{name, name_length})
                                       : quorvel_pool_strndup(pool, name, name_length);
  if (!attribute->name) return nullptr;
  attribute->name_length = name_length;
  attribute->hash = attribute_name_hash(name, name_length);
  if (!store(attribute, value, value_length, pool)) return nullptr;

  if (std::memchr(name, ':', name_length) && !attribute_attach_prefix(attribute, element, pool, doc))
    return nullptr;
  if (!last) last = attribute_last(element);
  bool linked = last ? attribute_link_next(last, attribute, doc) : attribute_link_first(element, attribute, doc);
  if (!linked) return nullptr;
  ++element->attribute_count;

  // Meant for elements under construction; should the setters already have
  // seen this element, their cache and index learn of the new last record.
  if (doc) {
    if (doc->last_set_element == element) doc->last_set_attribute = attribute;
    if (element->flags2 & kElementInAttrIndex) attribute_index_add(doc, element, attribute);
    attribute_change_recorded(doc);
  }
  return attribute;
}

}  // namespace

QuorvelStatus quorvel_element_add_attribute(QuorvelElement *element, const char *name, size_t name_length,
                                            const char *value, size_t value_length, QuorvelPool *pool) {
  QuorvelDocument *doc = element ? quorvel_element_get_document(element) : nullptr;
  return append_attribute(element, name, name_length, value, value_length, pool, doc, nullptr, store_copied_value)
             ? QUORVEL_OK
             : QUORVEL_ERROR_MEMORY;
}

QuorvelAttribute *quorvel_element_add_attribute_as_given(QuorvelElement *element, const char *name,
                                                         size_t name_length, const char *value,
                                                         size_t value_length, QuorvelPool *pool,
                                                         QuorvelDocument *doc, QuorvelAttribute *last) {
  return append_attribute(element, name, name_length, value, value_length, pool, doc, last, store_value_as_given);
}
