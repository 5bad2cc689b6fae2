// An instance element's local name and namespace read straight from the
// document model's records during a validation walk. The namespace of an
// element without a prefix, namespace URI or declarations of its own is
// the default namespace in scope at its parent, which the walk carries
// down instead of searching the ancestors for every element; every other
// element is asked of the model. The answers are those of
// quorvel_element_name and quorvel_element_namespace on a tree that does
// not change meanwhile.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/records/element.h"
#include "core/tree/element_navigation.h"

struct XsdInstanceName {
  const char *name;     // "" when the element has none
  uint32_t length;      // bytes of the name
  uint16_t hash;        // the model's hash of the name
  const char *ns;       // NULL when none
  const char *default_ns;  // the default namespace in scope at the element (NULL or "" when none)
};

// The default namespace declared on the element itself; false when none.
inline bool xsd_own_default_ns(const ElementExtension *extension, const char **uri) {
  for (const QuorvelNamespace *n = extension ? extension->namespaces : nullptr; n; n = n->next) {
    if (!n->prefix || !*n->prefix) {
      *uri = n->uri;
      return true;
    }
  }
  return false;
}

// `parent_default_ns` is the default namespace in scope at the parent.
inline XsdInstanceName xsd_instance_name(QuorvelElement *element, const char *parent_default_ns) {
  XsdInstanceName out;
  const char *name = element_local_name(element);
  out.name = name ? name : "";
  out.length = name ? (element->name_length < 255 ? element->name_length : static_cast<uint32_t>(std::strlen(name))) : 0;
  out.hash = element->name_hash;
  const ElementExtension *extension = element_extension_link(element);
  const char *own = nullptr;
  bool declares = xsd_own_default_ns(extension, &own);
  out.default_ns = declares ? own : parent_default_ns;
  if (!extension || (!extension->prefix && !extension->namespace_uri && !extension->namespaces)) {
    out.ns = out.default_ns && *out.default_ns ? out.default_ns : nullptr;
  } else {
    out.ns = quorvel_element_namespace(element);
  }
  return out;
}

// The name of the walk's first element, whose parent's scope is searched.
inline XsdInstanceName xsd_instance_name_at_top(QuorvelElement *element) {
  QuorvelElement *parent = quorvel_element_parent(element);
  return xsd_instance_name(element, parent ? quorvel_element_lookup_namespace(parent, nullptr) : nullptr);
}
