// Lookups in namespace sets.
#include "xpath/binding_sets.h"

#include <cstring>

// Resolves a prefix by scanning from the front; comparing lengths first lets callers pass a slice
// without a terminator and keeps memcmp within both strings.
const char *quorvel_xpath_ns_lookup(const QuorvelXPathNamespaceSet *set, const char *prefix,
                                    size_t length) {
  if (set == nullptr || prefix == nullptr || length == 0) return nullptr;
  for (uint64_t i = 0; i < set->count; ++i) {
    const char *p = set->prefixes[i];
    if (p != nullptr && std::strlen(p) == length && std::memcmp(p, prefix, length) == 0)
      return set->uris[i];
  }
  return nullptr;
}
