// Namespace sets: prefix and URI copies in two parallel arrays, filled by
// the caller and read by the evaluator's prefix resolution.
#include <cstring>

#include "core/memory/alloc.h"
#include "quorvel.h"
#include "xpath/eval/binding_sets.h"

namespace {

// Keeps a growable table of prefix bindings in which the same index of both arrays forms one pair,
// next to a separate default element namespace. The set owns copies of its strings, so callers
// keep their own. Adding replaces the URI of a known prefix or appends a pair, growing the arrays
// when they are full; lookup is a linear scan that hands out the stored URI itself.
bool grow(QuorvelXPathNamespaceSet *set) {
  // Capacity goes 8, 16, 32; it is updated after both arrays have grown, so it never exceeds the
  // shorter one.
  uint64_t capacity = set->capacity == 0 ? 8 : set->capacity * 2;
  void *prefixes = qv::rt_realloc(set->prefixes, capacity * sizeof(char *));
  if (prefixes == nullptr) return false;
  set->prefixes = static_cast<char **>(prefixes);
  void *uris = qv::rt_realloc(set->uris, capacity * sizeof(char *));
  if (uris == nullptr) return false;  // the larger prefix array is harmless
  set->uris = static_cast<char **>(uris);
  set->capacity = capacity;
  return true;
}

}  // namespace

extern "C" QuorvelXPathNamespaceSet *quorvel_xpath_ns_set_new(void) {
  // Zeroed memory is a valid empty set: with count and capacity both 0, the first add allocates
  // the arrays.
  return static_cast<QuorvelXPathNamespaceSet *>(qv::rt_calloc(1, sizeof(QuorvelXPathNamespaceSet)));
}

extern "C" void quorvel_xpath_ns_set_free(QuorvelXPathNamespaceSet *set) {
  if (set == nullptr) return;
  for (uint64_t i = 0; i < set->count; ++i) {
    qv::rt_free(set->prefixes[i]);
    qv::rt_free(set->uris[i]);
  }
  qv::rt_free(set->prefixes);
  qv::rt_free(set->uris);
  qv::rt_free(set->default_element);
  qv::rt_free(set);
}

extern "C" QuorvelStatus quorvel_xpath_ns_set_add(QuorvelXPathNamespaceSet *set, const char *prefix, const char *uri) {
  if (set == nullptr || prefix == nullptr || uri == nullptr || prefix[0] == '\0' || uri[0] == '\0')
    return QUORVEL_ERROR_NULL;
  // Copied before anything is changed, so running out of memory leaves an existing binding as it
  // was.
  char *uri_copy = qv::rt_strdup(uri);
  if (uri_copy == nullptr) return QUORVEL_ERROR_MEMORY;
  for (uint64_t i = 0; i < set->count; ++i)
    if (std::strcmp(set->prefixes[i], prefix) == 0) {
      // A repeated prefix keeps its index and takes the new URI, which makes prefixes unique in
      // the set.
      qv::rt_free(set->uris[i]);
      set->uris[i] = uri_copy;
      return QUORVEL_OK;
    }
  char *prefix_copy = qv::rt_strdup(prefix);
  // Growth is tried once the prefix copy exists; on either failure both copies are freed and count
  // stays unchanged.
  if (prefix_copy == nullptr || (set->count == set->capacity && !grow(set))) {
    qv::rt_free(prefix_copy);
    qv::rt_free(uri_copy);
    return QUORVEL_ERROR_MEMORY;
  }
  set->prefixes[set->count] = prefix_copy;
  set->uris[set->count] = uri_copy;
  ++set->count;
  return QUORVEL_OK;
}

extern "C" QuorvelXPathNamespaceSet *quorvel_xpath_ns_set_new_from_pairs(const char *const *pairs, size_t count) {
  if (pairs == nullptr || count == 0) return nullptr;
  QuorvelXPathNamespaceSet *set = quorvel_xpath_ns_set_new();
  // Pair i lies at 2i and 2i + 1, so count is the number of pairs, not of strings. One rejected
  // pair discards the whole set and ends the loop.
  for (size_t i = 0; set != nullptr && i < count; ++i)
    if (quorvel_xpath_ns_set_add(set, pairs[2 * i], pairs[2 * i + 1]) != QUORVEL_OK) {
      quorvel_xpath_ns_set_free(set);
      set = nullptr;
    }
  return set;
}

const char *quorvel_xpath_ns_lookup(const QuorvelXPathNamespaceSet *set, const char *prefix, size_t length) {
  if (set == nullptr || prefix == nullptr || length == 0) return nullptr;
  for (uint64_t i = 0; i < set->count; ++i) {
    const char *p = set->prefixes[i];
    // The prefix need not be terminated: "svg:rect" with length 3 finds "svg". Comparing lengths
    // first keeps "sv" from matching it.
    if (p != nullptr && std::strlen(p) == length && std::memcmp(p, prefix, length) == 0) return set->uris[i];
  }
  return nullptr;
}

bool xpath_ns_set_default_element(QuorvelXPathNamespaceSet *set, const char *uri) {
  if (set == nullptr) return false;
  qv::rt_free(set->default_element);
  set->default_element = nullptr;
  // A null or empty URI clears the default and counts as success.
  if (uri == nullptr || uri[0] == '\0') return true;
  set->default_element = qv::rt_strdup(uri);
  return set->default_element != nullptr;
}
