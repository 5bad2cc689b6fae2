// Capture: turning the components of a schema document into the records
// of the handle. Names are normalised on capture; lookups by name search a
// list from its newest record. Capture reports no message: what cannot be
// resolved is left out (exhausted memory marks the handle).
#pragma once

#include "schema/xsd/model/model.h"

// Captures every top-level component of a `schema` element, following its
// includes, imports and redefines when the handle has a base directory.
void xsd_capture_root(QuorvelXsd *xsd, QuorvelElement *schema);

XsdComplexType *xsd_capture_complex_model(QuorvelXsd *xsd, QuorvelElement *type, const char *name);
// A new simple type (not linked, no target namespace) from a simpleType
// element or a simpleContent derivation element; NULL when memory ran out.
XsdSimpleType *xsd_capture_simple(QuorvelXsd *xsd, QuorvelElement *element);
// Captures the element's first XML Schema complexType or simpleType child
// under the generated name; 1 when that succeeded.
int xsd_capture_inline(QuorvelXsd *xsd, QuorvelElement *element, const char *generated_name);
XsdAttributeUse *xsd_capture_attr_rows(QuorvelXsd *xsd, QuorvelElement *element);
XsdAttributeUse *xsd_copy_attr_rows(QuorvelXsd *xsd, const XsdAttributeUse *rows);
void xsd_attr_rows_free(XsdAttributeUse *rows);
XsdParticle *xsd_cm_parse(QuorvelXsd *xsd, QuorvelElement *element);
XsdParticle *xsd_capture_any(QuorvelXsd *xsd, QuorvelElement *any);
void xsd_capture_ics(QuorvelXsd *xsd, QuorvelElement *declaration, const char *element_name);
void xsd_capture_assert_children(QuorvelXsd *xsd, QuorvelElement *element, XsdComplexType *type);
XsdTypeAlternative *xsd_capture_alternatives(QuorvelXsd *xsd, QuorvelElement *declaration);
void xsd_capture_default_open_content(QuorvelXsd *xsd, QuorvelElement *element);
char *xsd_capture_unit_tns(QuorvelXsd *xsd, QuorvelElement *element);
char *xsd_capture_any_attr_ns(QuorvelXsd *xsd, QuorvelElement *element);
void xsd_resolve_extension_bases(QuorvelXsd *xsd);
// Copies the attribute wildcard an extension of `base` inherits, with its
// processContents in *process (none: left as is).
void xsd_inherit_attribute_wildcard(QuorvelXsd *xsd, const XsdComplexTypeAttrs *base, char **wildcard, char **tns,
                                    uint32_t *process);

// Generated names of anonymous types ("element:%s" and the like), cut to
// 511 bytes. Local declarations of one name in different places each have
// their own anonymous type: a name already given to a type, or one made
// while another anonymous type is captured (whose own name is not yet
// listed), gets "#" and a number of the handle appended.
void xsd_generated_name(QuorvelXsd *xsd, char *out, const char *prefix, const char *owner);

void xsd_simple_type_free(XsdSimpleType *type);
void xsd_identity_constraints_free(XsdIdentityConstraint *list);
void xsd_alternatives_free(XsdTypeAlternative *list);

// Captures a simple type under `prefix` + `owner` and pushes it; the heap
// copy of that generated name, or NULL when nothing was captured.
char *xsd_capture_simple_named(QuorvelXsd *xsd, QuorvelElement *element, const char *prefix, const char *owner);
// Captures a simple type under the name given and pushes it.
bool xsd_capture_simple_as(QuorvelXsd *xsd, QuorvelElement *element, const char *name);

// Pushes a simple type on the handle's list with the current target
// namespace, compiling its pattern facets once.
void xsd_push_simple(QuorvelXsd *xsd, XsdSimpleType *type);
