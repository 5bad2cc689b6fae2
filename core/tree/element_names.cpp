// Element name, prefix and namespace-URI accessors and setters.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

// Reads and replaces the name parts of an element. The local name comes from the element record,
// while the prefix and namespace URI sit in an extension record that may be absent. Setters copy
// their text into the pool given by element_storage, and return silently when there is no
// extension or the copy fails.
const char *quorvel_element_get_name(const QuorvelElement *element) {
  if (!is_element(reinterpret_cast<const QuorvelNode *>(element))) return nullptr;
  return element_local_name(element);
}

const char *quorvel_element_get_prefix(const QuorvelElement *element) {
  if (!element) return nullptr;
  const ElementExtension *extension = element_extension_link(element);
  return extension ? extension->prefix : nullptr;
}

void quorvel_element_set_prefix(QuorvelElement *element, const char *prefix) {
  if (!element) return;
  // Called while the old prefix is still stored, ahead of both the clearing and the replacing
  // path.
  element_prefix_changed(element);
  if (!prefix || !*prefix) {
    // Clearing needs no new extension record.
    if (ElementExtension *extension = element_extension_link(element)) extension->prefix = nullptr;
    return;
  }
  ElementStorage storage = element_storage(element);
  if (!storage.extension) return;
  // The pointer is replaced only once the copy exists, so a failed allocation keeps the old
  // prefix.
  if (char *copy = quorvel_pool_strdup(storage.pool, prefix)) storage.extension->prefix = copy;
}

void quorvel_element_set_namespace_uri_view(QuorvelElement *element, const char *uri, size_t length) {
  if (!element) return;
  if (!uri || length == 0) {
    if (ElementExtension *extension = element_extension_link(element)) {
      extension->namespace_uri = nullptr;
      // The cache value goes back to 0 whenever the URI changes, here and when a new one is
      // stored.
      extension->namespace_cache = 0;
    }
    return;
  }
  ElementStorage storage = element_storage(element);
  if (!storage.extension) return;
  // Always a NUL-terminated copy the element's memory owns: the caller's
  // bytes are neither terminated nor guaranteed to outlive the call.
  char *copy = quorvel_pool_strndup(storage.pool, uri, length);
  if (!copy) return;
  storage.extension->namespace_uri = copy;
  storage.extension->namespace_cache = 0;
  if (storage.document) storage.document->namespaces_used = 1;
}

void quorvel_element_set_namespace_uri(QuorvelElement *element, const char *uri) {
  // NULL becomes length 0, which takes the clearing path without calling strlen on it.
  quorvel_element_set_namespace_uri_view(element, uri, uri ? std::strlen(uri) : 0);
}

const char *quorvel_element_get_namespace_uri(QuorvelElement *element) {
  if (!element) return nullptr;
  ElementExtension *extension = element_extension_link(element);
  // A URI set on the element itself wins; resolution runs only when there is none.
  if (const char *own = extension_own_namespace(extension)) return own;
  return element_resolved_namespace(element);
}
