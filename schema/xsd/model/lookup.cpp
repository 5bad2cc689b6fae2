// Lookups by name.
#include "schema/xsd/model/lookup.h"

#include <cstring>

#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

// NULL equals nothing, not even another NULL, so a record without a name is never found. An absent
// namespace therefore has to be tested with no_ns.
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }
bool no_ns(const char *ns) { return !ns || !*ns; }

// The namespace ladder shared by the lookups: exact namespace, else no
// namespace, else (with fallback) the first of the name.
template <typename Record, typename Next, typename Name, typename Ns>
Record *ladder(Record *head, const char *name, const char *ns, bool fallback, Next next, Name name_of, Ns ns_of) {
  if (!name) return nullptr;
  // Neither candidate ends the scan, because a record with the exact namespace may still follow.
  // Each keeps the first one met, which is the newest.
  Record *first = nullptr, *unqualified = nullptr;
  for (Record *r = head; r; r = next(r)) {
    if (!same(name_of(r), name)) continue;
    // A request without a namespace takes the first record of the name, whatever namespace that
    // record has. This is where the ladder differs from exact().
    if (no_ns(ns)) return r;
    if (same(ns_of(r), ns)) return r;
    if (!first) first = r;
    if (!unqualified && no_ns(ns_of(r))) unqualified = r;
  }
  // Asked for T in urn:a with only T in urn:b and T in no namespace listed, this gives the latter.
  // If only the urn:b one exists, it is returned with `fallback` and NULL without.
  return unqualified ? unqualified : fallback ? first : nullptr;
}

// The first record of that expanded name (no namespace and the empty one
// alike).
template <typename Record, typename Next, typename Name, typename Ns>
Record *exact(Record *head, const char *name, const char *ns, Next next, Name name_of, Ns ns_of) {
  if (!name) return nullptr;
  for (Record *r = head; r; r = next(r)) {
    if (!same(name_of(r), name)) continue;
    // When no namespace is asked for, the record must have none either. same() alone could not
    // tell that, since it fails on NULL and holds "" and NULL apart.
    if (no_ns(ns) ? no_ns(ns_of(r)) : same(ns_of(r), ns)) return r;
  }
  return nullptr;
}

template <typename Record, typename Next, typename Name>
Record *first_named(Record *head, const char *name, Next next, Name name_of) {
  if (!name) return nullptr;
  // Namespaces play no part: with the newest record first, a later capture hides an earlier one of
  // the same name.
  for (Record *r = head; r; r = next(r))
    if (same(name_of(r), name)) return r;
  return nullptr;
}

// That expanded name, else the first with the local name.
template <typename Record>
Record *named_ns(Record *head, const char *name, const char *ns) {
  // These accessors fit records with `next`, `name` and `target_namespace` fields. Complex types
  // and attribute records name theirs differently, so they pass their own accessors to the
  // templates.
  auto next = [](Record *r) { return r->next; };
  auto name_of = [](Record *r) { return r->name; };
  auto ns_of = [](Record *r) { return r->target_namespace; };
  // The whole list is searched for the expanded name before a second pass settles for the local
  // name. Unlike the ladder, that second pass gives no preference to a record in no namespace.
  if (Record *found = exact(head, name, ns, next, name_of, ns_of)) return found;
  return first_named(head, name, next, name_of);
}

}  // namespace

XsdModelGroup *xsd_find_group_ns(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return named_ns(xsd->groups, name, ns);
}

XsdAttributeGroup *xsd_find_attribute_group_ns(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return named_ns(xsd->attribute_groups, name, ns);
}

XsdGlobalAttribute *xsd_find_global_attribute_ns(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return named_ns(xsd->global_attributes, name, ns);
}

XsdAttributeGroup *xsd_find_attribute_group_exact(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return exact(
      xsd->attribute_groups, name, ns, [](XsdAttributeGroup *r) { return r->next; },
      [](XsdAttributeGroup *r) { return r->name; }, [](XsdAttributeGroup *r) { return r->target_namespace; });
}

XsdAttributeGroup *xsd_find_attribute_group_ref(const QuorvelXsd *xsd, QuorvelElement *reference) {
  const char *ref = xsd_attr(reference, "ref");
  if (!ref) return nullptr;
  char scratch[kXsdNameScratch];
  // The namespace is worked out from `ref` as written, because its prefix is resolved where the
  // reference stands. The normalized name may lie in `scratch`, which lasts only for this call, so
  // it must not be kept.
  return xsd_find_attribute_group_ns(xsd, xsd_normalize_ref(xsd, ref, scratch), xsd_qname_namespace(reference, ref));
}

XsdElementDecl *xsd_find_element_ns(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return ladder(
      xsd->elements, name, ns, false, [](XsdElementDecl *r) { return r->next; },
      [](XsdElementDecl *r) { return r->name; }, [](XsdElementDecl *r) { return r->target_namespace; });
}

XsdElementDecl *xsd_find_element_exact(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return exact(
      xsd->elements, name, ns, [](XsdElementDecl *r) { return r->next; }, [](XsdElementDecl *r) { return r->name; },
      [](XsdElementDecl *r) { return r->target_namespace; });
}

// Complex types are particles chained through `next_sibling`; `first_child` leads into a type's
// content model, not to another type.
XsdComplexType *xsd_find_complex_exact(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return exact(
      xsd->complex_types, name, ns, [](XsdParticle *r) { return r->next_sibling; },
      [](XsdParticle *r) { return r->name; }, [](XsdParticle *r) { return r->ns; });
}

XsdSimpleType *xsd_find_simple_exact(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return exact(
      xsd->simple_types, name, ns, [](XsdSimpleType *r) { return r->next; }, [](XsdSimpleType *r) { return r->name; },
      [](XsdSimpleType *r) { return r->target_namespace; });
}

XsdComplexType *xsd_ladder_complex(const QuorvelXsd *xsd, const char *name, const char *ns, bool fallback) {
  return ladder(
      xsd->complex_types, name, ns, fallback, [](XsdParticle *r) { return r->next_sibling; },
      [](XsdParticle *r) { return r->name; }, [](XsdParticle *r) { return r->ns; });
}

XsdComplexTypeAttrs *xsd_find_type_attrs_ns(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return ladder(
      xsd->type_attrs, name, ns, false, [](XsdComplexTypeAttrs *r) { return r->next; },
      [](XsdComplexTypeAttrs *r) { return r->type_name; },
      [](XsdComplexTypeAttrs *r) { return r->target_namespace; });
}

// Attribute records are kept apart from the complex types and carry the type's name and namespace
// as their key, so both must be given to reach the right one.
XsdComplexTypeAttrs *xsd_find_type_attrs_exact(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return exact(
      xsd->type_attrs, name, ns, [](XsdComplexTypeAttrs *r) { return r->next; },
      [](XsdComplexTypeAttrs *r) { return r->type_name; },
      [](XsdComplexTypeAttrs *r) { return r->target_namespace; });
}

XsdComplexType *xsd_find_complex_qname(const QuorvelXsd *xsd, const char *name, const char *ns) {
  if (XsdComplexType *found = xsd_find_complex_exact(xsd, name, ns)) return found;
  // The exact search has already tried the types in no namespace, so the ladder now starts from
  // the handle's target namespace. A name that came with a namespace gets no second chance: it
  // gives NULL rather than a type from elsewhere.
  return no_ns(ns) ? xsd_ladder_complex(xsd, name, xsd->target_namespace, true) : nullptr;
}

// With fallback on, NULL means that no simple type in any namespace has the name. A caller that
// needs the namespace to match must use xsd_find_simple_exact.
XsdSimpleType *xsd_find_simple_ns_pub(const QuorvelXsd *xsd, const char *name, const char *ns) {
  return ladder(
      xsd->simple_types, name, ns, true, [](XsdSimpleType *r) { return r->next; },
      [](XsdSimpleType *r) { return r->name; }, [](XsdSimpleType *r) { return r->target_namespace; });
}

XsdSimpleType *xsd_find_simple_qname(const QuorvelXsd *xsd, const char *name, const char *ns) {
  // NULL means the namespace is not known, so the exact search is skipped. An empty string means
  // known to be none, and a type in no namespace is then preferred.
  if (ns)
    if (XsdSimpleType *found = xsd_find_simple_exact(xsd, name, ns)) return found;
  return xsd_find_simple(xsd, name);
}

XsdSimpleType *xsd_find_simple(const QuorvelXsd *xsd, const char *name) {
  return first_named(xsd->simple_types, name, [](XsdSimpleType *r) { return r->next; },
                     [](XsdSimpleType *r) { return r->name; });
}

XsdElementDecl *xsd_find_element(const QuorvelXsd *xsd, const char *name) {
  return first_named(xsd->elements, name, [](XsdElementDecl *r) { return r->next; },
                     [](XsdElementDecl *r) { return r->name; });
}

XsdComplexType *xsd_find_complex(const QuorvelXsd *xsd, const char *name) {
  return first_named(xsd->complex_types, name, [](XsdParticle *r) { return r->next_sibling; },
                     [](XsdParticle *r) { return r->name; });
}

XsdModelGroup *xsd_find_group(const QuorvelXsd *xsd, const char *name) {
  return first_named(xsd->groups, name, [](XsdModelGroup *r) { return r->next; },
                     [](XsdModelGroup *r) { return r->name; });
}

XsdAttributeGroup *xsd_find_attribute_group(const QuorvelXsd *xsd, const char *name) {
  return first_named(xsd->attribute_groups, name, [](XsdAttributeGroup *r) { return r->next; },
                     [](XsdAttributeGroup *r) { return r->name; });
}

XsdGlobalAttribute *xsd_find_global_attribute(const QuorvelXsd *xsd, const char *name) {
  return first_named(xsd->global_attributes, name, [](XsdGlobalAttribute *r) { return r->next; },
                     [](XsdGlobalAttribute *r) { return r->name; });
}

const char *xsd_value_type_name(const QuorvelXsd *xsd, const char *name) {
  // The limit ends a chain of complex types that leads back to itself; the name reached by then is
  // returned.
  for (int step = 0; name && step < 16; ++step) {
    // Simple types are tried first, so a simple type hides a complex one of the same name. If
    // Price has the content type Amount, and Amount is a complex type with the content type
    // xs:decimal, the third step returns "xs:decimal".
    if (xsd_is_builtin_name(name) || xsd_find_simple(xsd, name)) return name;
    const XsdComplexType *complex = xsd_find_complex(xsd, name);
    // A name that matches no type is handed back unchanged, so a non-NULL result does not prove
    // that the type exists.
    if (!complex) return name;
    // Without simple content this becomes NULL, which ends the loop and is the result.
    name = complex->simple_content_type;
  }
  return name;
}
