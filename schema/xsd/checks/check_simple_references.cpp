// The types a simple type definition builds on, as its schema document
// names them, and the type of an attribute declaration: a restriction's
// base, a list's item type, a union's members and an attribute's type are
// simple types, never complex ones nor xs:anyType
// (src-resolve, st-props-correct); a list's item type is not itself a list
// (cos-list-of-atomic).
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kSimpleRefMessageSize = 400;

enum class NamedKind { kOther, kComplex, kList };

bool is_builtin_list(const char *local) {
  return std::strcmp(local, "NMTOKENS") == 0 || std::strcmp(local, "IDREFS") == 0 ||
         std::strcmp(local, "ENTITIES") == 0;
}

// What the QName written on `at` names, among the kinds refused here.
NamedKind kind_named(const QuorvelXsd *xsd, QuorvelElement *at, const char *qname) {
  char ns[kXsdNsSize], local[kXsdLocalSize];
  ns[0] = local[0] = '\0';
  xsd_resolve_qname(at, qname, ns, local);
  if (!local[0]) return NamedKind::kOther;
  if (std::strcmp(ns, kXsdNamespace) == 0) {
    if (std::strcmp(local, "anyType") == 0) return NamedKind::kComplex;
    return is_builtin_list(local) ? NamedKind::kList : NamedKind::kOther;
  }
  if (const XsdSimpleType *simple = xsd_find_simple_exact(xsd, local, ns))
    return simple->variety == 1 ? NamedKind::kList : NamedKind::kOther;
  return xsd_find_complex_exact(xsd, local, ns) ? NamedKind::kComplex : NamedKind::kOther;
}

int refuse_simple_reference(QuorvelXsd *xsd, QuorvelElement *at, const char *rule, const char *attribute, const char *qname,
           const char *what) {
  xsd_set_error_at(xsd, at, kSimpleRefMessageSize, "%s: xs:%s %s '%.120s' %s", rule, xsd_local(at), attribute, qname, what);
  return -1;
}

int check_simple_reference(QuorvelXsd *xsd, QuorvelElement *e) {
  if (xsd_is(e, "attribute")) {
    // an attribute's value has a simple type (a-props-correct, src-resolve)
    const char *type = xsd_attr(e, "type");
    if (type && kind_named(xsd, e, type) == NamedKind::kComplex)
      return refuse_simple_reference(xsd, e, "src-resolve", "type", type, "names a complex type, not a simple one");
    return 0;
  }
  if (xsd_is(e, "restriction")) {
    QuorvelElement *parent = quorvel_element_parent(e);
    const char *base = xsd_attr(e, "base");
    if (!base || !parent || !xsd_is(parent, "simpleType")) return 0;
    if (kind_named(xsd, e, base) == NamedKind::kComplex)
      return refuse_simple_reference(xsd, e, "st-props-correct.2", "base", base, "names a complex type, not a simple one");
    return 0;
  }
  if (xsd_is(e, "list")) {
    const char *item = xsd_attr(e, "itemType");
    if (!item) return 0;
    NamedKind kind = kind_named(xsd, e, item);
    if (kind == NamedKind::kComplex)
      return refuse_simple_reference(xsd, e, "src-resolve", "itemType", item, "names a complex type, not a simple one");
    if (kind == NamedKind::kList)
      return refuse_simple_reference(xsd, e, "cos-list-of-atomic", "itemType", item, "names a list type: list items are atomic or unions");
    return 0;
  }
  if (xsd_is(e, "union")) {
    const char *members = xsd_attr(e, "memberTypes");
    char token[kXsdNsSize];
    for (const char *p = members ? members : ""; *p;) {
      while (*p && xsd_space(static_cast<unsigned char>(*p))) ++p;
      size_t length = 0;
      while (p[length] && !xsd_space(static_cast<unsigned char>(p[length]))) ++length;
      if (length && length < sizeof token) {
        std::memcpy(token, p, length);
        token[length] = '\0';
        if (kind_named(xsd, e, token) == NamedKind::kComplex)
          return refuse_simple_reference(xsd, e, "src-resolve", "memberTypes", token, "names a complex type, not a simple one");
      }
      p += length;
    }
  }
  return 0;
}

}  // namespace

int xsd_check_simple_references(QuorvelXsd *xsd, QuorvelElement *root) {
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e;) {
    // What annotations hold is documentation, not components.
    bool annotation = xsd_in_xs(e) && xsd_is(e, "annotation");
    if (xsd_in_xs(e) && !annotation && check_simple_reference(xsd, e) != 0) return -1;
    e = xsd_walk_next(e, root, !annotation, &level);
  }
  return 0;
}
