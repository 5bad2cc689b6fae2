// Capturing the components of xs:redefine and xs:override.
#pragma once

#include "schema/xsd/model/model.h"

// Whether the top-level component is replaced by one of the override being
// followed (xsd->overriding), so is not captured.
bool xsd_overridden(const QuorvelXsd *xsd, QuorvelElement *component);
// Captures, through `capture`, the components written inside a redefine or
// override element once the document it names is captured; a redefined
// component replaces its old self, which its self reference still names.
// Global attributes and attribute groups are captured in passes of their
// own, as soon as those of the document named are (what refers to them
// copies their rows when captured); the other components after it.
enum class XsdRedefinitionPass { kAttributes, kAttributeGroups, kOthers };
void xsd_capture_redefinitions(QuorvelXsd *xsd, QuorvelElement *composition,
                               void (*capture)(QuorvelXsd *, QuorvelElement *), XsdRedefinitionPass pass);
