// Lookups by name in the handle's lists (newest record first, exact
// comparison).
#pragma once

#include "schema/xsd/model/model.h"

// With a namespace (non-empty): name and namespace equal, else the first
// with the name and no namespace, else NULL. Without: the first with the
// name.
XsdElementDecl *xsd_find_element_ns(const QuorvelXsd *xsd, const char *name, const char *ns);
// The global element declaration of that expanded name: name and namespace
// equal (no namespace and the empty one alike), else NULL.
XsdElementDecl *xsd_find_element_exact(const QuorvelXsd *xsd, const char *name, const char *ns);
// The same for complex and simple types.
XsdComplexType *xsd_find_complex_exact(const QuorvelXsd *xsd, const char *name, const char *ns);
XsdSimpleType *xsd_find_simple_exact(const QuorvelXsd *xsd, const char *name, const char *ns);
// As xsd_find_element_ns for complex types; with `fallback`, a name found
// only in other namespaces still gives the first with the name.
XsdComplexType *xsd_ladder_complex(const QuorvelXsd *xsd, const char *name, const char *ns, bool fallback);
// The attribute record of that expanded name, else NULL.
XsdComplexTypeAttrs *xsd_find_type_attrs_exact(const QuorvelXsd *xsd, const char *name, const char *ns);
// The complex type a QName names: that expanded name, else for a name in
// no namespace (a reference read in a document included into another
// namespace) the ladder with fallback from the handle's target namespace.
XsdComplexType *xsd_find_complex_qname(const QuorvelXsd *xsd, const char *name, const char *ns);
XsdComplexTypeAttrs *xsd_find_type_attrs_ns(const QuorvelXsd *xsd, const char *name, const char *ns);
// Simple types always fall back to the first with the name.
XsdSimpleType *xsd_find_simple_ns_pub(const QuorvelXsd *xsd, const char *name, const char *ns);

// The simple type a QName read in the schema names: that expanded name when
// `ns` is known (non-NULL) and one has it, else the first with the name.
XsdSimpleType *xsd_find_simple_qname(const QuorvelXsd *xsd, const char *name, const char *ns);

// The first record with the name, any namespace.
XsdSimpleType *xsd_find_simple(const QuorvelXsd *xsd, const char *name);
XsdElementDecl *xsd_find_element(const QuorvelXsd *xsd, const char *name);
XsdComplexType *xsd_find_complex(const QuorvelXsd *xsd, const char *name);
// The name of the simple type a value of `name` is checked against: the
// name itself, or for a complex type with simple content the simple type of
// that content, followed through at most 16 complex types. NULL when a
// complex type has no simple content.
const char *xsd_value_type_name(const QuorvelXsd *xsd, const char *name);
XsdModelGroup *xsd_find_group(const QuorvelXsd *xsd, const char *name);
XsdAttributeGroup *xsd_find_attribute_group(const QuorvelXsd *xsd, const char *name);
XsdGlobalAttribute *xsd_find_global_attribute(const QuorvelXsd *xsd, const char *name);
// Groups, attribute groups and global attributes by expanded name (no
// namespace and the empty one alike); when none has that expanded name (a
// reference read in a document included into another namespace), the first
// with the local name.
XsdModelGroup *xsd_find_group_ns(const QuorvelXsd *xsd, const char *name, const char *ns);
XsdAttributeGroup *xsd_find_attribute_group_ns(const QuorvelXsd *xsd, const char *name, const char *ns);
XsdGlobalAttribute *xsd_find_global_attribute_ns(const QuorvelXsd *xsd, const char *name, const char *ns);
// The attribute group of exactly that expanded name, else NULL.
XsdAttributeGroup *xsd_find_attribute_group_exact(const QuorvelXsd *xsd, const char *name, const char *ns);
// The attribute group the ref attribute of `reference` (an
// xs:attributeGroup element of the schema document) names; NULL without
// one.
XsdAttributeGroup *xsd_find_attribute_group_ref(const QuorvelXsd *xsd, QuorvelElement *reference);
