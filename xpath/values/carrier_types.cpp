// Atomic type families and the letters their carriers use.
#include <cstring>

#include "xpath/values/atomic_types.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/pseudo_node.h"

namespace {

// Maps between XSD type names and the kind letters of carrier texts, in both directions. One table
// serves the two lookups, while numbers, booleans and plain strings are handled in code because
// their type depends on more than a table row. Where the letter is too coarse to show a type,
// xq_derived_type_code works out a code that xq_carrier_keep_type stores on the carrier, and
// xq_item_type_name consults that code before it falls back to the text.
struct FamilyRow {
  const char *type_name;
  char letter;
};

// Row order matters: several names share a letter and the lookup by letter takes the first match.
// xs:dateTime must stay ahead of xs:dateTimeStamp, and xs:duration ahead of its two subtypes, so
// that a letter alone names the general type.
constexpr FamilyRow xq_family_table[] = {
    {"xs:dateTime", kCarrierDateTime},       {"xs:date", kCarrierDate},
    {"xs:time", kCarrierTime},               {"xs:gYear", kCarrierGYear},
    {"xs:gYearMonth", kCarrierGYearMonth},   {"xs:gMonthDay", kCarrierGMonthDay},
    {"xs:gDay", kCarrierGDay},               {"xs:gMonth", kCarrierGMonth},
    {"xs:hexBinary", kCarrierHexBinary},     {"xs:base64Binary", kCarrierBase64Binary},
    {"xs:QName", kCarrierQName},             {"xs:duration", kCarrierDuration},
    {"xs:yearMonthDuration", kCarrierDuration}, {"xs:dayTimeDuration", kCarrierDuration},
    {"xs:untypedAtomic", kCarrierUntypedAtomic}, {"xs:anyURI", kCarrierAnyUri},
    {"xs:dateTimeStamp", kCarrierDateTime},
};

constexpr const char *kNumberTypes[] = {"xs:float", "xs:decimal", "xs:double", "xs:integer"};

}  // namespace

// Numbers, xs:boolean and xs:string have no row and give 0, the same as NULL or an unknown name.
char xq_atomic_family_mark(const char *type_name) {
  if (!type_name) return 0;
  for (const FamilyRow &row : xq_family_table)
    if (std::strcmp(row.type_name, type_name) == 0) return row.letter;
  return 0;
}

// Compares by content but returns the static string, so the result outlives the caller's buffer.
const char *xq_atomic_type_stable(const char *type_name) {
  if (!type_name) return nullptr;
  for (const FamilyRow &row : xq_family_table)
    if (std::strcmp(row.type_name, type_name) == 0) return row.type_name;
  for (const char *name : kNumberTypes)
    if (std::strcmp(name, type_name) == 0) return name;
  // A plain string carries no type name.
  return std::strcmp(type_name, "xs:string") == 0 ? nullptr : xpath_atomic_type_name(type_name);
}

// xs:integer gets the general number letter too; xq_carrier_type_name recovers it later from the
// digits.
char xq_number_mark(const char *type_name) {
  if (type_name) {
    if (std::strcmp(type_name, "xs:float") == 0) return kCarrierFloat;
    if (std::strcmp(type_name, "xs:decimal") == 0) return kCarrierDecimal;
    if (std::strcmp(type_name, "xs:double") == 0) return kCarrierDouble;
  }
  return kCarrierNumber;
}

const char *xq_carrier_type_name(const char *text) {
  switch (char letter = carrier_letter(text)) {
    case 0: return "xs:string";
    case kCarrierBoolean: return "xs:boolean";
    case kCarrierDouble: return "xs:double";
    case kCarrierDecimal: return "xs:decimal";
    // The float letter is shared with functions, which are not atomic values and so have no type
    // name.
    case kCarrierFloat: return carrier_is_function(text) ? nullptr : "xs:float";
    case kCarrierNumber: {
      // Numbers without a type of their own: an integer when the text is one.
      const char *digits = text + 2 + (text[2] == '-');
      if (*digits == '\0') return "xs:double";
      for (; *digits != '\0'; ++digits)
        if (*digits < '0' || *digits > '9') return "xs:double";
      return "xs:integer";
    }
    case kCarrierDate:
      return text[2] == '\0' ? nullptr : "xs:date";  // bare: the empty sequence
    default:
      // Letters outside the table, such as those of maps and node references, fall through to
      // NULL.
      for (const FamilyRow &row : xq_family_table)
        if (row.letter == letter) return row.type_name;
      return nullptr;
  }
}

const char *xq_item_type_name(const QuorvelNode *item) {
  if (item == nullptr || item->kind != QUORVEL_NODE_ITEM) return nullptr;
  const XPathItemCarrier *carrier = as_carrier(item);
  // The stored code goes first because it is the narrower answer: a carrier with text "5" marked
  // as xs:byte would otherwise report xs:integer.
  if (const char *derived = xpath_atomic_type_of_code(carrier->derived_type)) return derived;
  return xq_carrier_type_name(carrier->text);
}

// With a text that shows xs:integer, xs:byte yields its code, xs:integer yields 0 because nothing
// is added, and xs:date yields 0 because it does not derive from the shown type. A text with no
// atomic type also yields 0.
uint8_t xq_derived_type_code(const char *text, const char *type_name) {
  if (text == nullptr || type_name == nullptr) return 0;
  const char *shown = xq_carrier_type_name(text);
  if (shown == nullptr || std::strcmp(shown, type_name) == 0) return 0;
  // Only a type derived from the one the text shows narrows it.
  return xpath_atomic_derives(type_name, shown) ? xpath_atomic_type_code(type_name) : 0;
}

void xq_carrier_keep_type(QuorvelNode *carrier, const char *type_name) {
  if (carrier == nullptr || carrier->kind != QUORVEL_NODE_ITEM) return;
  // The field is overwritten on each call, so passing NULL or a type the text already shows clears
  // a code set earlier.
  as_carrier(carrier)->derived_type = xq_derived_type_code(as_carrier(carrier)->text, type_name);
}
