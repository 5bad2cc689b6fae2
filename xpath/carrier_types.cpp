// Atomic type families and the letters their carriers use.
#include <cstring>

#include "xpath/atomic_types.h"
#include "xpath/carrier_format.h"
#include "xpath/carrier_text.h"

namespace {

// Maps atomic type names to the one-letter marks of their carriers and to lasting name pointers.
// Both family lookups walk the same table with exact string comparison, prefix included; the
// numeric types are kept apart, with a mark function of their own.
struct FamilyRow {
  const char *type_name;
  char letter;
};

// Names may share a letter: the three duration types do, so the letter alone does not tell them
// apart.
constexpr FamilyRow xq_family_table[] = {
    {"xs:dateTime", kCarrierDateTime},       {"xs:date", kCarrierDate},
    {"xs:time", kCarrierTime},               {"xs:gYear", kCarrierGYear},
    {"xs:gYearMonth", kCarrierGYearMonth},   {"xs:gMonthDay", kCarrierGMonthDay},
    {"xs:gDay", kCarrierGDay},               {"xs:gMonth", kCarrierGMonth},
    {"xs:hexBinary", kCarrierHexBinary},     {"xs:base64Binary", kCarrierBase64Binary},
    {"xs:QName", kCarrierQName},             {"xs:duration", kCarrierDuration},
    {"xs:yearMonthDuration", kCarrierDuration}, {"xs:dayTimeDuration", kCarrierDuration},
    {"xs:untypedAtomic", kCarrierUntypedAtomic},
};

constexpr const char *kNumberTypes[] = {"xs:float", "xs:decimal", "xs:double", "xs:integer"};

}  // namespace

char xq_atomic_family_mark(const char *type_name) {
  if (!type_name) return 0;
  for (const FamilyRow &row : xq_family_table)
    if (std::strcmp(row.type_name, type_name) == 0) return row.letter;
  return 0;
}

// A name found in either table comes back as the table's own literal, which stays valid after the
// caller's type_name is gone.
const char *xq_atomic_type_stable(const char *type_name) {
  if (!type_name) return nullptr;
  for (const FamilyRow &row : xq_family_table)
    if (std::strcmp(row.type_name, type_name) == 0) return row.type_name;
  for (const char *name : kNumberTypes)
    if (std::strcmp(name, type_name) == 0) return name;
  // A plain string carries no type name.
  return std::strcmp(type_name, "xs:string") == 0 ? nullptr : xpath_atomic_type_name(type_name);
}

char xq_number_mark(const char *type_name) {
  if (type_name) {
    if (std::strcmp(type_name, "xs:float") == 0) return kCarrierFloat;
    if (std::strcmp(type_name, "xs:decimal") == 0) return kCarrierDecimal;
    if (std::strcmp(type_name, "xs:double") == 0) return kCarrierDouble;
  }
  // xs:integer ends here, along with NULL and any name not tested above.
  return kCarrierNumber;
}
