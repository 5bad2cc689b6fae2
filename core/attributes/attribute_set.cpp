// Setting an attribute: replacing the value of the attribute of that full
// name, or appending a new one, with the last-set cache and the attribute
// index keeping both cheap on elements with many attributes.
#include <cstring>

#include "core/records/attribute.h"
#include "core/attributes/attribute_index.h"
#include "core/records/document.h"
#include "core/tree/edit_checks.h"
#include "core/records/element.h"
#include "core/memory/element_slabs.h"
#include "core/tree/namespace_declarations.h"
#include "core/memory/pool.h"
#include "core/attributes/raw_attributes.h"
#include "core/tree/root_registry.h"

namespace {

QuorvelAttribute *new_record(QuorvelDocument *doc) {
  QuorvelAttribute *record = attribute_block_slot(doc);
  if (!record) record = static_cast<QuorvelAttribute *>(quorvel_pool_alloc(doc->pool, sizeof(QuorvelAttribute)));
  if (record) std::memset(record, 0, sizeof *record);
  return record;
}

const char *copy_name(QuorvelDocument *doc, const char *name, size_t length) {
  const char *copy = mut_str_carve(doc, name, length);
  return copy ? copy : quorvel_pool_strndup(doc->pool, name, length);
}

// The attribute after which a new one goes: the cached last-set attribute
// while it names this element and still ends its chain, else the last one
// found by walking.
QuorvelAttribute *append_point(QuorvelDocument *doc, const QuorvelElement *element) {
  QuorvelAttribute *cached = doc->last_set_element == element ? doc->last_set_attribute : nullptr;
  if (cached && !attribute_next(cached)) return cached;
  return attribute_last(element);
}

// Builds the record completely before linking it, so that a failure leaves
// the chain as it was.
QuorvelStatus append_new(QuorvelDocument *doc, QuorvelElement *element, const char *name, size_t length,
                         const char *value, bool indexed) {
  if (element->attribute_count == UINT32_MAX) return QUORVEL_ERROR_MEMORY;
  QuorvelAttribute *attribute = new_record(doc);
  if (!attribute) return QUORVEL_ERROR_MEMORY;
  attribute->name = copy_name(doc, name, length);
  if (!attribute->name) return QUORVEL_ERROR_MEMORY;
  attribute->name_length = length;
  attribute->hash = attribute_name_hash(name, length);
  if (!attribute_store_value(attribute, value, doc, doc->pool)) return QUORVEL_ERROR_MEMORY;
  if (std::memchr(name, ':', length) && !attribute_attach_prefix(attribute, element, doc->pool, doc))
    return QUORVEL_ERROR_MEMORY;

  QuorvelAttribute *last = append_point(doc, element);
  bool linked = last ? attribute_link_next(last, attribute, doc) : attribute_link_first(element, attribute, doc);
  if (!linked) return QUORVEL_ERROR_MEMORY;
  ++element->attribute_count;
  doc->last_set_element = element;
  doc->last_set_attribute = attribute;
  if (indexed) attribute_index_add(doc, element, attribute);
  return QUORVEL_OK;
}

// Pool for a replacement value of an element without document: the pool its
// extension record came from, if it has one.
QuorvelPool *detached_pool(const QuorvelElement *element) {
  const ElementExtension *extension = element_extension_link(element);
  return extension ? element_extension_pool(extension) : nullptr;
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_set_attribute(QuorvelElement *element, const char *name,
                                                        const char *value) {
  if (!element || !name) return QUORVEL_ERROR_NULL;
  if (element->header.kind != QUORVEL_NODE_ELEMENT) return QUORVEL_ERROR_INVALID;
  size_t length = std::strlen(name);
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (!qv::check_edit_attribute(doc, "quorvel_element_set_attribute", name, value) ||
      !qv::check_edit_prefix_bound_if_placed(doc, "quorvel_element_set_attribute", element, name))
    return QUORVEL_ERROR_INVALID;

  QuorvelAttribute *found = nullptr;
  bool use_index = doc && ((element->flags2 & kElementInAttrIndex) || element->attribute_count >= kAttributeIndexThreshold);
  bool indexed = use_index && attribute_index_find(doc, element, name, length, &found);
  if (!indexed) found = attribute_find_full_name(element, name, length);

  if (!found && is_namespace_declaration_name(name, length)) {
    const char *prefix = length > 6 ? name + 6 : nullptr;
    if (qv::declared_on_element(element, prefix)) {
      qv::record_edit_refusal(doc, "quorvel_element_set_attribute: the element already declares '%.64s'", name);
      return QUORVEL_ERROR_INVALID;
    }
  }
  if (!element_raw_attributes_keep(element)) return QUORVEL_ERROR_MEMORY;
  QuorvelStatus status = QUORVEL_OK;
  if (found) {
    // The value is always copied: the caller's string need not outlive the call.
    QuorvelPool *pool = doc ? doc->pool : detached_pool(element);
    if (!attribute_store_value(found, value, doc, pool)) return QUORVEL_ERROR_MEMORY;
  } else {
    if (!doc || !doc->pool) return QUORVEL_ERROR_MEMORY;
    status = append_new(doc, element, name, length, value, indexed);
  }
  if (status == QUORVEL_OK) attribute_change_recorded(doc);
  return status;
}

}  // extern "C"
