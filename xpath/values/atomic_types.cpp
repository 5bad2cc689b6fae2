// The derivation tree of the built-in atomic types (XML Schema Part 2 §3,
// XPath 3.1 §2.5.1), as a table of (type, base) read by a loop.
#include "xpath/values/atomic_types.h"

namespace {

using std::string_view;

// The name is a plain C string because xpath_atomic_type_name and xpath_atomic_type_of_code hand
// it out as one. The base is text too, and is looked up again with find to climb the tree.
struct AtomicRow {
  const char *name;
  string_view base;  // empty for xs:anyAtomicType
};

// Row order matters: a type's code is its position plus one, so xs:anyAtomicType is 1,
// xs:untypedAtomic 2 and xs:string 3. A row put in the middle or removed shifts the codes of those
// after it. Each base must itself be a row, or the climb in xpath_atomic_derives ends early.
constexpr AtomicRow kAtomicTypes[] = {
    {"xs:anyAtomicType", ""},
    {"xs:untypedAtomic", "xs:anyAtomicType"},
    {"xs:string", "xs:anyAtomicType"},
    {"xs:normalizedString", "xs:string"},
    {"xs:token", "xs:normalizedString"},
    {"xs:language", "xs:token"},
    {"xs:NMTOKEN", "xs:token"},
    {"xs:Name", "xs:token"},
    {"xs:NCName", "xs:Name"},
    {"xs:ID", "xs:NCName"},
    {"xs:IDREF", "xs:NCName"},
    {"xs:ENTITY", "xs:NCName"},
    {"xs:boolean", "xs:anyAtomicType"},
    {"xs:decimal", "xs:anyAtomicType"},
    {"xs:integer", "xs:decimal"},
    {"xs:nonPositiveInteger", "xs:integer"},
    {"xs:negativeInteger", "xs:nonPositiveInteger"},
    {"xs:long", "xs:integer"},
    {"xs:int", "xs:long"},
    {"xs:short", "xs:int"},
    {"xs:byte", "xs:short"},
    {"xs:nonNegativeInteger", "xs:integer"},
    {"xs:unsignedLong", "xs:nonNegativeInteger"},
    {"xs:unsignedInt", "xs:unsignedLong"},
    {"xs:unsignedShort", "xs:unsignedInt"},
    {"xs:unsignedByte", "xs:unsignedShort"},
    {"xs:positiveInteger", "xs:nonNegativeInteger"},
    {"xs:float", "xs:anyAtomicType"},
    {"xs:double", "xs:anyAtomicType"},
    {"xs:duration", "xs:anyAtomicType"},
    {"xs:yearMonthDuration", "xs:duration"},
    {"xs:dayTimeDuration", "xs:duration"},
    {"xs:dateTime", "xs:anyAtomicType"},
    {"xs:dateTimeStamp", "xs:dateTime"},
    {"xs:time", "xs:anyAtomicType"},
    {"xs:date", "xs:anyAtomicType"},
    {"xs:gYearMonth", "xs:anyAtomicType"},
    {"xs:gYear", "xs:anyAtomicType"},
    {"xs:gMonthDay", "xs:anyAtomicType"},
    {"xs:gDay", "xs:anyAtomicType"},
    {"xs:gMonth", "xs:anyAtomicType"},
    {"xs:hexBinary", "xs:anyAtomicType"},
    {"xs:base64Binary", "xs:anyAtomicType"},
    {"xs:anyURI", "xs:anyAtomicType"},
    {"xs:QName", "xs:anyAtomicType"},
    {"xs:NOTATION", "xs:anyAtomicType"},
    // A union of the number types; it is matched by its members below.
    {"xs:numeric", "xs:anyAtomicType"},
};

// The match is exact, prefix and case included, and the name needs no terminating zero.
const AtomicRow *find(string_view name) {
  for (const AtomicRow &row : kAtomicTypes)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

const char *xpath_atomic_type_name(string_view name) {
  const AtomicRow *row = find(name);
  return row != nullptr ? row->name : nullptr;
}

bool xpath_atomic_derives(string_view actual, string_view wanted) {
  if (find(wanted) == nullptr) return false;
  // No row has xs:numeric as its base, so climbing would not find it; xs:integer is accepted here
  // because it climbs to xs:decimal.
  if (wanted == "xs:numeric")
    return xpath_atomic_derives(actual, "xs:decimal") || xpath_atomic_derives(actual, "xs:float") ||
           xpath_atomic_derives(actual, "xs:double");
  // The tree is a few levels deep; the bound only guards the table.
  const AtomicRow *row = find(actual);
  // The type itself is tested first, so a type derives from itself. xs:byte climbs over short,
  // int, long, integer and decimal and meets xs:anyAtomicType as the seventh row, well within the
  // bound. An unknown actual type skips the loop.
  for (int steps = 0; row != nullptr && steps < 16; ++steps) {
    if (wanted == row->name) return true;
    row = row->base.empty() ? nullptr : find(row->base);
  }
  return false;
}

bool xpath_list_type(string_view name) { return name == "xs:NMTOKENS" || name == "xs:IDREFS" || name == "xs:ENTITIES"; }

// The empty answer stands for both the root and an unknown name; xpath_atomic_type_name tells the
// two apart.
string_view xpath_atomic_base(string_view name) {
  const AtomicRow *row = find(name);
  return row != nullptr ? row->base : string_view();
}

uint8_t xpath_atomic_type_code(string_view name) {
  const AtomicRow *row = find(name);
  return row != nullptr ? static_cast<uint8_t>(row - kAtomicTypes + 1) : 0;
}

const char *xpath_atomic_type_of_code(uint8_t code) {
  constexpr size_t kCount = sizeof kAtomicTypes / sizeof kAtomicTypes[0];
  // Codes run up to kCount with 0 kept for "none", so the table must stay below 256 rows for the
  // cast to uint8_t to lose nothing.
  static_assert(kCount < 256);
  return code != 0 && code <= kCount ? kAtomicTypes[code - 1].name : nullptr;
}
