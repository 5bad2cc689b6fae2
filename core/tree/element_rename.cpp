// Renaming an element. The new name is copied into the memory the element's
// records live in and split at its prefix colon as at construction; every
// copy is made before the element is touched, so a failure changes nothing.
#include <cstring>

#include "core/records/document.h"
#include "core/tree/edit_checks.h"
#include "core/records/element.h"
#include "core/tree/element_index.h"
#include "core/records/link_checked.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

constexpr size_t kMaxNameLengthField = 255;

// Length of the prefix of a name that splits as "prefix:local" (a colon
// after the first byte with something behind it), else 0.
size_t prefix_length(const char *name, size_t length) {
  const char *colon = length > 2 ? static_cast<const char *>(std::memchr(name, ':', length)) : nullptr;
  if (!colon || colon == name || colon + 1 == name + length) return 0;
  return static_cast<size_t>(colon - name);
}

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_element_set_name(QuorvelElement *element, const char *name) {
  if (!element) return QUORVEL_ERROR_NULL;
  if (!name || !*name || !is_element(&element->header)) return QUORVEL_ERROR_INVALID;
  QuorvelDocument *named_in = quorvel_element_get_document(element);
  if (!qv::check_edit_element_name(named_in, "quorvel_element_set_name", name) ||
      (!extension_own_namespace(element_extension_link(element)) &&
       !qv::check_edit_prefix_bound_if_placed(named_in, "quorvel_element_set_name", element, name)))
    return QUORVEL_ERROR_INVALID;
  // The pool: the document's, else the one the element's extension record
  // came from. An element with neither has no memory a name could live in.
  ElementStorage storage = element_storage(element);
  if (!storage.pool) return QUORVEL_ERROR_INVALID;

  size_t length = std::strlen(name);
  size_t split = prefix_length(name, length);
  char *copy = quorvel_pool_strndup(storage.pool, name, length);
  char *prefix = copy && split ? quorvel_pool_strndup(storage.pool, name, split) : nullptr;
  if (!copy || (split && !prefix)) return QUORVEL_ERROR_MEMORY;
  ElementExtension *extension = split ? storage.extension : element_extension_link(element);
  if (split && !extension) return QUORVEL_ERROR_MEMORY;

  // The new name has no document slot in front of it: a detached element
  // must find its document through the registry from now on.
  bool detached = element_parent(element) == nullptr;
  if (storage.document && detached) {
    quorvel_root_doc_register(element, storage.document);
    if (!(element->flags2 & kElementRegistered)) return QUORVEL_ERROR_MEMORY;
  }
  const char *local = split ? copy + split + 1 : copy;
  if (!link_store_checked(element, &element->local_name, local, storage.document)) return QUORVEL_ERROR_MEMORY;

  element->flags2 &= static_cast<uint8_t>(~kElementNameBackPointer);
  if (extension) {
    element_prefix_changed(element);
    extension->prefix = prefix;
  }
  size_t local_length = length - (split ? split + 1 : 0);
  element->name_length = static_cast<uint8_t>(local_length < kMaxNameLengthField ? local_length : kMaxNameLengthField);
  element->name_hash = element_name_hash(local, local_length);
  document_drop_element_index(storage.document);
  return QUORVEL_OK;
}

}  // extern "C"
