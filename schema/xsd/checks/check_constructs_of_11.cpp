// The constraints that come with what XML Schema 1.1 added to schema
// documents: a local declaration with its own targetNamespace stands in a
// restriction of a complex type other than xs:anyType (src-element.5,
// src-attribute.6), and a wildcard's disallowed names lie in namespaces
// the wildcard admits (the namespace of each notQName allowed by the
// namespace constraint). A document the caller asked to read as 1.0
// refuses these attributes before.
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace constructs_of_11 {
namespace {

constexpr size_t kMessageSize = 400;

// Whether a list of namespaces names `ns` ("" none), with ##local and
// ##targetNamespace read against the target namespace `t`.
bool list_names(const char *list, const char *ns, const char *t) {
  for (WildcardTokens token(list, true); token.next();) {
    if (token.is("##local") ? !*ns
        : token.is("##targetNamespace")
            ? std::strcmp(ns, t) == 0
            : *ns && token.length() == std::strlen(ns) && std::memcmp(token.token(), ns, token.length()) == 0)
      return true;
  }
  return false;
}

bool admits(QuorvelElement *wildcard, const char *ns, const char *t) {
  if (const char *excluded = xsd_attr(wildcard, "notNamespace")) return !list_names(excluded, ns, t);
  const char *list = xsd_attr(wildcard, "namespace");
  if (!list) return true;
  for (WildcardTokens token(list, true); token.next();) {
    if (token.is("##any")) return true;
    if (token.is("##other")) return *ns && std::strcmp(ns, t) != 0;
  }
  return list_names(list, ns, t);
}

int check_disallowed_names(QuorvelXsd *xsd, QuorvelElement *wildcard, const char *t) {
  const char *names = xsd_attr(wildcard, "notQName");
  if (!names) return 0;
  char qname[kXsdLocalSize + kXsdNsSize];
  for (WildcardTokens token(names, true); token.next();) {
    if (token.is("##defined") || token.is("##definedSibling") || token.length() >= sizeof qname) continue;
    std::memcpy(qname, token.token(), token.length());
    qname[token.length()] = '\0';
    char ns[kXsdNsSize], local[kXsdLocalSize];
    ns[0] = local[0] = '\0';
    xsd_resolve_qname(wildcard, qname, ns, local);
    if (!local[0] || admits(wildcard, ns, t)) continue;
    xsd_set_error_at(xsd, wildcard, kMessageSize,
                     "wc-props-correct: xs:%s disallows '%s', whose namespace '%s' it does not admit anyway",
                     xsd_local(wildcard), qname, ns);
    return -1;
  }
  return 0;
}

// A local declaration naming its own target namespace.
int check_local_target_namespace(QuorvelXsd *xsd, QuorvelElement *declaration, const char *t) {
  const char *own = xsd_attr(declaration, "targetNamespace");
  if (!own) return 0;
  const char *rule = xsd_is(declaration, "element") ? "src-element.5" : "src-attribute.6";
  if (!xsd_attr(declaration, "name") || xsd_attr(declaration, "form")) {
    xsd_set_error_at(xsd, declaration, kMessageSize,
                     "%s: a declaration with a targetNamespace has a name and no form", rule);
    return -1;
  }
  if (std::strcmp(own, t) == 0) return 0;
  // The nearest complex type above, with a restriction on the way that
  // does not restrict xs:anyType.
  QuorvelElement *restriction = nullptr;
  QuorvelElement *up = quorvel_element_parent(declaration);
  for (; up && !xsd_is(up, "complexType") && !xsd_is(up, "schema"); up = quorvel_element_parent(up))
    if (xsd_is(up, "restriction")) restriction = up;
  bool allowed = up && xsd_is(up, "complexType") && restriction;
  if (allowed) {
    char ns[kXsdNsSize], local[kXsdLocalSize];
    ns[0] = local[0] = '\0';
    xsd_resolve_qname(restriction, xsd_attr(restriction, "base"), ns, local);
    allowed = !(std::strcmp(ns, kXsdNamespace) == 0 && std::strcmp(local, "anyType") == 0);
  }
  if (allowed) return 0;
  xsd_set_error_at(xsd, declaration, kMessageSize,
                   "%s: a local declaration may name the target namespace '%s' only inside a restriction of a "
                   "complex type other than xs:anyType",
                   rule, own);
  return -1;
}

}  // namespace
}  // namespace constructs_of_11

int xsd_check_constructs_of_11(QuorvelXsd *xsd, QuorvelElement *root) {
  using namespace constructs_of_11;
  const char *tns = xsd_attr(root, "targetNamespace");
  const char *t = tns ? tns : "";
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    if (!xsd_in_xs(e)) continue;
    if ((xsd_is(e, "any") || xsd_is(e, "anyAttribute")) && check_disallowed_names(xsd, e, t) != 0) return -1;
    if (level > 0 && (xsd_is(e, "element") || xsd_is(e, "attribute")) &&
        check_local_target_namespace(xsd, e, t) != 0)
      return -1;
  }
  return 0;
}
