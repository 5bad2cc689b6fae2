// Chain searches: by full name, among unprefixed attributes, and by
// expanded name; and the namespace of a prefixed attribute.
#include <cstring>
#include <string_view>

#include "core/records/attribute.h"
#include "core/records/element.h"

namespace {

constexpr std::string_view kXml = "xml";
constexpr std::string_view kXmlns = "xmlns";

// A prefix NUL-terminated in a buffer of its own, for the namespace lookup
// that takes C strings. Empty when the prefix is empty or too long.
class PrefixText {
 public:
  explicit PrefixText(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > kAttributePrefixMax) return;
    std::memcpy(text_, prefix.data(), prefix.size());
    text_[prefix.size()] = '\0';
    valid_ = true;
  }
  bool valid() const { return valid_; }
  const char *c_str() const { return text_; }

 private:
  char text_[kAttributePrefixMax + 1];
  bool valid_ = false;
};

// URI bound to the prefix in the scope of `element`: "xml" is always bound;
// NULL for "xmlns", an unbound prefix or an empty binding.
const char *bound_uri(const QuorvelElement *element, const char *prefix) {
  if (prefix == kXml) return kXmlNamespaceUri;
  if (prefix == kXmlns || !*prefix) return nullptr;
  const char *uri = quorvel_element_lookup_namespace(element, prefix);
  return uri && *uri ? uri : nullptr;
}

// Whether the prefixed attribute lies in the namespace `uri` as seen from
// `element`.
bool in_namespace(const QuorvelElement *element, const QuorvelAttribute *attribute, std::string_view name_prefix,
                  const char *uri) {
  const AttributePrefixInfo *info = attribute_prefix_info(attribute);
  if (info && info->prefix) {
    const char *bound = info->namespace_uri && *info->namespace_uri ? info->namespace_uri
                                                                     : bound_uri(element, info->prefix);
    return bound && std::strcmp(bound, uri) == 0;
  }
  PrefixText prefix(name_prefix);
  if (!prefix.valid()) return false;
  const char *bound = bound_uri(element, prefix.c_str());
  return bound && std::strcmp(bound, uri) == 0;
}

}  // namespace

QuorvelAttribute *attribute_find_full_name(const QuorvelElement *element, const char *name, size_t length) {
  uint16_t hash = attribute_name_hash(name, length);
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    // Every record passed over gets its hash, also for a name of length 0,
    // which never matches.
    if (attribute_name_is(a, name, length, hash) && length != 0) return a;
  }
  return nullptr;
}

QuorvelAttribute *attribute_find_unprefixed(const QuorvelElement *element, const char *name, size_t length,
                                            uint16_t hash) {
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    if (a->prefix == 0 && attribute_name_is(a, name, length, hash)) return a;
  }
  return nullptr;
}

QuorvelAttribute *attribute_find_expanded(const QuorvelElement *element, const char *uri, const char *local,
                                          size_t local_length) {
  if (!uri || !*uri) return attribute_find_unprefixed(element, local, local_length, attribute_name_hash(local, local_length));
  const std::string_view wanted(local, local_length);
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    if (!a->name) continue;
    const std::string_view name(a->name, a->name_length);
    size_t colon = name.find(':');
    if (colon == std::string_view::npos || name.substr(colon + 1) != wanted) continue;
    const std::string_view prefix = name.substr(0, colon);
    if (prefix == kXmlns) continue;
    if (in_namespace(element, a, prefix, uri)) return a;
  }
  return nullptr;
}

const char *attribute_namespace(const QuorvelAttribute *attribute) {
  const AttributePrefixInfo *info = attribute_prefix_info(attribute);
  if (!info || !info->owner || !info->prefix || !attribute->name) return nullptr;
  if (!std::memchr(attribute->name, ':', attribute->name_length)) return nullptr;
  // A URI the attribute holds itself (its declaration went, or it was
  // copied away from it) is the one it is written with.
  if (info->namespace_uri && *info->namespace_uri) return info->namespace_uri;
  return bound_uri(info->owner, info->prefix);
}
