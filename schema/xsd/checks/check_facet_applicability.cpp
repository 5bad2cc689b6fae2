// Which constraining facets a simple type may carry (XML Schema Datatypes
// 4.1.5 and the fundamental facets of each primitive): a facet that its
// variety or primitive type does not take is an error, and so is a facet
// value that differs from one the built-in types fix (fractionDigits 0 for
// the integers).
#include <cstring>
#include <string_view>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"

namespace {

constexpr size_t kMessageSize = 300;
constexpr int kMaxChain = 32;

enum Facet : unsigned {
  kLength = 1u << 0,
  kBounds = 1u << 1,
  kDigits = 1u << 2,
  kWhiteSpace = 1u << 3,
  kEnumeration = 1u << 4,
};

// The facets of each family beside pattern (which every type takes).
enum Family : unsigned {
  kStringLike = kLength | kWhiteSpace | kEnumeration,   // also lists and the built-in lists
  kOrdered = kBounds | kWhiteSpace | kEnumeration,      // floats, dates, times and durations
  kDecimal = kBounds | kDigits | kWhiteSpace | kEnumeration,
  kBoolean = kWhiteSpace,
  kUnion = kEnumeration,
  kAny = kLength | kBounds | kDigits | kWhiteSpace | kEnumeration,
  kNone = 0,
};

constexpr std::string_view kDecimals[] = {
    "decimal", "integer", "nonNegativeInteger", "positiveInteger", "nonPositiveInteger", "negativeInteger", "long",
    "int", "short", "byte", "unsignedLong", "unsignedInt", "unsignedShort", "unsignedByte"};
constexpr std::string_view kOrderedTypes[] = {
    "float", "double", "date", "gYearMonth", "gYear", "gMonthDay", "gMonth", "gDay", "dateTime", "dateTimeStamp",
    "time", "duration", "dayTimeDuration", "yearMonthDuration"};

template <size_t N>
bool listed(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

unsigned builtin_family(const char *name) {
  std::string_view local(name + 3);
  if (local == "boolean") return kBoolean;
  if (listed(local, kDecimals)) return kDecimal;
  if (listed(local, kOrderedTypes)) return kOrdered;
  // The ur-types take no constraining facet (a simple type restricts them
  // only through the simple content of a complex type).
  if (local == "anySimpleType" || local == "anyAtomicType") return kNone;
  if (xsd_builtin_row(name) < 0) return kAny;
  return kStringLike;
}

// The facet family of the type's variety and primitive; *integer tells
// whether it derives from xs:integer.
unsigned family_of(const QuorvelXsd *xsd, const XsdSimpleType *t, bool *integer) {
  *integer = false;
  for (int step = 0; t && step < kMaxChain; ++step) {
    if (t->variety == 1) return kStringLike;
    if (t->variety == 2) return kUnion;
    const char *base = xsd_value_type_name(xsd, t->base);
    if (!base) return kAny;
    if (xsd_is_builtin_name(base)) {
      unsigned family = builtin_family(base);
      *integer = family == kDecimal && std::strcmp(base, "xs:decimal") != 0;
      return family;
    }
    t = xsd_find_simple(xsd, base);
  }
  return kAny;
}

int refuse(QuorvelXsd *xsd, const XsdSimpleType *t, const char *facet, const char *why) {
  xsd_set_error_pos(xsd, t->line, t->column, kMessageSize, "cos-applicable-facets: facet '%s' of type '%s' %s", facet,
                t->name ? t->name : "(anonymous)", why);
  return -1;
}

int check_type(QuorvelXsd *xsd, const XsdSimpleType *t) {
  bool integer = false;
  unsigned family = family_of(xsd, t, &integer);
  struct Present {
    const char *facet;
    bool given;
    unsigned needs;
  };
  const Present facets[] = {
      {"length", t->length >= 0, kLength},
      {"minLength", t->min_length >= 0, kLength},
      {"maxLength", t->max_length >= 0, kLength},
      {"minInclusive", t->min_inclusive != nullptr, kBounds},
      {"maxInclusive", t->max_inclusive != nullptr, kBounds},
      {"minExclusive", t->min_exclusive != nullptr, kBounds},
      {"maxExclusive", t->max_exclusive != nullptr, kBounds},
      {"totalDigits", t->total_digits >= 0, kDigits},
      {"fractionDigits", t->fraction_digits >= 0, kDigits},
      {"whiteSpace", t->white_space != nullptr, kWhiteSpace},
      {"enumeration", t->enumeration != nullptr, kEnumeration},
  };
  for (const Present &f : facets)
    if (f.given && !(family & f.needs))
      return refuse(xsd, t, f.facet, "is not applicable to its variety or primitive type");
  if (integer && t->fraction_digits > 0)
    return refuse(xsd, t, "fractionDigits", "must be 0 for a type derived from xs:integer");
  return 0;
}

}  // namespace

int xsd_check_facet_applicability(QuorvelXsd *xsd) {
  for (const XsdSimpleType *t = xsd->simple_types; t; t = t->next)
    if (check_type(xsd, t) != 0) return -1;
  return 0;
}
