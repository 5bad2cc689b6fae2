// Where an element stands within its own document: its base URI from the
// xml:base attributes above it and its language from the nearest xml:lang,
// the two properties an inclusion carries over as attributes.
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/dtd/xinclude.h"

namespace {

const char *own_attribute(QuorvelElement *element, const char *name) {
  QuorvelAttribute *attribute = quorvel_element_get_attribute_by_name(element, name);
  return attribute ? quorvel_attribute_get_value(element, attribute) : nullptr;
}

QuorvelElement *parent_element(QuorvelElement *element) {
  QuorvelNode *parent = quorvel_node_parent(quorvel_element_as_node(element));
  return parent && quorvel_node_get_type(parent) == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(parent) : nullptr;
}

}  // namespace

bool xinclude_element_base(QuorvelElement *element, const char *document_base, char *out) {
  // The xml:base values are gathered from the element up, then resolved
  // from the outermost down; the chain is walked twice rather than held.
  size_t depth = 0;
  for (QuorvelElement *at = element; at; at = parent_element(at))
    if (own_attribute(at, "xml:base")) ++depth;
  size_t length = std::strlen(document_base ? document_base : "");
  if (length >= kXIncludeUriSize) return false;
  std::memcpy(out, document_base ? document_base : "", length + 1);
  char merged[kXIncludeUriSize];
  for (size_t level = depth; level > 0; --level) {
    // The level-th xml:base counted from the element upwards.
    size_t seen = 0;
    const char *value = nullptr;
    for (QuorvelElement *at = element; at && !value; at = parent_element(at))
      if (const char *found = own_attribute(at, "xml:base"); found && ++seen == level) value = found;
    if (!value) continue;
    if (!xinclude_merge_uri(*out ? out : nullptr, value, merged)) return false;
    std::memcpy(out, merged, std::strlen(merged) + 1);
  }
  return true;
}

const char *xinclude_element_language(QuorvelElement *element) {
  for (QuorvelElement *at = element; at; at = parent_element(at))
    if (const char *value = own_attribute(at, "xml:lang")) return value;
  return nullptr;
}
