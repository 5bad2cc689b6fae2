// Type derivation as xsi:type needs it. The chain from a type to its base
// is walked one step at a time (a bounded loop: a cycle the schema checks
// missed ends it), each step by restriction or extension.
#include "schema/xsd/derivation/type_derivation.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "xpath/values/atomic_types.h"

namespace {

constexpr size_t kMaxDerivationSteps = 512;
constexpr size_t kMaxDerivationUnions = 64;

struct DerivationBuiltin {
  const char *name;
  std::string_view base;  // by restriction, or by list for the three list types
};

// The built-in types that are not atomic, and the base of each. The
// atomic ones derive as XPath sees them, xs:anyAtomicType from
// xs:anySimpleType.
constexpr DerivationBuiltin kDerivationBuiltins[] = {
    {"xs:anyType", ""},
    {"xs:anySimpleType", "xs:anyType"},
    {"xs:NMTOKENS", "xs:anySimpleType"},
    {"xs:IDREFS", "xs:anySimpleType"},
    {"xs:ENTITIES", "xs:anySimpleType"},
};

// xs:untypedAtomic and xs:numeric are XPath's, not types a schema names.
bool schema_atomic(std::string_view name) { return name != "xs:untypedAtomic" && name != "xs:numeric"; }

// The built-in type's own name (a string that lives as long as the
// program) and its base; NULL when the name is no built-in type.
const char *builtin(std::string_view name, std::string_view *base) {
  for (const DerivationBuiltin &row : kDerivationBuiltins)
    if (name == row.name) {
      *base = row.base;
      return row.name;
    }
  const char *atomic = schema_atomic(name) ? xpath_atomic_type_name(name) : nullptr;
  if (!atomic) return nullptr;
  *base = name == "xs:anyAtomicType" ? std::string_view("xs:anySimpleType") : xpath_atomic_base(name);
  return atomic;
}

// The built-in type of that local name, by its "xs:" name.
const char *builtin_by_local(std::string_view local) {
  char name[64] = "xs:";
  if (local.size() + 4 > sizeof name) return nullptr;
  std::memcpy(name + 3, local.data(), local.size());
  name[local.size() + 3] = '\0';
  std::string_view base;
  return builtin(name, &base);
}

uint32_t block_bits(const char *value, uint32_t allowed) {
  uint32_t bits = 0;
  const char *p = value;
  while (*p) {
    while (xsd_space(static_cast<unsigned char>(*p))) ++p;
    const char *start = p;
    while (*p && !xsd_space(static_cast<unsigned char>(*p))) ++p;
    std::string_view token(start, static_cast<size_t>(p - start));
    if (token == "#all") bits |= kXsdBlockExtension | kXsdBlockRestriction | kXsdBlockSubstitution;
    else if (token == "extension") bits |= kXsdBlockExtension;
    else if (token == "restriction") bits |= kXsdBlockRestriction;
    else if (token == "substitution") bits |= kXsdBlockSubstitution;
  }
  return bits & allowed;
}

// A type as the walk holds it: its name and namespace, and its record in
// the schema when it has one.
struct TypeAt {
  const char *name;
  const char *ns;
  const XsdComplexType *complex;
  const XsdSimpleType *simple;
};

bool is_builtin(const char *name) { return name && std::strncmp(name, "xs:", 3) == 0; }

// A base named from another namespace is found by its local name (the
// namespace of a base is not recorded): `any_namespace` allows that.
TypeAt type_at(const QuorvelXsd *xsd, const char *name, const char *ns, bool any_namespace = false) {
  TypeAt t{name, ns, nullptr, nullptr};
  if (!name || is_builtin(name)) return t;
  t.complex = xsd_ladder_complex(xsd, name, ns, any_namespace);
  if (!t.complex) t.simple = xsd_find_simple_ns_pub(xsd, name, ns);
  return t;
}

// A type of the schema by expanded name (no namespace and the empty one
// alike), without falling back to another namespace.
TypeAt exact_type_at(const QuorvelXsd *xsd, const char *name, const char *ns) {
  TypeAt t{name, ns, nullptr, nullptr};
  t.complex = xsd_find_complex_exact(xsd, name, ns);
  if (!t.complex) t.simple = xsd_find_simple_exact(xsd, name, ns);
  return t;
}

// A union's member as written in memberTypes ("prefix:local"): a type of
// the schema by its local name, else the built-in type of that name.
TypeAt member_at(const QuorvelXsd *xsd, const char *written, const char *ns) {
  const char *colon = std::strchr(written, ':');
  if (!colon || is_builtin(written)) return type_at(xsd, written, ns, true);
  TypeAt t = type_at(xsd, colon + 1, ns, true);
  if (t.complex || t.simple) return t;
  const char *builtin_name = builtin_by_local(colon + 1);
  return builtin_name ? TypeAt{builtin_name, nullptr, nullptr, nullptr} : t;
}

bool same_type(const TypeAt &a, const TypeAt &b) {
  if (a.complex || b.complex) return a.complex == b.complex;
  if (a.simple || b.simple) return a.simple == b.simple;
  return xsd_eq(a.name, b.name);
}

// One step up the chain: false at xs:anyType or an unknown type.
bool step_up(const QuorvelXsd *xsd, const TypeAt &t, TypeAt *base, uint32_t *method) {
  *method = kXsdBlockRestriction;
  if (t.complex) {
    *method = t.complex->derivation ? t.complex->derivation : kXsdBlockRestriction;
    // The base by its expanded name where its namespace is known.
    if (t.complex->base_type && t.complex->base_ns && !is_builtin(t.complex->base_type))
      *base = exact_type_at(xsd, t.complex->base_type, t.complex->base_ns);
    else
      *base = type_at(xsd, t.complex->base_type ? t.complex->base_type : "xs:anyType", t.complex->ns, true);
    return true;
  }
  if (t.simple) {
    const char *name = t.simple->variety != 0 || !t.simple->base ? "xs:anySimpleType" : t.simple->base;
    *base = type_at(xsd, name, t.simple->target_namespace, true);
    return true;
  }
  std::string_view up;
  if (!t.name || !builtin(t.name, &up) || up.empty()) return false;
  *base = TypeAt{up.data(), nullptr, nullptr, nullptr};  // the table's strings end with a NUL
  return true;
}

XsdDerivation walk(const QuorvelXsd *xsd, TypeAt from, const TypeAt &to, uint32_t blocked) {
  bool was_blocked = false;
  for (size_t i = 0; i < kMaxDerivationSteps; ++i) {
    if (same_type(from, to)) return was_blocked ? kXsdDerivationBlocked : kXsdDerived;
    TypeAt up{};
    uint32_t method = 0;
    if (!step_up(xsd, from, &up, &method)) return kXsdNotDerived;
    if (method & blocked) was_blocked = true;
    from = up;
  }
  return kXsdNotDerived;
}

}  // namespace

uint32_t xsd_capture_block(const QuorvelXsd *xsd, QuorvelElement *holder, uint32_t allowed) {
  const char *value = xsd_attr(holder, "block");
  if (!value && xsd->name_scope) value = xsd_attr(xsd->name_scope, "blockDefault");
  return value ? block_bits(value, allowed) : 0;
}

void xsd_capture_base(QuorvelXsd *xsd, XsdComplexType *type, QuorvelElement *element) {
  type->block = xsd_capture_block(xsd, element, kXsdBlockExtension | kXsdBlockRestriction);
  type->abstract = xsd_boolean_true(xsd_attr(element, "abstract"));
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    const char *local = xsd_local(c);
    if (std::strcmp(local, "complexContent") != 0 && std::strcmp(local, "simpleContent") != 0) continue;
    for (QuorvelElement *d = xsd_first(c); d; d = xsd_next(d)) {
      if (!xsd_in_xs(d)) continue;
      bool extension = std::strcmp(xsd_local(d), "extension") == 0;
      if (!extension && std::strcmp(xsd_local(d), "restriction") != 0) continue;
      qv::rt_free(type->base_type);
      qv::rt_free(type->base_ns);
      const char *base = xsd_attr(d, "base");
      type->base_type = xsd_normalized_copy(xsd, base);
      type->base_ns = base ? xsd_strdup(xsd, xsd_qname_namespace(d, base)) : nullptr;
      type->derivation = extension ? kXsdBlockExtension : kXsdBlockRestriction;
    }
  }
}

XsdDerivation xsd_type_derives(const QuorvelXsd *xsd, const char *name, const char *ns, const char *base_name,
                               const char *base_ns, uint32_t blocked) {
  TypeAt from = type_at(xsd, name, ns, true);
  TypeAt to = type_at(xsd, base_name, base_ns, true);
  XsdDerivation found = walk(xsd, from, to, blocked);
  // A union accepts types derived from its members, and from theirs when
  // a member is a union too; a restriction of a union only when it has no
  // facets (they may refuse what the members take, as XML Schema 1.1 says
  // and the peers do). The unions met are searched from a bounded list.
  const XsdSimpleType *unions[kMaxDerivationUnions];
  size_t pending = 0;
  if (to.simple) unions[pending++] = to.simple;
  for (size_t seen = 0; seen < kMaxDerivationSteps && pending && found != kXsdDerived; ++seen) {
    const XsdSimpleType *u = unions[--pending];
    if (u->variety == 0 && !xsd_simple_has_facets(u)) {
      TypeAt base = type_at(xsd, u->base, u->target_namespace, true);
      if (base.simple && pending < kMaxDerivationUnions) unions[pending++] = base.simple;
      continue;
    }
    if (u->variety != 2) continue;
    for (size_t m = 0; m < u->member_count + u->inline_member_count; ++m) {
      TypeAt member = m < u->member_count
                          ? member_at(xsd, u->member_names[m], u->target_namespace)
                          : TypeAt{nullptr, nullptr, nullptr, u->inline_members[m - u->member_count]};
      if (!member.simple && !member.complex && !member.name) continue;
      XsdDerivation d = walk(xsd, from, member, blocked);
      if (d == kXsdDerived) return d;
      if (d != kXsdNotDerived) found = d;
      if (member.simple && member.simple->variety == 2 && pending < kMaxDerivationUnions) unions[pending++] = member.simple;
    }
  }
  return found;
}

bool xsd_simple_has_facets(const XsdSimpleType *t) {
  return t->pattern || t->enumeration || t->min_inclusive || t->min_exclusive || t->max_inclusive ||
         t->max_exclusive || t->white_space || t->assertion || t->length >= 0 || t->min_length >= 0 ||
         t->max_length >= 0 || t->total_digits >= 0 || t->fraction_digits >= 0;
}

const char *xsd_type_named(const QuorvelXsd *xsd, std::string_view local, const char *ns) {
  if (ns && std::strcmp(ns, kXsdNamespace) == 0) {
    if (const char *found = builtin_by_local(local)) return found;
  }
  // The namespace must match exactly: no namespace finds only types of no
  // target namespace.
  auto same_ns = [ns](const char *type_ns) { return std::strcmp(ns ? ns : "", type_ns ? type_ns : "") == 0; };
  for (const XsdComplexType *t = xsd->complex_types; t; t = t->next_sibling)
    if (t->name && local == t->name && same_ns(t->ns)) return t->name;
  for (const XsdSimpleType *t = xsd->simple_types; t; t = t->next)
    if (t->name && local == t->name && same_ns(t->target_namespace)) return t->name;
  return nullptr;
}
