// The XML Schema integer types as RELAX NG datatypes: the lexical form
// (white space collapsed, an optional sign, decimal digits) and the bounds
// of each type, compared as digit strings so that no value is too long.
#include <cstring>

#include "schema/relaxng/rng_validate.h"

namespace qv {
namespace {

struct IntegerType {
  const char *name;
  const char *min;  // NULL: unbounded
  const char *max;
};

constexpr IntegerType kIntegerTypes[] = {
    {"integer", nullptr, nullptr},
    {"nonNegativeInteger", "0", nullptr},
    {"positiveInteger", "1", nullptr},
    {"nonPositiveInteger", nullptr, "0"},
    {"negativeInteger", nullptr, "-1"},
    {"long", "-9223372036854775808", "9223372036854775807"},
    {"int", "-2147483648", "2147483647"},
    {"short", "-32768", "32767"},
    {"byte", "-128", "127"},
    {"unsignedLong", "0", "18446744073709551615"},
    {"unsignedInt", "0", "4294967295"},
    {"unsignedShort", "0", "65535"},
    {"unsignedByte", "0", "255"},
};

// An integer as sign and significant digits (no leading zeros; zero has
// no digits and is never negative).
struct IntegerValue {
  bool negative = false;
  const char *digits = nullptr;
  size_t count = 0;
};

// Reads the whole text, surrounding white space allowed; false when it is
// not an integer.
bool read_integer(const char *text, size_t length, IntegerValue &out) {
  const char *p = text;
  const char *end = text + length;
  while (p < end && rng_is_space(static_cast<unsigned char>(*p))) ++p;
  while (end > p && rng_is_space(static_cast<unsigned char>(end[-1]))) --end;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end) return false;
  for (const char *d = p; d < end; ++d)
    if (*d < '0' || *d > '9') return false;
  while (p < end && *p == '0') ++p;
  out.digits = p;
  out.count = static_cast<size_t>(end - p);
  out.negative = negative && out.count > 0;
  return true;
}

// <0, 0, >0 as a is below, equal to or above b.
int compare(const IntegerValue &a, const IntegerValue &b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int magnitude = 0;
  if (a.count != b.count) {
    magnitude = a.count < b.count ? -1 : 1;
  } else if (a.count > 0) {
    magnitude = std::memcmp(a.digits, b.digits, a.count);
    magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
  }
  return a.negative ? -magnitude : magnitude;
}

const IntegerType *integer_type(const char *type) {
  if (type == nullptr) return nullptr;
  for (const IntegerType &row : kIntegerTypes)
    if (std::strcmp(row.name, type) == 0) return &row;
  return nullptr;
}

bool within(const IntegerType &row, const IntegerValue &value) {
  IntegerValue bound;
  if (row.min != nullptr && read_integer(row.min, std::strlen(row.min), bound) && compare(value, bound) < 0)
    return false;
  if (row.max != nullptr && read_integer(row.max, std::strlen(row.max), bound) && compare(value, bound) > 0)
    return false;
  return true;
}

}  // namespace

bool rng_is_integer_type(const char *type) { return integer_type(type) != nullptr; }

bool rng_integer_type_accepts(const char *type, const char *text, size_t length) {
  const IntegerType *row = integer_type(type);
  IntegerValue value;
  return row != nullptr && read_integer(text, length, value) && within(*row, value);
}

bool rng_integers_equal(const char *a, size_t a_length, const char *b, size_t b_length) {
  IntegerValue left;
  IntegerValue right;
  return read_integer(a, a_length, left) && read_integer(b, b_length, right) && compare(left, right) == 0;
}

}  // namespace qv
