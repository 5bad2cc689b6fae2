// Facets of a restriction against the facets it inherits (XML Schema
// Datatypes 4.3: length, minLength, maxLength, totalDigits, fractionDigits
// and the four bounds each a valid restriction of the base's), and the
// bounds of one type in order with each other.
#include <cstring>

#include "schema/xsd/checks/builtin_facets.h"
#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/values/value_order.h"

namespace {

constexpr size_t kMessageSize = 400;
// Caps the walk up the base chain so that bases referring to each other in a circle still end it;
// a facet given more than 32 types up counts as absent.
constexpr int kMaxChain = 32;

// Gives the next type up only while it is one the schema itself defines. Lists, unions and types
// resting directly on a built-in yield NULL, so the facets of built-ins have to be fetched
// separately by the two checks.
const XsdSimpleType *base_of(const QuorvelXsd *xsd, const XsdSimpleType *t) {
  const char *base = t->variety == 0 ? xsd_value_type_name(xsd, t->base) : nullptr;
  return base && !xsd_is_builtin_name(base) ? xsd_find_simple(xsd, base) : nullptr;
}

// The nearest value of a facet given at or above `t`.
template <typename Value>
Value inherited(const QuorvelXsd *xsd, const XsdSimpleType *t, Value XsdSimpleType::*facet, Value absent) {
  // The walk begins at `t` itself, so callers pass the base and not the type under check. The
  // nearest value wins: with maxLength 5 on the base and 9 on its own base, 5 is returned. A NULL
  // `t` gives `absent` at once.
  for (int step = 0; t && step < kMaxChain; ++step, t = base_of(xsd, t))
    if (t->*facet != absent) return t->*facet;
  return absent;
}

const char *name_of(const XsdSimpleType *t) { return t->name ? t->name : "(anonymous)"; }

int refuse_count(QuorvelXsd *xsd, const XsdSimpleType *t, const char *facet, int64_t value, const char *relation,
                 const char *base_facet, int64_t base_value) {
  xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "%s-valid-restriction: facet '%s' of type '%s' is %lld, which is not %s the %s %lld of its base",
                facet, facet, name_of(t), static_cast<long long>(value), relation, base_facet,
                static_cast<long long>(base_value));
  return -1;
}

// `base` may be NULL, when the type derives straight from a built-in; then only the built-in
// minLength can still constrain it.
int check_counts(QuorvelXsd *xsd, const XsdSimpleType *t, const XsdSimpleType *base) {
  struct Rule {
    const char *facet;
    int64_t XsdSimpleType::*own;
    const char *base_facet;
    int64_t XsdSimpleType::*inherited_facet;
    int relation;  // -1 own <= base, 1 own >= base, 0 equal
  };
  // Rows that pair different facets catch a clash the same-name row cannot see: a minLength of 5
  // over a base that gives only maxLength 3 fails because 5 is not at most 3. The first row that
  // fails is the one reported.
  const Rule rules[] = {
      {"length", &XsdSimpleType::length, "length", &XsdSimpleType::length, 0},
      {"length", &XsdSimpleType::length, "minLength", &XsdSimpleType::min_length, 1},
      {"length", &XsdSimpleType::length, "maxLength", &XsdSimpleType::max_length, -1},
      {"minLength", &XsdSimpleType::min_length, "minLength", &XsdSimpleType::min_length, 1},
      {"minLength", &XsdSimpleType::min_length, "maxLength", &XsdSimpleType::max_length, -1},
      {"minLength", &XsdSimpleType::min_length, "length", &XsdSimpleType::length, -1},
      {"maxLength", &XsdSimpleType::max_length, "maxLength", &XsdSimpleType::max_length, -1},
      {"maxLength", &XsdSimpleType::max_length, "minLength", &XsdSimpleType::min_length, 1},
      {"maxLength", &XsdSimpleType::max_length, "length", &XsdSimpleType::length, 1},
      {"totalDigits", &XsdSimpleType::total_digits, "totalDigits", &XsdSimpleType::total_digits, -1},
      {"fractionDigits", &XsdSimpleType::fraction_digits, "fractionDigits", &XsdSimpleType::fraction_digits, -1},
      {"fractionDigits", &XsdSimpleType::fraction_digits, "totalDigits", &XsdSimpleType::total_digits, -1},
  };
  for (const Rule &r : rules) {
    int64_t own = t->*r.own;
    // Negative marks a facet not given, whereas 0 is a real value and is compared.
    if (own < 0) continue;
    int64_t from_base = inherited<int64_t>(xsd, base, r.inherited_facet, -1);
    // Only minLength falls back to the built-in base, and only when no type in the chain gives
    // one. If the built-in's minimum is 1, a length or maxLength of 0 is refused here.
    if (from_base < 0 && r.inherited_facet == &XsdSimpleType::min_length)
      from_base = xsd_builtin_facets(xsd_builtin_base_of(xsd, t)).min_length;
    if (from_base < 0) continue;
    bool ok = r.relation == 0 ? own == from_base : r.relation < 0 ? own <= from_base : own >= from_base;
    if (!ok)
      return refuse_count(xsd, t, r.facet, own, r.relation == 0 ? "equal to" : r.relation < 0 ? "at most" : "at least",
                          r.base_facet, from_base);
  }
  return 0;
}

// The values index kBoundNames and kBoundFields, so all three must keep the same order.
enum Bound { kMinInclusive, kMaxInclusive, kMinExclusive, kMaxExclusive };
constexpr const char *kBoundNames[] = {"minInclusive", "maxInclusive", "minExclusive", "maxExclusive"};
constexpr char *XsdSimpleType::*kBoundFields[] = {&XsdSimpleType::min_inclusive, &XsdSimpleType::max_inclusive,
                                                  &XsdSimpleType::min_exclusive, &XsdSimpleType::max_exclusive};

// What `a` (a bound of the derived type or of this type) must be beside
// `b`: the comparison results allowed, as a mask of 1 << (result + 1).
struct BoundRule {
  Bound a;
  Bound b;
  unsigned allowed;
};
// These are 1 << (result + 1) for the results -1, 0 and 1, so a rule can allow several outcomes by
// or-ing them.
constexpr unsigned kLess = 1, kEqual = 2, kGreater = 4;

// Against the base's bounds.
constexpr BoundRule kAgainstBase[] = {
    {kMinInclusive, kMinInclusive, kEqual | kGreater}, {kMinInclusive, kMinExclusive, kGreater},
    {kMinInclusive, kMaxInclusive, kLess | kEqual},    {kMinInclusive, kMaxExclusive, kLess},
    {kMaxInclusive, kMaxInclusive, kLess | kEqual},    {kMaxInclusive, kMaxExclusive, kLess},
    {kMaxInclusive, kMinInclusive, kEqual | kGreater}, {kMaxInclusive, kMinExclusive, kGreater},
    {kMinExclusive, kMinExclusive, kEqual | kGreater}, {kMinExclusive, kMinInclusive, kEqual | kGreater},
    {kMinExclusive, kMaxInclusive, kLess},             {kMinExclusive, kMaxExclusive, kLess},
    {kMaxExclusive, kMaxExclusive, kLess | kEqual},    {kMaxExclusive, kMaxInclusive, kLess | kEqual},
    {kMaxExclusive, kMinInclusive, kGreater},          {kMaxExclusive, kMinExclusive, kGreater},
};
// Within one type.
constexpr BoundRule kWithinType[] = {
    {kMinInclusive, kMaxInclusive, kLess | kEqual},
    {kMinExclusive, kMaxExclusive, kLess | kEqual},
    {kMinInclusive, kMaxExclusive, kLess},
    {kMinExclusive, kMaxInclusive, kLess},
};

// A result of 2 would come out as kGreater, so callers must test for it before asking for the bit.
unsigned result_bit(int compared) { return compared < 0 ? kLess : compared == 0 ? kEqual : kGreater; }

int check_bounds(QuorvelXsd *xsd, const XsdSimpleType *t, const XsdSimpleType *base) {
  // The order comes from the built-in type at the root of the derivation; without one, literals
  // cannot be ranked and no bound is checked.
  XsdOrder order = xsd_order_of(xsd_builtin_root(xsd, t));
  if (order == XsdOrder::kNone) return 0;
  // Compares only bounds written on this type. For minInclusive 10 beside maxInclusive 5 the
  // result bit is 4, the mask is 1 | 2 = 3, and 4 & 3 is 0, so the type is refused.
  for (const BoundRule &r : kWithinType) {
    const char *a = t->*kBoundFields[r.a];
    const char *b = t->*kBoundFields[r.b];
    if (!a || !b) continue;
    int compared = xsd_compare_values(order, a, b);
    if (compared != 2 && !(r.allowed & result_bit(compared))) {
      xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "%s-less-than-%s: type '%s' has %s '%.80s' beside %s '%.80s'", kBoundNames[r.a],
                    kBoundNames[r.b], name_of(t), kBoundNames[r.a], a, kBoundNames[r.b], b);
      return -1;
    }
  }
  const XsdBuiltinFacets builtin = xsd_builtin_facets(xsd_builtin_base_of(xsd, t));
  // Each own bound meets every kind of bound the base has. A maxInclusive of 10 under a base
  // maxExclusive of 10 compares equal, but that row allows only kLess, since 10 itself lies
  // outside the base's range; a maxExclusive of 10 would pass.
  for (const BoundRule &r : kAgainstBase) {
    const char *a = t->*kBoundFields[r.a];
    if (!a) continue;
    const char *b = base ? inherited<char *>(xsd, base, kBoundFields[r.b], nullptr) : nullptr;
    // the bounds a built-in integer type carries stand behind the chain
    if (!b && r.b == kMinInclusive) b = builtin.min_inclusive;
    // With 127 as the built-in maximum, as for xs:byte, a maxInclusive of 200 is refused even
    // though no schema type above sets a bound.
    if (!b && r.b == kMaxInclusive) b = builtin.max_inclusive;
    if (!b) continue;
    int compared = xsd_compare_values(order, a, b);
    if (compared != 2 && !(r.allowed & result_bit(compared))) {
      xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "%s-valid-restriction: facet '%s' of type '%s' is '%.80s', beyond the %s '%.80s' of its base",
                    kBoundNames[r.a], kBoundNames[r.a], name_of(t), a, kBoundNames[r.b], b);
      return -1;
    }
  }
  return 0;
}

}  // namespace

// Stops at the first fault, returning -1 with the error already set; 0 means every restriction
// passed.
int xsd_check_facet_restriction(QuorvelXsd *xsd) {
  for (const XsdSimpleType *t = xsd->simple_types; t; t = t->next) {
    if (t->variety != 0) continue;
    const XsdSimpleType *base = base_of(xsd, t);
    // Both checks run even when `base` is NULL, because built-in facets and the order of the
    // type's own bounds still apply.
    if (check_counts(xsd, t, base) != 0 || check_bounds(xsd, t, base) != 0) return -1;
  }
  return 0;
}
