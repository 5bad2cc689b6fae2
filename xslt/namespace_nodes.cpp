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

// The element's own name takes a generated prefix for its namespace, so
// that the prefix it had is free for a namespace node (the namespace
// fixup of XSLT 3.0 §5.7.3 may change the prefix xsl:element's name
// gave). False when an attribute of the element uses the prefix too.
bool move_element_prefix(XsltTransformState *state, QuorvelElement *element, const char *prefix,
                         const char *own_uri) {
  const size_t length = std::strlen(prefix);
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    const char *name = quorvel_attribute_get_name(a);
    if (length && std::strncmp(name, prefix, length) == 0 && name[length] == ':') return false;
  }
  char generated[16];
  xslt_generated_prefix(element, generated);
  if (declared_here(element, prefix)) quorvel_element_remove_namespace_definition(element, *prefix ? prefix : nullptr);
  quorvel_element_set_prefix(element, generated);
  xslt_declare_namespace(state, element, generated, own_uri);
  return !state->failed;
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
    if (!*prefix && (!own_uri || !*own_uri)) {
      xslt_fail(state, "XTDE0440: xsl:namespace: a default namespace on an element in no namespace");
      return;
    }
    if (element != state->computed_element || !move_element_prefix(state, element, prefix, own_uri)) {
      xslt_fail(state, "XTDE0430: xsl:namespace: prefix \"%s\" is already bound to another namespace here", prefix);
      return;
    }
  }
  if (const char *bound = declared_here(element, prefix)) {
    if (!same(bound, uri))
      xslt_fail(state, "XTDE0430: xsl:namespace: prefix \"%s\" is already bound to another namespace here", prefix);
    return;
  }
  if (!result_ns_in_scope(element, prefix, uri)) xslt_declare_namespace(state, element, *prefix ? prefix : nullptr, uri);
}
