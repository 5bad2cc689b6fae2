// The facets of one simple type.
#include <cstring>

#include "schema/xsd/values/pattern.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/values/value_order.h"

namespace {

bool is(const char *root, const char *name) { return root && std::strcmp(root, name) == 0; }

bool builtin_list(const char *root) {
  return is(root, "xs:NMTOKENS") || is(root, "xs:IDREFS") || is(root, "xs:ENTITIES");
}

int64_t count_items(const char *value) {
  int64_t items = 0;
  for (const char *p = value; *p;) {
    while (*p && xsd_space(static_cast<unsigned char>(*p))) ++p;
    if (!*p) break;
    ++items;
    while (*p && !xsd_space(static_cast<unsigned char>(*p))) ++p;
  }
  return items;
}

// The length of a value as the length facets count it: octets for the
// binary types, items for the built-in lists, characters otherwise.
int64_t value_length(const char *value, const char *root) {
  if (is(root, "xs:hexBinary")) {
    size_t digits = 0;
    for (const char *p = value; *p; ++p) digits += !xsd_space(static_cast<unsigned char>(*p));
    return static_cast<int64_t>(digits / 2);
  }
  if (is(root, "xs:base64Binary")) {
    size_t significant = 0, padding = 0;
    for (const char *p = value; *p; ++p) {
      if (*p == '=') ++padding;
      else if (!xsd_space(static_cast<unsigned char>(*p))) ++significant;
    }
    return static_cast<int64_t>((significant + padding) / 4 * 3 - padding);
  }
  if (builtin_list(root)) return count_items(value);
  int64_t characters = 0;
  for (const char *p = value; *p; ++p) characters += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  return characters;
}

bool within_length(const XsdSimpleType *t, int64_t length) {
  if (t->length >= 0 && length != t->length) return false;
  if (t->min_length >= 0 && length < t->min_length) return false;
  return t->max_length < 0 || length <= t->max_length;
}

// Bounds compare in the value space of the root type; a value that cannot
// be compared with a bound is outside it.
bool within_bounds(const XsdSimpleType *t, const char *value, XsdOrder order) {
  if (!t->min_inclusive && !t->min_exclusive && !t->max_inclusive && !t->max_exclusive) return true;
  if (order == XsdOrder::kNone) return true;
  auto compare = [&](const char *bound) { return xsd_compare_values(order, value, bound); };
  if (t->min_inclusive) {
    int c = compare(t->min_inclusive);
    if (c != 0 && c != 1) return false;
  }
  if (t->min_exclusive && compare(t->min_exclusive) != 1) return false;
  if (t->max_inclusive) {
    int c = compare(t->max_inclusive);
    if (c != 0 && c != -1) return false;
  }
  if (t->max_exclusive && compare(t->max_exclusive) != -1) return false;
  return true;
}

bool within_digits(const XsdSimpleType *t, const char *value) {
  if (t->total_digits < 0 && t->fraction_digits < 0) return true;
  int64_t total = 0, fraction = 0;
  if (!xsd_decimal_digits(value, &total, &fraction)) return true;  // not a decimal: the facets do not apply
  if (t->total_digits >= 0 && total > t->total_digits) return false;
  return t->fraction_digits < 0 || fraction <= t->fraction_digits;
}

bool enumerated(const XsdSimpleType *t, const char *value, XsdOrder order) {
  for (const XsdEnumValue *e = t->enumeration; e; e = e->next) {
    if (std::strcmp(e->value, value) == 0) return true;
    if (order != XsdOrder::kNone && xsd_compare_values(order, value, e->value) == 0) return true;
  }
  return false;
}

}  // namespace

int xsd_pattern_facet_valid(const XsdSimpleType *t, const char *value) {
  if (!t->pattern) return 1;
  // Patterns are compiled when the type is captured; one that did not
  // compile matches nothing.
  return t->compiled_pattern ? xsd_pattern_matches(t->compiled_pattern, value) : 0;
}

int xsd_simple_valid(const QuorvelXsd *xsd, const XsdSimpleType *t, const char *value, const char *root) {
  if (!t || !value) return 0;
  // An unknown built-in name (row -1) passes, as every non-zero verdict does.
  if (t->base_builtin > 0 && xsd_builtin_valid_row_for(xsd, t->base_builtin - 1, value) == 0) return 0;
  if (!xsd_pattern_facet_valid(t, value)) return 0;
  // Only enumerations and bounds compare values by their type's order.
  const bool bounded = t->min_inclusive || t->min_exclusive || t->max_inclusive || t->max_exclusive;
  const XsdOrder order = t->enumeration || bounded ? xsd_order_of(root) : XsdOrder::kNone;
  if (t->enumeration && !enumerated(t, value, order)) return 0;
  // Length facets do not constrain QName and NOTATION values.
  if ((t->length >= 0 || t->min_length >= 0 || t->max_length >= 0) && !is(root, "xs:QName") &&
      !is(root, "xs:NOTATION") && !within_length(t, value_length(value, root)))
    return 0;
  if (!within_bounds(t, value, order)) return 0;
  return within_digits(t, value) ? 1 : 0;
}

int xsd_list_facets_valid(const XsdSimpleType *t, const char *value) {
  if (!t || !value) return 0;
  if (!xsd_pattern_facet_valid(t, value)) return 0;
  if (t->enumeration && !enumerated(t, value, XsdOrder::kNone)) return 0;
  return within_length(t, count_items(value)) ? 1 : 0;
}
