// The facets the built-in derived datatypes carry (XML Schema Datatypes,
// section 3.3).
#include "schema/xsd/checks/builtin_facets.h"

#include <cstring>

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/simple_types.h"
#include "schema/xsd/model/support.h"

namespace {

// A linear search of a constant table gives the facets of a built-in name, and a separate walk
// along base types finds the built-in name a simple type starts from. The walk's result, NULL
// included, can go straight into the search, which answers with absent facets for a name without a
// row.
struct BuiltinFacetRow {
  const char *name;
  XsdBuiltinFacets facets;
};

// Bounds stay decimal text: 18446744073709551615 would overflow the int64_t that min_length uses.
constexpr BuiltinFacetRow kBuiltinFacetRows[] = {
    {"xs:NMTOKENS", {1, nullptr, nullptr}},
    {"xs:IDREFS", {1, nullptr, nullptr}},
    {"xs:ENTITIES", {1, nullptr, nullptr}},
    {"xs:nonPositiveInteger", {-1, nullptr, "0"}},
    {"xs:negativeInteger", {-1, nullptr, "-1"}},
    {"xs:nonNegativeInteger", {-1, "0", nullptr}},
    {"xs:positiveInteger", {-1, "1", nullptr}},
    {"xs:long", {-1, "-9223372036854775808", "9223372036854775807"}},
    {"xs:int", {-1, "-2147483648", "2147483647"}},
    {"xs:short", {-1, "-32768", "32767"}},
    {"xs:byte", {-1, "-128", "127"}},
    {"xs:unsignedLong", {-1, "0", "18446744073709551615"}},
    {"xs:unsignedInt", {-1, "0", "4294967295"}},
    {"xs:unsignedShort", {-1, "0", "65535"}},
    {"xs:unsignedByte", {-1, "0", "255"}},
};

// Bounds the walk when bases form a loop, such as A on B on A.
constexpr int kBuiltinChainSteps = 32;

}  // namespace

XsdBuiltinFacets xsd_builtin_facets(const char *name) {
  if (name)
    for (const BuiltinFacetRow &row : kBuiltinFacetRows)
      if (std::strcmp(row.name, name) == 0) return row.facets;
  return XsdBuiltinFacets{-1, nullptr, nullptr};
}

const char *xsd_builtin_base_of(const QuorvelXsd *xsd, const XsdSimpleType *t) {
  // A variety other than 0, a base not found or the step limit ends in NULL.
  for (int step = 0; t && t->variety == 0 && step < kBuiltinChainSteps; ++step) {
    const char *base = xsd_value_type_name(xsd, t->base);
    if (!base) return nullptr;
    if (xsd_is_builtin_name(base)) return base;
    t = xsd_find_simple(xsd, base);
  }
  return nullptr;
}
