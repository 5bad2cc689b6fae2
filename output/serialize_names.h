// Qualified names of elements as the serializers write them, and namespace
// lookups that read the tree without caching anything in it.
#pragma once

#include <cstring>
#include <string_view>

#include "core/records/element.h"
#include "output/short_copy.h"

struct QualifiedName {
  std::string_view prefix;  // empty when none
  std::string_view local;
  size_t size() const { return prefix.empty() ? local.size() : prefix.size() + 1 + local.size(); }
};

inline QualifiedName element_qualified_name(const QuorvelElement *element) {
  QualifiedName name;
  const char *local = element_local_name(element);
  if (local) name.local = std::string_view(local, element->name_length < 255 ? element->name_length : std::strlen(local));
  if (const ElementExtension *extension = element_extension_link(element)) {
    if (extension->prefix) name.prefix = extension->prefix;
  }
  return name;
}

// True when the name holds a ':' (a prefix, for a name of the tree).
inline bool name_has_colon(const char *name, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (name[i] == ':') return true;
  return false;
}

// Writes prefix ":" local (or the local name alone); room must be there.
inline char *put_qualified_name(char *p, const QualifiedName &name) {
  if (!name.prefix.empty()) {
    p = copy_bytes(p, name.prefix.data(), name.prefix.size());
    *p++ = ':';
  }
  return copy_bytes(p, name.local.data(), name.local.size());
}

// The element's namespace URI (its own, else the one declared in scope for
// its prefix), NULL when none or empty. Unlike the document model's getter
// it caches nothing, so serializing never allocates inside the document.
inline const char *element_namespace_uncached(const QuorvelElement *element) {
  const ElementExtension *extension = element_extension_link(element);
  const char *own = extension_own_namespace(extension);
  const char *uri = own ? own : quorvel_element_lookup_namespace(element, extension ? extension->prefix : nullptr);
  return uri && uri[0] ? uri : nullptr;
}
