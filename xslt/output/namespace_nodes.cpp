// xsl:namespace: a namespace node added to the element being built, with
// the checks that keep the element's bindings consistent.
#include <cstdio>
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "xslt/model/engine.h"

namespace {

bool same(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// The URI the element itself declares for the prefix ("" = default), or
// NULL when it declares none.
const char *declared_here(QuorvelElement *element, const char *prefix) {
  size_t count = quorvel_element_namespace_count(element);
  for (size_t i = 0; i < count; ++i)
    if (same(quorvel_element_namespace_decl_prefix(element, i), prefix))
      return quorvel_element_namespace_decl_uri(element, i);
  return nullptr;
}

// Namespace fixup (XSLT 3.0 section 5.7.3): the element's own name moves
// to a prefix of its own ("p_0", "p_1", ...; "ns_0" ... for an unprefixed
// name) when a namespace node takes its prefix for another namespace.
void move_element_prefix(XsltTransformState *state, QuorvelElement *element, const char *prefix,
                         const char *own_uri) {
  char fresh[96];
  for (int n = 0;; ++n) {
    std::snprintf(fresh, sizeof fresh, "%.80s_%d", *prefix ? prefix : "ns", n);
    if (!quorvel_element_lookup_namespace(element, fresh) && !declared_here(element, fresh)) break;
  }
  if (declared_here(element, prefix)) quorvel_element_remove_namespace_definition(element, prefix);
  quorvel_element_set_prefix(element, fresh);
  xslt_declare_namespace(state, element, fresh, own_uri);
}

}  // namespace

void xslt_add_namespace_node(XsltTransformState *state, QuorvelElement *element, const char *prefix,
                             const char *uri) {
  if (*prefix && (!xslt_is_ncname(prefix) || std::strcmp(prefix, "xmlns") == 0)) {
    xslt_fail(state, "XTDE0920: xsl:namespace: \"%s\" is not a namespace prefix", prefix);
    return;
  }
  if (!*uri) {
    xslt_fail(state, "XTDE0930: xsl:namespace: the namespace URI for prefix \"%s\" is empty", prefix);
    return;
  }
  bool xml_prefix = std::strcmp(prefix, "xml") == 0, xml_uri = std::strcmp(uri, kXmlNamespaceUri) == 0;
  if (std::strcmp(uri, kXmlnsNamespaceUri) == 0) {
    xslt_fail(state, "XTDE0905: xsl:namespace: no prefix can be bound to \"%s\"", uri);
    return;
  }
  if (xml_prefix != xml_uri) {
    xslt_fail(state, "XTDE0925: xsl:namespace: prefix \"%s\" cannot be bound to \"%s\"", prefix, uri);
    return;
  }
  if (xml_prefix) return;
  const char *own_prefix = quorvel_element_get_prefix(element);
  const char *own_uri = quorvel_element_get_namespace_uri(element);
  if (same(own_prefix, prefix) && !same(own_uri, uri)) {
    if (!*prefix && (!own_uri || !*own_uri))
      xslt_fail(state, "XTDE0440: xsl:namespace: a default namespace on an element in no namespace");
    else if (element == state->fixup_named_element && !xslt_attribute_uses_prefix(element, prefix))
      move_element_prefix(state, element, prefix, own_uri);
    else
      xslt_fail(state, "XTDE0430: xsl:namespace: prefix \"%s\" is already bound to another namespace here", prefix);
    if (state->failed) return;
  }
  if (const char *bound = declared_here(element, prefix)) {
    if (!same(bound, uri))
      xslt_fail(state, "XTDE0430: xsl:namespace: prefix \"%s\" is already bound to another namespace here", prefix);
    return;
  }
  if (!result_ns_in_scope(element, prefix, uri)) xslt_declare_namespace(state, element, *prefix ? prefix : nullptr, uri);
}
