// Facets checked once the simple types are captured: bound and enumeration
// values in the value space of the base type, and the length and digit
// facets of one derivation step consistent with each other.
#include <cstring>

#include "schema/xsd/checks/builtin_facets.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/derivation/type_derivation.h"
#include "schema/xsd/values/white_space.h"

namespace {

constexpr size_t kMessageSize = 400;

constexpr size_t kValueSize = 512;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// 1 valid, 0 invalid, -1 when the base is not known here (no verdict).
// With `trim`, surrounding white space is dropped first, as the value's
// own type collapses it.
int valid_for_base(const QuorvelXsd *xsd, const XsdSimpleType *derived, const char *value, bool trim) {
  const char *base = derived->base;
  if (xsd->version_11 && xsd_version_dependent_form(value)) return -1;
  char trimmed[kValueSize];
  if (trim) {
    while (is_xml_space(*value)) ++value;
    size_t length = std::strlen(value);
    while (length > 0 && is_xml_space(value[length - 1])) --length;
    if (length >= sizeof trimmed) return -1;
    std::memcpy(trimmed, value, length);
    trimmed[length] = '\0';
    value = trimmed;
  }
  int builtin = xsd_builtin_valid_for(xsd, base, value);
  if (builtin >= 0) return builtin;
  if (const XsdSimpleType *t = xsd_find_simple_qname(xsd, base, derived->base_ns))
    return xsd_valid_chain(xsd, t, value, 0);
  // A simpleContent restriction's base is a complex type: the value must
  // fit the simple type of its content.
  const XsdComplexType *complex = xsd_find_complex_exact(xsd, base, derived->base_ns);
  return complex && complex->simple_content_type ? xsd_judge_captured(xsd, complex->simple_content_type, value) : -1;
}

// Names and notations are read with the namespaces in scope of the facet,
// which are gone by now: their values are left to validation.
bool needs_namespaces(const char *root) {
  return root && (std::strcmp(root, "xs:QName") == 0 || std::strcmp(root, "xs:NOTATION") == 0);
}

// Strings keep their white space; every other type collapses it.
bool keeps_space(const char *root) {
  return !root || std::strcmp(root, "xs:string") == 0 || std::strcmp(root, "xs:normalizedString") == 0 ||
         std::strcmp(root, "xs:anySimpleType") == 0;
}

// A value without its surrounding white space (cut at kValueSize).
struct XsdTrimmed {
  char text[kValueSize];
  explicit XsdTrimmed(const char *value) {
    while (is_xml_space(*value)) ++value;
    size_t length = std::strlen(value);
    while (length > 0 && is_xml_space(value[length - 1])) --length;
    if (length >= sizeof text) length = sizeof text - 1;
    std::memcpy(text, value, length);
    text[length] = '\0';
  }
};

int refuse(QuorvelXsd *xsd, const XsdSimpleType *t, const char *facet, const char *value, const char *why) {
  xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "%s: facet '%s' of type '%s' has value '%.120s', %s", facet, facet,
                t->name ? t->name : "(anonymous)", value, why);
  return -1;
}

int check_values(QuorvelXsd *xsd, const XsdSimpleType *t) {
  const char *root = xsd_builtin_root(xsd, t);
  if (t->variety != 0 || !t->base) return 0;
  if (needs_namespaces(root)) {
    for (const XsdEnumValue *e = t->enumeration; e; e = e->next)
      if (xsd_builtin_valid("xs:QName", XsdTrimmed(e->value).text) == 0)
        return refuse(xsd, t, "enumeration", e->value, "which is not a qualified name");
    return 0;
  }
  const XsdSimpleType *base_type = xsd_find_simple_qname(xsd, t->base, t->base_ns);
  struct Bound {
    const char *facet;
    const char *value;
    const char *base_value;  // an exclusive bound may repeat the base's own
  };
  const Bound bounds[] = {
      {"minInclusive", t->min_inclusive, nullptr},
      {"maxInclusive", t->max_inclusive, nullptr},
      {"minExclusive", t->min_exclusive, base_type ? base_type->min_exclusive : nullptr},
      {"maxExclusive", t->max_exclusive, base_type ? base_type->max_exclusive : nullptr},
  };
  for (const Bound &b : bounds) {
    if (!b.value || xsd_eq(b.value, b.base_value)) continue;
    if (valid_for_base(xsd, t, b.value, true) == 0)
      return refuse(xsd, t, b.facet, b.value, "which is not in the value space of its base type");
  }
  for (const XsdEnumValue *e = t->enumeration; e; e = e->next)
    if (valid_for_base(xsd, t, e->value, !keeps_space(root)) == 0)
      return refuse(xsd, t, "enumeration", e->value, "which is not in the value space of its base type");
  return 0;
}

// The value of a length facet the type's base has (given at or above it,
// or carried by the built-in type the chain starts from); -1 none.
int64_t inherited_length(const QuorvelXsd *xsd, const XsdSimpleType *t, int64_t XsdSimpleType::*facet) {
  constexpr int kMaxChain = 32;
  const XsdSimpleType *at = t;
  for (int step = 0; at && at->variety == 0 && step < kMaxChain; ++step) {
    const char *base = xsd_value_type_name(xsd, at->base);
    if (!base) return -1;
    if (xsd_is_builtin_name(base))
      return facet == &XsdSimpleType::min_length ? xsd_builtin_facets(base).min_length : -1;
    at = xsd_find_simple(xsd, base);
    if (at && at->length >= 0) return -1;  // length given above: no restated step
    if (at && at->*facet >= 0) return at->*facet;
  }
  return -1;
}

int check_lengths(QuorvelXsd *xsd, const XsdSimpleType *t) {
  if ((t->max_inclusive && t->max_exclusive) || (t->min_inclusive && t->min_exclusive)) {
    xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "%s: type '%s' gives both the inclusive and the exclusive bound in one step",
                  t->max_inclusive && t->max_exclusive ? "maxInclusive-maxExclusive" : "minInclusive-minExclusive",
                  t->name ? t->name : "(anonymous)");
    return -1;
  }
  // 1.0 takes length beside a minLength or maxLength only as a step restates
  // the one it inherits (length-minLength-maxLength.1.1.2 and 2.1.2)
  const int64_t min_length = t->min_length == inherited_length(xsd, t, &XsdSimpleType::min_length) ? -1 : t->min_length;
  const int64_t max_length = t->max_length == inherited_length(xsd, t, &XsdSimpleType::max_length) ? -1 : t->max_length;
  if (t->length >= 0 && (min_length >= 0 || max_length >= 0) && !xsd->version_11) {
    xsd_set_error_pos(xsd, t->line, t->column, kMessageSize,
                  "length-minLength-maxLength: type '%s' gives length beside minLength or maxLength in one step",
                  t->name ? t->name : "(anonymous)");
    return -1;
  }
  if (t->min_length >= 0 && t->max_length >= 0 && t->min_length > t->max_length) {
    xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "minLength-less-than-equal-to-maxLength: type '%s' has minLength %lld above maxLength %lld",
                  t->name ? t->name : "(anonymous)", static_cast<long long>(t->min_length),
                  static_cast<long long>(t->max_length));
    return -1;
  }
  if (t->total_digits >= 0 && t->fraction_digits > t->total_digits) {
    xsd_set_error_pos(xsd, t->line, t->column, kMessageSize,
                  "fractionDigits-totalDigits: type '%s' has fractionDigits %lld above totalDigits %lld",
                  t->name ? t->name : "(anonymous)", static_cast<long long>(t->fraction_digits),
                  static_cast<long long>(t->total_digits));
    return -1;
  }
  return 0;
}

XsdWhiteSpace own_white_space(const char *facet) {
  if (xsd_eq(facet, "preserve")) return kXsdPreserve;
  return xsd_eq(facet, "replace") ? kXsdReplace : kXsdCollapse;
}

constexpr const char *kWhiteSpaceNames[] = {"preserve", "replace", "collapse"};

// A whiteSpace facet may keep or tighten its base's normalization, never
// loosen it (collapse before replace before preserve).
int check_white_space(QuorvelXsd *xsd, const XsdSimpleType *t) {
  if (t->variety != 0 || !t->white_space || !t->base) return 0;
  XsdWhiteSpace base;
  if (xsd_is_builtin_name(t->base)) {
    base = xsd_builtin_white_space(t->base);
  } else if (const XsdSimpleType *base_type = xsd_find_simple_qname(xsd, t->base, t->base_ns)) {
    base = xsd_type_white_space(xsd, base_type);
  } else {
    return 0;
  }
  XsdWhiteSpace own = own_white_space(t->white_space);
  if (own >= base) return 0;
  xsd_set_error_pos(xsd, t->line, t->column, kMessageSize,
                    "whiteSpace-valid-restriction: type '%s' has whiteSpace '%s', looser than its base's '%s'",
                    t->name ? t->name : "(anonymous)", kWhiteSpaceNames[own], kWhiteSpaceNames[base]);
  return -1;
}

// The simple type a complex type's simple content has, past the types an
// extension captures without facets of their own (they add attributes only)
// and past the complex types with simple content such a type extends or
// restricts without a simpleType of its own. NULL with `name` set to the
// last name reached when that is not a simple type of the schema (a
// built-in one, or one not found).
const XsdSimpleType *content_simple_type(const QuorvelXsd *xsd, const XsdComplexType *type, const char **name) {
  *name = type->simple_content_type;
  const char *ns = nullptr;
  for (int step = 0; *name && step < 16; ++step) {
    const XsdSimpleType *t = ns ? xsd_find_simple_qname(xsd, *name, ns) : xsd_find_simple(xsd, *name);
    if (t) {
      if (t->variety != 0 || !t->base || xsd_simple_has_facets(t)) return t;
      *name = t->base;
      ns = t->base_ns;
      continue;
    }
    const XsdComplexType *complex = ns ? xsd_find_complex_qname(xsd, *name, ns) : xsd_find_complex(xsd, *name);
    if (!complex || !complex->simple_content_type) return nullptr;
    *name = complex->simple_content_type;
    ns = nullptr;
  }
  return nullptr;
}

// A simpleContent restriction that gives its own simpleType: that type is
// derived from the simple type of the base's content (XML Schema
// derivation-ok-restriction.5.1).
int check_own_content_type(QuorvelXsd *xsd, const XsdComplexType *type) {
  if (type->derivation != kXsdBlockRestriction || !type->simple_content_type || !type->base_type) return 0;
  const XsdSimpleType *own = xsd_find_simple(xsd, type->simple_content_type);
  if (!own || !own->base || std::strncmp(own->base, "base:", 5) != 0) return 0;
  const XsdComplexType *base = xsd_find_complex_exact(xsd, type->base_type, type->base_ns ? type->base_ns : "");
  if (!base || !base->simple_content_type) return 0;
  const char *base_content = nullptr;
  const XsdSimpleType *base_type = content_simple_type(xsd, base, &base_content);
  if (!base_content || xsd_eq(base_content, "xs:anySimpleType")) return 0;
  const XsdSimpleType *inline_type = xsd_find_simple(xsd, own->base);
  if (!inline_type) return 0;
  XsdDerivation derived = xsd_type_derives(xsd, own->base, inline_type->target_namespace, base_content,
                                           base_type ? base_type->target_namespace : nullptr, 0);
  if (derived == kXsdDerived) return 0;
  xsd_set_error_pos(xsd, own->line, own->column, kMessageSize,
                    "derivation-ok-restriction.5.1: the simpleType of complex type '%s' is not derived from the "
                    "content type '%s' of its base '%s'",
                    type->name ? type->name : "(anonymous)", base_content, type->base_type);
  return -1;
}

}  // namespace

int xsd_check_simple_facets(QuorvelXsd *xsd) {
  for (const XsdSimpleType *t = xsd->simple_types; t; t = t->next)
    if (check_lengths(xsd, t) != 0 || check_values(xsd, t) != 0 || check_white_space(xsd, t) != 0) return -1;
  for (const XsdComplexType *t = xsd->complex_types; t; t = t->next_sibling)
    if (check_own_content_type(xsd, t) != 0) return -1;
  return 0;
}
