// Type derivation as xsi:type needs it: the block sets of declarations and
// complex types, the base each complex type names, and whether one type is
// validly derived from another.
#pragma once

#include <string_view>

#include "schema/xsd/model/model.h"

// The kXsdBlock* bits of the holder's `block` attribute, or of the schema
// document's `blockDefault` when it has none. `allowed` limits the bits
// (complex types block extension and restriction only).
uint32_t xsd_capture_block(const QuorvelXsd *xsd, QuorvelElement *holder, uint32_t allowed);

// Records on a complex type its base and derivation method, its block
// set and whether it is abstract, read from its complexType element.
void xsd_capture_base(QuorvelXsd *xsd, XsdComplexType *type, QuorvelElement *element);

enum XsdDerivation { kXsdNotDerived = 0, kXsdDerived = 1, kXsdDerivationBlocked = 2 };

// Whether the type (name, namespace) is the base type or derived from it
// with no step by a method in `blocked`; a type derived from a member of a
// union base counts as derived. Names are those the lookups take ("xs:int"
// for a built-in type).
XsdDerivation xsd_type_derives(const QuorvelXsd *xsd, const char *name, const char *ns, const char *base_name,
                               const char *base_ns, uint32_t blocked);

// The name (as the lookups take it, a string of the schema or of the
// program) of the type of that local name and namespace the schema or the
// built-in types define; NULL when there is none.
const char *xsd_type_named(const QuorvelXsd *xsd, std::string_view local, const char *ns);

// Whether the simple type writes any facet of its own.
bool xsd_simple_has_facets(const XsdSimpleType *type);
