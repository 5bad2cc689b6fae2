// Namespace declarations of copied result elements: the scope test that
// keeps declarations minimal, the copy of a source element's in-scope
// declarations (at most 32 prefixes), and the declarations the copy's own
// name and attribute names need whatever the cap left out.
#include <cstring>
#include <string_view>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"
#include "xslt/model/engine.h"

namespace {

constexpr size_t kMaxCopiedPrefixes = 32;
constexpr size_t kMaxPrefixBytes = 95;

std::string_view prefix_key(const char *prefix) {
  std::string_view key = prefix ? prefix : "";
  return key.substr(0, std::min(key.size(), kMaxPrefixBytes));
}

// Declares prefix -> uri on the copy unless the copy already resolves the
// prefix to that URI (on itself or above it).
void declare_needed(QuorvelElement *copy, const char *prefix, const char *uri) {
  if (!uri) return;
  const char *key = prefix && *prefix ? prefix : nullptr;
  const char *bound = quorvel_element_lookup_namespace(copy, key);
  if (bound ? std::strcmp(bound, uri) == 0 : !*uri) return;
  quorvel_element_add_namespace_definition(copy, key, uri);
}

}  // namespace

int result_ns_in_scope(QuorvelElement *element, const char *prefix, const char *uri) {
  if (!element || !uri) return 0;
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (doc && !doc->namespaces_used) return 0;
  std::string_view wanted = prefix ? prefix : "";
  for (QuorvelElement *e = element_parent(element); e; e = element_parent(e)) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count; ++i) {
      const char *p = quorvel_element_namespace_decl_prefix(e, i);
      const char *u = quorvel_element_namespace_decl_uri(e, i);
      if (u && wanted == (p ? p : "") && std::strcmp(u, uri) == 0) return 1;
    }
  }
  return 0;
}

bool copy_in_scope_namespaces(QuorvelElement *source, QuorvelElement *copy, bool with_ancestors) {
  char keys[kMaxCopiedPrefixes][kMaxPrefixBytes + 1];
  size_t key_count = 0;
  bool default_seen = false;
  for (QuorvelElement *e = source; e && key_count < kMaxCopiedPrefixes; e = with_ancestors ? element_parent(e) : nullptr) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count && key_count < kMaxCopiedPrefixes; ++i) {
      std::string_view key = prefix_key(quorvel_element_namespace_decl_prefix(e, i));
      bool seen = false;
      for (size_t k = 0; k < key_count && !seen; ++k) seen = key == keys[k];
      if (seen) continue;
      std::memcpy(keys[key_count], key.data(), key.size());
      keys[key_count++][key.size()] = '\0';
      if (key.empty()) default_seen = true;
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      if (!uri) continue;
      const char *prefix = keys[key_count - 1];
      if (!result_ns_in_scope(copy, prefix, uri)) quorvel_element_add_namespace_definition(copy, *prefix ? prefix : nullptr, uri);
    }
  }
  return default_seen;
}

void declare_used_prefixes(QuorvelElement *source, QuorvelElement *copy) {
  const char *uri = quorvel_element_get_namespace_uri(source);
  const char *element_prefix = quorvel_element_get_prefix(source);
  if (uri && *uri) declare_needed(copy, element_prefix, uri);
  // An element in no namespace undeclares a default namespace it inherits.
  else if (!element_prefix || !*element_prefix) declare_needed(copy, nullptr, "");
  for (QuorvelAttribute *a = quorvel_element_first_attribute(source); a; a = quorvel_attribute_next(a)) {
    const char *prefix = quorvel_attribute_prefix(a);
    if (!prefix || !*prefix || std::strcmp(prefix, "xml") == 0 || std::strcmp(prefix, "xmlns") == 0) continue;
    const char *attribute_uri = quorvel_attribute_namespace_uri(a);
    if (attribute_uri && *attribute_uri) declare_needed(copy, prefix, attribute_uri);
  }
}
