// The facets the built-in derived datatypes carry, which a restriction of
// one of them inherits: minLength of the built-in lists and the bounds of
// the built-in integers.
#pragma once

#include <cstdint>

#include "schema/xsd/model/model.h"

struct XsdBuiltinFacets {
  int64_t min_length;         // -1 none
  const char *min_inclusive;  // NULL none
  const char *max_inclusive;  // NULL none
};

// The facets of the built-in type named "xs:" and its local name (all
// absent for another name).
XsdBuiltinFacets xsd_builtin_facets(const char *name);

// The built-in type a simple type's chain of restrictions starts from, or
// NULL when the chain does not reach one.
const char *xsd_builtin_base_of(const QuorvelXsd *xsd, const XsdSimpleType *t);
