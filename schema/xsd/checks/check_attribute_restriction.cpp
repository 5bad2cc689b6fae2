// Attribute uses of complex types derived by restriction
// (derivation-ok-restriction, XML Schema 1.0 Structures 3.4.6): a use the
// base requires stays required (2.1.1 and 3), a use the base fixes keeps
// its fixed value (2.1.3, compared as values of the attribute's type), and
// a use the base does not have is one its attribute wildcard admits (2.2).
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/derivation/type_derivation.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"
#include "schema/xsd/validation/validate.h"
#include "schema/xsd/values/value_types.h"
#include "schema/xsd/values/white_space.h"

namespace {

constexpr size_t kRestrictionMessageSize = 400;

const XsdAttributeUse *restricted_row_named(const XsdComplexTypeAttrs *attrs, const XsdAttributeUse *like) {
  for (const XsdAttributeUse *r = attrs->rows; r; r = r->next)
    if (xsd_eq(r->name, like->name) && std::strcmp(r->ns ? r->ns : "", like->ns ? like->ns : "") == 0) return r;
  return nullptr;
}

bool same_atomic_value(const char *root, const char *a, const char *b) {
  XsdNormalizedValue na(a, xsd_builtin_white_space(root)), nb(b, xsd_builtin_white_space(root));
  if (!na.value() || !nb.value()) return true;  // memory ran out: no verdict
  char *ka = xsd_key_value(root, na.value());
  char *kb = xsd_key_value(root, nb.value());
  bool same = !ka || !kb || std::strcmp(ka, kb) == 0;
  qv::rt_free(ka);
  qv::rt_free(kb);
  return same;
}

// Two values of a list type, item by item; without a built-in root for the
// items (unions), no verdict.
bool same_list_value(const QuorvelXsd *xsd, const XsdSimpleType *list, const char *a, const char *b) {
  const char *item = list->item_type;
  if (item && xsd_builtin_row(item) < 0) {
    const XsdSimpleType *t = xsd_find_simple(xsd, item);
    item = t && t->variety == 0 ? xsd_builtin_root(xsd, t) : nullptr;
  }
  if (!item) return true;
  WildcardTokens ta(a, true), tb(b, true);
  char first[kXsdNsSize], second[kXsdNsSize];
  for (;;) {
    bool more_a = ta.next(), more_b = tb.next();
    if (more_a != more_b) return false;
    if (!more_a) return true;
    if (ta.length() >= sizeof first || tb.length() >= sizeof second) return true;
    std::memcpy(first, ta.token(), ta.length());
    first[ta.length()] = '\0';
    std::memcpy(second, tb.token(), tb.length());
    second[tb.length()] = '\0';
    if (!same_atomic_value(item, first, second)) return false;
  }
}

// Whether two lexical forms are one value of the captured type name (no
// verdict: true).
bool same_fixed_value(const QuorvelXsd *xsd, const char *type, const char *a, const char *b) {
  if (type && xsd_builtin_row(type) >= 0) return same_atomic_value(type, a, b);
  const XsdSimpleType *t = type ? xsd_find_simple(xsd, type) : nullptr;
  if (!t) return !type ? std::strcmp(a, b) == 0 : true;
  if (t->variety == 1) return same_list_value(xsd, t, a, b);
  const char *root = t->variety == 0 ? xsd_builtin_root(xsd, t) : nullptr;
  return root ? same_atomic_value(root, a, b) : true;
}

// Whether the base's attribute wildcard (its own or the one it inherits)
// admits an attribute of the namespace.
bool base_wildcard_admits(const QuorvelXsd *xsd, const XsdComplexTypeAttrs *base, const char *ns) {
  const char *tns = xsd->target_namespace;
  return xsd_attribute_wildcard_admits(base->own_wildcard, ns, base->own_wildcard_tns ? base->own_wildcard_tns : tns) ||
         xsd_attribute_wildcard_admits(base->inherited_wildcard, ns,
                                       base->inherited_wildcard_tns ? base->inherited_wildcard_tns : tns);
}

// Whether a restricted attribute use's type derives from the base use's,
// judged where the base's is a built-in type and the restricted one is
// built in or a simple type of the schema (no verdict elsewhere: true).
bool type_restricts(const QuorvelXsd *xsd, const char *type, const char *base_type) {
  if (!type || !base_type || std::strcmp(type, base_type) == 0 || xsd_builtin_row(base_type) < 0) return true;
  if (xsd_builtin_row(type) < 0 && !xsd_find_simple(xsd, type)) return true;
  return xsd_type_derives(xsd, type, nullptr, base_type, nullptr, 0) != kXsdNotDerived;
}

// Whether every namespace the wildcard `w` (read against `t`) admits, the
// base's wildcard admits too.
bool wildcard_subset(const QuorvelXsd *xsd, const char *w, const char *t, const XsdComplexTypeAttrs *base) {
  const char *own_t = base->own_wildcard_tns ? base->own_wildcard_tns : xsd->target_namespace;
  const char *inherited_t = base->inherited_wildcard_tns ? base->inherited_wildcard_tns : xsd->target_namespace;
  auto admits = [&](const char *ns) {
    return xsd_attribute_wildcard_admits(base->own_wildcard, ns, own_t) ||
           xsd_attribute_wildcard_admits(base->inherited_wildcard, ns, inherited_t);
  };
  auto is = [](const char *list, const char *word) {
    WildcardTokens token(list, true);
    return token.next() && token.is(word) && !token.next();
  };
  if (is(w, "##any")) return is(base->own_wildcard, "##any") || is(base->inherited_wildcard, "##any");
  if (is(w, "##other")) {
    // Every namespace but t (and none): the base admits it only as ##any or
    // as ##other of the same namespace.
    auto same_other = [&](const char *b, const char *bt) {
      return is(b, "##any") || (is(b, "##other") && std::strcmp(bt ? bt : "", t ? t : "") == 0);
    };
    return same_other(base->own_wildcard, own_t) || same_other(base->inherited_wildcard, inherited_t);
  }
  char ns[kXsdNsSize];
  for (WildcardTokens token(w, true); token.next();) {
    if (!wildcard_token_namespace(token, t, ns, sizeof ns)) continue;
    if (!admits(ns)) return false;
  }
  return true;
}

// How strongly a wildcard assesses what it admits: strict, lax, skip; 0
// when not known.
int strength(uint32_t process) {
  return process == kXsdAttributeProcessStrict ? 3
         : process == kXsdAttributeProcessLax  ? 2
         : process == kXsdAttributeProcessSkip ? 1
                                               : 0;
}

// The restriction's attribute wildcard within the base's: the base has
// one, admitting every namespace the restriction's does, and assessing
// them no more strongly (derivation-ok-restriction.4).
bool wildcard_restricts(QuorvelXsd *xsd, const XsdComplexType *type, const XsdComplexType *base,
                        const XsdComplexTypeAttrs *own, const XsdComplexTypeAttrs *from) {
  if (!own->own_wildcard) return true;
  const char *t = own->own_wildcard_tns ? own->own_wildcard_tns : xsd->target_namespace;
  const char *rule = nullptr;
  if (!from->own_wildcard && !from->inherited_wildcard) {
    rule = "4.1: its base has none";
  } else if (!wildcard_subset(xsd, own->own_wildcard, t, from)) {
    rule = "4.2: it admits namespaces its base's does not";
  } else {
    const int derived = strength(own->own_wildcard_process);
    const int of_base = strength(from->own_wildcard ? from->own_wildcard_process : from->inherited_wildcard_process);
    if (derived && of_base && derived < of_base) rule = "4.3: it assesses attributes less strictly than its base's";
  }
  if (!rule) return true;
  xsd_set_error_pos(xsd, type->line, type->column, kRestrictionMessageSize,
                    "derivation-ok-restriction.%s (the attribute wildcard of complex type '%s', restricting '%s')",
                    rule, type->name, base->name);
  return false;
}

// The first rule the restricted uses break, with its message; true when
// they keep every rule.
bool uses_restrict(QuorvelXsd *xsd, const XsdComplexType *type, const XsdComplexType *base,
                   const XsdComplexTypeAttrs *own, const XsdComplexTypeAttrs *from) {
  for (const XsdAttributeUse *b = from->rows; b; b = b->next) {
    if (b->prohibited) continue;
    const XsdAttributeUse *r = restricted_row_named(own, b);
    if (b->required && (!r || r->prohibited || !r->required)) {
      xsd_set_error_pos(xsd, type->line, type->column, kRestrictionMessageSize,
                        "derivation-ok-restriction.%s: attribute '%s' is required in the base '%s' of complex type "
                        "'%s', and must stay required",
                        r && !r->prohibited ? "2.1.1" : "3", b->name, base->name, type->name);
      return false;
    }
    if (r && !r->prohibited && !type_restricts(xsd, r->type_name, b->type_name)) {
      xsd_set_error_pos(xsd, type->line, type->column, kRestrictionMessageSize,
                        "derivation-ok-restriction.2.1.2: the type of attribute '%s' of complex type '%s' does not "
                        "derive from its type in the base '%s'",
                        b->name, type->name, base->name);
      return false;
    }
    if (!b->fixed || !r || r->prohibited) continue;
    if (r->fixed && same_fixed_value(xsd, r->type_name, r->fixed, b->fixed)) continue;
    xsd_set_error_pos(xsd, type->line, type->column, kRestrictionMessageSize,
                      "derivation-ok-restriction.2.1.3: attribute '%s' of complex type '%s' must keep the fixed "
                      "value '%.80s' of its base '%s'",
                      b->name, type->name, b->fixed, base->name);
    return false;
  }
  for (const XsdAttributeUse *r = own->rows; r; r = r->next) {
    if (r->prohibited || restricted_row_named(from, r) || base_wildcard_admits(xsd, from, r->ns)) continue;
    xsd_set_error_pos(xsd, type->line, type->column, kRestrictionMessageSize,
                      "derivation-ok-restriction.2.2: attribute '%s' of complex type '%s' is neither an attribute "
                      "of its base '%s' nor admitted by the base's attribute wildcard",
                      r->name, type->name, base->name);
    return false;
  }
  return true;
}

}  // namespace

int xsd_check_attribute_restriction(QuorvelXsd *xsd) {
  for (const XsdComplexType *type = xsd->complex_types; type; type = type->next_sibling) {
    if (type->derivation != kXsdBlockRestriction || !type->base_type || !type->name) continue;
    const XsdComplexType *base = type->base_ns ? xsd_find_complex_exact(xsd, type->base_type, type->base_ns)
                                               : xsd_find_complex(xsd, type->base_type);
    if (!base || base == type || !base->name) continue;
    const XsdComplexTypeAttrs *own = xsd_find_type_attrs_exact(xsd, type->name, type->ns);
    const XsdComplexTypeAttrs *from = xsd_find_type_attrs_exact(xsd, base->name, base->ns);
    if (!own || type->attributes_unknown || base->attributes_unknown || base->pending_extension_base) continue;
    // A base without a record has no attribute uses and no wildcard.
    const XsdComplexTypeAttrs nothing{};
    if (!uses_restrict(xsd, type, base, own, from ? from : &nothing) ||
        !wildcard_restricts(xsd, type, base, own, from ? from : &nothing))
      return -1;
  }
  return 0;
}
