// The facets of one simple type.
#include <cstring>

#include "schema/xsd/pattern.h"
#include "schema/xsd/simple_types.h"
#include "schema/xsd/support.h"

namespace {

// Length in the unit the length facets use: octets for the two binary types, bytes of the string
// for the rest, also when root is NULL. The hexBinary value "0FB7" has length 2.
int64_t value_length(const char *value, const char *root) {
  size_t n = std::strlen(value);
  if (root && std::strcmp(root, "xs:hexBinary") == 0) return static_cast<int64_t>(n / 2);
  if (root && std::strcmp(root, "xs:base64Binary") == 0) {
    while (n && value[n - 1] == '=') --n;
    // Each full group of four characters stands for three octets, and a rest of three or two adds
    // two or one. "TWE=" loses its padding, leaves n = 3 and gives 0 + 2 = 2; "TQ==" gives 1.
    int64_t octets = static_cast<int64_t>(n / 4 * 3);
    if (n % 4 == 3) octets += 2;
    if (n % 4 == 2) octets += 1;
    return octets;
  }
  return static_cast<int64_t>(n);
}

bool within_bounds(const XsdSimpleType *t, const char *value) {
  if (!t->min_inclusive && !t->min_exclusive && !t->max_inclusive && !t->max_exclusive) return true;
  double v = 0;
  if (!xsd_read_double(value, &v)) return true;  // not a number: bounds do not apply
  // A bound reads as its leading number (0 when none), as strtod reads it.
  auto bound = [](const char *text) {
    double b = 0;
    xsd_strtod(text, &b);
    return b;
  };
  // The tests are written as negated comparisons so that a NaN on either side fails the bound; v <
  // bound would let it through.
  if (t->min_inclusive && !(v >= bound(t->min_inclusive))) return false;
  if (t->min_exclusive && !(v > bound(t->min_exclusive))) return false;
  if (t->max_inclusive && !(v <= bound(t->max_inclusive))) return false;
  if (t->max_exclusive && !(v < bound(t->max_exclusive))) return false;
  return true;
}

bool within_digits(const XsdSimpleType *t, const char *value) {
  // A negative total_digits means the facet is not set.
  if (t->total_digits < 0) return true;
  int64_t total = 0, fraction = 0;
  bool after_point = false;
  for (const char *p = value; *p; ++p) {
    if (*p == '.' && !after_point) {
      after_point = true;
    } else if (*p >= '0' && *p <= '9') {
      ++total;
      if (after_point) ++fraction;
    }
  }
  if (total > t->total_digits) return false;
  return t->fraction_digits < 0 || fraction <= t->fraction_digits;
}

}  // namespace

int xsd_pattern_facet_valid(const XsdSimpleType *t, const char *value) {
  if (!t->pattern) return 1;
  // Patterns are compiled when the type is captured; one that did not
  // compile matches nothing.
  return t->compiled_pattern ? xsd_pattern_matches(t->compiled_pattern, value) : 0;
}

// Tests only the facets held by `t` itself, and the first one that fails decides. `root` matters
// only to the length facets, where it selects how the length is counted.
int xsd_simple_valid(const XsdSimpleType *t, const char *value, const char *root) {
  if (!t || !value) return 0;
  // An unknown built-in name (row -1) passes, as every non-zero verdict does.
  if (t->base_builtin > 0 && xsd_builtin_valid_row(t->base_builtin - 1, value) == 0) return 0;
  if (!xsd_pattern_facet_valid(t, value)) return 0;
  if (t->enumeration) {
    bool found = false;
    // One equal value is enough, and the comparison is by exact string.
    for (const XsdEnumValue *e = t->enumeration; e && !found; e = e->next) found = std::strcmp(e->value, value) == 0;
    if (!found) return 0;
  }
  // A negative facet is unset while 0 is a real limit: a max_length of 0 accepts only a value of
  // length zero. The length is worked out only when one of the three is set.
  if (t->length >= 0 || t->min_length >= 0 || t->max_length >= 0) {
    int64_t length = value_length(value, root);
    if (t->length >= 0 && length != t->length) return 0;
    if (t->min_length >= 0 && length < t->min_length) return 0;
    if (t->max_length >= 0 && length > t->max_length) return 0;
  }
  if (!within_bounds(t, value)) return 0;
  return within_digits(t, value) ? 1 : 0;
}
