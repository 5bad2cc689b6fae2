// The complete attribute wildcard of a complex type or attribute group: its
// own anyAttribute intersected with the wildcards of the attribute groups
// it refers to (XML Schema 1.0 Structures §3.4.2 and §3.10.6, "Attribute
// Wildcard Intersection").
#pragma once

#include "schema/xsd/model/model.h"

// The wildcard of `holder` (a complexType, an extension or restriction, or
// an attributeGroup) as a namespace list ("##any", "##other" or tokens; an
// empty list admits nothing), with the target namespace it is read against
// in `*tns`; NULL (and `*tns` NULL) when neither it nor its groups have one.
// Both strings are the caller's to free. `*process` is the complete
// wildcard's processContents (an XsdAttributeProcess).
char *xsd_capture_attribute_wildcard(QuorvelXsd *xsd, QuorvelElement *holder, char **tns, uint32_t *process);
// The processContents of an anyAttribute element (an XsdAttributeProcess).
uint32_t xsd_attribute_process(QuorvelElement *any_attribute);
