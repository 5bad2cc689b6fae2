// Attribute lookup by name and by expanded name, the record finders and
// the prefix accessors of an attribute.
#include <cstring>
#include <string_view>

#include "core/records/attribute.h"
#include "core/records/element.h"

namespace {

// Serves the public read calls for attributes along two routes. Calls with a single name go
// through lookup(), which chooses between the unprefixed and the namespace search and reports
// misses; calls with a URI and a local name go through lookup_ns(), which reports none. Both hand
// the record to value_of() when the value is wanted. The finders that return a record by full name
// ignore namespaces.
constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 0x01000193u;

bool is_element_handle(const QuorvelElement *element) {
  return element && element->header.kind == QUORVEL_NODE_ELEMENT;
}

// The attribute `name` designates: a plain name among the attributes without
// prefix, a prefixed one by the namespace its prefix is bound to in scope.
// Namespace declarations ("xmlns", "xmlns:...") are never found. A miss on a
// well-formed, resolved name is reported.
QuorvelAttribute *lookup(const QuorvelElement *element, const char *name) {
  if (!is_element_handle(element) || !name) return nullptr;
  uint32_t fnv = kFnvBasis;
  size_t i = 0;
  // One pass yields both the length and the FNV-1a hash of an unprefixed name. The hash must equal
  // that of quorvel_fnv1a32, from which the records' own hashes are made, or the search would pass
  // over existing attributes.
  for (; name[i] && name[i] != ':'; ++i) fnv = (fnv ^ static_cast<unsigned char>(name[i])) * kFnvPrime;

  QuorvelAttribute *found = nullptr;
  if (!name[i]) {
    if (std::string_view(name, i) == "xmlns") return nullptr;
    found = attribute_find_unprefixed(element, name, i, attribute_hash_from_fnv(fnv));
  } else {
    std::string_view prefix(name, i);
    // The size limit also keeps the copy below within text, whose last byte is for the terminator.
    if (prefix.empty() || prefix.size() > kAttributePrefixMax || prefix == "xmlns") return nullptr;
    const char *uri = kXmlNamespaceUri;
    if (prefix != "xml") {
      char text[kAttributePrefixMax + 1];
      std::memcpy(text, name, i);
      text[i] = '\0';
      uri = quorvel_element_lookup_namespace(element, text);
      if (!uri || !*uri) return nullptr;
    }
    const char *local = name + i + 1;
    // The match is by URI, not by prefix: with a and b bound to the same URI, asking for "a:x"
    // also finds an attribute written "b:x".
    found = attribute_find_expanded(element, uri, local, std::strlen(local));
  }
  if (!found) attribute_miss_report(element, name);
  return found;
}

// A missing attribute gives NULL, one stored without a value gives "". Reading may decode pending
// entities and write the result back into the record.
const char *value_of(QuorvelElement *element, QuorvelAttribute *attribute) {
  return attribute ? attribute_value_in(attribute, element) : nullptr;
}

// A NULL or empty URI searches the attributes without prefix.
QuorvelAttribute *lookup_ns(const QuorvelElement *element, const char *uri, const char *local) {
  if (!is_element_handle(element) || !local) return nullptr;
  return attribute_find_expanded(element, uri, local, std::strlen(local));
}

}  // namespace

extern "C" {

QUORVEL_API const char *quorvel_element_attribute(QuorvelElement *element, const char *name) {
  return value_of(element, lookup(element, name));
}

QUORVEL_API const char *quorvel_element_attribute_ns(QuorvelElement *element, const char *uri, const char *local) {
  return value_of(element, lookup_ns(element, uri, local));
}

QUORVEL_API int quorvel_element_has_attribute(QuorvelElement *element, const char *name) {
  return lookup(element, name) ? 1 : 0;
}

QUORVEL_API int quorvel_element_has_attribute_ns(QuorvelElement *element, const char *uri, const char *local) {
  return lookup_ns(element, uri, local) ? 1 : 0;
}

// Compares the bytes literally, prefix included, so it can also return the "xmlns" declarations
// that lookup() refuses.
QUORVEL_API QuorvelAttribute *quorvel_dom_attr_find(QuorvelElement *element, const char *bytes, size_t length) {
  if (!is_element_handle(element) || !bytes) return nullptr;
  return attribute_find_full_name(element, bytes, length);
}

QUORVEL_API QuorvelAttribute *quorvel_element_get_attribute_by_name(QuorvelElement *element, const char *name) {
  if (!name || !*name) return nullptr;
  return quorvel_dom_attr_find(element, name, std::strlen(name));
}

QUORVEL_API const char *quorvel_attribute_prefix(QuorvelAttribute *attribute) {
  if (!attribute || !attribute->name || !std::memchr(attribute->name, ':', attribute->name_length)) return nullptr;
  const AttributePrefixInfo *info = attribute_prefix_info(attribute);
  return info ? info->prefix : nullptr;
}

QUORVEL_API const char *quorvel_attribute_namespace_uri(QuorvelAttribute *attribute) {
  return attribute ? attribute_namespace(attribute) : nullptr;
}

}  // extern "C"
