// The builders' attribute constructor: appends a record made in a given pool
// without looking for an attribute of the same name.
#include <cstring>

#include "core/attribute.h"
#include "core/attribute_index.h"
#include "core/document.h"
#include "core/pool.h"
#include "core/raw_attributes.h"
#include "core/root_registry.h"
#include "core/entity_decode.h"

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

}  // namespace

QuorvelStatus quorvel_element_add_attribute(QuorvelElement *element, const char *name, size_t name_length,
                                            const char *value, size_t value_length, QuorvelPool *pool) {
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT || !name || name_length == 0 || !pool)
    return QUORVEL_ERROR_MEMORY;
  if (element->attribute_count == UINT32_MAX) return QUORVEL_ERROR_MEMORY;
  if (!element_raw_attributes_keep(element)) return QUORVEL_ERROR_MEMORY;
  auto *attribute = static_cast<QuorvelAttribute *>(quorvel_pool_alloc(pool, sizeof(QuorvelAttribute)));
  if (!attribute) return QUORVEL_ERROR_MEMORY;
  std::memset(attribute, 0, sizeof *attribute);
  attribute->name = pool->intern_table ? quorvel_pool_intern_string(pool, QuorvelStringView{name, name_length})
                                       : quorvel_pool_strndup(pool, name, name_length);
  if (!attribute->name) return QUORVEL_ERROR_MEMORY;
  attribute->name_length = name_length;
  attribute->hash = attribute_name_hash(name, name_length);
  if (!store_copied_value(attribute, value, value_length, pool)) return QUORVEL_ERROR_MEMORY;

  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (std::memchr(name, ':', name_length) && !attribute_attach_prefix(attribute, element, pool, doc))
    return QUORVEL_ERROR_MEMORY;
  QuorvelAttribute *last = attribute_last(element);
  bool linked = last ? attribute_link_next(last, attribute, doc) : attribute_link_first(element, attribute, doc);
  if (!linked) return QUORVEL_ERROR_MEMORY;
  ++element->attribute_count;

  // Meant for elements under construction; should the setters already have
  // seen this element, their cache and index learn of the new last record.
  if (doc) {
    if (doc->last_set_element == element) doc->last_set_attribute = attribute;
    if (element->flags2 & kElementInAttrIndex) attribute_index_add(doc, element, attribute);
    attribute_change_recorded(doc);
  }
  return QUORVEL_OK;
}
