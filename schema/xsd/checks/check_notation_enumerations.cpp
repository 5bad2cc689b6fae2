// The enumeration of a restriction of xs:NOTATION names notations the
// schema declares (XML Schema Structures, enumeration-valid-restriction
// over the value space of NOTATION). Checked against the document's own
// xs:notation declarations where it takes components from no other
// document.
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace notation_enumerations {
namespace {

bool restricts_notation(QuorvelElement *restriction) {
  char ns[kXsdNsSize], local[kXsdLocalSize];
  ns[0] = local[0] = '\0';
  const char *base = xsd_attr(restriction, "base");
  if (!base) return false;
  xsd_resolve_qname(restriction, base, ns, local);
  return std::strcmp(ns, kXsdNamespace) == 0 && std::strcmp(local, "NOTATION") == 0;
}

bool declares_notation(QuorvelElement *root, const char *tns, const char *ns, const char *local) {
  if (std::strcmp(ns, tns) != 0) return false;
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c))
    if (xsd_is(c, "notation") && xsd_eq(xsd_attr(c, "name"), local)) return true;
  return false;
}

}  // namespace
}  // namespace notation_enumerations

int xsd_check_notation_enumerations(QuorvelXsd *xsd, QuorvelElement *root) {
  using namespace notation_enumerations;
  if (xsd_composes_others(root)) return 0;
  const char *target = xsd_attr(root, "targetNamespace");
  const char *tns = target ? target : "";
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    if (!xsd_is(e, "enumeration")) continue;
    QuorvelElement *restriction = quorvel_element_parent(e);
    if (!xsd_is(restriction, "restriction") || !restricts_notation(restriction)) continue;
    const char *value = xsd_attr(e, "value");
    char ns[kXsdNsSize], local[kXsdLocalSize];
    ns[0] = local[0] = '\0';
    if (value) xsd_resolve_qname(e, value, ns, local);
    if (local[0] && declares_notation(root, tns, ns, local)) continue;
    xsd_set_error_at(xsd, e, 400,
                     "enumeration-valid-restriction: the enumeration value '%.200s' names no notation the schema "
                     "declares",
                     value ? value : "");
    return -1;
  }
  return 0;
}
