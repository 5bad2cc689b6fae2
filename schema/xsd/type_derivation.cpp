// Type derivation as xsi:type needs it. The chain from a type to its base
// is walked one step at a time (a bounded loop: a cycle the schema checks
// missed ends it), each step by restriction or extension.
#include "schema/xsd/type_derivation.h"

#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "schema/xsd/lookup.h"
#include "schema/xsd/support.h"
#include "schema/xsd/tree.h"
#include "xpath/atomic_types.h"

namespace {

constexpr size_t kMaxSteps = 512;

struct BuiltinBase {
  const char *name;
  std::string_view base;  // by restriction, or by list for the three list types
};

// The built-in types that are not atomic, and the base of each. The
// atomic ones derive as XPath sees them, xs:anyAtomicType from
// xs:anySimpleType.
constexpr BuiltinBase kOtherBuiltins[] = {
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
  for (const BuiltinBase &row : kOtherBuiltins)
    if (name == row.name) {
      *base = row.base;
      return row.name;
    }
  const char *atomic = schema_atomic(name) ? xpath_atomic_type_name(name) : nullptr;
  if (!atomic) return nullptr;
  *base = name == "xs:anyAtomicType" ? std::string_view("xs:anySimpleType") : xpath_atomic_base(name);
  return atomic;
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
  for (size_t i = 0; i < kMaxSteps; ++i) {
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
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    const char *local = xsd_local(c);
    if (std::strcmp(local, "complexContent") != 0 && std::strcmp(local, "simpleContent") != 0) continue;
    for (QuorvelElement *d = xsd_first(c); d; d = xsd_next(d)) {
      if (!xsd_in_xs(d)) continue;
      bool extension = std::strcmp(xsd_local(d), "extension") == 0;
      if (!extension && std::strcmp(xsd_local(d), "restriction") != 0) continue;
      qv::rt_free(type->base_type);
      type->base_type = xsd_normalized_copy(xsd, xsd_attr(d, "base"));
      type->derivation = extension ? kXsdBlockExtension : kXsdBlockRestriction;
    }
  }
}

XsdDerivation xsd_type_derives(const QuorvelXsd *xsd, const char *name, const char *ns, const char *base_name,
                               const char *base_ns, uint32_t blocked) {
  TypeAt from = type_at(xsd, name, ns);
  TypeAt to = type_at(xsd, base_name, base_ns);
  XsdDerivation direct = walk(xsd, from, to, blocked);
  if (direct != kXsdNotDerived || !to.simple || to.simple->variety != 2) return direct;
  // A union accepts types derived from its members (named members only).
  XsdDerivation found = kXsdNotDerived;
  for (size_t m = 0; m < to.simple->member_count && found != kXsdDerived; ++m) {
    XsdDerivation d = walk(xsd, from, type_at(xsd, to.simple->member_names[m], to.simple->target_namespace), blocked);
    if (d != kXsdNotDerived) found = d;
  }
  return found;
}

bool xsd_type_exists(const QuorvelXsd *xsd, const char *name, const char *ns) {
  std::string_view base;
  if (is_builtin(name)) return builtin(name, &base) != nullptr;
  // The namespace must match exactly: no namespace finds only types of no
  // target namespace.
  auto same_ns = [ns](const char *type_ns) { return std::strcmp(ns ? ns : "", type_ns ? type_ns : "") == 0; };
  for (const XsdComplexType *t = xsd->complex_types; t; t = t->next_sibling)
    if (xsd_eq(t->name, name) && same_ns(t->ns)) return true;
  for (const XsdSimpleType *t = xsd->simple_types; t; t = t->next)
    if (xsd_eq(t->name, name) && same_ns(t->target_namespace)) return true;
  return false;
}

const char *xsd_builtin_type_name(const char *local) {
  char name[64] = "xs:";
  size_t n = local ? std::strlen(local) : sizeof name;
  if (n + 4 > sizeof name) return nullptr;
  std::memcpy(name + 3, local, n + 1);
  std::string_view base;
  return builtin(name, &base);
}
