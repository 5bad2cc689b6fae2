// Capturing the components of xs:redefine and xs:override.
#pragma once

#include "schema/xsd/model.h"

// Whether the top-level component is replaced by one of the override being
// followed (xsd->overriding), so is not captured.
bool xsd_overridden(const QuorvelXsd *xsd, QuorvelElement *component);
// Captures, through `capture`, the components written inside a redefine or
// override element once the document it names is captured; a redefined
// component replaces its old self, which its self reference still names.
// With `attribute_groups` only its attribute groups, else all the others.
void xsd_capture_redefinitions(QuorvelXsd *xsd, QuorvelElement *composition,
                               void (*capture)(QuorvelXsd *, QuorvelElement *), bool attribute_groups);
