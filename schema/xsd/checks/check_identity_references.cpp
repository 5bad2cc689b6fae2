// The identity constraints of a schema document as components
// (Structures 3.11.3 and 3.11.6): a constraint that does not refer to
// another by `ref` has a name, a selector and fields; a keyref names by
// `refer` a key or unique constraint with as many fields; a `ref` (XML
// Schema 1.1 only) names a constraint of its own kind, and is refused
// where the caller asked for XML Schema 1.0. A name that does
// not resolve is an error only where the document cannot take
// constraints from another (it includes and imports nothing): the
// constraints are looked up in the document itself.
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/name_set.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kIdentityMessageSize = 400;

// 0 key, 1 unique, 2 keyref; -1 for any other element.
int identity_kind(QuorvelElement *e) {
  if (!xsd_in_xs(e)) return -1;
  const char *local = xsd_local(e);
  if (std::strcmp(local, "key") == 0) return 0;
  if (std::strcmp(local, "unique") == 0) return 1;
  if (std::strcmp(local, "keyref") == 0) return 2;
  return -1;
}

const char *const kIdentityWords[] = {"key", "unique", "keyref"};

size_t field_count(QuorvelElement *constraint) {
  size_t count = 0;
  for (QuorvelElement *c = xsd_first(constraint); c; c = xsd_next(c)) count += xsd_in_xs(c) && xsd_is(c, "field");
  return count;
}

struct IdentityReferences {
  QuorvelXsd *xsd;
  QuorvelElement *root;
  const char *target_namespace;  // "" for none
  bool open;                     // other documents may hold the constraint named

  // The constraint of the document a QName names, NULL when there is none
  // here; *elsewhere is set when it may stand in another document.
  QuorvelElement *find(QuorvelElement *at, const char *qname, bool *elsewhere) {
    char ns[kXsdNsSize], local[kXsdLocalSize];
    xsd_resolve_qname(at, qname, ns, local);
    *elsewhere = open || std::strcmp(ns, target_namespace) != 0;
    if (!*local || std::strcmp(ns, target_namespace) != 0) return nullptr;
    int level = 0;
    for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level))
      if (identity_kind(e) >= 0 && xsd_eq(xsd_attr(e, "name"), local)) return e;
    return nullptr;
  }

  // A `ref` to another constraint of the same kind; XML Schema 1.0 has no
  // `ref` here, which a caller asking for 1.0 is told.
  bool check_ref(QuorvelElement *e, int kind, const char *ref) {
    if (xsd->asked_10) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize, "s4s-att-not-allowed: xs:%s takes no 'ref' in XML Schema 1.0",
                       kIdentityWords[kind]);
      return false;
    }
    // A reference is the whole constraint: it gives no name, refer,
    // selector or field of its own (src-identity-constraint.2).
    if (xsd_attr(e, "name") || xsd_attr(e, "refer") || xsd_find_child(e, "selector") || xsd_find_child(e, "field")) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize,
                       "src-identity-constraint: xs:%s with 'ref' gives no name, refer, selector or field",
                       kIdentityWords[kind]);
      return false;
    }
    bool elsewhere = false;
    QuorvelElement *target = find(e, ref, &elsewhere);
    if (!target && elsewhere) return true;
    if (!target || identity_kind(target) != kind) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize, "src-resolve: '%.200s' names no %s constraint", ref,
                       kIdentityWords[kind]);
      return false;
    }
    return true;
  }

  bool check_refer(QuorvelElement *e, const char *refer) {
    bool elsewhere = false;
    QuorvelElement *target = find(e, refer, &elsewhere);
    if (!target && elsewhere) return true;
    if (!target || identity_kind(target) == 2) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize,
                       "c-props-correct.1: the keyref refers to '%.200s', which names no key or unique constraint",
                       refer);
      return false;
    }
    if (field_count(target) != field_count(e)) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize,
                       "c-props-correct.2: the keyref has %zu fields, the constraint '%.200s' it refers to %zu",
                       field_count(e), refer, field_count(target));
      return false;
    }
    return true;
  }

  bool check(QuorvelElement *e, int kind) {
    if (const char *ref = xsd_attr(e, "ref")) return check_ref(e, kind, ref);
    const char *name = xsd_attr(e, "name");
    const char *refer = xsd_attr(e, "refer");
    const char *missing = !name                                                ? "a name"
                          : !xsd_find_child(e, "selector") || !field_count(e) ? "a selector and fields"
                          : kind == 2 && !refer                               ? "'refer'"
                                                                              : nullptr;
    if (missing) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize, "src-identity-constraint: xs:%s without 'ref' needs %s",
                       kIdentityWords[kind], missing);
      return false;
    }
    return kind != 2 || check_refer(e, refer);
  }
};

}  // namespace

int xsd_check_identity_references(QuorvelXsd *xsd, QuorvelElement *root) {
  const char *tns = xsd_attr(root, "targetNamespace");
  IdentityReferences check{xsd, root, tns ? tns : "", xsd_composes_others(root)};
  // Identity constraints share one symbol space per namespace: no two of
  // a document have one name.
  XsdNameSet names;
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, !xsd_is(e, "annotation"), &level)) {
    int kind = identity_kind(e);
    if (kind < 0) continue;
    if (!check.check(e, kind)) return -1;
    const char *name = xsd_attr(e, "name");
    if (!name || xsd_attr(e, "ref")) continue;
    if (names.contains("", name)) {
      xsd_set_error_at(xsd, e, kIdentityMessageSize, "sch-props-correct.2: a second identity constraint named '%.200s'",
                       name);
      return -1;
    }
    if (!names.add("", name)) {
      xsd->alloc_failed = true;
      return -1;
    }
  }
  return 0;
}
