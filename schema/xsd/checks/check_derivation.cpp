// Derivation check: a complex-content extension keeps its base's content
// kind; a restriction's attribute wildcard is a subset of its base's; the
// bases of simple and complex content are of the kind each takes.
#include <cstring>
#include <initializer_list>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"
#include "schema/xsd/validation/validate.h"

namespace {

constexpr size_t kMessageSize = 512;

const char *schema_tns(QuorvelElement *type) {
  const char *tns = xsd_attr(quorvel_element_parent(type), "targetNamespace");
  return tns ? tns : "";
}

QuorvelElement *find_base(QuorvelElement *root, const char *local, const char *ns) {
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (xsd_is(c, "complexType") && xsd_eq(xsd_attr(c, "name"), local) && std::strcmp(schema_tns(c), ns) == 0)
      return c;
  }
  return nullptr;
}

const char *wildcard_value(QuorvelElement *any) {
  const char *ns = xsd_attr(any, "namespace");
  return xsd_nonempty(ns) ? ns : "##any";
}

// Every namespace of the list `derived` is one the wildcard `base` admits,
// both read against the target namespace `t`.
bool namespaces_admitted(const char *derived, const char *base, const char *t) {
  char ns[kXsdNsSize];
  for (WildcardTokens token(derived, true); token.next();) {
    if (!wildcard_token_namespace(token, t, ns, sizeof ns)) continue;
    if (!xsd_attribute_wildcard_admits(base, ns, t)) return false;
  }
  return true;
}

// The model group a complex type or derivation writes directly, or NULL.
QuorvelElement *own_particle(QuorvelElement *holder) {
  for (const char *kind : {"sequence", "choice", "all", "group"})
    if (QuorvelElement *found = xsd_find_child(holder, kind)) return found;
  return nullptr;
}

// The content type a complex type definition has, as XML Schema 1.0
// §3.4.2 derives it from the mapping of <complexType>.
enum class ContentKind { kEmpty, kSimple, kMixed, kElementOnly, kUnknown };

// The "effective content" of a definition is empty: no model group, an
// xs:all or xs:sequence without particles, an xs:choice without particles
// that may occur zero times, or a group that never occurs.
bool explicit_content_empty(QuorvelElement *holder) {
  QuorvelElement *group = own_particle(holder);
  if (!group) return true;
  if (xsd_eq(xsd_attr(group, "maxOccurs"), "0")) return true;
  if (xsd_is(group, "group")) return false;
  for (QuorvelElement *c = xsd_first(group); c; c = xsd_next(c))
    if (!xsd_is(c, "annotation")) return false;
  return !xsd_is(group, "choice") || xsd_eq(xsd_attr(group, "minOccurs"), "0");
}

// Follows extensions whose own content is empty down to the base that gives
// the content type; a chain longer than the schema's types is a cycle,
// reported elsewhere.
ContentKind content_kind(QuorvelElement *root, QuorvelElement *type) {
  for (int steps = 0; type && steps < 4096; ++steps) {
    if (xsd_find_child(type, "simpleContent")) return ContentKind::kSimple;
    QuorvelElement *content = xsd_find_child(type, "complexContent");
    QuorvelElement *derivation = content ? xsd_find_child(content, "extension") : nullptr;
    bool extension = derivation != nullptr;
    if (content && !derivation) derivation = xsd_find_child(content, "restriction");
    QuorvelElement *holder = content ? derivation : type;
    if (!holder) return ContentKind::kUnknown;
    bool mixed = content && xsd_attr(content, "mixed") ? xsd_mixed_flag(content) : xsd_mixed_flag(type);
    if (!explicit_content_empty(holder) || mixed) return mixed ? ContentKind::kMixed : ContentKind::kElementOnly;
    if (!extension) return ContentKind::kEmpty;
    char ns[kXsdNsSize], local[kXsdLocalSize];
    xsd_resolve_qname(type, xsd_attr(derivation, "base"), ns, local);
    if (!local[0]) return ContentKind::kUnknown;
    if (std::strcmp(ns, kXsdNamespace) == 0) return xsd_eq(local, "anyType") ? ContentKind::kMixed : ContentKind::kUnknown;
    type = find_base(root, local, ns);
  }
  return ContentKind::kUnknown;
}

int check_extension(QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *type, QuorvelElement *derivation,
                    QuorvelElement *base) {
  QuorvelElement *added = own_particle(derivation);
  QuorvelElement *base_particle = xsd_find_child(base, "complexContent") ? nullptr : own_particle(base);
  // A base of xs:all content takes no particles after it (in XML Schema
  // 1.1 another xs:all may extend it).
  if (added && base_particle && xsd_is(base_particle, "all") && xsd_first(base_particle) &&
      !(xsd->version_11 && xsd_is(added, "all"))) {
    xsd_set_error_at(xsd, derivation, kMessageSize,
                     "cos-all-limited: the content of '%s' is an xs:all group, which an extension cannot follow "
                     "with xs:%s",
                     xsd_attr(derivation, "base"), xsd_local(added));
    return -1;
  }
  // An xs:all group is a whole content model: it cannot follow the
  // particles of a base (in XML Schema 1.1 only another xs:all's).
  ContentKind base_kind = content_kind(root, base);
  if (added && xsd_is(added, "all") && !explicit_content_empty(derivation) && base_kind != ContentKind::kEmpty &&
      base_kind != ContentKind::kUnknown && !(xsd->version_11 && base_particle && xsd_is(base_particle, "all"))) {
    xsd_set_error_at(xsd, added, kMessageSize,
                     "cos-all-limited: an xs:all group cannot extend the content of '%s', which is not empty",
                     xsd_attr(derivation, "base"));
    return -1;
  }
  // cos-ct-extends.1.4: the same simple type, both empty, or a base of
  // empty content, or both mixed or both element-only.
  ContentKind kind = content_kind(root, type);
  if (base_kind == ContentKind::kUnknown || kind == ContentKind::kUnknown || base_kind == ContentKind::kEmpty ||
      kind == base_kind)
    return 0;
  xsd_set_error_at(xsd, type, kMessageSize,
                "derivation-ok: the content type of both, the type and its base type, must either 'mixed' or "
                "'element-only'");
  return -1;
}

int check_restriction(QuorvelXsd *xsd, QuorvelElement *derivation, QuorvelElement *base, const char *base_name) {
  QuorvelElement *derived_any = xsd_find_any_attribute(derivation);
  if (!derived_any) return 0;
  QuorvelElement *base_any = xsd_find_any_attribute(base);
  if (!base_any) {
    xsd_set_error_at(xsd, derived_any, kMessageSize,
                  "derivation-ok-restriction-4.1: the complex type definition has an attribute wildcard, but the "
                  "base complex type definition '%s' does not have one",
                  base_name);
    return -1;
  }
  const char *d = wildcard_value(derived_any), *b = wildcard_value(base_any);
  // ##any and ##other restricting others are left to the check of the
  // captured wildcards, which also sees those of attribute groups.
  if (std::strcmp(d, "##any") == 0 || std::strcmp(d, "##other") == 0 || std::strcmp(d, b) == 0) return 0;
  if (namespaces_admitted(d, b, schema_tns(base))) return 0;
  xsd_set_error_at(xsd, derived_any, kMessageSize,
                "derivation-ok-restriction-4.1: the attribute wildcard is not a valid subset of the wildcard in "
                "the base complex type definition '%s'",
                base_name);
  return -1;
}

// Whether a particle of a mixed base may be absent: not there, optional,
// or a group whose own members all may be (a choice: one of them). Nested
// groups and group references are taken as emptiable.
bool emptiable(QuorvelElement *particle) {
  if (!particle || xsd_eq(xsd_attr(particle, "minOccurs"), "0")) return true;
  if (xsd_is(particle, "group")) return true;
  bool choice = xsd_is(particle, "choice");
  bool any_member = false;
  for (QuorvelElement *c = xsd_first(particle); c; c = xsd_next(c)) {
    if (xsd_is(c, "annotation")) continue;
    any_member = true;
    bool optional = xsd_eq(xsd_attr(c, "minOccurs"), "0") || !(xsd_is(c, "element") || xsd_is(c, "any"));
    if (choice && optional) return true;
    if (!choice && !optional) return false;
  }
  return !choice || !any_member;
}

QuorvelElement *find_simple_base(QuorvelElement *root, const char *local, const char *ns) {
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (xsd_is(c, "simpleType") && xsd_eq(xsd_attr(c, "name"), local) && std::strcmp(schema_tns(c), ns) == 0)
      return c;
  }
  return nullptr;
}

// XML Schema 1.0 src-ct.2 (1.1 alike): the base of simple content is a
// complex type with simple content; or, for a restriction, a mixed complex
// type whose particle is emptiable (xs:anyType among them), with a
// simpleType child giving the content's type (1.1 lets xs:anySimpleType
// stand in); or, for an extension, a simple type. Bases in other documents
// are left alone.
int check_simple_content(QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *content) {
  QuorvelElement *derivation = xsd_find_child(content, "extension");
  bool extension = derivation != nullptr;
  if (!derivation) derivation = xsd_find_child(content, "restriction");
  const char *base_name = derivation ? xsd_attr(derivation, "base") : nullptr;
  if (!xsd_nonempty(base_name)) return 0;
  char ns[kXsdNsSize], local[kXsdLocalSize];
  xsd_resolve_qname(derivation, base_name, ns, local);
  if (!local[0]) return 0;
  enum class Base { kSimpleType, kSimpleContent, kMixedEmptiable, kOther, kUnknown } kind = Base::kUnknown;
  if (std::strcmp(ns, kXsdNamespace) == 0) {
    char builtin[kXsdLocalSize + 3] = "xs:";
    std::memcpy(builtin + 3, local, std::strlen(local) + 1);
    if (xsd_eq(local, "anyType")) kind = Base::kMixedEmptiable;
    else if (xsd_is_builtin_name(builtin)) kind = Base::kSimpleType;
  } else if (QuorvelElement *base = find_base(root, local, ns)) {
    ContentKind base_kind = content_kind(root, base);
    QuorvelElement *holder = base;
    if (QuorvelElement *base_content = xsd_find_child(base, "complexContent")) {
      holder = xsd_find_child(base_content, "restriction");
      // An extension adds to its base's particle: left to the base.
      if (!holder) base_kind = ContentKind::kUnknown;
    }
    if (base_kind == ContentKind::kSimple) kind = Base::kSimpleContent;
    else if (base_kind == ContentKind::kMixed) kind = holder && emptiable(own_particle(holder)) ? Base::kMixedEmptiable : Base::kOther;
    else if (base_kind != ContentKind::kUnknown) kind = Base::kOther;
  } else if (find_simple_base(root, local, ns)) {
    kind = Base::kSimpleType;
  }
  const char *fault = nullptr;
  if (kind == Base::kOther) {
    fault = "is a complex type without simple content";
  } else if (kind == Base::kSimpleType && !extension) {
    fault = "is a simple type, which only an extension may take";
  } else if (kind == Base::kMixedEmptiable && extension) {
    fault = "has mixed content, which only a restriction may take";
  } else if (kind == Base::kMixedEmptiable && !xsd->version_11 && !xsd_find_child(derivation, "simpleType")) {
    fault = "has mixed content, and the restriction gives no simpleType for its own";
  }
  if (!fault) return 0;
  xsd_set_error_at(xsd, derivation, kMessageSize, "src-ct.2: the base '%s' of simple content %s", base_name, fault);
  return -1;
}

// XML Schema 1.0 src-ct.1 (1.1 alike): the base of complex content is a
// complex type; and a restriction of complex content cannot restrict a
// type of simple content (derivation-ok-restriction.5). Bases in other
// documents are left alone.
int check_complex_content_base(QuorvelXsd *xsd, QuorvelElement *root, QuorvelElement *content) {
  QuorvelElement *derivation = xsd_find_child(content, "extension");
  bool extension = derivation != nullptr;
  if (!derivation) derivation = xsd_find_child(content, "restriction");
  const char *base_name = derivation ? xsd_attr(derivation, "base") : nullptr;
  if (!xsd_nonempty(base_name)) return 0;
  char ns[kXsdNsSize], local[kXsdLocalSize];
  xsd_resolve_qname(derivation, base_name, ns, local);
  if (!local[0]) return 0;
  const char *fault = nullptr;
  char builtin[kXsdLocalSize + 3] = "xs:";
  std::memcpy(builtin + 3, local, std::strlen(local) + 1);
  if (QuorvelElement *base = find_base(root, local, ns)) {
    if (!extension && content_kind(root, base) == ContentKind::kSimple)
      fault = "derivation-ok-restriction.5: complex content cannot restrict '%s', a type of simple content";
  } else if (find_simple_base(root, local, ns) ||
             (std::strcmp(ns, kXsdNamespace) == 0 && xsd_builtin_row(builtin) >= 0)) {
    fault = "src-ct.1: the base '%s' of complex content is a simple type";
  }
  if (!fault) return 0;
  xsd_set_error_at(xsd, derivation, kMessageSize, fault, base_name);
  return -1;
}

}  // namespace

int xsd_check_derivation(QuorvelXsd *xsd, QuorvelElement *root) {
  int level = 0;
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, true, &level)) {
    if (!xsd_is(e, "complexType")) continue;
    if (QuorvelElement *content = xsd_find_child(e, "simpleContent"))
      if (check_simple_content(xsd, root, content) != 0) return -1;
    if (QuorvelElement *content = xsd_find_child(e, "complexContent"))
      if (check_complex_content_base(xsd, root, content) != 0) return -1;
  }
  // Global and local complex types alike; bases are global.
  level = 0;
  for (QuorvelElement *type = xsd_first(root); type;
       type = xsd_walk_next(type, root, !xsd_is(type, "annotation"), &level)) {
    if (!xsd_is(type, "complexType")) continue;
    QuorvelElement *content = xsd_find_child(type, "complexContent");
    if (!content) continue;
    QuorvelElement *derivation = xsd_find_child(content, "extension");
    bool extension = derivation != nullptr;
    if (!derivation) derivation = xsd_find_child(content, "restriction");
    const char *base_name = derivation ? xsd_attr(derivation, "base") : nullptr;
    if (!xsd_nonempty(base_name)) continue;
    char ns[kXsdNsSize], local[kXsdLocalSize];
    xsd_resolve_qname(type, base_name, ns, local);
    if (!local[0] || std::strcmp(ns, kXsdNamespace) == 0) continue;
    QuorvelElement *base = find_base(root, local, ns);
    if (!base) continue;
    int result = extension ? check_extension(xsd, root, type, derivation, base) : check_restriction(xsd, derivation, base, local);
    if (result != 0) return -1;
  }
  return 0;
}
