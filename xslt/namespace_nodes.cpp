// xsl:namespace: a namespace node added to the element being built, with
// the checks that keep the element's bindings consistent.
#include <cstring>

#include "core/attribute.h"
#include "core/element.h"
#include "xslt/engine.h"

namespace {

constexpr char kXmlnsNamespaceUri[] = "http://www.w3.org/2000/xmlns/";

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
  if (std::strcmp(uri, kXmlnsNamespaceUri) == 0 || xml_prefix != xml_uri) {
    xslt_fail(state, "XTDE0925: xsl:namespace: prefix \"%s\" cannot be bound to \"%s\"", prefix, uri);
    return;
  }
  if (xml_prefix) return;
  const char *own_prefix = quorvel_element_get_prefix(element);
  const char *own_uri = quorvel_element_get_namespace_uri(element);
  if (same(own_prefix, prefix) && !same(own_uri, uri)) {
    if (!*prefix && (!own_uri || !*own_uri))
      xslt_fail(state, "XTDE0440: xsl:namespace: a default namespace on an element in no namespace");
    else
      xslt_fail(state, "XTDE0430: xsl:namespace: prefix \"%s\" is already bound to another namespace here", prefix);
    return;
  }
  if (const char *bound = declared_here(element, prefix)) {
    if (!same(bound, uri))
      xslt_fail(state, "XTDE0430: xsl:namespace: prefix \"%s\" is already bound to another namespace here", prefix);
    return;
  }
  if (!result_ns_in_scope(element, prefix, uri)) xslt_declare_namespace(state, element, *prefix ? prefix : nullptr, uri);
}
