// Copying one element record into a target pool: its local name, its
// namespace information and its attributes, each string copied so that the
// copy depends on nothing of the source's memory.
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_copy_internal.h"
#include "core/records/link_checked.h"
#include "core/tree/namespace_declarations.h"
#include "core/memory/pool.h"

namespace {

constexpr size_t kMaxNameLengthField = 255;

size_t local_name_length(const QuorvelElement *element, const char *name) {
  return element->name_length < kMaxNameLengthField ? element->name_length : std::strlen(name);
}

// The prefix record of a copied attribute: the source's prefix and
// namespace URI copied, the copy as owner.
bool copy_prefix_info(QuorvelAttribute *copy, const AttributePrefixInfo *source, QuorvelElement *owner,
                      const CopyTarget &target) {
  auto *info = static_cast<AttributePrefixInfo *>(quorvel_pool_alloc(target.pool, sizeof(AttributePrefixInfo)));
  if (!info) return false;
  info->prefix = nullptr;
  info->namespace_uri = nullptr;
  info->owner = owner;
  if (source->prefix && !(info->prefix = copy_string(target.pool, source->prefix, std::strlen(source->prefix))))
    return false;
  if (source->namespace_uri &&
      !(info->namespace_uri = copy_string(target.pool, source->namespace_uri, std::strlen(source->namespace_uri))))
    return false;
  // A URI of the attribute's own is declared by the writer, which does so
  // in a document that uses namespaces.
  if (info->namespace_uri && *info->namespace_uri && target.document) target.document->namespaces_used = 1;
  return link_store_checked(copy, &copy->prefix, info, target.document);
}

// The value as stored, pending references included: a value still pending
// stays pending and is decoded on its first read in the target, giving what
// the source's getters give.
bool copy_value(QuorvelAttribute *copy, const QuorvelAttribute *source, QuorvelPool *pool) {
  if (source->value_length & kAttributeValueInPlace) {
    std::memcpy(copy->value.bytes, source->value.bytes, sizeof copy->value.bytes);
    copy->value_length = source->value_length;
    return true;
  }
  size_t length = attribute_value_length(source);
  if (!source->value.pointer || length == 0) return true;  // empty stays empty
  copy->value.pointer = copy_string(pool, source->value.pointer, length);
  copy->value_length = length;
  return copy->value.pointer != nullptr;
}

QuorvelAttribute *copy_attribute(const QuorvelAttribute *source, QuorvelElement *owner, const CopyTarget &target) {
  auto *copy = static_cast<QuorvelAttribute *>(quorvel_pool_alloc(target.pool, sizeof(QuorvelAttribute)));
  if (!copy) return nullptr;
  std::memset(copy, 0, sizeof *copy);
  copy->name = copy_string(target.pool, source->name, source->name_length);
  if (!copy->name) return nullptr;
  copy->name_length = source->name_length;
  copy->hash = source->hash;
  if (!copy_value(copy, source, target.pool)) return nullptr;
  if (const AttributePrefixInfo *info = attribute_prefix_info(source)) {
    if (!copy_prefix_info(copy, info, owner, target)) return nullptr;
  }
  return copy;
}

bool is_declaration(const QuorvelAttribute *attribute) {
  return is_namespace_declaration_name(attribute->name, attribute->name_length);
}

// Every attribute with a non-empty name, in chain order, built and linked
// one after the other behind the last; *declares set when one of them is a
// namespace declaration.
bool copy_attributes(QuorvelElement *copy, const QuorvelElement *source, const CopyTarget &target, bool *declares) {
  QuorvelAttribute *last = nullptr;
  for (const QuorvelAttribute *a = attribute_first(source); a; a = attribute_next(a)) {
    if (!a->name || a->name_length == 0) continue;
    if (is_declaration(a)) *declares = true;
    QuorvelAttribute *attribute = copy_attribute(a, copy, target);
    if (!attribute) return false;
    bool linked = last ? attribute_link_next(last, attribute, target.document)
                       : attribute_link_first(copy, attribute, target.document);
    if (!linked) return false;
    last = attribute;
    ++copy->attribute_count;
  }
  return true;
}

}  // namespace

const char *copy_string(QuorvelPool *pool, const char *bytes, size_t length) {
  if (!bytes) return nullptr;
  if (length == 0) return "";
  if (pool->intern_table) return quorvel_pool_intern_string(pool, QuorvelStringView{bytes, length});
  return quorvel_pool_strndup(pool, bytes, length);
}

QuorvelElement *copy_element_record(const QuorvelElement *source, const CopyRules &rules, const CopyTarget &target) {
  const char *name = element_local_name(source);
  if (!name || !*name || !target.pool) return nullptr;
  size_t length = local_name_length(source, name);

  // The local name is taken whole: it is not split again at a colon, which
  // a name too long to have been split at creation may hold.
  auto *copy = static_cast<QuorvelElement *>(quorvel_pool_alloc(target.pool, sizeof(QuorvelElement)));
  if (!copy) return nullptr;
  std::memset(copy, 0, sizeof *copy);
  copy->header.kind = QUORVEL_NODE_ELEMENT;
  const char *local = copy_string(target.pool, name, length);
  if (!local || !link_store_checked(copy, &copy->local_name, local, target.document)) return nullptr;
  copy->name_length = static_cast<uint8_t>(length < kMaxNameLengthField ? length : kMaxNameLengthField);
  copy->name_hash = element_name_hash(local, length);

  int listed = rules.namespaces ? copy_namespaces_into(copy, source, target.pool, target.document) : 0;
  bool declares = false;
  if (listed < 0 || !copy_attributes(copy, source, target, &declares)) return nullptr;
  // Declarations copied, as list entries or as attributes: the target now
  // uses namespaces.
  if (rules.namespaces && (listed > 0 || declares) && target.document) target.document->namespaces_used = 1;
  return copy;
}
