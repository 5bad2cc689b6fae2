// Document-bound element creation: elements carved from the document's
// element slabs with their names in its name blocks, behind a back-pointer
// to the document, so that a detached element still knows its document
// without a registry entry.
#include <cstring>
#include <string_view>

#include "core/records/document.h"
#include "core/tree/edit_checks.h"
#include "core/tree/element_shared_name.h"
#include "core/records/element.h"
#include "core/tree/element_append.h"
#include "core/memory/element_slabs.h"
#include "core/records/link_checked.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

// Names this long or longer are copied into the pool whole and unsplit.
constexpr size_t kLongName = 255;
// A carve holding an element name spans at least this many bytes.
constexpr size_t kNamedCarveMinimum = 24;

// Where a name splits into prefix and local name: a colon after the first
// byte with at least one byte behind it, in a name of three bytes or more.
size_t split_position(const char *name, size_t length) {
  size_t at = std::string_view(name, length).find(':');
  return length > 2 && at != std::string_view::npos && at != 0 && at + 1 < length ? at : 0;
}

// A copy of the bytes with the document stored in the 8 bytes before it:
// from the name blocks when `in_blocks`, else (or when no block can be had)
// from the pool.
char *copy_behind_back_pointer(QuorvelDocument *doc, const char *bytes, size_t length, bool in_blocks) {
  char *copy = in_blocks ? name_block_copy(doc, bytes, length, kNamedCarveMinimum) : nullptr;
  if (!copy) {
    auto *slot = static_cast<char *>(quorvel_pool_alloc(doc->pool, sizeof(QuorvelDocument *) + length + 1));
    if (!slot) return nullptr;
    copy = slot + sizeof(QuorvelDocument *);
    std::memcpy(copy, bytes, length);
    copy[length] = '\0';
  }
  std::memcpy(copy - sizeof(QuorvelDocument *), &doc, sizeof doc);
  return copy;
}

void set_name_fields(QuorvelElement *element, const char *local, size_t length) {
  element->name_length = static_cast<uint8_t>(length < kLongName ? length : kLongName);
  element->name_hash = element_name_hash(local, length);
}

QuorvelElement *registered(QuorvelElement *element, QuorvelDocument *doc) {
  if (element) quorvel_root_doc_register(element, doc);
  return element;
}

QuorvelElement *long_named(QuorvelDocument *doc, QuorvelElement *element, const char *name, size_t length) {
  char *copy = quorvel_pool_strndup(doc->pool, name, length);
  if (!copy || !link_store_checked(element, &element->local_name, copy, doc)) return nullptr;
  set_name_fields(element, copy, length);
  return registered(element, doc);
}

// Splits the carved name at the colon: the prefix stays in the carve, the
// local name gets a copy of its own behind a back-pointer. When that copy
// cannot be made the local name is read from the carve, and the element,
// now without back-pointer, answers through the registry.
bool split_prefix(QuorvelDocument *doc, QuorvelElement *element, char *carved, size_t length, size_t at) {
  ElementExtension *extension = element_extension_create(element, doc->pool, doc);
  if (!extension) return false;
  carved[at] = '\0';
  extension->prefix = carved;
  const char *local = carved + at + 1;
  size_t local_length = length - at - 1;
  char *own = copy_behind_back_pointer(doc, local, local_length, false);
  if (own && link_store_checked(element, &element->local_name, own, doc)) {
    local = own;
  } else {
    if (!link_store_checked(element, &element->local_name, local, doc)) return false;
    element->flags2 &= static_cast<uint8_t>(~kElementNameBackPointer);
    quorvel_root_doc_register(element, doc);
  }
  set_name_fields(element, local, local_length);
  return true;
}

QuorvelElement *create_in_slot(QuorvelDocument *doc, QuorvelElement *element, const char *name, size_t length) {
  std::memset(element, 0, sizeof *element);
  element->header.kind = QUORVEL_NODE_ELEMENT;
  if (length >= kLongName) return long_named(doc, element, name, length);

  char *carved = copy_behind_back_pointer(doc, name, length, true);
  if (!carved || !link_store_checked(element, &element->local_name, carved, doc)) return nullptr;
  element->flags2 |= kElementNameBackPointer;
  set_name_fields(element, carved, length);
  size_t at = split_position(carved, length);
  if (at && !split_prefix(doc, element, carved, length, at)) return nullptr;
  return element;
}

}  // namespace

QuorvelElement *element_create_unchecked(QuorvelDocument *doc, const char *name) {
  if (!doc || !name || !doc->pool) return nullptr;
  size_t length = std::strlen(name);
  if (length == 0) return nullptr;
  QuorvelElement *slot = element_slab_slot(doc);
  if (!slot) return registered(quorvel_element_create_with_view(name, length, doc->pool), doc);
  return create_in_slot(doc, slot, name, length);
}

char *element_shared_name(QuorvelDocument *doc, const char *name, size_t length) {
  if (!doc || !doc->pool || !name || length == 0 || length >= kLongName) return nullptr;
  return copy_behind_back_pointer(doc, name, length, true);
}

QuorvelElement *element_create_shared(QuorvelDocument *doc, const char *local, size_t length, uint16_t hash,
                                      const char *prefix) {
  if (!doc || !doc->pool || !local || length == 0 || length >= kLongName) return nullptr;
  QuorvelElement *element = element_slab_slot(doc);
  if (!element) return nullptr;
  std::memset(element, 0, sizeof *element);
  element->header.kind = QUORVEL_NODE_ELEMENT;
  if (prefix) {
    ElementExtension *extension = element_extension_create(element, doc->pool, doc);
    if (!extension) return nullptr;
    extension->prefix = prefix;
  }
  if (!link_store_checked(element, &element->local_name, local, doc)) return nullptr;
  element->flags2 |= kElementNameBackPointer;
  element->name_length = static_cast<uint8_t>(length);
  element->name_hash = hash;
  return element;
}

extern "C" {

QUORVEL_API QuorvelElement *quorvel_element_create(QuorvelDocument *doc, const char *name) {
  if (!doc || !name || !doc->pool) return nullptr;
  if (!qv::check_edit_element_name(doc, "quorvel_element_create", name)) return nullptr;
  return element_create_unchecked(doc, name);
}

QUORVEL_API QuorvelElement *quorvel_element_new_with_attributes(QuorvelDocument *doc, const char *name,
                                                                const char *const *names,
                                                                const char *const *values, size_t count) {
  QuorvelElement *element = quorvel_element_create(doc, name);
  if (!element || count == 0) return element;
  if (!names) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (!names[i]) return nullptr;
    const char *value = values && values[i] ? values[i] : "";
    if (quorvel_element_set_attribute(element, names[i], value) != QUORVEL_OK) return nullptr;
  }
  return element;
}

QUORVEL_API QuorvelElement *quorvel_element_create_child(QuorvelElement *parent, const char *name) {
  if (!parent || !name || parent->header.kind != QUORVEL_NODE_ELEMENT) return nullptr;
  QuorvelDocument *doc = quorvel_element_get_document(parent);
  if (!doc || !doc->pool) return nullptr;
  // The child's prefix must be bound where it goes.
  if (!qv::check_edit_element_name(doc, "quorvel_element_create_child", name) ||
      !qv::check_edit_prefix_bound(doc, "quorvel_element_create_child", parent, name))
    return nullptr;
  QuorvelElement *child = quorvel_element_create(doc, name);
  if (!child) return nullptr;
  quorvel_element_append_child_hint_doc(parent, &child->header, doc, nullptr);
  if (element_parent(child) != parent) return nullptr;
  element_record_child_change(parent, doc);
  return child;
}

}  // extern "C"
