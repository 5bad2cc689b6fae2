// Public accessors of an element's name: local name, prefix, namespace URI,
// the three together, the URI bound to a prefix in scope, and the identity
// hash.
#include <cstdint>

#include "core/records/element.h"

extern "C" {

QUORVEL_API const char *quorvel_element_name(QuorvelElement *element) {
  const char *name = quorvel_element_get_name(element);
  return name ? name : "";
}

QUORVEL_API const char *quorvel_element_namespace(QuorvelElement *element) {
  return is_element(reinterpret_cast<QuorvelNode *>(element)) ? quorvel_element_get_namespace_uri(element) : nullptr;
}

QUORVEL_API const char *quorvel_element_prefix(QuorvelElement *element) {
  return is_element(reinterpret_cast<QuorvelNode *>(element)) ? quorvel_element_get_prefix(element) : nullptr;
}

QUORVEL_API void quorvel_element_expanded_name(QuorvelElement *element, const char **local_name, const char **prefix,
                                               const char **uri) {
  if (local_name) *local_name = quorvel_element_get_name(element);
  if (prefix) *prefix = quorvel_element_prefix(element);
  if (uri) *uri = quorvel_element_namespace(element);
}

QUORVEL_API const char *quorvel_element_namespace_for_prefix(QuorvelElement *element, const char *prefix) {
  if (!is_element(reinterpret_cast<QuorvelNode *>(element))) return nullptr;
  return quorvel_element_lookup_namespace(element, prefix);
}

// A namespace handed out by quorvel_element_namespace is its URI string.
QUORVEL_API const char *quorvel_namespace_uri(const char *ns) { return ns; }

QUORVEL_API const char *quorvel_namespace_prefix(const char *) { return nullptr; }

QUORVEL_API uintptr_t quorvel_element_hash_value(QuorvelElement *element) {
  return reinterpret_cast<uintptr_t>(element);
}

}  // extern "C"
