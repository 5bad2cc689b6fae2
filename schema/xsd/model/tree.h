// Reading schema documents: element tests, attributes, namespace-prefix
// resolution and iterative walks over the schema tree.
#pragma once

#include <cstddef>
#include <cstring>

#include "quorvel.h"

inline constexpr size_t kXsdNsSize = 256;
inline constexpr size_t kXsdLocalSize = 128;

inline QuorvelElement *xsd_first(QuorvelElement *element) { return quorvel_element_first_child_any(element); }
inline QuorvelElement *xsd_next(QuorvelElement *element) { return quorvel_element_next_sibling_any(element); }
inline const char *xsd_local(QuorvelElement *element) { return quorvel_element_name(element); }
inline const char *xsd_attr(QuorvelElement *element, const char *name) {
  return quorvel_element_attribute(element, name);
}
inline bool xsd_nonempty(const char *text) { return text && *text; }
inline bool xsd_eq(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// In the XML Schema namespace.
bool xsd_in_xs(QuorvelElement *element);
// In the XML Schema namespace or in no namespace.
bool xsd_xs_or_none(QuorvelElement *element);
// In the XML Schema namespace with that local name.
bool xsd_is(QuorvelElement *element, const char *local);

// The first child element in the XML Schema namespace with that local
// name, or NULL.
QuorvelElement *xsd_find_child(QuorvelElement *element, const char *local);
// The first child element with that local name, namespace not examined.
QuorvelElement *xsd_find_child_any_ns(QuorvelElement *element, const char *local);

// The URI declared for the prefix (NULL: the default namespace) on the
// element or its ancestors, nearest first, copied into `out` (kXsdNsSize
// bytes); empty when nothing is declared.
void xsd_ns_for_prefix(QuorvelElement *element, const char *prefix, char *out);
// Splits a QName into its namespace (resolved in scope; "xml" and "xmlns"
// are bound without a declaration) and local part. An undeclared prefix
// leaves both empty.
void xsd_resolve_qname(QuorvelElement *element, const char *qname, char *ns_out, char *local_out);

// The namespace a QName's prefix (or the default namespace) is bound to in
// scope of the element, "xml" bound without a declaration; "" for none.
// The text is the document's own.
const char *xsd_qname_namespace(QuorvelElement *element, const char *qname);
// A copy of the namespace a type attribute's QName names a schema type in,
// or NULL where the type is looked up beside the element's own namespace:
// built-in types, and no namespace while a target namespace is in force (a
// document included without one takes its includer's).
char *xsd_type_attribute_namespace(QuorvelXsd *xsd, QuorvelElement *element, const char *qname);
// The local part of a QName (after its last colon).
inline const char *xsd_qname_local(const char *qname) {
  const char *colon = std::strrchr(qname, ':');
  return colon ? colon + 1 : qname;
}

// 1 when `mixed` is "true" or "1".
bool xsd_mixed_flag(QuorvelElement *element);
// The first anyAttribute among the element's XML Schema descendants, depth
// first, descending only through XML Schema elements.
QuorvelElement *xsd_find_any_attribute(QuorvelElement *element);

// The next element after `element` in a depth-first walk of the subtree of
// `top` (top itself excluded); with `descend` false the children of
// `element` are skipped. `level` tracks the depth below top (children of
// top are at level 0).
QuorvelElement *xsd_walk_next(QuorvelElement *element, QuorvelElement *top, bool descend, int *level);

// Schema documents nest elements at most this deep below their root; the
// compiler's walks over components may recurse that far.
inline constexpr int kXsdMaxNesting = 256;

// Depth of the deepest element below `root` (0 for a root without children).
int xsd_tree_depth(QuorvelElement *root);
// Whether a schema document may hold components of other documents: it
// includes, imports, redefines or overrides one.
bool xsd_composes_others(QuorvelElement *root);
