// The typed reading of a sort or merge key's value (XSLT 2.0 and later):
// a number, or a date, time or duration ordered by a number of its own
// family, so that keys of one such type compare by value, not as text.
#pragma once

#include "xpath/values/result.h"

struct XsltTypedKey {
  double number;      // the number, or the order of a date, time or duration
  bool typed_number;  // the value is a number
  const char *family; // the type of a date, time or duration value
  bool unordered;     // that type has no order (xs:duration)
};

// A number result, or a set of one typed numeric item; else a date, time
// or duration; else nothing is set.
void xslt_read_typed_key(const QuorvelXPathResult *result, XsltTypedKey *key);

// Numbers in ascending order, NaN first.
int xslt_compare_key_numbers(double a, double b);

// Whether two typed readings compare by their numbers.
inline bool xslt_keys_compare_by_number(const XsltTypedKey &a, const XsltTypedKey &b) {
  return (a.typed_number && b.typed_number) || (a.family != nullptr && a.family == b.family);
}
